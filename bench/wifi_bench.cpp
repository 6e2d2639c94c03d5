// Two figures of the Wi-Fi while udhcpc runs for a long time (no lease comes):
// - the longest time the GUI thread is held up, against the same work without a DHCP run and
//   against the event loop left idle, in the same run. The work is what the application does:
//   status ticks, the link checks before an upload and at the camera button, the Wi-Fi page's
//   scans and scan results. The supplicant is reached through wpa_cli (the path that used to
//   share a lock with the address programs), so programs are started all the time: that alone
//   costs the GUI thread some milliseconds (page faults after each fork, other threads on the
//   cores);
// - how long a join of a second network takes while the first network's DHCP run goes on, against
//   the same join without a DHCP run; the page gives a join 15 s.
#include "boxqueue.h"
#include "tempdeviceroot.h"
#include "wifimanager.h"
#include "wifipage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr int idleMs = 3000;
constexpr int dhcpMs = 10000;

bool writeScript(TempDeviceRoot &root, const QString &name, const QByteArray &body)
{
    return root.write(QStringLiteral("/bin/") + name, "#!/bin/sh\n" + body)
        && QFile::setPermissions(root.path(QStringLiteral("/bin/") + name),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs the event loop for ms while every tick (every 100 ms) runs work; returns the longest gap
// between two runs of a 5 ms timer.
qint64 longestStall(int ms, const std::function<void(int tick)> &work)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceProbe;
    sinceProbe.start();
    qint64 longest = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = qMax(longest, sinceProbe.restart()); });
    probe.start(5);
    int tick = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { work(tick++); });
    ticks.start(100);
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return qMax(longest, sinceProbe.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDeviceRoot root;
    if (!root.isValid())
        return 1;
    const QString release = root.path(QStringLiteral("/calls/udhcpc.release"));
    const QString started = root.path(QStringLiteral("/calls/udhcpc.started"));
    // The link is on calls/ssid (Clinic when missing) with the address in calls/address; a join's
    // reload of the configuration moves it to Lobby.
    const bool scripted = writeScript(root, QStringLiteral("wpa_cli"), R"sh(
d="$(dirname "$0")/../calls"
case "$3" in
  status) printf 'wpa_state=COMPLETED\nssid=%s\n' "$(cat "$d/ssid" 2>/dev/null || echo Clinic)"; cat "$d/address" 2>/dev/null ;;
  signal_poll) printf 'RSSI=-50\n' ;;
  scan_results) printf 'bssid / frequency / signal level / flags / ssid\n02:00:00:00:00:01\t2412\t-45\t[ESS]\tClinic\n02:00:00:00:00:02\t2412\t-50\t[ESS]\tLobby\n' ;;
  list_networks) printf 'network id / ssid / bssid / flags\n0\tClinic\tany\t[CURRENT]\n' ;;
  add_network) echo 1 ;;
  reconfigure) echo Lobby > "$d/ssid"; echo OK ;;
  *) echo OK ;;
esac
)sh")
        && writeScript(root, QStringLiteral("udhcpc"),
                       "touch '" + started.toLocal8Bit() + "'\nwhile [ ! -e '" + release.toLocal8Bit()
                           + "' ]; do sleep 0.05; done\n");
    if (!scripted)
        return 1;

    WiFiManager manager(QStringLiteral("wlan0"));
    WiFiManager::Timing timing;
    timing.scanFallbackDelayMs = 300;
    manager.setTiming(timing);
    QTableView table;
    QLabel icon;
    BoxQueue boxes(nullptr);
    WifiPage page(
        manager, [&table] { return &table; }, &icon, [] { return true; }, boxes);
    page.initWifiTable();
    QObject::connect(&manager, &WiFiManager::statusChanged, &page, &WifiPage::onWifiStatusChanged);
    QObject::connect(&manager, &WiFiManager::scanCompleted, &page, &WifiPage::onWifiScanCompleted);
    QObject::connect(&manager, &WiFiManager::connectAsyncFinished, &page,
                     &WifiPage::onWifiConnectAsyncFinished);

    const qint64 idle = longestStall(idleMs, [](int) {});

    // The GUI's work. (A join is measured on its own below: it ends a DHCP run.)
    int checks = 0;
    int scans = 0;
    const auto work = [&](int tick) {
        manager.isConnected(); // before an upload
        manager.currentSsid();
        page.isConnected(); // the camera button
        manager.checkStatus(); // the status timer
        ++checks;
        if (tick % 10 == 0) {
            page.startScanFromPageButton();
            ++scans;
        }
    };

    // The same work while the link has its address: no DHCP run.
    root.write(QStringLiteral("/calls/address"), "ip_address=10.0.0.2\n");
    const qint64 withoutDhcp = longestStall(dhcpMs, work);
    const int checksWithout = checks;
    const int scansWithout = scans;

    // The address is lost: the next check runs udhcpc, which gets no lease.
    const auto startDhcpRun = [&] {
        QFile::remove(started);
        root.write(QStringLiteral("/calls/address"), QByteArray());
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(started) && wait.elapsed() < 30000) {
            manager.checkStatus();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return QFile::exists(started);
    };
    checks = scans = 0;
    if (!startDhcpRun()) {
        std::fprintf(stderr, "udhcpc did not start\n");
        return 1;
    }
    const qint64 busy = longestStall(dhcpMs, work);
    // Until the check that ran it has ended, so that it does not carry over into the joins.
    int statuses = 0;
    const QMetaObject::Connection counting
        = QObject::connect(&manager, &WiFiManager::statusChanged, [&statuses] { ++statuses; });
    root.write(QStringLiteral("/calls/udhcpc.release"), QByteArray());
    for (int i = 0; i < 600 && statuses == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(counting);

    // A join of Lobby from Clinic: from the request to its outcome on the GUI thread.
    const auto join = [&](bool *succeeded) {
        bool done = false;
        const QMetaObject::Connection c
            = QObject::connect(&manager, &WiFiManager::connectAsyncFinished,
                               [&](bool success, const QString &, const QString &) {
                                   done = true;
                                   *succeeded = success;
                               });
        QElapsedTimer clock;
        clock.start();
        manager.connectToNetworkAsync(QStringLiteral("Lobby"), QString(), Open);
        while (!done && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(c);
        return clock.elapsed();
    };
    root.write(QStringLiteral("/calls/ssid"), "Clinic\n");
    root.write(QStringLiteral("/calls/address"), "ip_address=10.0.0.2\n");
    bool quietJoined = false;
    const qint64 quietJoin = join(&quietJoined);

    root.write(QStringLiteral("/calls/ssid"), "Clinic\n");
    QFile::remove(release);
    if (!startDhcpRun()) {
        std::fprintf(stderr, "udhcpc did not start\n");
        return 1;
    }
    bool busyJoined = false;
    const qint64 busyJoin = join(&busyJoined);
    root.write(QStringLiteral("/calls/udhcpc.release"), QByteArray());

    std::printf("longest GUI-thread stall, %d s with a DHCP run (%d link checks, %d scans): %lld ms\n",
                dhcpMs / 1000, checks, scans, static_cast<long long>(busy));
    std::printf("the same work without a DHCP run (%d link checks, %d scans):        %lld ms\n",
                checksWithout, scansWithout, static_cast<long long>(withoutDhcp));
    std::printf("the idle event loop:                                                %lld ms\n",
                static_cast<long long>(idle));
    std::printf("target: at most 50 ms\n");
    std::printf("a second network's join while the first one's DHCP run goes on: %lld ms (%s)\n",
                static_cast<long long>(busyJoin), busyJoined ? "joined" : "failed");
    std::printf("the same join without a DHCP run:                                %lld ms (%s)\n",
                static_cast<long long>(quietJoin), quietJoined ? "joined" : "failed");
    std::printf("target: well inside the page's 15000 ms\n");
    return 0;
}
