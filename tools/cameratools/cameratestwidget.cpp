/*
 * Drives a camera test page. The constructor initialises the preview pipeline and, only when that
 * succeeds, creates and configures the recorder, so recorder stays null after a failed init and
 * the record and IR slots check for that. The buttons start or stop the preview, hold the IR LEDs
 * on or off, and start a recording: a plain one with the LEDs off, or one run through
 * StrobeSyncCapture with them on. A recording disables all four buttons until the recorder's
 * finished or failed signal re-enables them through restoreButtons and turns the LEDs off.
 */
#include "cameratestwidget.h"

#include "cameratoolslog.h"
#include "clock.h"
#include "devicepath.h"
#include "irledcontroller.h"
#include "mppvirvi2vo.h"
#include "strobesynccapture.h"
#include "strobetiming.h"
#include "videorecorder.h"
#ifndef OCULANE_DEVICE_BUILD
#include "videolayerview.h"
#endif

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Format name handed to every recording start, plain or strobe-synchronised.
const char *const recordFormat = "avi";
// Used both as the recorder's target frame count and as the LED burst length, so the two end on
// the same frame: 270 frames at the configured 90 fps last 3000 ms, the configured duration.
constexpr int syncFrameCount = 270;

// One style sheet per button; the IR button switches between irOffStyle and irOnStyle in
// updateIrButton.
const QString startStyle
    = QStringLiteral("QPushButton { font-size: 28px; padding: 15px; background-color: #00AA00; color: white; "
                     "border: 2px solid #00FF00; border-radius: 8px; }");
const QString stopStyle
    = QStringLiteral("QPushButton { font-size: 28px; padding: 15px; background-color: #AA0000; color: white; "
                     "border: 2px solid #FF0000; border-radius: 8px; }");
const QString recordStyle
    = QStringLiteral("QPushButton { font-size: 28px; padding: 15px; background-color: #0044AA; color: white; "
                     "border: 2px solid #0088FF; border-radius: 8px; }");
const QString irOffStyle
    = QStringLiteral("QPushButton { font-size: 24px; padding: 15px; background-color: #555555; color: white; "
                     "border: 2px solid #888888; border-radius: 8px; }");
const QString irOnStyle
    = QStringLiteral("QPushButton { font-size: 24px; padding: 15px; background-color: #FF6600; color: white; "
                     "border: 2px solid #FF8800; border-radius: 8px; }");

// Recording directory from platform::devicePath for /mnt/UDISK; it goes into the recorder settings
// and is passed again at each recording start.
QString outputDir()
{
    return platform::devicePath(QStringLiteral("/mnt/UDISK"));
}

} // namespace

CameraTestWidget::CameraTestWidget(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    irController = &IRLedController::instance();

    // On a failed init the constructor returns here, so the recorder is never created and recorder
    // stays null.
    mppPreview = new MPPVirVi2Vo;
    const int rc = mppPreview->init();
    if (rc != 0) {
        qCCritical(lcCameraTools) << "MPP Preview init failed:" << rc;
        return;
    }

    recorder = new VideoRecorder(this);
    // Device 0 channel 1 into encoder channel 0 and mux channel 0 at 1920×1080 and 90 fps; a gop
    // of 1 makes every frame its own group, and 12582912 is 12 × 1024 × 1024.
    VideoRecorder::Settings s;
    s.viDev = 0;
    s.viChn = 1;
    s.vencChn = 0;
    s.muxChn = 0;
    s.width = 1920;
    s.height = 1080;
    s.fps = 90;
    s.gop = 1;
    s.durationMs = 3000;
    s.bitrate = 12582912;
    s.outputDir = outputDir();
    s.targetFrames = syncFrameCount;
    recorder->setSettings(s);

    connect(recorder, &VideoRecorder::recordingFinished, this, &CameraTestWidget::onRecordingFinished);
    connect(recorder, &VideoRecorder::recordingFailed, this, &CameraTestWidget::onRecordingFailed);
    qCDebug(lcCameraTools) << "[CameraTest] MPP Initialized, ready to start";
}

CameraTestWidget::~CameraTestWidget()
{
    // The recorder's channels hang off the camera the preview opened: end a running recording
    // and free the recorder before the media system goes down.
    if (recorder) {
        // Cut first so that no signal the recorder sends while cancelling or being deleted reaches
        // this widget's slots, which touch the buttons and the LEDs.
        disconnect(recorder, nullptr, this, nullptr);
        if (recorder->isRecording())
            recorder->cancelRecording();
        delete recorder;
        recorder = nullptr;
    }
    if (previewRunning)
        mppPreview->stop();
    mppPreview->deinit();
    delete mppPreview;
    mppPreview = nullptr;
    // The LEDs end off whatever irOn says.
    irController->disable();
}

void CameraTestWidget::setupUi()
{
    // Frameless, fixed at 720×1280 and translucent, so the transparent parts show what lies
    // beneath the window, on a PC the VideoLayerView.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(720, 1280);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));

#ifndef OCULANE_DEVICE_BUILD
    // A PC has no video layer beneath the window: this view shows the preview's picture. The
    // page stands upright on the panel, as the layer does.
    new VideoLayerView(this, true);
#endif

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *videoArea = new QWidget(this);
    videoArea->setObjectName(QStringLiteral("videoArea"));
    // Transparent area over which the video shows; the 200-pixel control bar sits below it.
    videoArea->setFixedSize(720, 1088);
    videoArea->setAttribute(Qt::WA_TranslucentBackground);
    videoArea->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(videoArea);

    auto *controlBar = new QWidget(this);
    controlBar->setObjectName(QStringLiteral("controlBar"));
    controlBar->setFixedHeight(200);
    controlBar->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 200);"));
    auto *barLayout = new QHBoxLayout(controlBar);
    barLayout->setContentsMargins(20, 20, 20, 20);
    barLayout->setSpacing(20);
    layout->addWidget(controlBar);

    // Each button gets its member's name as its object name, its style, and a place in the bar in
    // creation order.
    auto makeButton = [&](const char *name, const QString &text, const QString &style) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setStyleSheet(style);
        barLayout->addWidget(button);
        return button;
    };
    startButton = makeButton("startButton", QStringLiteral("Start"), startStyle);
    stopButton = makeButton("stopButton", QStringLiteral("Stop"), stopStyle);
    recordButton = makeButton("recordButton", QStringLiteral("Record"), recordStyle);
    irButton = makeButton("irButton", QStringLiteral("IR OFF"), irOffStyle);
    // Stop starts disabled because the preview starts stopped.
    stopButton->setEnabled(false);

    connect(startButton, &QPushButton::clicked, this, &CameraTestWidget::onStartPreview);
    connect(stopButton, &QPushButton::clicked, this, &CameraTestWidget::onStopPreview);
    connect(recordButton, &QPushButton::clicked, this, &CameraTestWidget::onStartRecord);
    connect(irButton, &QPushButton::clicked, this, &CameraTestWidget::onToggleIR);
}

void CameraTestWidget::updateIrButton()
{
    if (irOn) {
        irButton->setText(QStringLiteral("IR ON"));
        irButton->setStyleSheet(irOnStyle);
    } else {
        irButton->setText(QStringLiteral("IR OFF"));
        irButton->setStyleSheet(irOffStyle);
    }
}

void CameraTestWidget::restoreButtons()
{
    recordButton->setEnabled(true);
    // Start and Stop follow previewRunning, so exactly one of them is enabled; Record and IR are
    // re-enabled in every case.
    startButton->setEnabled(!previewRunning);
    stopButton->setEnabled(previewRunning);
    irButton->setEnabled(true);
}

void CameraTestWidget::onStartPreview()
{
    const int rc = mppPreview->start();
    // The flags change only after start returns 0, so a failure leaves the page as it was.
    if (rc != 0) {
        qCCritical(lcCameraTools) << "[CameraTest] Preview start FAILED, ret =" << rc;
        return;
    }
    previewRunning = true;
    startButton->setEnabled(false);
    stopButton->setEnabled(true);
    // A new preview always starts with the LEDs off, and irOn and the button are brought in line
    // with that.
    irController->disable();
    irOn = false;
    updateIrButton();
    qCDebug(lcCameraTools) << "[CameraTest] Preview started successfully (90fps)";
}

void CameraTestWidget::onStopPreview()
{
    const int rc = mppPreview->stop();
    // previewRunning clears whatever stop returned; the code is only logged.
    previewRunning = false;
    startButton->setEnabled(true);
    stopButton->setEnabled(false);
    qCDebug(lcCameraTools) << "[CameraTest] Preview stopped, ret =" << rc;
}

void CameraTestWidget::onToggleIR()
{
    // While a recording runs, the LEDs belong to the capture.
    if (recorder && recorder->isRecording()) {
        qCWarning(lcCameraTools) << "[IR] Recording in progress, ignoring toggle request";
        return;
    }
    // irOn flips only after the controller call succeeds, so on failure the button keeps showing
    // the previous state.
    if (irOn) {
        if (!irController->disable()) {
            qCCritical(lcCameraTools) << "[IR] Failed to stop IR fixed mode";
            return;
        }
        irOn = false;
    } else {
        if (!irController->holdIndex(0)) {
            qCCritical(lcCameraTools) << "[IR] Failed to start three-lamp fixed mode";
            return;
        }
        irOn = true;
    }
    updateIrButton();
    qCDebug(lcCameraTools) << "[CameraTest] IR LED toggled:" << (irOn ? "ON" : "OFF");
}

void CameraTestWidget::onStartRecord()
{
    // recorder is null when the preview failed to initialise in the constructor.
    if (!recorder) {
        qCCritical(lcCameraTools) << "[CameraTest] ERROR: Recorder is null";
        return;
    }
    if (recorder->isRecording()) {
        qCWarning(lcCameraTools) << "[CameraTest] Already recording...";
        return;
    }
    const QString timeText = platform::Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString format = QLatin1String(recordFormat);

    // Without IR the LEDs are turned off and a plain recording starts into outputDir.
    if (!irOn) {
        irController->disable();
        if (!recorder->startRecording(format, outputDir())) {
            qCCritical(lcCameraTools) << "[CameraTest] Recording start FAILED!";
            restoreButtons();
            return;
        }
    } else {
        // One phase: the recording starts right after the strobe edge, the burst of 270 frames is
        // armed 5 ms later; the strobe counter is read at every point for the analysis.
        StrobeSyncCapture::Plan plan;
        plan.phases = StrobeSyncCapture::Phases::One;
        plan.ledFrames = syncFrameCount;
        plan.format = format;
        plan.outputDir = outputDir();
        plan.countStrobes = true;
        // o.failed names the step that failed; each case only logs here, and the ok check below
        // does the handling.
        const StrobeSyncCapture::Outcome o = StrobeSyncCapture::run(*recorder, *irController, plan);
        switch (o.failed) {
        case StrobeSyncCapture::None:
            break;
        case StrobeSyncCapture::FrameCount:
            qCCritical(lcCameraTools) << "[IR] Failed to set frame_count";
            break;
        case StrobeSyncCapture::SyncMode:
            qCCritical(lcCameraTools) << "[IR] Failed to enable sync mode";
            break;
        case StrobeSyncCapture::StrobeEdge:
            qCCritical(lcCameraTools) << "[IR] Timeout waiting for STROBE edge";
            break;
        case StrobeSyncCapture::Start:
            qCCritical(lcCameraTools) << "[CameraTest] Recording start FAILED!";
            break;
        case StrobeSyncCapture::Arm:
            qCCritical(lcCameraTools) << "[IR] Failed to arm";
            break;
        // Nothing is logged for these, but the ok check below still catches them.
        case StrobeSyncCapture::Prepare:
        case StrobeSyncCapture::Activate:
            break; // steps of the two-phase start only
        }
        // On any failure the buttons are resynced and nothing is recorded.
        if (!o.ok()) {
            restoreButtons();
            return;
        }
        // The edge, start and arming times and the strobe counter at each point go to analyse,
        // whose result logs itself.
        StrobeTiming::analyse(0, o.edgeNs, o.startedNs, o.armedNs, o.countAtStart, o.countAtEdge,
                              o.countAtStarted, o.countAtArmed)
            .log();
    }

    // All four stay disabled until onRecordingFinished or onRecordingFailed calls restoreButtons.
    startButton->setEnabled(false);
    stopButton->setEnabled(false);
    recordButton->setEnabled(false);
    irButton->setEnabled(false);
    qCDebug(lcCameraTools) << "[CameraTest] Recording started:" << timeText << "IR:" << (irOn ? "ON" : "OFF");
}

void CameraTestWidget::onRecordingFinished(const QString &path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    // Size in bytes, logged in whole KB by integer division: 4,718,600 bytes show as 4607 KB.
    const qint64 size = info.size();
    restoreButtons();
    // isDone is only checked for the log; the LEDs are disabled either way.
    if (!irController->isDone())
        qCWarning(lcCameraTools) << "[IR] LED sync not reported done when recording finished";
    irController->disable();
    qCDebug(lcCameraTools) << "[CameraTest] Recording finished:" << fileName << "size:" << size / 1024
                           << "KB";
}

void CameraTestWidget::onRecordingFailed(const QString &reason)
{
    // The same button and LED handling as on success, without the done check.
    restoreButtons();
    irController->disable();
    qCCritical(lcCameraTools) << "[CameraTest] Recording FAILED:" << reason;
}
