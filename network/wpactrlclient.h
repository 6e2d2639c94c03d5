#pragma once

#include "wificommandresult.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

class QSocketNotifier;
struct wpa_ctrl;

// The line to wpa_supplicant for one network interface: a command connection for request and reply,
// and a monitor connection on which the supplicant's events arrive and become signals. Commands may
// come from any thread; the signals are raised on the client's own thread, after the lock is
// released, so a slot may send a command.
//
// The two connections have a lock each, so reading events never waits for a command in flight.
// A command that timed out leaves its connection behind: its reply may still come and must never
// be read as the answer to a later command, so the next command goes out on a fresh connection.
// When the supplicant's socket has gone (it restarted), the client opens both connections again
// (and registers the monitor again) and sends the command once more; while the supplicant cannot
// be reached, sendCommand answers NotConnected and reopen() tries again.
class WpaCtrlClient : public QObject
{
    Q_OBJECT
public:
    explicit WpaCtrlClient(const QString &interfaceName, QObject *parent = nullptr);
    ~WpaCtrlClient() override;

    bool open();
    bool isOpen() const { return commandOpen.load(); } // never waits
    // With timeoutMs (>= 0), the command ends within that time, its wait for the connection (busy
    // with another command) included; otherwise it waits as long as the connection is busy and 10 s
    // for the reply.
    WifiCommandResult sendCommand(const QString &command, int timeoutMs = -1);
    bool startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;
    void close();
    // After the supplicant was lost: opens the command connection again (and the monitor, when it
    // was running). True when the command connection is open. Does nothing unless open() once
    // succeeded and close() has not been called since. Fails at once while the socket is missing.
    bool reopen();
    // As the owner ends (any thread): a command that waits for its reply, or for room to send, or
    // for a restarted supplicant to answer the monitor's new registration, ends at once, every
    // later one fails without being sent, and close() no longer waits for the supplicant to answer
    // the monitor's leave (a supplicant drops a monitor whose socket has gone). Cannot be undone.
    void abort();

    QString socketPath() const { return ctrlPath; }

signals:
    void connected(const QString &bssid);
    void disconnected(const QString &bssid);
    void scanResults();
    void authReject(const QString &reason);
    void networkNotFound();
    void wrongKey(const QString &ssid);
    void stateChanged(const QString &state);

private slots:
    void onSocketReadyRead();

private:
    int request(const QByteArray &command, char *reply, size_t *length, int timeoutMs);
    // Replaces the command connection with a new one (null when the socket cannot be opened).
    bool reopenCommandLocked();
    // The supplicant has gone: its replacement needs a new monitor registration.
    void supplicantLost();
    // Opens and registers a new monitor connection on the calling thread, then installs it on the
    // client's thread.
    void reattachMonitor();
    void installPendingMonitor();
    void stopMonitoringLocked();
    void dispatchEvent(const QString &message);

    wpa_ctrl *commandConnection = nullptr;
    wpa_ctrl *monitorConnection = nullptr;
    wpa_ctrl *pendingMonitor = nullptr; // registered, waiting to be installed on the client's thread
    QSocketNotifier *monitorNotifier = nullptr;
    QString interfaceName;
    QString ctrlPath;
    mutable QMutex mutex; // the command connection
    mutable QMutex monitorMutex; // the monitor connection, the pending one and the notifier
    std::atomic<bool> commandOpen { false };
    std::atomic<bool> wanted { false }; // open() succeeded and close() has not been called since
    std::atomic<bool> monitorWanted { false }; // startMonitoring() succeeded, no stop since
    std::atomic<bool> monitorStale { false }; // the monitor's supplicant has gone
    bool lossReported = false; // under mutex: the warning for this loss is out
    std::atomic<bool> aborted { false };
    int wakeFd = -1; // readable once aborted: wakes the waits of a command in flight
};
