#include "maindialog.h"

#include "pagenavigator.h"
#include "ui_maindialog.h"
#include "wifipage.h"

#include <QTableView>

void MainDialog::initWifiTable()
{
    wifiPage = new WifiPage(
        wifiManager, [this]() -> QTableView * { return ui->tableViewWireless; }, ui->labelMainSignal,
        [this] { return navigator->currentPage() == PageID::WiFi; }, outcomeBoxes, this);
    wifiPage->initWifiTable();
}

void MainDialog::connectWifiSignals()
{
    connect(&wifiManager, &WiFiManager::connectAsyncFinished, this, &MainDialog::onWifiConnectAsyncFinished);
    // The manager emits these on the GUI thread.
    connect(
        &wifiManager, &WiFiManager::statusChanged, &wifiManager,
        [this](const WiFiStatus &status) { onWifiStatusChanged(status); }, Qt::DirectConnection);
    connect(
        &wifiManager, &WiFiManager::scanCompleted, &wifiManager, [this] { onWifiScanCompleted(); },
        Qt::DirectConnection);
    whenMade(ui->tableViewWireless, this, [this](QTableView *table) {
        wifiPage->view();
        connect(table, &QTableView::clicked, this,
                [this](const QModelIndex &index) { showWifiNetworkDialog(index); });
    });
}

bool MainDialog::isNetworkReady() const
{
    return wifiPage && wifiPage->isConnected();
}

void MainDialog::startWifiScanFromPageButton()
{
    wifiPage->startScanFromPageButton();
}

void MainDialog::showWifiNetworkDialog(const QModelIndex &index)
{
    wifiPage->showWifiNetworkDialog(index);
}

void MainDialog::onWifiScanCompleted()
{
    wifiPage->onWifiScanCompleted();
}

void MainDialog::onWifiStatusChanged(const WiFiStatus &status)
{
    wifiPage->onWifiStatusChanged(status);
}

void MainDialog::onWifiConnectAsyncFinished(bool success, const QString &ssid, const QString &errorMsg)
{
    wifiPage->onWifiConnectAsyncFinished(success, ssid, errorMsg);
}
