// The camera page's capture: the recorder made on the first visit, the photo button's sequence
// (screenshot, space in /tmp, the IR LED rotor in step with the camera, the two-phase recording),
// the recorder's signals, and the IR lamp button.
#include "maindialog.h"

#include "devicepath.h"
#include "irledcontroller.h"
#include "mainwindowlog.h"
#include "mppvirvi2vo.h"
#include "msgdialog.h"
#include "pagenavigator.h"
#include "stderrlog.h"
#include "ui_maindialog.h"
#include "uploadtimer.h"
#include "videorecorder.h"
#include "viewfinderoverlay.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMutexLocker>
#include <QPushButton>
#include <QStorageInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

// 52428800 = 50 × 1048576, so /tmp must keep 50 MiB free before a recording.
constexpr qint64 minTmpSpaceBytes = 52428800;
// The same count is given to the LED rotor and to the recorder as targetFrames, so the two agree.
constexpr int ledFrames = 90;
// This is the longest wait for a strobe edge, in milliseconds.
constexpr int strobeWaitMs = 50;
// Recording is activated this many microseconds after a strobe edge, which is still inside one
// frame period.
constexpr qint64 activationAfterEdgeUs = 15167;
// One frame at 60 fps: 1000000 / 60 ≈ 16667 us.
constexpr qint64 framePeriodUs = 16667;
// This is the budget for arming plus activation; going over it only produces a warning.
constexpr qint64 criticalSectionUs = 5000;

void showRecordBox(const QString &title, const QString &text)
{
    MsgDialog box;
    box.setMessage(title, text, QString(), MainDialog::tr("OK"), QString());
    box.exec();
}

void sleepMicroseconds(qint64 us)
{
    struct timespec request
    {
        // Splits the microseconds into seconds and nanoseconds; for example, 15167 us gives 0 s
        // and 15167000 ns.
        time_t(us / 1000000), long(us % 1000000) * 1000
    };
    struct timespec remaining
    {
    };
    // When a signal interrupts the sleep, it resumes with the time still left, so the full delay
    // is slept; any other error ends the wait early.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace

QString MainDialog::recordingDirectory()
{
    return platform::devicePath(QStringLiteral("/tmp"));
}

void MainDialog::setTmpSpaceProbe(std::function<qint64(const QString &)> probe)
{
    // Once a probe is set, tmpAvailableBytes asks it instead of the filesystem.
    tmpSpaceProbe = std::move(probe);
}

qint64 MainDialog::tmpAvailableBytes()
{
    const QString dir = recordingDirectory();
    if (tmpSpaceProbe)
        return tmpSpaceProbe(dir);
    return QStorageInfo(dir).bytesAvailable();
}

void MainDialog::setupRecorder()
{
    // The recorder is created once; later calls keep the first recorder and its connections.
    if (recorder)
        return;
    recorder = new VideoRecorder(this);
    VideoRecorder::Settings s;
    s.viDev = 0;
    s.viChn = 1;
    s.vencChn = 0;
    s.muxChn = 0;
    s.width = 1920;
    s.height = 1080;
    s.fps = 60;
    // A GOP of one makes every frame a key frame.
    s.gop = 1;
    s.durationMs = 1500;
    // 16777216 = 16 × 1048576.
    s.bitrate = 16777216;
    s.outputDir = recordingDirectory();
    s.targetFrames = ledFrames;
    recorder->setSettings(s);
    connect(recorder, &VideoRecorder::recordingStarted, this, &MainDialog::onRecordingStarted);
    connect(recorder, &VideoRecorder::recordingFinished, this, &MainDialog::onRecordingFinished);
    connect(recorder, &VideoRecorder::recordingFailed, this, &MainDialog::onRecordingFailed);
    qCDebug(lcMainWindow) << "[Camera] VideoRecorder initialized";
}

void MainDialog::connectRecordControls()
{
    connect(ui->buttonPhoto, &QPushButton::clicked, this, &MainDialog::onRecordTestClicked);
    connect(ui->buttonFlash, &QPushButton::clicked, this, &MainDialog::onIrToggleClicked);
    setCaptureHooks(
        [this] {
            // The busy hook reports true while recording, while a capture waits for preview to
            // start, or while an upload runs; the second hook starts a capture as the photo button
            // does.
            return (recorder && recorder->isRecording()) || pendingTest.load() != 0
                || VisionScreeningUploader::instance()->isUploading();
        },
        [this] { onRecordTestClicked(); });
}

void MainDialog::releaseRecorder()
{
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[Cleanup] Cancelling active recording";
        recorder->cancelRecording();
    }
}

void MainDialog::switchIrOffAtExit()
{
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[Cleanup] Failed to stop IR LED";
}

QString MainDialog::captureScreenshot()
{
    qCDebug(lcMainWindow) << "[Screenshot] Capturing frame from VI for PDF report...";
    // Frames are taken from VI only while preview runs.
    if (previewRunning.load() == 0) {
        qCWarning(lcMainWindow) << "[Screenshot] Preview not running, cannot capture frame";
        return QString();
    }
    VIDEO_FRAME_INFO_S frame;
    std::memset(&frame, 0, sizeof frame);
    const int rc = AW_MPI_VI_GetFrame(0, 0, &frame, 1000);
    if (rc != 0) {
        qCWarning(lcMainWindow) << "[Screenshot] Failed to get frame from VI, ret:" << rc;
        return QString();
    }
    const QString path
        = QDir(recordingDirectory())
              .filePath(QStringLiteral("screenshot_%1.jpg")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
    bool saved = false;
    // Only the first plane is copied, at one byte per pixel, into an 8-bit grayscale image.
    if (frame.virAddr[0] && frame.width > 0 && frame.height > 0) {
        QImage image(int(frame.width), int(frame.height), QImage::Format_Grayscale8);
        const auto *luma = static_cast<const uchar *>(frame.virAddr[0]);
        // A zero stride means the rows are packed, so the width is used instead; for example,
        // width 1920 with stride 2048 skips 128 padding bytes per row.
        const uint32_t stride = frame.stride[0] ? frame.stride[0] : frame.width;
        for (uint32_t y = 0; y < frame.height; ++y)
            std::memcpy(image.scanLine(int(y)), luma + size_t(y) * stride, frame.width);
        saved = image.save(path, "JPEG", 85);
    }
    // The frame is released whether or not saving worked, because it was obtained.
    AW_MPI_VI_ReleaseFrame(0, 0, &frame);
    if (!saved) {
        qCWarning(lcMainWindow) << "[Screenshot] Failed to save screenshot";
        return QString();
    }
    qCDebug(lcMainWindow) << "[Screenshot] Saved screenshot to:" << path;
    return path;
}

bool MainDialog::ensureTmpSpace()
{
    qint64 available = tmpAvailableBytes();
    // With at least 50 MiB free, nothing is deleted.
    if (available >= minTmpSpaceBytes)
        return true;
    qCDebug(lcMainWindow) << "[Camera] Low disk space on /tmp:" << available / 1048576 << "MB available,"
                          << "cleaning old videos...";
    QDir dir(recordingDirectory());
    // Every earlier recording and screenshot in the directory matching these patterns is a
    // candidate, whatever its age.
    const QStringList patterns { "camera_*.avi", "camera_*.mp4", "screenshot_*.jpg", "screenshot_*.png" };
    const QString keep = QFileInfo(screenshotPath).fileName();
    int removed = 0;
    for (const QFileInfo &file : dir.entryInfoList(patterns, QDir::Files)) {
        // This capture's own screenshot belongs to its report.
        if (!screenshotPath.isEmpty() && file.fileName() == keep)
            continue;
        if (QFile::remove(file.filePath()))
            ++removed;
    }
    if (removed > 0)
        qCDebug(lcMainWindow) << "[Camera] Removed" << removed << "old file(s)";
    // Space is measured again, since the removed files may not free enough when other data fills
    // /tmp.
    available = tmpAvailableBytes();
    if (available < minTmpSpaceBytes) {
        qCWarning(lcMainWindow) << "[Camera] Still insufficient space after cleanup:" << available / 1048576
                                << "MB";
        return false;
    }
    return true;
}

void MainDialog::onRecordTestClicked()
{
    // The timing session starts on every click, including clicks ignored below.
    UploadTimer::instance().startSession();
    UploadTimer::instance().mark(UploadTimer::PhotoClick, QStringLiteral("User clicked photo button"));
    qCDebug(lcMainWindow) << "[Camera] Test button clicked";
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[Camera] Recorder busy, ignoring";
        return;
    }
    if (VisionScreeningUploader::instance()->isUploading()) {
        qCDebug(lcMainWindow) << "[Camera] Upload in progress, ignoring record request";
        return;
    }
    if (previewRunning.load() == 0) {
        qCDebug(lcMainWindow) << "[Camera] Preview not running, starting preview first";
        // pendingTest marks a capture that waits for preview; the busy hook reports it, and
        // onRecordingFailed clears it.
        pendingTest.store(1);
        startCameraPreview();
        return;
    }
    if (!recorder) {
        qCDebug(lcMainWindow) << "[ERROR] VideoRecorder not initialized";
        return;
    }
    bool lampWasOn;
    {
        // irLampOn is read under irStateMutex, like every other access to it in this code.
        QMutexLocker lock(&irStateMutex);
        lampWasOn = irLampOn;
    }
    qCDebug(lcMainWindow) << "[Camera] Saved IR state before test:" << lampWasOn;

    // The screenshot is taken before the LEDs change and before cleanup, and ensureTmpSpace keeps
    // this file by its name.
    screenshotPath = captureScreenshot();
    if (screenshotPath.isEmpty())
        qCWarning(lcMainWindow) << "[Camera] Failed to capture screenshot, PDF will not have image";
    else
        qCDebug(lcMainWindow) << "[Camera] Captured screenshot for PDF:" << screenshotPath;

    if (overlay)
        overlay->setState(ViewfinderOverlay::Recording);
    // Both buttons stay disabled until restoreCaptureControls, onRecordingFailed or
    // onRecordingFinished enables them.
    ui->buttonPhoto->setEnabled(false);
    ui->buttonFlash->setEnabled(false);

    // If cleanup cannot free enough space, the capture ends through restoreCaptureControls, which
    // also switches the lamp off.
    if (!ensureTmpSpace()) {
        restoreCaptureControls();
        return;
    }

    IRLedController &leds = IRLedController::instance();
    // The LEDs are switched off before the rotor is configured, whatever state the lamp was in.
    leds.disable();
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point t0 = SteadyClock::now();
    auto at = [t0](SteadyClock::time_point t) {
        return qint64(std::chrono::duration_cast<std::chrono::microseconds>(t - t0).count());
    };
    // Each failure below undoes what has started: the LEDs are switched off, and once the pipeline
    // is prepared, the recording is cancelled.
    if (!leds.setFrameCount(ledFrames)) {
        qCWarning(lcMainWindow) << "[IR] Failed to set frame_count";
        restoreCaptureControls();
        return;
    }
    if (!leds.enableSyncSingle()) {
        qCWarning(lcMainWindow) << "[IR] Failed to enable sync_single mode";
        restoreCaptureControls();
        return;
    }
    qCDebug(lcMainWindow) << "[Camera] Phase 1: Preparing recording pipeline...";
    // Phase one builds the pipeline without starting it, so phase two only has to activate it at
    // the right moment.
    if (!recorder->prepareRecording(QStringLiteral("avi"), recordingDirectory())) {
        qCDebug(lcMainWindow) << "[ERROR] Failed to prepare recording pipeline";
        leds.disable();
        restoreCaptureControls();
        return;
    }
    const qint64 t1 = at(SteadyClock::now());
    // Waits for a camera strobe edge; t2 is taken just after the edge is seen.
    if (!leds.waitForStrobeEdge(strobeWaitMs)) {
        qCWarning(lcMainWindow) << "[IR] Timeout waiting for STROBE edge";
        recorder->cancelRecording();
        leds.disable();
        restoreCaptureControls();
        return;
    }
    const qint64 t2 = at(SteadyClock::now());
    const qint64 t3 = at(SteadyClock::now());
    // Arming falls between t3 and t4 and counts toward the critical section.
    if (!leds.arm()) {
        qCWarning(lcMainWindow) << "[IR] Failed to arm sync_single";
        recorder->cancelRecording();
        leds.disable();
        restoreCaptureControls();
        return;
    }
    const qint64 t4 = at(SteadyClock::now());
    // This is the time left until the activation point after the edge. For example, arming that
    // ends 2000 us after the edge leaves 15167 − 2000 = 13167 us to sleep. A result outside 1 to
    // 16666 us, as when arming overran, means no sleep.
    const qint64 remaining = activationAfterEdgeUs - (t4 - t2);
    if (remaining >= 1 && remaining <= framePeriodUs - 1)
        sleepMicroseconds(remaining);
    const qint64 t5 = at(SteadyClock::now());
    // A negative result means activation failed.
    if (recorder->activateRecording() < 0) {
        qCWarning(lcMainWindow) << "[IR] Failed to activate recording";
        leds.disable();
        restoreCaptureControls();
        return;
    }
    const qint64 t6 = at(SteadyClock::now());
    platform::stderrLog("\n=== [TIMING + SKIP FRAME] ===\n");
    platform::stderrLog("Phase 1 (prepare): %lldus\n", static_cast<long long>(t1));
    platform::stderrLog("Phase 2: arm=%lldus, wait=%lldus, enable=%lldus (phase=%lld%%)\n",
                        static_cast<long long>(t4 - t2), static_cast<long long>(t5 - t4),
                        static_cast<long long>(t6 - t2),
                        static_cast<long long>(((t5 - t2) % framePeriodUs) * 100 / framePeriodUs));
    platform::stderrLog("Strategy: Skip 1 frame in encoder -> Frame0 = LED0\n");
    platform::stderrLog("=============================\n\n");
    // Arming plus activation; the deliberate wait for the activation point between them is not
    // part of it.
    const qint64 critical = (t4 - t3) + (t6 - t5);
    if (critical <= criticalSectionUs)
        qCDebug(lcMainWindow) << "[Sync] Critical section:" << critical
                              << "us - LED0/Frame0 should be aligned";
    else
        qCWarning(lcMainWindow) << "[Sync] Critical section took" << critical << "us (>5ms), sync may be off";
}

void MainDialog::restoreCaptureControls()
{
    // This is the common undo for an aborted capture: the overlay is reset, the buttons are
    // enabled, the LEDs are switched off and the lamp state is cleared.
    if (overlay)
        overlay->reset();
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();
}

void MainDialog::turnOffIrAfterRecording()
{
    qCDebug(lcMainWindow) << "[IR] Turning off IR after recording";
    // The lamp state is set false even if disabling fails, so the icon always shows off
    // afterwards.
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[IR] Failed to turn off IR";
    {
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
    }
    updateFlashIcon();
}

void MainDialog::onRecordingStarted(const QString &filePath)
{
    UploadTimer::instance().mark(UploadTimer::RecordingStart, filePath);
    qCDebug(lcMainWindow) << "[Recorder] Recording started:" << filePath;
}

void MainDialog::onRecordingFailed(const QString &reason)
{
    qCDebug(lcMainWindow) << "[Recorder] Recording failed:" << reason;
    if (overlay)
        overlay->reset();
    IRLedController::instance().disable();
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();
    // Clearing pendingTest stops the busy hook from reporting a waiting capture.
    pendingTest.store(0);
    showRecordBox(tr("Recording Error"), reason);
}

void MainDialog::updateFlashIcon()
{
    // Returns when the flash button does not exist.
    if (!ui->buttonFlash)
        return;
    bool on;
    {
        QMutexLocker lock(&irStateMutex);
        on = irLampOn;
    }
    ui->buttonFlash->setIcon(
        QIcon(on ? QStringLiteral(":/png/flashon@2x.png") : QStringLiteral(":/png/flashon_off@2x.png")));
    ui->buttonFlash->setIconSize(QSize(100, 100));
}

void MainDialog::onIrToggleClicked()
{
    qCDebug(lcMainWindow) << "[IR] Toggle button clicked";
    // Toggling is refused during a recording, since the capture drives the LEDs itself.
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[IR] Recording in progress, ignoring toggle";
        return;
    }
    bool on;
    {
        QMutexLocker lock(&irStateMutex);
        on = irLampOn;
    }
    IRLedController &leds = IRLedController::instance();
    // The state changes only after the LED call succeeds, so a failed call leaves both state and
    // icon as they were.
    if (on) {
        if (!leds.disable()) {
            qCWarning(lcMainWindow) << "[IR] Failed to stop IR";
            return;
        }
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
        qCDebug(lcMainWindow) << "[IR] Lamp 3 turned OFF";
    } else {
        // Holds LED index 3 on as the lamp.
        if (!leds.holdIndex(3)) {
            qCWarning(lcMainWindow) << "[IR] Failed to start three-lamp fixed 3";
            return;
        }
        QMutexLocker lock(&irStateMutex);
        irLampOn = true;
        qCDebug(lcMainWindow) << "[IR] Lamp 3 turned ON";
    }
    updateFlashIcon();
}
