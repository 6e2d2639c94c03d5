#pragma once

#include "visionscreeninguploader.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// A small window that follows one screening upload: the file being sent, progress in bytes and
// percent, retries, and at the end the server's values or a failure. Built in code; its texts
// are not translated. Closing only hides it; the next upload shows it again from a clean state.
class VisionResultDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VisionResultDialog(QWidget *parent = nullptr);
    ~VisionResultDialog() override;

    void showUploading(const QString &videoPath);
    void updateProgress(qint64 bytesSent, qint64 bytesTotal);
    void showRetrying(int attempt, int maxRetries);
    void showResult(const VisionScreeningUploader::VisionResult &result);
    void showFailure(const QString &errorMsg);

signals:
    void closed();

private slots:
    void onCloseClicked();

private:
    friend class TestVisionResultDialog;

    void buildUi();
    void clearResults();
    QString formatSize(qint64 bytes);
    void resetStatusStyle();
    void appendRow(const QString &item, const QString &value);
    void showAndActivate();

    QLabel *labelTitle = nullptr;
    QPushButton *buttonClose = nullptr;
    QLabel *labelStatus = nullptr;
    QProgressBar *progressBar = nullptr;
    QGroupBox *groupResponse = nullptr;
    QLabel *labelResponse = nullptr;
    QGroupBox *groupResults = nullptr;
    QTableWidget *tableResults = nullptr;
};
