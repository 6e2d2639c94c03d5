#include "printerpage.h"

#include "appconfig.h"
#include "bluetoothprinterservice.h"
#include "boxqueue.h"
#include "btlinkwarmer.h"
#include "btlistdlg.h"
#include "btprintermanager.h"
#include "clock.h"
#include "inputchecks.h"
#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "printerlinkpolicy.h"
#include "progressjob.h"
#include "qutils.h"
#include "screeningresult.h"
#include "settingsnotwritten.h"
#include "systemmanager.h"
#include "testrecord.h"
#include "ui_maindialog.h"
#include "uploaddlg.h"
#include "wifiprinterservice.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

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

PrinterPage::PrinterPage(Ui::MainDialog *ui, AppConfig &config, PageNavigator *navigator,
                         const Services &services, QWidget *window, QObject *parent)
    : QObject(parent)
    , ui(ui)
    , config(config)
    , navigator(navigator)
    , services(services)
    , boxes(*services.boxes)
    , window(window)
{
    whenMade(ui->buttonScanPrinter, this, [this](QPushButton *button) {
        scanButtonStyle = button->styleSheet();
        showScanState();
    });
    if (BluetoothPrinterService *bt = services.bluetooth) {
        connect(bt, &BluetoothPrinterService::scanFinished, this, &PrinterPage::onBluetoothScanFinished);
        connect(bt, &BluetoothPrinterService::bindFinished, this, &PrinterPage::onBluetoothBindFinished);
        connect(bt, &BluetoothPrinterService::printFinished, this, &PrinterPage::onBluetoothPrintFinished);
        connect(bt, &BluetoothPrinterService::errorOccurred, this, &PrinterPage::onBluetoothError);
        connect(bt, &BluetoothPrinterService::scanStopped, this, &PrinterPage::onBluetoothScanStopped);
    }
}

void PrinterPage::start()
{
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

void PrinterPage::updateBtWarmerForPage(PageID page)
{
    if (!services.warmer)
        return;
    if (shouldWarmBtLink(page, config.printerType == PrinterBT))
        services.warmer->enable();
    else
        services.warmer->disable();
}

void PrinterPage::onBluetoothScanStopped()
{
    if (services.warmer)
        services.warmer->resume();
}

void PrinterPage::startBtPrinterScan()
{
    BluetoothPrinterService *bt = services.bluetooth;
    if (!bt)
        return;
    // A second request would end the running search early with an empty list.
    if (bt->isScanning()) {
        qCDebug(lcMainWindow) << "[Bluetooth] A scan is running already, its result will do";
        return;
    }
    qCDebug(lcMainWindow) << "[Bluetooth] Starting scan for printers";
    bt->startScan(scanDurationMs);
    showScanState();
}

void PrinterPage::setPrinterStatus(const QString &text, bool isError)
{
    ui->labelPrinterIDDesp->setStyleSheet(
        QStringLiteral("color: %1;\nfont: 24px;\n")
            .arg(isError ? QStringLiteral("rgb(229, 57, 53)") : QStringLiteral("rgb(100, 100, 100)")));
    ui->labelPrinterIDDesp->setText(text);
}

void PrinterPage::showScanState()
{
    // A page not made yet gets its state when it is made.
    if (!ui->isBuilt(Ui::MainDialog::pageMachineIDUnit))
        return;
    const bool searching = services.bluetooth && services.bluetooth->isScanning();
    QPushButton *button = ui->buttonScanPrinter;
    // Any search shows; the operator's own takes no second press, one of the device's own (after
    // start-up, after a failed bind) takes a press that makes its result the operator's.
    button->setEnabled(!(searching && userBtScan));
    button->setText(searching ? tr("Searching…") : tr("Search Printer"));
    // A disabled button draws its text in the palette's grey, which cannot be read on the cyan
    // face: while it searches, the text keeps a dark colour.
    button->setStyleSheet(searching ? scanButtonStyle + QStringLiteral("\ncolor: rgb(24, 24, 24);")
                                    : scanButtonStyle);
}

void PrinterPage::updatePrinterPage()
{
    const bool userSearch = userBtScan && services.bluetooth && services.bluetooth->isScanning();
    setPrinterStatus(userSearch ? tr("Searching for printers…") : tr("Select a printer or enter its ID"),
                     false);
    if (config.printerType == PrinterWiFi) {
        ui->buttonPrintPrompt->setText(tr("WiFi Printer"));
        ui->buttonPrinterSelect->hide();
        ui->buttonScanPrinter->hide();
    } else {
        ui->buttonPrintPrompt->setText(tr("BT Printer"));
        bool haveDevices = false;
        {
            QMutexLocker lock(&btDevicesMutex);
            haveDevices = !lastBtDevices.isEmpty();
        }
        ui->buttonPrinterSelect->setVisible(haveDevices);
        ui->buttonScanPrinter->setVisible(true);
        showScanState();
    }
    showSavedPrinterId();
    QUtils::generateQrCode(ui->labelMachineIDBarcode, wlanMac());
    ui->labelMachineIDSWVersion->setText(
        tr("Version: %1").arg(QString::fromStdString(SystemManager::instance().firmwareVersion())));
}

void PrinterPage::showSavedPrinterId()
{
    const QString &id = config.printerType == PrinterWiFi ? config.wifiId : config.btId;
    ui->editPrinterID->setText(id.isEmpty() ? tr("Select or enter ID") : id);
}

void PrinterPage::onPrinterTypeClicked()
{
    config.printerType = config.printerType == PrinterWiFi ? PrinterBT : PrinterWiFi;
    const bool saved = config.savePrinter();
    if (saved)
        qCDebug(lcMainWindow).nospace()
            << "Printer type set to " << (config.printerType == PrinterBT ? "Bluetooth" : "WiFi");
    updatePrinterPage();
    updateBtWarmerForPage(navigator->currentPage());
    if (!saved)
        showSettingsNotWritten(boxes);
}

void PrinterPage::onScanPrinterClicked()
{
    BluetoothPrinterService *bt = services.bluetooth;
    if (config.printerType != PrinterBT || !bt || (userBtScan && bt->isScanning()))
        return;
    // The serial device stays free while the radio scans; scanStopped resumes the warmer.
    if (services.warmer)
        services.warmer->pause();
    userBtScan = true;
    setPrinterStatus(tr("Searching for printers…"), false);
    if (bt->isScanning()) {
        // A search of the device's own runs: its result is the operator's now.
        qCDebug(lcMainWindow) << "[Bluetooth] Scan pressed while a scan runs, its result goes to the user";
        showScanState();
        return;
    }
    startBtPrinterScan();
}

void PrinterPage::onBluetoothScanFinished(const QList<BtDevice> &devices)
{
    lastBtScanFinishedMs = platform::Clock::now().toMSecsSinceEpoch();
    {
        QMutexLocker lock(&btDevicesMutex);
        lastBtDevices = devices;
    }
    const bool bluetooth = config.printerType == PrinterBT;
    ui->buttonPrinterSelect->setVisible(!devices.isEmpty() && bluetooth);

    const bool userScan = userBtScan;
    userBtScan = false;
    showScanState();
    if (userScan && bluetooth) {
        if (devices.isEmpty()) {
            setPrinterStatus(tr("No printer found. Power it on and keep it nearby."), true);
        } else {
            setPrinterStatus(tr("Found %n printer(s)", nullptr, devices.size()), false);
            if (window->isVisible() && navigator->currentPage() == PageID::MachineID)
                requestBtBind(devices);
        }
    }

    if (autoBindPending && BtPrinterManager::isValidMac(autoBindMac) && services.bluetooth) {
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
        services.bluetooth->bindDevice(autoBindMac, rfcommChannel);
    }
}

void PrinterPage::onPrinterSelectClicked()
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

void PrinterPage::requestBtBind(const QList<BtDevice> &devices)
{
    if (devices.isEmpty()) {
        ui->buttonPrinterSelect->hide();
        return;
    }
    BtListDlg list(window);
    list.setDevices(devices);
    list.move(272, 270);
    const int result = list.exec();
    if (result != 1 || list.selectedRow < 0 || list.selectedRow >= devices.size()) {
        ui->buttonPrinterSelect->setVisible(true);
        return;
    }
    const QString mac = devices.at(list.selectedRow).address;
    if (!BtPrinterManager::isValidMac(mac)) {
        boxes.tell(tr("Error"), tr("Invalid Bluetooth address"));
        return;
    }
    ui->buttonPrinterSelect->setVisible(true);
    config.btId = mac;
    if (!config.savePrinter()) {
        // No bind either: the next start would not know this printer.
        showSavedPrinterId();
        showSettingsNotWritten(boxes);
        return;
    }
    ui->editPrinterID->setText(mac);
    bindUnlessBusy(mac, false);
}

void PrinterPage::bindUnlessBusy(const QString &mac, bool fromKeypad)
{
    BluetoothPrinterService *bt = services.bluetooth;
    if (!bt)
        return;
    if (bt->isBindBusy()) {
        if (mac.compare(bt->lastBindMac(), Qt::CaseInsensitive) != 0) {
            qCDebug(lcMainWindow)
                << (fromKeypad
                        ? "[Bluetooth] Blocking bind from keypad - operation in progress for other device"
                        : "[Bluetooth] Blocking bind - operation in progress for other device");
            boxes.tell(tr("Info"), tr("Binding in progress, please wait"));
        } else if (!fromKeypad) {
            qCDebug(lcMainWindow) << "[Bluetooth] Ignoring bind - same device already in progress";
        }
        return;
    }
    if (!fromKeypad) {
        autoBindPending = false;
        autoBindMac.clear();
    }
    bt->bindDevice(mac, rfcommChannel);
}

void PrinterPage::applyTypedPrinterId(const QString &id)
{
    if (config.printerType == PrinterWiFi) {
        config.wifiId = id;
        if (!config.savePrinter()) {
            showSavedPrinterId();
            showSettingsNotWritten(boxes);
            return;
        }
        qCDebug(lcMainWindow).noquote() << "WiFi Printer ID set to" << id;
        return;
    }
    // Only an address can name a Bluetooth printer; anything else would be handed to rfcomm.
    const QString mac = id.trimmed().toUpper();
    if (!BtPrinterManager::isValidMac(mac)) {
        qCDebug(lcMainWindow).noquote() << "BT Printer ID rejected:" << id;
        showSavedPrinterId();
        boxes.tell(tr("Error"), tr("Invalid Bluetooth address"));
        return;
    }
    config.btId = mac;
    config.printerType = PrinterBT;
    if (!config.savePrinter()) {
        // No bind either: the next start would not know this printer.
        showSavedPrinterId();
        showSettingsNotWritten(boxes);
        return;
    }
    ui->editPrinterID->setText(mac);
    qCDebug(lcMainWindow).noquote() << "BT Printer ID set to" << mac;
    bindUnlessBusy(mac, true);
}

void PrinterPage::onBluetoothBindFinished(bool success, const QString &mac, int, const QString &message)
{
    if (success) {
        qCDebug(lcMainWindow).noquote() << "[Bluetooth] Bind success for" << mac;
        if (ui->editPrinterID->text() != mac)
            ui->editPrinterID->setText(mac);
    } else {
        boxes.tell(tr("Error"), message.isEmpty() ? tr("Bluetooth printer binding failed") : message);
        startBtPrinterScan();
    }
    autoBindPending = false;
    autoBindMac.clear();
}

void PrinterPage::onBluetoothError(const QString &message)
{
    if (userBtScan) {
        userBtScan = false;
        showScanState();
        if (config.printerType == PrinterBT)
            setPrinterStatus(tr("Scan failed, please retry"), true);
        return;
    }
    boxes.tell(tr("Error"), message);
}

void PrinterPage::onPrintTestPageClicked()
{
    if (config.printerType == PrinterBT) {
        const qint64 now = platform::Clock::now().toMSecsSinceEpoch();
        const bool justScanned = lastBtScanFinishedMs > 0 && now - lastBtScanFinishedMs < scanSettleMs;
        if ((services.bluetooth && services.bluetooth->isScanning()) || justScanned)
            boxes.tell(tr("Info"), tr("Scanning, please wait"));
        else
            printBtTestPage();
    } else if (config.printerType == PrinterWiFi) {
        printWifiTestPage();
    } else {
        boxes.tell(tr("Error"), tr("Please select a printer first"));
    }
}

void PrinterPage::printBtTestPage()
{
    if (config.printerType != PrinterBT) {
        boxes.tell(tr("Error"), tr("Please select a Bluetooth printer first"));
        return;
    }
    if (!BtPrinterManager::isValidMac(config.btId)) {
        boxes.tell(tr("Error"), tr("Invalid Bluetooth printer address. Please reselect."));
        return;
    }
    if (!services.bluetooth)
        return;
    btPrintJobs.append(startPrintJob(UploadDlg::PrintTestPage));
    services.bluetooth->printTestPage();
}

void PrinterPage::printWifiTestPage()
{
    if (config.wifiId.isEmpty()) {
        boxes.tell(tr("Error"), tr("Please enter WiFi printer device ID"));
        return;
    }
    if (!isValidPrinterId(config.wifiId)) {
        boxes.tell(tr("Error"), tr("Invalid device ID (6-20 alphanumeric characters)"));
        return;
    }
    const QString id = config.wifiId;
    qCDebug(lcMainWindow).noquote() << "[WiFi] Starting test page print to device:" << id;
    sendCloudPrint(UploadDlg::PrintTestPage, [id](WiFiPrinterService *cloud) { cloud->printTestPage(id); });
}

void PrinterPage::printResult(const ScreeningResult *result)
{
    if (config.printerType == PrinterWiFi)
        printWifiResult(result);
    else if (config.printerType == PrinterBT)
        printBtResult(result);
    else
        boxes.tell(tr("Error"), tr("Please select a printer first"));
}

void PrinterPage::printBtResult(const ScreeningResult *result)
{
    if (!BtPrinterManager::isValidMac(config.btId)) {
        boxes.tell(tr("Error"), tr("Invalid Bluetooth printer address. Please reselect."));
        return;
    }
    if (!services.bluetooth)
        return;
    if (!result) {
        boxes.tell(tr("Error"), tr("No screening result available for printing"));
        return;
    }
    btPrintJobs.append(startPrintJob(UploadDlg::PrintResult));
    services.bluetooth->printScreeningResult(receiptOf(*result));
}

void PrinterPage::printWifiResult(const ScreeningResult *result)
{
    if (config.wifiId.isEmpty()) {
        boxes.tell(tr("Error"), tr("Please enter WiFi printer device ID"));
        return;
    }
    if (!isValidPrinterId(config.wifiId)) {
        boxes.tell(tr("Error"), tr("Invalid device ID (6-20 alphanumeric characters)"));
        return;
    }
    if (!result) {
        boxes.tell(tr("Error"), tr("No screening result available for printing"));
        return;
    }
    const QString id = config.wifiId;
    const TestRecord record = result->record();
    qCDebug(lcMainWindow).noquote() << "[WiFi] Starting result print to device:" << id;
    sendCloudPrint(UploadDlg::PrintResult,
                   [id, record](WiFiPrinterService *cloud) { cloud->printScreeningResult(record, id); });
}

ProgressJob *PrinterPage::startPrintJob(int type)
{
    auto *job = new ProgressJob(type, window, boxes, this);
    connect(job, &ProgressJob::cancelRequested, this, [this, job] { askToCancelPrint(job); });
    connect(job, &ProgressJob::ended, this, [this] {
        --runningPrintJobs;
        emit printEnded();
    });
    ++runningPrintJobs;
    emit printStarted();
    job->start();
    return job;
}

void PrinterPage::sendCloudPrint(int type, const std::function<void(WiFiPrinterService *)> &send)
{
    ProgressJob *job = startPrintJob(type);
    // The cloud client does not say which request an outcome answers: each print has a client of
    // its own, which goes with its job.
    WiFiPrinterService *cloud
        = services.cloudPrinter ? services.cloudPrinter(job) : new WiFiPrinterService(job);
    connect(
        cloud, &WiFiPrinterService::printFinished, job,
        [this, job](bool success, const QString &message) { onWiFiPrintFinished(job, success, message); });
    send(cloud);
}

void PrinterPage::askToCancelPrint(ProgressJob *job)
{
    qCDebug(lcMainWindow) << "[MainDialog] Print cancel requested by user";
    if (job->ask(tr("Cancel Printing?"), QString(), tr("Confirm"), tr("Continue"))
        != ProgressJob::Answer::Cancel)
        return;
    // The print itself cannot be called back: its outcome ends the job without a word.
    qCDebug(lcMainWindow) << "[MainDialog] User confirmed cancel printing";
    job->abandon();
}

void PrinterPage::onBluetoothPrintFinished(bool success, const QString &message)
{
    // The service runs its jobs one at a time, in order: this outcome is the oldest job's.
    if (btPrintJobs.isEmpty()) {
        qCWarning(lcMainWindow).noquote() << "[Bluetooth] Print outcome without a print waiting:" << message;
        return;
    }
    ProgressJob *job = btPrintJobs.takeFirst();
    const bool cancelled = job->isAbandoned();
    job->finish(success);
    if (cancelled) {
        qCDebug(lcMainWindow).noquote()
            << "[Bluetooth] Print finished after user cancel, result suppressed:" << message;
        return;
    }
    if (!success)
        boxes.tell(tr("Error"), message);
    else
        qCDebug(lcMainWindow).noquote() << "[Bluetooth] Print finished:" << message;
}

void PrinterPage::onWiFiPrintFinished(ProgressJob *job, bool success, const QString &message)
{
    if (!job->isRunning())
        return;
    const bool cancelled = job->isAbandoned();
    job->finish(success);
    if (cancelled) {
        qCDebug(lcMainWindow).noquote()
            << "[WiFi] Print finished after user cancel, result suppressed:" << message;
        return;
    }
    boxes.tell(success ? tr("Success") : tr("Error"), message);
    qCDebug(lcMainWindow).noquote() << "[WiFi] Print finished:" << (success ? "SUCCESS" : "FAILED")
                                    << message;
}
