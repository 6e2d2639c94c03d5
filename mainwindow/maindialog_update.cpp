// Software update: the check button with its delayed checking box, the offer of a new version, the
// progress dialog while the package downloads and installs, and the result and error boxes. The
// update itself is FirmwareUpgrader's.
#include "maindialog.h"

#include "appconfig.h"
#include "devicepath.h"
#include "firmwareupgrader.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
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
    updateCheckingBox->show();
}

void MainDialog::endUpdateCheck()
{
    if (updateCheckDelayTimer)
        updateCheckDelayTimer->stop();
    if (updateCheckingBox) {
        updateCheckingBox->close();
        updateCheckingBox->deleteLater();
        updateCheckingBox = nullptr;
    }
    updateCheckInProgress = false;
}

void MainDialog::showUpdateBox(const QString &text)
{
    MsgDialog box(this);
    box.setMessage(tr("System Update"), text, QString(), tr("OK"), QString());
    box.exec();
}

void MainDialog::onUpdateCheckCompleted(bool hasUpdate, const QString &newVersion, const FirmwareVersion &)
{
    qCDebug(lcMainWindow) << "[OTA] Update check completed, hasUpdate:" << hasUpdate
                          << "newVersion:" << newVersion;
    endUpdateCheck();

    if (!hasUpdate) {
        showUpdateBox(tr("Current version is up to date"));
        return;
    }

    offeredVersion = newVersion;
    MsgDialog box(this);
    box.setMessage(tr("System Update"), tr("New version: %1\nUpdate now?").arg(newVersion), tr("Yes"),
                   QString(), tr("No"));
    box.exec();
    if (box.clickedButton != 0) {
        qCDebug(lcMainWindow) << "[OTA] User cancelled upgrade";
        return;
    }

    qCDebug(lcMainWindow) << "[OTA] User confirmed upgrade to" << newVersion;
    // Modal while it runs: nothing else (screening, printing, mail) can be started meanwhile.
    ensureUploadDlg();
    uploadDlg->type = UploadDlg::VersionDownload;
    uploadDlg->setModal(true);
    if (isVisible()) {
        uploadDlg->move(x() + (width() - uploadDlg->width()) / 2, y() + (height() - uploadDlg->height()) / 2);
    }
    uploadDlg->show();
    uploadDlg->raise();
    uploadDlg->activateWindow();
    QCoreApplication::processEvents();

    // The idle power-off waits until the update has ended.
    updateJobRunning = true;
    beginJob();
    firmwareUpgrader->startUpgrade();
}

void MainDialog::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, int percentage)
{
    if (!uploadDlg || !uploadDlg->isOpen())
        return;
    qCDebug(lcMainWindow) << "[OTA] Download progress:" << percentage << "%"
                          << "(" << bytesReceived / 1024 << "/" << bytesTotal / 1024 << "KB)";
}

void MainDialog::closeUpdateProgress()
{
    if (uploadDlg && uploadDlg->isOpen())
        uploadDlg->close();
    // A cancel question still open has nothing left to cancel.
    if (updateJobRunning && uploadCancelDlg && uploadCancelDlg->isVisible())
        uploadCancelDlg->reject();
    if (updateJobRunning) {
        updateJobRunning = false;
        endJob();
    }
}

void MainDialog::onUpgradeCompleted(bool success)
{
    qCDebug(lcMainWindow) << "[OTA] Upgrade completed, success:" << success;
    closeUpdateProgress();
    if (!success) {
        showUpdateBox(tr("Update failed, please try again later"));
        return;
    }
    showUpdateBox(tr("Update complete, restarting..."));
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
    closeUpdateProgress();
    // The updater's own message goes only to the log.
    showUpdateBox(code == FirmwareUpgrader::NetworkError ? tr("Network error")
                                                         : tr("Update failed, please try again later"));
}

void MainDialog::onUpdateDownloadCompleted(bool success)
{
    if (!success || !updateQuestionOpen)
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
    if (uploadCancelDlg && uploadCancelDlg->isVisible())
        return;
    qCDebug(lcMainWindow) << "[OTA] Download cancel requested by user";
    if (!uploadCancelDlg)
        uploadCancelDlg = new MsgDialog(this);
    uploadCancelDlg->setMessage(tr("Cancel Download?"), QString(), tr("Confirm"), QString(), tr("Continue"));
    uploadCancelDlg->clickedButton = -1;
    // The question stands alone: the larger progress box would show around it.
    uploadDlg->setAside(true);
    updateQuestionOpen = true;
    uploadCancelDlg->raise();
    uploadCancelDlg->activateWindow();
    const QPointer<MainDialog> alive(this);
    const int r = uploadCancelDlg->exec();
    // The window may have gone while the question showed (the program ending).
    if (!alive)
        return;
    updateQuestionOpen = false;
    // An update that failed meanwhile has closed the question and shown why.
    if (!updateJobRunning)
        return;
    if (r == 1 && uploadCancelDlg->clickedButton == 0) {
        qCDebug(lcMainWindow) << "[OTA] User cancelled the download";
        if (!updateInstallHeld) {
            updateCancelling = true;
            firmwareUpgrader->cancelOperation();
            updateCancelling = false;
        }
        updateInstallHeld = false;
        closeUpdateProgress();
        showUpdateBox(tr("Download cancelled"));
        return;
    }
    uploadDlg->setAside(false);
    if (updateInstallHeld) {
        updateInstallHeld = false;
        qCDebug(lcMainWindow) << "[OTA] Installing the package that came while the question was open";
        firmwareUpgrader->startUpgrade();
    }
}
