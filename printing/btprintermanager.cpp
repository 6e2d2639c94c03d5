#include "btprintermanager.h"

#include "printinglog.h"
#include "programrunner.h"

#include <QMetaEnum>
#include <QMutexLocker>
#include <QSet>
#include <QTextCodec>

namespace {

const int pairOutputCap = 1048576;

QString errorName(QProcess::ProcessError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error));
}

QString decodeLocal(const QByteArray &bytes)
{
    return QTextCodec::codecForLocale()->toUnicode(bytes);
}

// Starts program through the runner; false (process untouched) when the runner refuses it.
bool startProgram(QProcess &process, const QString &program, const QStringList &args)
{
    QString why;
    if (!platform::ProgramRunner::prepare(process, program, args, &why)) {
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Cannot run" << program << ":" << why;
        return false;
    }
    process.start(QIODevice::ReadWrite);
    return true;
}

} // namespace

BtPrinterManager::BtPrinterManager(QObject *parent)
    : QObject(parent)
    , newDeviceRx(QStringLiteral("\\[NEW\\]\\s+Device\\s+([0-9A-Fa-f:]{17})\\s+(.+)$"))
    , rssiRx(QStringLiteral("\\[CHG\\]\\s+Device\\s+([0-9A-Fa-f:]{17})\\s+RSSI:\\s+(-?\\d+)"))
    , deviceLineRx(QStringLiteral("^Device\\s+([0-9A-Fa-f:]{17})\\s+(.+)$"))
{
    BtDevice::registerMetaTypes();

    scanProcess.setProcessChannelMode(QProcess::MergedChannels);
    connect(&scanProcess, &QProcess::started, this, &BtPrinterManager::onScanProcStarted);
    connect(&scanProcess, &QProcess::errorOccurred, this, &BtPrinterManager::onScanProcError);
    connect(&scanProcess, &QProcess::readyReadStandardOutput, this, &BtPrinterManager::onScanProcReadyRead);
    connect(&scanProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BtPrinterManager::onScanProcFinished);

    scanTimer.setSingleShot(true);
    connect(&scanTimer, &QTimer::timeout, this, &BtPrinterManager::onScanTimeout);
    commandDelayTimer.setSingleShot(true);
    connect(&commandDelayTimer, &QTimer::timeout, this, &BtPrinterManager::onScanCommandDelayTimeout);
    killTimer.setSingleShot(true);
    connect(&killTimer, &QTimer::timeout, this, &BtPrinterManager::onKillOneShot);
}

BtPrinterManager::~BtPrinterManager()
{
    // The programs' ends must not reach the slots of a half-destroyed manager; a pairing or an
    // rfcomm run under way is ended here, as the scan program is.
    killTimer.stop();
    for (QProcess *process :
         { &scanProcess, pairProcess.data(), releaseProcess.data(), bindProcess.data() }) {
        if (!process)
            continue;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            qCDebug(lcPrinting).noquote()
                << "[BtPrinterManager] Ending" << process->program() << "with the manager";
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

bool BtPrinterManager::isScanning() const
{
    QMutexLocker lock(&mutex);
    return scanning;
}

bool BtPrinterManager::isValidMac(const QString &mac)
{
    static const QRegularExpression rx(QStringLiteral("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    return rx.match(mac).hasMatch();
}

bool BtPrinterManager::isPairingSuccessLine(const QString &line, const QString &mac)
{
    if (line.contains(QLatin1String("Pairing successful")))
        return true;
    if (line.contains(QLatin1String("org.bluez.Error.AlreadyExists")))
        return true;
    static const QRegularExpression paired(
        QStringLiteral("\\[CHG\\]\\s+Device\\s+([0-9A-Fa-f:]{17})\\s+Paired:\\s+yes\\s*$"));
    const QRegularExpressionMatch m = paired.match(line);
    return m.hasMatch() && m.captured(1).compare(mac, Qt::CaseInsensitive) == 0;
}

QString BtPrinterManager::stripAnsiEscapes(const QString &line)
{
    QString out;
    out.reserve(line.size());
    bool inEscape = false;
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if (u == 27) {
            inEscape = true;
            continue;
        }
        if (inEscape) {
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 128 && c.isLetter()))
                inEscape = false;
            continue;
        }
        if (u == 9 || u == 10 || u > 31)
            out.append(c);
    }
    return out;
}

// ---- scan -------------------------------------------------------------------------------------

void BtPrinterManager::startScan(int durationMs)
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] startScan() called with duration:" << durationMs
                                  << "ms";
    {
        QMutexLocker lock(&mutex);
        if (cleaningUp) {
            qCWarning(lcPrinting).noquote()
                << "[BtPrinterManager] Scan cleanup in progress, ignoring new scan request";
            return;
        }
        if (scanning) {
            qCDebug(lcPrinting).noquote()
                << "[BtPrinterManager] Stopping previous scan before starting new one...";
            cleaningUp = true;
            lock.unlock();
            cleanupScanProcess();
            return;
        }
    }
    {
        QMutexLocker lock(&mutex);
        devices.clear();
        scanning = true;
    }
    scanDurationMs = durationMs < 1 ? 4000 : durationMs;

    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Starting bluetoothctl process (async)...";
    if (scanProcess.state() != QProcess::NotRunning) {
        // The program of the last scan has not ended yet; this scan ends with it (its bound kill
        // guard is armed).
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Previous scan program still running";
        return;
    }
    // Reported from the event loop, as a program that fails to start is.
    if (!startProgram(scanProcess, QStringLiteral("bluetoothctl"), QStringList()))
        QTimer::singleShot(0, this, [this] { onScanProcError(QProcess::FailedToStart); });
}

void BtPrinterManager::onScanProcStarted()
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan process started successfully";
    commandDelayTimer.start(timing.commandDelayMs);
}

void BtPrinterManager::onScanCommandDelayTimeout()
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Sending scan commands to bluetoothctl";
    if (scanProcess.state() == QProcess::Running) {
        scanProcess.write("power on\nagent on\nmenu scan\ntransport bredr\nback\nscan on\ndevices\n");
        scanTimer.start(scanDurationMs);
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan timeout set to:" << scanDurationMs << "ms";
        return;
    }
    qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Process not running, cannot send commands";
    scanTimer.stop();
    commandDelayTimer.stop();
    {
        QMutexLocker lock(&mutex);
        scanning = false;
    }
    emit errorOccurred(tr("Bluetooth scan failed"));
    emit scanResultReady(QList<BtDevice>());
    emit scanStopped();
}

void BtPrinterManager::onScanProcReadyRead()
{
    QMutexLocker lock(&mutex);
    while (scanProcess.canReadLine()) {
        const QString trimmed = decodeLocal(scanProcess.readLine()).trimmed();
        const QString line = stripAnsiEscapes(trimmed);
        if (line != trimmed)
            qCDebug(lcPrinting).noquote() << "[SCAN]: " << line;

        QRegularExpressionMatch m = newDeviceRx.match(line);
        if (m.hasMatch()) {
            BtDevice &d = devices[m.captured(1)];
            d.address = m.captured(1);
            d.name = m.captured(2);
            continue;
        }
        m = rssiRx.match(line);
        if (m.hasMatch()) {
            BtDevice &d = devices[m.captured(1)];
            d.address = m.captured(1);
            d.rssi = m.captured(2).toInt();
            continue;
        }
        m = deviceLineRx.match(line);
        if (m.hasMatch()) {
            BtDevice &d = devices[m.captured(1)];
            d.address = m.captured(1);
            if (d.name.isEmpty())
                d.name = m.captured(2);
        }
    }
}

void BtPrinterManager::onScanTimeout()
{
    finishScan();
}

void BtPrinterManager::finishScan()
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] finishScan() called";
    {
        QMutexLocker lock(&mutex);
        if (!scanning) {
            qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Not scanning, ignoring finishScan";
            return;
        }
        scanning = false;
    }
    scanTimer.stop();
    commandDelayTimer.stop();
    if (scanProcess.state() == QProcess::Running) {
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Sending exit commands to scan process";
        endScanProcess({ "scan off\n", "devices\n", "exit\n" });
    }
    const QList<BtDevice> found = filteredDevices();
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan complete, found" << found.size() << "device(s)";
    emit scanResultReady(found);
}

QList<BtDevice> BtPrinterManager::filteredDevices()
{
    QList<BtDevice> all;
    {
        QMutexLocker lock(&mutex);
        all = devices.values();
    }
    QStringList keywords;
    for (const QString &part : QStringLiteral("printer,pos").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString k = part.trimmed().toLower();
        if (!k.isEmpty() && !keywords.contains(k))
            keywords << k;
    }
    QList<BtDevice> found;
    for (const BtDevice &d : all) {
        const QString name = d.name.toLower();
        for (const QString &k : keywords) {
            if (name.contains(k)) {
                found << d;
                break;
            }
        }
    }
    return found;
}

void BtPrinterManager::cleanupScanProcess()
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] cleanupScanProcess() called";
    {
        QMutexLocker lock(&mutex);
        scanTimer.stop();
        commandDelayTimer.stop();
        scanning = false;
    }
    if (scanProcess.state() != QProcess::NotRunning) {
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Terminating scan process (async)";
        endScanProcess({ "scan off\n", "exit\n" });
    } else {
        QMutexLocker lock(&mutex);
        cleaningUp = false;
    }
}

void BtPrinterManager::endScanProcess(const QList<QByteArray> &commands)
{
    if (scanProcess.state() == QProcess::Running)
        for (const QByteArray &c : commands)
            scanProcess.write(c);
    const int generation = ++scanEndGeneration;
    QPointer<BtPrinterManager> self(this);
    QTimer::singleShot(timing.scanExitKillMs, this, [self, generation] {
        if (!self) {
            qCDebug(lcPrinting).noquote()
                << "[BtPrinterManager] Object destroyed before scan cleanup timeout";
            return;
        }
        if (generation != self->scanEndGeneration || self->scanProcess.state() == QProcess::NotRunning)
            return;
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Force killing scan process after timeout";
        self->scanKilledByUs = true;
        self->scanProcess.kill();
    });
}

void BtPrinterManager::onScanProcFinished(int exitCode, QProcess::ExitStatus status)
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan process finished, exitCode:" << exitCode
                                  << "status:" << status;
    bool wasScanning = false;
    bool wasCleaningUp = false;
    {
        QMutexLocker lock(&mutex);
        wasScanning = scanning;
        wasCleaningUp = cleaningUp;
        scanning = false;
        cleaningUp = false;
    }
    scanTimer.stop();
    commandDelayTimer.stop();
    ++scanEndGeneration;
    scanKilledByUs = false;

    if (wasScanning) {
        const QList<BtDevice> found = filteredDevices();
        qCDebug(lcPrinting).noquote()
            << "[BtPrinterManager] Scan complete, found" << found.size() << "device(s)";
        emit scanResultReady(found);
    } else if (wasCleaningUp) {
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan cleanup completed";
        emit scanResultReady(QList<BtDevice>());
    }
    // Whatever ended the scan, its program is gone now: whoever waits for the radio may go on.
    emit scanStopped();
}

void BtPrinterManager::onScanProcError(QProcess::ProcessError error)
{
    // A program that was told to exit and killed when it took too long has done its work: its end
    // follows in onScanProcFinished, and the devices it found stand.
    if (error == QProcess::Crashed && scanKilledByUs) {
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Scan process killed after its exit timeout";
        return;
    }
    qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Scan process error:" << errorName(error);
    {
        QMutexLocker lock(&mutex);
        scanning = false;
        if (error == QProcess::FailedToStart)
            cleaningUp = false;
    }
    scanTimer.stop();
    commandDelayTimer.stop();
    emit errorOccurred(tr("Bluetooth scan failed"));
    emit scanResultReady(QList<BtDevice>());
    emit scanStopped();
}

// ---- pairing and binding ---------------------------------------------------------------------

void BtPrinterManager::bindDevice(const QString &requestedMac, int requestedChannel)
{
    if (bindInProgress.load() != 0) {
        qCWarning(lcPrinting).noquote()
            << "[BtPrinterManager] Bind already in progress, ignoring new request";
        emit bindFinished(false, requestedMac, requestedChannel, tr("Please wait..."));
        return;
    }
    mac = requestedMac.trimmed().toUpper();
    pairSucceeded = false;
    channel = requestedChannel < 1 ? 1 : requestedChannel;
    pairOutput.clear();

    if (!isValidMac(mac)) {
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Invalid MAC address format:" << mac;
        emit bindFinished(false, mac, channel, tr("Invalid device"));
        return;
    }
    bindInProgress.store(1);

    cleanupScanProcess();

    if (pairProcess) {
        qCWarning(lcPrinting).noquote()
            << "[BtPrinterManager] Pairing already in progress, aborting previous";
        clearOneShot();
        QProcess *old = pairProcess;
        old->disconnect(this);
        if (old->state() != QProcess::NotRunning) {
            old->terminate();
            QPointer<QProcess> guard(old);
            QTimer::singleShot(500, this, [guard] {
                if (guard && guard->state() != QProcess::NotRunning) {
                    qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Force killing old pairing process";
                    guard->kill();
                }
            });
        }
        old->deleteLater();
        pairProcess = nullptr;
    }

    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Starting pairing process for MAC:" << mac;
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    pairProcess = process;
    connect(process, &QProcess::started, this, &BtPrinterManager::onPairProcStarted);
    connect(process, &QProcess::errorOccurred, this, &BtPrinterManager::onPairProcError);
    connect(process, &QProcess::readyReadStandardOutput, this, &BtPrinterManager::onPairProcReadyRead);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BtPrinterManager::onPairProcFinished);

    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Starting bluetoothctl process (async)...";
    if (!startProgram(*process, QStringLiteral("bluetoothctl"), QStringList())) {
        onPairProcError(QProcess::FailedToStart);
        return;
    }
    clearOneShot();
    oneShotProcess = process;
    killTimer.start(timing.pairKillMs);
}

void BtPrinterManager::onPairProcStarted()
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Pair process started successfully";
    if (!pairProcess) {
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Pair process pointer is null!";
        return;
    }
    // mac passed isValidMac(): it cannot carry a line break or a second command.
    const QByteArray address = mac.toUtf8();
    pairProcess->write("power on\nagent on\ndefault-agent\npair " + address + "\ntrust " + address
                       + "\nexit\n");
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Pairing commands sent";
}

void BtPrinterManager::scanPairOutputLines(bool includePartial)
{
    int start = 0;
    for (;;) {
        const int end = pairOutput.indexOf('\n', start);
        if (end < 0)
            break;
        const QString line = stripAnsiEscapes(decodeLocal(pairOutput.mid(start, end - start)).trimmed());
        if (isPairingSuccessLine(line, mac))
            pairSucceeded = true;
        start = end + 1;
    }
    pairOutput.remove(0, start);
    if (includePartial && !pairOutput.isEmpty()) {
        if (isPairingSuccessLine(stripAnsiEscapes(decodeLocal(pairOutput).trimmed()), mac))
            pairSucceeded = true;
        pairOutput.clear();
    }
}

void BtPrinterManager::onPairProcReadyRead()
{
    if (!pairProcess)
        return;
    if (pairOutput.size() > pairOutputCap) {
        qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Pair buffer overflow, truncating";
        pairOutput.clear();
    }
    pairOutput += pairProcess->readAll();
    scanPairOutputLines(false);
}

void BtPrinterManager::onPairProcError(QProcess::ProcessError error)
{
    qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Pair process error:" << errorName(error);
    clearOneShot();
    if (pairProcess) {
        pairProcess->disconnect(this);
        pairProcess->deleteLater();
        pairProcess = nullptr;
    }
    bindInProgress.store(0);
    emit bindFinished(false, mac, channel, tr("Pairing failed"));
}

void BtPrinterManager::onPairProcFinished(int, QProcess::ExitStatus)
{
    if (oneShotProcess == pairProcess)
        clearOneShot();
    if (!pairProcess) {
        bindInProgress.store(0);
        return;
    }
    pairOutput += pairProcess->readAll();
    scanPairOutputLines(true);
    pairProcess->deleteLater();
    pairProcess = nullptr;

    if (!pairSucceeded) {
        endBind(false, tr("Pairing failed"));
        return;
    }
    releaseProcess
        = startOneShot(QStringLiteral("rfcomm"), { QStringLiteral("release"), QStringLiteral("0") },
                       QByteArray(), timing.rfcommKillMs);
    if (!releaseProcess) {
        endBind(false, tr("Connection failed"));
        return;
    }
    connect(releaseProcess.data(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BtPrinterManager::onReleaseFinished);
}

void BtPrinterManager::onReleaseFinished(int, QProcess::ExitStatus)
{
    if (oneShotProcess == releaseProcess)
        clearOneShot();
    if (releaseProcess) {
        releaseProcess->deleteLater();
        releaseProcess = nullptr;
    }
    bindProcess = startOneShot(QStringLiteral("rfcomm"),
                               { QStringLiteral("bind"), QStringLiteral("0"), mac, QString::number(channel) },
                               QByteArray(), timing.rfcommKillMs);
    if (!bindProcess) {
        endBind(false, tr("Connection failed"));
        return;
    }
    connect(bindProcess.data(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BtPrinterManager::onBindFinished);
}

void BtPrinterManager::onBindFinished(int exitCode, QProcess::ExitStatus)
{
    if (oneShotProcess == bindProcess)
        clearOneShot();
    if (bindProcess) {
        bindProcess->deleteLater();
        bindProcess = nullptr;
    }
    if (exitCode == 0)
        endBind(true, QString());
    else
        endBind(false, tr("Connection failed"));
}

void BtPrinterManager::endBind(bool ok, const QString &err)
{
    bindInProgress.store(0);
    emit bindFinished(ok, mac, channel, err);
}

QProcess *BtPrinterManager::startOneShot(const QString &program, const QStringList &args,
                                         const QByteArray &stdinData, int killAfterMs)
{
    qCDebug(lcPrinting).noquote() << "[BtPrinterManager] startOneShot:" << program << args;
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::started, this, [process, stdinData] {
        if (process->state() != QProcess::Running) {
            qCWarning(lcPrinting).noquote()
                << "[BtPrinterManager] Process not running in started handler:" << process->program();
            return;
        }
        qCDebug(lcPrinting).noquote() << "[BtPrinterManager] One-shot process started:" << process->program();
        if (stdinData.isEmpty())
            return;
        const qint64 written = process->write(stdinData);
        if (written < 0)
            qCWarning(lcPrinting).noquote()
                << "[BtPrinterManager] Failed to write stdin data to process:" << process->errorString();
        else if (written < stdinData.size())
            qCWarning(lcPrinting).noquote() << "[BtPrinterManager] Partial stdin write: wrote" << written
                                            << "of" << stdinData.size() << "bytes";
        else
            qCDebug(lcPrinting).noquote() << "[BtPrinterManager] Wrote" << written << "bytes to stdin";
        process->closeWriteChannel();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        qCWarning(lcPrinting).noquote()
            << "[BtPrinterManager] One-shot process error:" << program << errorName(error);
        // A program that cannot start sends no end notification: the bind ends here instead.
        if (error != QProcess::FailedToStart || (process != releaseProcess && process != bindProcess))
            return;
        if (oneShotProcess == process)
            clearOneShot();
        releaseProcess = nullptr;
        bindProcess = nullptr;
        process->deleteLater();
        endBind(false, tr("Connection failed"));
    });
    if (!startProgram(*process, program, args)) {
        delete process;
        return nullptr;
    }
    clearOneShot();
    oneShotProcess = process;
    killTimer.start(killAfterMs);
    return process;
}

void BtPrinterManager::clearOneShot()
{
    if (killTimer.isActive())
        killTimer.stop();
    oneShotProcess = nullptr;
}

void BtPrinterManager::onKillOneShot()
{
    if (oneShotProcess && oneShotProcess->state() != QProcess::NotRunning) {
        qCWarning(lcPrinting).noquote()
            << "[BtPrinterManager] Force killing process:" << oneShotProcess->program();
        oneShotProcess->kill();
    }
    oneShotProcess = nullptr;
}
