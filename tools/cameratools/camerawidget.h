#pragma once

#include "visionscreeninguploader.h"

#include <QMutex>
#include <QString>
#include <QWidget>

#include <functional>

class MPPVirVi2Vo;
class QPushButton;
class QTimer;
class VideoRecorder;
class VisionResultDialog;

// Engineering page that exercises the whole capture road: the camera preview shows through the
// transparent upper part, the bar below starts and stops it, records one IR-synchronised test clip
// that goes straight to the screening server, and holds the IR lamp. Also runs a start/stop cycle
// of the preview (auto test) and a delayed preview start (debug mode). Reports go to standard error.
class CameraWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CameraWidget(QWidget *parent = nullptr);
    ~CameraWidget() override;

    // One strobe-synchronised test recording, uploaded when it has ended. quitWhenDone: the
    // program ends once the upload has ended (code 0 with the server's answer), or as soon as the
    // test fails (code 1: preview, set-up, recording or upload, with a line saying why).
    void runE2ETest(const QString &format, const QString &outputDir, bool quitWhenDone);
    void startAutoTest(int cycles, int startDelayMs, int stopDelayMs);
    void startDebugMode();

public slots:
    void onStartPreview();
    void onStopPreview();
    void onAutoTestTimeout();
    void onTestClicked();
    void onRecordingStarted(const QString &path);
    void onRecordingFinished(const QString &path);
    void onRecordingFailed(const QString &reason);
    void onIrToggleClicked();
    void onScreeningUploadStarted(const QString &videoPath);
    void onScreeningUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &result);
    void onScreeningUploadFailed(const QString &errorMsg);
    void onScreeningRetrying(int attempt, int maxRetries);

private:
    friend class TestCameraWidget;

    void setRecordingOptions(const QString &format, const QString &outputDir);
    void updateIrButton();
    void restoreIrState();
    void writeBanner(bool start);
    // The clean-up after a failed test set-up step, after its message (if any).
    void setupFailed(const char *message);
    // A test run with quitWhenDone that cannot go on: says why and ends the program with code 1.
    void failTestRun(const QString &reason);
    // Quits once the upload handed over after a test with quitWhenDone has ended: code 0 when
    // the server's answer came, else 1.
    void quitIfUploadEnded(bool uploaded);
    void quitSoon(int code);

    QPushButton *startPreviewButton = nullptr;
    QPushButton *stopPreviewButton = nullptr;
    QPushButton *testButton = nullptr;
    QPushButton *irButton = nullptr;
    MPPVirVi2Vo *mppPreview = nullptr;
    VideoRecorder *recorder = nullptr;
    QTimer *autoTestTimer = nullptr;
    int autoTestCycle = 0;
    int autoTestCycles = 0;
    int autoTestStartDelayMs = 0;
    int autoTestStopDelayMs = 0;
    bool autoTestMode = false;
    bool previewRunning = false;
    bool testPending = false;
    bool quitAfterTest = false;
    QString activeFormat = QStringLiteral("avi");
    QString activeOutputDir;
    QString testFormat = QStringLiteral("avi");
    QString testOutputDir;
    bool irOn = false;
    QMutex irStateMutex;
    bool savedIrOn = false;
    VisionResultDialog *resultDialog = nullptr;

    // The test's upload, still to end before the application quits.
    bool quitAfterUpload = false;
    // The uploader took the recording handed to it (it announced the upload's start).
    bool uploadHandedOver = false;
    // How the page ends the application with an exit code, and after how long (tests shorten and
    // observe them).
    std::function<void(int code)> quitApplication;
    int quitDelayMs = 500;
    int autoTestFirstTickMs = 1000;
    int autoTestExitDelayMs = 30000;
    int debugStartDelayMs = 1000;
};
