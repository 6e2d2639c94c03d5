// The control socket client and the supplicant client against a peer socket in the test process.
#include "clock.h"
#include "ctrlpeer.h"
#include "tempdeviceroot.h"
#include "wpactrl.h"
#include "wpactrlclient.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>

namespace {

// Peer handler that answers every command with the single datagram "OK\n"; a handler returns the
// datagrams the peer sends back for one command, in order, and an empty list means no answer at
// all.
QList<QByteArray> okHandler(const QByteArray &)
{
    return { "OK\n" };
}

// Lists the local socket files that wpa_ctrl_open binds for this process, named
// wpa_ctrl_<pid>-<counter> in /tmp; QDir::System is needed because Qt lists sockets only under
// that filter.
QStringList localSocketFiles()
{
    return QDir(QStringLiteral("/tmp"))
        .entryList({ QStringLiteral("wpa_ctrl_%1-*").arg(getpid()) }, QDir::System | QDir::Files);
}

// The unsolicited messages wpa_ctrl_request passed to collect(); init() clears it, so each test
// sees only its own.
QStringList collected;
// Reads msg as a zero-terminated UTF-8 string; the length argument is not used.
void collect(char *msg, size_t)
{
    collected << QString::fromUtf8(msg);
}

// Sends command and returns the reply cut to the length wpa_ctrl_request reports, or an empty
// array when *result is not 0; for example PING answered with "OK\n" into the default 64 bytes
// sets length to 3 and returns "OK\n".
QByteArray request(wpa_ctrl *ctrl, const QByteArray &command, int *result, size_t capacity = 64)
{
    // length goes in as the buffer's capacity and comes back as the reply's size.
    QByteArray reply(int(capacity), '\0');
    size_t length = capacity;
    *result
        = wpa_ctrl_request(ctrl, command.constData(), size_t(command.size()), reply.data(), &length, collect);
    return *result == 0 ? reply.left(int(length)) : QByteArray();
}

} // namespace

class TestWpaCtrl : public QObject
{
    Q_OBJECT
private slots:
    // Events from one test must not be counted in the next.
    void init() { collected.clear(); }
    // Several tests shorten or lengthen the reply time-out; putting back 10000 ms here keeps their
    // value from reaching the next test.
    void cleanup() { wpactrl_testing::setReplyTimeoutMs(10000); }

    void openAndClose();
    void pathLengths();
    void staleLocalFile();
    void eventsBeforeReply();
    void replyTimeout();
    void attachReplies_data();
    void attachReplies();
    void fullCapacity();
    void pendingAndRecv();
    void writeAllToPipe();

    void clientCommands();
    void clientEvents();
    void clientBurstInOrder();
    void clientAfterSupplicantRestart();
    void timedCommandCountsItsWaitForTheConnection();
    void abortEndsTheCommandInFlight();
    void abortEndsTheMonitorsReattach();
};

// Null and missing paths fail; a good open binds exactly one local socket file with a non-blocking
// descriptor, a PING works, and closing removes that file again, while closing null is harmless.
void TestWpaCtrl::openAndClose()
{
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")), okHandler);
    QVERIFY(peer.isValid());
    QVERIFY(!wpa_ctrl_open(nullptr));
    QVERIFY(!wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("missing")))));
    // Taken after the failed opens, so other files of this process do not disturb the counts
    // below.
    const QStringList before = localSocketFiles();
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(ctrl);
    QCOMPARE(localSocketFiles().size(), before.size() + 1);
    // The descriptor is expected in non-blocking mode.
    QVERIFY(fcntl(wpa_ctrl_get_fd(ctrl), F_GETFL) & O_NONBLOCK);
    int r = 0;
    QCOMPARE(request(ctrl, "PING", &r), QByteArray("OK\n"));
    QCOMPARE(r, 0);
    wpa_ctrl_close(ctrl);
    wpa_ctrl_close(nullptr);
    QCOMPARE(localSocketFiles(), before);
}

// A socket path of 107 bytes still opens and one of 108 is refused; on Linux sun_path holds 108
// bytes, so 107 is the longest that leaves room for the terminating zero.
void TestWpaCtrl::pathLengths()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    // Pads with 'p' up to exactly 107 characters, e.g. a 20-character base gets 87 of them.
    const QString path107 = base + QString(107 - base.size(), QLatin1Char('p'));
    // Checked in bytes, since a temporary path with multibyte characters would make the encoded
    // length differ.
    QCOMPARE(path107.toLocal8Bit().size(), 107);
    CtrlPeer peer(path107, okHandler);
    QVERIFY(peer.isValid());
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(path107));
    QVERIFY(ctrl);
    wpa_ctrl_close(ctrl);

    const QStringList before = localSocketFiles();
    QVERIFY(!wpa_ctrl_open(qPrintable(path107 + QLatin1Char('p'))));
    // The refused open must leave no local socket file behind.
    QCOMPARE(localSocketFiles(), before);
}

// A leftover socket file at the name the next open would use must be taken over, not skipped, and
// removed on close.
void TestWpaCtrl::staleLocalFile()
{
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")), okHandler);
    wpa_ctrl *probe = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(probe);
    // The probe's own local name reveals the counter the library appends.
    const QString used = QString::fromLocal8Bit(probe->local.sun_path);
    wpa_ctrl_close(probe);
    // The number after the last '-', e.g. "/tmp/wpa_ctrl_4242-3" gives 3, so the stale file below
    // ends in "-4".
    const int counter = used.section(QLatin1Char('-'), -1).toInt();

    // A socket file of the next name, left behind as by a crashed process with the same id.
    const QByteArray stale
        = QStringLiteral("/tmp/wpa_ctrl_%1-%2").arg(getpid()).arg(counter + 1).toLocal8Bit();
    // Binding a datagram socket creates the file; closing the descriptor leaves the file in place,
    // as a crashed process would.
    const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path, stale.constData(), size_t(stale.size()) + 1);
    QCOMPARE(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    close(s);
    QVERIFY(QFile::exists(QString::fromLocal8Bit(stale)));

    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(ctrl);
    // The new connection reuses exactly the stale name.
    QCOMPARE(QByteArray(ctrl->local.sun_path), stale);
    int r = 0;
    QCOMPARE(request(ctrl, "PING", &r), QByteArray("OK\n"));
    wpa_ctrl_close(ctrl);
    // Closing unlinks the local file.
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(stale)));
}

// Datagrams that arrive before the reply and begin with '<' go to the callback in order; the last
// one is returned as the reply.
void TestWpaCtrl::eventsBeforeReply()
{
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")), [](const QByteArray &) {
        return QList<QByteArray> { "<3>CTRL-EVENT-ONE", "<2>CTRL-EVENT-TWO x", "PONG\n" };
    });
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(ctrl);
    // -9 as a start value shows if the result were left untouched.
    int r = -9;
    QCOMPARE(request(ctrl, "PING", &r), QByteArray("PONG\n"));
    QCOMPARE(r, 0);
    QCOMPARE(collected, (QStringList { "<3>CTRL-EVENT-ONE", "<2>CTRL-EVENT-TWO x" }));
    wpa_ctrl_close(ctrl);
}

// The peer never answers; with a 200 ms time-out the request gives up with -2 instead of hanging.
void TestWpaCtrl::replyTimeout()
{
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")),
                  [](const QByteArray &) { return QList<QByteArray>(); });
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(ctrl);
    wpactrl_testing::setReplyTimeoutMs(200);
    int r = 0;
    request(ctrl, "PING", &r);
    QCOMPARE(r, -2);
    wpa_ctrl_close(ctrl);
}

// Only a reply of exactly "OK\n" counts as success for ATTACH and DETACH; a missing line feed,
// FAIL, or text after the line all give -1.
void TestWpaCtrl::attachReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::newRow("OK and line feed") << QByteArray("OK\n") << 0;
    QTest::newRow("OK alone") << QByteArray("OK") << -1;
    QTest::newRow("FAIL") << QByteArray("FAIL\n") << -1;
    QTest::newRow("OK and more") << QByteArray("OK\nx") << -1;
}

void TestWpaCtrl::attachReplies()
{
    QFETCH(QByteArray, reply);
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")),
                  [reply](const QByteArray &) { return QList<QByteArray> { reply }; });
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QVERIFY(ctrl);
    // QTEST compares against the row's "result" column; attach and detach are judged by the same
    // reply.
    QTEST(wpa_ctrl_attach(ctrl), "result");
    QTEST(wpa_ctrl_detach(ctrl), "result");
    // DETACH is sent even when the attach was refused, and the peer saw both in order.
    QCOMPARE(peer.commands(), (QList<QByteArray> { "ATTACH", "DETACH" }));
    wpa_ctrl_close(ctrl);
}

// A 36-byte reply into a 32-byte buffer: the request still succeeds and returns just the first 32
// bytes, with "tail" cut off.
void TestWpaCtrl::fullCapacity()
{
    QTemporaryDir dir;
    const QByteArray big(32, 'x');
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")),
                  [big](const QByteArray &) { return QList<QByteArray> { big + "tail" }; });
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    int r = -9;
    QCOMPARE(request(ctrl, "X", &r, 32), big);
    QCOMPARE(r, 0);
    wpa_ctrl_close(ctrl);
}

// After ATTACH nothing is pending until the peer writes to the monitor; then one datagram is
// pending, recv returns it whole, and a further recv on the empty socket fails at once instead of
// blocking.
void TestWpaCtrl::pendingAndRecv()
{
    QTemporaryDir dir;
    CtrlPeer peer(dir.filePath(QStringLiteral("wlan0")), okHandler);
    wpa_ctrl *ctrl = wpa_ctrl_open(qPrintable(dir.filePath(QStringLiteral("wlan0"))));
    QCOMPARE(wpa_ctrl_attach(ctrl), 0);
    QCOMPARE(wpa_ctrl_pending(ctrl), 0);
    QVERIFY(peer.sendToMonitor("<2>CTRL-EVENT-SCAN-RESULTS "));
    // Polled, since the datagram arrives asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(wpa_ctrl_pending(ctrl), 1, 10000);
    char buffer[64];
    size_t length = sizeof(buffer);
    QCOMPARE(wpa_ctrl_recv(ctrl, buffer, &length), 0);
    QCOMPARE(QByteArray(buffer, int(length)), QByteArray("<2>CTRL-EVENT-SCAN-RESULTS "));
    QCOMPARE(wpa_ctrl_pending(ctrl), 0);
    // recv overwrote length with the received size, so the capacity is set again.
    length = sizeof(buffer);
    QVERIFY(wpa_ctrl_recv(ctrl, buffer, &length) < 0);
    wpa_ctrl_close(ctrl);
}

// writeAll returns the byte count written, 0 for an empty write, and a negative value once the
// pipe's read end is closed.
void TestWpaCtrl::writeAllToPipe()
{
    int fds[2];
    QCOMPARE(pipe(fds), 0);
    QCOMPARE(writeAll(fds[1], "abc", 0), 0L);
    QCOMPARE(writeAll(fds[1], "abcdef", 6), 6L);
    // Eight zeroed bytes, so QByteArray(buffer) stops after the six read.
    char buffer[8] = {};
    QCOMPARE(read(fds[0], buffer, sizeof(buffer)), ssize_t(6));
    QCOMPARE(QByteArray(buffer), QByteArray("abcdef"));
    close(fds[0]);
    // With SIGPIPE ignored the failed write returns an error instead of ending the test process.
    signal(SIGPIPE, SIG_IGN);
    QVERIFY(writeAll(fds[1], "x", 1) < 0);
    close(fds[1]);
}

// The peer sits at the supplicant's socket path under the temporary device root; its handler gives
// each test command a particular reply shape, and any other command is echoed.
void TestWpaCtrl::clientCommands()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    CtrlPeer peer(root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0")), [](const QByteArray &c) {
        if (c == "A")
            return QList<QByteArray> { "FAIL\n" };
        if (c == "B")
            return QList<QByteArray> { "FAILED\n" };
        if (c == "C")
            return QList<QByteArray> { "  OK\n" };
        if (c == "D")
            return QList<QByteArray> { "" };
        if (c == "E")
            return QList<QByteArray> { "fail" };
        return QList<QByteArray> { QByteArray("echo ") + c };
    });
    WpaCtrlClient client(QStringLiteral("wlan0"));
    // Before open() a command is refused with NotConnected, "Socket not open" and no value.
    WifiCommandResult r = client.sendCommand(QStringLiteral("A"));
    QCOMPARE(r.code, int(NotConnected));
    QCOMPARE(r.message, QStringLiteral("Socket not open"));
    QVERIFY(!r.value.isValid());

    QVERIFY(client.open());
    // A second open() on an open client still reports success.
    QVERIFY(client.open());
    QVERIFY(client.isOpen());
    r = client.sendCommand(QStringLiteral("A"));
    QCOMPARE(r.code, int(CommandFailed));
    QCOMPARE(r.message, QStringLiteral("Command returned FAIL"));
    // Only a reply of exactly FAIL is a failure: "FAILED" succeeds with its text as the value,
    // surrounding blanks are trimmed ("  OK" becomes "OK") and a lowercase "fail" counts as
    // success.
    r = client.sendCommand(QStringLiteral("B"));
    QCOMPARE(r.code, int(Success));
    QCOMPARE(r.value.toString(), QStringLiteral("FAILED"));
    QCOMPARE(client.sendCommand(QStringLiteral("C")).value.toString(), QStringLiteral("OK"));
    QCOMPARE(client.sendCommand(QStringLiteral("E")).code, int(Success));
    // A datagram of zero bytes is no reply.
    QCOMPARE(client.sendCommand(QStringLiteral("D")).code, int(CommandFailed));
    // A non-ASCII command goes out as UTF-8 and the echoed reply is decoded back.
    QCOMPARE(client.sendCommand(QString::fromUtf8("SET é")).value.toString(),
             QString::fromUtf8("echo SET é"));
    // Only one command connection was opened.
    client.close();
    QVERIFY(!client.isOpen());
    QCOMPARE(client.sendCommand(QStringLiteral("C")).code, int(NotConnected));
}

// Monitoring sends ATTACH once however often it is started, and each monitor line is turned into
// its signal with the value taken from the line.
void TestWpaCtrl::clientEvents()
{
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    CtrlPeer peer(root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0")), okHandler);
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    QVERIFY(client.startMonitoring());
    QVERIFY(client.startMonitoring());
    QVERIFY(client.isMonitoring());
    QCOMPARE(peer.commands().count("ATTACH"), 1);

    QSignalSpy connected(&client, &WpaCtrlClient::connected);
    QSignalSpy disconnected(&client, &WpaCtrlClient::disconnected);
    QSignalSpy wrongKey(&client, &WpaCtrlClient::wrongKey);
    QSignalSpy state(&client, &WpaCtrlClient::stateChanged);
    QSignalSpy reject(&client, &WpaCtrlClient::authReject);
    QSignalSpy scans(&client, &WpaCtrlClient::scanResults);
    QSignalSpy notFound(&client, &WpaCtrlClient::networkNotFound);

    peer.sendToMonitor("<3>CTRL-EVENT-CONNECTED - Connection to 02:11:22:33:44:01 completed [id=0 id_str=]");
    peer.sendToMonitor("<3>CTRL-EVENT-DISCONNECTED bssid=aa:bb:cc:dd:ee:ff reason=3");
    peer.sendToMonitor(
        "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=1 ssid=\"Clinic\" auth_failures=1 reason=WRONG_KEY");
    peer.sendToMonitor(
        "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=1 ssid=\"Clinic\" auth_failures=1 reason=CONN_FAILED");
    peer.sendToMonitor("<3>CTRL-EVENT-STATE-CHANGE id=0 state=9");
    peer.sendToMonitor("<3>CTRL-EVENT-ASSOC-REJECT bssid=aa:bb:cc:dd:ee:ff status_code=1");
    peer.sendToMonitor("<3>CTRL-EVENT-NETWORK-NOT-FOUND");
    peer.sendToMonitor("<2>CTRL-EVENT-SCAN-RESULTS ");
    // Waits for the last line sent; since lines are read in order, the signals for all earlier
    // lines have been emitted by then.
    QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 1, 10000);
    QCOMPARE(connected.count(), 1);
    // For this CONNECTED line the signal carries an empty string.
    QCOMPARE(connected.at(0).at(0).toString(), QString());
    QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    // Only the temporary disabling with reason WRONG_KEY raises wrongKey; the CONN_FAILED one does
    // not.
    QCOMPARE(wrongKey.count(), 1);
    QCOMPARE(wrongKey.at(0).at(0).toString(), QStringLiteral("Clinic"));
    // stateChanged carries the number after "state=" as text.
    QCOMPARE(state.at(0).at(0).toString(), QStringLiteral("9"));
    // authReject carries the whole line, priority prefix included.
    QCOMPARE(reject.at(0).at(0).toString(),
             QStringLiteral("<3>CTRL-EVENT-ASSOC-REJECT bssid=aa:bb:cc:dd:ee:ff status_code=1"));
    QCOMPARE(notFound.count(), 1);

    client.close();
    QVERIFY(!client.isMonitoring());
    // The DETACH reaches the peer asynchronously after close(), hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(peer.commands().contains("DETACH"), 10000);
}

// Three monitor lines waiting at once must come out as three signals in the order sent.
void TestWpaCtrl::clientBurstInOrder()
{
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    CtrlPeer peer(root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0")), okHandler);
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    QVERIFY(client.startMonitoring());
    QStringList order;
    connect(&client, &WpaCtrlClient::stateChanged, this, [&order](const QString &s) { order << s; });
    // All three wait before the event loop runs again: one activation reads them all, in order.
    for (const char *s : { "1", "2", "3" })
        QVERIFY(peer.sendToMonitor(QByteArray("<3>CTRL-EVENT-STATE-CHANGE state=") + s));
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 10000);
    QCOMPARE(order, (QStringList { "1", "2", "3" }));
}

// Covers a supplicant that goes away and comes back: the client notices, reopens both connections
// and registers its monitor again.
void TestWpaCtrl::clientAfterSupplicantRestart()
{
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    const QString path = root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0"));
    // Held by unique_ptr so the peer can be destroyed and recreated at the same path.
    auto peer = std::make_unique<CtrlPeer>(path, okHandler);
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    QVERIFY(client.startMonitoring());
    QVERIFY(client.sendCommand(QStringLiteral("PING")).ok());

    // The supplicant goes away: nothing reaches it, and reopen() fails at once.
    peer.reset();
    // A command to a vanished supplicant fails with NotConnected and leaves the client closed.
    QCOMPARE(client.sendCommand(QStringLiteral("PING")).code, int(NotConnected));
    QVERIFY(!client.isOpen());
    QVERIFY(!client.reopen());

    // A new one on the same path: both connections are opened again and the monitor registered.
    peer = std::make_unique<CtrlPeer>(path, okHandler);
    QVERIFY(peer->isValid());
    // reopen() succeeds once a peer listens at the path again; the monitor's ATTACH follows
    // asynchronously.
    QVERIFY(client.reopen());
    QVERIFY(client.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(peer->commands().contains("ATTACH"), 10000);
    QSignalSpy scans(&client, &WpaCtrlClient::scanResults);
    QVERIFY(peer->sendToMonitor("<2>CTRL-EVENT-SCAN-RESULTS "));
    QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 1, 10000);

    // Restarted between two commands: the next command goes out once, on a new connection.
    peer.reset();
    peer = std::make_unique<CtrlPeer>(path, okHandler);
    const WifiCommandResult r = client.sendCommand(QStringLiteral("ADD_NETWORK"));
    QCOMPARE(r.code, int(Success));
    // The command reached the new peer exactly once, so the failed attempt on the old connection
    // was not sent twice.
    QCOMPARE(peer->commands().count("ADD_NETWORK"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(peer->commands().contains("ATTACH"), 10000);
    QVERIFY(peer->sendToMonitor("<2>CTRL-EVENT-SCAN-RESULTS "));
    QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 2, 10000);

    // A command refused by a closed client is not retried.
    client.close();
    // After an explicit close(), reopen() refuses instead of connecting.
    QVERIFY(!client.reopen());
    QCOMPARE(client.sendCommand(QStringLiteral("PING")).code, int(NotConnected));
}

void TestWpaCtrl::timedCommandCountsItsWaitForTheConnection()
{
    // A command given a time-out ends within it, although another command held the connection
    // meanwhile: here that wait outlasts the time-out, and the supplicant would never answer it.
    // Without its wait for the connection counted, it went out and waited the whole time-out
    // again.
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    // Holds the HOLD reply back until the test releases it, so HOLD keeps the client's connection
    // busy.
    QSemaphore release;
    CtrlPeer peer(root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0")),
                  [&release](const QByteArray &c) -> QList<QByteArray> {
                      // The handler blocks here while the test thread goes on, so the peer answers
                      // on a thread of its own.
                      if (c == "HOLD") {
                          release.acquire();
                          return { "OK\n" };
                      }
                      // SLOW is never answered, so only its own time-out can end it.
                      if (c == "SLOW")
                          return {};
                      return { "OK\n" };
                  });
    QVERIFY(peer.isValid());
    // A reply time-out of ten minutes, so only the command's own 45 s limit can end the timed
    // command.
    wpactrl_testing::setReplyTimeoutMs(600000);
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    // The monotonic clock moves only when told, and counts its readings.
    std::atomic<int64_t> nowNs { 1000000000 };
    std::atomic<int> reads { 0 };
    // The second function takes microseconds and moves the fake time on by them, so waits on the
    // monotonic clock take no real time.
    platform::MonotonicClock::setSource(
        [&] {
            ++reads;
            return nowNs.load();
        },
        [&](int64_t us) { nowNs += us * 1000; });
    // Empty functions put the real clock back, however the test ends.
    const auto systemClock = qScopeGuard([] { platform::MonotonicClock::setSource({}, {}); });

    std::future<WifiCommandResult> holder;
    std::future<WifiCommandResult> timed;
    // However the test ends, neither command is left waiting when its future is destroyed: the
    // held one is let go and the clock passes the time-out.
    bool released = false;
    const auto unblock = qScopeGuard([&] {
        if (!released)
            release.release();
        // 100 s passes the 45 s limit, so a timed command still waiting gives up.
        nowNs += int64_t(100) * 1000 * 1000 * 1000;
    });
    holder = std::async(std::launch::async, [&client] { return client.sendCommand("HOLD"); });
    // Only once the peer has HOLD is the connection known to be busy.
    QTRY_VERIFY_WITH_TIMEOUT(peer.commands().contains("HOLD"), 30000);
    // Reads before the timed command starts; a later read shows it has taken its start time.
    const int readsBefore = reads;
    timed = std::async(std::launch::async, [&client] { return client.sendCommand("SLOW", 45000); });
    // Once the command has taken its time (before it can have the connection), its wait for the
    // connection lasts 50 s.
    QVERIFY(QTest::qWaitFor([&] { return reads > readsBefore; }, 30000));
    // Moves the clock from the command's start by 50 s, past its 45 s limit, before it can have
    // the connection; e.g. from 1 s to 51 s.
    nowNs += int64_t(50) * 1000 * 1000 * 1000;
    release.release();
    // Keeps the guard from releasing a second time.
    released = true;
    QVERIFY(QTest::qWaitFor(
        [&holder] { return holder.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    QCOMPARE(holder.get().code, int(Success));
    QVERIFY(QTest::qWaitFor(
        [&timed] { return timed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    const WifiCommandResult r = timed.get();
    // The timed command ends with Timeout and SLOW never reached the peer, so its whole limit was
    // used up waiting for the connection.
    QCOMPARE(r.code, int(Timeout));
    QVERIFY(!peer.commands().contains("SLOW"));
}

void TestWpaCtrl::abortEndsTheCommandInFlight()
{
    // A supplicant that has stopped answering: the command waits for its reply (a minute here)
    // until the client is aborted, as its owner ends.
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    CtrlPeer peer(root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0")),
                  [](const QByteArray &c) -> QList<QByteArray> {
                      // Only ATTACH is answered, so monitoring starts but STATUS waits for its
                      // reply.
                      if (c == "ATTACH")
                          return { "OK\n" };
                      return {};
                  });
    QVERIFY(peer.isValid());
    wpactrl_testing::setReplyTimeoutMs(60000);
    // Restores the time-out even when a check below returns early.
    const auto defaultWait = qScopeGuard([] { wpactrl_testing::setReplyTimeoutMs(10000); });
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    QVERIFY(client.startMonitoring());
    auto waiting = std::async(std::launch::async, [&client] { return client.sendCommand("STATUS"); });
    QTRY_VERIFY_WITH_TIMEOUT(peer.commands().contains("STATUS"), 10000);
    // STATUS must still be waiting when abort() is called, or the test would prove nothing.
    QVERIFY(waiting.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    client.abort();
    QVERIFY(QTest::qWaitFor(
        [&waiting] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    const WifiCommandResult r = waiting.get();
    // The aborted command ends as CommandFailed with "Command stopped", not as a time-out.
    QCOMPARE(r.code, int(CommandFailed));
    QCOMPARE(r.message, QStringLiteral("Command stopped"));
    // Nothing more is sent, and the close does not wait for the monitor's leave to be answered.
    QCOMPARE(client.sendCommand(QStringLiteral("PING")).code, int(CommandFailed));
    QVERIFY(!client.reopen());
    client.close();
    QVERIFY(!client.isMonitoring());
    // Neither PING nor DETACH reached the peer.
    QCOMPARE(peer.commands(), QList<QByteArray>({ "ATTACH", "STATUS" }));
}

void TestWpaCtrl::abortEndsTheMonitorsReattach()
{
    // The supplicant restarts, and the new one answers commands but not (yet) the monitor's
    // registration: the command that found it registers the monitor again and waits for that
    // answer (a minute here) until the client is aborted, as its owner ends.
    TempDeviceRoot root;
    QDir().mkpath(root.path(QStringLiteral("/var/run/wpa_supplicant")));
    const QString path = root.path(QStringLiteral("/var/run/wpa_supplicant/wlan0"));
    auto peer = std::make_unique<CtrlPeer>(path, okHandler);
    QVERIFY(peer->isValid());
    wpactrl_testing::setReplyTimeoutMs(60000);
    const auto defaultWait = qScopeGuard([] { wpactrl_testing::setReplyTimeoutMs(10000); });
    WpaCtrlClient client(QStringLiteral("wlan0"));
    QVERIFY(client.open());
    QVERIFY(client.startMonitoring());

    peer.reset();
    // The restarted peer answers every command but never ATTACH.
    peer = std::make_unique<CtrlPeer>(path, [](const QByteArray &c) -> QList<QByteArray> {
        if (c == "ATTACH")
            return {};
        return { "OK\n" };
    });
    QVERIFY(peer->isValid());
    // The PING finds the new supplicant, and its reconnect sends ATTACH, which waits for an answer
    // until abort().
    auto waiting = std::async(std::launch::async, [&client] { return client.sendCommand("PING"); });
    QTRY_VERIFY_WITH_TIMEOUT(peer->commands().contains("ATTACH"), 10000);
    QVERIFY(waiting.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    client.abort();
    QVERIFY(QTest::qWaitFor(
        [&waiting] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    // The command itself was answered before the registration began.
    QCOMPARE(waiting.get().code, int(Success));
    // PING went before ATTACH, so the command's reply came first.
    QCOMPARE(peer->commands(), QList<QByteArray>({ "PING", "ATTACH" }));
    // The aborted client refuses to reopen.
    QVERIFY(!client.reopen());
    client.close();
    QVERIFY(!client.isMonitoring());
}

QTEST_GUILESS_MAIN(TestWpaCtrl)
#include "tst_wpactrl.moc"
