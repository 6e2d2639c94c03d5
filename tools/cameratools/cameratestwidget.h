#pragma once

#include <QWidget>

class IRLedController;
class MPPVirVi2Vo;
class QPushButton;
class VideoRecorder;

// An engineering page for checking the synchronisation of the camera recording with the IR LED
// rotor: starts and stops the preview, holds the LEDs on or off, and records a clip to
// /mnt/UDISK. With the LEDs on, the recording is strobe-synchronised and the page writes the
// timing analysis of the set-up to standard error.
class CameraTestWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CameraTestWidget(QWidget *parent = nullptr);
    ~CameraTestWidget() override;

private slots:
    void onStartPreview();
    void onStopPreview();
    void onStartRecord();
    void onToggleIR();
    void onRecordingFinished(const QString &path);
    void onRecordingFailed(const QString &reason);

private:
    void setupUi();
    void updateIrButton();
    void restoreButtons();

    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *recordButton = nullptr;
    QPushButton *irButton = nullptr;
    MPPVirVi2Vo *mppPreview = nullptr;
    VideoRecorder *recorder = nullptr;
    IRLedController *irController = nullptr;
    bool previewRunning = false;
    bool irOn = false;
};
