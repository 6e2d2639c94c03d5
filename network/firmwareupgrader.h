#pragma once

#include "firmwareversion.h"

#include <QFile>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QTimer;

// Over-the-air update of the application, all on the GUI thread: a check fetches the update
// server's version file and picks the next version; an upgrade downloads that package, verifies its
// MD5 digest, unpacks it with tar and runs its "upgrade.sh" with sh. When the script succeeds the
// application ends one second later, so that whatever starts it starts the new version. The
// package goes to the download folder as it arrives and may be no larger than the version file
// says (without a size there, than the folder holds less a few MB); a larger one is refused and
// its partial file removed.
//
// tar and the script run in a process group of their own, and a cancel ends the whole group. The
// upgrader's end (the program's) lets an upgrade script that is running finish its install first,
// for at most a minute, since one cut half-way may leave the application broken; unpacking is
// ended at once.
//
// Server layout: <base>/<product in lower case>/<region>/versionMulti.txt and .../<package>. The
// base URL (http or https; https certificates are verified) comes from the deployment file's
// "update/base_url".
class FirmwareUpgrader : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        CheckingVersion = 1,
        DownloadingFirmware = 2,
        ExtractingFirmware = 3,
        ExecutingUpgrade = 4,
        Completed = 5,
        Failed = 6,
    };
    Q_ENUM(State)

    enum ErrorCode {
        NoError = 0,
        NetworkError = 1,
        ParseError = 2,
        FileError = 3,
        ChecksumError = 4,
        ProcessError = 5,
        UnknownError = 6,
    };
    Q_ENUM(ErrorCode)

    explicit FirmwareUpgrader(QObject *parent = nullptr);
    ~FirmwareUpgrader() override;

    // Each setter is ignored unless the state is Idle.
    void setProductModel(const QString &model);
    void setRegion(const QString &region);
    void setDownloadDir(const QString &dir);
    void setAppDir(const QString &dir);
    // Appends "/" when the URL does not end with one.
    void setBaseUrl(const QString &url);
    // Watchdog of the version request (20000 ms); a request that has not finished by then is aborted.
    void setRequestTimeoutMs(int ms);
    // The network manager the requests go through, kept by the caller (tests); by default one of
    // the upgrader's own, made with the first request.
    void setNetworkManager(QNetworkAccessManager *manager);

    State state() const { return m_state; }
    QString baseUrl() const { return m_baseUrl; }
    QString productModel() const { return m_productModel; }
    QString region() const { return m_region; }
    QString downloadDir() const { return m_downloadDir; }
    QString appDir() const { return m_appDir; }
    int requestTimeoutMs() const { return m_requestTimeoutMs; }
    QString targetVersion() const { return m_targetVersion; }
    FirmwareVersion targetFirmware() const { return m_targetFirmware; }

    static QString errorCodeName(ErrorCode code);

public slots:
    void checkForUpdate(const QString &currentVersion);
    void startUpgrade();
    // Stops whatever runs (request, tar or script) and returns to Idle.
    void cancelOperation();

signals:
    void stateChanged(FirmwareUpgrader::State newState, FirmwareUpgrader::State oldState);
    void updateCheckCompleted(bool hasUpdate, const QString &newVersion, const FirmwareVersion &firmware);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal, int percentage);
    void downloadCompleted(bool success);
    void extractionCompleted(bool success);
    void upgradeCompleted(bool success);
    void errorOccurred(FirmwareUpgrader::ErrorCode errorCode, const QString &errorMessage);
    void statusMessage(const QString &message);

private slots:
    void onVersionFileDownloaded();
    void onFirmwareHeaders();
    void onFirmwareDataReady();
    void onFirmwareDownloaded();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessStarted();
    void onProcessError(QProcess::ProcessError error);
    void onNetworkError(QNetworkReply::NetworkError error);
    void requestApplicationExit();
    void onRequestTimeout();

private:
    // Which stage started the process: its end goes to that stage's handler only.
    enum class ProcessStage { None, Listing, Extracting, Script };

    void setState(State state);
    void setError(ErrorCode code, const QString &message);
    bool ensureDirectory(const QString &path);

    // Version file and target selection.
    bool parseVersionFile(const QString &content);
    QString selectTargetVersion(const QString &current);
    bool isNewerVersion(const QString &candidate, const QString &current) const;
    QStringList versionParts(const QString &version) const;
    QStringList versionNumbers(const QString &version) const;

    // Download, unpacking and script.
    bool hasCompleteTarget() const;
    void startDownload();
    QString fileMd5(const QString &path) const;
    bool verifyMd5(const QString &path, const QString &expected) const;
    void failDownloadWrite();
    // The most bytes the package may have: its size in the version file, or without one what the
    // download folder holds less a margin.
    qint64 packageLimit() const;
    // Whether the current reply answers with the package (a 2xx status), not an error page.
    bool replyCarriesPackage() const;
    void refuseOversizedPackage(qint64 bytes);
    void discardPartialDownload();
    void startExtraction();
    void onListingFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onExtractionFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void executeUpgradeScript();
    void onUpgradeScriptFinished(int exitCode, QProcess::ExitStatus exitStatus);
    bool startProcess(ProcessStage stage, const QString &program, const QStringList &arguments);
    // Sends signal to the running process and to everything it started (its process group).
    void signalProcessGroup(int signal);
    // Forgets the held reply and schedules its deletion, which ends a transfer still running. It is
    // never aborted: an error the network thread has already queued for it would then meet the
    // abort's own, and Qt logs "QNetworkReplyImplPrivate::error: Internal problem, this method must
    // only be called once.".
    void releaseReply();
    // Ends the held request as a failed one: "Network error: %1" with why, and Idle.
    void failRequest(const QString &why);
    // Why the held reply, which Qt ended without an error, did not arrive whole: its body has fewer
    // bytes than its header announced. Qt's HTTP layer at times ends a reply that a reset or a
    // close cut inside its body so (after sending the request again). Empty when it is whole.
    QString cutShort(qint64 received) const;
    void cleanupTempFiles();

    QNetworkAccessManager *network();

    QNetworkAccessManager *networkManager = nullptr;
    QNetworkReply *currentReply = nullptr;
    QProcess *process;
    ProcessStage processStage = ProcessStage::None;
    QTimer *requestTimer;
    QFile downloadFile;
    qint64 downloadLimit = 0;
    int m_requestTimeoutMs = 20000;

    QString m_baseUrl;
    QString m_productModel;
    QString m_region;
    QString m_downloadDir;
    QString m_appDir;
    QString versionFileName;

    State m_state = Idle;
    QString currentVersion;
    QString m_targetVersion;
    QMap<QString, FirmwareVersion> availableVersions;
    QStringList upgradePath;
    FirmwareVersion m_targetFirmware;
    QString firmwareFilePath;
    QString extractDir;
    bool cancelled = false;
};
