// The printer part of the machine-ID page and the printing actions; the logic lives in PrinterPage.
// The window creates the Bluetooth printer service and the link warmer and hands them to the page.
#include "maindialog.h"

#include "bluetoothprinterservice.h"
#include "btlinkwarmer.h"
#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "printerpage.h"
#include "screeningpage.h"
#include "ui_maindialog.h"

#include <QDebug>

void MainDialog::setupBluetoothPrinter()
{
    // The guard stops a second call from creating a second service, warmer or page; teardown does
    // not clear btPrinterService, so this still returns early after teardown.
    if (btPrinterService)
        return;
    btPrinterService = new BluetoothPrinterService(&config, this);
    btLinkWarmer = new BtLinkWarmer(this);

    PrinterPage::Services services;
    services.bluetooth = btPrinterService;
    services.warmer = btLinkWarmer;
    services.boxes = &outcomeBoxes;
    // PrinterPage shares ui, config and navigator with the window, and outcomeBoxes is passed by
    // address, so that member must outlive the page.
    printerPage = new PrinterPage(ui, config, navigator, services, this, this);
    // Printing brackets a job with beginJob and endJob, the same pair the screening upload uses
    // through holdUploadJob.
    connect(printerPage, &PrinterPage::printStarted, this, &MainDialog::beginJob);
    connect(printerPage, &PrinterPage::printEnded, this, &MainDialog::endJob);
    // On each page change the printer page decides what the Bluetooth link warmer should do.
    connect(navigator, &PageNavigator::pageChanged, this, &MainDialog::updateBtWarmerForPage);

    // The machine-ID page's buttons are connected once that page unit has been built, not now.
    ui->whenBuilt(Ui::MainDialog::pageMachineIDUnit, this, [this] {
        connect(ui->buttonPrintPrompt, &QPushButton::clicked, this, &MainDialog::onPrinterTypeClicked);
        connect(ui->buttonPrinterSelect, &QPushButton::clicked, this, &MainDialog::onPrinterSelectClicked);
        connect(ui->buttonPrintTestpage, &QPushButton::clicked, this, &MainDialog::onPrintTestPageClicked);
        connect(ui->buttonScanPrinter, &QPushButton::clicked, this, &MainDialog::onScanPrinterClicked);
    });
    whenMade(ui->buttonPrintResult, this, [this](QPushButton *button) {
        connect(button, &QPushButton::clicked, this, &MainDialog::startBtPrintResult);
    });
}

void MainDialog::teardownBluetoothPrinter()
{
    if (!btPrinterService)
        return;
    qCDebug(lcMainWindow) << "[Cleanup] Cleaning up Bluetooth printer service";
    // Only signal connections from the service to the window and to the printer page are cut;
    // nothing is deleted here.
    disconnect(btPrinterService, nullptr, this, nullptr);
    disconnect(btPrinterService, nullptr, printerPage, nullptr);
}

void MainDialog::updateBtWarmerForPage(PageID page)
{
    printerPage->updateBtWarmerForPage(page);
}

void MainDialog::updatePrinterPage()
{
    printerPage->updatePrinterPage();
}

void MainDialog::onPrinterTypeClicked()
{
    printerPage->onPrinterTypeClicked();
}

void MainDialog::onScanPrinterClicked()
{
    printerPage->onScanPrinterClicked();
}

void MainDialog::onPrinterSelectClicked()
{
    printerPage->onPrinterSelectClicked();
}

void MainDialog::onPrintTestPageClicked()
{
    printerPage->onPrintTestPageClicked();
}

void MainDialog::applyTypedPrinterId(const QString &id)
{
    printerPage->applyTypedPrinterId(id);
}

void MainDialog::startBtPrintResult()
{
    // Prints whatever result the screening page holds at the moment of the click.
    printerPage->printResult(screeningPage->result());
}
