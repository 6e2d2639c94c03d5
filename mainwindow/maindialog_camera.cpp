// The camera page: the preview pipeline made on the first visit, the see-through page over the
// video layer, the preview's start 500 ms after the page opens and its stop, the return button.
#include "maindialog.h"

#include "irledcontroller.h"
#include "mainwindowlog.h"
#include "mppvirvi2vo.h"
#include "msgdialog.h"
#include "pagenavigator.h"
#include "ui_maindialog.h"
#include "videorecorder.h"

#ifndef OCULANE_DEVICE_BUILD
#include "videolayerview.h"
#endif

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// prepareCameraPage schedules startCameraPreview this many milliseconds after it returns, on a
// single-shot timer, so the preview and any pending recording begin only once the page has been
// prepared.
constexpr int previewStartDelayMs = 500;

// The readouts and the name label share the colour and dark background and differ only in font
// size (30 px against 36 px); prepareCameraPage applies both on every visit.
const char readoutStyle[] = "color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12);";
const char nameStyle[] = "color: rgb(50, 227, 233); font: 36px; background-color: rgb(12, 12, 12);";

// A modal box with one OK button, outside the window's outcomeBoxes queue; exec() blocks in a
// nested event loop, so the caller goes on (for example back to the info-input page) only after
// the user dismisses it.
void showCameraBox(const QString &title, const QString &text)
{
    MsgDialog box;
    box.setMessage(title, text, QString(), MainDialog::tr("OK"), QString());
    box.exec();
}

} // namespace

// Reads the mean luma last stored by the pipeline without a lock, or -1 while no pipeline exists:
// before the first visit, after a failed init or after releaseCameraPipeline.
int MainDialog::latestCameraBrightness() const
{
    return mppPreview ? mppPreview->meanLuma.load() : -1;
}

// The pipeline is made once and kept across visits; a failed init deletes it so the next visit
// tries again, tells the user, goes back to the info-input page and returns false. Every
// successful call re-applies transparency, styles, name and buttons and arms a new preview start.
bool MainDialog::prepareCameraPage()
{
    if (!mppPreview) {
        mppPreview = new MPPVirVi2Vo();
        const int rc = mppPreview->init();
        if (rc != 0) {
            qCDebug(lcMainWindow) << "[ERROR] MPP initialization failed:" << rc;
            delete mppPreview;
            mppPreview = nullptr;
            showCameraBox(tr("Camera Error"), tr("Failed to initialize camera system"));
            navigator->navigateTo(PageID::InfoInput);
            return false;
        }
        qCDebug(lcMainWindow) << "[Camera] MPP initialized successfully";
    }
    setupRecorder();

#ifndef OCULANE_DEVICE_BUILD
    // A PC has no video layer under the window: this widget plays its part.
    if (!videoLayer)
        videoLayer = new VideoLayerView(this);
#endif

    // The video layer shows through the window wherever the page paints nothing.
    setAttribute(Qt::WA_TranslucentBackground);
    qCDebug(lcMainWindow) << "[Camera] Set MainDialog WA_TranslucentBackground";
    // Every layer from the window down to the photo label must be transparent, or the first opaque
    // one hides the video layer.
    if (ui->stackedWidgetBase) {
        ui->stackedWidgetBase->setAttribute(Qt::WA_TranslucentBackground);
        qCDebug(lcMainWindow) << "[Camera] Set stackedWidgetBase WA_TranslucentBackground";
        // The camera page is found by its object name among the stack's pages; under another name
        // it would stay opaque.
        for (int i = 0; i < ui->stackedWidgetBase->count(); ++i) {
            QWidget *page = ui->stackedWidgetBase->widget(i);
            if (page->objectName() == QLatin1String("pageCamera")) {
                page->setAttribute(Qt::WA_TranslucentBackground);
                qCDebug(lcMainWindow) << "[Camera] Set pageCamera WA_TranslucentBackground";
            }
        }
    }
    if (ui->frameCamera) {
        ui->frameCamera->setAttribute(Qt::WA_TranslucentBackground);
        ui->frameCamera->setStyleSheet(
            QStringLiteral("QFrame { background-color: transparent; border: none; }"));
        qCDebug(lcMainWindow) << "[Camera] Set frameCamera WA_TranslucentBackground";
    }
    if (ui->labelPhoto) {
        ui->labelPhoto->setAttribute(Qt::WA_TranslucentBackground);
        ui->labelPhoto->setStyleSheet(QStringLiteral("background-color: transparent;"));
        qCDebug(lcMainWindow) << "[Camera] Set labelPhoto WA_TranslucentBackground";
    }

    for (QLabel *label : { ui->labelDistanceValue, ui->labelDistance, ui->labelPitchValue, ui->labelPitch,
                           ui->labelBrightnessValue, ui->labelBrightness, ui->labelCameraName })
        label->setStyleSheet(QLatin1String(readoutStyle));
    ui->labelNameValue->setStyleSheet(QLatin1String(nameStyle));
    qCDebug(lcMainWindow) << "[Camera] Transparency setup completed";

    // Shown as typed: a name is never markup.
    ui->labelNameValue->setTextFormat(Qt::PlainText);
    // Copied from the info-input field on each visit, so a name edited after leaving the page
    // shows on the next visit.
    ui->labelNameValue->setText(ui->editName->text());
    ui->buttonFlash->setEnabled(true);
    ui->buttonPhoto->setEnabled(true);
    ui->buttonCameraReturn->setEnabled(true);
    prepareCameraSensors();
    updateFlashIcon();

    // Two quick visits arm two shots; the second finds the preview running and is ignored.
    QTimer::singleShot(previewStartDelayMs, this, &MainDialog::startCameraPreview);
    qCDebug(lcMainWindow) << "[Camera] Page loaded, preview will start in 0.5 second";
    return true;
}

void MainDialog::startCameraPreview()
{
    qCDebug(lcMainWindow) << "[Preview] Request to start preview";
    // previewRunning is set only after a successful start, so a failed start leaves it 0 and a
    // later call tries again.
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
    if (rc != 0) {
        qCDebug(lcMainWindow) << "[ERROR] Preview start failed:" << rc;
        showCameraBox(tr("Preview Error"), tr("Failed to start camera preview"));
        return;
    }
    previewRunning.store(1);
    bool lampOn;
    {
        // irLampOn is shared with other holders of irStateMutex, so it is read under the lock and
        // only logged here.
        QMutexLocker lock(&irStateMutex);
        lampOn = irLampOn;
    }
    qCDebug(lcMainWindow) << "[Preview] Started successfully, IR state:" << (lampOn ? "ON" : "OFF");
    applySavedIspValues();
    // A test requested before the preview ran starts here, at most once: pendingTest is cleared
    // whether or not recording started, so a failed start is only logged.
    if (pendingTest.load() == 1 && recorder) {
        qCDebug(lcMainWindow) << "[Preview] Starting pending test";
        if (!recorder->startRecording(QStringLiteral("avi"), recordingDirectory()))
            qCWarning(lcMainWindow) << "[Preview] Failed to start pending test";
        pendingTest.store(0);
    }
}

void MainDialog::stopCameraPreview()
{
    qCDebug(lcMainWindow) << "[Preview] Request to stop preview";
    if (previewRunning.load() == 0) {
        qCDebug(lcMainWindow) << "[Preview] Already stopped, ignoring";
        return;
    }
    // A running recording is cancelled first, its pending flag cleared and the photo and flash
    // buttons re-enabled, so the pipeline never stops under a recording.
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
    // On a failed stop previewRunning stays 1 and the IR LED is left untouched, so a later
    // startCameraPreview is ignored as already running.
    if (rc != 0) {
        qCDebug(lcMainWindow) << "[ERROR] Preview stop failed:" << rc;
        return;
    }
    previewRunning.store(0);
    // After a successful stop the LED is switched off and irLampOn cleared under the lock before
    // the flash icon is refreshed to match.
    if (!IRLedController::instance().disable())
        qCWarning(lcMainWindow) << "[IR] Failed to ensure IR off after preview stop";
    {
        QMutexLocker lock(&irStateMutex);
        irLampOn = false;
    }
    updateFlashIcon();
    qCDebug(lcMainWindow) << "[Preview] Stopped successfully, IR LED turned off";
}

void MainDialog::onCameraReturnClicked()
{
    // When the user keeps the upload, the preview stays on and the page stays open.
    if (!confirmUploadCancelOnReturn())
        return;
    stopCameraPreview();
    navigator->goBack();
}

// Unlike stopCameraPreview, this checks neither previewRunning nor a recording; it stops and
// deletes any pipeline, even after a failed stop, and clears previewRunning, so the next
// prepareCameraPage builds a new one. It does nothing without a pipeline.
void MainDialog::releaseCameraPipeline()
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
