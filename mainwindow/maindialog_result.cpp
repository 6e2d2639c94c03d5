// The screening road after a recording: upload, progress dialog, result page, history record,
// and the Pass/Refer judgement.

#include "maindialog.h"

#include "irledcontroller.h"

#include "criteria.h"
#include "displaytexts.h"
#include "historymanager.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
#include "pagenavigator.h"
#include "printerpage.h"
#include "testrecord.h"
#include "ui_maindialog.h"
#include "uploaddlg.h"
#include "uploadtimer.h"
#include "viewfinderoverlay.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>

namespace {

// A box whose texts are shown as plain text: they may come from the server.
void showPlainBox(const QString &title, const QString &text, const QString &button)
{
    MsgDialog box;
    box.setMessage(title, text, QString(), button, QString());
    // Every label inside the dialog is switched to plain text after setMessage, so markup in a
    // server message shows as literal text.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.exec();
}

bool isNumber(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored, and an empty or non-numeric string gives false.
    text.trimmed().toDouble(&ok);
    return ok;
}

float valueForLog(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    // Unparseable text is logged as 0, so the log cannot tell a zero from a missing value.
    return ok ? value : 0.0f;
}

RefractionValues refractionOf(const VisionScreeningUploader::VisionResult &result)
{
    // Uses the display strings, in the order left sphere, right sphere, left cylinder, right
    // cylinder.
    return { result.displayLeftSphere, result.displayRightSphere, result.displayLeftCylinder,
             result.displayRightCylinder };
}

} // namespace

void MainDialog::connectScreeningUploader()
{
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    // Upload signals drive the progress dialog, the result page and the error boxes, and losing
    // Wi-Fi cancels a running upload.
    connect(uploader, &VisionScreeningUploader::uploadStarted, this, &MainDialog::onScreeningUploadStarted);
    connect(uploader, &VisionScreeningUploader::uploadFinished, this, &MainDialog::onScreeningUploadFinished);
    connect(uploader, &VisionScreeningUploader::uploadFailed, this, &MainDialog::onScreeningUploadFailed);
    connect(uploader, &VisionScreeningUploader::retrying, this, &MainDialog::onScreeningRetrying);
    connect(&wifiManager, &WiFiManager::connectionLost, this, &MainDialog::onWifiConnectionLost);
    // The result labels show the entered name and the server values as plain text.
    for (QLabel *label : { ui->labelUserName, ui->labelSPHR, ui->labelCYLR, ui->labelAxisR, ui->labelSPHL,
                           ui->labelCYLL, ui->labelAxisL, ui->labelIPD })
        label->setTextFormat(Qt::PlainText);
}

// ---- Pass/Refer -------------------------------------------------------------------------------

int MainDialog::ageInMonths(const QDate &birthDate) const
{
    // Calls the free function of the same name; the global qualifier keeps the call from recursing
    // into this member.
    return ::ageInMonths(birthDate);
}

int MainDialog::arnoldPassRefer(const VisionScreeningUploader::VisionResult &result)
{
    // The birth date is parsed from the date field as yyyy-MM-dd, so the placeholder or any other
    // format gives an invalid QDate.
    const int months = ageInMonths(QDate::fromString(ui->editDate->text(), QStringLiteral("yyyy-MM-dd")));
    qCDebug(lcMainWindow) << "[Arnold] Age:" << months
                          << "months LS:" << valueForLog(result.displayLeftSphere)
                          << "RS:" << valueForLog(result.displayRightSphere)
                          << "LC:" << valueForLog(result.displayLeftCylinder)
                          << "RC:" << valueForLog(result.displayRightCylinder);
    return arnoldCriteria(refractionOf(result), months);
}

int MainDialog::mattaSilbertPassRefer(const VisionScreeningUploader::VisionResult &result)
{
    const int months = ageInMonths(QDate::fromString(ui->editDate->text(), QStringLiteral("yyyy-MM-dd")));
    qCDebug(lcMainWindow) << "[Matta] Age:" << months << "months LS:" << valueForLog(result.displayLeftSphere)
                          << "RS:" << valueForLog(result.displayRightSphere)
                          << "LC:" << valueForLog(result.displayLeftCylinder)
                          << "RC:" << valueForLog(result.displayRightCylinder);
    return mattaSilbertCriteria(refractionOf(result), months);
}

int MainDialog::arthur2PassRefer(const VisionScreeningUploader::VisionResult &result)
{
    qCDebug(lcMainWindow) << "[Arthur2] Age-independent standard LS:" << valueForLog(result.displayLeftSphere)
                          << "RS:" << valueForLog(result.displayRightSphere)
                          << "LC:" << valueForLog(result.displayLeftCylinder)
                          << "RC:" << valueForLog(result.displayRightCylinder);
    // The Arthur2 standard takes no age.
    return arthur2Criteria(refractionOf(result));
}

bool MainDialog::calculatePassRefer(const VisionScreeningUploader::VisionResult &result)
{
    // A value the server did not measure shows as "-0.00"; it must not pass anyone.
    for (const QString &value :
         { result.leftSphere, result.rightSphere, result.leftCylinder, result.rightCylinder }) {
        // The raw values are checked here, not the display values the criteria use; for example,
        // an empty or non-numeric left sphere gives Refer at once.
        if (!isNumber(value)) {
            qCWarning(lcMainWindow) << "[PassRefer] Refraction value missing or no number, Refer";
            return false;
        }
    }
    int outcome = 0;
    // The profile comes from config, and an unknown value falls back to Arnold.
    switch (config.profile) {
    case ProfileArnold:
        outcome = arnoldPassRefer(result);
        qCDebug(lcMainWindow) << "[PassRefer] Using Arnold standard";
        break;
    case ProfileMattaSilbert:
        outcome = mattaSilbertPassRefer(result);
        qCDebug(lcMainWindow) << "[PassRefer] Using Matta/Silbert standard";
        break;
    case ProfileArthur2:
        outcome = arthur2PassRefer(result);
        qCDebug(lcMainWindow) << "[PassRefer] Using Arthur2 standard";
        break;
    default:
        qCWarning(lcMainWindow) << "[PassRefer] Unknown algorithm profile, defaulting to Arnold";
        outcome = arnoldPassRefer(result);
        break;
    }
    qCDebug(lcMainWindow) << "[PassRefer] Calculation result:" << outcome
                          << "(positive=Pass, negative=Refer)";
    // Zero counts as Refer, as does any negative outcome.
    return outcome > 0;
}

// ---- recording finished: upload ------------------------------------------------------------------

void MainDialog::onRecordingFinished(const QString &filePath)
{
    const QFileInfo info(filePath);
    // A missing file is logged with a size of 0 instead of failing.
    const qint64 size = info.isFile() ? info.size() : 0;
    UploadTimer::instance().setVideoInfo(filePath, size);
    UploadTimer::instance().mark(UploadTimer::RecordingEnd,
                                 QStringLiteral("File size: %1 KB").arg(double(size) / 1024.0, 0, 'f', 2));
    qCDebug(lcMainWindow) << "[Recorder] Recording finished:" << filePath;
    IRLedController &leds = IRLedController::instance();
    // This is only a warning; the LEDs are disabled either way.
    if (!leds.isDone())
        qCWarning(lcMainWindow) << "[IR] LED sync not reported done when recording finished";
    leds.disable();
    if (overlay)
        overlay->setState(ViewfinderOverlay::RecordingFinished);
    ui->buttonPhoto->setEnabled(true);
    ui->buttonFlash->setEnabled(true);
    turnOffIrAfterRecording();

    // If the user left the camera page during the recording, nothing is uploaded.
    if (currentPage() != PageID::Camera) {
        qCDebug(lcMainWindow)
            << "[VisionScreening] Recording finished but no longer on Camera page, skipping upload";
        return;
    }
    // Without Wi-Fi, a box is shown and no upload is attempted.
    if (!wifiManager.isConnected()) {
        qCDebug(lcMainWindow) << "[VisionScreening] WiFi not connected, aborting upload";
        showPlainBox(tr("Upload Failed"), tr("WiFi disconnected"), tr("OK"));
        return;
    }
    // The dialog is shown before the upload starts; uploadStarted calls showUploadDlg again, which
    // then returns early because the dialog is already visible.
    showUploadDlg();
    qCDebug(lcMainWindow) << "[VisionScreening] Starting automatic upload";
    VisionScreeningUploader::instance()->uploadVideo(filePath);
}

bool MainDialog::confirmUploadCancelOnReturn()
{
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    // Returns true when leaving is allowed: at once if no upload runs, otherwise only after the
    // user confirms the cancel.
    if (!uploader->isUploading())
        return true;
    MsgDialog box;
    box.setMessage(tr("Cancel Upload?"), tr("Upload in progress"), tr("Cancel"), QString(), tr("Continue"));
    // exec must return 1 and button 0 (Cancel) must be chosen; any other answer keeps the upload
    // running and blocks the return.
    if (box.exec() != 1 || box.clickedButton != 0)
        return false;
    qCDebug(lcMainWindow) << "[Camera] Canceling upload due to return button";
    // The flag is set before cancelUpload, so a failure or result signal that arrives afterwards
    // is ignored.
    uploadCancelledByUser = true;
    uploader->cancelUpload();
    holdUploadJob(false);
    if (uploadDlg && uploadDlg->isVisible()) {
        uploadDlg->reject();
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (user returned)";
    }
    return true;
}

// ---- progress dialog -----------------------------------------------------------------------------

void MainDialog::showUploadDlg()
{
    // A dialog that is already visible is left alone, so the second call from uploadStarted
    // neither resets it nor clears the cancel flag.
    if (uploadDlg && uploadDlg->isVisible()) {
        qCWarning(lcMainWindow) << "[MainDialog] UploadDlg already visible, skipping";
        return;
    }
    ensureUploadDlg();
    uploadDlg->type = UploadDlg::VisionScreeningUpload;
    // Clearing the flag here lets the finished and failed handlers act again for the new upload.
    uploadCancelledByUser = false;
    qCDebug(lcMainWindow) << "[MainDialog] Showing UploadDlg (non-blocking modal)";
    uploadDlg->setModal(true);
    // The dialog is centred on the window only when the window is visible.
    if (isVisible())
        uploadDlg->move(x() + (width() - uploadDlg->width()) / 2, y() + (height() - uploadDlg->height()) / 2);
    // show is used rather than exec, so the dialog is modal but this call returns and the event
    // loop keeps delivering the upload signals.
    uploadDlg->show();
    uploadDlg->raise();
    uploadDlg->activateWindow();
    qCDebug(lcMainWindow) << "[MainDialog] UploadDlg shown (main thread continues)";
}

void MainDialog::holdUploadJob(bool hold)
{
    // Calls beginJob and endJob only when the state changes, so one held upload adds exactly one
    // job however often hold is requested.
    if (hold == uploadJobHeld)
        return;
    uploadJobHeld = hold;
    if (hold)
        beginJob();
    else
        endJob();
}

void MainDialog::onScreeningUploadStarted(const QString &videoPath)
{
    qCDebug(lcMainWindow) << "[VisionScreening] Upload started:" << videoPath;
    // The path is stored for the history record built when the result arrives.
    currentVideoPath = videoPath;
    holdUploadJob(true);
    showUploadDlg();
}

void MainDialog::onScreeningRetrying(int attempt, int maxRetries)
{
    qCDebug(lcMainWindow) << "[VisionScreening] Retrying:" << attempt << "/" << maxRetries;
}

void MainDialog::onUploadDlgCancelRequested()
{
    if (!uploadDlg)
        return;
    // A print and the update ask their own questions.
    if (uploadDlg->type == UploadDlg::PrintTestPage || uploadDlg->type == UploadDlg::PrintResult) {
        printerPage->onProgressCancelRequested();
        return;
    }
    if (uploadDlg->type == UploadDlg::VersionDownload) {
        onUpdateCancelRequested();
        return;
    }
    // A second request while the question is open is ignored.
    if (uploadCancelDlg && uploadCancelDlg->isVisible())
        return;
    qCDebug(lcMainWindow) << "[MainDialog] Upload cancel requested by user";
    if (!uploadCancelDlg)
        uploadCancelDlg = new MsgDialog(this);
    uploadCancelDlg->setMessage(tr("Cancel Upload?"), QString(), tr("Confirm"), QString(), tr("Continue"));
    // Reset to -1 so that a box closed without a button press cannot reuse an earlier choice.
    uploadCancelDlg->clickedButton = -1;
    uploadCancelDlg->raise();
    uploadCancelDlg->activateWindow();
    // exec runs a nested event loop, so the upload may finish or fail in the meantime; that is why
    // the upload state is checked after it returns.
    const int r = uploadCancelDlg->exec();
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    if (!uploader->isUploading()) {
        qCDebug(lcMainWindow) << "[MainDialog] Upload already finished, ignoring cancel";
        return;
    }
    // Only Confirm (button 0) cancels; Continue or closing the box leaves the upload running.
    if (r == 1 && uploadCancelDlg->clickedButton == 0) {
        qCDebug(lcMainWindow) << "[MainDialog] User confirmed cancel";
        uploadCancelledByUser = true;
        uploader->cancelUpload();
        holdUploadJob(false);
        if (uploadDlg->isVisible())
            uploadDlg->reject();
    }
}

void MainDialog::onWifiConnectionLost()
{
    qCDebug(lcMainWindow) << "[WiFi] Connection lost detected";
    VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
    // Without a running upload, the loss is only logged.
    if (!uploader->isUploading())
        return;
    qCDebug(lcMainWindow) << "[WiFi] Upload in progress, canceling due to WiFi disconnection";
    uploader->cancelUpload();
    holdUploadJob(false);
    if (uploadDlg && uploadDlg->isVisible()) {
        uploadDlg->reject();
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (WiFi disconnected)";
    }
    showPlainBox(tr("Upload Failed"), tr("WiFi disconnected"), tr("OK"));
}

// ---- outcome ------------------------------------------------------------------------------------

void MainDialog::onScreeningUploadFailed(const QString &errorMsg)
{
    // After a user cancel, the error box and the job release are skipped, since the cancel path
    // already released the job.
    if (uploadCancelledByUser) {
        qCDebug(lcMainWindow) << "[VisionScreening] Upload was cancelled by user, ignoring error";
        return;
    }
    // The job is released first, because showPlainBox below blocks until the box is dismissed.
    holdUploadJob(false);
    UploadTimer::instance().mark(UploadTimer::ResultDisplay,
                                 QStringLiteral("Upload failed: %1").arg(errorMsg));
    UploadTimer::instance().printReport();
    qCDebug(lcMainWindow) << "[VisionScreening] Upload failed:" << errorMsg;
    if (uploadDlg && uploadDlg->isVisible()) {
        uploadDlg->reject();
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog rejected (upload failed)";
    }
    // An open cancel question is closed too, so its exec returns and then finds no upload running.
    if (uploadCancelDlg && uploadCancelDlg->isVisible()) {
        uploadCancelDlg->reject();
        qCDebug(lcMainWindow) << "[UploadCancelDlg] Dialog rejected (upload failed)";
    }
    showPlainBox(tr("Error"), errorMsg, tr("OK"));
}

void MainDialog::onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &result)
{
    if (uploadCancelledByUser) {
        qCDebug(lcMainWindow) << "[VisionScreening] Upload was cancelled by user, ignoring result";
        return;
    }
    holdUploadJob(false);
    UploadTimer::instance().mark(UploadTimer::ResultDisplay, QStringLiteral("Showing result page"));
    UploadTimer::instance().printReport();
    qCDebug(lcMainWindow) << "[VisionScreening] Upload finished successfully";
    qCDebug(lcMainWindow) << "[VisionScreening] Left eye:" << result.displayLeftSphere
                          << result.displayLeftCylinder << result.displayLeftAxis;
    qCDebug(lcMainWindow) << "[VisionScreening] Right eye:" << result.displayRightSphere
                          << result.displayRightCylinder << result.displayRightAxis;
    if (uploadDlg && uploadDlg->isVisible()) {
        uploadDlg->accept();
        qCDebug(lcMainWindow) << "[UploadDlg] Dialog accepted (upload success)";
    }
    if (uploadCancelDlg && uploadCancelDlg->isVisible()) {
        uploadCancelDlg->reject();
        qCDebug(lcMainWindow) << "[UploadCancelDlg] Dialog rejected (upload finished)";
    }

    // Preview stops before the result page is shown.
    stopCameraPreview();

    // Judged once: the page, the record, the receipt and the mail all use this.
    lastResultPass = calculatePassRefer(result);
    // populateResultPage stores the result in lastScreeningResult, which resultRecord reads below,
    // so it must run first.
    populateResultPage(result);
    navigator->navigateTo(PageID::Result);

    // resultRecord already fills the raw name and the video path; the trimmed name replaces the
    // first, and the path is set again from the same member.
    TestRecord record = resultRecord(lastScreeningResult, lastResultPass);
    record.userName = ui->editName->text().trimmed();
    record.videoPath = currentVideoPath;
    qCDebug(lcMainWindow) << "[History] Judgement calculated locally:" << record.judgement
                          << "(server status:" << result.judgement << ")";
    if (!record.videoPath.isEmpty())
        qCDebug(lcMainWindow) << "[History] Video path:" << record.videoPath;
    setCurrentResultRecord(record);
    // Mail is scheduled only after the record has been saved.
    if (HistoryManager::instance()->saveRecord(record)) {
        qCDebug(lcMainWindow) << "[History] Test result saved successfully for" << record.userName;
        scheduleAutoMail(record);
    } else {
        qCWarning(lcMainWindow) << "[History] Failed to save test result";
    }
}

TestRecord MainDialog::resultRecord(const VisionScreeningUploader::VisionResult &result, bool pass) const
{
    // The record is built from the form fields and the display values, with the test time taken at
    // this call to the minute.
    TestRecord record;
    record.userName = ui->editName->text();
    record.gender = isMale ? QStringLiteral("Male") : QStringLiteral("Female");
    record.birthDate = ui->editDate->text();
    record.testTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    record.rightSphere = result.displayRightSphere;
    record.rightCylinder = result.displayRightCylinder;
    record.rightAxis = result.displayRightAxis;
    record.leftSphere = result.displayLeftSphere;
    record.leftCylinder = result.displayLeftCylinder;
    record.leftAxis = result.displayLeftAxis;
    record.ipd = result.ipd;
    record.judgement = pass ? QStringLiteral("Pass") : QStringLiteral("Refer");
    record.videoPath = currentVideoPath;
    return record;
}

void MainDialog::populateResultPage(const VisionScreeningUploader::VisionResult &result)
{
    // The result is kept for resultRecord, which the finished handler calls after this.
    lastScreeningResult = result;
    ui->labelUserName->setText(ui->editName->text());
    ui->labelSPHR->setText(displayOrDash(result.displayRightSphere));
    ui->labelCYLR->setText(displayOrDash(result.displayRightCylinder));
    ui->labelAxisR->setText(displayOrDash(result.displayRightAxis));
    ui->labelSPHL->setText(displayOrDash(result.displayLeftSphere));
    ui->labelCYLL->setText(displayOrDash(result.displayLeftCylinder));
    ui->labelAxisL->setText(displayOrDash(result.displayLeftAxis));
    // IPD goes through its own zero-aware helper, while the other values use displayOrDash.
    ui->labelIPD->setText(displayOrDashIfZero(result.ipd));
    // What the print and mail actions read.
    lastResult.present = true;
    // This reads lastResultPass, so calculatePassRefer must have run before this call.
    lastResult.pass = lastResultPass;
    lastResult.rightSphere = result.displayRightSphere;
    lastResult.rightCylinder = result.displayRightCylinder;
    lastResult.rightAxis = result.displayRightAxis;
    lastResult.leftSphere = result.displayLeftSphere;
    lastResult.leftCylinder = result.displayLeftCylinder;
    lastResult.leftAxis = result.displayLeftAxis;
    lastResult.ipd = result.ipd;
    // Exactly one of the Pass and Refer labels is visible.
    ui->labelResultPass->setVisible(lastResultPass);
    ui->labelResultRefer->setVisible(!lastResultPass);
    qCDebug(lcMainWindow) << "[Result] Page populated, local calculation:"
                          << (lastResultPass ? "PASS" : "REFER")
                          << "(server judgement ignored:" << result.judgement << ")";
    // With video export off this returns; otherwise only a log line follows here.
    if (!config.videoExportEnabled) {
        qCDebug(lcMainWindow) << "[Result] Auto-send email disabled";
        return;
    }
    qCDebug(lcMainWindow) << "[Result] Auto-sending email...";
}
