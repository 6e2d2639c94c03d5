// Software update: the check button with its delayed checking box, the offer of a new version, the
// progress dialog while the package downloads and installs, and the result and error boxes. The
// update itself is FirmwareUpgrader's.
#include "maindialog.h"

#include "appconfig.h"
#include "devicepath.h"
#include "firmwareupgrader.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
#include "progressjob.h"
#include "resultreply.h"
#include "serverurls.h"
#include "uploaddlg.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "ui_maindialog.h"

namespace {

const char updateProductModel[] = "RK52";
const char applicationVersion[] = "v1.0.7-Ext";

} // namespace

void MainDialog::setupFirmwareUpgrader()
{
    firmwareUpgrader = new FirmwareUpgrader(this);
    firmwareUpgrader->setProductModel(QLatin1String(updateProductModel));
    firmwareUpgrader->setRegion(regionCode(config.serverRegion));
    // A PC build without a device tree gets no directories here, so it never runs a package's script.
    firmwareUpgrader->setDownloadDir(platform::guardedDevicePath(QStringLiteral("/tmp/ota")));
    firmwareUpgrader->setAppDir(platform::guardedDevicePath(QStringLiteral("/root/app")));

    connect(firmwareUpgrader, &FirmwareUpgrader::updateCheckCompleted, this,
            &MainDialog::onUpdateCheckCompleted);
    connect(firmwareUpgrader, &FirmwareUpgrader::downloadProgress, this, &MainDialog::onDownloadProgress);
    connect(firmwareUpgrader, &FirmwareUpgrader::downloadCompleted, this,
            &MainDialog::onUpdateDownloadCompleted);
    connect(firmwareUpgrader, &FirmwareUpgrader::upgradeCompleted, this, &MainDialog::onUpgradeCompleted);
    connect(firmwareUpgrader, &FirmwareUpgrader::errorOccurred, this, &MainDialog::onUpgradeError);
    qCDebug(lcMainWindow) << "[OTA] FirmwareUpgrader initialized:"
                          << "Product Model:" << updateProductModel << "Region:" << firmwareUpgrader->region()
                          << "Base URL:" << firmwareUpgrader->baseUrl();

    for (const auto *member : { &ui->buttonUpdate, &ui->buttonUpdate_2 }) {
        whenMade(*member, this, [this](QPushButton *button) {
            connect(button, &QPushButton::clicked, this, &MainDialog::onCheckUpdateClicked);
        });
    }
}

bool MainDialog::isUpdateRunning() const
{
    return updateJob && updateJob->isRunning();
}

void MainDialog::onCheckUpdateClicked()
{
    qCDebug(lcMainWindow) << "[OTA] Check update button clicked";
    if (updateCheckInProgress) {
        qCDebug(lcMainWindow) << "[OTA] Check already in progress, ignoring click";
        return;
    }
    updateCheckInProgress = true;

    if (!updateCheckDelayTimer) {
        updateCheckDelayTimer = new QTimer(this);
        updateCheckDelayTimer->setObjectName(QStringLiteral("updateCheckDelayTimer"));
        updateCheckDelayTimer->setSingleShot(true);
        connect(updateCheckDelayTimer, &QTimer::timeout, this, &MainDialog::showUpdateCheckingBox);
    }
    // A check answered within the delay never shows the box.
    updateCheckDelayTimer->start(updateCheckDelayMs);

    firmwareUpgrader->checkForUpdate(QLatin1String(applicationVersion));
}

void MainDialog::showUpdateCheckingBox()
{
    if (!updateCheckInProgress)
        return;
    if (!updateCheckingBox) {
        updateCheckingBox = new MsgDialog(this);
        updateCheckingBox->setObjectName(QStringLiteral("updateCheckingBox"));
        updateCheckingBox->setMessage(tr("System Update"), tr("Checking for updates..."), QString(),
                                      QString(), QString());
    }
    // Set aside while another box shows.
    outcomeBoxes.showWhileIdle(updateCheckingBox);
}

void MainDialog::endUpdateCheck()
{
    if (updateCheckDelayTimer)
        updateCheckDelayTimer->stop();
    delete updateCheckingBox;
    updateCheckingBox = nullptr;
    updateCheckInProgress = false;
}

void MainDialog::onUpdateCheckCompleted(bool hasUpdate, const QString &newVersion, const FirmwareVersion &)
{
    qCDebug(lcMainWindow) << "[OTA] Update check completed, hasUpdate:" << hasUpdate
                          << "newVersion:" << newVersion;
    endUpdateCheck();

    if (!hasUpdate) {
        windowBox(tr("System Update"), tr("Current version is up to date"));
        return;
    }

    offeredVersion = newVersion;
    // The version file's text, shown as every server text a box shows.
    if (outcomeBoxes.ask(tr("System Update"),
                         tr("New version: %1\nUpdate now?").arg(printableReplyText(newVersion)), tr("Yes"),
                         QString(), tr("No"))
        != 0) {
        qCDebug(lcMainWindow) << "[OTA] User cancelled upgrade";
        return;
    }

    qCDebug(lcMainWindow) << "[OTA] User confirmed upgrade to" << newVersion;
    startUpdateJob();
    firmwareUpgrader->startUpgrade();
}

void MainDialog::startUpdateJob()
{
    // Modal while it runs: nothing else (screening, printing, mail) can be started meanwhile. The
    // idle power-off waits until the update has ended.
    updateJob = new ProgressJob(UploadDlg::VersionDownload, this, outcomeBoxes, this);
    connect(updateJob, &ProgressJob::cancelRequested, this, &MainDialog::onUpdateCancelRequested);
    connect(updateJob, &ProgressJob::ended, this, &MainDialog::endJob);
    beginJob();
    updateJob->start();
    QCoreApplication::processEvents();
}

void MainDialog::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, int percentage)
{
    if (!updateJob || !updateJob->box() || !updateJob->box()->isOpen())
        return;
    qCDebug(lcMainWindow) << "[OTA] Download progress:" << percentage << "%"
                          << "(" << bytesReceived / 1024 << "/" << bytesTotal / 1024 << "KB)";
}

void MainDialog::closeUpdateProgress(bool success)
{
    // Its box and a cancel question still open go: there is nothing left to cancel.
    if (updateJob)
        updateJob->finish(success);
}

void MainDialog::onUpgradeCompleted(bool success)
{
    qCDebug(lcMainWindow) << "[OTA] Upgrade completed, success:" << success;
    closeUpdateProgress(success);
    if (!success) {
        windowBox(tr("System Update"), tr("Update failed, please try again later"));
        return;
    }
    windowBox(tr("System Update"), tr("Update complete, restarting..."));
    qCDebug(lcMainWindow) << "[OTA] Upgrade successful, application will exit for restart";
}

void MainDialog::onUpgradeError(FirmwareUpgrader::ErrorCode code, const QString &message)
{
    if (updateCancelling) {
        // The abort of a download the user has just cancelled; onUpdateCancelRequested says so.
        qCDebug(lcMainWindow) << "[OTA] Download ended by the user:" << message;
        return;
    }
    qCWarning(lcMainWindow) << "[OTA] Upgrade error:" << FirmwareUpgrader::errorCodeName(code) << message;
    endUpdateCheck();
    closeUpdateProgress(false);
    // The updater's own message goes only to the log.
    windowBox(tr("System Update"),
              code == FirmwareUpgrader::NetworkError ? tr("Network error")
                                                     : tr("Update failed, please try again later"));
}

void MainDialog::onUpdateDownloadCompleted(bool success)
{
    if (!success || !updateJob || !updateJob->isAsking())
        return;
    // Nothing is installed while the operator is asked whether to cancel: the upgrader stops before
    // unpacking, the verified package stays in its folder, and "Continue" starts it again from there.
    qCDebug(lcMainWindow) << "[OTA] Download finished while the cancel question is open; the installation "
                             "waits for the answer";
    updateInstallHeld = true;
    firmwareUpgrader->cancelOperation();
}

void MainDialog::onUpdateCancelRequested()
{
    // Only the download can be stopped; unpacking and the package's script run to their end.
    if (firmwareUpgrader->state() != FirmwareUpgrader::DownloadingFirmware) {
        qCDebug(lcMainWindow) << "[OTA] Cancel requested while installing, ignored";
        return;
    }
    qCDebug(lcMainWindow) << "[OTA] Download cancel requested by user";
    switch (updateJob->ask(tr("Cancel Download?"), QString(), tr("Confirm"), tr("Continue"))) {
    case ProgressJob::Answer::None:
        // No answer (the program is ending): the download is neither cancelled nor continued, and a
        // package that came meanwhile is not installed. The window may be gone.
    case ProgressJob::Answer::Ended:
        // An update that failed meanwhile has closed the question and shown why.
        return;
    case ProgressJob::Answer::Cancel:
        qCDebug(lcMainWindow) << "[OTA] User cancelled the download";
        if (!updateInstallHeld) {
            updateCancelling = true;
            firmwareUpgrader->cancelOperation();
            updateCancelling = false;
        }
        updateInstallHeld = false;
        closeUpdateProgress(false);
        windowBox(tr("System Update"), tr("Download cancelled"));
        return;
    case ProgressJob::Answer::Continue:
        if (updateInstallHeld) {
            updateInstallHeld = false;
            qCDebug(lcMainWindow) << "[OTA] Installing the package that came while the question was open";
            firmwareUpgrader->startUpgrade();
        }
        return;
    }
}
