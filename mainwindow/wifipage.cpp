/*
 * Keeps the Wi-Fi page's network table and the status-bar signal icon in step with the manager's
 * scans and status, and runs one connection attempt at a time. Scans are requested through the
 * manager's async runner. Each completed scan fetches the results, drops WEP networks, rebuilds
 * the table and, while the page shows, schedules the next scan, so scanning repeats only while the
 * page is visible. A click on a row takes the network at the same index in wifiNetworks and asks
 * for a password, a confirmation or a deletion. A connection attempt holds pendingWifiSsid until
 * its async result or the timeout clears it.
 */
#include "wifipage.h"

#include "boxqueue.h"
#include "formpictures.h"
#include "inputchecks.h"
#include "mainwindowlog.h"
#include "wificommandresult.h"
#include "wifimanager.h"
#include "wifipwddlg.h"
#include "wifireplies.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QScroller>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <cstdlib>

namespace {

// Pixel widths of the status, SSID, security and signal columns, set again after every rebuild;
// together they make 750.
const int columnWidths[] = { 125, 425, 100, 100 };

// Three bars get the first picture, and two and one get their own. Every other count, 0 included,
// falls to the last picture.
QString signalIconPath(int bars)
{
    switch (bars) {
    case 3:
        return QStringLiteral(":/png/history/wifi@2x.png");
    case 2:
        return QStringLiteral(":/png/history/wifi2@2x.png");
    case 1:
        return QStringLiteral(":/png/history/wifi3@2x.png");
    default:
        return QStringLiteral(":/png/history/wifi4@2x.png");
    }
}

// An empty path still yields an item, just without an icon, so every column of a listed row is
// filled.
QStandardItem *iconItem(const QString &path)
{
    auto *item = new QStandardItem;
    if (!path.isEmpty())
        item->setIcon(QIcon(path));
    return item;
}

} // namespace

WifiPage::WifiPage(WiFiManager &manager, std::function<QTableView *()> tableSource, QLabel *signalIcon,
                   std::function<bool()> isPageShown, BoxQueue &boxes, QObject *parent)
    : QObject(parent)
    , wifiManager(manager)
    , tableSource(std::move(tableSource))
    , signalIcon(signalIcon)
    , isPageShown(std::move(isPageShown))
    , boxes(boxes)
{
}

// Must run before view() or a rebuild, because both use this model. The header names are never
// seen, since view() hides both headers.
void WifiPage::initWifiTable()
{
    wifiModel = new QStandardItemModel(0, 4, this);
    const QStringList headers { QStringLiteral("status"), QStringLiteral("ssid"), QStringLiteral("mode"),
                                QStringLiteral("signal") };
    for (int c = 0; c < headers.size(); ++c)
        wifiModel->setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::EditRole);
}

QTableView *WifiPage::view()
{
    // The table's page is made when first needed; the table is set up then.
    if (table)
        return table;
    // tableSource is called only here, on the first call; every later call returns the kept view.
    table = tableSource();
    table->setModel(wifiModel);

    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(50);
    table->setShowGrid(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setIconSize(QSize(40, 40));

    // Touch drags scroll the table pixel by pixel. Overshoot is off in both directions, so a fling
    // stops at the ends.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScroller::grabGesture(table->viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties properties = QScroller::scroller(table->viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    QScroller::scroller(table->viewport())->setScrollerProperties(properties);
    return table;
}

void WifiPage::populateWifiTable(const WiFiNetworkList &networks)
{
    QTableView *const list = view();
    // The position is taken before the rows are removed, because removing every row shrinks the
    // scroll range to nothing.
    const int scrollValue = list->verticalScrollBar()->value();
    wifiModel->removeRows(0, wifiModel->rowCount());
    for (int i = 0; i < networks.size(); ++i) {
        const WiFiNetwork &n = networks.at(i);
        // A skipped network leaves its row empty instead of shifting the rest up. Row i of the
        // table therefore stays networks[i], which the click handler relies on.
        if (!isUsableWifiNetwork(n.ssid, n.signalLevel))
            continue;
        // The SSID is shown as plain text; the cells never interpret markup.
        wifiModel->setItem(i, 1, new QStandardItem(n.ssid));
        // The status mark compares raw SSID bytes with the last accepted status. An empty byte
        // string never matches, so a network with no SSID bytes is never marked.
        wifiModel->setItem(i, 0,
                           iconItem(!n.ssidBytes.isEmpty() && n.ssidBytes == lastWifiStatus.ssidBytes
                                        ? QStringLiteral(":/pic/wifi_select.jpg")
                                        : QString()));
        wifiModel->setItem(i, 2,
                           iconItem(isSecuredNetwork(wifiSecurityText(n.security))
                                        ? QStringLiteral(":/pic/wifi_lock.jpg")
                                        : QString()));
        // The picture is picked by bar count; for example, 2 bars loads :/pic/wifi_sig2.jpg.
        wifiModel->setItem(
            i, 3, iconItem(QStringLiteral(":/pic/wifi_sig%1.jpg").arg(wifiSignalBars(n.signalLevel))));
    }
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, columnWidths[c]);
    // The old position is put back only when no kinetic scroll is moving, and it is clamped to the
    // new maximum. For example, 900 with a new maximum of 400 lands at 400.
    if (QScroller::scroller(list->viewport())->state() == QScroller::Inactive) {
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(qMin(scrollValue, bar->maximum()));
    }
}

void WifiPage::requestScan(bool logStart)
{
    // The work lambda captures the manager, not the page. The result callback always logs a failed
    // start, and logs a successful one only when logStart is set.
    wifiManager.runAsync(
        this, [manager = &wifiManager] { return manager->requestScan(); },
        [logStart](const WifiCommandResult &result) {
            if (result.code != Success)
                qCWarning(lcMainWindow) << "Failed to start WiFi scan:" << wifiResultText(result.code);
            else if (logStart)
                qCDebug(lcMainWindow) << "WiFi scan started";
        });
}

void WifiPage::startScanFromPageButton()
{
    // The table keeps showing the last scan's networks meanwhile, and row i stays wifiNetworks[i].
    requestScan(true);
}

void WifiPage::onWifiScanCompleted()
{
    qCDebug(lcMainWindow) << "=== Scan Completed ===";
    fetchScanResults();
    // The next scan is scheduled only while the page shows, and onWifiRescanTimer checks again
    // when it fires. So the scan, fetch and timer cycle stops once the user leaves the page.
    if (isPageShown())
        QTimer::singleShot(rescanDelayMs, Qt::CoarseTimer, this, &WifiPage::onWifiRescanTimer);
}

void WifiPage::fetchScanResults()
{
    // Only one fetch runs at a time. Any number of calls made during it collapse into a single
    // extra fetch afterwards, so the table ends up with the latest results.
    if (scanFetchRunning) {
        scanFetchAgain = true;
        return;
    }
    scanFetchRunning = true;
    wifiManager.runAsync(
        this, [manager = &wifiManager] { return manager->getScanResults(); },
        [this](const WifiCommandResult &result) {
            scanFetchRunning = false;
            applyScanResults(result);
            if (scanFetchAgain) {
                scanFetchAgain = false;
                fetchScanResults();
            }
        });
}

void WifiPage::applyScanResults(const WifiCommandResult &result)
{
    // On failure the previous table and wifiNetworks stay as they were.
    if (result.code != Success) {
        qCDebug(lcMainWindow) << "Failed to get scan results:" << wifiResultText(result.code);
        return;
    }
    registerWifiMetaTypes();
    const WiFiNetworkList found = result.value.value<WiFiNetworkList>();
    qCDebug(lcMainWindow) << "Found" << found.size() << "networks:";
    WiFiNetworkList listed;
    for (const WiFiNetwork &n : found) {
        if (n.security == WEP) {
            qCDebug(lcMainWindow) << "[WiFi] Skip WEP network:" << n.ssid;
            continue;
        }
        listed.append(n);
    }
    // The table and wifiNetworks receive the same filtered list, which keeps row indices and list
    // indices aligned.
    populateWifiTable(listed);
    wifiNetworks = listed;
}

void WifiPage::onWifiRescanTimer()
{
    if (!isPageShown()) {
        qCDebug(lcMainWindow) << "Page switched, skipping WiFi scan";
        return;
    }
    requestScan(true);
}

void WifiPage::onWifiStatusChanged(const WiFiStatus &status)
{
    // Small signal moves are ignored: the signal must move by 4 or more from the last accepted
    // status, and that status is not updated here. So 60 followed by 63 is ignored, but a later 64
    // is accepted because it differs from 60 by 4.
    if (status.connected == lastWifiStatus.connected && status.ssidBytes == lastWifiStatus.ssidBytes
        && status.ipAddress == lastWifiStatus.ipAddress && status.error == lastWifiStatus.error
        && std::abs(status.signal - lastWifiStatus.signal) < 4)
        return;
    qCDebug(lcMainWindow) << "=== WiFi Status Changed ===";
    qCDebug(lcMainWindow) << "Connected:" << status.connected;
    qCDebug(lcMainWindow) << "SSID:" << status.ssid;
    qCDebug(lcMainWindow) << "IP:" << status.ipAddress;
    qCDebug(lcMainWindow) << "Signal:" << status.signal;
    lastWifiStatus = status;
    // When disconnected the icon is hidden; when connected, its picture is chosen again from the
    // signal's bar count.
    if (status.connected) {
        signalIcon->setPixmap(formPixmap(signalIconPath(wifiSignalBars(status.signal))));
        signalIcon->show();
    } else {
        signalIcon->hide();
    }
}

void WifiPage::showWifiNetworkDialog(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model() || !wifiModel)
        return;
    // pendingWifiSsid stays set for the whole attempt, so a click is dropped while one connection
    // is under way.
    if (!pendingWifiSsid.isEmpty()) {
        qCDebug(lcMainWindow) << "[WiFi] Ignoring click - connection in progress";
        return;
    }
    if (index.row() >= wifiNetworks.size())
        return;
    const WiFiNetwork n = wifiNetworks.at(index.row());
    qCDebug(lcMainWindow) << "Selected network:" << n.ssid << "Security:" << wifiSecurityText(n.security);

    // A network without a saved entry first needs a password or the user's consent. A saved
    // network offers Connect or Delete.
    if (!n.isSaved || n.networkId < 0) {
        if (n.security != Open) {
            WifiPwdDlg dialog(qobject_cast<QWidget *>(parent()));
            // 1 is the dialog's accepted result; any other result returns here with nothing
            // changed.
            if (dialog.exec() != 1)
                return;
            const QString password = dialog.password.trimmed();
            qCDebug(lcMainWindow) << "[WiFi] Attempting async connection to SSID:" << n.ssid;
            // The saved network in use now is stored as the rollback id for this attempt; the id
            // is -1 when there is none.
            const int current = currentSavedNetworkId();
            if (current >= 0)
                qCDebug(lcMainWindow)
                    << "[WiFi] Will remember current network ID:" << current << "for rollback";
            startAttempt(n.ssid, current);
            wifiManager.connectToNetworkAsync(n, password);
        } else {
            // The third button, Connect, answers 2. Cancel or closing the box returns with nothing
            // started.
            if (boxes.ask(tr("Connect to the unsafe network?"), n.ssid, tr("Cancel"), QString(),
                          tr("Connect"))
                != 2)
                return;
            startAttempt(n.ssid, currentSavedNetworkId());
            wifiManager.connectToNetworkAsync(n, QString());
            qCDebug(lcMainWindow) << "[WiFi] Async connecting to open network" << n.ssid;
        }
        return;
    }

    // Here 1 is Delete and 2 is Connect. A saved network is selected by its id, with no rollback
    // id.
    const int answer = boxes.ask(tr("Connect to Network"), n.ssid, tr("Cancel"), tr("Delete"), tr("Connect"));
    if (answer == 2) {
        startAttempt(n.ssid, -1);
        wifiManager.selectNetworkAsync(n.networkId);
        qCDebug(lcMainWindow) << "[WiFi] Async connecting to configured network" << n.ssid;
    } else if (answer == 1) {
        forgetNetwork(n);
    }
}

void WifiPage::forgetNetwork(const WiFiNetwork &network)
{
    // The id and the SSID are copied before the async call, because the callback may run after
    // wifiNetworks has been replaced.
    const int id = network.networkId;
    const QString ssid = network.ssid;
    wifiManager.runAsync(
        this, [manager = &wifiManager, id] { return manager->removeNetwork(id); },
        [this, ssid](const WifiCommandResult &removed) {
            if (removed.code == Success) {
                qCDebug(lcMainWindow) << "Deleted network" << ssid;
                // A rescan refreshes the table, without the log line for the scan's start.
                requestScan(false);
            } else {
                boxes.tell(tr("Delete Failed!"), QString());
            }
        });
}

int WifiPage::currentSavedNetworkId() const
{
    // The SSID bytes are matched against the saved entries of the last scan. The result is -1 when
    // disconnected or when the current network is not among those entries.
    if (!lastWifiStatus.connected)
        return -1;
    for (const WiFiNetwork &n : wifiNetworks) {
        if (n.isSaved && n.networkId >= 0 && n.ssidBytes == lastWifiStatus.ssidBytes)
            return n.networkId;
    }
    return -1;
}

void WifiPage::startAttempt(const QString &ssid, int rollbackId)
{
    // Setting pendingWifiSsid blocks further row clicks until the result or the timeout clears it.
    pendingWifiSsid = ssid;
    rollbackNetworkId = rollbackId;
    startWifiConnectTimeout();
}

void WifiPage::startWifiConnectTimeout()
{
    // The timer is made once and reused. start() on a running timer restarts the countdown, so
    // each attempt gets the full connectTimeoutMs.
    if (!wifiConnectTimer) {
        wifiConnectTimer = new QTimer(this);
        wifiConnectTimer->setObjectName(QStringLiteral("wifiConnectTimer"));
        wifiConnectTimer->setSingleShot(true);
        connect(wifiConnectTimer, &QTimer::timeout, this, &WifiPage::onWifiConnectTimeout);
    }
    wifiConnectTimer->start(connectTimeoutMs);
}

void WifiPage::onWifiConnectAsyncFinished(bool success, const QString &ssid, const QString &errorMsg)
{
    qCDebug(lcMainWindow) << "[WiFi] Async connect finished:" << ssid << "success:" << success
                          << "error:" << errorMsg;
    if (wifiConnectTimer && wifiConnectTimer->isActive())
        wifiConnectTimer->stop();
    // Results are matched by SSID text. A result for any network other than the pending one leaves
    // the attempt in place.
    if (ssid != pendingWifiSsid) {
        qCDebug(lcMainWindow) << "[WiFi] Ignoring result for different SSID:" << ssid
                              << "expected:" << pendingWifiSsid;
        return;
    }
    if (success) {
        qCDebug(lcMainWindow) << "[WiFi] Connection verified success. Configuration kept.";
    } else {
        qCDebug(lcMainWindow) << "[WiFi] Connection failed:" << errorMsg;
        // A wrong key is recognised from the manager's error text, ignoring case, so "auth_failed"
        // counts too. Any other failure shows the generic box.
        const bool wrongKey = errorMsg.contains(QLatin1String("AUTHENTICATION"), Qt::CaseInsensitive)
            || errorMsg.contains(QLatin1String("WRONG_KEY"), Qt::CaseInsensitive)
            || errorMsg.contains(QLatin1String("AUTH_FAILED"), Qt::CaseInsensitive);
        boxes.tell(wrongKey ? tr("Wrong Password!") : tr("Connect Failed!"), ssid);
    }
    // Clearing both ends the attempt, so the next row click goes through.
    pendingWifiSsid.clear();
    rollbackNetworkId = -1;
}

void WifiPage::onWifiConnectTimeout()
{
    qCDebug(lcMainWindow) << "[WiFi] Connection timed out after 15s for SSID:" << pendingWifiSsid;
    // An empty pending SSID means the async result has already ended the attempt.
    if (pendingWifiSsid.isEmpty()) {
        qCDebug(lcMainWindow) << "[WiFi] Timeout ignored - already handled";
        return;
    }
    // A connection that was made, though its result did not arrive in time, counts as success and
    // shows no box.
    if (wifiManager.isConnected() && wifiManager.currentSsid() == pendingWifiSsid) {
        qCDebug(lcMainWindow) << "[WiFi] Actually connected despite timeout";
        pendingWifiSsid.clear();
        rollbackNetworkId = -1;
        return;
    }
    boxes.tell(tr("Connect Failed!"), pendingWifiSsid);
    pendingWifiSsid.clear();
    rollbackNetworkId = -1;
}
