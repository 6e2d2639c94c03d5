/*
 * Runs a camera page that starts and stops the preview, holds the IR LEDs, and runs an end-to-end
 * test: a strobe-synchronised recording that, once finished, is handed to VisionScreeningUploader,
 * whose progress and result appear in a VisionResultDialog. A test asked for while the preview is
 * stopped is left pending, and onStartPreview runs it once the preview is up. When a run is to end
 * the program (quitAfterTest), failures go through failTestRun and a finished upload through
 * quitIfUploadEnded, both ending in quitSoon, which calls quitApplication after a delay.
 * startAutoTest alternates Start and Stop on a timer for a set number of cycles, and
 * startDebugMode presses Start once after a delay.
 */
#include "camerawidget.h"

#include "devicepath.h"
#include "irledcontroller.h"
#include "mppvirvi2vo.h"
#include "stderrlog.h"
#include "strobesynccapture.h"
#include "videorecorder.h"
#include "visionresultdialog.h"
#ifndef OCULANE_DEVICE_BUILD
#include "videolayerview.h"
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using platform::stderrLog;

namespace {

// Separator line that frames each banner in the log.
const char *const Rule = "========================================\n";

} // namespace

// Exits go through the stored quitApplication, which here ends the Qt event loop with the given
// code.
CameraWidget::CameraWidget(QWidget *parent)
    : QWidget(parent)
    , testOutputDir(platform::devicePath(QStringLiteral("/mnt/UDISK")))
    , quitApplication([](int code) { QCoreApplication::exit(code); })
{
    activeOutputDir = testOutputDir;
    setObjectName(QStringLiteral("CameraWidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(720, 1280);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QWidget#CameraWidget { background-color: transparent; }"));
#ifndef OCULANE_DEVICE_BUILD
    // A PC has no video layer beneath the window: this view, below every other child, shows the
    // preview's picture where the layer lies on the upright page.
    new VideoLayerView(this, true);
#endif

    startPreviewButton = new QPushButton(QStringLiteral("Start Preview"), this);
    startPreviewButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 28px; padding: 15px; background-color: #00AA00; color: white; "
        "border: 2px solid #00FF00; border-radius: 8px; }"));
    stopPreviewButton = new QPushButton(QStringLiteral("Stop Preview"), this);
    stopPreviewButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 28px; padding: 15px; background-color: #AA0000; color: white; "
        "border: 2px solid #FF0000; border-radius: 8px; }"));
    testButton = new QPushButton(QStringLiteral("Test"), this);
    testButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 28px; padding: 15px; background-color: #0044AA; color: white; "
        "border: 2px solid #0088FF; border-radius: 8px; }"));
    irButton = new QPushButton(QStringLiteral("IR OFF"), this);
    irButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 24px; padding: 15px; background-color: #555555; color: white; "
        "border: 2px solid #888888; border-radius: 8px; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Transparent area above the control bar where the video shows.
    auto *videoArea = new QWidget(this);
    videoArea->setFixedSize(720, 1088);
    videoArea->setAttribute(Qt::WA_TranslucentBackground);
    videoArea->setStyleSheet(QStringLiteral("QWidget { background-color: transparent; }"));
    layout->addWidget(videoArea);
    auto *controlBar = new QWidget(this);
    controlBar->setFixedHeight(200);
    auto *bar = new QHBoxLayout(controlBar);
    bar->setContentsMargins(20, 20, 20, 20);
    bar->setSpacing(20);
    bar->addWidget(startPreviewButton);
    bar->addWidget(stopPreviewButton);
    bar->addWidget(testButton);
    bar->addWidget(irButton);
    layout->addWidget(controlBar);

    connect(startPreviewButton, &QPushButton::clicked, this, &CameraWidget::onStartPreview);
    connect(stopPreviewButton, &QPushButton::clicked, this, &CameraWidget::onStopPreview);
    connect(testButton, &QPushButton::clicked, this, &CameraWidget::onTestClicked);
    connect(irButton, &QPushButton::clicked, this, &CameraWidget::onIrToggleClicked);

    // The preview object is initialised only after all connections are made. A failed init is only
    // logged, and the widget stays in use.
    mppPreview = new MPPVirVi2Vo;
    recorder = new VideoRecorder(this);
    // Only gop, duration, bitrate, output directory and target frame count are set; the other
    // fields keep their defaults. 16777216 is 16 × 1024 × 1024, and the 90 target frames match
    // plan.ledFrames in runE2ETest.
    VideoRecorder::Settings settings;
    settings.gop = 1;
    settings.durationMs = 1500;
    settings.bitrate = 16777216;
    settings.outputDir = testOutputDir;
    settings.targetFrames = 90;
    recorder->setSettings(settings);
    activeOutputDir = testOutputDir;

    connect(recorder, &VideoRecorder::recordingStarted, this, &CameraWidget::onRecordingStarted);
    connect(recorder, &VideoRecorder::recordingFinished, this, &CameraWidget::onRecordingFinished);
    connect(recorder, &VideoRecorder::recordingFailed, this, &CameraWidget::onRecordingFailed);
    resultDialog = new VisionResultDialog(this);
    // The uploader is a shared instance; its slots update the dialog and, for a run that ends the
    // program, decide the exit code.
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    connect(uploader, &VisionScreeningUploader::uploadStarted, this, &CameraWidget::onScreeningUploadStarted);
    connect(uploader, &VisionScreeningUploader::uploadProgress, this,
            &CameraWidget::onScreeningUploadProgress);
    connect(uploader, &VisionScreeningUploader::uploadFinished, this,
            &CameraWidget::onScreeningUploadFinished);
    connect(uploader, &VisionScreeningUploader::uploadFailed, this, &CameraWidget::onScreeningUploadFailed);
    connect(uploader, &VisionScreeningUploader::retrying, this, &CameraWidget::onScreeningRetrying);

    stderrLog("[CameraWidget] Initializing MPP...\n");
    const int ret = mppPreview->init();
    if (ret == 0)
        stderrLog("[CameraWidget] MPP initialized successfully\n");
    else
        stderrLog("[ERROR] MPP initialization failed: %d\n", ret);
    updateIrButton();
}

CameraWidget::~CameraWidget()
{
    // LEDs off first, then the auto-test timer is stopped and freed so no tick reaches the widget
    // being destroyed, then any recording is cancelled before the preview object is deleted.
    IRLedController::instance().disable();
    if (autoTestTimer) {
        autoTestTimer->stop();
        delete autoTestTimer;
        autoTestTimer = nullptr;
    }
    recorder->cancelRecording();
    delete mppPreview;
    mppPreview = nullptr;
}

void CameraWidget::updateIrButton()
{
    irButton->setText(irOn ? QStringLiteral("IR ON") : QStringLiteral("IR OFF"));
}

void CameraWidget::writeBanner(bool start)
{
    stderrLog("\n");
    stderrLog("%s", Rule);
    stderrLog(start ? "[UI EVENT] START BUTTON TOUCHED\n" : "[UI EVENT] STOP BUTTON TOUCHED\n");
    stderrLog("%s", Rule);
    stderrLog(
        "[UI] Timestamp: %s\n",
        qUtf8Printable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
    stderrLog(start ? "[UI] Button: Start Preview (Green)\n" : "[UI] Button: Stop Preview (Red)\n");
    stderrLog(start ? "[UI] Button Position: Top-left control area\n"
                    : "[UI] Button Position: Top-right control area\n");
    stderrLog("[UI] Current Preview State: %s\n", previewRunning ? "RUNNING" : "STOPPED");
    stderrLog("[UI] MPP Object Initialized: %s\n", mppPreview ? "YES" : "NO");
    stderrLog("[UI] Auto-Test Mode: %s\n", autoTestMode ? "ENABLED" : "DISABLED");
    // autoTestCycle counts completed Start/Stop pairs, so the first Start shows 0 of the total.
    if (autoTestMode)
        stderrLog("[UI] Auto-Test Cycle: %d/%d\n", autoTestCycle, autoTestCycles);
    stderrLog("----------------------------------------\n");
}

void CameraWidget::onStartPreview()
{
    writeBanner(true);
    // A repeated Start is logged and ignored; a pending test stays pending.
    if (previewRunning) {
        stderrLog("[UI] \u26A0\uFE0F  Preview is already RUNNING, ignoring Start request\n");
        stderrLog("%s\n", Rule);
        return;
    }
    stderrLog("[UI] Calling mppPreview->start()...\n");
    const int ret = mppPreview->start();
    if (ret != 0) {
        stderrLog("[UI] \u274C START FAILED (ret=%d)\n", ret);
        stderrLog("%s\n", Rule);
        // A test run that ends the program by itself has no one to press Start again.
        if (testPending && quitAfterTest) {
            testPending = false;
            failTestRun(QStringLiteral("the preview did not start (ret=%1)").arg(ret));
        }
        return;
    }
    previewRunning = true;
    // irOn is set false even when disabling failed; the failure is only logged.
    if (!IRLedController::instance().disable())
        stderrLog("[IR] Failed to ensure IR off after preview start\n");
    irOn = false;
    updateIrButton();
    stderrLog("[UI] \u2713 START SUCCESSFUL\n");
    stderrLog("[UI] Preview is now RUNNING\n");
    stderrLog("[UI] Video should be visible on display\n");
    stderrLog("%s\n", Rule);

    // A test left pending by runE2ETest while the preview was stopped now runs with the remembered
    // format and directory.
    if (testPending) {
        stderrLog("[Recorder] Preview ready, starting pending test (%s)\n", qUtf8Printable(activeFormat));
        testPending = false;
        // Local copies: runE2ETest takes const references and reassigns activeFormat and
        // activeOutputDir, so passing the members themselves would alias them.
        const QString format = activeFormat;
        const QString outputDir = activeOutputDir;
        runE2ETest(format, outputDir, quitAfterTest);
    }
}

void CameraWidget::onStopPreview()
{
    writeBanner(false);
    if (!previewRunning) {
        stderrLog("[UI] \u26A0\uFE0F  Preview is already STOPPED, ignoring Stop request\n");
        stderrLog("%s\n", Rule);
        return;
    }
    IRLedController &leds = IRLedController::instance();
    // A running recording is cancelled first and the test state reset, so no test stays pending or
    // set to end the program once the preview is down.
    if (recorder->isRecording()) {
        stderrLog("[UI] Recorder active, cancelling before stopping preview\n");
        recorder->cancelRecording();
        testPending = false;
        quitAfterTest = false;
        testButton->setEnabled(true);
        testButton->setText(QStringLiteral("Test"));
        irButton->setEnabled(true);
        leds.disable();
        irOn = false;
        updateIrButton();
    }
    stderrLog("[UI] Calling mppPreview->stop()...\n");
    // stop's return is not checked; previewRunning clears regardless.
    mppPreview->stop();
    previewRunning = false;
    if (!leds.disable())
        stderrLog("[IR] Failed to ensure IR off after preview stop\n");
    irOn = false;
    updateIrButton();
    stderrLog("[UI] \u2713 STOP SUCCESSFUL\n");
    stderrLog("[UI] Preview is now STOPPED\n");
    stderrLog("[UI] Video display should be black\n");
    stderrLog("%s\n", Rule);
}

void CameraWidget::onIrToggleClicked()
{
    // While a recording runs, the LEDs belong to the capture.
    if (recorder->isRecording()) {
        stderrLog("[IR] Recording in progress, ignoring toggle request\n");
        return;
    }
    IRLedController &leds = IRLedController::instance();
    if (irOn) {
        if (!leds.disable()) {
            stderrLog("[IR] Failed to stop IR fixed mode\n");
            return;
        }
    } else if (!leds.holdIndex(0)) {
        stderrLog("[IR] Failed to start three-lamp fixed mode\n");
        return;
    }
    // Reached only when the controller call succeeded, so the button never shows a state the LEDs
    // did not take.
    irOn = !irOn;
    updateIrButton();
}

void CameraWidget::onTestClicked()
{
    stderrLog("[UI] Test button clicked\n");
    if (recorder->isRecording()) {
        stderrLog("[UI] Recorder busy, ignoring test request\n");
        return;
    }
    // A test started from the button never ends the program.
    runE2ETest(testFormat, testOutputDir, false);
}

void CameraWidget::setRecordingOptions(const QString &format, const QString &outputDir)
{
    // An empty argument keeps the previous value, and the format is lowercased, so "AVI" becomes
    // "avi". A new directory also goes into the recorder settings, and activeFormat always follows
    // testFormat.
    if (!format.isEmpty())
        testFormat = format.toLower();
    if (!outputDir.isEmpty()) {
        testOutputDir = outputDir;
        activeOutputDir = testOutputDir;
        VideoRecorder::Settings settings = recorder->settings();
        settings.outputDir = testOutputDir;
        recorder->setSettings(settings);
    }
    activeFormat = testFormat;
}

void CameraWidget::setupFailed(const char *message)
{
    // A null message logs nothing here and leaves the exit reason as the generic text below.
    if (message)
        stderrLog("%s", message);
    // LEDs off, then restoreIrState puts back the state saved before the test, which may hold them
    // on again.
    IRLedController::instance().disable();
    restoreIrState();
    testButton->setEnabled(true);
    testButton->setText(QStringLiteral("Test"));
    irButton->setEnabled(true);
    testPending = false;
    if (quitAfterTest)
        failTestRun(message ? QString::fromUtf8(message).trimmed()
                            : QStringLiteral("the test set-up failed"));
}

void CameraWidget::failTestRun(const QString &reason)
{
    // Clearing quitAfterTest first keeps later failure paths of the same run from failing it
    // again; the exit code is 1.
    quitAfterTest = false;
    stderrLog("[E2E] Test failed: %s - exiting with code 1\n", qUtf8Printable(reason));
    quitSoon(1);
}

void CameraWidget::runE2ETest(const QString &format, const QString &outputDir, bool quitWhenDone)
{
    // The active copies are set from the stored options, so empty arguments reuse the last format
    // and directory.
    setRecordingOptions(format, outputDir);
    activeFormat = testFormat;
    activeOutputDir = testOutputDir;
    quitAfterTest = quitWhenDone;
    testPending = true;

    // The test stays pending while Start is pressed on its behalf; on success onStartPreview calls
    // back here, and on failure a run that ends the program is failed there.
    if (!previewRunning) {
        stderrLog("[Recorder] Preview stopped, starting preview before test\n");
        onStartPreview();
        return;
    }

    {
        // Saved for restoreIrState, which runs when the set-up fails or the recording finishes or
        // fails.
        QMutexLocker lock(&irStateMutex);
        savedIrOn = irOn;
    }
    stderrLog("[IR] Saved IR state before test: %s\n", irOn ? "ON" : "OFF");

    // One phase: the recording starts right after the strobe edge, the burst is armed 5 ms later.
    StrobeSyncCapture::Plan plan;
    plan.phases = StrobeSyncCapture::Phases::One;
    plan.ledFrames = 90;
    plan.format = activeFormat;
    plan.outputDir = activeOutputDir;
    const StrobeSyncCapture::Outcome o = StrobeSyncCapture::run(*recorder, IRLedController::instance(), plan);
    // Every failed step goes through setupFailed and returns; only None goes on.
    switch (o.failed) {
    case StrobeSyncCapture::None:
        break;
    case StrobeSyncCapture::FrameCount:
        setupFailed("[IR] Failed to set frame_count\n");
        return;
    case StrobeSyncCapture::SyncMode:
        setupFailed("[IR] Failed to enable sync_single mode\n");
        return;
    case StrobeSyncCapture::StrobeEdge:
        setupFailed("[IR] Timeout waiting for STROBE edge\n");
        return;
    case StrobeSyncCapture::Start:
        setupFailed("[Recorder] Failed to start recording\n");
        return;
    case StrobeSyncCapture::Arm:
        setupFailed("[IR] Failed to arm sync_single\n");
        return;
    case StrobeSyncCapture::Prepare:
    case StrobeSyncCapture::Activate:
        // Steps of the two-phase start only.
        setupFailed(nullptr);
        return;
    }
    // From the recording start (right after the edge) to the completed arming.
    stderrLog("[Sync] Critical section: %lld us (record->arm)\n",
              static_cast<long long>((o.armedNs - o.edgeNs) / 1000));

    // The LEDs are now driven by the sync burst, so irOn reads false and IR stays locked until the
    // recording finishes or fails; testPending clears because the test has begun.
    testButton->setEnabled(false);
    testButton->setText(QStringLiteral("Testing..."));
    irButton->setEnabled(false);
    irOn = false;
    updateIrButton();
    testPending = false;
}

void CameraWidget::restoreIrState()
{
    bool saved = false;
    {
        // The saved state is read under the mutex; a failing controller call below is only logged,
        // and irOn is still set to the saved state.
        QMutexLocker lock(&irStateMutex);
        saved = savedIrOn;
    }
    IRLedController &leds = IRLedController::instance();
    if (!saved) {
        stderrLog("[IR] Restoring IR state after test: %s\n", "OFF");
        if (!leds.disable())
            stderrLog("[IR] Failed to restore IR OFF state\n");
        irOn = false;
    } else {
        stderrLog("[IR] Restoring IR state after test: %s\n", "ON");
        if (!leds.holdIndex(0))
            stderrLog("[IR] Failed to restore IR ON state\n");
        irOn = true;
    }
    updateIrButton();
}

void CameraWidget::onRecordingStarted(const QString &path)
{
    stderrLog("[Recorder] Recording started: %s\n", qUtf8Printable(path));
    // Test and IR stay locked for any recording the recorder reports started.
    testButton->setEnabled(false);
    testButton->setText(QStringLiteral("Testing..."));
    irButton->setEnabled(false);
}

void CameraWidget::onRecordingFinished(const QString &path)
{
    stderrLog("[Recorder] Recording finished: %s\n", qUtf8Printable(path));
    testButton->setEnabled(true);
    testButton->setText(QStringLiteral("Test"));
    irButton->setEnabled(true);
    IRLedController &leds = IRLedController::instance();
    // isDone is only logged; the LEDs are disabled and then set back to the state saved before the
    // test.
    if (!leds.isDone())
        stderrLog("[IR] LED sync not reported done when recording finished\n");
    leds.disable();
    restoreIrState();

    stderrLog("[VisionScreening] Starting automatic upload for: %s\n", qUtf8Printable(path));
    // The application may only end once this upload is over; a refusal ends it at once.
    const bool quit = quitAfterTest;
    // Cleared before the upload so a later failure signal cannot end this run a second time; the
    // flags of any earlier upload are reset before uploadVideo.
    quitAfterTest = false;
    quitAfterUpload = false;
    uploadHandedOver = false;
    VisionScreeningUploader::instance()->uploadVideo(path);
    // uploadHandedOver is set only in onScreeningUploadStarted, so it is true here only if that
    // signal arrived during the uploadVideo call.
    if (quit) {
        quitAfterUpload = true;
        if (!uploadHandedOver) // refused: nothing of ours to wait for
            failTestRun(QStringLiteral("the uploader refused the recording"));
    }
}

void CameraWidget::onRecordingFailed(const QString &reason)
{
    stderrLog("[Recorder] Recording failed: %s\n", qUtf8Printable(reason));
    testButton->setEnabled(true);
    testButton->setText(QStringLiteral("Test"));
    irButton->setEnabled(true);
    IRLedController::instance().disable();
    restoreIrState();
    // testPending clears so that a later Start does not begin this test again.
    testPending = false;
    if (quitAfterTest)
        failTestRun(QStringLiteral("the recording failed: ") + reason);
}

void CameraWidget::quitIfUploadEnded(bool uploaded)
{
    // Another caller's upload refused while ours runs says nothing about ours.
    if (!quitAfterUpload || VisionScreeningUploader::instance()->isUploading())
        return;
    // Cleared before deciding, so a second finished or failed signal does nothing; success exits
    // with 0 after the delay.
    quitAfterUpload = false;
    if (!uploaded) {
        failTestRun(QStringLiteral("the upload failed"));
        return;
    }
    stderrLog("[E2E] Test passed\n");
    quitSoon(0);
}

void CameraWidget::quitSoon(int code)
{
    // Clearing quitAfterUpload keeps upload signals that arrive during the delay from scheduling a
    // second exit.
    quitAfterUpload = false;
    QTimer::singleShot(quitDelayMs, this, [this, code] { quitApplication(code); });
}

void CameraWidget::onScreeningUploadStarted(const QString &videoPath)
{
    stderrLog("[VisionScreening] Upload started: %s\n", qUtf8Printable(videoPath));
    // Marks the upload as accepted for the check in onRecordingFinished.
    uploadHandedOver = true;
    resultDialog->showUploading(videoPath);
}

void CameraWidget::onScreeningUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    resultDialog->updateProgress(bytesSent, bytesTotal);
}

void CameraWidget::onScreeningRetrying(int attempt, int maxRetries)
{
    stderrLog("[VisionScreening] Retrying: %d/%d\n", attempt, maxRetries);
    resultDialog->showRetrying(attempt, maxRetries);
}

void CameraWidget::onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &result)
{
    stderrLog("[VisionScreening] Upload finished successfully\n");
    stderrLog("[VisionScreening] Left eye: %s %s %s\n", qUtf8Printable(result.displayLeftSphere),
              qUtf8Printable(result.displayLeftCylinder), qUtf8Printable(result.displayLeftAxis));
    stderrLog("[VisionScreening] Right eye: %s %s %s\n", qUtf8Printable(result.displayRightSphere),
              qUtf8Printable(result.displayRightCylinder), qUtf8Printable(result.displayRightAxis));
    // An IPD that is empty or "0" is not logged.
    if (!result.ipd.isEmpty() && result.ipd != QLatin1String("0"))
        stderrLog("[VisionScreening] IPD: %s\n", qUtf8Printable(result.ipd));
    resultDialog->showResult(result);
    // The exit code follows result.success, so a finished upload can still fail the run.
    quitIfUploadEnded(result.success);
}

void CameraWidget::onScreeningUploadFailed(const QString &errorMsg)
{
    stderrLog("[VisionScreening] Upload failed: %s\n", qUtf8Printable(errorMsg));
    resultDialog->showFailure(errorMsg);
    quitIfUploadEnded(false);
}

void CameraWidget::startAutoTest(int cycles, int startDelayMs, int stopDelayMs)
{
    autoTestCycles = cycles;
    autoTestStartDelayMs = startDelayMs;
    autoTestStopDelayMs = stopDelayMs;
    autoTestMode = true;
    autoTestCycle = 0;
    // Forced false so that the first tick is a Start.
    previewRunning = false;

    // A second call restarts the one timer rather than adding another that ticks beside it.
    if (!autoTestTimer) {
        autoTestTimer = new QTimer(this);
        connect(autoTestTimer, &QTimer::timeout, this, &CameraWidget::onAutoTestTimeout);
    }
    stderrLog("\n%s", Rule);
    stderrLog("[AutoTest] Starting auto test\n");
    stderrLog("[AutoTest] Cycles: %d\n", cycles);
    stderrLog("[AutoTest] Start delay: %d ms\n", startDelayMs);
    stderrLog("[AutoTest] Stop delay: %d ms\n", stopDelayMs);
    stderrLog("%s\n", Rule);
    // The first tick comes after autoTestFirstTickMs; each later interval depends on whether that
    // tick started or stopped the preview.
    autoTestTimer->start(autoTestFirstTickMs);
}

void CameraWidget::onAutoTestTimeout()
{
    if (!autoTestMode)
        return;
    // A cycle counts only at its Stop: with 2 cycles the ticks are Start, Stop (1), Start, Stop
    // (2), and the fifth tick ends the test, stops the timer and exits with 0 after
    // autoTestExitDelayMs.
    if (autoTestCycle >= autoTestCycles) {
        stderrLog("\n%s", Rule);
        stderrLog("[AutoTest] Completed %d cycles\n", autoTestCycle);
        stderrLog("[AutoTest] All tests passed!\n");
        stderrLog("%s", Rule);
        if (autoTestTimer)
            autoTestTimer->stop();
        stderrLog("[AutoTest] Waiting 30 seconds for VIN verification...\n");
        stderrLog("[AutoTest] Use 'cat /sys/kernel/debug/mpp/vi | grep frame' to check VIN status\n");
        stderrLog("[AutoTest] Exiting in 30 seconds...\n");
        QTimer::singleShot(autoTestExitDelayMs, this, [this] { quitApplication(0); });
        return;
    }
    // If Start failed, previewRunning stays false and the next tick tries Start again without
    // counting a cycle.
    if (!previewRunning) {
        stderrLog("\n========== [AutoTest] Cycle %d: START ==========\n", autoTestCycle + 1);
        onStartPreview();
        if (autoTestTimer)
            autoTestTimer->start(autoTestStartDelayMs);
    } else {
        stderrLog("\n========== [AutoTest] Cycle %d: STOP ==========\n", autoTestCycle + 1);
        onStopPreview();
        autoTestCycle += 1;
        if (autoTestTimer)
            autoTestTimer->start(autoTestStopDelayMs);
    }
}

void CameraWidget::startDebugMode()
{
    stderrLog("\n%s", Rule);
    stderrLog("[Debug Mode] Auto-starting preview\n");
    stderrLog("[Debug Mode] No parameters provided\n");
    stderrLog("[Debug Mode] Preview will start in 1 second\n");
    stderrLog("%s\n", Rule);
    // One Start after debugStartDelayMs; with this as the context object, the call is dropped if
    // the widget is destroyed first.
    QTimer::singleShot(debugStartDelayMs, this, [this] {
        stderrLog("[Debug Mode] Starting preview now...\n");
        onStartPreview();
    });
}
