// The Wi-Fi page of the main window against the stand-in supplicant: the list, a join with a
// password, a wrong password, forgetting a saved network, the signal icon and the network check,
// networks whose names are not plain text, a supplicant restart, a GUI thread that never waits
// for a DHCP run and a join that never waits for one, a wrong key reported before the join's
// wait began, and the rows of a reopened page before its scan has answered.
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "standinsupplicant.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <csignal>

namespace {

constexpr int waitMs = 30000;

QString boxTitle(QWidget *box)
{
    for (const char *name : { "labelTitle", "labelTitleMsg" }) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (label && label->isVisible() && !label->text().isEmpty())
            return label->text();
    }
    return QString();
}

int rowOf(QStandardItemModel *model, const QString &ssid)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 1) && model->item(r, 1)->text() == ssid)
            return r;
    }
    return -1;
}

// Writes an executable script in the device tree's bin/.
bool writeScript(TempDeviceRoot &root, const QString &name, const QByteArray &body)
{
    const QString path = root.path(QStringLiteral("/bin/") + name);
    return root.write(QStringLiteral("/bin/") + name, "#!/bin/sh\n" + body)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The longest time the GUI thread's event loop went without running a 5 ms timer.
class StallProbe
{
public:
    StallProbe()
    {
        clock.start();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = qMax(longest, clock.restart()); });
        timer.start();
    }
    qint64 longestMs() const { return qMax(longest, clock.elapsed()); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

} // namespace

class TestMainDialogWifi : public QObject
{
    Q_OBJECT
private slots:
    void listAndJoin();
    void wrongPassword();
    void forgetSaved();
    void pageTimeout();
    void statusFilterAndIcon();
    void rescansStopWhenLeaving();
    void joinNamesThatAreNotText();
    void supplicantRestart();
    void guiNeverWaitsForDhcp();
    void joinDuringDhcpRunOfAnotherLink_data();
    void joinDuringDhcpRunOfAnotherLink();
    void wrongKeyBeforeTheWait();
    void reopenedPageRowsCanBeTapped_data();
    void reopenedPageRowsCanBeTapped();

private:
    // Opens the Wi-Fi page from the settings page and waits for the first list.
    bool openWifiPage(MainDialogFixture &f);
    void tap(MainDialog *w, int row);
};

bool TestMainDialogWifi::openWifiPage(MainDialogFixture &f)
{
    MainDialog *w = f.dialog();
    QTest::mouseClick(f.ui()->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(f.ui()->buttonWIFI, Qt::LeftButton);
    if (MainDialogTestAccess::navigator(w)->currentPage() != PageID::WiFi)
        return false;
    return waitUntil([w] { return MainDialogTestAccess::wifiModel(w)->rowCount() > 0; }, waitMs);
}

void TestMainDialogWifi::tap(MainDialog *w, int row)
{
    QTableView *table = MainDialogTestAccess::ui(w)->tableViewWireless;
    const QModelIndex index = table->model()->index(row, 1);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

void TestMainDialogWifi::listAndJoin()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(MainDialogTestAccess::wifiManager(w).usesControlSocket());
    QVERIFY(!MainDialogTestAccess::isNetworkReady(w));
    QVERIFY(f.ui()->labelMainSignal->isHidden());

    QVERIFY(openWifiPage(f));
    QVERIFY(log.contains(QStringLiteral("WiFi scan started")));
    // The WEP network is skipped, the -84 dBm one gets no row.
    QVERIFY(log.contains(QStringLiteral("[WiFi] Skip WEP network: \"OldRouter\"")));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);
    QStringList ssids;
    for (int r = 0; r < model->rowCount(); ++r)
        ssids << model->item(r, 1)->text();
    QCOMPARE(ssids,
             (QStringList { "Clinic-5G", "Clinic Guest", "Locked Lab", QString::fromUtf8("Café \"Ojo\" 2"),
                            QString::fromUtf8("眼科诊室") }));
    QCOMPARE(MainDialogTestAccess::wifiNetworks(w).size(), 6);
    QVERIFY(!model->item(0, 2)->icon().isNull()); // locked
    QVERIFY(model->item(1, 2)->icon().isNull()); // open
    QVERIFY(model->item(0, 0)->icon().isNull()); // not the current network yet

    ModalAnswerer answer([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral(" screening2024 "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    tap(w, 0);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass().section(QLatin1Char(' '), 0, 0), QStringLiteral("WifiPwdDlg"));
    QCOMPARE(MainDialogTestAccess::pendingWifiSsid(w), QStringLiteral("Clinic-5G"));

    // A tap while the join runs does nothing.
    tap(w, 1);
    QVERIFY(log.contains(QStringLiteral("[WiFi] Ignoring click - connection in progress")));

    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::pendingWifiSsid(w).isEmpty(), waitMs);
    QVERIFY(log.contains(QStringLiteral("[WiFi] Connection verified success. Configuration kept.")));
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::isNetworkReady(w), waitMs);
    QVERIFY(f.ui()->labelMainSignal->isHidden() == false);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi@2x.png")).toImage());
    // The next scan marks the current network.
    QTRY_VERIFY_WITH_TIMEOUT(!model->item(0, 0) ? false : !model->item(0, 0)->icon().isNull(), waitMs);
    QVERIFY(!log.contains(QStringLiteral("screening2024")));
}

void TestMainDialogWifi::wrongPassword()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    ModalAnswerer password([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral("guessing123"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic-5G")));
    QVERIFY(password.answered());

    QString title, text;
    ModalAnswerer box(
        [&](QWidget *dialog) {
            title = boxTitle(dialog);
            text = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), waitMs);
    QCOMPARE(title, QStringLiteral("Wrong Password!"));
    QCOMPARE(text, QStringLiteral("Clinic-5G"));
    QVERIFY(MainDialogTestAccess::pendingWifiSsid(w).isEmpty());
    QVERIFY(!MainDialogTestAccess::isNetworkReady(w));
    // The failed network is removed once its outcome is out.
    QTRY_COMPARE_WITH_TIMEOUT(supplicant.command(QStringLiteral("LIST_NETWORKS")),
                              QStringLiteral("network id / ssid / bssid / flags\n"), waitMs);
}

void TestMainDialogWifi::forgetSaved()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // A network saved earlier, which the supplicant joins by itself.
    for (const char *c : { "ADD_NETWORK", "SET_NETWORK 0 ssid \"Clinic Guest\"",
                           "SET_NETWORK 0 key_mgmt NONE", "ENABLE_NETWORK all", "SAVE_CONFIG" })
        QCOMPARE(supplicant.command(QLatin1String(c)).trimmed().isEmpty(), false);
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    const int row = rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic Guest"));
    QVERIFY(row >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiNetworks(w).at(row).isSaved, waitMs);

    QString title;
    ModalAnswerer answer([&title](QWidget *dialog) {
        title = boxTitle(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle")), Qt::LeftButton);
    });
    tap(w, row);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Connect to Network"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Deleted network \"Clinic Guest\"")), waitMs);
    QCOMPARE(supplicant.command(QStringLiteral("LIST_NETWORKS")),
             QStringLiteral("network id / ssid / bssid / flags\n"));
    // Forgetting the current network takes the link down.
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::isNetworkReady(w) && f.ui()->labelMainSignal->isHidden(),
                             waitMs);
}

void TestMainDialogWifi::pageTimeout()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    TempDeviceRoot &root = f.deviceRoot();
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // The join's first step (ifconfig lets the old address go) waits for the test (or two
    // minutes), so that its result comes only after the page's time-out box has been answered,
    // however long a busy machine takes to show and answer it (a result that comes while the box
    // is open is the pending attempt's).
    const QString go = root.path(QStringLiteral("/calls/ifconfig.go"));
    QVERIFY(writeScript(root, QStringLiteral("ifconfig"),
                        "i=0\nwhile [ ! -e '" + go.toLocal8Bit()
                            + "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n"));
    LogCapture log;
    MainDialog *w = f.create();
    // The page gives up long before the supplicant's answer comes; the join itself has no limit
    // that this test could reach.
    MainDialogTestAccess::setWifiPageTiming(w, 6000, 1);
    WiFiManager::Timing timing;
    timing.joinTimeoutMs = 600000;
    timing.commandRunMs = 600000;
    MainDialogTestAccess::wifiManager(w).setTiming(timing);
    QVERIFY(openWifiPage(f));
    ModalAnswerer open([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic Guest")));
    QVERIFY(open.answered());
    QString title;
    ModalAnswerer failed(
        [&title](QWidget *dialog) {
            title = boxTitle(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed.answered(), waitMs);
    QCOMPARE(title, QStringLiteral("Connect Failed!"));
    QVERIFY(MainDialogTestAccess::pendingWifiSsid(w).isEmpty());
    QVERIFY(!log.contains(QStringLiteral("[WiFi] Async connect finished:")));
    // The join's own result comes later, for an SSID no longer pending: only logged.
    QVERIFY(root.write(QStringLiteral("/calls/ifconfig.go"), QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("[WiFi] Ignoring result for different SSID: \"Clinic Guest\"")), waitMs);
}

void TestMainDialogWifi::statusFilterAndIcon()
{
    MainDialogFixture f;
    LogCapture log;
    MainDialog *w = f.create();
    WifiPage *page = MainDialogTestAccess::wifiPage(w);
    WiFiStatus s;
    s.connected = true;
    s.ssid = QStringLiteral("Clinic");
    s.ipAddress = QStringLiteral("10.0.0.2");
    s.signal = -55;
    page->onWifiStatusChanged(s);
    QVERIFY(f.ui()->labelMainSignal->isHidden() == false);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi2@2x.png")).toImage());
    log.clear();
    s.signal = -57;
    page->onWifiStatusChanged(s);
    QVERIFY(!log.contains(QStringLiteral("=== WiFi Status Changed ===")));
    QCOMPARE(page->lastStatus().signal, -55);
    s.signal = -51;
    page->onWifiStatusChanged(s);
    QVERIFY(log.contains(QStringLiteral("=== WiFi Status Changed ===")));
    QCOMPARE(page->lastStatus().signal, -51);
    s.signal = -80;
    page->onWifiStatusChanged(s);
    QCOMPARE(f.ui()->labelMainSignal->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/png/history/wifi4@2x.png")).toImage());
    s.connected = false;
    page->onWifiStatusChanged(s);
    QVERIFY(f.ui()->labelMainSignal->isHidden());
}

void TestMainDialogWifi::rescansStopWhenLeaving()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    MainDialogTestAccess::setWifiPageTiming(w, 200, 15000);
    QVERIFY(openWifiPage(f));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("WiFi scan started")) >= 3, waitMs);
    QTest::mouseClick(f.ui()->buttonWIFIReturn, Qt::LeftButton);
    log.clear();
    MainDialogTestAccess::wifiPage(w)->onWifiRescanTimer();
    QVERIFY(log.contains(QStringLiteral("Page switched, skipping WiFi scan")));
    QVERIFY(!log.contains(QStringLiteral("WiFi scan started")));
}

void TestMainDialogWifi::joinNamesThatAreNotText()
{
    MainDialogFixture f;
    // Two GBK names (as routers sold in China send them; as UTF-8 both read as four replacement
    // characters), a name with spaces around it and one with a zero byte in it.
    StandInSupplicant supplicant(R"([
        {"ssid_hex": "d5efcbf9", "bssid": "02:00:00:00:00:01", "freq": 2412, "level": -40,
         "flags": "[WPA2-PSK-CCMP][ESS]", "psk": "clinic-key-1"},
        {"ssid_hex": "cad3c1a6", "bssid": "02:00:00:00:00:02", "freq": 2437, "level": -45, "flags": "[ESS]"},
        {"ssid": "  Lobby  ", "bssid": "02:00:00:00:00:03", "freq": 2462, "level": -50, "flags": "[ESS]"},
        {"ssid_hex": "4c61620042", "bssid": "02:00:00:00:00:04", "freq": 2412, "level": -55,
         "flags": "[WPA2-PSK-CCMP][ESS]", "psk": "zero-byte-1"}])");
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 4, waitMs);
    QStringList ssids;
    for (int r = 0; r < model->rowCount(); ++r)
        ssids << model->item(r, 1)->text();
    QCOMPARE(ssids,
             (QStringList { QString::fromUtf8("诊所"), QString::fromUtf8("视力"), "  Lobby  ", "Lab" }));

    // Each is joined by pressing its row: the supplicant is then on exactly that network.
    const QList<QPair<QString, QString>> joins {
        { QStringLiteral("clinic-key-1"), QStringLiteral("ssid=\\xd5\\xef\\xcb\\xf9\n") },
        { QString(), QStringLiteral("ssid=\\xca\\xd3\\xc1\\xa6\n") },
        { QString(), QStringLiteral("ssid=  Lobby  \n") },
        { QStringLiteral("zero-byte-1"), QStringLiteral("ssid=Lab\\x00B\n") },
    };
    for (int row = 0; row < joins.size(); ++row) {
        const QString password = joins[row].first;
        ModalAnswerer answer([password](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))) {
                edit->setText(password);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")),
                                  Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight")),
                                  Qt::LeftButton);
            }
        });
        log.clear();
        tap(w, row);
        QVERIFY(answer.answered());
        QString failure;
        ModalAnswerer failed(
            [&failure](QWidget *dialog) {
                failure = boxTitle(dialog);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                                  Qt::LeftButton);
            },
            waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::pendingWifiSsid(w).isEmpty(), waitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(ssids[row] + QLatin1String(": ") + failure));
        QVERIFY2(log.contains(QStringLiteral("[WiFi] Connection verified success. Configuration kept.")),
                 qPrintable(ssids[row]));
        QVERIFY2(supplicant.command(QStringLiteral("STATUS")).contains(joins[row].second),
                 qPrintable(supplicant.command(QStringLiteral("STATUS"))));
    }
}

void TestMainDialogWifi::supplicantRestart()
{
    MainDialogFixture f;
    const QByteArray twoNetworks = R"([
        {"ssid": "Clinic Guest", "bssid": "02:00:00:00:00:01", "freq": 2412, "level": -45, "flags": "[ESS]"},
        {"ssid": "Reception", "bssid": "02:00:00:00:00:02", "freq": 2437, "level": -55, "flags": "[ESS]"}])";
    StandInSupplicant supplicant(twoNetworks);
    QVERIFY(supplicant.isReady());
    // A network saved earlier, which the supplicant joins by itself.
    for (const char *c : { "ADD_NETWORK", "SET_NETWORK 0 ssid \"Clinic Guest\"",
                           "SET_NETWORK 0 key_mgmt NONE", "ENABLE_NETWORK all", "SAVE_CONFIG" })
        QCOMPARE(supplicant.command(QLatin1String(c)).trimmed().isEmpty(), false);
    LogCapture log;
    MainDialog *w = f.create();
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::isNetworkReady(w) && !f.ui()->labelMainSignal->isHidden(),
                             waitMs);
    QVERIFY(openWifiPage(f));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);

    // The supplicant restarts with its configuration gone and a third network in sight.
    supplicant.stop();
    QVERIFY(QFile::remove(f.deviceRoot().path(QStringLiteral("/etc/wpa_supplicant/standin-saved.json"))));
    QVERIFY(f.deviceRoot().write(
        QStringLiteral("/etc/standin-networks.json"),
        twoNetworks.left(twoNetworks.lastIndexOf(']'))
            + R"(, {"ssid": "Second Floor", "bssid": "02:00:00:00:00:03", "freq": 2462, "level": -60,
                    "flags": "[ESS]"}])"));
    QVERIFY(supplicant.start());

    // The status checks reach the new supplicant (the link is down now), and the page's scans
    // list what it sees.
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::isNetworkReady(w) && f.ui()->labelMainSignal->isHidden(),
                             waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(model, QStringLiteral("Second Floor")) >= 0, waitMs);
    QVERIFY(log.contains(QStringLiteral("[WpaCtrl] Supplicant connection lost, reconnecting:")));
}

void TestMainDialogWifi::guiNeverWaitsForDhcp()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    TempDeviceRoot &root = f.deviceRoot();
    // No supplicant socket: wpa_cli answers. The link is up without an address, so the status
    // check runs udhcpc, which goes on until it is ended (or five minutes have passed).
    QVERIFY(writeScript(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  status) printf 'wpa_state=COMPLETED
ssid=Clinic
' ;;
  signal_poll) printf 'RSSI=-50
' ;;
  scan_results) printf 'bssid / frequency / signal level / flags / ssid
02:00:00:00:00:01	2412	-45	[ESS]	Clinic
02:00:00:00:00:02	2412	-50	[ESS]	Lobby
' ;;
  list_networks) printf 'network id / ssid / bssid / flags
' ;;
  add_network) echo 1 ;;
  *) echo OK ;;
esac
)"));
    const QString started = root.path(QStringLiteral("/calls/udhcpc.started"));
    const QString done = root.path(QStringLiteral("/calls/udhcpc.done"));
    QVERIFY(writeScript(root, QStringLiteral("udhcpc"),
                        "touch '" + started.toLocal8Bit()
                            + "'\ni=0\nwhile [ $i -lt 3000 ]; do sleep 0.1; i=$((i+1)); done\ntouch '"
                            + done.toLocal8Bit() + "'\n"));
    // The manager's word that it ended the run (by SIGTERM, or a kill when that took too long).
    const QString runStopped = QStringLiteral("Command stopped: udhcpc -i wlan0");
    LogCapture log;
    MainDialog *w = f.create();
    // The join below ends only after the test.
    MainDialogTestAccess::setWifiPageTiming(w, 6000, 600000);
    WiFiManager::Timing timing;
    timing.joinTimeoutMs = 600000;
    timing.dhcpRunMs = 600000;
    MainDialogTestAccess::wifiManager(w).setTiming(timing);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), waitMs);

    // Everything the GUI thread asks of the Wi-Fi while the DHCP run goes on.
    StallProbe probe;
    MainDialogTestAccess::isNetworkReady(w); // the camera button's network check
    MainDialogTestAccess::wifiManager(w).isConnected(); // the check before an upload
    QVERIFY(openWifiPage(f)); // a scan, and its results
    QTest::mouseClick(f.ui()->buttonWIFIReturn, Qt::LeftButton);
    QTest::mouseClick(f.ui()->buttonWIFI, Qt::LeftButton); // the page again: a scan
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("WiFi scan started")), 2, waitMs);
    const qint64 stall = probe.longestMs();
    qInfo("longest GUI-thread stall while udhcpc ran: %lld ms", stall);
    // All of it was done while udhcpc still ran.
    QVERIFY(!QFile::exists(done) && !log.contains(runStopped));
    QVERIFY2(stall < 10000, qPrintable(QString::number(stall)));

    // A join ends the run: the link it was for is being replaced.
    ModalAnswerer open([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Lobby")));
    QVERIFY(open.answered());
    QCOMPARE(MainDialogTestAccess::pendingWifiSsid(w), QStringLiteral("Lobby"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(runStopped), waitMs);
    QVERIFY(!QFile::exists(done));
}

void TestMainDialogWifi::joinDuringDhcpRunOfAnotherLink_data()
{
    QTest::addColumn<bool>("upWhileReconfiguring");
    QTest::newRow("first link up once its join has reconfigured the supplicant") << false;
    QTest::newRow("first link up while its join reconfigures the supplicant") << true;
}

void TestMainDialogWifi::joinDuringDhcpRunOfAnotherLink()
{
    QFETCH(bool, upWhileReconfiguring);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    TempDeviceRoot &root = f.deviceRoot();
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // udhcpc gets no lease: each run goes on until it is ended (or ten minutes have passed), and
    // the links come up without an address, as a real supplicant shows them until a lease.
    QCOMPARE(supplicant.command(QStringLiteral("SIM_ADDRESS off")), QStringLiteral("OK\n"));
    if (upWhileReconfiguring) {
        // The join's second address release (after it has added the network, before it enables
        // it) waits until the test lets it go on.
        const QByteArray calls = root.path(QStringLiteral("/calls")).toLocal8Bit();
        QVERIFY(
            writeScript(root, QStringLiteral("ifconfig"),
                        "echo >> '" + calls + "/ifconfig.calls'\nif [ \"$(wc -l < '" + calls
                            + "/ifconfig.calls')\" = 2 ]; then\n  touch '" + calls
                            + "/ifconfig.held'\n  i=0\n  while [ ! -e '" + calls
                            + "/ifconfig.go' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done\nfi\n"));
    }
    const QString runs = root.path(QStringLiteral("/calls/udhcpc.runs"));
    QVERIFY(writeScript(root, QStringLiteral("udhcpc"),
                        "echo $$ >> '" + runs.toLocal8Bit()
                            + "'\ni=0\nwhile [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done\n"));
    const auto lines = [&root](const QString &file) {
        return QString::fromLatin1(root.read(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    LogCapture log;
    MainDialog *w = f.create();
    // No time limit decides this test: the join must not wait for the DHCP run at all.
    MainDialogTestAccess::setWifiPageTiming(w, 6000, 600000);
    WiFiManager::Timing timing;
    timing.joinTimeoutMs = 600000;
    timing.commandRunMs = 600000;
    timing.dhcpRunMs = 600000;
    WiFiManager &manager = MainDialogTestAccess::wifiManager(w);
    manager.setTiming(timing);
    QVERIFY(openWifiPage(f));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);
    // The link announced by the work of its connected event (the status checks announce it
    // before that event only).
    int announcedAfterEvent = 0;
    QObject context;
    connect(&manager, &WiFiManager::connectionEstablished, &context, [&] {
        if (log.contains(QStringLiteral("[WiFi] Connected event")))
            ++announcedAfterEvent;
    });

    // The first network is joined, and its link gets a DHCP run.
    ModalAnswerer open([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonRight")), Qt::LeftButton);
    });
    tap(w, rowOf(model, QStringLiteral("Clinic Guest")));
    QVERIFY(open.answered());
    if (upWhileReconfiguring) {
        // The supplicant tries the network before the join has reconfigured it, and the link comes
        // up: its connected event's work is done while the join still hands the address over.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.path(QStringLiteral("/calls/ifconfig.held"))), waitMs);
        QVERIFY(
            supplicant.command(QStringLiteral("LIST_NETWORKS")).contains(QStringLiteral("0\tClinic Guest")));
        QCOMPARE(supplicant.command(QStringLiteral("ENABLE_NETWORK all")), QStringLiteral("OK\n"));
        QTRY_VERIFY_WITH_TIMEOUT(announcedAfterEvent > 0, waitMs);
        QVERIFY(lines(QStringLiteral("/calls/udhcpc.runs")).isEmpty());
        QVERIFY(root.write(QStringLiteral("/calls/ifconfig.go"), QByteArray()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::pendingWifiSsid(w).isEmpty(), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("/calls/udhcpc.runs")).size(), 1, waitMs);
    const QString firstRun = lines(QStringLiteral("/calls/udhcpc.runs")).first();

    // The second network, while that run goes on.
    ModalAnswerer password([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral("screening2024"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    log.clear();
    tap(w, rowOf(model, QStringLiteral("Clinic-5G")));
    QVERIFY(password.answered());
    QString failure;
    ModalAnswerer failed(
        [&failure](QWidget *dialog) {
            failure = boxTitle(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::pendingWifiSsid(w).isEmpty(), waitMs);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(log.contains(QStringLiteral("[WiFi] Connection verified success. Configuration kept.")));
    // The first network's run was ended for it, not waited for.
    QVERIFY(log.contains(QStringLiteral("Command stopped: udhcpc -i wlan0")));
    QCOMPARE(::kill(firstRun.toInt(), 0), -1);

    // The page shows the new link.
    QTRY_VERIFY_WITH_TIMEOUT(
        MainDialogTestAccess::wifiPage(w)->lastStatus().ssid == QLatin1String("Clinic-5G")
            && MainDialogTestAccess::isNetworkReady(w) && !f.ui()->labelMainSignal->isHidden(),
        waitMs);
    // And the new link gets a DHCP run of its own.
    QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("/calls/udhcpc.runs")).size(), 2, waitMs);
}

void TestMainDialogWifi::wrongKeyBeforeTheWait()
{
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    // The supplicant acknowledges the join's RECONFIGURE only after the manager has had the
    // wrong-key event, so that it comes before the join waits for the link.
    QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD RECONFIGURE")), QStringLiteral("OK\n"));
    ModalAnswerer password([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("editPassword"))
            ->setText(QStringLiteral("guessing123"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonConnect")), Qt::LeftButton);
    });
    tap(w, rowOf(MainDialogTestAccess::wifiModel(w), QStringLiteral("Clinic-5G")));
    QVERIFY(password.answered());
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[WiFi] Wrong key detected for SSID:")), waitMs);
    // (FAIL until the RECONFIGURE has come and its answer is held.)
    bool released = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        released || (released = supplicant.command(QStringLiteral("SIM_RELEASE")) == QLatin1String("OK\n")),
        waitMs);

    QString title, text;
    ModalAnswerer box(
        [&](QWidget *dialog) {
            title = boxTitle(dialog);
            text = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        },
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), waitMs);
    QCOMPARE(title, QStringLiteral("Wrong Password!"));
    QCOMPARE(text, QStringLiteral("Clinic-5G"));
    // The failed network is removed once its outcome is out.
    QTRY_COMPARE_WITH_TIMEOUT(supplicant.command(QStringLiteral("LIST_NETWORKS")),
                              QStringLiteral("network id / ssid / bssid / flags\n"), waitMs);
}

void TestMainDialogWifi::reopenedPageRowsCanBeTapped_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("title");
    QTest::newRow("secured: the password box")
        << QStringLiteral("Clinic-5G") << QStringLiteral("WifiPwdDlg") << QString();
    QTest::newRow("open: the connect question")
        << QStringLiteral("Clinic Guest") << QStringLiteral("MsgDialog")
        << QStringLiteral("Connect to the unsafe network?");
}

void TestMainDialogWifi::reopenedPageRowsCanBeTapped()
{
    QFETCH(QString, ssid);
    QFETCH(QString, dialogClass);
    QFETCH(QString, title);
    MainDialogFixture f;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    MainDialog *w = f.create();
    QVERIFY(openWifiPage(f));
    QStandardItemModel *model = MainDialogTestAccess::wifiModel(w);
    const int row = rowOf(model, ssid);
    QVERIFY(row >= 0);
    QTest::mouseClick(f.ui()->buttonWIFIReturn, Qt::LeftButton);

    // Back on the page, the new scan's results are held back: the last visit's rows are shown.
    QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD SCAN_RESULTS")), QStringLiteral("OK\n"));
    QTest::mouseClick(f.ui()->buttonWIFI, Qt::LeftButton);
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::WiFi);
    QCOMPARE(rowOf(model, ssid), row);
    log.clear();
    QString shownTitle, shownText;
    ModalAnswerer answer([&](QWidget *dialog) {
        shownTitle = boxTitle(dialog);
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMsg")))
            shownText = label->text();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    tap(w, row);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass().section(QLatin1Char(' '), 0, 0), dialogClass);
    QVERIFY(log.contains(QStringLiteral("Selected network: \"%1\"").arg(ssid)));
    if (!title.isEmpty()) {
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, ssid);
    }
    QVERIFY(MainDialogTestAccess::pendingWifiSsid(w).isEmpty());

    // (FAIL until the results are asked for and held.) Once they come, the list follows them.
    bool released = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        released || (released = supplicant.command(QStringLiteral("SIM_RELEASE")) == QLatin1String("OK\n")),
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Found")), waitMs);
    QCOMPARE(rowOf(model, ssid), row);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogWifi)
#include "tst_maindialog_wifi.moc"
