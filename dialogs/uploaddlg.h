#pragma once

#include <QDialog>

class QTimer;

namespace Ui {
class UploadDlg;
}

// "Please wait" pop-up shown without blocking while a background job runs. The text follows the
// type code set before show(); the bar advances once a second with elapsed time and holds at 90 %.
// A touch anywhere emits cancelRequested(); the owner decides what that means and closes it.
//
// While the owner asks a question about the job (a smaller box), setAside(true) hides the dialog
// with the job's clock running on; setAside(false) shows it again as it would be now. Closing it
// meanwhile (accept, reject, close) ends it for good: the owner asks isOpen(), not isVisible(),
// whether its job's dialog is still up.
class UploadDlg : public QDialog
{
    Q_OBJECT

public:
    // Type codes shared by every owner of the dialog.
    enum Type {
        VisionScreeningUpload = 0,
        VersionDownload = 1,
        PrintTestPage = 4,
        PrintResult = 5,
        VersionCheck = 6,
        EmailReport = 7,
        SendMailResult = 9,
    };

    explicit UploadDlg(QWidget *parent = nullptr);
    ~UploadDlg() override;

    // Read on every show; set it before show().
    int type = 0;

    void setAside(bool aside);
    bool isSetAside() const { return setAsideNow; }
    // Shown, or set aside under a question.
    bool isOpen() const { return isVisible() || setAsideNow; }

signals:
    void cancelRequested();

public slots:
    void on_timer();
    void done(int result) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showProgress();
    void stopTimer();

    QTimer *timer;
    int progress = 0;
    bool setAsideNow = false;
    // The show that ends a setting aside keeps the bar and the text.
    bool comingBack = false;
    Ui::UploadDlg *ui;
};
