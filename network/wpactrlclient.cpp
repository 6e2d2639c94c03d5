/*
 * Drives two wpa_ctrl connections to one supplicant socket. The command connection, under mutex,
 * carries each sendCommand request and its reply; the monitor connection, under monitorMutex,
 * wakes onSocketReadyRead through a QSocketNotifier, and each datagram is parsed by WpaEvent and
 * emitted as a signal after the lock is released. When a send finds the supplicant's socket gone,
 * sendCommand reopens the command connection, marks the monitor stale through supplicantLost and
 * sends once more. The stale monitor is rebuilt by reattachMonitor after the command lock is
 * released: opened and registered on the calling thread, then installed by installPendingMonitor
 * on the client's thread. abort sets a flag and makes wakeFd readable, so waits inside
 * wpa_ctrl_request_waking end with -3.
 */
#include "wpactrlclient.h"

#include "clock.h"
#include "devicepath.h"
#include "networklog.h"
#include "wpactrl.h"
#include "wpaevent.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Size of each reply and event buffer; the receive is offered one byte less (request,
// onSocketReadyRead), and the length it returns is what the text is built from.
constexpr size_t bufferSize = 4096;

// A send error that means the supplicant's socket is no longer there.
bool peerGone(int error)
{
    // ENOENT counts as gone as well, beside the two errors wpa_ctrl_request names, so a missing
    // socket file also leads to one reconnect attempt.
    return error == ECONNREFUSED || error == ENOTCONN || error == ENOENT;
}

} // namespace

// If eventfd fails, wakeFd stays -1; wpa_ctrl then treats it as "no wake descriptor", and abort
// only sets the flag that later commands check.
WpaCtrlClient::WpaCtrlClient(const QString &interfaceName, QObject *parent)
    : QObject(parent)
    , interfaceName(interfaceName)
    // A PC run only ever talks to a supplicant inside its own device tree.
    , ctrlPath(platform::guardedDevicePath(QStringLiteral("/var/run/wpa_supplicant/%1").arg(interfaceName)))
    , wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WpaCtrlClient::~WpaCtrlClient()
{
    // close runs first so both connections are detached and closed before the eventfd they may
    // wait on is closed.
    close();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void WpaCtrlClient::abort()
{
    // exchange lets only the first call write to wakeFd, so the eventfd counter is raised once; a
    // failed write is ignored, since the aborted flag still stops later commands.
    if (aborted.exchange(true))
        return;
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
}

bool WpaCtrlClient::open()
{
    QMutexLocker lock(&mutex);
    // A second open keeps the existing connection and leaves wanted and lossReported as they are.
    if (commandConnection)
        return true;
    if (!ctrlPath.isEmpty())
        commandConnection = wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    if (!commandConnection) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to open command socket:" << ctrlPath;
        return false;
    }
    commandOpen = true;
    // reopen() acts only while wanted is set, that is between a successful open() and close().
    wanted = true;
    lossReported = false;
    qCDebug(lcNetwork) << "[WpaCtrl] Command socket opened:" << ctrlPath;
    return true;
}

// Caller holds mutex. The old connection is closed first so a late reply meant for an abandoned
// command can never be read from the new one; commandOpen follows the outcome. The "reopened" line
// is logged only when a loss warning went out before it, pairing the two messages.
bool WpaCtrlClient::reopenCommandLocked()
{
    if (commandConnection)
        wpa_ctrl_close(commandConnection);
    commandConnection = ctrlPath.isEmpty() ? nullptr : wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    commandOpen = commandConnection != nullptr;
    if (commandConnection && lossReported) {
        qCDebug(lcNetwork) << "[WpaCtrl] Command socket reopened:" << ctrlPath;
        lossReported = false;
    }
    return commandConnection != nullptr;
}

// Caller holds mutex and has checked that commandConnection is not null. The capacity leaves one
// byte of the buffer unused. With a null callback, event messages that reach this connection
// before the reply are passed nowhere.
int WpaCtrlClient::request(const QByteArray &command, char *reply, size_t *length, int timeoutMs)
{
    *length = bufferSize - 1;
    return wpa_ctrl_request_waking(commandConnection, command.constData(),
                                   static_cast<size_t>(command.size()), reply, length, nullptr, timeoutMs,
                                   wakeFd);
}

WifiCommandResult WpaCtrlClient::sendCommand(const QString &command, int timeoutMs)
{
    // A time-out bounds the whole command: the wait for the connection counts, and the reply gets
    // what is left of it.
    const int64_t deadlineNs
        = timeoutMs < 0 ? 0 : platform::MonotonicClock::nowNs() + int64_t(timeoutMs) * 1000000;
    // Milliseconds left before deadlineNs, clamped to 0..timeoutMs; for example, timeoutMs 500
    // with 200 ms spent waiting for the lock gives 300. Division truncates, so under 1 ms left
    // counts as 0. A negative timeoutMs gives -1, and wpa_ctrl waits its own 10 s.
    const auto timeLeftMs = [&]() -> int {
        if (timeoutMs < 0)
            return -1;
        return int(
            std::clamp<int64_t>((deadlineNs - platform::MonotonicClock::nowNs()) / 1000000, 0, timeoutMs));
    };
    const auto stopped
        = [] { return WifiCommandResult::failure(CommandFailed, QStringLiteral("Command stopped")); };
    // Checked again once the lock is held, because abort may come while this thread waits for a
    // command in flight.
    if (aborted)
        return stopped();
    WifiCommandResult result;
    {
        std::unique_lock<QMutex> lock(mutex, std::defer_lock);
        // The lock wait gets the whole timeoutMs; whatever it uses up is taken from the reply's
        // share by timeLeftMs.
        if (timeoutMs < 0)
            lock.lock();
        else if (!lock.try_lock_for(std::chrono::milliseconds(timeoutMs)))
            return WifiCommandResult::failure(Timeout, QStringLiteral("Command timeout"));
        if (aborted)
            return stopped();
        if (!commandConnection)
            return WifiCommandResult::failure(NotConnected, QStringLiteral("Socket not open"));
        // Nothing is sent that could no longer be waited for.
        if (timeLeftMs() == 0)
            return WifiCommandResult::failure(Timeout, QStringLiteral("Command timeout"));

        const QByteArray bytes = command.toUtf8();
        char reply[bufferSize];
        size_t length = 0;
        // errno is read straight after the call, before anything else can change it.
        int r = request(bytes, reply, &length, timeLeftMs());
        if (r == -1 && peerGone(errno)) {
            // The supplicant's socket has gone (a restart): the command never reached it.
            if (!lossReported)
                qCWarning(lcNetwork) << "[WpaCtrl] Supplicant connection lost, reconnecting:" << ctrlPath;
            // supplicantLost marks the monitor stale; it is rebuilt after the lock is released,
            // below.
            lossReported = true;
            supplicantLost();
            if (!reopenCommandLocked())
                return WifiCommandResult::failure(NotConnected, QStringLiteral("Socket not open"));
            // One retry only, with the time that is still left. If the socket is gone again, the
            // connection is dropped and left null: later commands answer NotConnected until
            // reopen() succeeds. lossReported stays set, so the warning is not repeated.
            r = request(bytes, reply, &length, timeLeftMs());
            if (r == -1 && peerGone(errno)) {
                wpa_ctrl_close(commandConnection);
                commandConnection = nullptr;
                commandOpen = false;
                lossReported = true;
                return WifiCommandResult::failure(NotConnected, QStringLiteral("Socket not open"));
            }
        }
        if (r == -3) {
            // Its reply may still come: the connection is not used again.
            qCDebug(lcNetwork) << "[WpaCtrl] Command abandoned:" << command.section(QLatin1Char(' '), 0, 0);
            // Closing drops any reply still on its way; with the connection null, later commands
            // answer NotConnected until reopen() opens a new one.
            wpa_ctrl_close(commandConnection);
            commandConnection = nullptr;
            commandOpen = false;
            return stopped();
        }
        if (r == -2) {
            qCWarning(lcNetwork) << "[WpaCtrl] No reply in time, the next command uses a new connection";
            // When the new connection cannot be opened, commandConnection is null and the next
            // command answers NotConnected; this command reports Timeout either way.
            reopenCommandLocked();
            result = WifiCommandResult::failure(Timeout, QStringLiteral("Command timeout"));
        } else if (r < 0) {
            result = WifiCommandResult::failure(CommandFailed, QStringLiteral("Command failed"));
        } else {
            // The reply is trimmed, so "OK\n" becomes "OK". Only the exact word "FAIL" counts as
            // failure; any other text, such as "FAIL-BUSY", is returned as success text.
            const QString text = QString::fromUtf8(reply, static_cast<int>(length)).trimmed();
            if (text == QLatin1String("FAIL"))
                result = WifiCommandResult::failure(CommandFailed, QStringLiteral("Command returned FAIL"));
            else
                result = WifiCommandResult::success(text);
        }
    }
    // Runs outside the command lock because registering the monitor may wait for the supplicant.
    // The early returns above skip it, so a stale monitor waits for the next command that gets
    // this far, or for reopen().
    if (monitorStale && monitorWanted)
        reattachMonitor();
    return result;
}

// Returns true without sending anything when the command connection is still open. Only a
// connection it had to create counts as a lost supplicant, which marks the monitor stale.
bool WpaCtrlClient::reopen()
{
    if (aborted)
        return false;
    bool reopened = false;
    {
        QMutexLocker lock(&mutex);
        if (!commandConnection) {
            if (!wanted || !reopenCommandLocked())
                return false;
            reopened = true;
        }
    }
    if (reopened)
        supplicantLost();
    if (monitorStale && monitorWanted)
        reattachMonitor();
    return true;
}

void WpaCtrlClient::supplicantLost()
{
    // Ignored while no monitoring is wanted, so stopMonitoring leaves nothing behind for a later
    // command to rebuild.
    if (monitorWanted)
        monitorStale = true;
}

// The first registration uses wpa_ctrl_attach, which no abort can cut short. monitorWanted is set
// only after success, so losses noticed before that do not mark the monitor stale.
bool WpaCtrlClient::startMonitoring()
{
    QMutexLocker lock(&monitorMutex);
    if (monitorConnection)
        return true;
    if (!ctrlPath.isEmpty())
        monitorConnection = wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    if (!monitorConnection) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to open monitor socket";
        return false;
    }
    if (wpa_ctrl_attach(monitorConnection) < 0) {
        qCWarning(lcNetwork) << "[WpaCtrl] Failed to attach monitor";
        wpa_ctrl_close(monitorConnection);
        monitorConnection = nullptr;
        return false;
    }
    monitorNotifier = new QSocketNotifier(wpa_ctrl_get_fd(monitorConnection), QSocketNotifier::Read, this);
    connect(monitorNotifier, &QSocketNotifier::activated, this, &WpaCtrlClient::onSocketReadyRead);
    monitorWanted = true;
    monitorStale = false;
    qCDebug(lcNetwork) << "[WpaCtrl] Event monitoring started";
    return true;
}

// compare_exchange claims the stale flag, so only one thread rebuilds at a time and the others
// return at once. Opening and registering happen without monitorMutex, so events on the current
// monitor are still read meanwhile.
void WpaCtrlClient::reattachMonitor()
{
    if (aborted)
        return;
    bool stale = true;
    if (!monitorStale.compare_exchange_strong(stale, false))
        return; // nothing to do, or another thread is on it
    wpa_ctrl *fresh = ctrlPath.isEmpty() ? nullptr : wpa_ctrl_open(ctrlPath.toLocal8Bit().constData());
    // An abort (the owner ends) must not wait for a new supplicant that has not answered yet.
    if (fresh && wpa_ctrl_attach_waking(fresh, wakeFd) < 0) {
        wpa_ctrl_close(fresh);
        fresh = nullptr;
    }
    if (!fresh) {
        // Set back so that a later sendCommand or reopen() tries again.
        monitorStale = true; // tried again with the next command
        return;
    }
    {
        QMutexLocker lock(&monitorMutex);
        // stopMonitoring may have run while the registration was in progress; it clears
        // monitorWanted before taking this lock, so the new connection is dropped here.
        if (!monitorWanted) {
            wpa_ctrl_close(fresh);
            return;
        }
        // An earlier connection that was never installed is replaced, so at most one waits in
        // pendingMonitor.
        if (pendingMonitor)
            wpa_ctrl_close(pendingMonitor);
        pendingMonitor = fresh;
    }
    // The notifier belongs to the client's thread.
    if (QThread::currentThread() == thread())
        installPendingMonitor();
    else
        QMetaObject::invokeMethod(
            this, [this] { installPendingMonitor(); }, Qt::QueuedConnection);
}

// Finds nothing to do when stopMonitoring closed the pending connection before this queued call
// ran.
void WpaCtrlClient::installPendingMonitor()
{
    wpa_ctrl *old = nullptr;
    {
        QMutexLocker lock(&monitorMutex);
        if (!pendingMonitor)
            return;
        if (monitorNotifier) {
            monitorNotifier->setEnabled(false);
            // deleteLater rather than delete: this may run from a slot reached through the old
            // notifier's own activated signal (a command sent in reaction to an event), and the
            // deletion waits for the event loop.
            monitorNotifier->deleteLater();
        }
        old = monitorConnection;
        monitorConnection = pendingMonitor;
        pendingMonitor = nullptr;
        monitorNotifier
            = new QSocketNotifier(wpa_ctrl_get_fd(monitorConnection), QSocketNotifier::Read, this);
        connect(monitorNotifier, &QSocketNotifier::activated, this, &WpaCtrlClient::onSocketReadyRead);
    }
    // The old connection's supplicant has gone: there is nothing to unregister from.
    if (old)
        wpa_ctrl_close(old);
    // Events that came before the notifier existed activate it at once.
    qCDebug(lcNetwork) << "[WpaCtrl] Event monitoring started";
}

// The flag is cleared before the lock is taken, so a reattachMonitor already under way discards
// the connection it opens.
void WpaCtrlClient::stopMonitoring()
{
    monitorWanted = false;
    QMutexLocker lock(&monitorMutex);
    stopMonitoringLocked();
}

bool WpaCtrlClient::isMonitoring() const
{
    QMutexLocker lock(&monitorMutex);
    return monitorConnection != nullptr;
}

// Monitor first, then command; the two locks are taken one after the other and never held
// together. Clearing wanted makes reopen() do nothing afterwards.
void WpaCtrlClient::close()
{
    wanted = false;
    monitorWanted = false;
    {
        QMutexLocker lock(&monitorMutex);
        stopMonitoringLocked();
    }
    QMutexLocker lock(&mutex);
    if (commandConnection) {
        wpa_ctrl_close(commandConnection);
        commandConnection = nullptr;
        commandOpen = false;
        qCDebug(lcNetwork) << "[WpaCtrl] Command socket closed";
    }
}

// Caller holds monitorMutex. Clearing monitorStale keeps later commands from rebuilding the
// monitor. Each detach waits for the supplicant's answer as wpa_ctrl_request does, for up to 10 s
// per connection. The notifier goes before its socket is closed.
void WpaCtrlClient::stopMonitoringLocked()
{
    monitorStale = false;
    // Once aborted, the supplicant is not waited for: it drops a monitor whose socket has gone.
    const bool detach = !aborted;
    if (pendingMonitor) {
        if (detach)
            wpa_ctrl_detach(pendingMonitor);
        wpa_ctrl_close(pendingMonitor);
        pendingMonitor = nullptr;
    }
    if (monitorNotifier) {
        monitorNotifier->setEnabled(false);
        delete monitorNotifier;
        monitorNotifier = nullptr;
    }
    if (monitorConnection) {
        if (detach)
            wpa_ctrl_detach(monitorConnection);
        wpa_ctrl_close(monitorConnection);
        monitorConnection = nullptr;
        qCDebug(lcNetwork) << "[WpaCtrl] Event monitoring stopped";
    }
}

// All waiting datagrams are drained in one activation and stored; a failed receive ends the loop.
// Signals go out only after monitorMutex is released, so a slot may call startMonitoring,
// stopMonitoring or isMonitoring, which take the same lock.
void WpaCtrlClient::onSocketReadyRead()
{
    QStringList messages;
    {
        QMutexLocker lock(&monitorMutex);
        if (!monitorConnection)
            return;
        while (wpa_ctrl_pending(monitorConnection) > 0) {
            char buffer[bufferSize];
            size_t length = bufferSize - 1;
            if (wpa_ctrl_recv(monitorConnection, buffer, &length) < 0)
                break;
            messages.append(QString::fromUtf8(buffer, static_cast<int>(length)));
        }
    }
    for (const QString &message : messages)
        dispatchEvent(message);
}

// Authentication and association rejects hand the raw message, prefix included, to authReject;
// Other events are only logged.
void WpaCtrlClient::dispatchEvent(const QString &message)
{
    qCDebug(lcNetwork) << "[WPA Event]" << message;
    const WpaEvent event = WpaEvent::parse(message);
    switch (event.type) {
    case WpaEvent::Connected:
        emit connected(event.bssid);
        break;
    case WpaEvent::Disconnected:
        emit disconnected(event.bssid);
        break;
    case WpaEvent::ScanResults:
        emit scanResults();
        break;
    case WpaEvent::AuthReject:
        emit authReject(message);
        break;
    case WpaEvent::NetworkNotFound:
        emit networkNotFound();
        break;
    case WpaEvent::WrongKey:
        emit wrongKey(event.ssid);
        break;
    case WpaEvent::StateChange:
        emit stateChanged(event.state);
        break;
    case WpaEvent::Other:
        break;
    }
}
