// The Wi-Fi manager against the stand-in supplicant (control socket) and against scripted wpa_cli,
// ifconfig and udhcpc stand-ins (command line).
#include "exechold.h"
#include "logcapture.h"
#include "standinsupplicant.h"
#include "tempdeviceroot.h"
#include "wifimanager.h"
#include "wifireplies.h"
#include "wpactrl.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

constexpr int waitMs = 30000;

WiFiManager::Timing fastTiming()
{
    WiFiManager::Timing t;
    t.pollIntervalMs = 100;
    t.scanFallbackDelayMs = 100;
    return t;
}

WiFiNetworkList savedList(WiFiManager &m)
{
    const WifiCommandResult r = m.listNetworks();
    return r.ok() ? r.value.value<WiFiNetworkList>() : WiFiNetworkList();
}

// Replaces a stand-in program of the device tree with a shell script; every call's arguments are
// appended to calls/<name>.args, one argument per line and a "--" line after each call.
bool scriptProgram(const TempDeviceRoot &root, const QString &name, const QByteArray &body)
{
    const QString path = root.path(QStringLiteral("/bin/") + name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("#!/bin/sh\nlog=\"" + root.path(QStringLiteral("/calls/")).toLocal8Bit() + name.toLocal8Bit()
            + ".args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\necho -- >> \"$log\"\n");
    f.write(body);
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QList<QStringList> scriptCalls(const TempDeviceRoot &root, const QString &name)
{
    QList<QStringList> calls;
    QStringList current;
    for (const QString &line :
         QString::fromUtf8(root.read(QStringLiteral("/calls/") + name + QStringLiteral(".args")))
             .split(QLatin1Char('\n'))) {
        if (line == QLatin1String("--")) {
            calls << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << line;
        }
    }
    return calls;
}

// The start of a stand-in that tells when it runs beside another program of its kind (one of
// programs, of this device tree): it adds its process id to calls/<kind>.pids and writes a line to
// calls/overlaps for each program listed there that still runs. Then it takes a moment, so that
// another one could start meanwhile.
QByteArray runsAlone(const TempDeviceRoot &root, const QByteArray &kind, const QByteArray &programs)
{
    const QByteArray top = root.root().toLocal8Bit();
    return "d='" + top
        + "/calls'\n"
          "echo $$ >> \"$d/"
        + kind
        + ".pids\"\n"
          "for p in $(cat \"$d/"
        + kind
        + ".pids\"); do\n"
          "  [ \"$p\" = $$ ] || [ ! -e /proc/$p/cmdline ] && continue\n"
          "  c=$(tr '\\0' ' ' < /proc/$p/cmdline 2>/dev/null)\n"
          "  if printf '%s' \"$c\" | grep -qE '"
        + top + "/bin/(" + programs
        + ") '; then\n"
          "    echo \"${0##*/} $* beside $c\" >> \"$d/overlaps\"\n"
          "  fi\n"
          "done\n"
          "sleep 0.05\n";
}

// Shortens the control socket's reply wait while it lives.
struct ReplyTimeout
{
    explicit ReplyTimeout(int ms) { wpactrl_testing::setReplyTimeoutMs(ms); }
    ~ReplyTimeout() { wpactrl_testing::setReplyTimeoutMs(10000); }
};

} // namespace

class TestWifiManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerWifiMetaTypes(); }

    // Over the control socket.
    void scanList();
    void joinWithPassword();
    void joinSpecialCharacters();
    void ownThreadPool();
    void wrongPassword();
    void wrongKeyEvent_data();
    void wrongKeyEvent();
    void authenticationRejected();
    void joinTimesOut();
    void joinKeepsToItsDeadline();
    void endStopsTheWorkAtOnce();
    void failedJoinReportsBeforeItsRemoval_data();
    void failedJoinReportsBeforeItsRemoval();
    void failedStepRemovesNetwork();
    void rejoinAndForget();
    void dropDuringAddressFetch();
    void eventBurst();
    void linkWatching();
    void lateReplyStaysBehind();
    void supplicantRestart();

    // On the command line.
    void fallbackWithoutSocket();
    void cliFailIsFailure();
    void failureTellsTheErrorsAfterANul();
    void scanListReadPastANul();
    void statusChecksNeverOverlap();
    void dhcpIsBounded();
    void slowStartIsWaitedFor();
    void programThatCannotRunFailsAtOnce();
    void joinEndsADhcpRunStillStarting();
    void noDhcpRunDuringAJoin();
    void linkUpWhileAJoinReconfigures_data();
    void linkUpWhileAJoinReconfigures();
    void otherRepliesAreNoStatus();
    void programsOfAKindRunOneAtATime();
};

void TestWifiManager::scanList()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(m.usesControlSocket());
    QSignalSpy scanned(&m, &WiFiManager::scanCompleted);
    QVERIFY(m.requestScan().ok());
    QTRY_COMPARE_WITH_TIMEOUT(scanned.count(), 1, waitMs);

    const WifiCommandResult r = m.getScanResults();
    QVERIFY(r.ok());
    QStringList got;
    for (const WiFiNetwork &n : r.value.value<WiFiNetworkList>())
        got << QStringLiteral("%1 %2 %3").arg(n.ssid).arg(n.signalLevel).arg(int(n.security));
    QCOMPARE(got,
             (QStringList { "Clinic-5G -42 3", "OldRouter -48 1", "Clinic Guest -57 0", "Locked Lab -63 3",
                            QString::fromUtf8("Café \"Ojo\" 2 -66 3"), QString::fromUtf8("眼科诊室 -69 3"),
                            "Far Away -84 3" }));
    QCOMPARE(r.value.value<WiFiNetworkList>().first().bssid, QStringLiteral("02:11:22:33:44:01"));
}

void TestWifiManager::joinWithPassword()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, QStringLiteral("Clinic-5G"), QString() }));

    const WiFiNetworkList saved = savedList(m);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ssid, QStringLiteral("Clinic-5G"));
    QVERIFY(saved[0].isCurrent);
    QCOMPARE(m.currentNetworkId(), saved[0].networkId);
    // The connected event's check announces the link.
    QTRY_VERIFY_WITH_TIMEOUT(m.isConnected(), waitMs);
    QCOMPARE(m.currentSsid(), QStringLiteral("Clinic-5G"));
    const WiFiStatus status = m.getStatus().value.value<WiFiStatus>();
    QCOMPARE(status.signal, -42);
    QCOMPARE(status.ipAddress, QStringLiteral("192.168.50.20"));
    QCOMPARE(supplicant.command(QStringLiteral("GET_NETWORK 0 priority")), QStringLiteral("10"));
    QVERIFY(!log.contains(QStringLiteral("screening2024")));
}

void TestWifiManager::joinSpecialCharacters()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant(
        QString::fromUtf8(
            R"([{"ssid": "a\"b\\c 'd=e é", "bssid": "02:00:00:00:00:01", "freq": 2412, "level": -50,
             "flags": "[WPA2-PSK-CCMP][ESS]", "psk": "p\"w\\ 'x=y ñ"}])")
            .toUtf8());
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    const QString ssid = QString::fromUtf8("a\"b\\c 'd=e é");
    const WiFiNetworkList scanned = m.getScanResults().value.value<WiFiNetworkList>();
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned[0].ssid, ssid);

    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(ssid, QString::fromUtf8("p\"w\\ 'x=y ñ"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, ssid, QString() }));
    QTRY_COMPARE_WITH_TIMEOUT(m.currentSsid(), ssid, waitMs);
}

void TestWifiManager::ownThreadPool()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    // Every thread of the global pool is busy (as with uploads or printing): Wi-Fi work goes on.
    QThreadPool *global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    QSemaphore busy;
    for (int i = 0; i < threads; ++i)
        global->start([&busy] { busy.acquire(); });
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    m.connectToNetworkAsync(QStringLiteral("Clinic Guest"), QString(), Open);
    m.checkStatus();
    const bool joined = QTest::qWaitFor([&] { return finished.count() == 1 && status.count() >= 1; }, waitMs);
    busy.release(threads);
    QVERIFY(global->waitForDone(waitMs));
    QVERIFY(joined);
    QVERIFY(finished.at(0).at(0).toBool());
}

void TestWifiManager::wrongPassword()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("not-the-key"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Clinic-5G"), QStringLiteral("AUTHENTICATION_FAILED") }));
    QVERIFY(log.contains(QStringLiteral("[WiFi] Wrong key detected via event!")));
    QVERIFY(log.contains(QStringLiteral("[WiFi] Connection failed, removing network ID:")));
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
    QVERIFY(!log.contains(QStringLiteral("not-the-key")));
}

void TestWifiManager::wrongKeyEvent_data()
{
    QTest::addColumn<bool>("beforeJoin");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    // Left from an earlier attempt: not this join's.
    QTest::newRow("before the join") << true << QStringLiteral("screening2024") << QString();
    QTest::newRow("before RECONFIGURE is acknowledged")
        << false << QStringLiteral("not-the-key") << QStringLiteral("AUTHENTICATION_FAILED");
}

void TestWifiManager::wrongKeyEvent()
{
    QFETCH(bool, beforeJoin);
    QFETCH(QString, password);
    QFETCH(QString, error);
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    const QString wrongKey = QStringLiteral("[WiFi] Wrong key detected for SSID:");
    if (beforeJoin) {
        supplicant.command(
            QStringLiteral("SIM_EVENT <3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"Clinic-5G\" "
                           "auth_failures=1 duration=10 reason=WRONG_KEY"));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(wrongKey), waitMs);
    } else {
        // The event comes, and is taken in, before the join's wait for the link has begun.
        QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD RECONFIGURE")), QStringLiteral("OK\n"));
    }
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), password, WPA2);
    if (!beforeJoin) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(wrongKey), waitMs);
        // (FAIL until the RECONFIGURE has come and its answer is held.)
        bool released = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            released
                || (released = supplicant.command(QStringLiteral("SIM_RELEASE")) == QLatin1String("OK\n")),
            waitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { error.isEmpty(), QStringLiteral("Clinic-5G"), error }));
}

void TestWifiManager::authenticationRejected()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Locked Lab"), QStringLiteral("labonly123"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Locked Lab"), QStringLiteral("AUTHENTICATION_FAILED") }));
    QVERIFY(log.contains(QStringLiteral("[WiFi] Authentication failure detected!")));
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
}

void TestWifiManager::joinTimesOut()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 5000;
    m.setTiming(t);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Nowhere"), QStringLiteral("password1"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Nowhere"), QStringLiteral("Connection timeout") }));
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
    QCOMPARE(m.waitForConnection(QStringLiteral("Nowhere"), 0).connected, false);
}

void TestWifiManager::joinKeepsToItsDeadline()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // The supplicant does not answer the join's RECONFIGURE, and the reply wait alone would last
    // ten minutes: the join's deadline ends it.
    ReplyTimeout longWait(600000);
    QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD RECONFIGURE")), QStringLiteral("OK\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 5000;
    m.setTiming(t);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Clinic-5G"), QStringLiteral("Command timeout") }));
    // Nothing of it stays in the configuration, although the deadline has passed.
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
    QCOMPARE(supplicant.command(QStringLiteral("SIM_RELEASE")), QStringLiteral("OK\n"));
}

void TestWifiManager::endStopsTheWorkAtOnce()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // A supplicant that has stopped answering, and a reply wait of a minute for what has no
    // deadline (a status check, the monitor's leave), which the manager's end waited for.
    ReplyTimeout longWait(60000);
    LogCapture log;
    auto m = std::make_unique<WiFiManager>(QStringLiteral("wlan0"));
    QVERIFY(m->usesControlSocket());
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 600000;
    m->setTiming(t);
    QCOMPARE(::kill(pid_t(supplicant.processId()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid_t(supplicant.processId()), SIGCONT); });
    QSignalSpy finished(m.get(), &WiFiManager::connectAsyncFinished);
    m->checkStatus();
    m->connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    // The join waits for its first command's reply.
    QVERIFY(QTest::qWaitFor([&] { return log.contains("Connecting to network: \"Clinic-5G\""); }, waitMs));
    // The end: every wait ends now, far within the reply waits.
    QElapsedTimer ending;
    ending.start();
    m.reset();
    QVERIFY2(ending.elapsed() < waitMs, qPrintable(QString::number(ending.elapsed())));
    QVERIFY(log.contains("[WiFiManager] Ending during a join"));
    QVERIFY(!log.contains("[WiFiManager] Wi-Fi work still running at shutdown"));
    QVERIFY(!log.contains("[WpaCtrl] No reply in time"));
    QCOMPARE(finished.count(), 0);
}

void TestWifiManager::failedJoinReportsBeforeItsRemoval_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    // The join's deadline: short only where the join is meant to run out of time (a few seconds
    // all the same, so that its steps before the wait end within it on a busy machine); an outcome
    // that the supplicant gives keeps the whole default time to come.
    QTest::addColumn<int>("joinTimeoutMs");
    const int usual = WiFiManager::Timing().joinTimeoutMs;
    QTest::newRow("wrong password") << "Clinic-5G"
                                    << "not-the-key"
                                    << "AUTHENTICATION_FAILED" << usual;
    QTest::newRow("passphrase refused") << "Clinic-5G"
                                        << "short"
                                        << "Command returned FAIL" << usual;
    QTest::newRow("network never comes") << "Nowhere"
                                         << "password1"
                                         << "Connection timeout" << 5000;
}

void TestWifiManager::failedJoinReportsBeforeItsRemoval()
{
    QFETCH(QString, ssid);
    QFETCH(QString, password);
    QFETCH(QString, error);
    QFETCH(int, joinTimeoutMs);
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // The supplicant is slow to remove the failed network: ten minutes.
    ReplyTimeout longWait(600000);
    QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD REMOVE_NETWORK")), QStringLiteral("OK\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = joinTimeoutMs;
    m.setTiming(t);
    // Whatever happens, the held reply goes before the manager does.
    const auto releaseHeld
        = qScopeGuard([&supplicant] { supplicant.command(QStringLiteral("SIM_RELEASE")); });
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(ssid, password, WPA2);
    // The page learns the outcome in time all the same.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { false, ssid, error }));
    // Then the network goes, once the supplicant answers (FAIL until the REMOVE_NETWORK is held).
    bool released = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        released || (released = supplicant.command(QStringLiteral("SIM_RELEASE")) == QLatin1String("OK\n")),
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
}

void TestWifiManager::failedStepRemovesNetwork()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    // Too short for WPA: the supplicant answers FAIL to the passphrase.
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("short"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Clinic-5G"), QStringLiteral("Command returned FAIL") }));
    QTRY_VERIFY_WITH_TIMEOUT(savedList(m).isEmpty(), waitMs);
    QVERIFY(!log.contains(QStringLiteral("short")));

    // A passphrase that could break the configuration file is refused before anything is added.
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("two\nlines!"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, waitMs);
    QCOMPARE(finished.at(1).at(2).toString(), QStringLiteral("Invalid passphrase"));
    QCOMPARE(supplicant.command(QStringLiteral("ADD_NETWORK")).trimmed(), QStringLiteral("1"));
}

void TestWifiManager::rejoinAndForget()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    QSignalSpy established(&m, &WiFiManager::connectionEstablished);
    m.connectToNetworkAsync(QStringLiteral("Clinic Guest"), QString(), Open);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(established.count() >= 1, waitMs);
    QCOMPARE(supplicant.command(QStringLiteral("GET_NETWORK 0 key_mgmt")), QStringLiteral("NONE"));
    QCOMPARE(supplicant.command(QStringLiteral("GET_NETWORK 0 psk")), QStringLiteral("FAIL\n"));

    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, waitMs);
    QVERIFY(finished.at(1).at(0).toBool());

    // Back to the saved guest network, then forget it.
    const int guest = 0;
    m.selectNetworkAsync(guest);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, waitMs);
    QCOMPARE(finished.at(2), (QVariantList { true, QStringLiteral("Clinic Guest"), QString() }));
    QCOMPARE(supplicant.command(QStringLiteral("GET_NETWORK 0 priority")), QStringLiteral("10"));
    QCOMPARE(supplicant.command(QStringLiteral("GET_NETWORK 1 priority")), QStringLiteral("1"));

    // Each switch of network went through a disconnection; forgetting the current one is another.
    QTRY_VERIFY_WITH_TIMEOUT(m.isConnected(), waitMs);
    const int lostBefore = lost.count();
    QVERIFY(m.removeNetwork(guest).ok());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), lostBefore + 1, waitMs);
    QCOMPARE(savedList(m).size(), 1);
    QCOMPARE(m.removeNetwork(42).code, int(CommandFailed));
}

void TestWifiManager::dropDuringAddressFetch()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    // The DHCP client runs until the test lets it end (or a minute has passed).
    const QByteArray release = root.path(QStringLiteral("/calls/udhcpc.release")).toLocal8Bit();
    const QByteArray done = root.path(QStringLiteral("/calls/udhcpc.done")).toLocal8Bit();
    QVERIFY(scriptProgram(root, QStringLiteral("udhcpc"),
                          "i=0; while [ ! -e '" + release
                              + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                "touch '"
                              + done + "'\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    QSignalSpy established(&m, &WiFiManager::connectionEstablished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(scriptCalls(root, QStringLiteral("udhcpc")).size(), 1, waitMs);

    // The link drops while the address is fetched after the connected event: reported at once.
    supplicant.command(QStringLiteral("SIM_DROP"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, waitMs);

    QVERIFY(QFile(QString::fromLocal8Bit(release)).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromLocal8Bit(done)), waitMs);
    // The fetch that ended after the drop announces no link, and later checks report the drop no
    // second time.
    const int before = status.count();
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), status.count() >= before + 3), waitMs);
    QVERIFY(!status.last().at(0).value<WiFiStatus>().connected);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(established.count(), 0);
}

void TestWifiManager::eventBurst()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    QSignalSpy scanned(&m, &WiFiManager::scanCompleted);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    QCOMPARE(supplicant.command(QStringLiteral("SIM_BURST 200")), QStringLiteral("OK\n"));
    QTRY_COMPARE_WITH_TIMEOUT(scanned.count(), 200, waitMs);
    // An access point named like an event is no event.
    supplicant.command(
        QStringLiteral("SIM_EVENT <3>Trying to associate with SSID 'CTRL-EVENT-SCAN-RESULTS'"));
    supplicant.command(QStringLiteral("SIM_EVENT <2>CTRL-EVENT-SCAN-RESULTS "));
    QTRY_COMPARE_WITH_TIMEOUT(scanned.count(), 201, waitMs);
    QCOMPARE(lost.count(), 0);
}

void TestWifiManager::linkWatching()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy established(&m, &WiFiManager::connectionEstablished);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, waitMs);
    QVERIFY(!status.at(0).at(0).value<WiFiStatus>().connected);
    QCOMPARE(established.count(), 0);

    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    // The supplicant's connected event announces the link once.
    QTRY_COMPARE_WITH_TIMEOUT(established.count(), 1, waitMs);
    QCOMPARE(established.at(0).at(0).toString(), QStringLiteral("Clinic-5G"));

    supplicant.command(QStringLiteral("SIM_DROP"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, waitMs);
    const int before = status.count();
    m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), before + 1, waitMs);
    QCOMPARE(lost.count(), 1);
}

void TestWifiManager::lateReplyStaysBehind()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    const int id = savedList(m).value(0).networkId;

    // SAVE_CONFIG gets no answer in time; its "OK" comes after the manager has given up on it.
    ReplyTimeout shortWait(2000);
    QCOMPARE(supplicant.command(QStringLiteral("SIM_HOLD SAVE_CONFIG")), QStringLiteral("OK\n"));
    const WifiCommandResult selected = m.selectNetwork(id);
    QCOMPARE(selected.code, int(Timeout));
    QCOMPARE(supplicant.command(QStringLiteral("SIM_RELEASE")), QStringLiteral("OK\n"));

    // Every later command reads its own answer.
    const WifiCommandResult status = m.getStatus();
    QVERIFY2(status.ok(), qPrintable(status.message));
    QVERIFY(status.value.value<WiFiStatus>().connected);
    QCOMPARE(status.value.value<WiFiStatus>().ssid, QStringLiteral("Clinic-5G"));
    const WiFiNetworkList saved = savedList(m);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ssid, QStringLiteral("Clinic-5G"));
    QCOMPARE(m.signalPoll().value.toInt(), -42);
}

void TestWifiManager::supplicantRestart()
{
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    QSignalSpy scanned(&m, &WiFiManager::scanCompleted);
    m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m.isConnected(), waitMs);

    // While the supplicant is away, commands go to wpa_cli.
    supplicant.stop();
    QVERIFY(!m.getStatus().ok());
    QVERIFY(root.calls(QStringLiteral("wpa_cli")).contains(QStringLiteral("wpa_cli -i wlan0 status")));
    QCOMPARE(log.count(QStringLiteral("[WpaCtrl] Supplicant connection lost, reconnecting:")), 1);

    // It comes back (and rejoins the saved network): the next status check reaches it.
    QVERIFY(supplicant.start());
    QTRY_VERIFY_WITH_TIMEOUT(parseStatus(supplicant.command(QStringLiteral("STATUS"))).connected, waitMs);
    const int wpaCliCalls = root.calls(QStringLiteral("wpa_cli")).size();
    const int before = status.count();
    m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), before + 1, waitMs);
    const WiFiStatus back = status.last().at(0).value<WiFiStatus>();
    QVERIFY(back.connected);
    QCOMPARE(back.ssid, QStringLiteral("Clinic-5G"));
    QCOMPARE(root.calls(QStringLiteral("wpa_cli")).size(), wpaCliCalls);

    // Its events arrive again.
    const int lostBefore = lost.count();
    supplicant.command(QStringLiteral("SIM_DROP"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), lostBefore + 1, waitMs);
    const int scansBefore = scanned.count();
    QVERIFY(m.requestScan().ok());
    QTRY_VERIFY_WITH_TIMEOUT(scanned.count() > scansBefore, waitMs);
    QCOMPARE(root.calls(QStringLiteral("wpa_cli")).size(), wpaCliCalls);
}

void TestWifiManager::fallbackWithoutSocket()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // wpa_cli answers like the real one; the arguments reach it exactly as given, no shell between.
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  add_network) echo 7 ;;
  status) printf 'wpa_state=COMPLETED\nssid=$(touch pwned) x\nip_address=10.1.2.3\n' ;;
  signal_poll) printf 'RSSI=-61\n' ;;
  list_networks) printf 'network id / ssid / bssid / flags\n7\t$(touch pwned) x\tany\t[CURRENT]\n' ;;
  *) echo OK ;;
esac
)"));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QVERIFY(!m.usesControlSocket());
    QCOMPARE(log.count(QStringLiteral("[WiFiManager] Failed to open socket, falling back to wpa_cli")), 1);

    const QString ssid = QStringLiteral("$(touch pwned) x");
    const QString password = QStringLiteral("it's \"$HOME\" `id`");
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(ssid, password, WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, ssid, QString() }));

    const QList<QStringList> calls = scriptCalls(root, QStringLiteral("wpa_cli"));
    const QString prefix = QStringLiteral("-i wlan0 ");
    QStringList joined;
    for (const QStringList &c : calls)
        joined << c.join(QLatin1Char(' '));
    QVERIFY(joined.contains(prefix + QStringLiteral("set_network 7 ssid ") + ssidValue(ssid)));
    QVERIFY(calls.contains(QStringList { "-i", "wlan0", "set_network", "7", "psk", "\"" + password + "\"" }));
    QVERIFY(joined.contains(prefix + QStringLiteral("set_network 7 key_mgmt WPA-PSK")));
    QVERIFY(joined.contains(prefix + QStringLiteral("set_network 7 priority 10")));
    QVERIFY(joined.contains(prefix + QStringLiteral("reconfigure")));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(root.path(QStringLiteral("/pwned"))));
    QVERIFY(root.calls(QStringLiteral("ifconfig")).contains(QStringLiteral("ifconfig wlan0 0.0.0.0")));
    QVERIFY(!log.contains(password));
}

void TestWifiManager::cliFailIsFailure()
{
    TempDeviceRoot root;
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  add_network) echo 3 ;;
  enable_network) echo FAIL ;;
  scan) echo FAIL ;;
  remove_network) [ "$4" = 3 ] && echo OK || exit 1 ;;
  *) echo OK ;;
esac
)"));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    const QString password = QStringLiteral("secret-pass-42");
    m.connectToNetworkAsync(QStringLiteral("Clinic"), password, WPA2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0),
             (QVariantList { false, QStringLiteral("Clinic"), QStringLiteral("Command returned FAIL") }));
    // The network added for the failed join is removed and the removal saved (after the outcome).
    QTRY_VERIFY_WITH_TIMEOUT(scriptCalls(root, QStringLiteral("wpa_cli"))
                                 .contains(QStringList { "-i", "wlan0", "remove_network", "3" }),
                             waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(scriptCalls(root, QStringLiteral("wpa_cli")).last(),
                              (QStringList { "-i", "wlan0", "save_config" }), waitMs);
    QCOMPARE(m.requestScan().code, int(CommandFailed));
    const WifiCommandResult removed = m.removeNetwork(9);
    QCOMPARE(removed.code, int(CommandFailed));
    QCOMPARE(removed.message,
             QStringLiteral("Command failed with exit code 1: wpa_cli -i wlan0 remove_network 9"));
    QVERIFY(!log.contains(password));
}

void TestWifiManager::failureTellsTheErrorsAfterANul()
{
    TempDeviceRoot root;
    QVERIFY(
        scriptProgram(root, QStringLiteral("wpa_cli"), "printf 'FAIL\\000: no network 9\\n' >&2\nexit 1\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    m.setTiming(fastTiming());
    const WifiCommandResult removed = m.removeNetwork(9);
    QCOMPARE(removed.code, int(CommandFailed));
    QCOMPARE(
        removed.message,
        QStringLiteral("Command failed with exit code 1: wpa_cli -i wlan0 remove_network 9, stderr: FAIL")
            + QChar(0) + QStringLiteral(": no network 9\n"));
}

// A NUL in wpa_cli's output ends neither the list nor the name it is in: the network after it is
// listed, and the name with the NUL is shown up to it but kept whole as the network's bytes.
void TestWifiManager::scanListReadPastANul()
{
    TempDeviceRoot root;
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  scan_results)
    printf 'bssid / frequency / signal level / flags / ssid\n'
    printf '02:00:00:00:00:01\t2412\t-70\t[ESS]\tHall\000way\n'
    printf '02:00:00:00:00:02\t2437\t-40\t[WPA2-PSK-CCMP][ESS]\tClinic\n' ;;
  list_networks) printf 'network id / ssid / bssid / flags\n4\tClinic\tany\t\n' ;;
esac
)"));
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(!m.usesControlSocket());
    const WifiCommandResult r = m.getScanResults();
    QVERIFY(r.ok());
    const WiFiNetworkList networks = r.value.value<WiFiNetworkList>();
    QStringList got;
    for (const WiFiNetwork &n : networks)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(n.ssid)
                   .arg(n.signalLevel)
                   .arg(int(n.security))
                   .arg(n.networkId);
    QCOMPARE(got, (QStringList { "Clinic -40 3 4", "Hall -70 0 -1" }));
    QCOMPARE(networks.at(1).ssidBytes, QByteArray("Hall\0way", 8));
}

void TestWifiManager::statusChecksNeverOverlap()
{
    TempDeviceRoot root;
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), "sleep 1\nprintf 'wpa_state=DISCONNECTED\\n'\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    for (int i = 0; i < 5; ++i)
        m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, waitMs);
    QCOMPARE(scriptCalls(root, QStringLiteral("wpa_cli")).size(), 1);
    // Once it has finished, a tick checks again; the ticks during that check are skipped too.
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), scriptCalls(root, QStringLiteral("wpa_cli")).size() == 2),
                             waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, waitMs);
    QCOMPARE(scriptCalls(root, QStringLiteral("wpa_cli")).size(), 2);
}

void TestWifiManager::dhcpIsBounded()
{
    TempDeviceRoot root;
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  status) printf 'wpa_state=COMPLETED\nssid=Clinic\n' ;;
  signal_poll) printf 'RSSI=-50\n' ;;
esac
)"));
    QVERIFY(scriptProgram(root, QStringLiteral("udhcpc"), "exec sleep 60\n"));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.dhcpRunMs = 300;
    m.setTiming(t);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy established(&m, &WiFiManager::connectionEstablished);
    m.checkStatus();
    // The link is announced before its address is fetched.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, waitMs);
    QCOMPARE(established.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Command timeout: udhcpc -i wlan0 -q -n -t 4 -T 3")),
                             waitMs);
    QVERIFY(log.contains(QStringLiteral("[WiFi] Triggering DHCP (ssidChanged=false, ipEmpty=true)")));
    // The run is ended at its bound whether or not the stand-in got as far as noting its call: on a
    // crowded machine its shell may not start within 300 ms.
    QVERIFY(scriptCalls(root, QStringLiteral("udhcpc")).size() <= 1);
    // The next check tries again.
    QTRY_VERIFY_WITH_TIMEOUT(
        (m.checkStatus(), log.count(QStringLiteral("Command timeout: udhcpc -i wlan0 -q -n -t 4 -T 3")) >= 2),
        waitMs);
    QVERIFY(scriptCalls(root, QStringLiteral("udhcpc")).size() <= 2);
    QVERIFY(status.count() >= 2);
    QCOMPARE(established.count(), 1);
}

void TestWifiManager::slowStartIsWaitedFor()
{
    // On a busy device wpa_cli can take seconds to start: its start is waited for within the
    // command's run limit. Here its exec waits in the kernel for 3 s.
    TempDeviceRoot root;
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), "echo OK\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.commandRunMs = 60000;
    m.setTiming(t);
    ExecHold hold(root.path(QStringLiteral("/bin/wpa_cli")), 3000);
    QVERIFY(hold.isHeld());
    const WifiCommandResult scan = m.requestScan();
    QVERIFY2(scan.ok(), qPrintable(scan.message));
    QCOMPARE(scriptCalls(root, QStringLiteral("wpa_cli")),
             (QList<QStringList> { { "-i", "wlan0", "scan" } }));
}

void TestWifiManager::programThatCannotRunFailsAtOnce()
{
    // Found, but it cannot run: a failed start, told at once, not a run that timed out.
    TempDeviceRoot root;
    QVERIFY(root.write(QStringLiteral("/bin/wpa_cli"), "#!/no/such/interpreter\n"));
    QVERIFY(QFile::setPermissions(root.path(QStringLiteral("/bin/wpa_cli")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.commandRunMs = 600000;
    m.setTiming(t);
    const WifiCommandResult scan = m.requestScan();
    QCOMPARE(scan.code, int(ProcessError));
    QVERIFY2(
        scan.message.startsWith(QStringLiteral("Failed to start command: wpa_cli -i wlan0 scan, error: ")),
        qPrintable(scan.message));
}

void TestWifiManager::joinEndsADhcpRunStillStarting()
{
    TempDeviceRoot root;
    // The link is up without an address, so a check runs DHCP; udhcpc's start waits 40 s.
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  status) printf 'wpa_state=COMPLETED\nssid=Clinic\n' ;;
  signal_poll) printf 'RSSI=-50\n' ;;
  add_network) echo 1 ;;
  *) echo OK ;;
esac
)"));
    QVERIFY(scriptProgram(root, QStringLiteral("udhcpc"), "exit 0\n"));
    ExecHold hold(root.path(QStringLiteral("/bin/udhcpc")), 40000);
    QVERIFY(hold.isHeld());
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 2000;
    t.dhcpRunMs = 600000;
    m.setTiming(t);
    m.checkStatus();
    QVERIFY(hold.waitForWaitingStart(waitMs));

    // A join ends the run while its start still waits, and goes on at once.
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.connectToNetworkAsync(QStringLiteral("Lobby"), QString(), Open);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Command stopped: udhcpc -i wlan0 -q -n -t 4 -T 3")),
                             waitMs);
    QVERIFY(hold.stillHolds());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(hold.stillHolds());
    QCOMPARE(scriptCalls(root, QStringLiteral("udhcpc")).size(), 0);
}

void TestWifiManager::noDhcpRunDuringAJoin()
{
    TempDeviceRoot root;
    // The link is up without an address, on calls/ssid (Clinic until the test writes Lobby there).
    const QByteArray calls = root.path(QStringLiteral("/calls")).toLocal8Bit();
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), "d='" + calls + R"sh('
case "$3" in
  status) printf 'wpa_state=COMPLETED\nssid=%s\n' "$(cat "$d/ssid" 2>/dev/null || echo Clinic)" ;;
  signal_poll) printf 'RSSI=-50\n' ;;
  add_network) echo 1 ;;
  *) echo OK ;;
esac
)sh"));
    // No lease comes: udhcpc goes on until it is ended (or a minute has passed).
    QVERIFY(scriptProgram(root, QStringLiteral("udhcpc"),
                          "i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 600000;
    t.dhcpRunMs = 600000;
    m.setTiming(t);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);

    // While a join waits for its network, checks find the link without an address and leave it.
    m.connectToNetworkAsync(QStringLiteral("Lobby"), QString(), Open);
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), status.count() >= 3), waitMs);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(scriptCalls(root, QStringLiteral("udhcpc")).size(), 0);

    // Its network comes: once the join is over, a check runs DHCP.
    QVERIFY(root.write(QStringLiteral("/calls/ssid"), "Lobby\n"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, QStringLiteral("Lobby"), QString() }));
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), scriptCalls(root, QStringLiteral("udhcpc")).size() == 1),
                             waitMs);
}

void TestWifiManager::linkUpWhileAJoinReconfigures_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("heldRelease"); // the join's address release that waits for the test
    QTest::newRow("new network") << false << 2;
    QTest::newRow("saved network") << true << 1;
}

void TestWifiManager::linkUpWhileAJoinReconfigures()
{
    QFETCH(bool, saved);
    QFETCH(int, heldRelease);
    TempDeviceRoot root;
    StandInSupplicant supplicant;
    QVERIFY(supplicant.isReady());
    if (saved) {
        // Saved but not enabled, so that the supplicant does not join it by itself.
        for (const char *c : { "ADD_NETWORK", "SET_NETWORK 0 ssid \"Clinic-5G\"",
                               "SET_NETWORK 0 psk \"screening2024\"", "SET_NETWORK 0 key_mgmt WPA-PSK" })
            QVERIFY(!supplicant.command(QLatin1String(c)).startsWith(QLatin1String("FAIL")));
    }
    // The join's address release in selectNetwork (after the network was added, before the join
    // enables it) waits until the test lets it go on.
    const QByteArray calls = root.path(QStringLiteral("/calls")).toLocal8Bit();
    QVERIFY(scriptProgram(root, QStringLiteral("ifconfig"),
                          "if [ \"$(grep -c -- '^--$' \"$log\")\" = " + QByteArray::number(heldRelease)
                              + " ]; then\n  touch '" + calls + "/ifconfig.held'\n  i=0\n  while [ ! -e '"
                              + calls
                              + "/ifconfig.go' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done\nfi\n"));
    QVERIFY(scriptProgram(root, QStringLiteral("udhcpc"), "exit 0\n"));
    WiFiManager m(QStringLiteral("wlan0"));
    WiFiManager::Timing t = fastTiming();
    // The join waits for the test alone.
    t.joinTimeoutMs = 600000;
    t.commandRunMs = 600000;
    m.setTiming(t);
    QSignalSpy established(&m, &WiFiManager::connectionEstablished);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    if (saved)
        m.selectNetworkAsync(0);
    else
        m.connectToNetworkAsync(QStringLiteral("Clinic-5G"), QStringLiteral("screening2024"), WPA2);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.path(QStringLiteral("/calls/ifconfig.held"))), waitMs);
    QVERIFY(supplicant.command(QStringLiteral("LIST_NETWORKS")).contains(QStringLiteral("0\tClinic-5G")));

    // The supplicant tries the network before the join has reconfigured it, and the link comes up:
    // its connected event's work is done while the join still hands the address over.
    QCOMPARE(supplicant.command(QStringLiteral("ENABLE_NETWORK all")), QStringLiteral("OK\n"));
    QTRY_COMPARE_WITH_TIMEOUT(established.count(), 1, waitMs);
    QCOMPARE(established.at(0).at(0).toString(), QStringLiteral("Clinic-5G"));
    QCOMPARE(scriptCalls(root, QStringLiteral("udhcpc")).size(), 0);

    // Once the join has reconfigured the supplicant, that link gets its address.
    QVERIFY(root.write(QStringLiteral("/calls/ifconfig.go"), QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(finished.at(0), (QVariantList { true, QStringLiteral("Clinic-5G"), QString() }));
    QTRY_COMPARE_WITH_TIMEOUT(scriptCalls(root, QStringLiteral("udhcpc")).size(), 1, waitMs);
}

void TestWifiManager::otherRepliesAreNoStatus()
{
    TempDeviceRoot root;
    // Each status call prints the next reply file, the last one from then on.
    const QByteArray dir = root.path(QStringLiteral("/calls")).toLocal8Bit();
    QVERIFY(scriptProgram(
        root, QStringLiteral("wpa_cli"),
        "d='" + dir
            + "'\n"
              "case \"$3\" in\n"
              "  status) n=$(($(cat \"$d/n\" 2>/dev/null || echo 0) + 1)); echo $n > \"$d/n\"\n"
              "    if [ -e \"$d/reply.$n\" ]; then cat \"$d/reply.$n\"; else cat \"$d/reply.last\"; fi ;;\n"
              "  signal_poll) printf 'RSSI=-50\\n' ;;\n"
              "esac\n"));
    const QByteArray up = "wpa_state=COMPLETED\nssid=Clinic\nip_address=10.0.0.2\n";
    // The answers to other commands, as a late reply would bring them.
    const QList<QByteArray> replies { up, "OK\n", "network id / ssid / bssid / flags\n", QByteArray() };
    for (int i = 0; i < replies.size(); ++i)
        QVERIFY(root.write(QStringLiteral("/calls/reply.%1").arg(i + 1), replies[i]));
    QVERIFY(root.write(QStringLiteral("/calls/reply.last"), up));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy lost(&m, &WiFiManager::connectionLost);
    m.checkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, waitMs);
    QVERIFY(m.isConnected());

    // Checks run one after another: the next status delivered comes after the three others.
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), status.count() >= 2), waitMs);
    QCOMPARE(lost.count(), 0);
    QVERIFY(m.isConnected());
    QCOMPARE(log.count(QStringLiteral("[WiFi] Not a status reply:")), 3);

    // A status that says the link is down does take it down.
    QVERIFY(root.write(QStringLiteral("/calls/reply.last"), "wpa_state=DISCONNECTED\n"));
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), lost.count() == 1), waitMs);
    QVERIFY(!m.isConnected());
}

// A DHCP run of a status check is under way when a join is requested, and status checks go on
// beside the join: wpa_cli runs one at a time, and so do the address programs (the join's release
// of the address waits until the DHCP run it stopped has ended).
void TestWifiManager::programsOfAKindRunOneAtATime()
{
    TempDeviceRoot root;
    const QByteArray calls = root.path(QStringLiteral("/calls")).toLocal8Bit();
    // The link is up without an address on Clinic, then on Lobby with one once the join has
    // reconfigured the supplicant.
    QVERIFY(scriptProgram(root, QStringLiteral("wpa_cli"), runsAlone(root, "wpa", "wpa_cli") + R"sh(
case "$3" in
  status) if [ -e "$d/joined" ]; then printf 'wpa_state=COMPLETED\nssid=Lobby\nip_address=10.0.0.7\n'
          else printf 'wpa_state=COMPLETED\nssid=Clinic\n'; fi ;;
  signal_poll) printf 'RSSI=-50\n' ;;
  add_network) echo 1 ;;
  list_networks) printf 'network id / ssid / bssid / flags\n1\tLobby\tany\t\n' ;;
  reconfigure) : > "$d/joined"; echo OK ;;
  *) echo OK ;;
esac
)sh"));
    QVERIFY(scriptProgram(root, QStringLiteral("ifconfig"), runsAlone(root, "address", "udhcpc|ifconfig")));
    // The first DHCP run gets no lease and goes on until it is ended; SIGTERM ends it a moment later.
    QVERIFY(
        scriptProgram(root, QStringLiteral("udhcpc"), runsAlone(root, "address", "udhcpc|ifconfig") + R"sh(
if [ ! -e "$d/udhcpc.first" ]; then
  : > "$d/udhcpc.first"
  trap 'sleep 0.2; exit 0' TERM
  i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done
fi
)sh"));
    LogCapture log;
    WiFiManager m(QStringLiteral("wlan0"));
    QVERIFY(!m.usesControlSocket());
    WiFiManager::Timing t = fastTiming();
    t.joinTimeoutMs = 600000;
    t.commandRunMs = 600000;
    t.dhcpRunMs = 600000;
    m.setTiming(t);
    QSignalSpy status(&m, &WiFiManager::statusChanged);
    QSignalSpy finished(&m, &WiFiManager::connectAsyncFinished);
    m.checkStatus();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromLocal8Bit(calls + "/udhcpc.first")), waitMs);

    m.connectToNetworkAsync(QStringLiteral("Lobby"), QString(), Open);
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), finished.count() == 1), 60000);
    QCOMPARE(finished.at(0), (QVariantList { true, QStringLiteral("Lobby"), QString() }));
    const int before = status.count();
    QTRY_VERIFY_WITH_TIMEOUT((m.checkStatus(), status.count() > before), waitMs);
    const QByteArray overlaps = root.read(QStringLiteral("/calls/overlaps"));
    QVERIFY2(overlaps.isEmpty(), overlaps.constData());
    QVERIFY(log.contains(QStringLiteral("Command stopped: udhcpc -i wlan0")));
    // The join released the address twice (a check after it may have done so once more).
    QVERIFY(scriptCalls(root, QStringLiteral("ifconfig")).size() >= 2);
    QVERIFY(scriptCalls(root, QStringLiteral("wpa_cli")).size() > 12);
}

QTEST_GUILESS_MAIN(TestWifiManager)
#include "tst_wifimanager.moc"
