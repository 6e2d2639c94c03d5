#pragma once

#include "wificommandresult.h"
#include "wifinetwork.h"
#include "wifistatus.h"
#include "wpactrlclient.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>

class QTimer;

// The Wi-Fi station controller: drives the wpa_supplicant already running on one interface, over
// its control socket when that opens at construction, else through wpa_cli. Scans, joins and
// forgets networks, watches the link every few seconds and on the supplicant's events, and gets
// an address with udhcpc when the link is up without one.
//
// The blocking work (joins, status checks, DHCP) runs on the manager's own small thread pool, so it
// never takes threads from uploads or printing; results come back as signals on the GUI thread.
// The GUI thread never waits for the supplicant: it reads the link status last found (lastStatus(),
// isConnected(), currentSsid()) and hands every command to the pool with runAsync().
// commandMutex covers one wpa_cli run; the address programs (ifconfig, udhcpc) have a lock of their
// own, so a slow DHCP run holds up no supplicant command.
//
// A join replaces the link: from its request until it has reconfigured the supplicant it stops the
// DHCP run under way (udhcpc is ended) and lets no other start (a link that comes up meanwhile gets
// its run after that), and until its outcome no status check starts one. Every step of a join,
// waits for locks included, keeps to one deadline taken at its request (Timing::joinTimeoutMs,
// inside the page's 15 s), so its outcome comes in time; the network of a failed join is removed
// after its outcome, whatever that removal waits for.
//
// The manager's end stops its work at once: a reply wait, a program's run, a join's wait for the
// link and the lock waits behind them end, and no further command is sent. A join cut off there has
// no outcome; what it has configured stays with the supplicant, which goes on with it.
class WiFiManager : public QObject
{
    Q_OBJECT
public:
    struct WaitOutcome
    {
        bool connected = false; // the link came up on the requested SSID
        bool authFailed = false; // the supplicant reported a key or authentication failure
    };

    // Time limits; tests shorten them.
    struct Timing
    {
        int joinTimeoutMs = 13000; // a whole join, from its request to its outcome
        int pollIntervalMs = 500; // between the status reads of that wait
        int scanFallbackDelayMs = 3000; // scanCompleted after a wpa_cli scan
        int commandRunMs = 3000; // wpa_cli, ifconfig: run limit, the start included
        int dhcpRunMs = 20000; // udhcpc: run limit
    };

    explicit WiFiManager(const QString &interfaceName, QObject *parent = nullptr);
    ~WiFiManager() override;

    void startStatusTimer(int intervalMs);
    void stopStatusTimer();
    bool usesControlSocket() const { return ctrlClient.isOpen(); }
    void setTiming(const Timing &timing) { this->timing = timing; }

    // Queries (any thread).
    WifiCommandResult listNetworks();
    WifiCommandResult getScanResults();
    WifiCommandResult getStatus();
    WifiCommandResult signalPoll();
    int currentNetworkId();
    // The link status last announced (by the status checks and the supplicant's events); never waits.
    WiFiStatus lastStatus() const;
    bool isConnected() const { return lastStatus().connected; }
    QString currentSsid() const { return lastStatus().ssid; }

    // Runs work() on the manager's pool and hands its result to done() on the GUI thread, unless
    // context is gone by then: how the GUI thread sends commands without waiting for them.
    template<typename Work, typename Done> void runAsync(QObject *context, Work work, Done done)
    {
        QPointer<QObject> receiver(context);
        workers.start([this, receiver, work, done] {
            auto result = work();
            QMetaObject::invokeMethod(
                this,
                [receiver, done, result] {
                    if (receiver)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    // Called by the main window on the GUI thread.
    WifiCommandResult requestScan();
    WifiCommandResult removeNetwork(int networkId);
    void connectToNetworkAsync(const QString &ssid, const QString &password, WiFiSecurity security);
    // Joins a scanned network by its SSID bytes, with its security; connectAsyncFinished names it by
    // its shown name.
    void connectToNetworkAsync(const WiFiNetwork &network, const QString &password);
    void selectNetworkAsync(int networkId);

    // Steps of a join (any thread). A text SSID stands for its UTF-8 bytes.
    WifiCommandResult addNetwork(const QString &ssid, const QString &password, WiFiSecurity security);
    WifiCommandResult addNetwork(const QByteArray &ssid, const QString &password, WiFiSecurity security);
    WifiCommandResult selectNetwork(int networkId);
    WaitOutcome waitForConnection(const QString &ssid, int timeoutMs);
    WaitOutcome waitForConnection(const QByteArray &ssid, int timeoutMs);

signals:
    void scanCompleted();
    void statusChanged(const WiFiStatus &status);
    void connectionEstablished(const QString &ssid);
    void connectionLost();
    void connectAsyncFinished(bool success, const QString &ssid, const QString &errorMsg);

public slots:
    void checkStatus();

private:
    void handleConnected(const QString &bssid);
    void handleDisconnected(const QString &bssid);
    void handleScanResults();
    void handleWrongKey(const QString &ssid);

    // One supplicant command: socketCommand over the control socket when it is open, else wpa_cli
    // with cliArguments (after "-i <interface>"). A "FAIL" reply is a failure on both. secret, when
    // given, never appears in a message.
    WifiCommandResult supplicantCommand(const QString &socketCommand, const QStringList &cliArguments,
                                        const QString &secret = QString());
    // Runs a system program with an argument list under lock, bounded by runMs (and by the deadline
    // of a join on this thread). When stopWhen is given, the program is ended as soon as it holds.
    WifiCommandResult executeCommand(QMutex &lock, const QString &program, const QStringList &arguments,
                                     int runMs, const QString &secret = QString(),
                                     const std::function<bool()> &stopWhen = {});
    WifiCommandResult runWpaCli(const QStringList &arguments, const QString &secret = QString());
    WifiCommandResult releaseAddress();
    WifiCommandResult runDhcp();
    // linkEvents as it was when the work began: a delivery made stale by a later link event is dropped.
    void statusWork(quint64 linkEventsAtStart);
    void connectionWork(quint64 linkEvent);
    // Counts a join in from its request on; connectWork and selectWork (the join's work on the
    // pool, with its deadline on the monotonic clock) count it out again.
    void beginJoin();
    // addNetwork without the removal of what it added when a step fails; *addedId is the id of
    // the network added, -1 when none was.
    WifiCommandResult configureNetwork(const QByteArray &ssid, const QString &password, WiFiSecurity security,
                                       int *addedId);
    void connectWork(const QString &ssid, const QByteArray &ssidBytes, const QString &password,
                     WiFiSecurity security, int64_t deadlineNs);
    void selectWork(int networkId, int64_t deadlineNs);
    void postOutcome(bool success, const QString &ssid, const QString &errorMsg);
    class Handover;
    // Releases the address and runs DHCP unless another run is under way; whether it ran.
    bool fetchAddress();
    // A join's handover is over: a link that came up during it (linkAwaitsAddress) is taken up on
    // the pool by linkAfterHandoverWork.
    void handoverEnded();
    void linkAfterHandoverWork();
    // Sleeps us microseconds (on the monotonic clock) unless the manager's end comes first; false
    // then.
    bool pauseUnlessStopping(int64_t us);
    // Announces a status on the GUI thread: statusChanged, and the cached status follows it.
    void announceStatus(const WiFiStatus &status);

    WpaCtrlClient ctrlClient;
    QString interfaceName;
    Timing timing;
    QTimer *statusTimer = nullptr;
    std::atomic<int> dhcpRunning { 0 };
    std::atomic<bool> statusCheckRunning { false };
    std::atomic<bool> stopping { false };
    std::atomic<int> joinsRunning { 0 }; // from a join's request to its outcome
    std::atomic<int> addressHandovers { 0 }; // joins not yet through reconfiguring the supplicant
    std::atomic<bool> linkAwaitsAddress { false }; // a link came up during a handover
    QMutex commandMutex; // one wpa_cli run
    QMutex addressMutex; // one ifconfig or udhcpc run
    bool wasConnected = false; // the link state last announced (GUI thread)
    quint64 linkEvents = 0; // connected and disconnected events so far (GUI thread)
    QByteArray lastSsid; // the SSID's bytes
    QMutex ssidMutex;
    WiFiStatus announced; // the status last announced; written on the GUI thread
    mutable QMutex announcedMutex;
    std::atomic<int> wrongKeyFlag { 0 };
    QThreadPool workers;
};
