#include "wifimanager.h"

#include "clock.h"
#include "networklog.h"
#include "programrunner.h"
#include "wifireplies.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

namespace {

// A join, a status check (with its DHCP run), a connection worker and the GUI's commands.
constexpr int workerThreads = 4;
constexpr int selectedPriority = 10;
constexpr int otherPriority = 1;
// The bound of the wait for the work at the manager's end, which stops every wait of the work at
// once: only a worker that hangs outside them meets it.
constexpr int shutdownWaitMs = 45000;
// How often a program that may be stopped is looked at.
constexpr int stopCheckMs = 50;
// The control client's own reply wait.
constexpr int replyWaitMs = 10000;

// The deadline of the join that the calling thread runs, on the monotonic clock; 0 for none.
thread_local int64_t threadDeadlineNs = 0;

// Sets the calling thread's deadline while it lives (0: none), then restores the one before.
class ThreadDeadline
{
public:
    explicit ThreadDeadline(int64_t deadlineNs)
        : previous(threadDeadlineNs)
    {
        threadDeadlineNs = deadlineNs;
    }
    ~ThreadDeadline() { threadDeadlineNs = previous; }
    ThreadDeadline(const ThreadDeadline &) = delete;
    ThreadDeadline &operator=(const ThreadDeadline &) = delete;

private:
    const int64_t previous;
};

bool hasDeadline()
{
    return threadDeadlineNs != 0;
}

// limitMs, or what is left of the calling thread's deadline when that is less (0 once it passed).
int withinDeadline(int limitMs)
{
    if (!hasDeadline())
        return limitMs;
    const int64_t leftMs = (threadDeadlineNs - platform::MonotonicClock::nowNs()) / 1000000;
    return int(std::clamp<int64_t>(leftMs, 0, limitMs));
}

bool deadlinePassed()
{
    return hasDeadline() && withinDeadline(1) == 0;
}

WifiCommandResult deadlineFailure()
{
    qCDebug(lcNetwork) << "[WiFi] Join deadline passed";
    return WifiCommandResult::failure(Timeout, QStringLiteral("Connection timeout"));
}

// Counts one up while it lives; adopting takes over a count made before.
class Counted
{
public:
    enum Mode { Count, Adopt };
    explicit Counted(std::atomic<int> &counter, Mode mode = Count)
        : counter(counter)
    {
        if (mode == Count)
            ++counter;
    }
    ~Counted() { --counter; }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    std::atomic<int> &counter;
};

} // namespace

// A join's handover of the address (from its request until it has reconfigured the supplicant),
// counted while it lives; adopting takes over the count made at the request. The last one to end
// takes up a link that came up meanwhile.
class WiFiManager::Handover
{
public:
    explicit Handover(WiFiManager *manager, Counted::Mode mode = Counted::Count)
        : manager(manager)
    {
        if (mode == Counted::Count)
            ++manager->addressHandovers;
    }
    ~Handover()
    {
        if (--manager->addressHandovers == 0)
            manager->handoverEnded();
    }
    Handover(const Handover &) = delete;
    Handover &operator=(const Handover &) = delete;

private:
    WiFiManager *const manager;
};

WiFiManager::WiFiManager(const QString &interfaceName, QObject *parent)
    : QObject(parent)
    , ctrlClient(interfaceName)
    , interfaceName(interfaceName)
    , statusTimer(new QTimer(this))
{
    registerWifiMetaTypes();
    workers.setMaxThreadCount(workerThreads);
    workers.setObjectName(QStringLiteral("wifi"));

    connect(statusTimer, &QTimer::timeout, this, &WiFiManager::checkStatus);
    connect(&ctrlClient, &WpaCtrlClient::connected, this, &WiFiManager::handleConnected);
    connect(&ctrlClient, &WpaCtrlClient::disconnected, this, &WiFiManager::handleDisconnected);
    connect(&ctrlClient, &WpaCtrlClient::scanResults, this, &WiFiManager::handleScanResults);
    connect(&ctrlClient, &WpaCtrlClient::wrongKey, this, &WiFiManager::handleWrongKey);

    if (ctrlClient.open()) {
        ctrlClient.startMonitoring();
        qCDebug(lcNetwork) << "[WiFiManager] Socket connection established";
    } else {
        qCWarning(lcNetwork) << "[WiFiManager] Failed to open socket, falling back to wpa_cli";
    }
}

WiFiManager::~WiFiManager()
{
    stopping = true;
    statusTimer->stop();
    // Told before the abort, which may end the join at once.
    if (joinsRunning > 0)
        qCDebug(lcNetwork) << "[WiFiManager] Ending during a join: it stops here, without an outcome";
    // The work on the pool ends now: a reply wait, a program's run, a join's wait for its link.
    ctrlClient.abort();
    if (!workers.waitForDone(shutdownWaitMs))
        qCWarning(lcNetwork) << "[WiFiManager] Wi-Fi work still running at shutdown";
    ctrlClient.close();
}

void WiFiManager::startStatusTimer(int intervalMs)
{
    if (statusTimer->isActive())
        return;
    statusTimer->start(intervalMs);
}

void WiFiManager::stopStatusTimer()
{
    statusTimer->stop();
}

// ---- command transport --------------------------------------------------------------------------

WifiCommandResult WiFiManager::executeCommand(QMutex &serialiser, const QString &program,
                                              const QStringList &arguments, int runMs, const QString &secret,
                                              const std::function<bool()> &stopWhen)
{
    const auto hide = [&secret](QString text) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
        return text;
    };
    const QString commandText = hide(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    const auto fail = [&](int code, const QString &message) {
        const QString text = hide(message);
        qCDebug(lcNetwork) << text;
        return WifiCommandResult::failure(code, text);
    };

    // A join waits for the lock no longer than its deadline.
    std::unique_lock<QMutex> lock(serialiser, std::defer_lock);
    if (!hasDeadline())
        lock.lock();
    else if (!lock.try_lock_for(std::chrono::milliseconds(withinDeadline(INT_MAX))))
        return fail(Timeout, QStringLiteral("Command timeout: %1").arg(commandText));
    if (deadlinePassed())
        return deadlineFailure();
    const auto stopNow = [&] { return stopping || (stopWhen && stopWhen()); };
    if (stopNow())
        return fail(CommandFailed, QStringLiteral("Command stopped: %1").arg(commandText));
    QProcess process;
    QString error;
    if (!platform::ProgramRunner::prepare(process, program, arguments, &error))
        return fail(ProcessError,
                    QStringLiteral("Failed to start command: %1, error: %2").arg(commandText, error));
    // The start is waited for within the run limit below, as it can be slow on a busy device; a
    // program that cannot run ends that wait at once (FailedToStart).
    process.start(QIODevice::ReadWrite);
    process.closeWriteChannel();
    const QDeadlineTimer runLimit(withinDeadline(runMs));
    bool finished = false;
    bool stopped = false;
    for (;;) {
        const qint64 left = runLimit.remainingTime();
        finished = process.waitForFinished(int(std::min<qint64>(left, stopCheckMs)));
        if (finished || process.state() == QProcess::NotRunning || runLimit.hasExpired())
            break;
        if (stopNow()) {
            stopped = true;
            break;
        }
    }
    finished = finished || process.state() == QProcess::NotRunning;
    if (finished && process.error() == QProcess::FailedToStart)
        return fail(
            ProcessError,
            QStringLiteral("Failed to start command: %1, error: %2").arg(commandText, process.errorString()));
    if (!finished) {
        if (stopped) {
            // Asked to end (udhcpc ends at once on SIGTERM); killed when it does not.
            process.terminate();
            if (!process.waitForFinished(1000)) {
                process.kill();
                process.waitForFinished(1000);
            }
            return fail(CommandFailed, QStringLiteral("Command stopped: %1").arg(commandText));
        }
        process.kill();
        process.waitForFinished(1000);
        return fail(Timeout, QStringLiteral("Command timeout: %1").arg(commandText));
    }
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (exitCode != 0) {
        QString message
            = QStringLiteral("Command failed with exit code %1: %2").arg(exitCode).arg(commandText);
        // All of it: QString::fromLocal8Bit(QByteArray) would end it at a NUL.
        const QByteArray errorBytes = process.readAllStandardError();
        const QString standardError = QString::fromLocal8Bit(errorBytes.constData(), errorBytes.size());
        if (!standardError.isEmpty())
            message += QStringLiteral(", stderr: %1").arg(standardError);
        return fail(CommandFailed, message);
    }
    const QByteArray output = process.readAllStandardOutput();
    return WifiCommandResult::success(QString::fromLocal8Bit(output.constData(), output.size()));
}

WifiCommandResult WiFiManager::runWpaCli(const QStringList &arguments, const QString &secret)
{
    const WifiCommandResult result = executeCommand(
        commandMutex, QStringLiteral("wpa_cli"),
        QStringList { QStringLiteral("-i"), interfaceName } + arguments, timing.commandRunMs, secret);
    if (result.ok() && result.value.toString().trimmed() == QLatin1String("FAIL"))
        return WifiCommandResult::failure(CommandFailed, QStringLiteral("Command returned FAIL"));
    return result;
}

WifiCommandResult WiFiManager::supplicantCommand(const QString &socketCommand,
                                                 const QStringList &cliArguments, const QString &secret)
{
    if (deadlinePassed())
        return deadlineFailure();
    if (stopping)
        return WifiCommandResult::failure(CommandFailed, QStringLiteral("Command stopped"));
    // After the supplicant went away (a restart) its socket is tried again before every command.
    if (ctrlClient.isOpen() || ctrlClient.reopen()) {
        const WifiCommandResult result = hasDeadline()
            ? ctrlClient.sendCommand(socketCommand, withinDeadline(replyWaitMs))
            : ctrlClient.sendCommand(socketCommand);
        if (result.code != NotConnected)
            return result;
        // The supplicant cannot be reached: wpa_cli until its socket is back.
    }
    return runWpaCli(cliArguments, secret);
}

WifiCommandResult WiFiManager::releaseAddress()
{
    return executeCommand(addressMutex, QStringLiteral("ifconfig"),
                          { interfaceName, QStringLiteral("0.0.0.0") }, timing.commandRunMs);
}

WifiCommandResult WiFiManager::runDhcp()
{
    // Quit after the lease (-q) or after four unanswered discoveries three seconds apart (-n).
    // A join ends the run: the link it was for is going away.
    return executeCommand(addressMutex, QStringLiteral("udhcpc"),
                          { QStringLiteral("-i"), interfaceName, QStringLiteral("-q"), QStringLiteral("-n"),
                            QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-T"),
                            QStringLiteral("3") },
                          timing.dhcpRunMs, QString(), [this] { return stopping || addressHandovers > 0; });
}

// ---- queries ------------------------------------------------------------------------------------

WifiCommandResult WiFiManager::listNetworks()
{
    WifiCommandResult result
        = supplicantCommand(QStringLiteral("LIST_NETWORKS"), { QStringLiteral("list_networks") });
    if (result.ok())
        result.value = QVariant::fromValue(parseSavedNetworks(result.value.toString()));
    return result;
}

WifiCommandResult WiFiManager::getScanResults()
{
    WifiCommandResult result
        = supplicantCommand(QStringLiteral("SCAN_RESULTS"), { QStringLiteral("scan_results") });
    if (!result.ok())
        return result;
    WiFiNetworkList networks = parseScanResults(result.value.toString());
    const WifiCommandResult saved = listNetworks();
    if (saved.ok())
        markSavedNetworks(networks, saved.value.value<WiFiNetworkList>());
    result.value = QVariant::fromValue(networks);
    return result;
}

WifiCommandResult WiFiManager::getStatus()
{
    WifiCommandResult result = supplicantCommand(QStringLiteral("STATUS"), { QStringLiteral("status") });
    if (!result.ok())
        return result;
    if (!isStatusReply(result.value.toString())) {
        qCWarning(lcNetwork) << "[WiFi] Not a status reply:" << result.value.toString().left(64);
        return WifiCommandResult::failure(CommandFailed, QStringLiteral("Unexpected status reply"));
    }
    WiFiStatus status = parseStatus(result.value.toString());
    if (status.connected) {
        const WifiCommandResult poll = signalPoll();
        if (poll.ok())
            status.signal = poll.value.toInt();
    }
    result.value = QVariant::fromValue(status);
    return result;
}

WifiCommandResult WiFiManager::signalPoll()
{
    WifiCommandResult result
        = supplicantCommand(QStringLiteral("SIGNAL_POLL"), { QStringLiteral("signal_poll") });
    if (result.ok())
        result.value = parseSignalPoll(result.value.toString());
    return result;
}

int WiFiManager::currentNetworkId()
{
    const WifiCommandResult result = listNetworks();
    if (!result.ok())
        return -1;
    for (const WiFiNetwork &network : result.value.value<WiFiNetworkList>()) {
        if (network.isCurrent)
            return network.networkId;
    }
    return -1;
}

WiFiStatus WiFiManager::lastStatus() const
{
    QMutexLocker lock(&announcedMutex);
    return announced;
}

void WiFiManager::announceStatus(const WiFiStatus &status)
{
    {
        QMutexLocker lock(&announcedMutex);
        announced = status;
    }
    emit statusChanged(status);
}

// ---- scan, forget, join -------------------------------------------------------------------------

WifiCommandResult WiFiManager::requestScan()
{
    if (ctrlClient.isOpen() || ctrlClient.reopen()) {
        const WifiCommandResult result = ctrlClient.sendCommand(QStringLiteral("SCAN"));
        if (result.ok())
            return result;
    }
    const WifiCommandResult result = runWpaCli({ QStringLiteral("scan") });
    if (result.ok()) {
        // wpa_cli sends no event: the results are read a little later. The timer lives on the
        // manager's thread, whichever thread asked.
        const int delay = timing.scanFallbackDelayMs;
        QPointer<WiFiManager> guard(this);
        QMetaObject::invokeMethod(
            this,
            [guard, delay] {
                QTimer::singleShot(delay, Qt::CoarseTimer, guard, [guard] { emit guard->scanCompleted(); });
            },
            Qt::QueuedConnection);
    } else {
        qCWarning(lcNetwork) << "Failed to start WiFi scan:" << wifiResultText(result.code);
    }
    return result;
}

WifiCommandResult WiFiManager::removeNetwork(int networkId)
{
    // Also after a join's deadline: nothing of a failed join stays in the configuration.
    const ThreadDeadline unbounded(0);
    const QString id = QString::number(networkId);
    const WifiCommandResult result = supplicantCommand(QStringLiteral("REMOVE_NETWORK %1").arg(id),
                                                       { QStringLiteral("remove_network"), id });
    if (result.ok())
        supplicantCommand(QStringLiteral("SAVE_CONFIG"), { QStringLiteral("save_config") });
    return result;
}

WifiCommandResult WiFiManager::selectNetwork(int networkId)
{
    qCDebug(lcNetwork) << "Selecting network ID:" << networkId;
    const Handover handover(this);
    releaseAddress();

    const auto setPriority = [this](int id, int priority) {
        const QString idText = QString::number(id);
        const QString value = QString::number(priority);
        return supplicantCommand(
            QStringLiteral("SET_NETWORK %1 priority %2").arg(idText, value),
            { QStringLiteral("set_network"), idText, QStringLiteral("priority"), value });
    };
    const WifiCommandResult chosen = setPriority(networkId, selectedPriority);
    if (!chosen.ok())
        return chosen;
    const WifiCommandResult saved = listNetworks();
    if (saved.ok()) {
        for (const WiFiNetwork &network : saved.value.value<WiFiNetworkList>()) {
            if (network.networkId != networkId)
                setPriority(network.networkId, otherPriority);
        }
    }
    // From here on the supplicant may try the network: a wrong-key event is this join's, even one
    // that comes before the wait for the link has begun.
    wrongKeyFlag.store(0, std::memory_order_release);
    const QList<QPair<QString, QStringList>> steps {
        { QStringLiteral("ENABLE_NETWORK all"), { QStringLiteral("enable_network"), QStringLiteral("all") } },
        { QStringLiteral("SAVE_CONFIG"), { QStringLiteral("save_config") } },
        { QStringLiteral("RECONFIGURE"), { QStringLiteral("reconfigure") } },
    };
    for (const auto &step : steps) {
        const WifiCommandResult result = supplicantCommand(step.first, step.second);
        if (!result.ok())
            return result;
    }
    return WifiCommandResult::success();
}

WifiCommandResult WiFiManager::addNetwork(const QString &ssid, const QString &password, WiFiSecurity security)
{
    return addNetwork(ssid.toUtf8(), password, security);
}

WifiCommandResult WiFiManager::addNetwork(const QByteArray &ssid, const QString &password,
                                          WiFiSecurity security)
{
    int id = -1;
    const WifiCommandResult result = configureNetwork(ssid, password, security, &id);
    if (!result.ok() && id >= 0) {
        // Nothing of a failed join stays in the configuration.
        qCDebug(lcNetwork) << "[WiFi] Configuration failed, removing network ID:" << id;
        removeNetwork(id);
    }
    return result;
}

WifiCommandResult WiFiManager::configureNetwork(const QByteArray &ssid, const QString &password,
                                                WiFiSecurity security, int *addedId)
{
    qCDebug(lcNetwork) << "Connecting to network:" << ssidDisplayText(ssid)
                       << "with security:" << int(security);
    if (password.isEmpty())
        security = Open;
    if (security == WEP)
        return WifiCommandResult::failure(InvalidParameter, QStringLiteral("WEP networks are not supported"));
    if (security != Open && !isStorablePassphrase(password))
        return WifiCommandResult::failure(InvalidParameter, QStringLiteral("Invalid passphrase"));

    const Handover handover(this);
    releaseAddress();

    const WifiCommandResult added
        = supplicantCommand(QStringLiteral("ADD_NETWORK"), { QStringLiteral("add_network") });
    if (!added.ok())
        return added;
    const int id = parseNetworkId(added.value.toString());
    if (id < 0)
        return WifiCommandResult::failure(
            CommandFailed, QStringLiteral("Invalid network id: %1").arg(added.value.toString().trimmed()));
    qCDebug(lcNetwork) << "Added network with ID:" << id;
    *addedId = id;

    const QString idText = QString::number(id);
    const auto set = [&](const QString &name, const QString &value, const QString &secret = QString()) {
        return supplicantCommand(QStringLiteral("SET_NETWORK %1 %2 %3").arg(idText, name, value),
                                 { QStringLiteral("set_network"), idText, name, value }, secret);
    };
    WifiCommandResult result = set(QStringLiteral("ssid"), ssidValue(ssid));
    if (result.ok() && security != Open)
        result = set(QStringLiteral("psk"), passphraseValue(password), password);
    if (result.ok())
        result = set(QStringLiteral("key_mgmt"),
                     security == Open ? QStringLiteral("NONE") : QStringLiteral("WPA-PSK"));
    if (result.ok())
        result = selectNetwork(id);
    if (!result.ok())
        return result;
    return WifiCommandResult::success(id);
}

WiFiManager::WaitOutcome WiFiManager::waitForConnection(const QString &ssid, int timeoutMs)
{
    return waitForConnection(ssid.toUtf8(), timeoutMs);
}

WiFiManager::WaitOutcome WiFiManager::waitForConnection(const QByteArray &ssid, int timeoutMs)
{
    // The wrong-key flag was cleared when the join let the supplicant try the network.
    if (timeoutMs < 1)
        return {};
    int64_t deadlineNs = platform::MonotonicClock::nowNs() + int64_t(timeoutMs) * 1000000;
    if (hasDeadline())
        deadlineNs = std::min(deadlineNs, threadDeadlineNs);
    while (!stopping) {
        const int64_t leftUs = (deadlineNs - platform::MonotonicClock::nowNs()) / 1000;
        if (leftUs <= 0)
            break;
        if (!pauseUnlessStopping(std::min<int64_t>(leftUs, int64_t(timing.pollIntervalMs) * 1000)))
            break;
        if (wrongKeyFlag.load(std::memory_order_acquire)) {
            qCDebug(lcNetwork) << "[WiFi] Wrong key detected via event!";
            return { false, true };
        }
        const WifiCommandResult result = getStatus();
        if (result.ok()) {
            const WiFiStatus status = result.value.value<WiFiStatus>();
            qCDebug(lcNetwork) << "[WiFi Poll]" << status.wpaState << "SSID:" << status.ssid
                               << "Error:" << status.error;
            if (!status.error.isEmpty() || status.wpaState == QLatin1String("WRONG_KEY")) {
                qCDebug(lcNetwork) << "[WiFi] Authentication failure detected!";
                return { false, true };
            }
            if (status.connected && status.ssidBytes == ssid) {
                qCDebug(lcNetwork) << "[WiFi] Connection established!";
                return { true, false };
            }
        }
    }
    return {};
}

void WiFiManager::connectToNetworkAsync(const QString &ssid, const QString &password, WiFiSecurity security)
{
    WiFiNetwork network;
    network.ssid = ssid;
    network.ssidBytes = ssid.toUtf8();
    network.security = security;
    connectToNetworkAsync(network, password);
}

void WiFiManager::connectToNetworkAsync(const WiFiNetwork &network, const QString &password)
{
    qCDebug(lcNetwork) << "[WiFiManager] connectToNetworkAsync:" << network.ssid;
    const int64_t deadline = platform::MonotonicClock::nowNs() + int64_t(timing.joinTimeoutMs) * 1000000;
    beginJoin();
    QPointer<WiFiManager> guard(this);
    const QString ssid = network.ssid;
    const QByteArray bytes = network.ssidBytes;
    const WiFiSecurity security = network.security;
    workers.start([guard, ssid, bytes, password, security, deadline] {
        if (guard)
            guard->connectWork(ssid, bytes, password, security, deadline);
    });
}

void WiFiManager::selectNetworkAsync(int networkId)
{
    qCDebug(lcNetwork) << "[WiFiManager] selectNetworkAsync:" << networkId;
    const int64_t deadline = platform::MonotonicClock::nowNs() + int64_t(timing.joinTimeoutMs) * 1000000;
    beginJoin();
    QPointer<WiFiManager> guard(this);
    workers.start([guard, networkId, deadline] {
        if (guard)
            guard->selectWork(networkId, deadline);
    });
}

void WiFiManager::beginJoin()
{
    // At once, not when a thread takes the join up: a DHCP run under way ends now.
    ++joinsRunning;
    ++addressHandovers;
    if (dhcpRunning.load(std::memory_order_acquire))
        qCDebug(lcNetwork) << "[WiFi] Join requested, stopping the DHCP run of the current link";
}

void WiFiManager::connectWork(const QString &ssid, const QByteArray &ssidBytes, const QString &password,
                              WiFiSecurity security, int64_t deadlineNs)
{
    const Counted joining(joinsRunning, Counted::Adopt);
    const ThreadDeadline within(deadlineNs);
    int id = -1;
    WifiCommandResult added;
    {
        const Handover handover(this, Counted::Adopt);
        added = configureNetwork(ssidBytes, password, security, &id);
    }
    // The outcome goes out before the failed network is removed: that may wait for a slow
    // supplicant, past the join's deadline.
    if (!added.ok()) {
        if (id >= 0)
            qCDebug(lcNetwork) << "[WiFi] Configuration failed, removing network ID:" << id;
        postOutcome(false, ssid, added.message);
        if (id >= 0)
            removeNetwork(id);
        return;
    }
    const WaitOutcome outcome = waitForConnection(ssidBytes, timing.joinTimeoutMs);
    if (!outcome.connected)
        qCDebug(lcNetwork) << "[WiFi] Connection failed, removing network ID:" << id;
    postOutcome(outcome.connected, ssid,
                outcome.connected        ? QString()
                    : outcome.authFailed ? QStringLiteral("AUTHENTICATION_FAILED")
                                         : QStringLiteral("Connection timeout"));
    if (!outcome.connected)
        removeNetwork(id);
}

void WiFiManager::selectWork(int networkId, int64_t deadlineNs)
{
    const Counted joining(joinsRunning, Counted::Adopt);
    const ThreadDeadline within(deadlineNs);
    QString ssid;
    QByteArray ssidBytes;
    WifiCommandResult selected;
    {
        const Handover handover(this, Counted::Adopt);
        const WifiCommandResult saved = listNetworks();
        if (saved.ok()) {
            for (const WiFiNetwork &network : saved.value.value<WiFiNetworkList>()) {
                if (network.networkId == networkId) {
                    ssid = network.ssid;
                    ssidBytes = network.ssidBytes;
                    break;
                }
            }
        }
        selected = selectNetwork(networkId);
    }
    if (!selected.ok()) {
        postOutcome(false, ssid, selected.message);
        return;
    }
    const WaitOutcome outcome = waitForConnection(ssidBytes, timing.joinTimeoutMs);
    postOutcome(outcome.connected, ssid,
                outcome.connected        ? QString()
                    : outcome.authFailed ? QStringLiteral("AUTHENTICATION_FAILED")
                                         : QStringLiteral("Connection timeout"));
}

bool WiFiManager::pauseUnlessStopping(int64_t us)
{
    for (int64_t left = us; left > 0; left -= int64_t(stopCheckMs) * 1000) {
        if (stopping)
            return false;
        platform::MonotonicClock::sleepUs(std::min<int64_t>(left, int64_t(stopCheckMs) * 1000));
    }
    return !stopping;
}

void WiFiManager::postOutcome(bool success, const QString &ssid, const QString &errorMsg)
{
    QPointer<WiFiManager> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, success, ssid, errorMsg] {
            if (guard)
                emit guard->connectAsyncFinished(success, ssid, errorMsg);
        },
        Qt::QueuedConnection);
}

// ---- link monitoring ----------------------------------------------------------------------------

void WiFiManager::checkStatus()
{
    // One check at a time: a tick that finds the previous one still running is skipped.
    bool idle = false;
    if (!statusCheckRunning.compare_exchange_strong(idle, true))
        return;
    QPointer<WiFiManager> guard(this);
    const quint64 events = linkEvents;
    workers.start([guard, this, events] {
        if (guard)
            statusWork(events);
        statusCheckRunning = false;
    });
}

void WiFiManager::statusWork(quint64 linkEventsAtStart)
{
    const WifiCommandResult result = getStatus();
    if (!result.ok())
        return;
    const WiFiStatus status = result.value.value<WiFiStatus>();
    QByteArray previous;
    {
        QMutexLocker lock(&ssidMutex);
        previous = lastSsid;
    }
    bool wanted = false;
    bool ssidChanged = false;
    if (!status.connected || joinsRunning > 0) {
        // No link, or a join under way, which takes care of the address: it released it, and the
        // link it brings up gets its own DHCP run.
    } else if (!status.ssidBytes.isEmpty() && !previous.isEmpty() && status.ssidBytes != previous) {
        wanted = ssidChanged = true;
    } else if (status.ipAddress.isEmpty()) {
        wanted = true;
    }
    // The address is released only by the one who then runs DHCP: never behind another DHCP run,
    // whose fresh lease it would drop.
    int expected = 0;
    const bool dhcp = wanted && dhcpRunning.compare_exchange_strong(expected, 1, std::memory_order_acquire);

    // The status is announced before the address is fetched: the page shows the link at once.
    QPointer<WiFiManager> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, status, linkEventsAtStart] {
            // A connected or disconnected event since this check began makes its status stale.
            if (!guard || guard->linkEvents != linkEventsAtStart)
                return;
            guard->announceStatus(status);
            if (status.connected && !guard->wasConnected)
                emit guard->connectionEstablished(status.ssid);
            else if (!status.connected && guard->wasConnected)
                emit guard->connectionLost();
            guard->wasConnected = status.connected;
        },
        Qt::QueuedConnection);

    if (dhcp) {
        if (ssidChanged) {
            qCDebug(lcNetwork) << "[WiFi] SSID changed from" << ssidDisplayText(previous) << "to"
                               << status.ssid << ", releasing old IP";
            releaseAddress();
        }
        qCDebug(lcNetwork).nospace() << "[WiFi] Triggering DHCP (ssidChanged="
                                     << (ssidChanged ? "true" : "false")
                                     << ", ipEmpty=" << (status.ipAddress.isEmpty() ? "true" : "false")
                                     << ")";
        runDhcp();
        dhcpRunning.store(0, std::memory_order_release);
    }
    // A change whose address could not be seen to now is seen again by the next check.
    if (status.connected && !status.ssidBytes.isEmpty() && (dhcp || !ssidChanged)) {
        QMutexLocker lock(&ssidMutex);
        lastSsid = status.ssidBytes;
    }
}

void WiFiManager::connectionWork(quint64 linkEvent)
{
    const WifiCommandResult result = getStatus();
    if (!result.ok())
        return;
    const WiFiStatus status = result.value.value<WiFiStatus>();
    const QString ssid = status.ssid;
    QByteArray previous;
    {
        QMutexLocker lock(&ssidMutex);
        previous = lastSsid;
    }
    bool wanted = false;
    if (status.ssidBytes != previous && !status.ssidBytes.isEmpty()) {
        qCDebug(lcNetwork) << "[WiFi] SSID changed from" << ssidDisplayText(previous) << "to" << ssid;
        wanted = true;
    } else if (status.ipAddress.isEmpty()) {
        wanted = true;
    }
    // Not while a join reconfigures the supplicant: the link may be the one going away, or already
    // the join's own, so the handover's end looks at it again. Marked before the count is read, so
    // that either this worker or the handover's end takes it up.
    if (wanted) {
        linkAwaitsAddress = true;
        if (addressHandovers > 0)
            qCDebug(lcNetwork) << "[WiFi] Link up while a join reconfigures the supplicant: its address"
                               << "is fetched after that";
        else if (linkAwaitsAddress.exchange(false))
            fetchAddress();
    }
    {
        QMutexLocker lock(&ssidMutex);
        lastSsid = status.ssidBytes;
    }
    QPointer<WiFiManager> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, ssid, status, linkEvent] {
            // The link went down (or came up again) while the address was fetched.
            if (!guard || guard->linkEvents != linkEvent)
                return;
            guard->wasConnected = true;
            emit guard->connectionEstablished(ssid);
            guard->announceStatus(status);
        },
        Qt::QueuedConnection);
}

bool WiFiManager::fetchAddress()
{
    int expected = 0;
    if (!dhcpRunning.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return false;
    releaseAddress();
    runDhcp();
    dhcpRunning.store(0, std::memory_order_release);
    return true;
}

void WiFiManager::handoverEnded()
{
    if (stopping || !linkAwaitsAddress.exchange(false))
        return;
    QPointer<WiFiManager> guard(this);
    workers.start([guard, this] {
        if (guard)
            linkAfterHandoverWork();
    });
}

void WiFiManager::linkAfterHandoverWork()
{
    const WifiCommandResult result = getStatus();
    if (!result.ok())
        return;
    const WiFiStatus status = result.value.value<WiFiStatus>();
    // A link that has gone down meanwhile gets its address from its next connected event.
    if (!status.connected)
        return;
    qCDebug(lcNetwork) << "[WiFi] Fetching the address of the link that came up during the join:"
                       << status.ssid;
    if (fetchAddress()) {
        QMutexLocker lock(&ssidMutex);
        lastSsid = status.ssidBytes;
    }
}

void WiFiManager::handleConnected(const QString &bssid)
{
    qCDebug(lcNetwork) << "[WiFi] Connected event, bssid:" << bssid;
    // The link is up from now on, so that a disconnection during the address fetch is reported.
    wasConnected = true;
    const quint64 event = ++linkEvents;
    QPointer<WiFiManager> guard(this);
    workers.start([guard, this, event] {
        if (guard)
            connectionWork(event);
    });
}

void WiFiManager::handleDisconnected(const QString &bssid)
{
    qCDebug(lcNetwork) << "[WiFi] Disconnected event, bssid:" << bssid;
    ++linkEvents;
    {
        QMutexLocker lock(&announcedMutex);
        announced = WiFiStatus(); // the link is down, whatever the last check found
    }
    if (wasConnected) {
        wasConnected = false;
        emit connectionLost();
    }
    if (ctrlClient.isOpen()) {
        QPointer<WiFiManager> guard(this);
        workers.start([guard, this] {
            if (guard)
                ctrlClient.sendCommand(QStringLiteral("SCAN"));
        });
    }
}

void WiFiManager::handleScanResults()
{
    qCDebug(lcNetwork) << "[WiFi] Scan results available";
    emit scanCompleted();
}

void WiFiManager::handleWrongKey(const QString &ssid)
{
    qCDebug(lcNetwork) << "[WiFi] Wrong key detected for SSID:" << ssid;
    wrongKeyFlag.store(1, std::memory_order_release);
}
