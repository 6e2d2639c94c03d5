/*
 * Runs the camera and result pages of a screening. Preparing the camera page builds the camera
 * pipeline (an MPPVirVi2Vo preview and a VideoRecorder) and starts the preview half a second
 * later. The photo button, or automatic capture once focus has held for a second, records a
 * strobe-synchronised capture through StrobeSyncCapture. A finished recording goes to the
 * VisionScreeningUploader behind a ProgressJob box, and the uploader's signals finish that job. A
 * successful answer becomes a ScreeningResult that fills the result page, is saved to history and
 * is emitted with resultSaved(). Sensor snapshots drive the readouts and the viewfinder overlay,
 * and a double press on a hidden corner shows the ISP exposure and gain fields.
 */
#include "screeningpage.h"

#include "appconfig.h"
#include "boxqueue.h"
#include "clock.h"
#include "devicepath.h"
#include "displaytexts.h"
#include "fittedtext.h"
#include "historymanager.h"
#include "irledcontroller.h"
#include "mainwindowlog.h"
#include "mediakit.h"
#include "mppvirvi2vo.h"
#include "numkeypaddlg.h"
#include "pagenavigator.h"
#include "progressjob.h"
#include "settingsnotwritten.h"
#include "stderrlog.h"
#include "strobesynccapture.h"
#include "ui_maindialog.h"
#include "uploaddlg.h"
#include "uploadtimer.h"
#include "videorecorder.h"
#include "viewfinderoverlay.h"

#ifndef OCULANE_DEVICE_BUILD
#include "videolayerview.h"
#endif

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace {

// The wait between preparing the camera page and starting the preview; onPreviewStartDue starts
// nothing if the page has been left meanwhile.
constexpr int previewStartDelayMs = 500;
// Focus must hold this long before automatic capture; when the single-shot timer fires, the
// overlay must still be Focused.
constexpr int autoCaptureDelayMs = 1000;
// Two presses on the hidden corner count as a pair only if the second comes within 600 ms of the
// first.
constexpr qint64 hotCornerPairMs = 600;
// 52428800 bytes is 50 × 1048576, that is 50 MiB; below this, ensureTmpSpace deletes old captures.
// The log divides by 1048576 to show it in MB.
constexpr qint64 minTmpSpaceBytes = 52428800;
// The length of the LED sequence in frames. It is given both to the recorder as targetFrames and
// to the StrobeSyncCapture plan, so the two agree.
constexpr int ledFrames = 90;
// One frame period at the recorder's 60 fps (1000000 / 60, rounded), used to express where
// activation fell within a frame as a percentage.
constexpr int64_t framePeriodUs = 16667;
// If arming plus activation take longer than this, the capture is logged as possibly out of sync;
// nothing else changes.
constexpr int64_t criticalSectionUs = 5000;

// Exposure is in Q4 units, with 16 equal to one line, so 16..22000 allows 1 to 1375 lines. Values
// typed in the debug field are clamped to this range.
constexpr int expMin = 16;
constexpr int expMax = 22000;
// Gain is in Q8 units, with 256 equal to ×1, so 256..3968 allows ×1 to ×15.5.
constexpr int gainMin = 256;
constexpr int gainMax = 3968;

// The look of the camera page's readouts and captions, set when the page is prepared; the person's
// name uses the larger style below it.
const char readoutStyle[] = "color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12);";
const char nameStyle[] = "color: rgb(50, 227, 233); font: 36px; background-color: rgb(12, 12, 12);";
// The two readout styles differ only in text colour. showReadout compares whole style strings, so
// they must stay exactly as set.
const QString inRangeStyle
    = QStringLiteral("QLabel { color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12); }");
const QString outOfRangeStyle
    = QStringLiteral("QLabel { color: rgb(204, 0, 0); font: 30px; background-color: rgb(12, 12, 12); }");
const QString autoOnStyle
    = QStringLiteral("color: rgb(50, 227, 233); font: 30px; border: none; background-color: transparent;");
const QString autoOffStyle
    = QStringLiteral("color: rgb(136, 138, 133); font: 30px; border: none; background-color: transparent;");
// Shown in a readout whose sensor value is not valid.
const QString notAvailable = QStringLiteral("--");

// Snapshots arrive about 100 times a second: a label is touched only when what it shows changes
// (a new style sheet re-polishes the widget even when it is the same).
void showReadout(QLabel *value, QLabel *caption, const QString &shown, bool inRange)
{
    const QString &style = inRange ? inRangeStyle : outOfRangeStyle;
    if (value) {
        if (value->text() != shown)
            value->setText(shown);
        if (value->styleSheet() != style)
            value->setStyleSheet(style);
    }
    // The caption takes the value's style, so a reading out of range turns both the caption and
    // its value red.
    if (caption && caption->styleSheet() != style)
        caption->setStyleSheet(style);
}

} // namespace

// The window bundle is moved into the member first. boxes is therefore bound through this->window,
// not through the moved-from parameter, and window.boxes must not be null.
ScreeningPage::ScreeningPage(Ui::MainDialog *ui, AppConfig &config, PageNavigator *navigator, Window window,
                             QObject *parent)
    : QObject(parent)
    , ui(ui)
    , config(config)
    , navigator(navigator)
    , window(std::move(window))
    , boxes(*this->window.boxes)
{
    // The type is registered under its name so ScreeningResult can travel through queued signals
    // and QVariant.
    qRegisterMetaType<ScreeningResult>("ScreeningResult");

    previewStartTimer = new QTimer(this);
    previewStartTimer->setObjectName(QStringLiteral("previewStartTimer"));
    previewStartTimer->setSingleShot(true);
    previewStartTimer->setInterval(previewStartDelayMs);
    connect(previewStartTimer, &QTimer::timeout, this, &ScreeningPage::onPreviewStartDue);

    // The light check reads the camera's brightness once the pipeline exists (-1 before).
    cameraBrightnessSource = [this] { return latestCameraBrightness(); };
    // By default, automatic capture is held back by a recording, a test waiting for the preview,
    // or an upload; setCaptureHooks can replace this.
    captureBusy = [this] {
        return (recorder && recorder->isRecording()) || pendingTest.load() != 0
            || VisionScreeningUploader::instance()->isUploading();
    };
    // By default, automatic capture takes the same path as the photo button.
    startCapture = [this] { onRecordTestClicked(); };

    overlay = new ViewfinderOverlay(ui, this);
    autoCaptureTimer = new QTimer(this);
    autoCaptureTimer->setObjectName(QStringLiteral("autoCaptureTimer"));
    autoCaptureTimer->setSingleShot(true);
    autoCaptureTimer->setInterval(autoCaptureDelayMs);
    connect(autoCaptureTimer, &QTimer::timeout, this, &ScreeningPage::onAutoCaptureDelayElapsed);
    connect(overlay, &ViewfinderOverlay::focusAchieved, this, &ScreeningPage::onFocusAchieved);

    // The uploader is a single shared instance; its signals stay connected for the page's whole
    // life, whichever page is shown.
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    connect(uploader, &VisionScreeningUploader::uploadStarted, this,
            &ScreeningPage::onScreeningUploadStarted);
    connect(uploader, &VisionScreeningUploader::uploadFinished, this,
            &ScreeningPage::onScreeningUploadFinished);
    connect(uploader, &VisionScreeningUploader::uploadFailed, this, &ScreeningPage::onScreeningUploadFailed);
    connect(uploader, &VisionScreeningUploader::retrying, this, &ScreeningPage::onScreeningRetrying);

    // The two pages are made when first used.
    ui->whenBuilt(Ui::MainDialog::pageCameraUnit, this, [this] { wireCameraPage(); });
    // ui is captured by value because the result labels are reached only when that page is first
    // built.
    ui->whenBuilt(Ui::MainDialog::pageResultUnit, this, [ui] {
        // Shown as received: a name or a server's text is never markup.
        const QList<QLabel *> labels { ui->labelUserName, ui->labelSPHR, ui->labelCYLR,  ui->labelAxisR,
                                       ui->labelSPHL,     ui->labelCYLL, ui->labelAxisL, ui->labelIPD };
        for (QLabel *label : labels)
            label->setTextFormat(Qt::PlainText);
    });
}

// Runs once, when the camera page is first built. It connects the buttons, sets the
// automatic-capture button's text and builds the hidden ISP corner.
void ScreeningPage::wireCameraPage()
{
    connect(ui->buttonPhoto, &QPushButton::clicked, this, &ScreeningPage::onRecordTestClicked);
    connect(ui->buttonFlash, &QPushButton::clicked, this, &ScreeningPage::onIrToggleClicked);
    connect(ui->buttonCameraReturn, &QPushButton::clicked, this, &ScreeningPage::onCameraReturnClicked);
    // The button is given its text before it is connected; autoCaptureEnabled keeps whatever value
    // it already has.
    updateAutoCaptureButton();
    connect(ui->buttonFocusAuto, &QPushButton::clicked, this, &ScreeningPage::onAutoCaptureToggled);
    setupIspHotCorner();
    ui->labelNameValue->setTextFormat(Qt::PlainText);
}

// Cancels any recording, tears down the preview pipeline and switches the IR LED off.
ScreeningPage::~ScreeningPage()
{
    if (recorder) {
        // The recorder is disconnected first, so signals that the cancellation may emit reach no
        // slot of the page while it is being destroyed.
        disconnect(recorder, nullptr, this, nullptr);
        if (recorder->isRecording()) {
            qCDebug(lcMainWindow) << "[Cleanup] Cancelling active recording";
            recorder->cancelRecording();
        }
    }
    // The pipeline is stopped and deleted even if preview was never started.
    releaseCameraPipeline();
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[Cleanup] Failed to stop IR LED";
}

// Recordings, screenshots, the space check and the clean-up all use this one directory.
QString ScreeningPage::recordingDirectory()
{
    return platform::devicePath(QStringLiteral("/tmp"));
}

void ScreeningPage::setCameraBrightnessSource(std::function<int()> source)
{
    cameraBrightnessSource = std::move(source);
}

void ScreeningPage::setCaptureHooks(std::function<bool()> busy, std::function<void()> start)
{
    captureBusy = std::move(busy);
    startCapture = std::move(start);
}

// When no probe is set, tmpAvailableBytes asks QStorageInfo.
void ScreeningPage::setTmpSpaceProbe(std::function<qint64(const QString &)> probe)
{
    tmpSpaceProbe = std::move(probe);
}

// Returns -1 while no pipeline exists; applyAmbientLightSource treats that as no valid light
// reading.
int ScreeningPage::latestCameraBrightness() const
{
    return mppPreview ? mppPreview->meanLuma.load() : -1;
}

// ---- camera page ---------------------------------------------------------------------------------

bool ScreeningPage::prepareCameraPage()
{
    // The pipeline is created once and kept across visits to the page; only releaseCameraPipeline
    // deletes it.
    if (!mppPreview) {
        mppPreview = new MPPVirVi2Vo();
        const int rc = mppPreview->init();
        // On a failed init, the object is deleted, the operator is told, and the navigator returns
        // to InfoInput. The caller gets false and must not show the camera page.
        if (rc != 0) {
            qCDebug(lcMainWindow) << "[ERROR] MPP initialization failed:" << rc;
            delete mppPreview;
            mppPreview = nullptr;
            boxes.tell(tr("Camera Error"), tr("Failed to initialize camera system"));
            navigator->navigateTo(PageID::InfoInput);
            return false;
        }
        qCDebug(lcMainWindow) << "[Camera] MPP initialized successfully";
    }
    // The recorder is created on the first visit only; later calls return at once.
    setupRecorder();

#ifndef OCULANE_DEVICE_BUILD
    // A PC has no video layer under the window: this widget plays its part.
    if (!videoLayer)
        videoLayer = new VideoLayerView(window.widget);
#endif

    // The video layer shows through the window wherever the page paints nothing.
    window.widget->setAttribute(Qt::WA_TranslucentBackground);
    qCDebug(lcMainWindow) << "[Camera] Set MainDialog WA_TranslucentBackground";
    // The page itself is made translucent only when the stack exists. The frame and the photo
    // label below are made translucent in every case.
    if (ui->stackedWidgetBase) {
        ui->stackedWidgetBase->setAttribute(Qt::WA_TranslucentBackground);
        qCDebug(lcMainWindow) << "[Camera] Set stackedWidgetBase WA_TranslucentBackground";
        ui->pageCamera->setAttribute(Qt::WA_TranslucentBackground);
        qCDebug(lcMainWindow) << "[Camera] Set pageCamera WA_TranslucentBackground";
    }
    ui->frameCamera->setAttribute(Qt::WA_TranslucentBackground);
    ui->frameCamera->setStyleSheet(QStringLiteral("QFrame { background-color: transparent; border: none; }"));
    qCDebug(lcMainWindow) << "[Camera] Set frameCamera WA_TranslucentBackground";
    ui->labelPhoto->setAttribute(Qt::WA_TranslucentBackground);
    ui->labelPhoto->setStyleSheet(QStringLiteral("background-color: transparent;"));
    qCDebug(lcMainWindow) << "[Camera] Set labelPhoto WA_TranslucentBackground";

    for (QLabel *label : { ui->labelDistanceValue, ui->labelDistance, ui->labelPitchValue, ui->labelPitch,
                           ui->labelBrightnessValue, ui->labelBrightness, ui->labelCameraName })
        label->setStyleSheet(QLatin1String(readoutStyle));
    ui->labelNameValue->setStyleSheet(QLatin1String(nameStyle));
    qCDebug(lcMainWindow) << "[Camera] Transparency setup completed";

    // The name of the person being screened, shown as plain text (set when the page was wired).
    ui->labelNameValue->setText(window.person().name);
    ui->buttonFlash->setEnabled(true);
    ui->buttonPhoto->setEnabled(true);
    ui->buttonCameraReturn->setEnabled(true);
    // The lamp is taken as off on entry, and the buttons are enabled, whatever the last visit
    // left.
    irLampOn = false;
    updateAutoCaptureButton();
    overlay->reset();
    // A wait for a box from an earlier visit must not start a capture on this one.
    autoCaptureAwaitsBox = false;
    updateFlashIcon();

    // The preview starts from the timer, not here, so the page can be shown first;
    // onPreviewStartDue checks the page again.
    previewStartTimer->start();
    qCDebug(lcMainWindow) << "[Camera] Page loaded, preview will start in 0.5 second";
    return true;
}

// Only the window and the stack become opaque again. The camera page's own widgets keep their
// translucency, since they show only on that page.
void ScreeningPage::leaveCameraPage()
{
    qCDebug(lcMainWindow) << "[Camera] Leaving Camera page, restoring opacity";
    window.widget->setAttribute(Qt::WA_TranslucentBackground, false);
    ui->stackedWidgetBase->setAttribute(Qt::WA_TranslucentBackground, false);
    qCDebug(lcMainWindow) << "[Camera] Opacity restored for other pages";
}

// The timer's slot; it starts the preview only while the camera page is still current.
void ScreeningPage::onPreviewStartDue()
{
    // Left within the half second: no camera and display threads behind another page.
    if (navigator->currentPage() != PageID::Camera) {
        qCDebug(lcMainWindow) << "[Preview] Camera page no longer shown, preview not started";
        return;
    }
    startCameraPreview();
}

// Starts the preview at most once, since previewRunning guards it. After a successful start it
// reapplies the saved ISP values and runs a test queued by onRecordTestClicked.
void ScreeningPage::startCameraPreview()
{
    qCDebug(lcMainWindow) << "[Preview] Request to start preview";
    if (previewRunning.load() == 1) {
        qCDebug(lcMainWindow) << "[Preview] Already running, ignoring";
        return;
    }
    if (!mppPreview) {
        qCDebug(lcMainWindow) << "[ERROR] MPP preview object is null";
        return;
    }
    qCDebug(lcMainWindow) << "[Preview] Starting MPP preview...";
    const int rc = mppPreview->start();
    // On failure previewRunning stays 0, so a later press of the photo button tries to start the
    // preview again.
    if (rc != 0) {
        qCDebug(lcMainWindow) << "[ERROR] Preview start failed:" << rc;
        boxes.tell(tr("Preview Error"), tr("Failed to start camera preview"));
        return;
    }
    previewRunning.store(1);
    qCDebug(lcMainWindow) << "[Preview] Started successfully, IR state:" << (lampOn() ? "ON" : "OFF");
    // The saved exposure and gain are applied after every start.
    applySavedIspValues();
    // A test queued while the preview was off starts here as a plain recording, with no screenshot
    // and without the StrobeSyncCapture sequence.
    if (pendingTest.load() == 1 && recorder) {
        qCDebug(lcMainWindow) << "[Preview] Starting pending test";
        if (!recorder->startRecording(QStringLiteral("avi"), recordingDirectory()))
            qCWarning(lcMainWindow) << "[Preview] Failed to start pending test";
        // The queued test is cleared whether or not the recording started, so it never runs twice.
        pendingTest.store(0);
    }
}

// Stops a running preview. A recording in progress is cancelled first, with the controls and the
// IR lamp reset, because the recording depends on the preview.
void ScreeningPage::stopCameraPreview()
{
    qCDebug(lcMainWindow) << "[Preview] Request to stop preview";
    if (previewRunning.load() == 0) {
        qCDebug(lcMainWindow) << "[Preview] Already stopped, ignoring";
        return;
    }
    // Cancelling clears pendingTest, so automatic capture no longer sees a capture as busy.
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[Preview] Cancelling active recording before stop";
        recorder->cancelRecording();
        pendingTest.store(0);
        ui->buttonPhoto->setEnabled(true);
        ui->buttonFlash->setEnabled(true);
        turnOffIrAfterRecording();
    }
    if (!mppPreview) {
        qCDebug(lcMainWindow) << "[ERROR] MPP preview object is null";
        return;
    }
    qCDebug(lcMainWindow) << "[Preview] Stopping MPP preview...";
    const int rc = mppPreview->stop();
    // If stop fails, previewRunning stays 1 and the lamp state is left alone, so a later call
    // tries again.
    if (rc != 0) {
        qCDebug(lcMainWindow) << "[ERROR] Preview stop failed:" << rc;
        return;
    }
    previewRunning.store(0);
    // The LED is disabled and the lamp state is cleared under irStateMutex, which readers such as
    // lampOn() also take.
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[IR] Failed to ensure IR off after preview stop";
    {
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
    }
    updateFlashIcon();
    qCDebug(lcMainWindow) << "[Preview] Stopped successfully, IR LED turned off";
}

// Returns to the previous page. While an upload runs, this may ask the operator first, and it
// stays on the page unless the answer cancels the upload.
void ScreeningPage::onCameraReturnClicked()
{
    if (!confirmUploadCancelOnReturn())
        return;
    stopCameraPreview();
    navigator->goBack();
}

// Deletes the pipeline even when stop fails, and marks the preview as stopped so a new pipeline
// starts fresh.
void ScreeningPage::releaseCameraPipeline()
{
    if (!mppPreview)
        return;
    qCDebug(lcMainWindow) << "[Cleanup] Stopping MPP preview";
    const int rc = mppPreview->stop();
    if (rc != 0)
        qCWarning(lcMainWindow) << "[Cleanup] MPP stop failed:" << rc;
    delete mppPreview;
    mppPreview = nullptr;
    previewRunning.store(0);
}

// ---- recording -----------------------------------------------------------------------------------

void ScreeningPage::setupRecorder()
{
    // Settings are fixed once: 1080p at 60 fps with a group of pictures of 1.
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
    s.gop = 1;
    // 90 LED frames at 60 fps last 1.5 s, which matches this duration.
    s.durationMs = 1500;
    s.bitrate = 16777216;
    s.outputDir = recordingDirectory();
    // The recorder's frame target is the same ledFrames that the capture plan uses.
    s.targetFrames = ledFrames;
    recorder->setSettings(s);
    connect(recorder, &VideoRecorder::recordingStarted, this, &ScreeningPage::onRecordingStarted);
    connect(recorder, &VideoRecorder::recordingFinished, this, &ScreeningPage::onRecordingFinished);
    connect(recorder, &VideoRecorder::recordingFailed, this, &ScreeningPage::onRecordingFailed);
    qCDebug(lcMainWindow) << "[Camera] VideoRecorder initialized";
}

// The probe, when set, replaces QStorageInfo, for example for a test that needs a full disk.
qint64 ScreeningPage::tmpAvailableBytes()
{
    const QString dir = recordingDirectory();
    if (tmpSpaceProbe)
        return tmpSpaceProbe(dir);
    return QStorageInfo(dir).bytesAvailable();
}

// Grabs one frame from the video input and saves its first plane, the luma, as a greyscale JPEG at
// quality 85. It returns the path, or an empty string when the preview is off, the grab fails or
// the save fails.
QString ScreeningPage::captureScreenshot()
{
    qCDebug(lcMainWindow) << "[Screenshot] Capturing frame from VI for PDF report...";
    // The frame is taken from the running pipeline, so there is nothing to grab without a preview.
    if (previewRunning.load() == 0) {
        qCWarning(lcMainWindow) << "[Screenshot] Preview not running, cannot capture frame";
        return QString();
    }
    VIDEO_FRAME_INFO_S frame;
    // The frame is zeroed so that an address or size the driver leaves unset fails the check below
    // instead of holding garbage.
    std::memset(&frame, 0, sizeof frame);
    const int rc = AW_MPI_VI_GetFrame(0, 0, &frame, 1000);
    if (rc != 0) {
        qCWarning(lcMainWindow) << "[Screenshot] Failed to get frame from VI, ret:" << rc;
        return QString();
    }
    // The name carries the time to the second. ensureTmpSpace matches it with the screenshot_*
    // patterns.
    const QString path
        = QDir(recordingDirectory())
              .filePath(QStringLiteral("screenshot_%1.jpg")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
    bool saved = false;
    if (frame.virAddr[0] && frame.width > 0 && frame.height > 0) {
        QImage image(int(frame.width), int(frame.height), QImage::Format_Grayscale8);
        const auto *luma = static_cast<const uchar *>(frame.virAddr[0]);
        // A stride of 0 is read as tightly packed rows. With width 1920 and stride 2048, row y
        // copies 1920 bytes starting at y × 2048.
        const uint32_t stride = frame.stride[0] ? frame.stride[0] : frame.width;
        for (uint32_t y = 0; y < frame.height; ++y)
            std::memcpy(image.scanLine(int(y)), luma + size_t(y) * stride, frame.width);
        saved = image.save(path, "JPEG", 85);
    }
    // The frame goes back to the driver whether or not the image was saved.
    AW_MPI_VI_ReleaseFrame(0, 0, &frame);
    if (!saved) {
        qCWarning(lcMainWindow) << "[Screenshot] Failed to save screenshot";
        return QString();
    }
    qCDebug(lcMainWindow) << "[Screenshot] Saved screenshot to:" << path;
    return path;
}

// Returns true when at least 50 MiB are free. Otherwise it deletes old captures in the recording
// directory, except this capture's screenshot, and checks again.
bool ScreeningPage::ensureTmpSpace()
{
    qint64 available = tmpAvailableBytes();
    if (available >= minTmpSpaceBytes)
        return true;
    qCDebug(lcMainWindow) << "[Camera] Low disk space on /tmp:" << available / 1048576 << "MB available,"
                          << "cleaning old videos...";
    // Only files matching these camera and screenshot patterns are deleted; any other file in the
    // directory is left alone.
    QDir dir(recordingDirectory());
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
    // The space is measured again, because removing files may not free enough, for example when
    // the space is held by something else.
    available = tmpAvailableBytes();
    if (available < minTmpSpaceBytes) {
        qCWarning(lcMainWindow) << "[Camera] Still insufficient space after cleanup:" << available / 1048576
                                << "MB";
        return false;
    }
    return true;
}

// The photo button and automatic capture both land here. After the busy checks, it takes a
// screenshot, checks the space and runs the two-phase strobe capture. Completion arrives later
// through onRecordingFinished or onRecordingFailed.
void ScreeningPage::onRecordTestClicked()
{
    // A timing session starts on every press, including presses the checks below then ignore.
    UploadTimer::instance().startSession();
    UploadTimer::instance().mark(UploadTimer::PhotoClick, QStringLiteral("User clicked photo button"));
    qCDebug(lcMainWindow) << "[Camera] Test button clicked";
    // A second press during a recording or an upload does nothing.
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[Camera] Recorder busy, ignoring";
        return;
    }
    if (VisionScreeningUploader::instance()->isUploading()) {
        qCDebug(lcMainWindow) << "[Camera] Upload in progress, ignoring record request";
        return;
    }
    // A new capture: nothing of the last one goes into its result.
    screenshotPath.clear();
    // Leftover paths would otherwise travel into this capture's result and history record.
    videoPath.clear();
    // With the preview off, the test is queued and started by startCameraPreview as a plain
    // recording, without a screenshot.
    if (previewRunning.load() == 0) {
        qCDebug(lcMainWindow) << "[Camera] Preview not running, starting preview first";
        pendingTest.store(1);
        startCameraPreview();
        return;
    }
    if (!recorder) {
        qCDebug(lcMainWindow) << "[ERROR] VideoRecorder not initialized";
        return;
    }
    qCDebug(lcMainWindow) << "[Camera] Saved IR state before test:" << lampOn();

    // The still comes from the live preview before recording. Its failure is not fatal, and the
    // report is then made without an image.
    screenshotPath = captureScreenshot();
    if (screenshotPath.isEmpty())
        qCWarning(lcMainWindow) << "[Camera] Failed to capture screenshot, PDF will not have image";
    else
        qCDebug(lcMainWindow) << "[Camera] Captured screenshot for PDF:" << screenshotPath;

    // The controls are locked for the capture; every failure path below restores them through
    // restoreCaptureControls.
    overlay->setState(ViewfinderOverlay::Recording);
    ui->buttonPhoto->setEnabled(false);
    ui->buttonFlash->setEnabled(false);
    // The space check comes after the screenshot, so the clean-up can spare it by name.
    if (!ensureTmpSpace()) {
        restoreCaptureControls();
        return;
    }

    qCDebug(lcMainWindow) << "[Camera] Phase 1: Preparing recording pipeline...";
    // Two phases: prepare the pipeline, then arm the LEDs on a strobe edge and activate recording.
    StrobeSyncCapture::Plan plan;
    plan.phases = StrobeSyncCapture::Phases::Two;
    plan.ledFrames = ledFrames;
    plan.outputDir = recordingDirectory();
    const StrobeSyncCapture::Outcome o = StrobeSyncCapture::run(*recorder, IRLedController::instance(), plan);
    // This switch only logs which step failed; o.ok() decides whether the capture goes on.
    switch (o.failed) {
    case StrobeSyncCapture::None:
        break;
    case StrobeSyncCapture::FrameCount:
        qCWarning(lcMainWindow) << "[IR] Failed to set frame_count";
        break;
    case StrobeSyncCapture::SyncMode:
        qCWarning(lcMainWindow) << "[IR] Failed to enable sync_single mode";
        break;
    case StrobeSyncCapture::Prepare:
        qCDebug(lcMainWindow) << "[ERROR] Failed to prepare recording pipeline";
        break;
    case StrobeSyncCapture::StrobeEdge:
        qCWarning(lcMainWindow) << "[IR] Timeout waiting for STROBE edge";
        break;
    case StrobeSyncCapture::Arm:
        qCWarning(lcMainWindow) << "[IR] Failed to arm sync_single";
        break;
    case StrobeSyncCapture::Start:
    case StrobeSyncCapture::Activate:
        // The recorder has reported it through recordingFailed already.
        qCWarning(lcMainWindow) << "[IR] Failed to activate recording";
        break;
    }
    // After a failure the overlay, the buttons and the IR lamp return to their idle state.
    if (!o.ok()) {
        restoreCaptureControls();
        return;
    }

    using O = StrobeSyncCapture::Outcome;
    // The phase percentage is where activation fell within a frame. For example, 25000 µs from the
    // edge gives 25000 % 16667 = 8333, and 8333 × 100 / 16667 = 49%.
    platform::stderrLog(
        "\n=== [TIMING + SKIP FRAME] ===\n"
        "Phase 1 (prepare): %lldus\n"
        "Phase 2: arm=%lldus, wait=%lldus, enable=%lldus (phase=%lld%%)\n"
        "Strategy: Skip 1 frame in encoder -> Frame0 = LED0\n"
        "=============================\n\n",
        static_cast<long long>(O::us(o.ledsOffNs, o.preparedNs)),
        static_cast<long long>(O::us(o.edgeNs, o.armedNs)),
        static_cast<long long>(O::us(o.armedNs, o.activatingNs)),
        static_cast<long long>(O::us(o.edgeNs, o.activatedNs)),
        static_cast<long long>((O::us(o.edgeNs, o.activatingNs) % framePeriodUs) * 100 / framePeriodUs));
    // Arming plus activation; the deliberate wait for the activation point between them is not
    // part of it.
    const int64_t critical = O::us(o.armingNs, o.armedNs) + O::us(o.activatingNs, o.activatedNs);
    // For example, 1200 µs of arming plus 2800 µs of activation is 4000 µs, within the 5000 µs
    // limit.
    if (critical <= criticalSectionUs)
        qCDebug(lcMainWindow) << "[Sync] Critical section:" << critical
                              << "us - LED0/Frame0 should be aligned";
    else
        qCWarning(lcMainWindow) << "[Sync] Critical section took" << critical << "us (>5ms), sync may be off";
}

// Returns the page to its idle state after a capture that did not start.
void ScreeningPage::restoreCaptureControls()
{
    overlay->reset();
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();
}

// Also used after a cancelled, failed or finished recording, so the lamp is always off and the
// icon shows it.
void ScreeningPage::turnOffIrAfterRecording()
{
    qCDebug(lcMainWindow) << "[IR] Turning off IR after recording";
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[IR] Failed to turn off IR";
    {
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
    }
    updateFlashIcon();
}

// Only marks the timing session and logs; the controls stay locked until the recording ends.
void ScreeningPage::onRecordingStarted(const QString &filePath)
{
    UploadTimer::instance().mark(UploadTimer::RecordingStart, filePath);
    qCDebug(lcMainWindow) << "[Recorder] Recording started:" << filePath;
}

// Unlocks the page and switches the LEDs off. It starts the upload only while the camera page is
// still shown and the network is up.
void ScreeningPage::onRecordingFinished(const QString &filePath)
{
    const QFileInfo info(filePath);
    // A path that is not a file is recorded with size 0.
    const qint64 size = info.isFile() ? info.size() : 0;
    UploadTimer::instance().setVideoInfo(filePath, size);
    UploadTimer::instance().mark(UploadTimer::RecordingEnd,
                                 QStringLiteral("File size: %1 KB").arg(double(size) / 1024.0, 0, 'f', 2));
    qCDebug(lcMainWindow) << "[Recorder] Recording finished:" << filePath;
    IRLedController &leds = IRLedController::instance();
    // The LED sequence not being done is only logged; the recording is used anyway.
    if (!leds.isDone())
        qCWarning(lcMainWindow) << "[IR] LED sync not reported done when recording finished";
    leds.disable();
    overlay->setState(ViewfinderOverlay::RecordingFinished);
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();

    // A recording that ends after the page was left is not uploaded; the file stays in the
    // recording directory.
    if (navigator->currentPage() != PageID::Camera) {
        qCDebug(lcMainWindow)
            << "[VisionScreening] Recording finished but no longer on Camera page, skipping upload";
        return;
    }
    // With no network the operator is told, and no progress box opens.
    if (!window.networkConnected()) {
        qCDebug(lcMainWindow) << "[VisionScreening] WiFi not connected, aborting upload";
        boxes.tell(tr("Upload Failed"), tr("WiFi disconnected"));
        return;
    }
    // The box is shown before the upload begins. When uploadStarted then calls showUploadDlg, it
    // finds this job running and skips.
    showUploadDlg();
    qCDebug(lcMainWindow) << "[VisionScreening] Starting automatic upload";
    VisionScreeningUploader::instance()->uploadVideo(filePath);
}

// A failed recording, reported by the recorder directly or after a failed activation, resets the
// page and tells the operator the recorder's reason.
void ScreeningPage::onRecordingFailed(const QString &reason)
{
    qCDebug(lcMainWindow) << "[Recorder] Recording failed:" << reason;
    overlay->reset();
    IRLedController::instance().disable();
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();
    // A test queued for the preview is dropped, so it cannot start after the failure.
    pendingTest.store(0);
    boxes.tell(tr("Recording Error"), reason);
}

// The lamp state is read under irStateMutex.
bool ScreeningPage::lampOn()
{
    QMutexLocker lock(&irStateMutex);
    return irLampOn;
}

// The icon always follows the lamp state under the mutex, never the button's own state.
void ScreeningPage::updateFlashIcon()
{
    ui->buttonFlash->setIcon(QIcon(lampOn() ? QStringLiteral(":/png/flashon@2x.png")
                                            : QStringLiteral(":/png/flashon_off@2x.png")));
    ui->buttonFlash->setIconSize(QSize(100, 100));
}

// Switches the IR lamp between off and lamp 3 held steady. Presses during a recording are ignored,
// and the state changes only when the controller call succeeds.
void ScreeningPage::onIrToggleClicked()
{
    qCDebug(lcMainWindow) << "[IR] Toggle button clicked";
    if (recorder && recorder->isRecording()) {
        qCDebug(lcMainWindow) << "[IR] Recording in progress, ignoring toggle";
        return;
    }
    IRLedController &leds = IRLedController::instance();
    // If disabling fails, the state and the icon stay on, so both keep matching the last known
    // lamp state.
    if (lampOn()) {
        if (!leds.disable()) {
            qCWarning(lcMainWindow) << "[IR] Failed to stop IR";
            return;
        }
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
        qCDebug(lcMainWindow) << "[IR] Lamp 3 turned OFF";
    } else {
        // Index 3 is held steady until the next toggle, a preview stop or the end of a recording.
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

// ---- sensors, overlay, automatic capture -----------------------------------------------------

void ScreeningPage::applyAmbientLightSource(SensorReadings &r)
{
    // Forced ALS keeps the sensor's lux whatever its value.
    if (config.ambientLightSource == LightSourceForceAls)
        return;
    // In Auto, a valid ALS reading above 1 lux is kept. For example, 200 lux stays, while 0.5 lux,
    // or no valid reading, switches to the camera's brightness.
    if (config.ambientLightSource == LightSourceAuto && r.lightValid && r.lux > 1.0)
        return;
    // From here on, brightness comes from the camera; a value below 0, as before the pipeline
    // exists, marks the light as invalid.
    r.brightnessFromCamera = true;
    if (cameraBrightnessSource) {
        r.cameraBrightness = cameraBrightnessSource();
        r.lightValid = r.cameraBrightness >= 0;
    } else {
        r.cameraBrightness = -1;
        r.lightValid = false;
    }
}

// Each snapshot is stored even off the camera page, but only on that page does it drive the
// readouts, the overlay and a pending automatic capture.
void ScreeningPage::onSensorReadingsUpdated(const SensorReadings &snapshot)
{
    readings = snapshot;
    applyAmbientLightSource(readings);
    // Off the camera page nothing is drawn, and automatic capture is not resumed.
    if (navigator->currentPage() != PageID::Camera)
        return;
    // The box that held the automatic capture back has closed: focus held behind it counts from now
    // on (the overlay only signals a change).
    if (autoCaptureAwaitsBox && !boxOpen()) {
        // The overlay reports only changes, so focus that stayed through the box is replayed here
        // to start the one-second wait.
        autoCaptureAwaitsBox = false;
        if (overlay->state() == ViewfinderOverlay::Focused)
            onFocusAchieved(true);
    }

    const SensorReadings &r = readings;
    // Pitch is in range within ±5°.
    showReadout(ui->labelPitchValue, ui->labelPitch,
                r.tiltValid ? QString::number(qRound(r.pitch)) + QChar(0x00B0) : notAvailable,
                r.tiltValid && std::fabs(r.pitch) <= 5.0);
    // Distance is shown in centimetres, rounded. For example, 1004 mm gives (1004 + 5) / 10 = 100;
    // the range is 950 to 1050 mm.
    showReadout(ui->labelDistanceValue, ui->labelDistance,
                r.distanceValid ? QString::number((r.distanceMm + 5) / 10) : notAvailable,
                r.distanceValid && r.distanceMm >= 950 && r.distanceMm <= 1050);

    QString brightness = notAvailable;
    if (r.lightValid)
        brightness
            = r.brightnessFromCamera ? QString::number(r.cameraBrightness) : QString::number(r.lux, 'g', 6);
    // Light counts as good when the camera's brightness is below 20, when the ALS reads at most
    // 1000 lux, or when the IR lamp is on.
    const bool lightGood = (r.brightnessFromCamera && r.lightValid && r.cameraBrightness < 20)
        || (!r.brightnessFromCamera && r.lightValid && r.lux <= 1000.0) || irLampOn;
    showReadout(ui->labelBrightnessValue, ui->labelBrightness, brightness, lightGood);

    // Without a valid tilt reading the overlay keeps its last state.
    if (!r.tiltValid)
        return;
    overlay->updatePitchGuide(r.pitch);
    if (r.distanceValid && (r.lightValid || irLampOn)) {
        // The camera's brightness has no lux, so the overlay gets 0 for good light and 1001
        // otherwise, just above the 1000 lux limit used for the ALS.
        const double lux = r.brightnessFromCamera ? (lightGood ? 0.0 : 1001.0) : r.lux;
        overlay->onSensorUpdate(r.distanceMm, irLampOn, r.pitch, lux);
    }
}

// Any modal widget counts, the upload's progress box included.
bool ScreeningPage::boxOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

// Marks automatic capture as waiting for a box; the log is written once per wait, not on every
// snapshot.
void ScreeningPage::waitForBoxToClose()
{
    if (!autoCaptureAwaitsBox)
        qCDebug(lcMainWindow) << "[AutoCapture] A box is open: no capture until it has closed";
    autoCaptureAwaitsBox = true;
}

// Reacts to focus being gained or lost. Gained focus starts the one-second timer unless capture is
// off, the page is not current, a capture is busy or a box is open. Lost focus cancels the timer
// and any wait for a box.
void ScreeningPage::onFocusAchieved(bool success)
{
    if (!autoCaptureEnabled || navigator->currentPage() != PageID::Camera || (captureBusy && captureBusy()))
        return;
    if (success) {
        // A timer already running is not restarted, so the second counts from the first moment of
        // focus.
        if (autoCaptureTimer->isActive())
            return;
        // Behind a modal box (a failed recording's, say) the sensors run on, and a capture started
        // there would run under the box, maybe inside the failed capture that opened it.
        if (boxOpen()) {
            // The wait is resumed from onSensorReadingsUpdated once no modal widget is active.
            waitForBoxToClose();
            return;
        }
        qCDebug(lcMainWindow) << "[AutoCapture] Focus achieved, starting debounce timer (1s)";
        autoCaptureTimer->start(autoCaptureDelayMs);
    } else {
        // Losing focus also ends a wait for a box, so a box closing later cannot trigger a
        // capture.
        autoCaptureAwaitsBox = false;
        if (autoCaptureTimer->isActive()) {
            qCDebug(lcMainWindow) << "[AutoCapture] Focus lost, timer stopped";
            autoCaptureTimer->stop();
        }
    }
}

// Runs when focus has held for the delay. The busy check and the box check are repeated, because
// either may have changed during the second.
void ScreeningPage::onAutoCaptureDelayElapsed()
{
    if (captureBusy && captureBusy())
        return;
    if (boxOpen()) {
        waitForBoxToClose();
        return;
    }
    // The overlay must still be Focused; focus that flickered away and back within the second
    // restarted nothing, but it must be held now.
    if (overlay->state() == ViewfinderOverlay::Focused) {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus confirmed after delay, triggering capture";
        if (startCapture)
            startCapture();
        else
            qCWarning(lcMainWindow) << "[AutoCapture] No capture sequence to start";
    } else {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus lost during delay, capture cancelled";
    }
}

// Toggles automatic capture. Turning it off stops a running wait; turning it on with focus already
// held starts one.
void ScreeningPage::onAutoCaptureToggled()
{
    autoCaptureEnabled = !autoCaptureEnabled;
    autoCaptureAwaitsBox = false;
    updateAutoCaptureButton();
    qCDebug(lcMainWindow) << "[AutoCapture] Toggled to:" << (autoCaptureEnabled ? "ON" : "OFF");
    if (!autoCaptureEnabled && autoCaptureTimer->isActive())
        autoCaptureTimer->stop();
    // Focus that already holds counts from now on: the overlay only signals a change.
    if (autoCaptureEnabled && overlay->state() == ViewfinderOverlay::Focused)
        onFocusAchieved(true);
}

// Also used on retranslation, so the text and style follow the current state.
void ScreeningPage::updateAutoCaptureButton()
{
    ui->buttonFocusAuto->setText(autoCaptureEnabled ? tr("AUTO ON") : tr("AUTO OFF"));
    ui->buttonFocusAuto->setStyleSheet(autoCaptureEnabled ? autoOnStyle : autoOffStyle);
}

// ---- hidden ISP fields ----------------------------------------------------------------------------

bool ScreeningPage::applyIspExposureGain(int expQ4, int gainQ8)
{
    // For example, expQ4 1600 is 100 lines and gainQ8 512 is ×2. Negative values are refused
    // before touching the ISP.
    if (expQ4 < 0 || gainQ8 < 0) {
        qCWarning(lcMainWindow).nospace() << "[ISP Tuning] Invalid parameters: ispDev=" << 0
                                          << ", expQ4=" << expQ4 << ", gainQ8=" << gainQ8;
        return false;
    }
    // The current block is read only to log a failure; the values set below do not depend on it.
    IspExposureGainBlock block {};
    const int got = isp_get_cfg(0, 1, 1, &block);
    if (got < 0)
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_get_cfg failed in set:" << got
                                << ", continuing with default values";
    // The whole block is replaced, so nothing read above survives into it.
    block = { 4, gainQ8, expQ4, 5500, 0 };
    qCDebug(lcMainWindow) << "[ISP Tuning] Setting: test_mode=4, exp_line=" << expQ4 << "(" << expQ4 / 16
                          << "lines), gain=" << gainQ8 << "(x" << gainQ8 / 256.0 << ")";
    const int set = isp_set_cfg(0, 1, 1, &block);
    if (set < 0) {
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_set_cfg failed:" << set;
        return false;
    }
    isp_update(0);
    return true;
}

// Fills both values only when the read succeeds; on failure the arguments keep what the caller
// passed.
bool ScreeningPage::readIspExposureGain(int &expQ4, int &gainQ8)
{
    IspExposureGainBlock block {};
    const int got = isp_get_cfg(0, 1, 1, &block);
    if (got < 0) {
        qCWarning(lcMainWindow) << "[ISP Tuning] isp_get_cfg failed:" << got;
        return false;
    }
    expQ4 = block.exposure;
    gainQ8 = block.gain;
    qCDebug(lcMainWindow) << "[ISP Tuning] Read: exp_line=" << expQ4 << "(" << expQ4 / 16
                          << "lines), gain=" << gainQ8 << "(x" << gainQ8 / 256.0 << ")";
    return true;
}

// Hides the exposure and gain fields, and places a transparent 120 × 80 hotspot at the top-left of
// their page. It makes the fields read-only, with this object filtering their presses.
void ScreeningPage::setupIspHotCorner()
{
    const QList<QWidget *> fields { ui->labelIspExp, ui->lineEditIspExp, ui->labelIspGain,
                                    ui->lineEditIspGain };
    for (QWidget *w : fields)
        w->hide();
    ispControlsVisible = false;
    // Without a parent page no hotspot is made, and the fields can never be shown.
    if (QWidget *page = ui->labelIspExp->parentWidget()) {
        ispCornerHotspot = new QWidget(page);
        ispCornerHotspot->setObjectName(QStringLiteral("ispCornerHotspot"));
        ispCornerHotspot->setGeometry(0, 0, 120, 80);
        ispCornerHotspot->setStyleSheet(QStringLiteral("background: transparent;"));
        ispCornerHotspot->installEventFilter(this);
        ispCornerHotspot->raise();
        ispCornerHotspot->show();
    }
    // The fields are read-only so that a press opens the keypad through eventFilter instead of the
    // on-screen editor.
    for (QLineEdit *edit : { ui->lineEditIspExp, ui->lineEditIspGain }) {
        edit->installEventFilter(this);
        edit->setReadOnly(true);
        edit->clear();
    }
    ui->lineEditIspExp->setPlaceholderText(QStringLiteral("Q4"));
    ui->lineEditIspGain->setPlaceholderText(QStringLiteral("Q8"));
    qCDebug(lcMainWindow) << "[ISP Debug] Controls initialized (hidden by default)";
    qCDebug(lcMainWindow) << "[ISP Debug] Exp format: Q4 (16=1line), range:" << expMin << "~" << expMax;
    qCDebug(lcMainWindow) << "[ISP Debug] Gain format: Q8 (256=1x), range:" << gainMin << "~" << gainMax;
}

// Acts on mouse presses only, and consumes every press on the hotspot or on either ISP field;
// other events pass through.
bool ScreeningPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    // A lone press is swallowed too, so the corner never passes presses through to the page.
    if (ispCornerHotspot && watched == ispCornerHotspot) {
        if (hotCornerPressed())
            toggleIspDebugControls();
        return true;
    }
    // Focus is cleared after the keypad, so the field does not stay focused and editable.
    if (watched == ui->lineEditIspExp || watched == ui->lineEditIspGain) {
        editIspField(watched == ui->lineEditIspExp);
        static_cast<QWidget *>(watched)->clearFocus();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Returns true on the second of two presses within 600 ms. For example, presses at 10000 and 10400
// form a pair, and the store is reset, so a third press starts anew. A press at 10700 instead
// becomes a new first press, and a clock that runs backwards counts as a first press.
bool ScreeningPage::hotCornerPressed()
{
    const qint64 now = platform::Clock::now().toMSecsSinceEpoch();
    const qint64 sinceFirst = now - lastHotCornerPressMs;
    // Zero means no first press is waiting.
    if (lastHotCornerPressMs != 0 && sinceFirst >= 0 && sinceFirst <= hotCornerPairMs) {
        lastHotCornerPressMs = 0;
        return true;
    }
    lastHotCornerPressMs = now;
    return false;
}

// Shows or hides all four widgets together, and fills the fields with the saved values each time
// they are shown.
void ScreeningPage::toggleIspDebugControls()
{
    ispControlsVisible = !ispControlsVisible;
    for (QWidget *w :
         { static_cast<QWidget *>(ui->labelIspExp), static_cast<QWidget *>(ui->lineEditIspExp),
           static_cast<QWidget *>(ui->labelIspGain), static_cast<QWidget *>(ui->lineEditIspGain) }) {
        w->setVisible(ispControlsVisible);
        if (ispControlsVisible)
            w->raise();
    }
    if (ispControlsVisible)
        showSavedIspValues();
    qCDebug(lcMainWindow) << "[ISP Debug] controls" << (ispControlsVisible ? "shown" : "hidden");
}

// Shows the saved values, not the live ISP values; these can differ after a failed save.
void ScreeningPage::showSavedIspValues()
{
    ui->lineEditIspExp->setText(QString::number(config.ispExposure));
    // A saved gain below 1, the -1 of an unset value included, shows as 256 (×1).
    ui->lineEditIspGain->setText(config.ispGain < 1 ? QStringLiteral("256")
                                                    : QString::number(config.ispGain));
}

// Edits one ISP value with the keypad. It applies the value together with the ISP's current other
// value, saves both, then reads them back from the ISP to show what it took.
void ScreeningPage::editIspField(bool exposure)
{
    QLineEdit *field = exposure ? ui->lineEditIspExp : ui->lineEditIspGain;
    qCDebug(lcMainWindow) << (exposure ? "[ISP Debug] === Exposure input clicked ==="
                                       : "[ISP Debug] === Gain input clicked ===");
    int curExp = 0;
    int curGain = 0;
    // On a failed read both values count as 0 and are replaced by defaults below.
    const bool readOk = readIspExposureGain(curExp, curGain);
    if (!readOk) {
        curExp = 0;
        curGain = 0;
    }
    QString old = field->text();
    // "--" marks a failed set, not a value, so it is not restored on cancel.
    if (old == QLatin1String("--"))
        old.clear();
    qCDebug(lcMainWindow).nospace() << "[ISP Debug] Old display text: " << old
                                    << (exposure ? ", ISP current exp=" : ", ISP current gain=")
                                    << (exposure ? curExp : curGain);

    // The field is editable only while the keypad runs, and it starts empty, so an empty field
    // afterwards means nothing was typed.
    field->setReadOnly(false);
    field->clear();
    QWidget *host = window.widget;
    NumKeypadDlg keypad(host, field, exposure ? 8 : 6, false);
    keypad.adjustSize();
    // The keypad's top-right corner is placed 5 pixels below the field's bottom-right corner.
    const QPoint below = field->mapTo(host, QPoint(field->width(), field->height() + 5));
    keypad.move(host->mapToGlobal(QPoint(below.x() - keypad.width(), below.y())));
    const int result = keypad.exec();
    qCDebug(lcMainWindow) << "[ISP Debug] Keypad dialog result:" << result;
    field->setReadOnly(true);
    const QString typed = field->text();
    qCDebug(lcMainWindow) << "[ISP Debug] User input text:" << typed;

    // Nothing typed counts as cancel: the old text returns, or the ISP's current value, or "--"
    // when that could not be read.
    if (typed.isEmpty()) {
        if (!old.isEmpty())
            field->setText(old);
        else
            field->setText(readOk ? QString::number(exposure ? curExp : curGain) : QStringLiteral("--"));
        qCDebug(lcMainWindow) << "[ISP Debug] User cancelled";
        return;
    }

    // Text that is not a number gives 0, and clamping raises it to the minimum. For example,
    // exposure 30000 becomes 22000, and gain 100 becomes 256.
    int value = typed.toInt();
    int expUsed = 0;
    int gainUsed = 0;
    if (exposure) {
        value = qBound(expMin, value, expMax);
        qCDebug(lcMainWindow) << "[ISP Debug] Clamped value:" << value;
        expUsed = value;
        // The value not being edited comes from the ISP; when the read failed, the default ×1 gain
        // or 1600 (100 lines) is used.
        gainUsed = readOk ? curGain : 256;
    } else {
        value = qBound(gainMin, value, gainMax);
        qCDebug(lcMainWindow) << "[ISP Debug] Clamped Q8 value:" << value << "(x" << value / 256.0 << ")";
        gainUsed = value;
        expUsed = readOk ? curExp : 1600;
    }
    // On a failed set the field shows "--" and the settings are left untouched.
    if (!applyIspExposureGain(expUsed, gainUsed)) {
        field->setText(QStringLiteral("--"));
        qCWarning(lcMainWindow) << (exposure ? "[ISP Debug] Set exposure FAILED via tuning interface"
                                             : "[ISP Debug] Set gain FAILED via tuning interface");
        return;
    }
    // The edited value is always stored. The other value is stored only if it is -1 or within its
    // range, so a value read from the ISP outside the limits is not saved.
    if (exposure) {
        config.ispExposure = value;
        if (gainUsed == -1 || (gainUsed >= gainMin && gainUsed <= gainMax))
            config.ispGain = gainUsed;
    } else {
        if (expUsed == -1 || (expUsed >= expMin && expUsed <= expMax))
            config.ispExposure = expUsed;
        config.ispGain = value;
    }
    // If the settings cannot be written, the ISP goes back to the values read before the edit.
    // When that read failed, the new values stay on the ISP while the fields show the saved ones.
    if (!config.saveIsp()) {
        // The ISP goes back to what it ran before, and the fields show the saved values.
        if (readOk)
            applyIspExposureGain(curExp, curGain);
        showSavedIspValues();
        showSettingsNotWritten(boxes);
        return;
    }
    // A 50 ms pause comes before the read-back, so the field shows what the ISP reports after the
    // set.
    QThread::msleep(50);
    int backExp = 0;
    int backGain = 0;
    if (readIspExposureGain(backExp, backGain)) {
        const int back = exposure ? backExp : backGain;
        field->setText(QString::number(back));
        if (exposure)
            qCDebug(lcMainWindow).nospace() << "[ISP Debug] Set exposure OK: input=" << value
                                            << ", readback=" << back << " (" << back / 16 << " lines)";
        else
            qCDebug(lcMainWindow).nospace() << "[ISP Debug] Set gain OK: input=" << value
                                            << ", readback=" << back << " (x" << back / 256.0 << ")";
        // A value the ISP changed is only logged; the field shows the value read back.
        if (back != value)
            qCWarning(lcMainWindow) << "[ISP Debug] Readback mismatch! Set:" << value << ", Got:" << back;
    } else {
        field->setText(QString::number(value));
        qCWarning(lcMainWindow) << "[ISP Debug] Readback failed, showing set value";
    }
}

// Applies the saved exposure and gain when either is set, with -1 meaning unset. For example,
// exposure 3200 with gain -1 applies 3200 with gain 256. When both are -1, the ISP keeps its own
// values.
void ScreeningPage::applySavedIspValues()
{
    const int exp = config.ispExposure;
    const int gain = config.ispGain;
    // Both unset: nothing is written to the ISP.
    if (!(exp == -1 && gain == -1)) {
        const int expUsed = exp == -1 ? 1600 : exp;
        const int gainUsed = gain == -1 ? 256 : gain;
        if (applyIspExposureGain(expUsed, gainUsed)) {
            qCDebug(lcMainWindow).nospace()
                << "[Preview] Applied saved ISP settings: exp=" << expUsed << (exp == -1 ? " (default)" : "")
                << ", gain=" << gainUsed << (gain == -1 ? " (default)" : "");
            QThread::msleep(20);
        }
    }
    // The values read back are written into the fields even while they are hidden, so they are
    // current when shown.
    int readExp = 0;
    int readGain = 0;
    if (readIspExposureGain(readExp, readGain)) {
        ui->lineEditIspExp->setText(QString::number(readExp));
        ui->lineEditIspGain->setText(QString::number(readGain));
        qCDebug(lcMainWindow) << "[Preview] ISP values: exp=" << readExp << "(" << readExp / 16
                              << "lines), gain=" << readGain << "(x" << readGain / 256.0 << ")";
    } else {
        qCDebug(lcMainWindow) << "[Preview] Failed to read ISP values via tuning interface";
    }
}

// ---- upload ---------------------------------------------------------------------------------------

void ScreeningPage::showUploadDlg()
{
    // Only one upload box runs at a time; a second call while one runs does nothing.
    if (uploadJob && uploadJob->isRunning()) {
        qCWarning(lcMainWindow) << "[MainDialog] UploadDlg already visible, skipping";
        return;
    }
    // The flag is reset, so the new upload's result or failure is not ignored.
    uploadCancelledByUser = false;
    qCDebug(lcMainWindow) << "[MainDialog] Showing UploadDlg (non-blocking modal)";
    // Each upload gets a new job. The job deletes itself after finishing, and uploadJob then
    // becomes null.
    ProgressJob *job = new ProgressJob(UploadDlg::VisionScreeningUpload, window.widget, boxes, this);
    uploadJob = job;
    connect(job, &ProgressJob::cancelRequested, this, [this, job] { confirmUploadCancel(job); });
    // The upload holds the idle power-off back until it has ended.
    connect(job, &ProgressJob::ended, this, &ScreeningPage::uploadJobEnded);
    emit uploadJobStarted();
    job->start();
    qCDebug(lcMainWindow) << "[MainDialog] UploadDlg shown (main thread continues)";
}

// Marks the upload as cancelled by the operator, stops the uploader and closes the job's box. The
// flag is set first, so a late result or failure from the uploader is ignored.
void ScreeningPage::cancelUpload()
{
    // The flag stays set until showUploadDlg opens the next upload's box.
    uploadCancelledByUser = true;
    VisionScreeningUploader::instance()->cancelUpload();
    if (uploadJob)
        uploadJob->finish(false);
}

// Returns true when the camera page may be left. That happens with no upload running, with an
// upload that has no running box (it is cancelled), or when the operator cancels it.
bool ScreeningPage::confirmUploadCancelOnReturn()
{
    if (!VisionScreeningUploader::instance()->isUploading())
        return true;
    // With no running box there is no one to ask, so the upload is cancelled outright.
    if (!uploadJob || !uploadJob->isRunning()) {
        qCDebug(lcMainWindow) << "[Camera] Canceling upload due to return button";
        cancelUpload();
        return true;
    }
    // The progress box's own cancel question, with the return's texts.
    switch (uploadJob->ask(tr("Cancel Upload?"), tr("Upload in progress"), tr("Cancel"), tr("Continue"))) {
    case ProgressJob::Answer::Cancel:
        break;
    case ProgressJob::Answer::Continue:
    case ProgressJob::Answer::Ended:
    case ProgressJob::Answer::None:
        // An upload that ended meanwhile has shown its outcome; without an answer the page and the
        // upload stay as they are (and the page may be gone).
        return false;
    }
    // Only a Cancel answer reaches this point.
    qCDebug(lcMainWindow) << "[Camera] Canceling upload due to return button";
    cancelUpload();
    qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (user returned)";
    return true;
}

// Keeps the uploaded video's path for the result and history record, and makes sure a box shows.
void ScreeningPage::onScreeningUploadStarted(const QString &path)
{
    qCDebug(lcMainWindow) << "[VisionScreening] Upload started:" << path;
    videoPath = path;
    showUploadDlg();
}

// Retries are only logged; the box stays as it is.
void ScreeningPage::onScreeningRetrying(int attempt, int maxRetries)
{
    qCDebug(lcMainWindow) << "[VisionScreening] Retrying:" << attempt << "/" << maxRetries;
}

// The answer to a touch on the upload's box. Only Cancel stops the upload; Continue, Ended and
// None leave everything as it is.
void ScreeningPage::confirmUploadCancel(ProgressJob *job)
{
    qCDebug(lcMainWindow) << "[MainDialog] Upload cancel requested by user";
    const ProgressJob::Answer answer
        = job->ask(tr("Cancel Upload?"), QString(), tr("Confirm"), tr("Continue"));
    // Without an answer nothing is touched: the window may be gone.
    if (answer == ProgressJob::Answer::None || answer == ProgressJob::Answer::Continue)
        return;
    if (answer == ProgressJob::Answer::Ended) {
        qCDebug(lcMainWindow) << "[MainDialog] Upload already finished, ignoring cancel";
        return;
    }
    qCDebug(lcMainWindow) << "[MainDialog] User confirmed cancel";
    cancelUpload();
}

// A lost connection stops a running upload, closes its box and tells the operator. Without an
// upload nothing happens.
void ScreeningPage::onWifiConnectionLost()
{
    qCDebug(lcMainWindow) << "[WiFi] Connection lost detected";
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    // Nothing is shown when no upload runs.
    if (!uploader->isUploading())
        return;
    qCDebug(lcMainWindow) << "[WiFi] Upload in progress, canceling due to WiFi disconnection";
    uploader->cancelUpload();
    if (uploadJob) {
        uploadJob->finish(false);
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (WiFi disconnected)";
    }
    boxes.tell(tr("Upload Failed"), tr("WiFi disconnected"));
}

// Closes the box and shows the uploader's message, unless the operator cancelled; a failure after
// a cancel is expected and is not shown.
void ScreeningPage::onScreeningUploadFailed(const QString &errorMsg)
{
    // The flag is set by cancelUpload before the uploader is stopped, so the failure that follows
    // is dropped here.
    if (uploadCancelledByUser) {
        qCDebug(lcMainWindow) << "[VisionScreening] Upload was cancelled by user, ignoring error";
        return;
    }
    UploadTimer::instance().mark(UploadTimer::ResultDisplay,
                                 QStringLiteral("Upload failed: %1").arg(errorMsg));
    UploadTimer::instance().printReport();
    qCDebug(lcMainWindow) << "[VisionScreening] Upload failed:" << errorMsg;
    if (uploadJob) {
        uploadJob->finish(false);
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (upload failed)";
    }
    boxes.tell(tr("Error"), errorMsg);
}

// ---- result page ----------------------------------------------------------------------------------

RefractionValues ScreeningPage::refractionOf(const VisionScreeningUploader::VisionResult &answer)
{
    // The judgement uses the raw sphere and cylinder values of both eyes, not the display strings
    // shown on the page.
    return { answer.leftSphere, answer.rightSphere, answer.leftCylinder, answer.rightCylinder };
}

// Builds the result from the current person, the server's display values, this capture's video and
// screenshot paths, and the current time.
ScreeningResult ScreeningPage::resultOf(const VisionScreeningUploader::VisionResult &answer) const
{
    ScreeningResult r;
    r.person = window.person();
    r.rightSphere = answer.displayRightSphere;
    r.rightCylinder = answer.displayRightCylinder;
    r.rightAxis = answer.displayRightAxis;
    r.leftSphere = answer.displayLeftSphere;
    r.leftCylinder = answer.displayLeftCylinder;
    r.leftAxis = answer.displayLeftAxis;
    r.ipd = answer.ipd;
    // The pass or refer judgement is made locally from the configured profile, the raw refraction
    // and the person's birthday; a positive value from judgeScreening means pass. The server's own
    // judgement is not used.
    r.pass = judgeScreening(config.profile, refractionOf(answer), r.birthday()) > 0;
    r.time = platform::Clock::now();
    r.videoPath = videoPath;
    r.screenshotPath = screenshotPath;
    return r;
}

// A successful answer closes the box, stops the preview, shows and navigates to the result, saves
// it to history and only then emits resultSaved(). An answer arriving after a cancel is dropped.
void ScreeningPage::onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &answer)
{
    if (uploadCancelledByUser) {
        qCDebug(lcMainWindow) << "[VisionScreening] Upload was cancelled by user, ignoring result";
        return;
    }
    UploadTimer::instance().mark(UploadTimer::ResultDisplay, QStringLiteral("Showing result page"));
    UploadTimer::instance().printReport();
    qCDebug(lcMainWindow) << "[VisionScreening] Upload finished successfully";
    qCDebug(lcMainWindow) << "[VisionScreening] Left eye:" << answer.displayLeftSphere
                          << answer.displayLeftCylinder << answer.displayLeftAxis;
    qCDebug(lcMainWindow) << "[VisionScreening] Right eye:" << answer.displayRightSphere
                          << answer.displayRightCylinder << answer.displayRightAxis;
    if (uploadJob) {
        uploadJob->finish(true);
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog accepted (upload success)";
    }

    // The preview is stopped before the camera page is left; this also switches the IR lamp off.
    stopCameraPreview();

    // The result is shown even if saving it fails below.
    const ScreeningResult result = resultOf(answer);
    showResult(result);
    qCDebug(lcMainWindow) << "[Result] Page populated, local calculation:" << (result.pass ? "PASS" : "REFER")
                          << "(server judgement ignored:" << answer.judgement << ")";
    navigator->navigateTo(PageID::Result);

    const TestRecord record = result.record();
    qCDebug(lcMainWindow) << "[History] Judgement calculated locally:" << record.judgement
                          << "(server status:" << answer.judgement << ")";
    if (!record.videoPath.isEmpty())
        qCDebug(lcMainWindow) << "[History] Video path:" << record.videoPath;
    if (!record.screenshotPath.isEmpty())
        qCDebug(lcMainWindow) << "[History] Screenshot path:" << record.screenshotPath;
    // A failed save returns before resultSaved(), so nothing downstream receives this result.
    if (!HistoryManager::instance()->saveRecord(record)) {
        qCWarning(lcMainWindow) << "[History] Failed to save test result";
        return;
    }
    qCDebug(lcMainWindow) << "[History] Test result saved successfully for" << record.userName;
    // Only logged here; the setting itself changes nothing in this method.
    if (config.videoExportEnabled)
        qCDebug(lcMainWindow) << "[Result] Auto-sending email...";
    else
        qCDebug(lcMainWindow) << "[Result] Auto-send email disabled";
    // Emitted only for a result saved to history.
    emit resultSaved(result);
}

// The result is kept so that retranslate can refill the page after the form's texts are reloaded.
void ScreeningPage::showResult(const ScreeningResult &result)
{
    lastResult = result;
    fillResultPage(result);
}

// Each refraction value is shown by displayOrDash and fitted to its label. Exactly one of the pass
// and refer labels is visible.
void ScreeningPage::fillResultPage(const ScreeningResult &result)
{
    ui->labelUserName->setText(result.person.name);
    setFittedText(ui->labelSPHR, displayOrDash(result.rightSphere));
    setFittedText(ui->labelCYLR, displayOrDash(result.rightCylinder));
    setFittedText(ui->labelAxisR, displayOrDash(result.rightAxis));
    setFittedText(ui->labelSPHL, displayOrDash(result.leftSphere));
    setFittedText(ui->labelCYLL, displayOrDash(result.leftCylinder));
    setFittedText(ui->labelAxisL, displayOrDash(result.leftAxis));
    // The IPD uses its own helper, which shows a dash for zero.
    setFittedText(ui->labelIPD, displayOrDashIfZero(result.ipd));
    ui->labelResultPass->setVisible(result.pass);
    ui->labelResultRefer->setVisible(!result.pass);
}

// Restores what retranslating the form has overwritten, for pages that exist and a result that has
// been shown.
void ScreeningPage::retranslate()
{
    // The form's texts have replaced the values with its placeholders ("SPHR", "Name", ...).
    if (lastResult)
        fillResultPage(*lastResult);
    // The camera page is built on first use, so its button exists only after that.
    if (ui->isBuilt(Ui::MainDialog::pageCameraUnit))
        updateAutoCaptureButton();
}
