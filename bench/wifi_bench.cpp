// The longest time the GUI thread is held up while udhcpc runs for a long time (no lease comes),
// against the same work without a DHCP run and against the event loop left idle, in the same run.
// The work is what the application does: status ticks, the link checks before an upload and at
// the camera button, the Wi-Fi page's scans and scan results, and a join. The supplicant is
// reached through wpa_cli (the path that used to share a lock with the address programs), so
// programs are started all the time: that alone costs the GUI thread some milliseconds (page
// faults after each fork, other threads on the cores).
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
    const bool scripted = writeScript(root, QStringLiteral("wpa_cli"), R"(
case "$3" in
  status) printf 'wpa_state=COMPLETED\nssid=Clinic\n'; cat "$(dirname "$0")/../calls/address" 2>/dev/null ;;
  signal_poll) printf 'RSSI=-50\n' ;;
  scan_results) printf 'bssid / frequency / signal level / flags / ssid\n02:00:00:00:00:01\t2412\t-45\t[ESS]\tClinic\n02:00:00:00:00:02\t2412\t-50\t[ESS]\tLobby\n' ;;
  list_networks) printf 'network id / ssid / bssid / flags\n0\tClinic\tany\t[CURRENT]\n' ;;
  add_network) echo 1 ;;
  *) echo OK ;;
esac
)")
        && writeScript(root, QStringLiteral("udhcpc"),
                       "touch '" + started.toLocal8Bit() + "'\nwhile [ ! -e '" + release.toLocal8Bit()
                           + "' ]; do sleep 0.05; done\n");
    if (!scripted)
        return 1;

    WiFiManager manager(QStringLiteral("wlan0"));
    WiFiManager::Timing timing;
    timing.scanFallbackDelayMs = 300;
    timing.dhcpRunMs = 60000;
    manager.setTiming(timing);
    QTableView table;
    QLabel icon;
    WifiPage page(
        manager, [&table] { return &table; }, &icon, [] { return true; });
    page.initWifiTable();
    QObject::connect(&manager, &WiFiManager::statusChanged, &page, &WifiPage::onWifiStatusChanged);
    QObject::connect(&manager, &WiFiManager::scanCompleted, &page, &WifiPage::onWifiScanCompleted);
    QObject::connect(&manager, &WiFiManager::connectAsyncFinished, &page,
                     &WifiPage::onWifiConnectAsyncFinished);

    const qint64 idle = longestStall(idleMs, [](int) {});

    // The GUI's work; the join goes to a network that never comes, so it waits for the whole run.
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
        if (tick == 5)
            manager.connectToNetworkAsync(QStringLiteral("Lobby"), QString(), Open);
    };

    // The same work while the link has its address: no DHCP run.
    root.write(QStringLiteral("/calls/address"), "ip_address=10.0.0.2\n");
    const qint64 withoutDhcp = longestStall(dhcpMs, work);
    const int checksWithout = checks;
    const int scansWithout = scans;

    // The address is lost: the next check runs udhcpc, which gets no lease.
    checks = scans = 0;
    root.write(QStringLiteral("/calls/address"), QByteArray());
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(started) && wait.elapsed() < 30000) {
        manager.checkStatus();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!QFile::exists(started)) {
        std::fprintf(stderr, "udhcpc did not start\n");
        return 1;
    }
    const qint64 busy = longestStall(dhcpMs, work);
    root.write(QStringLiteral("/calls/udhcpc.release"), QByteArray());

    std::printf(
        "longest GUI-thread stall, %d s with a DHCP run (%d link checks, %d scans, a join): %lld ms\n",
        dhcpMs / 1000, checks, scans, static_cast<long long>(busy));
    std::printf("the same work without a DHCP run (%d link checks, %d scans, a join):        %lld ms\n",
                checksWithout, scansWithout, static_cast<long long>(withoutDhcp));
    std::printf("the idle event loop:                                                        %lld ms\n",
                static_cast<long long>(idle));
    std::printf("target: at most 50 ms\n");
    return 0;
}
