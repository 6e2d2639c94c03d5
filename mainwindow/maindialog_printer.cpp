// Printer page (the printer part of the machine-ID page), the Bluetooth printer service and link
// warmer, and the test-page and result-print actions for Bluetooth and cloud printers.
#include "maindialog.h"

#include "bluetoothprinterservice.h"
#include "btlinkwarmer.h"
#include "btlistdlg.h"
#include "btprintermanager.h"
#include "clock.h"
#include "inputchecks.h"
#include "mainwindowlog.h"
#include "msgdialog.h"
#include "pagenavigator.h"
#include "printerlinkpolicy.h"
#include "qutils.h"
#include "screeningpage.h"
#include "systemmanager.h"
#include "testrecord.h"
#include "ui_maindialog.h"
#include "uploaddlg.h"
#include "wifiprinterservice.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

constexpr int scanDurationMs = 10000;
constexpr int rfcommChannel = 1;
constexpr qint64 scanSettleMs = 3000;

QString wlanMac()
{
    return QString::fromStdString(SystemManager::instance().wlanMacAddress()).trimmed().toUpper();
}

// The receipt of a screening result.
BluetoothPrinter::ScreeningPayload receiptOf(const ScreeningResult &result)
{
    BluetoothPrinter::ScreeningPayload payload;
    payload.personName = result.person.name.trimmed();
    payload.isMale = result.person.male;
    payload.birthday = result.birthday();
    payload.testTime = result.time;
    payload.odSph = result.rightSphere;
    payload.odCyl = result.rightCylinder;
    payload.odAxis = result.rightAxis;
    payload.osSph = result.leftSphere;
    payload.osCyl = result.leftCylinder;
    payload.osAxis = result.leftAxis;
    payload.pd = result.ipd;
    payload.screeningResult = result.judgement();
    payload.deviceId = wlanMac();
    return payload;
}

} // namespace

void MainDialog::setupBluetoothPrinter()
{
    if (btPrinterService)
        return;
    btPrinterService = new BluetoothPrinterService(&config, this);
    if (!btLinkWarmer) {
        btLinkWarmer = new BtLinkWarmer(this);
        connect(navigator, &PageNavigator::pageChanged, this, &MainDialog::updateBtWarmerForPage);
    }
    connect(btPrinterService, &BluetoothPrinterService::scanFinished, this,
            &MainDialog::onBluetoothScanFinished);
    connect(btPrinterService, &BluetoothPrinterService::bindFinished, this,
            &MainDialog::onBluetoothBindFinished);
    connect(btPrinterService, &BluetoothPrinterService::printFinished, this,
            &MainDialog::onBluetoothPrintFinished);
    connect(btPrinterService, &BluetoothPrinterService::errorOccurred, this, &MainDialog::onBluetoothError);
    connect(btPrinterService, &BluetoothPrinterService::scanStopped, this,
            &MainDialog::onBluetoothScanStopped);

    connect(ui->buttonPrintPrompt, &QPushButton::clicked, this, &MainDialog::onPrinterTypeClicked);
    connect(ui->buttonPrinterSelect, &QPushButton::clicked, this, &MainDialog::onPrinterSelectClicked);
    connect(ui->buttonPrintTestpage, &QPushButton::clicked, this, &MainDialog::onPrintTestPageClicked);
    connect(ui->buttonScanPrinter, &QPushButton::clicked, this, &MainDialog::onScanPrinterClicked);
    connect(ui->buttonPrintResult, &QPushButton::clicked, this, &MainDialog::startBtPrintResult);

    if (config.printerType != PrinterBT)
        return;
    if (BtPrinterManager::isValidMac(config.btId)) {
        qCDebug(lcMainWindow).noquote()
            << "[Bluetooth] Scheduling auto bind after initial scan:" << config.btId;
        autoBindMac = config.btId;
        autoBindPending = true;
    } else {
        autoBindMac.clear();
        autoBindPending = false;
    }
    startBtPrinterScan();
}

void MainDialog::teardownBluetoothPrinter()
{
    if (!btPrinterService)
        return;
    qCDebug(lcMainWindow) << "[Cleanup] Cleaning up Bluetooth printer service";
    disconnect(btPrinterService, nullptr, this, nullptr);
}

void MainDialog::updateBtWarmerForPage(PageID page)
{
    if (!btLinkWarmer)
        return;
    if (shouldWarmBtLink(page, config.printerType == PrinterBT))
        btLinkWarmer->enable();
    else
        btLinkWarmer->disable();
}

void MainDialog::onBluetoothScanStopped()
{
    if (btLinkWarmer)
        btLinkWarmer->resume();
}

void MainDialog::startBtPrinterScan()
{
    if (!btPrinterService)
        return;
    qCDebug(lcMainWindow) << "[Bluetooth] Starting scan for printers";
    btPrinterService->startScan(scanDurationMs);
}

void MainDialog::setPrinterStatus(const QString &text, bool isError)
{
    ui->labelPrinterIDDesp->setStyleSheet(
        QStringLiteral("color: %1;\nfont: 24px;\n")
            .arg(isError ? QStringLiteral("rgb(229, 57, 53)") : QStringLiteral("rgb(100, 100, 100)")));
    ui->labelPrinterIDDesp->setText(text);
}

void MainDialog::updatePrinterPage()
{
    setPrinterStatus(tr("Select a printer or enter its ID"), false);
    QString id;
    if (config.printerType == PrinterWiFi) {
        ui->buttonPrintPrompt->setText(tr("WiFi Printer"));
        ui->buttonPrinterSelect->hide();
        ui->buttonScanPrinter->hide();
        id = config.wifiId;
    } else {
        ui->buttonPrintPrompt->setText(tr("BT Printer"));
        id = config.btId;
        bool haveDevices = false;
        {
            QMutexLocker lock(&btDevicesMutex);
            haveDevices = !lastBtDevices.isEmpty();
        }
        ui->buttonPrinterSelect->setVisible(haveDevices);
        ui->buttonScanPrinter->setVisible(true);
        ui->buttonScanPrinter->setEnabled(true);
        ui->buttonScanPrinter->setText(tr("Search Printer"));
    }
    ui->editPrinterID->setText(id.isEmpty() ? tr("Select or enter ID") : id);
    QUtils::generateQrCode(ui->labelMachineIDBarcode, wlanMac());
    ui->labelMachineIDSWVersion->setText(
        tr("Version: %1").arg(QString::fromStdString(SystemManager::instance().firmwareVersion())));
}

void MainDialog::onPrinterTypeClicked()
{
    config.printerType = config.printerType == PrinterWiFi ? PrinterBT : PrinterWiFi;
    config.savePrinter();
    qCDebug(lcMainWindow).nospace() << "Printer type set to "
                                    << (config.printerType == PrinterBT ? "Bluetooth" : "WiFi");
    updatePrinterPage();
    updateBtWarmerForPage(currentPage());
}

void MainDialog::onScanPrinterClicked()
{
    if (config.printerType != PrinterBT || !btPrinterService || btPrinterService->isScanning())
        return;
    // The serial device stays free while the radio scans; scanStopped resumes the warmer.
    if (btLinkWarmer)
        btLinkWarmer->pause();
    userBtScan = true;
    ui->buttonScanPrinter->setEnabled(false);
    ui->buttonScanPrinter->setText(tr("Searching…"));
    setPrinterStatus(tr("Searching for printers…"), false);
    startBtPrinterScan();
}

void MainDialog::onBluetoothScanFinished(const QList<BtDevice> &devices)
{
    lastBtScanFinishedMs = platform::Clock::now().toMSecsSinceEpoch();
    {
        QMutexLocker lock(&btDevicesMutex);
        lastBtDevices = devices;
    }
    const bool bluetooth = config.printerType == PrinterBT;
    ui->buttonPrinterSelect->setVisible(!devices.isEmpty() && bluetooth);
    if (bluetooth) {
        ui->buttonScanPrinter->setEnabled(true);
        ui->buttonScanPrinter->setText(tr("Search Printer"));
    }

    const bool userScan = userBtScan;
    userBtScan = false;
    if (userScan && bluetooth) {
        if (devices.isEmpty()) {
            setPrinterStatus(tr("No printer found. Power it on and keep it nearby."), true);
        } else {
            setPrinterStatus(tr("Found %n printer(s)", nullptr, devices.size()), false);
            if (isVisible() && currentPage() == PageID::MachineID)
                requestBtBind(devices);
        }
    }

    if (autoBindPending && BtPrinterManager::isValidMac(autoBindMac) && btPrinterService) {
        autoBindPending = false;
        bool present = false;
        for (const BtDevice &d : devices)
            present = present || d.address.compare(autoBindMac, Qt::CaseInsensitive) == 0;
        if (present)
            qCDebug(lcMainWindow).noquote() << "[Bluetooth] Auto bind after scan result:" << autoBindMac;
        else
            qCDebug(lcMainWindow).noquote()
                << "[Bluetooth] Auto bind target not present in scan list, attempting bind anyway:"
                << autoBindMac;
        btPrinterService->bindDevice(autoBindMac, rfcommChannel);
    }
}

void MainDialog::onPrinterSelectClicked()
{
    if (config.printerType != PrinterBT) {
        ui->buttonPrinterSelect->hide();
        return;
    }
    QList<BtDevice> copy;
    {
        QMutexLocker lock(&btDevicesMutex);
        copy = lastBtDevices;
    }
    if (copy.isEmpty())
        ui->buttonPrinterSelect->hide();
    else
        requestBtBind(copy);
}

void MainDialog::requestBtBind(const QList<BtDevice> &devices)
{
    if (devices.isEmpty()) {
        ui->buttonPrinterSelect->hide();
        return;
    }
    BtListDlg list(this);
    list.setDevices(devices);
    list.move(272, 270);
    const int result = list.exec();
    if (result != 1 || list.selectedRow < 0 || list.selectedRow >= devices.size()) {
        ui->buttonPrinterSelect->setVisible(true);
        return;
    }
    const QString mac = devices.at(list.selectedRow).address;
    if (!BtPrinterManager::isValidMac(mac)) {
        showMessage(tr("Error"), tr("Invalid Bluetooth address"));
        return;
    }
    ui->editPrinterID->setText(mac);
    config.btId = mac;
    config.savePrinter();
    ui->buttonPrinterSelect->setVisible(true);
    bindUnlessBusy(mac, false);
}

void MainDialog::bindUnlessBusy(const QString &mac, bool fromKeypad)
{
    if (!btPrinterService)
        return;
    if (btPrinterService->isBindBusy()) {
        if (mac.compare(btPrinterService->lastBindMac(), Qt::CaseInsensitive) != 0) {
            qCDebug(lcMainWindow)
                << (fromKeypad
                        ? "[Bluetooth] Blocking bind from keypad - operation in progress for other device"
                        : "[Bluetooth] Blocking bind - operation in progress for other device");
            showMessage(tr("Info"), tr("Binding in progress, please wait"));
        } else if (!fromKeypad) {
            qCDebug(lcMainWindow) << "[Bluetooth] Ignoring bind - same device already in progress";
        }
        return;
    }
    if (!fromKeypad) {
        autoBindPending = false;
        autoBindMac.clear();
    }
    btPrinterService->bindDevice(mac, rfcommChannel);
}

void MainDialog::applyTypedPrinterId(const QString &id)
{
    if (config.printerType == PrinterWiFi) {
        config.wifiId = id;
        config.savePrinter();
        qCDebug(lcMainWindow).noquote() << "WiFi Printer ID set to" << id;
        return;
    }
    // Only an address can name a Bluetooth printer; anything else would be handed to rfcomm.
    const QString mac = id.trimmed().toUpper();
    if (!BtPrinterManager::isValidMac(mac)) {
        qCDebug(lcMainWindow).noquote() << "BT Printer ID rejected:" << id;
        ui->editPrinterID->setText(config.btId.isEmpty() ? tr("Select or enter ID") : config.btId);
        showMessage(tr("Error"), tr("Invalid Bluetooth address"));
        return;
    }
    ui->editPrinterID->setText(mac);
    config.btId = mac;
    config.savePrinter();
    config.printerType = PrinterBT;
    config.savePrinter();
    qCDebug(lcMainWindow).noquote() << "BT Printer ID set to" << mac;
    bindUnlessBusy(mac, true);
}

void MainDialog::onBluetoothBindFinished(bool success, const QString &mac, int, const QString &message)
{
    if (success) {
        qCDebug(lcMainWindow).noquote() << "[Bluetooth] Bind success for" << mac;
        if (ui->editPrinterID->text() != mac)
            ui->editPrinterID->setText(mac);
    } else {
        showMessage(tr("Error"), message.isEmpty() ? tr("Bluetooth printer binding failed") : message);
        startBtPrinterScan();
    }
    autoBindPending = false;
    autoBindMac.clear();
}

void MainDialog::onBluetoothError(const QString &message)
{
    if (userBtScan) {
        userBtScan = false;
        if (config.printerType == PrinterBT) {
            ui->buttonScanPrinter->setEnabled(true);
            ui->buttonScanPrinter->setText(tr("Search Printer"));
            setPrinterStatus(tr("Scan failed, please retry"), true);
        }
        return;
    }
    showMessage(tr("Error"), message);
}

void MainDialog::onPrintTestPageClicked()
{
    if (config.printerType == PrinterBT) {
        const qint64 now = platform::Clock::now().toMSecsSinceEpoch();
        const bool justScanned = lastBtScanFinishedMs > 0 && now - lastBtScanFinishedMs < scanSettleMs;
        if ((btPrinterService && btPrinterService->isScanning()) || justScanned)
            showMessage(tr("Info"), tr("Scanning, please wait"));
        else
            printBtTestPage();
    } else if (config.printerType == PrinterWiFi) {
        printWifiTestPage();
    } else {
        showMessage(tr("Error"), tr("Please select a printer first"));
    }
}

void MainDialog::printBtTestPage()
{
    if (config.printerType != PrinterBT) {
        showMessage(tr("Error"), tr("Please select a Bluetooth printer first"));
        return;
    }
    if (!BtPrinterManager::isValidMac(config.btId)) {
        showMessage(tr("Error"), tr("Invalid Bluetooth printer address. Please reselect."));
        return;
    }
    if (!btPrinterService)
        return;
    showPrintProgress(UploadDlg::PrintTestPage);
    btPrinterService->printTestPage();
}

void MainDialog::printWifiTestPage()
{
    if (config.wifiId.isEmpty()) {
        showMessage(tr("Error"), tr("Please enter WiFi printer device ID"));
        return;
    }
    if (!isValidPrinterId(config.wifiId)) {
        showMessage(tr("Error"), tr("Invalid device ID (6-20 alphanumeric characters)"));
        return;
    }
    showPrintProgress(UploadDlg::PrintTestPage);
    connect(WiFiPrinterService::instance(), &WiFiPrinterService::printFinished, this,
            &MainDialog::onWiFiPrintFinished, Qt::UniqueConnection);
    qCDebug(lcMainWindow).noquote() << "[WiFi] Starting test page print to device:" << config.wifiId;
    WiFiPrinterService::instance()->printTestPage(config.wifiId);
}

void MainDialog::startBtPrintResult()
{
    if (config.printerType == PrinterWiFi) {
        printWifiResult();
        return;
    }
    if (config.printerType != PrinterBT) {
        showMessage(tr("Error"), tr("Please select a printer first"));
        return;
    }
    if (!BtPrinterManager::isValidMac(config.btId)) {
        showMessage(tr("Error"), tr("Invalid Bluetooth printer address. Please reselect."));
        return;
    }
    if (!btPrinterService)
        return;
    const ScreeningResult *result = screeningPage->result();
    if (!result) {
        showMessage(tr("Error"), tr("No screening result available for printing"));
        return;
    }
    showPrintProgress(UploadDlg::PrintResult);
    btPrinterService->printScreeningResult(receiptOf(*result));
}

void MainDialog::printWifiResult()
{
    if (config.wifiId.isEmpty()) {
        showMessage(tr("Error"), tr("Please enter WiFi printer device ID"));
        return;
    }
    if (!isValidPrinterId(config.wifiId)) {
        showMessage(tr("Error"), tr("Invalid device ID (6-20 alphanumeric characters)"));
        return;
    }
    const ScreeningResult *result = screeningPage->result();
    if (!result) {
        showMessage(tr("Error"), tr("No screening result available for printing"));
        return;
    }
    showPrintProgress(UploadDlg::PrintResult);
    connect(WiFiPrinterService::instance(), &WiFiPrinterService::printFinished, this,
            &MainDialog::onWiFiPrintFinished, Qt::UniqueConnection);
    qCDebug(lcMainWindow).noquote() << "[WiFi] Starting result print to device:" << config.wifiId;
    WiFiPrinterService::instance()->printScreeningResult(result->record(), config.wifiId);
}

void MainDialog::showPrintProgress(int type)
{
    ensureUploadDlg();
    connect(uploadDlg, &UploadDlg::cancelRequested, this, &MainDialog::onUploadDlgCancelRequested,
            Qt::UniqueConnection);
    printCancelledByUser = false;
    uploadDlg->type = type;
    uploadDlg->setModal(true);
    uploadDlg->show();
    uploadDlg->raise();
    uploadDlg->activateWindow();
    // A print holds the idle power-off back until its result has come.
    ++runningPrintJobs;
    beginJob();
}

void MainDialog::endPrintJob()
{
    if (runningPrintJobs == 0)
        return;
    --runningPrintJobs;
    endJob();
}

void MainDialog::onBluetoothPrintFinished(bool success, const QString &message)
{
    endPrintJob();
    if (uploadDlg && uploadDlg->isVisible()
        && (uploadDlg->type == UploadDlg::PrintTestPage || uploadDlg->type == UploadDlg::PrintResult))
        uploadDlg->accept();
    if (printCancelledByUser) {
        printCancelledByUser = false;
        qCDebug(lcMainWindow).noquote()
            << "[Bluetooth] Print finished after user cancel, result suppressed:" << message;
        return;
    }
    if (!success)
        showMessage(tr("Error"), message);
    else
        qCDebug(lcMainWindow).noquote() << "[Bluetooth] Print finished:" << message;
}

void MainDialog::onWiFiPrintFinished(bool success, const QString &message)
{
    endPrintJob();
    if (uploadDlg && uploadDlg->isVisible()) {
        if (success)
            uploadDlg->accept();
        else
            uploadDlg->reject();
    }
    disconnect(WiFiPrinterService::instance(), &WiFiPrinterService::printFinished, this,
               &MainDialog::onWiFiPrintFinished);
    if (printCancelledByUser) {
        printCancelledByUser = false;
        qCDebug(lcMainWindow).noquote()
            << "[WiFi] Print finished after user cancel, result suppressed:" << message;
        return;
    }
    showMessage(success ? tr("Success") : tr("Error"), message);
    qCDebug(lcMainWindow).noquote() << "[WiFi] Print finished:" << (success ? "SUCCESS" : "FAILED")
                                    << message;
}
