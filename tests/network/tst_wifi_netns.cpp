// The control clients, the Wi-Fi manager and the Wi-Fi page's link status against Debian's real
// wpa_supplicant (wired driver) on a veth named wlan0 in a network namespace of the test's own,
// with udhcpd serving addresses from a second namespace at the other end. Skipped where the
// machine forbids namespaces.
#include "boxqueue.h"
#include "logcapture.h"
#include "processend.h"
#include "tempdeviceroot.h"
#include "wifimanager.h"
#include "wifipage.h"
#include "wifireplies.h"
#include "wpactrlclient.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound, in milliseconds, for each QTRY wait on the supplicant, the manager or the page; the
// waits for a DHCP lease use 60000 of their own.
constexpr int waitMs = 30000;

// Runs the program named by the first element with the rest as its arguments, with no shell
// between. The result is true only when the program ends within 20 s, normally, with exit code 0.
bool run(const QStringList &command, QString *output = nullptr)
{
    QProcess p;
    // Merging stderr into stdout lets ip's error text reach `output`, which the skip and failure
    // messages in initTestCase show.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The output is filled on failure as well, so a caller can tell why the command failed.
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

// Creates the parent directories, replaces any earlier content, and fails on a short write. When
// `executable` is set, it adds the owner's execute bit and keeps the other permission bits.
bool writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    // Closing flushes QFile's buffer, so a script is complete on disk before anything runs it.
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// The value GET_NETWORK prints for a string: quoted text, or the bytes in hex.
QByteArray storedBytes(const QString &reply)
{
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing quote. For example, "Clinic" in quotes gives Clinic, while the unquoted reply 414243
    // is read as hex and gives the bytes ABC.
    if (reply.startsWith(QLatin1Char('"')) && reply.endsWith(QLatin1Char('"')) && reply.size() >= 2)
        return reply.mid(1, reply.size() - 2).toUtf8();
    return QByteArray::fromHex(reply.toLatin1());
}

} // namespace

// All tests share one pair of namespaces, the veth link and udhcpd, which are made once in
// initTestCase. Each test gets its own device root and a supplicant on a new configuration from
// init, and cleanup ends both.
class TestWifiNetns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void attachStatusAndNetworkCommands();
    void valuesStoredAsTyped();
    void joinOpenNetworkAndLease();
    void restartedSupplicant();
    void joinDuringDhcpRunOfAnotherLink();

private:
    // Reports only that the ip process started, not that udhcpd is already serving. It is called
    // again after stopDhcpServer on the same QProcess and the same configuration.
    bool startDhcpServer();
    void stopDhcpServer();
    // Starts wpa_supplicant with a new configuration, or with the one it saved (a restart).
    bool startSupplicant(bool freshConfig = true);
    // The same directory goes to the supplicant twice: in the configuration's ctrl_interface and
    // on its -C option.
    QString ctrlDir() const { return root->path(QStringLiteral("/var/run/wpa_supplicant")); }
    QString configFile() const
    {
        return root->path(QStringLiteral("/etc/wpa_supplicant/wpa_supplicant.conf"));
    }
    // Gives an empty string when the file cannot be opened, so a contains() check on it fails
    // rather than erroring.
    QString readConfig() const
    {
        QFile f(configFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The client and server namespace names, both derived from this process's id in initTestCase.
    QString client;
    QString server;
    // Set as soon as the client namespace exists. cleanupTestCase deletes the namespaces only when
    // it is set, so a skipped run removes nothing.
    bool namespacesMade = false;
    // Holds udhcpd's configuration, lease file and pid file, plus the supplicant's log. It lives
    // for the whole test case, unlike `root`.
    QTemporaryDir work;
    // Made anew in init and released in cleanup, only after the supplicant that uses its files has
    // ended.
    std::unique_ptr<TempDeviceRoot> root;
    QProcess supplicant;
    QProcess dhcpServer;
};

void TestWifiNetns::initTestCase()
{
    // The process id in the names keeps two runs on one machine from clashing over namespace
    // names.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    client = QStringLiteral("oculane-wifi-%1-c").arg(pid);
    server = QStringLiteral("oculane-wifi-%1-s").arg(pid);
    for (const char *program :
         { "/usr/sbin/wpa_supplicant", "/usr/sbin/udhcpd", "/usr/bin/busybox", "/usr/sbin/ip" }) {
        // A missing program fails the test case instead of skipping it; only the lack of namespace
        // support leads to a skip.
        if (!QFileInfo(QLatin1String(program)).isExecutable())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/install-deps installs it").arg(program)));
    }
    QString why;
    // The first namespace creation doubles as the probe: when it fails, the whole test case is
    // skipped with ip's message.
    if (!run({ "ip", "netns", "add", client }, &why))
        QSKIP(qPrintable(
            QStringLiteral("this machine forbids network namespaces (ip netns add: %1)").arg(why)));
    // Set before the later steps, so a failure among them still leads cleanupTestCase to delete
    // the namespaces.
    namespacesMade = true;
    QVERIFY2(run({ "ip", "netns", "add", server }, &why), qPrintable(why));
    // One command makes the veth pair, with wlan0 placed in the client namespace and its peer srv0
    // in the server namespace.
    QVERIFY2(run({ "ip", "link", "add", "wlan0", "netns", client, "type", "veth", "peer", "name", "srv0",
                   "netns", server },
                 &why),
             qPrintable(why));
    QVERIFY(run({ "ip", "-n", client, "link", "set", "lo", "up" }));
    QVERIFY(run({ "ip", "-n", client, "link", "set", "wlan0", "up" }));
    QVERIFY(run({ "ip", "-n", server, "addr", "add", "10.77.0.1/24", "dev", "srv0" }));
    QVERIFY(run({ "ip", "-n", server, "link", "set", "srv0", "up" }));

    const QString leases = work.filePath(QStringLiteral("leases"));
    // The lease file is created empty before udhcpd first reads it.
    QVERIFY(writeFile(leases, QByteArray()));
    QVERIFY(writeFile(work.filePath(QStringLiteral("udhcpd.conf")),
                      QStringLiteral("start 10.77.0.100\nend 10.77.0.150\ninterface srv0\nlease_file %1\n"
                                     "pidfile %2\noption subnet 255.255.255.0\noption lease 600\n")
                          .arg(leases, work.filePath(QStringLiteral("udhcpd.pid")))
                          .toUtf8()));
    QVERIFY(startDhcpServer());
}

bool TestWifiNetns::startDhcpServer()
{
    dhcpServer.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f keeps udhcpd in the foreground, so it does not fork away from the started process.
    dhcpServer.start(
        QStringLiteral("ip"),
        { "netns", "exec", server, "udhcpd", "-f", work.filePath(QStringLiteral("udhcpd.conf")) });
    return dhcpServer.waitForStarted(10000);
}

void TestWifiNetns::stopDhcpServer()
{
    endProcess(dhcpServer);
}

void TestWifiNetns::cleanupTestCase()
{
    // The server is ended before its namespace is deleted; the results of the deletions are not
    // checked.
    stopDhcpServer();
    if (namespacesMade) {
        run({ "ip", "netns", "del", client });
        run({ "ip", "netns", "del", server });
    }
}

void TestWifiNetns::init()
{
    root = std::make_unique<TempDeviceRoot>();
    QVERIFY(root->isValid());
    // The device's address programs, run inside the client namespace.
    const QByteArray ns = client.toUtf8();
    QVERIFY(writeFile(root->path(QStringLiteral("/etc/udhcpc.script")),
                      "#!/bin/sh\ncase \"$1\" in\n"
                      "  bound|renew) ip addr flush dev \"$interface\"; ip addr add \"$ip/${mask:-24}\" dev "
                      "\"$interface\" ;;\n"
                      "  deconfig) ip addr flush dev \"$interface\" ;;\nesac\nexit 0\n",
                      true));
    // Forwards the caller's arguments unchanged and appends -s with the script above.
    QVERIFY(writeFile(root->path(QStringLiteral("/bin/udhcpc")),
                      "#!/bin/sh\nexec ip netns exec " + ns + " busybox udhcpc \"$@\" -s \""
                          + root->path(QStringLiteral("/etc/udhcpc.script")).toUtf8() + "\"\n",
                      true));
    QVERIFY(writeFile(root->path(QStringLiteral("/bin/ifconfig")),
                      "#!/bin/sh\nexec ip netns exec " + ns + " busybox ifconfig \"$@\"\n", true));
    // Started only after the wrappers exist, since the supplicant's link can come up at once.
    QVERIFY(startSupplicant());
}

bool TestWifiNetns::startSupplicant(bool freshConfig)
{
    // A fresh start also flushes wlan0, so no address from an earlier test carries over. A restart
    // keeps both the saved networks and the address.
    if (freshConfig) {
        if (!writeFile(
                configFile(),
                QStringLiteral("ctrl_interface=%1\nupdate_config=1\nap_scan=0\n").arg(ctrlDir()).toUtf8()))
            return false;
        run({ "ip", "-n", client, "addr", "flush", "dev", "wlan0" });
    }
    // The supplicant's stderr goes to the test's output and its stdout to wpa_supplicant.log in
    // `work`.
    supplicant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    supplicant.setStandardOutputFile(work.filePath(QStringLiteral("wpa_supplicant.log")));
    supplicant.start(QStringLiteral("ip"),
                     { "netns", "exec", client, "wpa_supplicant", "-D", "wired", "-i", "wlan0", "-c",
                       configFile(), "-C", ctrlDir() });
    // This reports only that ip started; the PING loop below is what shows the supplicant answers.
    if (!supplicant.waitForStarted(10000))
        return false;
    // A killed supplicant leaves its socket file behind: wait for an answer.
    return QTest::qWaitFor(
        [] {
            // A new client on each try, so every attempt opens the socket afresh rather than
            // reusing a failed one.
            WpaCtrlClient probe(QStringLiteral("wlan0"));
            return probe.open()
                && probe.sendCommand(QStringLiteral("PING")).value.toString() == QLatin1String("PONG");
        },
        20000);
}

void TestWifiNetns::cleanup()
{
    // The supplicant is ended before the root goes, because its configuration and control
    // directory lie inside the root.
    endProcess(supplicant);
    root.reset();
}

void TestWifiNetns::attachStatusAndNetworkCommands()
{
    WpaCtrlClient ctrl(QStringLiteral("wlan0"));
    QVERIFY(ctrl.open());
    // Monitoring starts, and the spy exists, before ENABLE_NETWORK, so the connected event cannot
    // come before anything listens for it.
    QVERIFY(ctrl.startMonitoring());
    QSignalSpy connected(&ctrl, &WpaCtrlClient::connected);

    const WifiCommandResult status = ctrl.sendCommand(QStringLiteral("STATUS"));
    QVERIFY(status.ok());
    QVERIFY(status.value.toString().contains(QLatin1String("wpa_state=")));
    const WiFiStatus parsed = parseStatus(status.value.toString());
    // The configuration is fresh, so no network is known yet and the link cannot be up.
    QVERIFY(!parsed.connected);

    const WifiCommandResult added = ctrl.sendCommand(QStringLiteral("ADD_NETWORK"));
    QVERIFY(added.ok());
    const int id = parseNetworkId(added.value.toString());
    QVERIFY(id >= 0);
    const QString idText = QString::number(id);
    QVERIFY(ctrl.sendCommand(
                    QStringLiteral("SET_NETWORK %1 ssid %2").arg(idText, ssidValue(QStringLiteral("Wired"))))
                .ok());
    QVERIFY(ctrl.sendCommand(QStringLiteral("SET_NETWORK %1 key_mgmt NONE").arg(idText)).ok());
    // The supplicant's FAIL is a failure.
    const WifiCommandResult bad
        = ctrl.sendCommand(QStringLiteral("SET_NETWORK %1 psk \"short\"").arg(idText));
    QCOMPARE(bad.code, int(CommandFailed));
    QCOMPARE(bad.message, QStringLiteral("Command returned FAIL"));
    QVERIFY(ctrl.sendCommand(QStringLiteral("ENABLE_NETWORK all")).ok());
    // The wired link comes up at once, and the monitor hears of it.
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        parseStatus(ctrl.sendCommand(QStringLiteral("STATUS")).value.toString()).connected, waitMs);
    QCOMPARE(parseStatus(ctrl.sendCommand(QStringLiteral("STATUS")).value.toString()).ssid,
             QStringLiteral("Wired"));

    QVERIFY(ctrl.sendCommand(QStringLiteral("SAVE_CONFIG")).ok());
    // update_config=1 is what lets SAVE_CONFIG write the network into the file.
    QVERIFY(readConfig().contains(QLatin1String("key_mgmt=NONE")));
    const WiFiNetworkList saved
        = parseSavedNetworks(ctrl.sendCommand(QStringLiteral("LIST_NETWORKS")).value.toString());
    // Exactly one network, because init gave this test a new configuration.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ssid, QStringLiteral("Wired"));
    QVERIFY(saved[0].isCurrent);

    ctrl.stopMonitoring(); // DETACH
    QVERIFY(!ctrl.isMonitoring());
    // Checks that attaching again after a detach on the same client is accepted.
    QVERIFY(ctrl.startMonitoring()); // a second ATTACH is answered OK as well
    ctrl.close();
}

void TestWifiNetns::valuesStoredAsTyped()
{
    // Each pair is an SSID and a passphrase, full of quotes, backslashes, spaces, '=' and
    // non-ASCII text that the manager must carry through the file unchanged.
    const QList<QPair<QString, QString>> values {
        { QString::fromUtf8("a\"b\\c 'd=e é"), QString::fromUtf8("p\"w\\ 'x=y ñ") },
        { QStringLiteral("\"quoted\""), QStringLiteral("\\\\double\\\\") },
        { QStringLiteral("sp ace="), QStringLiteral("=leading and trailing= ") },
        { QString::fromUtf8("日本語のネットワーク"), QString::fromUtf8("пароль-Straße") },
    };
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(m.usesControlSocket());
    // A second client reads back what the supplicant holds, apart from the manager's own
    // connection.
    WpaCtrlClient ctrl(QStringLiteral("wlan0"));
    QVERIFY(ctrl.open());
    for (const auto &v : values) {
        const WifiCommandResult added = m.addNetwork(v.first, v.second, WPA2);
        QVERIFY2(added.ok(), qPrintable(added.message));
        const QString id = QString::number(added.value.toInt());
        // RECONFIGURE has read the saved file back: what the supplicant holds went through it.
        QCOMPARE(
            storedBytes(ctrl.sendCommand(QStringLiteral("GET_NETWORK %1 ssid").arg(id)).value.toString()),
            v.first.toUtf8());
        // The file keeps the passphrase as typed between quotes. For the second pair the line is
        // the tab, then psk="\\double\\" with both backslash pairs intact.
        QVERIFY2(readConfig().contains(QStringLiteral("\tpsk=\"%1\"\n").arg(v.second)),
                 qPrintable(readConfig()));
        QCOMPARE(ctrl.sendCommand(QStringLiteral("GET_NETWORK %1 key_mgmt").arg(id)).value.toString(),
                 QStringLiteral("WPA-PSK"));
        QVERIFY(m.removeNetwork(added.value.toInt()).ok());
        // After each removal no network block is left, so every pair starts from an empty
        // configuration.
        QVERIFY(!readConfig().contains(QLatin1String("network={")));
    }
}

void TestWifiNetns::joinOpenNetworkAndLease()
{
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(m.usesControlSocket());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    // The " = " in the name checks that an SSID containing '=' survives being written to the
    // configuration.
    const QString ssid = QStringLiteral("Clinic = wired");
    m.connectToNetworkAsync(ssid, QString(), Open);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, ssid, QString() }));
    QVERIFY(readConfig().contains(QLatin1String("key_mgmt=NONE")));

    // The link came up without an address: the DHCP client (after the connected event, or the
    // status check) gets a lease from udhcpd at the other end of the veth.
    QVERIFY(QTest::qWaitFor(
        [&] {
            m.checkStatus();
            QTest::qWait(200);
            // Every status emitted so far is searched, not only the last one, because a later
            // check may report before the lease is in.
            for (const QList<QVariant> &s : status) {
                const WiFiStatus st = s.at(0).value<WiFiStatus>();
                if (st.connected && st.ipAddress.startsWith(QLatin1String("10.77.0.")))
                    return true;
            }
            return false;
        },
        60000));
    QVERIFY(log.contains(QStringLiteral("[WiFi] Connected event")));
    QVERIFY(m.isConnected());
    QCOMPARE(m.currentSsid(), ssid);
    QString address;
    // The address is read with ip inside the client namespace, apart from what the manager
    // reports.
    QVERIFY(run({ "ip", "-n", client, "-4", "addr", "show", "dev", "wlan0" }, &address));
    QVERIFY2(address.contains(QLatin1String("inet 10.77.0.")), qPrintable(address));
}

void TestWifiNetns::restartedSupplicant()
{
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(m.usesControlSocket());
    QTableView table;
    QLabel icon;
    BoxQueue boxes(nullptr);
    WifiPage page(
        m, [&table] { return &table; }, &icon, [] { return false; }, boxes);
    page.initWifiTable();
    connect(&m, &WiFiManager::statusChanged, &page, &WifiPage::onWifiStatusChanged);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    const QString ssid = QStringLiteral("Clinic");
    m.connectToNetworkAsync(ssid, QString(), Open);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(page.isConnected() && !icon.isHidden(), 60000);

    // The supplicant dies and is started again on its saved configuration: it rejoins by itself.
    const int atKill = log.texts().size();
    supplicant.kill();
    QVERIFY(supplicant.waitForFinished(10000));
    // With no supplicant running, a status request fails instead of giving a stale answer.
    QVERIFY(!m.getStatus().ok());
    // false keeps the saved configuration, so the supplicant rejoins "Clinic" without the
    // manager's help.
    QVERIFY(startSupplicant(false));
    WpaCtrlClient other(QStringLiteral("wlan0"));
    QVERIFY(other.open());
    QTRY_VERIFY_WITH_TIMEOUT(
        parseStatus(other.sendCommand(QStringLiteral("STATUS")).value.toString()).connected, waitMs);

    // One status check reaches the new supplicant.
    int before = status.count();
    m.checkStatus();
    // Exactly one new status is expected, which shows the manager reconnected within a single
    // check.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), before + 1, waitMs);
    QVERIFY(status.last().at(0).value<WiFiStatus>().connected);
    QCOMPARE(status.last().at(0).value<WiFiStatus>().ssid, ssid);
    // The loss shows to the next command as the supplicant's socket gone, or, to a status check
    // that was waiting for its reply as the supplicant died, as that reply's time-out: either way
    // the command after it went over a new connection.
    const QString since = log.texts().mid(atKill).join('\n');
    QVERIFY2(since.contains(QStringLiteral("[WpaCtrl] Supplicant connection lost, reconnecting:"))
                 || since.contains(
                     QStringLiteral("[WpaCtrl] No reply in time, the next command uses a new connection")),
             qPrintable(since));

    // Its events arrive again, and the page follows the link down.
    const int lostBefore = lost.count();
    // The link is taken down through the other client, so only the manager's restored monitor can
    // report the loss.
    QVERIFY(other.sendCommand(QStringLiteral("DISCONNECT")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), lostBefore + 1, waitMs);
    before = status.count();
    m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), before + 1, waitMs);
    QVERIFY(!page.isConnected());
    QVERIFY(icon.isHidden());
}

void TestWifiNetns::joinDuringDhcpRunOfAnotherLink()
{
    // No DHCP server answers for now, and udhcpc keeps asking (without -n) until it is ended.
    stopDhcpServer();
    // Each start of udhcpc appends its shell's pid here, so the file existing shows a DHCP run has
    // begun.
    const QString runs = root->path(QStringLiteral("/calls/udhcpc.runs"));
    // The loop rebuilds the argument list without any "-n", keeping the rest in order. For
    // example, "-i wlan0 -q -n -t 4" becomes "-i wlan0 -q -t 4", so udhcpc does not give up when
    // no lease comes.
    QVERIFY(writeFile(root->path(QStringLiteral("/bin/udhcpc")),
                      "#!/bin/sh\necho $$ >> '" + runs.toUtf8()
                          + "'\nfor a; do shift; [ \"$a\" = -n ] || set -- \"$@\" \"$a\"; done\n"
                            "exec ip netns exec "
                          + client.toUtf8() + " busybox udhcpc \"$@\" -s \""
                          + root->path(QStringLiteral("/etc/udhcpc.script")).toUtf8() + "\"\n",
                      true));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(m.usesControlSocket());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    m.connectToNetworkAsync(QStringLiteral("First"), QString(), Open);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    // The connected event's work asks for an address, in vain.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runs), waitMs);

    // The second join does not wait for that run: it ends it. (The wired driver stays on the first
    // network of the configuration whatever the priorities, so the first one is forgotten before.)
    const WiFiNetworkList saved = m.listNetworks().value.value<WiFiNetworkList>();
    QCOMPARE(saved.size(), 1);
    QVERIFY(m.removeNetwork(saved[0].networkId).ok());
    m.connectToNetworkAsync(QStringLiteral("Second"), QString(), Open);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, waitMs);
    QCOMPARE(finished.at(1), (QVariantList { true, QStringLiteral("Second"), QString() }));
    // The first join's DHCP run was stopped rather than waited for.
    QVERIFY(log.contains(QStringLiteral("Command stopped: udhcpc -i wlan0")));

    // With a server at the other end again, the second link gets its address.
    QVERIFY(startDhcpServer());
    QVERIFY(QTest::qWaitFor(
        [&] {
            m.checkStatus();
            QTest::qWait(200);
            // With no status emitted yet, a default WiFiStatus is checked instead of reading an
            // element that does not exist.
            const WiFiStatus last = status.isEmpty() ? WiFiStatus() : status.last().at(0).value<WiFiStatus>();
            return last.connected && last.ssid == QLatin1String("Second")
                && last.ipAddress.startsWith(QLatin1String("10.77.0."));
        },
        60000));
}

// QTEST_MAIN gives the test an application object that supports the widgets used by
// restartedSupplicant.
QTEST_MAIN(TestWifiNetns)
#include "tst_wifi_netns.moc"
