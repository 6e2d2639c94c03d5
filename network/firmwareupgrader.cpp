/*
 * Checks a server version file for a newer firmware, then downloads the chosen package, verifies
 * its MD5, unpacks it and runs its upgrade.sh, and finally asks the application to quit.
 * checkForUpdate runs CheckingVersion and returns to Idle, reporting through updateCheckCompleted;
 * startUpgrade then walks DownloadingFirmware, ExtractingFirmware and ExecutingUpgrade, and ends
 * in Completed or Failed. Most failures go back to Idle. The stages share one network reply
 * (currentReply), one process whose finished signal is routed by processStage, and the cancelled
 * flag, which every later handler checks before going on. Setters take effect only while Idle.
 */
#include "firmwareupgrader.h"

#include "deployment.h"
#include "devicepath.h"
#include "networklog.h"
#include "packagecheck.h"
#include "programrunner.h"
#include "resultreply.h"
#include "serverurls.h"
#include "versions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace {

// Five minutes, set on a network manager that network() makes; it ends transfers that stall.
constexpr int transferTimeoutMs = 300000;
// How long cancelOperation waits for the killed process group to end.
constexpr int killWaitMs = 5000;
// Delay between a successful script and the request to quit the application.
constexpr int exitDelayMs = 1000;
// How long the upgrader's end lets an upgrade script that runs finish its install; one that takes
// longer is ended with everything it started.
constexpr int scriptFinishMs = 60000;
// Between asking a script's process group to end and killing it.
constexpr int groupTermWaitMs = 1000;
// 8 KiB read per step while hashing, so memory stays flat whatever the package size.
constexpr qint64 digestBlock = 8192;
// Left free in the download folder by a package whose size the version file does not give.
constexpr qint64 unannouncedSizeMarginBytes = 4 * 1024 * 1024;

// Sent with both the version file request and the package request.
const QByteArray userAgent = QByteArrayLiteral("Oculane-Upgrader/1.0");

// Starts its program in a process group of its own, so that what the program starts in turn (the
// decompressor of tar, the commands of a script) ends with it.
class GroupLeaderProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    // Runs in the child before exec: setpgid(0, 0) makes a group whose id is the child's pid, so
    // kill(-pid) in signalProcessGroup reaches everything in it.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// What the network layer reports for an aborted request.
QString operationCanceled()
{
    // Looked up in Qt's own translation context, so the text follows whatever Qt translation is
    // installed.
    return QCoreApplication::translate("QNetworkReplyHttpImpl", "Operation canceled");
}

} // namespace

// The process and the watchdog timer are children of this object; model, region and both folders
// get device defaults that the setters may replace while Idle.
FirmwareUpgrader::FirmwareUpgrader(QObject *parent)
    : QObject(parent)
    , process(new GroupLeaderProcess(this))
    , requestTimer(new QTimer(this))
    , m_productModel(QStringLiteral("RK52"))
    , m_region(QStringLiteral("us"))
    , m_downloadDir(platform::devicePath(QStringLiteral("/tmp/ota")))
    , m_appDir(platform::devicePath(QStringLiteral("/root/app")))
    , versionFileName(QStringLiteral("versionMulti.txt"))
{
    // Registered so these types can travel through queued connections and QVariant.
    qRegisterMetaType<FirmwareVersion>("FirmwareVersion");
    qRegisterMetaType<FirmwareUpgrader::State>("FirmwareUpgrader::State");
    qRegisterMetaType<FirmwareUpgrader::ErrorCode>("FirmwareUpgrader::ErrorCode");

    // Goes through setBaseUrl so the configured URL gets its trailing slash.
    setBaseUrl(platform::Deployment::text(QStringLiteral("update/base_url")));
    // Merged output is the default; only the listing stage switches to separate channels and back.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // One shot per request: the watchdog fires once for each start.
    requestTimer->setSingleShot(true);

    // One handler for every stage; onProcessFinished picks the stage's handler through
    // processStage.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &FirmwareUpgrader::onProcessFinished);
    connect(process, &QProcess::started, this, &FirmwareUpgrader::onProcessStarted);
    connect(process, &QProcess::errorOccurred, this, &FirmwareUpgrader::onProcessError);
    connect(requestTimer, &QTimer::timeout, this, &FirmwareUpgrader::onRequestTimeout);
}

// Waits up to 60 s for a running script and then sends SIGTERM to its group. cancelOperation
// follows with SIGKILL for anything left, and cleanupTempFiles deletes the package and the extract
// folder.
FirmwareUpgrader::~FirmwareUpgrader()
{
    // An install under way is not cut short: a script stopped half-way may leave the application
    // neither the old version nor the new one. Unpacking only fills the download folder.
    if (processStage == ProcessStage::Script && process->state() != QProcess::NotRunning) {
        qCWarning(lcNetwork) << "[OTA] The upgrade script is installing: waiting for it to finish (at most"
                             << scriptFinishMs / 1000 << "s)";
        // Blocks the calling thread; no events are handled while waiting.
        if (!process->waitForFinished(scriptFinishMs)) {
            qCWarning(lcNetwork) << "[OTA] The upgrade script did not finish in time: ending it";
            // A group-wide SIGTERM, then one more second before cancelOperation kills with
            // SIGKILL.
            signalProcessGroup(SIGTERM);
            process->waitForFinished(groupTermWaitMs);
        }
    }
    // Still emits stateChanged and statusMessage during destruction.
    cancelOperation();
    cleanupTempFiles();
}

void FirmwareUpgrader::signalProcessGroup(int signal)
{
    // processId is 0 when no process runs, so there is nothing to signal.
    const qint64 pid = process->processId();
    if (pid <= 0)
        return;
    // The process leads its group; should it not (it could not be made), the process alone.
    if (::kill(-pid_t(pid), signal) != 0)
        ::kill(pid_t(pid), signal);
}

void FirmwareUpgrader::setNetworkManager(QNetworkAccessManager *manager)
{
    // Ignored unless Idle with no reply in flight. The replaced manager is not deleted here.
    if (m_state == Idle && !currentReply)
        networkManager = manager;
}

// Made by the first request: a network manager loads Qt's bearer plugins, and D-Bus with them, as
// it is made, memory that a run which never looks for an update does not need.
QNetworkAccessManager *FirmwareUpgrader::network()
{
    // Made lazily with the transfer timeout. An injected manager keeps whatever timeout it has.
    if (!networkManager) {
        networkManager = new QNetworkAccessManager(this);
        networkManager->setTransferTimeout(transferTimeoutMs);
    }
    return networkManager;
}

// These setters are silently ignored outside Idle, so a running operation keeps the values it
// started with.
void FirmwareUpgrader::setProductModel(const QString &model)
{
    if (m_state == Idle)
        m_productModel = model;
}

void FirmwareUpgrader::setRegion(const QString &region)
{
    if (m_state == Idle)
        m_region = region;
}

void FirmwareUpgrader::setDownloadDir(const QString &dir)
{
    if (m_state == Idle)
        m_downloadDir = dir;
}

void FirmwareUpgrader::setAppDir(const QString &dir)
{
    if (m_state == Idle)
        m_appDir = dir;
}

void FirmwareUpgrader::setBaseUrl(const QString &url)
{
    if (m_state != Idle)
        return;
    // A base such as "ota" becomes "ota/", so buildUpgradeUrl can append path parts.
    m_baseUrl = url;
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
}

void FirmwareUpgrader::setRequestTimeoutMs(int ms)
{
    // Not limited to Idle; the value is read when the watchdog next starts.
    m_requestTimeoutMs = ms;
}

QString FirmwareUpgrader::errorCodeName(ErrorCode code)
{
    // Needs ErrorCode registered with Q_ENUM; a value without a key gives "UnknownError".
    const char *name = QMetaEnum::fromType<ErrorCode>().valueToKey(code);
    return name ? QString::fromLatin1(name) : QStringLiteral("UnknownError");
}

void FirmwareUpgrader::setState(State state)
{
    // No signal for an unchanged state; listeners get the new state and the old one.
    if (state == m_state)
        return;
    const State old = m_state;
    m_state = state;
    emit stateChanged(state, old);
}

void FirmwareUpgrader::setError(ErrorCode code, const QString &message)
{
    // Does not change the state: each caller sets it itself, most of them after the error.
    qCWarning(lcNetwork).noquote() << "FirmwareUpgrader error:" << errorCodeName(code) << "-" << message;
    emit errorOccurred(code, message);
}

bool FirmwareUpgrader::ensureDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    // mkpath(".") creates every missing folder on the way; an empty path is refused before.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

// ---- version check ------------------------------------------------------------------------------

void FirmwareUpgrader::checkForUpdate(const QString &version)
{
    // Refused with an error signal rather than silently, unlike the setters.
    if (m_state != Idle) {
        setError(ProcessError, QStringLiteral("Operation already in progress"));
        return;
    }
    currentVersion = version;
    cancelled = false;
    // A target from an earlier check must not outlive this one.
    m_targetVersion.clear();
    m_targetFirmware = FirmwareVersion();
    setState(CheckingVersion);
    emit statusMessage(QStringLiteral("Checking for firmware updates..."));
    qCDebug(lcNetwork) << "Checking firmware update, current version:" << version;

    const QUrl url
        = QUrl(buildUpgradeUrl(m_baseUrl, m_productModel, m_region, versionFileName), QUrl::TolerantMode);
    qCDebug(lcNetwork) << "OTA Version URL:" << url.toString();

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    // no-cache asks caches along the way for a fresh file, so a new release is seen at once.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Connection", "close");

    // Drops any earlier reply and its connections. Clearing the connection cache makes each
    // request open a fresh connection.
    releaseReply();
    network()->clearConnectionCache();
    currentReply = network()->get(request);
    // The watchdog runs only for the version file request.
    requestTimer->start(m_requestTimeoutMs);

    connect(currentReply, &QNetworkReply::finished, this, &FirmwareUpgrader::onVersionFileDownloaded);
    connect(currentReply, &QNetworkReply::downloadProgress, this, &FirmwareUpgrader::onDownloadProgress);
    connect(currentReply, &QNetworkReply::errorOccurred, this, &FirmwareUpgrader::onNetworkError);
}

void FirmwareUpgrader::onVersionFileDownloaded()
{
    requestTimer->stop();
    // currentReply is already null when an error or timeout released the reply; cancelled covers a
    // cancel that raced the finish.
    if (!currentReply || cancelled) {
        setState(Idle);
        return;
    }
    if (currentReply->error() != QNetworkReply::NoError) {
        const QString why = currentReply->errorString();
        releaseReply();
        setError(NetworkError, QStringLiteral("Failed to download version file: %1").arg(why));
        setState(Idle);
        return;
    }

    const QByteArray received = currentReply->readAll();
    // Must come before releaseReply, since cutShort reads the header of currentReply.
    const QString cut = cutShort(received.size());
    releaseReply();
    if (!cut.isEmpty()) {
        setError(NetworkError, QStringLiteral("Failed to download version file: %1").arg(cut));
        setState(Idle);
        return;
    }
    // All of it: QString::fromUtf8(QByteArray) would end the file at a NUL.
    const QString content = QString::fromUtf8(received.constData(), received.size());
    // Unlike the other failures, this one is set to Idle before the error is reported.
    if (!parseVersionFile(content)) {
        setState(Idle);
        setError(ParseError, QStringLiteral("Failed to parse version file"));
        return;
    }

    const QString target = selectTargetVersion(currentVersion);
    if (!target.isEmpty()) {
        m_targetVersion = target;
        // Target and its entry are kept for startUpgrade, which needs version, file name and MD5.
        m_targetFirmware = availableVersions.value(target);
        qCDebug(lcNetwork) << "Found new version:" << target;
        setState(Idle);
        emit statusMessage(tr("New version available: %1").arg(target));
        emit updateCheckCompleted(true, m_targetVersion, m_targetFirmware);
    } else {
        qCDebug(lcNetwork) << "No upgrade version available";
        setState(Idle);
        emit statusMessage(tr("Current version is up to date"));
        emit updateCheckCompleted(false, QString(), FirmwareVersion());
    }
}

QString FirmwareUpgrader::cutShort(qint64 received) const
{
    bool known = false;
    // No Content-Length, or one that does not parse, counts as complete. Example: 1000 announced
    // and 900 received gives "Reply cut short: 900 of 1000 bytes".
    const qint64 announced = currentReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || received >= announced)
        return QString();
    return QStringLiteral("Reply cut short: %1 of %2 bytes").arg(received).arg(announced);
}

void FirmwareUpgrader::onNetworkError(QNetworkReply::NetworkError)
{
    requestTimer->stop();
    // Nothing to do when the reply was already released by a timeout or a cancel.
    if (currentReply)
        failRequest(currentReply->errorString());
}

// The shared end for network errors, timeouts and cancels: it drops the reply and any partial
// package and returns to Idle. No downloadCompleted(false) is emitted from here.
void FirmwareUpgrader::failRequest(const QString &why)
{
    requestTimer->stop();
    releaseReply();
    discardPartialDownload();
    setError(NetworkError, QStringLiteral("Network error: %1").arg(why));
    setState(Idle);
}

void FirmwareUpgrader::onRequestTimeout()
{
    // A timeout queued after its reply was released finds nothing to abort.
    if (!currentReply)
        return;
    qCWarning(lcNetwork) << "[OTA] Request watchdog timeout after" << m_requestTimeoutMs
                         << "ms, aborting stalled request";
    failRequest(operationCanceled());
}

void FirmwareUpgrader::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Qt reports a total of -1 when the size is unknown; no percentage is given then. Example: 512
    // of 2048 bytes gives 25.
    if (bytesTotal < 1)
        return;
    emit downloadProgress(bytesReceived, bytesTotal, int(bytesReceived * 100 / bytesTotal));
}

void FirmwareUpgrader::releaseReply()
{
    if (!currentReply)
        return;
    QNetworkReply *reply = currentReply;
    currentReply = nullptr;
    // Nothing the reply still signals (a queued error, its end) may reach the handlers of a later
    // request; its deletion ends its transfer.
    reply->disconnect(this);
    // deleteLater instead of delete, because this may run inside a slot called by the same reply.
    reply->deleteLater();
}

void FirmwareUpgrader::cancelOperation()
{
    // Set first, so every queued handler of the stage that runs sees the cancel and only returns
    // to Idle.
    cancelled = true;
    requestTimer->stop();
    // A request in flight is reported as an aborted one.
    if (currentReply)
        failRequest(operationCanceled());
    discardPartialDownload();
    if (process->state() != QProcess::NotRunning) {
        // With everything it started: nothing of tar or of a script outlives the cancel.
        signalProcessGroup(SIGKILL);
        process->waitForFinished(killWaitMs);
    }
    setState(Idle);
    emit statusMessage(QStringLiteral("Operation cancelled"));
}

void FirmwareUpgrader::requestApplicationExit()
{
    // Without an application object there is no event loop to quit.
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool FirmwareUpgrader::parseVersionFile(const QString &content)
{
    const UpgradeManifest manifest = parseUpgradeManifest(content);
    // Versions and path are kept even when the manifest is reported invalid.
    availableVersions = manifest.versions;
    upgradePath = manifest.upgradePath;
    return manifest.valid;
}

QString FirmwareUpgrader::selectTargetVersion(const QString &current)
{
    // The choice is made by selectNextVersion; the loop below only logs how the path was walked.
    const QString target = selectNextVersion(availableVersions, upgradePath, current);
    if (upgradePath.isEmpty()) {
        qCDebug(lcNetwork) << "[OTA] No upgrade path, using simple format";
    } else {
        qCDebug(lcNetwork) << "[OTA] Using upgrade path with" << upgradePath.size() << "versions";
        // The steps before the chosen one were passed over; the ones after it are not considered.
        for (const QString &step : qAsConst(upgradePath)) {
            qCDebug(lcNetwork) << "[OTA] Considering version from path:" << step;
            if (step == target) {
                qCDebug(lcNetwork) << "[OTA] Selected target version from path:" << step;
                break;
            }
            qCDebug(lcNetwork) << "[OTA] Skipping version" << step << "(not newer or not available)";
        }
    }
    if (target.isEmpty())
        qCDebug(lcNetwork) << "[OTA] No newer version found for current:" << current;
    return target;
}

bool FirmwareUpgrader::isNewerVersion(const QString &candidate, const QString &current) const
{
    // Thin wrapper over compareVersions, returning its result as it is.
    return compareVersions(candidate, current);
}

QStringList FirmwareUpgrader::versionParts(const QString &version) const
{
    return splitVersion(version);
}

QStringList FirmwareUpgrader::versionNumbers(const QString &version) const
{
    // Drops one leading 'v' or 'V', then collects every run of digits. Example: "v1.10.3-rc2"
    // gives "1", "10", "3" and "2".
    QString text = version;
    if (text.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        text.remove(0, 1);
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    QStringList numbers;
    auto it = digits.globalMatch(text);
    while (it.hasNext())
        numbers << it.next().captured(1);
    return numbers;
}

// ---- download -----------------------------------------------------------------------------------

bool FirmwareUpgrader::hasCompleteTarget() const
{
    // Version, file name and MD5 are required; the size may be missing, and packageLimit then
    // falls back on free space.
    return !m_targetFirmware.version.isEmpty() && !m_targetFirmware.fileName.isEmpty()
        && !m_targetFirmware.md5.isEmpty();
}

void FirmwareUpgrader::startUpgrade()
{
    if (m_state != Idle) {
        setError(ProcessError, QStringLiteral("Cannot start upgrade: operation in progress"));
        return;
    }
    if (!hasCompleteTarget()) {
        setError(ProcessError, QStringLiteral("No target firmware selected"));
        return;
    }
    // Cleared here because a cancel before the check leaves it set, and every stage handler stops
    // on it.
    cancelled = false;
    startDownload();
}

void FirmwareUpgrader::startDownload()
{
    // Checked again because startDownload is also reachable without startUpgrade's checks.
    if (!hasCompleteTarget()) {
        setError(ProcessError, QStringLiteral("No target firmware selected"));
        return;
    }
    setState(DownloadingFirmware);
    emit statusMessage(QStringLiteral("Starting firmware download..."));

    if (!ensureDirectory(m_downloadDir)) {
        setError(FileError, QStringLiteral("Failed to create temp directory"));
        setState(Idle);
        return;
    }

    firmwareFilePath = m_downloadDir + QLatin1Char('/') + m_targetFirmware.fileName;
    // A package already on disk with the right MD5 is reused: no request is made, yet
    // downloadCompleted(true) is still emitted before unpacking.
    if (QFileInfo::exists(firmwareFilePath) && verifyMd5(firmwareFilePath, m_targetFirmware.md5)) {
        qCDebug(lcNetwork) << "Firmware file already exists and verified, skipping download";
        emit statusMessage(QStringLiteral("Firmware file verified, starting extraction..."));
        emit downloadCompleted(true);
        startExtraction();
        return;
    }

    const QString url = buildUpgradeUrl(m_baseUrl, m_productModel, m_region, m_targetFirmware.fileName);
    qCDebug(lcNetwork) << "OTA Firmware URL:" << url;

    // The package goes to disk as it arrives, so memory use does not grow with its size; and no more
    // of it than the version file announced, so that a wrong or endless answer cannot fill the
    // download folder (RAM on the device).
    downloadLimit = packageLimit();
    downloadFile.setFileName(firmwareFilePath);
    // Truncate drops any older file of the same name that failed its MD5 check.
    if (!downloadFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(FileError,
                 QStringLiteral("Cannot create firmware file: %1").arg(downloadFile.errorString()));
        emit downloadCompleted(false);
        setState(Idle);
        return;
    }

    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Connection", "close");

    releaseReply();
    network()->clearConnectionCache();
    // The request watchdog is not started for the package.
    currentReply = network()->get(request);

    // The headers arrive before the body, so an oversized Content-Length is refused before any
    // byte is written.
    connect(currentReply, &QNetworkReply::metaDataChanged, this, &FirmwareUpgrader::onFirmwareHeaders);
    connect(currentReply, &QNetworkReply::readyRead, this, &FirmwareUpgrader::onFirmwareDataReady);
    connect(currentReply, &QNetworkReply::finished, this, &FirmwareUpgrader::onFirmwareDownloaded);
    connect(currentReply, &QNetworkReply::downloadProgress, this, &FirmwareUpgrader::onDownloadProgress);
    connect(currentReply, &QNetworkReply::errorOccurred, this, &FirmwareUpgrader::onNetworkError);

    qCDebug(lcNetwork) << "Starting firmware download:" << url;
    emit statusMessage(QStringLiteral("Downloading firmware: %1").arg(m_targetFirmware.fileName));
}

qint64 FirmwareUpgrader::packageLimit() const
{
    // Example: no size given and 100 MiB free gives a 96 MiB limit; with under 4 MiB free the
    // limit is 0 and any data is refused.
    if (m_targetFirmware.size > 0)
        return m_targetFirmware.size;
    // No size in the version file: at most what the folder holds, leaving a margin free.
    const qint64 free = QStorageInfo(m_downloadDir).bytesAvailable();
    return qMax<qint64>(0, free - unannouncedSizeMarginBytes);
}

bool FirmwareUpgrader::replyCarriesPackage() const
{
    // No status attribute reads as 0 and so counts as no package.
    const int status = currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void FirmwareUpgrader::onFirmwareHeaders()
{
    if (!currentReply || !replyCarriesPackage())
        return;
    bool known = false;
    const qint64 announced = currentReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A missing or unparsable length leaves the check to the byte counts in the data handlers.
    if (known && announced > downloadLimit)
        refuseOversizedPackage(announced);
}

void FirmwareUpgrader::onFirmwareDataReady()
{
    if (!currentReply || !downloadFile.isOpen())
        return;
    // Read even when discarded, so an error body does not pile up in the reply's buffer.
    const QByteArray data = currentReply->readAll();
    // An error page is no part of the package; the reply's end reports the error.
    if (!replyCarriesPackage())
        return;
    // Example: limit 1000, 900 written and 200 arriving makes 1100, which is refused and reported
    // as 1100 bytes.
    if (downloadFile.pos() + data.size() > downloadLimit) {
        refuseOversizedPackage(downloadFile.pos() + data.size());
        return;
    }
    // A short write, for example on a full disk, ends the download.
    if (downloadFile.write(data) != data.size())
        failDownloadWrite();
}

void FirmwareUpgrader::refuseOversizedPackage(qint64 bytes)
{
    // Releasing first disconnects the reply, so its later finished signal never reaches
    // onFirmwareDownloaded.
    releaseReply();
    discardPartialDownload();
    setError(FileError,
             QStringLiteral("Firmware package too large: %1 bytes, at most %2 expected")
                 .arg(bytes)
                 .arg(downloadLimit));
    emit downloadCompleted(false);
    setState(Idle);
}

void FirmwareUpgrader::failDownloadWrite()
{
    const QString why = downloadFile.errorString();
    releaseReply();
    discardPartialDownload();
    setError(FileError, QStringLiteral("Cannot write firmware file: %1").arg(why));
    emit downloadCompleted(false);
    setState(Idle);
}

void FirmwareUpgrader::discardPartialDownload()
{
    // Only an open file counts as partial; a closed, complete package is left on disk.
    if (!downloadFile.isOpen())
        return;
    downloadFile.close();
    downloadFile.remove();
}

void FirmwareUpgrader::onFirmwareDownloaded()
{
    requestTimer->stop();
    // Also reached when a handler above already released the reply and removed the file.
    if (!currentReply || cancelled) {
        discardPartialDownload();
        setState(Idle);
        return;
    }
    if (currentReply->error() != QNetworkReply::NoError) {
        const QString why = currentReply->errorString();
        releaseReply();
        discardPartialDownload();
        setError(NetworkError, QStringLiteral("Firmware download failed: %1").arg(why));
        emit downloadCompleted(false);
        setState(Idle);
        return;
    }

    // The last bytes may arrive together with the finish, after the final readyRead.
    const QByteArray rest = currentReply->readAll();
    if (downloadFile.pos() + rest.size() > downloadLimit) {
        refuseOversizedPackage(downloadFile.pos() + rest.size());
        return;
    }
    // flush makes the whole package reach the file before its length and MD5 are checked.
    if (downloadFile.write(rest) != rest.size() || !downloadFile.flush()) {
        failDownloadWrite();
        return;
    }
    // Only a 2xx reply had its body written, so only then is the announced length compared with
    // the file.
    const QString cut = replyCarriesPackage() ? cutShort(downloadFile.pos()) : QString();
    if (!cut.isEmpty()) {
        releaseReply();
        discardPartialDownload();
        setError(NetworkError, QStringLiteral("Firmware download failed: %1").arg(cut));
        emit downloadCompleted(false);
        setState(Idle);
        return;
    }
    // Closed before hashing, so fileMd5 reads it through a separate handle.
    downloadFile.close();
    releaseReply();

    if (verifyMd5(firmwareFilePath, m_targetFirmware.md5)) {
        qCDebug(lcNetwork) << "Firmware download completed and verified";
        emit statusMessage(QStringLiteral("Firmware download completed and verified"));
        emit downloadCompleted(true);
        startExtraction();
        return;
    }
    setError(ChecksumError, QStringLiteral("Firmware file MD5 verification failed"));
    emit downloadCompleted(false);
    // A package that fails the check is deleted, so the next attempt downloads it afresh.
    QFile::remove(firmwareFilePath);
    setState(Idle);
}

QString FirmwareUpgrader::fileMd5(const QString &path) const
{
    // Only a regular file has an end to read to.
    if (!QFileInfo(path).isFile())
        return QString();
    // An empty result marks a file that cannot be read; verifyMd5 treats it as a mismatch.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        const QByteArray block = file.read(digestBlock);
        // An empty read also ends the loop, so it cannot spin when reading fails.
        if (block.isEmpty())
            break;
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool FirmwareUpgrader::verifyMd5(const QString &path, const QString &expected) const
{
    const QString actual = fileMd5(path);
    // Compared without regard to case, so upper-case hex in the version file still matches.
    return !actual.isEmpty() && actual.toLower() == expected.toLower();
}

// ---- unpacking and script -----------------------------------------------------------------------

bool FirmwareUpgrader::startProcess(ProcessStage stage, const QString &program, const QStringList &arguments)
{
    // When prepare refuses, nothing starts and processStage keeps its value; the caller reports
    // the failure.
    QString why;
    if (!platform::ProgramRunner::prepare(*process, program, arguments, &why)) {
        qCWarning(lcNetwork) << "[OTA] Cannot run" << program << "-" << why;
        return false;
    }
    // The start is not waited for: on a busy device it can take seconds, and a program that cannot
    // be run is reported later (onProcessError) like one refused here.
    process->start();
    // processStage is set only after this, so a FailedToStart emitted during start() finds the
    // stage None and onProcessError leaves it to this caller.
    if (process->state() == QProcess::NotRunning)
        return false;
    processStage = stage;
    // The programs get no input; one that reads stdin sees its end at once.
    process->closeWriteChannel();
    return true;
}

void FirmwareUpgrader::onProcessStarted()
{
    // Only status messages; the stage's result comes from onProcessFinished.
    if (cancelled)
        return;
    if (processStage == ProcessStage::Extracting) {
        qCDebug(lcNetwork) << "Starting firmware extraction...";
        emit statusMessage(QStringLiteral("Extracting firmware files..."));
    } else if (processStage == ProcessStage::Script) {
        qCDebug(lcNetwork) << "Executing upgrade script...";
        emit statusMessage(QStringLiteral("Running upgrade script..."));
    }
}

void FirmwareUpgrader::onProcessError(QProcess::ProcessError error)
{
    // A crash or a kill ends in finished(); only a program that never ran ends here.
    if (error != QProcess::FailedToStart || processStage == ProcessStage::None)
        return;
    // Cleared before any signal goes out, so a handler that starts another process is not confused
    // with this one.
    const ProcessStage stage = processStage;
    processStage = ProcessStage::None;
    if (cancelled) {
        setState(Idle);
        return;
    }
    qCWarning(lcNetwork).noquote() << "[OTA] Cannot run" << process->program() << "-"
                                   << process->errorString();
    if (stage == ProcessStage::Script) {
        setError(ProcessError, QStringLiteral("Failed to start upgrade script"));
        emit upgradeCompleted(false);
    } else {
        setError(ProcessError, QStringLiteral("Failed to start extraction process"));
        emit extractionCompleted(false);
    }
    setState(Idle);
}

void FirmwareUpgrader::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Each attempt routes the end afresh: only the stage that started the process hears of it.
    const ProcessStage stage = processStage;
    processStage = ProcessStage::None;
    // Listing leads to extracting, and extracting to the script; each step starts from the
    // previous one's handler.
    switch (stage) {
    case ProcessStage::Listing:
        onListingFinished(exitCode, exitStatus);
        break;
    case ProcessStage::Extracting:
        onExtractionFinished(exitCode, exitStatus);
        break;
    case ProcessStage::Script:
        onUpgradeScriptFinished(exitCode, exitStatus);
        break;
    case ProcessStage::None:
        break;
    }
}

void FirmwareUpgrader::startExtraction()
{
    // Cancelled while downloadCompleted was handled: the verified package stays, nothing is unpacked.
    if (cancelled) {
        qCDebug(lcNetwork) << "Extraction not started: the operation was cancelled";
        return;
    }
    // Empty only when no download has chosen a path yet.
    if (firmwareFilePath.isEmpty()) {
        setError(FileError, QStringLiteral("No firmware file to extract"));
        return;
    }
    setState(ExtractingFirmware);
    emit statusMessage(QStringLiteral("Extracting firmware package..."));

    // Nothing of an earlier package may mix with this one.
    extractDir = m_downloadDir + QStringLiteral("/extract");
    QDir old(extractDir);
    if ((old.exists() && !old.removeRecursively()) || !ensureDirectory(extractDir)) {
        setError(FileError, QStringLiteral("Failed to create extraction directory"));
        setState(Idle);
        return;
    }

    // First the member list, with names as stored, to refuse a package that would write outside.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // -P keeps leading slashes in the names, and C quoting escapes unusual characters, so the
    // check sees each name as tar would write it.
    if (!startProcess(ProcessStage::Listing, QStringLiteral("tar"),
                      { QStringLiteral("--quoting-style=c"), QStringLiteral("-tvPf"), firmwareFilePath })) {
        setError(ProcessError, QStringLiteral("Failed to start extraction process"));
        emit extractionCompleted(false);
        setState(Idle);
    }
}

void FirmwareUpgrader::onListingFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (cancelled) {
        setState(Idle);
        return;
    }
    const QByteArray listing = process->readAllStandardOutput();
    const QByteArray errors = process->readAllStandardError();
    // A failed listing is reported like a failed extraction, with tar's stderr attached.
    if (exitCode != 0 || exitStatus != QProcess::NormalExit) {
        QString message = QStringLiteral("Firmware extraction failed (exit code: %1)").arg(exitCode);
        if (!errors.isEmpty())
            message += QStringLiteral("\nOutput: ") + wholeOutputText(errors);
        setError(ProcessError, message);
        emit extractionCompleted(false);
        setState(Idle);
        return;
    }
    QString why;
    // isSafePackageListing decides from the listing text; its reason goes into the error.
    if (!isSafePackageListing(listing, &why)) {
        setError(FileError, QStringLiteral("Firmware package refused: %1").arg(why));
        emit extractionCompleted(false);
        setState(Idle);
        return;
    }

    // Merged again, so readAll gets tar's whole output for a failure message.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // --no-same-owner gives the files to the running user instead of the owners stored in the
    // archive.
    if (!startProcess(ProcessStage::Extracting, QStringLiteral("tar"),
                      { QStringLiteral("--no-same-owner"), QStringLiteral("-xf"), firmwareFilePath,
                        QStringLiteral("-C"), extractDir })) {
        setError(ProcessError, QStringLiteral("Failed to start extraction process"));
        emit extractionCompleted(false);
        setState(Idle);
        return;
    }
}

void FirmwareUpgrader::onExtractionFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (cancelled) {
        setState(Idle);
        return;
    }
    if (exitCode != 0 || exitStatus != QProcess::NormalExit) {
        QString message = QStringLiteral("Firmware extraction failed (exit code: %1)").arg(exitCode);
        // With merged channels this holds both stdout and stderr.
        const QByteArray output = process->readAll();
        if (!output.isEmpty())
            message += QStringLiteral("\nOutput: ") + wholeOutputText(output);
        setError(ProcessError, message);
        emit extractionCompleted(false);
        setState(Idle);
        return;
    }
    qCDebug(lcNetwork) << "Firmware extraction completed";
    emit statusMessage(QStringLiteral("Firmware extraction completed"));
    emit extractionCompleted(true);
    // Only after a clean unpack; extractionCompleted(true) is emitted before the script starts.
    executeUpgradeScript();
}

void FirmwareUpgrader::executeUpgradeScript()
{
    if (cancelled) {
        setState(Idle);
        return;
    }
    setState(ExecutingUpgrade);
    emit statusMessage(QStringLiteral("Executing upgrade script..."));

    // The script must sit at the top of the extracted tree under exactly this name.
    const QString script = extractDir + QStringLiteral("/upgrade.sh");
    if (!QFileInfo(script).isFile()) {
        setError(FileError, QStringLiteral("Upgrade script not found: upgrade.sh"));
        emit upgradeCompleted(false);
        setState(Idle);
        return;
    }
    // sh runs it either way; the mode is for whatever the script does with itself.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner | QFileDevice::ExeUser);

    // Set only for this start, since the child takes the folder when it starts; reset after, so
    // later tar runs use the default.
    process->setWorkingDirectory(extractDir);
    const bool started = startProcess(ProcessStage::Script, QStringLiteral("sh"), { script });
    process->setWorkingDirectory(QString());
    if (!started) {
        setError(ProcessError, QStringLiteral("Failed to start upgrade script"));
        emit upgradeCompleted(false);
        setState(Idle);
        return;
    }
}

void FirmwareUpgrader::onUpgradeScriptFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (cancelled) {
        setState(Idle);
        return;
    }
    if (exitCode != 0 || exitStatus != QProcess::NormalExit) {
        QString message = QStringLiteral("Upgrade script execution failed (exit code: %1)").arg(exitCode);
        const QByteArray output = process->readAll();
        if (!output.isEmpty())
            message += QStringLiteral("\nOutput: ") + wholeOutputText(output);
        setError(ProcessError, message);
        emit upgradeCompleted(false);
        // Failed, not Idle: checkForUpdate, startUpgrade and the setters refuse until
        // cancelOperation sets Idle again.
        setState(Failed);
        return;
    }
    qCDebug(lcNetwork) << "Upgrade script execution completed";
    emit statusMessage(QStringLiteral("Upgrade completed successfully"));
    emit upgradeCompleted(true);
    setState(Completed);
    // The quit is queued with a delay so it runs after this handler and after those connected to
    // upgradeCompleted.
    QTimer::singleShot(exitDelayMs, this, &FirmwareUpgrader::requestApplicationExit);
}

void FirmwareUpgrader::cleanupTempFiles()
{
    // Called only by the destructor here, so a package kept after a cancel is deleted when the
    // upgrader goes.
    if (!firmwareFilePath.isEmpty())
        QFile::remove(firmwareFilePath);
    if (!extractDir.isEmpty())
        QDir(extractDir).removeRecursively();
}
