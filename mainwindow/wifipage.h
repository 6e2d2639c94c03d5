#pragma once

#include "wifinetwork.h"
#include "wifistatus.h"

#include <QObject>
#include <QString>
#include <functional>

class BoxQueue;
class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTableView;
class QTimer;
class WiFiManager;
struct WifiCommandResult;

// The Wi-Fi page: the list of networks in sight (rebuilt from every scan, rescanned every few
// seconds while the page is shown), joining a network with its password or forgetting a saved one,
// and the link status behind the status bar's signal icon and the camera button's network check.
// The Wi-Fi work itself is the WiFiManager's; MainDialog forwards its signals here. Every command
// goes to the manager's pool and its result comes back later: the page never waits for the
// supplicant. A network is joined by its SSID bytes; its name is only for showing.
class WifiPage : public QObject
{
    Q_OBJECT
    friend class MainDialogTestAccess;

public:
    // isPageShown tells whether the Wi-Fi page is the current page.
    // tableSource gives the network list's table when it is first needed.
    // boxes: the window's boxes.
    WifiPage(WiFiManager &manager, std::function<QTableView *()> tableSource, QLabel *signalIcon,
             std::function<bool()> isPageShown, BoxQueue &boxes, QObject *parent = nullptr);

    void initWifiTable();
    QTableView *view();
    void populateWifiTable(const WiFiNetworkList &networks);
    // The page button: asks for a scan. The networks of the last scan stay listed, and can be
    // tapped, until its results replace them.
    void startScanFromPageButton();
    void onWifiScanCompleted();
    void onWifiRescanTimer();
    void onWifiStatusChanged(const WiFiStatus &status);
    void showWifiNetworkDialog(const QModelIndex &index);
    void onWifiConnectAsyncFinished(bool success, const QString &ssid, const QString &errorMsg);
    void onWifiConnectTimeout();
    void startWifiConnectTimeout();

    // The connected flag of the last link status: whether the network is ready for a screening.
    bool isConnected() const { return lastWifiStatus.connected; }
    const WiFiStatus &lastStatus() const { return lastWifiStatus; }

private:
    void startAttempt(const QString &ssid, int rollbackId);
    // Asks for a scan on the manager's pool; logs its start when logStart, else only a failure.
    void requestScan(bool logStart);
    // Reads the scan results on the manager's pool; one read at a time, a request meanwhile
    // reads once more afterwards.
    void fetchScanResults();
    void applyScanResults(const WifiCommandResult &result);
    void forgetNetwork(const WiFiNetwork &network);
    // The saved network of the current link, from the last scan; -1 when there is none.
    int currentSavedNetworkId() const;

    WiFiManager &wifiManager;
    std::function<QTableView *()> tableSource;
    QTableView *table = nullptr;
    QLabel *signalIcon;
    std::function<bool()> isPageShown;
    BoxQueue &boxes;
    QStandardItemModel *wifiModel = nullptr;
    WiFiNetworkList wifiNetworks;
    WiFiStatus lastWifiStatus;
    QString pendingWifiSsid;
    int rollbackNetworkId = -1;
    QTimer *wifiConnectTimer = nullptr;
    bool scanFetchRunning = false;
    bool scanFetchAgain = false;
    int rescanDelayMs = 6000;
    int connectTimeoutMs = 15000;
};
