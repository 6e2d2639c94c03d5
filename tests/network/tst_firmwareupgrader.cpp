// The over-the-air updater against a real loopback update server (sim/update-server), with packages
// made by the real tar and unpacked and run by the real tar and sh, each test in its own device tree.
#include "firmwareupgrader.h"
#include "logcapture.h"
#include "modalanswerer.h"
#include "rawhttppeer.h"
#include "tempdeviceroot.h"
#include "updateserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <memory>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The version every check reports as running; the rows expect entries for 1.0.8 to count as an
// update against it and 1.0.6 not to.
const QString runningVersion = QStringLiteral("v1.0.7-Ext");
// With set -e any failing step ends the script with a nonzero code; the VERSION it copies under
// the device root is what the tests read back to tell that an install happened.
const QByteArray goodScript = "#!/bin/sh\nset -e\nmkdir -p \"$OCULANE_ROOT/root/app\"\ncp VERSION "
                              "\"$OCULANE_ROOT/root/app/VERSION\"\necho installed\n";

// Every signal of one upgrader, in order, as short texts ("state:CheckingVersion",
// "error:ChecksumError", "download:true", ...); progress reports are counted, not listed.
class Recorder
{
public:
    // Every connection uses the private context object, so destroying the recorder cuts them and
    // no lambda that captures this runs after it is gone, even though the upgrader lives on until
    // cleanup.
    explicit Recorder(FirmwareUpgrader *u)
    {
        QObject *c = &context;
        QObject::connect(u, &FirmwareUpgrader::stateChanged, c,
                         [this](FirmwareUpgrader::State s, FirmwareUpgrader::State) {
                             // Only the new state is recorded, by its enumerator name from the
                             // meta-object, e.g. "state:ExtractingFirmware".
                             events << QStringLiteral("state:")
                                     + QLatin1String(
                                           QMetaEnum::fromType<FirmwareUpgrader::State>().valueToKey(s));
                         });
        QObject::connect(u, &FirmwareUpgrader::statusMessage, c, [this](const QString &m) { statuses << m; });
        QObject::connect(u, &FirmwareUpgrader::updateCheckCompleted, c,
                         [this](bool has, const QString &v, const FirmwareVersion &f) {
                             // An up-to-date check gives an empty version, so its event reads
                             // "check:false:".
                             events << QStringLiteral("check:%1:%2").arg(has ? "true" : "false", v);
                             firmware = f;
                         });
        // Counted rather than listed: how many reports arrive depends on how the body is split, so
        // the event lists stay comparable between runs.
        QObject::connect(u, &FirmwareUpgrader::downloadProgress, c, [this](qint64, qint64, int percent) {
            lastPercent = percent;
            ++progress;
        });
        QObject::connect(u, &FirmwareUpgrader::downloadCompleted, c, [this](bool ok) {
            events << QStringLiteral("download:%1").arg(ok ? "true" : "false");
        });
        QObject::connect(u, &FirmwareUpgrader::extractionCompleted, c, [this](bool ok) {
            events << QStringLiteral("extract:%1").arg(ok ? "true" : "false");
        });
        QObject::connect(u, &FirmwareUpgrader::upgradeCompleted, c, [this](bool ok) {
            events << QStringLiteral("upgrade:%1").arg(ok ? "true" : "false");
        });
        QObject::connect(u, &FirmwareUpgrader::errorOccurred, c,
                         [this](FirmwareUpgrader::ErrorCode code, const QString &message) {
                             // The code name goes into events and the message into errors, so
                             // tests compare the order of events exactly and only the start of
                             // each message.
                             events << QStringLiteral("error:") + FirmwareUpgrader::errorCodeName(code);
                             errors << message;
                         });
    }

    // The events without the state changes.
    QStringList outcomes() const
    {
        QStringList out;
        for (const QString &e : events) {
            if (!e.startsWith(QLatin1String("state:")))
                out << e;
        }
        return out;
    }

    QStringList events;
    QStringList statuses;
    QStringList errors;
    FirmwareVersion firmware;
    int progress = 0;
    int lastPercent = -1;

private:
    // Declared last, so it is destroyed first and the connections end before the lists they write
    // to go.
    QObject context; // ends the connections with the recorder
};

// Whether a process runs (not ended, not a zombie that nobody has reaped yet).
bool runs(int pid)
{
    // A process that ended and was reaped has no stat file, so it reads as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows ") " after the command name; lastIndexOf is used because the name
    // itself may contain ')'. For "812 (sleep) S 1 ..." it picks "S"; only "Z" counts as ended.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// Used both for programs placed in the device tree and for plain files; the owner-only rwx mode
// lets the programs run.
bool writeScript(const QString &path, const QByteArray &body)
{
    // A short write or a failed open returns false before the mode is set.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(body) != body.size())
        return false;
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Qt's HTTP layer at times ends a reply that a reset cut inside its body (after sending the request
// again) without an error, with the status and length of the whole answer and only the bytes that
// came. No peer can make it do so at will; this network manager answers every request so: with the
// body of the answer for its path's end, and the length given there.
class ShortEndingNetwork : public QNetworkAccessManager
{
public:
    // body is what the reply delivers and announced the Content-Length it claims; an announced
    // length above the body's size gives the cut reply.
    struct Answer
    {
        QByteArray body;
        qint64 announced = 0;
    };
    // A key matches when the request's path ends with it, e.g. ".tar" matches any package name.
    QMap<QByteArray, Answer> answers; // by the end of the path

protected:
    // The operation and any outgoing data are ignored: every request gets a GET reply with status
    // 200.
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        Answer answer;
        for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
            // Every key is tried and a later match overwrites an earlier one; with no match the
            // reply has an empty body and an announced length of 0.
            if (request.url().path().toUtf8().endsWith(it.key()))
                answer = it.value();
        }
        // Parented to the manager, so an unread reply goes when the manager goes.
        return new Reply(request, answer, this);
    }

private:
    class Reply : public QNetworkReply
    {
    public:
        // The status and the length are set before the reply opens, so they are in place when
        // metaDataChanged is seen.
        Reply(const QNetworkRequest &request, const Answer &answer, QObject *parent)
            : QNetworkReply(parent)
            , body(answer.body)
        {
            setRequest(request);
            setUrl(request.url());
            setOperation(QNetworkAccessManager::GetOperation);
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            setHeader(QNetworkRequest::ContentLengthHeader, answer.announced);
            // Unbuffered, so each read reaches readData straight away.
            open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            // Sent from the event loop, so the caller can connect to the reply after createRequest
            // returns; no error is ever set, so the reply finishes as if whole, with only the
            // bytes of body.
            QTimer::singleShot(0, this, [this] {
                emit metaDataChanged();
                emit readyRead();
                setFinished(true);
                emit finished();
            });
        }
        // Nothing runs in the background, so there is nothing to stop.
        void abort() override { }
        bool isSequential() const override { return true; }
        // The part of body not read yet, plus whatever QIODevice itself still holds.
        qint64 bytesAvailable() const override { return body.size() - taken + QIODevice::bytesAvailable(); }

    protected:
        qint64 readData(char *data, qint64 size) override
        {
            // Clamped to what remains: at the end of body it copies nothing and returns 0. With
            // 5000 bytes and 4096 asked, the first read gives 4096 and the second 904.
            const qint64 n = qMin(size, qint64(body.size()) - taken);
            memcpy(data, body.constData() + taken, size_t(n));
            taken += n;
            return n;
        }

    private:
        const QByteArray body;
        qint64 taken = 0;
    };
};

} // namespace

// Needed to use these types as QTest columns and with QFETCH.
Q_DECLARE_METATYPE(UpdateServer::Package)
Q_DECLARE_METATYPE(RawHttpPeer::Answer)

class TestFirmwareUpgrader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void configuration();
    void progressPercentage();

    void check_data();
    void check();
    void stalledCheckEndsByWatchdog();
    void checkDuringCheckIsRefused();
    void eachCheckClearsTheTarget();
    void upgradeWithoutTargetIsRefused();

    void upgrade_data();
    void upgrade();
    void successfulUpgradeQuitsAfterOneSecond();
    void failedScriptRefusesFurtherWork();
    void failureTellsTheOutputAfterANul_data();
    void failureTellsTheOutputAfterANul();
    void secondAttemptInTheSameRun();
    void slowStartIsWaitedFor();
    void cancelWhileTarRuns();
    void endLetsTheInstallFinish();
    void endEndsUnpackingAtOnce();
    void writeErrorIsAFileError();
    void httpsVerifiesTheServer();
    void oversizedPackageIsRefused_data();
    void oversizedPackageIsRefused();
    void failedRequestEndsOnce_data();
    void failedRequestEndsOnce();
    void brokenServer_data();
    void brokenServer();
    void replyEndedShortWithoutError_data();
    void replyEndedShortWithoutError();

private:
    // A fresh upgrader for this test's server and device tree.
    FirmwareUpgrader *makeUpgrader();
    // Runs a check and waits for its end; true when it found an update.
    bool checkNow(FirmwareUpgrader *u, Recorder &r);
    // Starts the upgrade and waits until it has ended (Idle again, Completed or Failed).
    void upgradeNow(FirmwareUpgrader *u, Recorder &r);
    // Publishes a package and a version file listing it as 1.0.8 (with the digest given, or its own).
    void publish(const UpdateServer::Package &package, const QString &digest = QString());

    // cleanup resets these in reverse order of need: the upgrader goes before the server it talks
    // to and before the device tree it writes into.
    std::unique_ptr<TempDeviceRoot> root;
    std::unique_ptr<UpdateServer> server;
    std::unique_ptr<FirmwareUpgrader> upgrader;
    QString downloadDir;
};

// Each test gets a fresh device tree and server, so no file or package carries over between tests
// or rows.
void TestFirmwareUpgrader::init()
{
    root = std::make_unique<TempDeviceRoot>();
    QVERIFY(root->isValid());
    server = std::make_unique<UpdateServer>();
    QVERIFY(server->isValid());
    // The same folder is given to every upgrader from makeUpgrader, so tests can look in it for
    // the package and the extraction folder.
    downloadDir = root->path(QStringLiteral("/tmp/ota"));
}

void TestFirmwareUpgrader::cleanup()
{
    // The upgrader removes its files when it is destroyed, so it must go while the device tree
    // still exists.
    upgrader.reset();
    server.reset();
    root.reset();
}

FirmwareUpgrader *TestFirmwareUpgrader::makeUpgrader()
{
    // Replaces, and so destroys, any upgrader made before in the same test.
    upgrader = std::make_unique<FirmwareUpgrader>();
    upgrader->setBaseUrl(server->baseUrl());
    upgrader->setDownloadDir(downloadDir);
    return upgrader.get();
}

bool TestFirmwareUpgrader::checkNow(FirmwareUpgrader *u, Recorder &r)
{
    const int before = r.events.size();
    u->checkForUpdate(runningVersion);
    const bool ended = waitUntil(
        [&] { return u->state() == FirmwareUpgrader::Idle && r.events.size() > before + 1; }, 60000);
    if (!ended)
        qWarning("the check did not end");
    // The outcome is read from the last event, so a check that ended with an error or with
    // "check:false:" returns false.
    return ended && r.events.constLast().startsWith(QLatin1String("check:true"));
}

void TestFirmwareUpgrader::upgradeNow(FirmwareUpgrader *u, Recorder &r)
{
    const int before = r.events.size();
    u->startUpgrade();
    // Idle counts as an end too, because download and extraction failures go back to Idle, as the
    // rows of upgrade() expect.
    const bool ended = waitUntil(
        [&] {
            const FirmwareUpgrader::State s = u->state();
            return r.events.size() > before
                && (s == FirmwareUpgrader::Completed || s == FirmwareUpgrader::Failed
                    || s == FirmwareUpgrader::Idle);
        },
        120000);
    QVERIFY2(ended, "the upgrade did not end");
}

void TestFirmwareUpgrader::publish(const UpdateServer::Package &package, const QString &digest)
{
    // The size field comes from the file the server really holds, so the announced size matches
    // what it sends.
    const QString md5 = server->addPackage(QStringLiteral("tessaview-1.0.8.tar"), package);
    QVERIFY(!md5.isEmpty());
    // A line reads version;file;size;digest, e.g. "1.0.8;name.tar;10240;<md5>".
    QVERIFY(server->writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                         .arg(server->fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                         .arg(digest.isEmpty() ? md5 : digest)
                                         .toUtf8()));
}

void TestFirmwareUpgrader::configuration()
{
    // Built with no deployment file set, so every value is a default of the device tree.
    FirmwareUpgrader u;
    // The deployment file of this run names no update server.
    QCOMPARE(u.productModel(), QStringLiteral("RK52"));
    QCOMPARE(u.region(), QStringLiteral("us"));
    QCOMPARE(u.downloadDir(), root->path(QStringLiteral("/tmp/ota")));
    QCOMPARE(u.appDir(), root->path(QStringLiteral("/root/app")));
    QCOMPARE(u.requestTimeoutMs(), 20000);

    u.setBaseUrl(QStringLiteral("https://updates.example/ota"));
    // A base URL without a trailing slash gets one, so later relative paths append to it.
    QCOMPARE(u.baseUrl(), QStringLiteral("https://updates.example/ota/"));
    u.setBaseUrl(QStringLiteral("http://127.0.0.1:8080/"));
    QCOMPARE(u.baseUrl(), QStringLiteral("http://127.0.0.1:8080/"));

    // Read from the deployment file when there is one.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("deployment.ini"));
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[update]\nbase_url=https://ota.example.org/tessa\n");
    }
    // Set only while deployed is built: the file is read at construction.
    qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(ini));
    FirmwareUpgrader deployed;
    qunsetenv("OCULANE_DEPLOYMENT");
    QCOMPARE(deployed.baseUrl(), QStringLiteral("https://ota.example.org/tessa/"));

    // Setters change nothing during a check.
    server->hold(true);
    // The server holds the request, so the check stays in CheckingVersion while the setters are
    // tried.
    FirmwareUpgrader *busy = makeUpgrader();
    Recorder r(busy);
    busy->checkForUpdate(runningVersion);
    QCOMPARE(busy->state(), FirmwareUpgrader::CheckingVersion);
    busy->setBaseUrl(QStringLiteral("http://elsewhere/"));
    busy->setProductModel(QStringLiteral("X1"));
    busy->setRegion(QStringLiteral("cn"));
    busy->setDownloadDir(QStringLiteral("/nowhere"));
    busy->setAppDir(QStringLiteral("/nowhere"));
    QCOMPARE(busy->baseUrl(), server->baseUrl());
    QCOMPARE(busy->productModel(), QStringLiteral("RK52"));
    QCOMPARE(busy->region(), QStringLiteral("us"));
    QCOMPARE(busy->downloadDir(), downloadDir);
    QCOMPARE(busy->appDir(), root->path(QStringLiteral("/root/app")));
    server->hold(false);
    // Releases the held request and lets the check end, so cleanup does not destroy an upgrader in
    // the middle of a request.
    QVERIFY(waitUntil([&] { return busy->state() == FirmwareUpgrader::Idle; }, 20000));
}

void TestFirmwareUpgrader::progressPercentage()
{
    // The slot is reached through the meta-object by name, so the percentage rule is tested
    // without any download.
    FirmwareUpgrader u;
    QSignalSpy spy(&u, &FirmwareUpgrader::downloadProgress);
    // A total of 0 or of -1 (unknown) gives no report at all.
    for (qint64 total : { qint64(0), qint64(-1) })
        QMetaObject::invokeMethod(&u, "onDownloadProgress", Q_ARG(qint64, 10), Q_ARG(qint64, total));
    QCOMPARE(spy.count(), 0);
    QMetaObject::invokeMethod(&u, "onDownloadProgress", Q_ARG(qint64, 512), Q_ARG(qint64, 2048));
    // 2047 of 2048 is 99.95 percent, reported as 99: the value is truncated, not rounded, so 100
    // appears only for the whole body.
    QMetaObject::invokeMethod(&u, "onDownloadProgress", Q_ARG(qint64, 2047), Q_ARG(qint64, 2048));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(2).toInt(), 25);
    QCOMPARE(spy.at(1).at(2).toInt(), 99);
}

void TestFirmwareUpgrader::check_data()
{
    // isNull tells this case apart from an empty file.
    QTest::addColumn<QByteArray>("versionFile"); // null: none on the server
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("message");

    // The comment line is skipped and the 1.0.8 entry is the one expected; its fifth field "n" is
    // kept as extra and its digest keeps its case.
    QTest::newRow("update found") << QByteArray(
        "# releases\n1.0.9;fw-109.tar;2048;abc\n1.0.10;fw-1010.tar;4096;def\n1.0.8;fw-108.tar;1024;ABC;n\n")
                                  << QStringList { "state:CheckingVersion", "state:Idle", "check:true:1.0.8" }
                                  << QString();
    // A NUL ends no text: the entries after it count.
    QTest::newRow("update found after a NUL")
        << QByteArrayLiteral(
               "# releases\0 of the build server\n1.0.9;fw-109.tar;2048;abc\n1.0.8;fw-108.tar;1024;ABC;n\n")
        << QStringList { "state:CheckingVersion", "state:Idle", "check:true:1.0.8" } << QString();
    // Only an older entry: the check ends without an update and without an error.
    QTest::newRow("up to date") << QByteArray("1.0.6;fw-106.tar;1;abc\n")
                                << QStringList { "state:CheckingVersion", "state:Idle", "check:false:" }
                                << QString();
    // No line has the four fields, so the file counts as unparsable. Unlike the 404 row, Idle
    // comes before the error here.
    QTest::newRow("parse failure") << QByteArray("# nothing yet\n[upgradePath]\n1.0.8\n")
                                   << QStringList { "state:CheckingVersion", "state:Idle",
                                                    "error:ParseError" }
                                   << "Failed to parse version file";
    // Package names are plain file names: these entries do not count.
    QTest::newRow("only package names with paths")
        << QByteArray("1.0.8;../../etc/passwd;1;abc\n1.0.9;sub/fw.tar;1;abc\n1.0.10;/tmp/fw.tar;1;abc\n")
        << QStringList { "state:CheckingVersion", "state:Idle", "error:ParseError" }
        << "Failed to parse version file";
    // Here the error comes before Idle.
    QTest::newRow("no version file (404)")
        << QByteArray() << QStringList { "state:CheckingVersion", "error:NetworkError", "state:Idle" }
        << "Network error: ";
}

void TestFirmwareUpgrader::check()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(QStringList, events);
    QFETCH(QString, message);
    // With no version file written, the server answers 404.
    if (!versionFile.isNull())
        QVERIFY(server->writeVersionFile(versionFile));

    // Made before the upgrader, so the URL line logged during the check is caught.
    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    checkNow(u, r);
    QCOMPARE(r.events, events);
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
    QCOMPARE(r.statuses.value(0), QStringLiteral("Checking for firmware updates..."));
    // The path is built from the base URL, the model in lower case, the region and
    // versionMulti.txt.
    QVERIFY(log.contains(
        QStringLiteral("OTA Version URL: \"%1rk52/us/versionMulti.txt\"").arg(server->baseUrl())));

    // The network message goes on with Qt's own text, so only its start is compared.
    if (message.isEmpty()) {
        QVERIFY(r.errors.isEmpty());
    } else {
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.at(0).startsWith(message), qPrintable(r.errors.at(0)));
    }
    // The fields of the chosen entry reach both the signal and targetVersion().
    if (events.constLast() == QLatin1String("check:true:1.0.8")) {
        QCOMPARE(r.statuses.constLast(), QStringLiteral("New version available: 1.0.8"));
        QCOMPARE(r.firmware.fileName, QStringLiteral("fw-108.tar"));
        QCOMPARE(r.firmware.size, qint64(1024));
        QCOMPARE(r.firmware.md5, QStringLiteral("ABC"));
        QCOMPARE(r.firmware.extra, QStringLiteral("n"));
        QCOMPARE(u->targetVersion(), QStringLiteral("1.0.8"));
        QVERIFY(log.contains(QStringLiteral("[OTA] No upgrade path, using simple format")));
    } else if (events.constLast() == QLatin1String("check:false:")) {
        QCOMPARE(r.statuses.constLast(), QStringLiteral("Current version is up to date"));
        QCOMPARE(r.firmware.version, QString());
        QVERIFY(log.contains(QStringLiteral("[OTA] No newer version found for current: \"v1.0.7-Ext\"")));
    }
}

// The sockets it accepts are kept in held and never answered, so only the upgrader's watchdog can
// end the request.
void TestFirmwareUpgrader::stalledCheckEndsByWatchdog()
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    // Accepted sockets are children of silent and go with it at the end of the test.
    connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });

    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    u->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    // A 200 ms watchdog keeps the test short; the log line must name that same value.
    u->setRequestTimeoutMs(200);
    Recorder r(u);
    QVERIFY(!checkNow(u, r));
    QCOMPARE(r.events, QStringList({ "state:CheckingVersion", "error:NetworkError", "state:Idle" }));
    QVERIFY2(r.errors.at(0).startsWith(QLatin1String("Network error: ")), qPrintable(r.errors.at(0)));
    QVERIFY(log.contains(
        QtWarningMsg,
        QStringLiteral("[OTA] Request watchdog timeout after 200 ms, aborting stalled request")));
    QVERIFY(
        log.contains(QtWarningMsg, QStringLiteral("FirmwareUpgrader error: NetworkError - Network error: ")));
}

// The held check keeps the first request open, so the second call finds an operation in progress.
void TestFirmwareUpgrader::checkDuringCheckIsRefused()
{
    QVERIFY(server->writeVersionFile("1.0.8;fw.tar;1;abc\n"));
    QVERIFY(server->hold(true));
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    u->checkForUpdate(runningVersion);
    u->checkForUpdate(runningVersion);
    // The refusal is synchronous: its error is there right after the call, and the state is not
    // touched.
    QCOMPARE(r.events, QStringList({ "state:CheckingVersion", "error:ProcessError" }));
    QCOMPARE(r.errors, QStringList { "Operation already in progress" });
    QVERIFY(server->hold(false));
    // After the release the first check ends normally, adding Idle and its result.
    QVERIFY(waitUntil([&] { return r.events.size() == 4; }, 20000));
    QCOMPARE(r.events.mid(2), QStringList({ "state:Idle", "check:true:1.0.8" }));
}

// A check clears the earlier target when it starts: an up-to-date check and a failed one both
// leave none, and startUpgrade then refuses.
void TestFirmwareUpgrader::eachCheckClearsTheTarget()
{
    QVERIFY(server->writeVersionFile("1.0.8;fw.tar;1;abc\n"));
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    QCOMPARE(u->targetFirmware().fileName, QStringLiteral("fw.tar"));

    QVERIFY(server->writeVersionFile("1.0.6;fw.tar;1;abc\n"));
    QVERIFY(!checkNow(u, r));
    QCOMPARE(u->targetVersion(), QString());
    QCOMPARE(u->targetFirmware().fileName, QString());

    // A failed check leaves no target either.
    QVERIFY(server->writeVersionFile("1.0.8;fw.tar;1;abc\n"));
    QVERIFY(checkNow(u, r));
    // Without the version file the server answers 404, so the third check fails.
    QVERIFY(server->removeFile(QStringLiteral("versionMulti.txt")));
    QVERIFY(!checkNow(u, r));
    QCOMPARE(u->targetVersion(), QString());

    r.events.clear();
    u->startUpgrade();
    // The refusal comes at once, with no state change.
    QCOMPARE(r.events, QStringList { "error:ProcessError" });
    QCOMPARE(r.errors.constLast(), QStringLiteral("No target firmware selected"));
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
}

// No check ran, so there is no target.
void TestFirmwareUpgrader::upgradeWithoutTargetIsRefused()
{
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    u->startUpgrade();
    QCOMPARE(r.events, QStringList { "error:ProcessError" });
    QCOMPARE(r.errors, QStringList { "No target firmware selected" });
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
}

void TestFirmwareUpgrader::upgrade_data()
{
    QTest::addColumn<UpdateServer::Package>("package");
    // "corrupt" and "missing" are also used by upgrade() below.
    QTest::addColumn<QString>("digest"); // "upper", "wrong" or "" (the package's own)
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<int>("finalState");
    QTest::addColumn<QString>("message"); // expected start of the one error message

    // Each list is the order of the non-state events one upgrade gives.
    const QStringList installed { "download:true", "extract:true", "upgrade:true" };
    const QStringList noScript { "download:true", "extract:true", "error:FileError", "upgrade:false" };
    const QStringList scriptFailed { "download:true", "extract:true", "error:ProcessError", "upgrade:false" };
    // A package refused at its member list is never unpacked: the error comes before
    // extract:false, and no script runs.
    const QStringList refused { "download:true", "error:FileError", "extract:false" };

    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" }, { "lib/libapp.so", "ELF" } };
    // A link pointing inside the package is kept as a link.
    good.symlinks = { { "lib/libapp.so.1", "libapp.so" } };
    QTest::newRow("good package") << good << "" << installed << int(FirmwareUpgrader::Completed) << "";
    // A digest in upper case is accepted, so digests are compared without regard to case.
    QTest::newRow("upper-case digest")
        << good << "upper" << installed << int(FirmwareUpgrader::Completed) << "";
    // A failed digest ends at the download, back in Idle, and the package is deleted.
    QTest::newRow("wrong digest") << good << "wrong"
                                  << QStringList { "error:ChecksumError", "download:false" }
                                  << int(FirmwareUpgrader::Idle) << "Firmware file MD5 verification failed";

    UpdateServer::Package missing;
    missing.files = { { "VERSION", "1.0.8\n" } };
    QTest::newRow("no upgrade.sh") << missing << "" << noScript << int(FirmwareUpgrader::Idle)
                                   << "Upgrade script not found: upgrade.sh";
    UpdateServer::Package nested;
    // The script is looked for only at the top of the package.
    nested.files = { { "app/upgrade.sh", goodScript } };
    QTest::newRow("upgrade.sh only in a subdirectory")
        << nested << "" << noScript << int(FirmwareUpgrader::Idle) << "Upgrade script not found: upgrade.sh";

    // Failures of the script itself end in Failed, not Idle.
    UpdateServer::Package exits1;
    exits1.files = { { "upgrade.sh", "echo failing\nexit 1\n" } };
    QTest::newRow("script exits 1") << exits1 << "" << scriptFailed << int(FirmwareUpgrader::Failed)
                                    << "Upgrade script execution failed (exit code: 1)\nOutput: failing\n";
    UpdateServer::Package killed;
    // The shell kills itself, so there is no exit code of its own; only the start of the message
    // is compared.
    killed.files = { { "upgrade.sh", "kill -KILL $$\n" } };
    QTest::newRow("script killed") << killed << "" << scriptFailed << int(FirmwareUpgrader::Failed)
                                   << "Upgrade script execution failed (exit code: ";

    // upgrade() replaces the served file with text that is not a tar archive and lists that text's
    // own digest, so the package passes the check and fails only at tar.
    QTest::newRow("corrupt tar") << good << "corrupt"
                                 << QStringList { "download:true", "error:ProcessError", "extract:false" }
                                 << int(FirmwareUpgrader::Idle)
                                 << "Firmware extraction failed (exit code: 2)\nOutput: ";

    UpdateServer::Package parent;
    parent.files = { { "upgrade.sh", goodScript }, { "evil", "x" } };
    // -P keeps the "../" that --transform puts in front of the name; members lists the names to
    // pack.
    parent.tarOptions = QStringList { "-P", "--transform=s,^evil$,../evil," };
    parent.members = QStringList { "upgrade.sh", "evil" };
    QTest::newRow("member with ..") << parent << "" << refused << int(FirmwareUpgrader::Idle)
                                    << "Firmware package refused: member name with \"..\": ../evil";
    UpdateServer::Package absolute;
    absolute.files = { { "upgrade.sh", goodScript } };
    absolute.tarOptions = QStringList { "-P", "--transform=s,^upgrade.sh$,/tmp/ota-evil.sh," };
    absolute.members = QStringList { "upgrade.sh" };
    QTest::newRow("absolute member") << absolute << "" << refused << int(FirmwareUpgrader::Idle)
                                     << "Firmware package refused: absolute member name: /tmp/ota-evil.sh";
    UpdateServer::Package link;
    link.files = { { "upgrade.sh", goodScript } };
    // A relative link that climbs out of the extraction folder.
    link.symlinks = { { "etc", "../../../etc" } };
    QTest::newRow("link leaving the directory")
        << link << "" << refused << int(FirmwareUpgrader::Idle)
        << "Firmware package refused: link leaving the package: ./etc -> ../../../etc";
    UpdateServer::Package absLink;
    absLink.files = { { "upgrade.sh", goodScript } };
    absLink.symlinks = { { "app", "/root/app" } };
    QTest::newRow("absolute link")
        << absLink << "" << refused << int(FirmwareUpgrader::Idle)
        << "Firmware package refused: link leaving the package: ./app -> /root/app";

    // The package file is removed from the server, so the download gets a 404; the row expects no
    // download:false after it.
    QTest::newRow("package missing (404)") << good << "missing" << QStringList { "error:NetworkError" }
                                           << int(FirmwareUpgrader::Idle) << "Network error: ";
}

void TestFirmwareUpgrader::upgrade()
{
    QFETCH(UpdateServer::Package, package);
    QFETCH(QString, digest);
    QFETCH(QStringList, outcomes);
    QFETCH(int, finalState);
    QFETCH(QString, message);

    const QString name = QStringLiteral("tessaview-1.0.8.tar");
    QString md5 = server->addPackage(name, package);
    QVERIFY(!md5.isEmpty());
    // The digest field is chosen per row: the package's own, in upper case, a wrong one, or that
    // of the replacing text.
    if (digest == QLatin1String("upper")) {
        md5 = md5.toUpper();
    } else if (digest == QLatin1String("wrong")) {
        md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    } else if (digest == QLatin1String("corrupt")) {
        const QByteArray garbage("this is not a tar archive at all\n");
        QVERIFY(server->writeFile(name, garbage));
        md5 = UpdateServer::md5(garbage);
    } else if (digest == QLatin1String("missing")) {
        QVERIFY(server->removeFile(name));
    }
    // The size the server really sends (for a missing package, any).
    const qint64 size = qMax<qint64>(1, server->fileSize(name));
    QVERIFY(
        server->writeVersionFile(QStringLiteral("1.0.8;%1;%2;%3\n").arg(name).arg(size).arg(md5).toUtf8()));

    // Left over from an earlier package: the extraction directory starts empty.
    const QString extractDir = downloadDir + QStringLiteral("/extract");
    // A leftover file in the extraction folder: a completed install must have removed it, which
    // shows the folder is emptied before unpacking.
    QVERIFY(QDir().mkpath(extractDir));
    QVERIFY(writeScript(extractDir + QStringLiteral("/stale.txt"), "old"));

    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    // Events of the check are cleared so outcomes() holds only the upgrade's.
    QVERIFY(checkNow(u, r));
    r.events.clear();
    upgradeNow(u, r);
    QCOMPARE(r.outcomes(), outcomes);
    QCOMPARE(int(u->state()), finalState);

    if (message.isEmpty()) {
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.at(0).startsWith(message), qPrintable(r.errors.at(0)));
    }

    const QString packagePath = downloadDir + QLatin1Char('/') + name;
    // Completed rows also check the unpacked link, the full state sequence, the statuses after the
    // check and a last report of 100 percent.
    if (finalState == FirmwareUpgrader::Completed) {
        QCOMPARE(root->read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
        QVERIFY(!QFile::exists(extractDir + QStringLiteral("/stale.txt")));
        QVERIFY(QFile::exists(packagePath));
        QCOMPARE(QFileInfo(extractDir + QStringLiteral("/lib/libapp.so.1")).symLinkTarget(),
                 extractDir + QStringLiteral("/lib/libapp.so"));
        QCOMPARE(
            r.events,
            QStringList({ "state:DownloadingFirmware", "download:true", "state:ExtractingFirmware",
                          "extract:true", "state:ExecutingUpgrade", "upgrade:true", "state:Completed" }));
        // Statuses before this one belong to the check.
        QCOMPARE(r.statuses.mid(r.statuses.indexOf(QStringLiteral("Starting firmware download..."))),
                 QStringList({ "Starting firmware download...", "Downloading firmware: tessaview-1.0.8.tar",
                               "Firmware download completed and verified", "Extracting firmware package...",
                               "Extracting firmware files...", "Firmware extraction completed",
                               "Executing upgrade script...", "Running upgrade script...",
                               "Upgrade completed successfully" }));
        QVERIFY(r.progress > 0);
        QCOMPARE(r.lastPercent, 100);
    } else {
        QVERIFY(root->read(QStringLiteral("/root/app/VERSION")).isEmpty());
    }
    // A package that failed its digest, or never arrived whole, is deleted at once.
    if (digest == QLatin1String("wrong") || digest == QLatin1String("missing"))
        QVERIFY(!QFile::exists(packagePath)); // a bad or partial package is not kept
    // Nothing is ever written beside the extraction directory or at an absolute path.
    QVERIFY(!QFile::exists(downloadDir + QStringLiteral("/evil")));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/ota-evil.sh")));

    // Destroying the upgrader removes the package and the extraction directory it unpacked into.
    upgrader.reset();
    // Checked after the reset: destroying the upgrader removes the package that was kept.
    QVERIFY(!QFile::exists(packagePath));
    // Only when the download succeeded; for other rows the folder made above, with its leftover
    // file, may remain.
    if (outcomes.contains(QStringLiteral("download:true")))
        QVERIFY(!QFileInfo::exists(extractDir));
}

// The package's members belong to another user in the archive; the test also checks they are
// unpacked as the user running the test.
void TestFirmwareUpgrader::successfulUpgradeQuitsAfterOneSecond()
{
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    // Owned by someone else in the package; unpacked as ours.
    good.tarOptions = QStringList { "--owner=4242", "--group=4242" };
    publish(good);
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));

    LogCapture log;
    QTimer bound;
    bound.setSingleShot(true);
    // Exit code 7 marks the 60 s bound, so the compare to 0 tells a timeout apart from the quit
    // the upgrader asks for.
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    // Queued, so the upgrade starts inside exec() below.
    QTimer::singleShot(0, u, &FirmwareUpgrader::startUpgrade);
    bound.start(60000);
    // The application's event loop is asked to quit, not left by the bound.
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(u->state(), FirmwareUpgrader::Completed);
    QVERIFY(log.contains(QStringLiteral("Upgrade script execution completed")));
    // The unpacked file belongs to the user running the test, not to 4242.
    QCOMPARE(QFileInfo(downloadDir + QStringLiteral("/extract/VERSION")).ownerId(), uint(::getuid()));
}

// A failed script leaves the upgrader in Failed, and both a check and an upgrade are refused from
// there, with no state change.
void TestFirmwareUpgrader::failedScriptRefusesFurtherWork()
{
    UpdateServer::Package failing;
    failing.files = { { "upgrade.sh", "exit 1\n" } };
    publish(failing);
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    upgradeNow(u, r);
    QCOMPARE(u->state(), FirmwareUpgrader::Failed);

    r.events.clear();
    u->checkForUpdate(runningVersion);
    u->startUpgrade();
    QCOMPARE(r.events, QStringList({ "error:ProcessError", "error:ProcessError" }));
    QCOMPARE(r.errors.mid(r.errors.size() - 2),
             QStringList({ "Operation already in progress", "Cannot start upgrade: operation in progress" }));
    QCOMPARE(u->state(), FirmwareUpgrader::Failed);
}

void TestFirmwareUpgrader::failureTellsTheOutputAfterANul_data()
{
    // A program written to the device tree's bin/tar is found before the real tar, as in the other
    // tests here.
    QTest::addColumn<QByteArray>("tar"); // the device tree's tar; empty: the real one
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("message");
    // printf writes a NUL byte between the two phrases.
    const QByteArray failing = "printf 'step 1 done\\000step 2 failed\\n'\nexit 1\n";
    // The failure of the member list or of the unpacking: tar writes a NUL and exits with 2.
    const QByteArray tarFailsAt = "#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = %1 ]; then\n"
                                  "    printf 'tar: upgrade.sh: Cannot open\\000: Permission denied\\n' >&2; "
                                  "exit 2\n  fi\ndone\nexec /usr/bin/tar \"$@\"\n";
    // %1 is the argument that picks the failing call: "-tvPf" for the member list, "-xf" for the
    // unpacking; other calls go on to the real tar.
    QTest::newRow("member list") << QByteArray(tarFailsAt).replace("%1", "-tvPf") << goodScript
                                 << QStringList { "download:true", "error:ProcessError", "extract:false" }
                                 << QStringLiteral("Firmware extraction failed (exit code: 2)\nOutput: tar: "
                                                   "upgrade.sh: Cannot open\uFFFD: Permission denied\n");
    QTest::newRow("unpacking") << QByteArray(tarFailsAt).replace("%1", "-xf") << goodScript
                               << QStringList { "download:true", "error:ProcessError", "extract:false" }
                               << QStringLiteral("Firmware extraction failed (exit code: 2)\nOutput: tar: "
                                                 "upgrade.sh: Cannot open\uFFFD: Permission denied\n");
    // With an empty tar column the real tar runs, and the script writes the NUL.
    QTest::newRow("upgrade script") << QByteArray() << failing
                                    << QStringList { "download:true", "extract:true", "error:ProcessError",
                                                     "upgrade:false" }
                                    << QStringLiteral(
                                           "Upgrade script execution failed (exit code: 1)\nOutput: "
                                           "step 1 done\uFFFDstep 2 failed\n");
}

void TestFirmwareUpgrader::failureTellsTheOutputAfterANul()
{
    // What the program wrote after a NUL is told too; the NUL itself would end the log line.
    QFETCH(QByteArray, tar);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, message);
    UpdateServer::Package package;
    package.files = { { "upgrade.sh", script }, { "VERSION", "1.0.8\n" } };
    publish(package);
    // Written after publish so that packing the package on the server still uses the real tar.
    if (!tar.isEmpty())
        QVERIFY(writeScript(root->path(QStringLiteral("/bin/tar")), tar));
    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    r.events.clear();
    upgradeNow(u, r);
    QCOMPARE(r.outcomes(), outcomes);
    QCOMPARE(r.errors, QStringList { message });
    // The same text, with U+FFFD in place of the NUL, must also appear in a warning.
    QVERIFY2(log.contains(QtWarningMsg, message), qPrintable(log.texts().join(QLatin1Char('\n'))));
    QVERIFY(root->read(QStringLiteral("/root/app/VERSION")).isEmpty());
}

// The first attempt fails because the script cannot start, not because it ran and failed, so the
// upgrader goes back to Idle and accepts a second attempt.
void TestFirmwareUpgrader::secondAttemptInTheSameRun()
{
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    publish(good);
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));

    // An "sh" that cannot be started comes first on the PATH of the device tree.
    const QString badShell = root->path(QStringLiteral("/bin/sh"));
    // The literal is split because "\x7fE..." would go on reading E as a hex digit of the escape.
    QVERIFY(writeScript(badShell,
                        QByteArray("\x7f"
                                   "ELF not a program")));
    r.events.clear();
    upgradeNow(u, r);
    QCOMPARE(r.outcomes(),
             QStringList({ "download:true", "extract:true", "error:ProcessError", "upgrade:false" }));
    // A script that never started ends in Idle, unlike one that exits nonzero.
    QCOMPARE(r.errors.constLast(), QStringLiteral("Failed to start upgrade script"));
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);

    // The second attempt takes the verified package from the first, unpacks it again (its end still
    // reaches the unpacking stage) and succeeds only once the script has ended with 0.
    QVERIFY(QFile::remove(badShell));
    r.events.clear();
    r.statuses.clear();
    upgradeNow(u, r);
    // download:true comes again even though nothing is downloaded: the verified package from the
    // first attempt is reused.
    QCOMPARE(r.outcomes(), QStringList({ "download:true", "extract:true", "upgrade:true" }));
    QVERIFY(r.statuses.contains(QStringLiteral("Firmware file verified, starting extraction...")));
    // The download status is absent, which shows the package was not fetched again.
    QVERIFY(!r.statuses.contains(QStringLiteral("Downloading firmware: tessaview-1.0.8.tar")));
    QCOMPARE(u->state(), FirmwareUpgrader::Completed);
    QCOMPARE(root->read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
}

void TestFirmwareUpgrader::slowStartIsWaitedFor()
{
    // On a busy device tar can take seconds to start: a start is judged by whether the program
    // runs, never by a time. Here the first start (the member list) is known only after 6 s: a
    // child of the test, made just as the start begins, holds the start's notice pipe open that
    // long (it runs nothing, only sleeps).
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    publish(good);
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    QProcess *process = u->findChild<QProcess *>();
    QVERIFY(process);
    // Set at most once: later starts (the unpacking, the script) do not fork again.
    pid_t holder = 0;
    connect(process, &QProcess::stateChanged, u, [&holder](QProcess::ProcessState state) {
        if (state != QProcess::Starting || holder != 0)
            return;
        // Forked while the process is Starting, so the child holds the pipe the start is reported
        // through for 6 s.
        holder = ::fork();
        if (holder == 0) {
            // Plain system calls: the sanitizers' wrappers are not meant for a forked child.
            timespec left { 6, 0 };
            // nanosleep writes the time still left into left, so an interrupted sleep resumes for
            // the rest.
            while (::syscall(SYS_nanosleep, &left, &left) != 0) { }
            ::syscall(SYS_exit_group, 0);
        }
    });
    bool holderEnded = false;
    // The result is remembered, so after a success waitpid is not asked again about a pid already
    // reaped.
    const auto reaped = [&] {
        int status = 0;
        holderEnded = holderEnded || (holder > 0 && ::waitpid(holder, &status, WNOHANG) == holder);
        return holderEnded;
    };
    // However the test ends, the holder does not outlive it.
    const auto endHolder = qScopeGuard([&] {
        // Kills and reaps the holder only if it was not reaped, so no child outlives the test or
        // stays a zombie.
        if (holder > 0 && !holderEnded) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    });
    r.events.clear();
    upgradeNow(u, r);
    // Shows the fork really ran during the upgrade.
    QVERIFY(holder > 0);
    QVERIFY2(!r.errors.contains(QStringLiteral("Failed to start extraction process")),
             qPrintable(r.errors.join(QLatin1Char('\n'))));
    // The start that took 6 s to be reported still counts as a start.
    QCOMPARE(r.outcomes(), QStringList({ "download:true", "extract:true", "upgrade:true" }));
    QCOMPARE(u->state(), FirmwareUpgrader::Completed);
    QCOMPARE(root->read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
    // Reaps the holder so it does not stay a zombie.
    QVERIFY(QTest::qWaitFor(reaped, 60000));
}

void TestFirmwareUpgrader::cancelWhileTarRuns()
{
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    publish(good);
    // The device tree's tar lists with the real one and, asked to unpack, waits for a program of
    // its own (as tar waits for its decompressor), whose process id it leaves in the marker.
    const QString marker = root->path(QStringLiteral("/calls/tar.unpacking"));
    // Listing goes to the real tar; an unpacking call starts sleep in the background, writes its
    // pid to the marker and waits, so tar runs on until something ends it.
    QVERIFY(writeScript(root->path(QStringLiteral("/bin/tar")),
                        "#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = -xf ]; then sleep 600 & echo $! > \""
                            + QFile::encodeName(marker)
                            + "\"; wait; exit 1; fi\ndone\nexec /usr/bin/tar \"$@\"\n"));
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    r.events.clear();
    u->startUpgrade();
    // echo ends the pid with a newline, so a file ending in '\n' holds the whole number.
    QVERIFY(
        waitUntil([&] { return root->read(QStringLiteral("/calls/tar.unpacking")).endsWith('\n'); }, 30000));
    QCOMPARE(u->state(), FirmwareUpgrader::ExtractingFirmware);
    const int child = root->read(QStringLiteral("/calls/tar.unpacking")).trimmed().toInt();
    QVERIFY(child > 0 && runs(child));

    // Cancelling is synchronous: the state, the status and the events are already final when it
    // returns.
    u->cancelOperation();
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
    QCOMPARE(r.statuses.constLast(), QStringLiteral("Operation cancelled"));
    QCOMPARE(r.outcomes(), QStringList { "download:true" }); // no extractionCompleted
    // Nothing was installed, and the sleep tar had started ends with it.
    QVERIFY(!QFile::exists(root->path(QStringLiteral("/root/app/VERSION"))));
    // What tar had started ended with it.
    QVERIFY(waitUntil([child] { return !runs(child); }, 30000));
}

void TestFirmwareUpgrader::endLetsTheInstallFinish()
{
    // A script that installs for two seconds, through programs of its own.
    UpdateServer::Package slow;
    // The first line runs sleep 2 in the background, writes its pid and waits; after it comes
    // goodScript without its "#!" line, so the install starts about two seconds after the script
    // does.
    slow.files = { { "upgrade.sh",
                     "sleep 2 & echo $! > \"$OCULANE_ROOT/calls/script.child\"; wait\n"
                         + goodScript.mid(goodScript.indexOf('\n') + 1) },
                   { "VERSION", "1.0.8\n" } };
    publish(slow);
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    LogCapture log;
    u->startUpgrade();
    QVERIFY(
        waitUntil([&] { return root->read(QStringLiteral("/calls/script.child")).endsWith('\n'); }, 30000));
    // Waiting for the child file means the script is running, not merely the upgrader.
    QCOMPARE(u->state(), FirmwareUpgrader::ExecutingUpgrade);
    const int child = root->read(QStringLiteral("/calls/script.child")).trimmed().toInt();
    QVERIFY(child > 0);

    // The program ends while the script installs: the install goes to its end first.
    upgrader.reset();
    // Read right after the reset: destroying the upgrader waited for the script, so VERSION is
    // already written and the script's child has ended.
    QCOMPARE(root->read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
    QVERIFY(!runs(child));
    QVERIFY(log.contains("[OTA] The upgrade script is installing: waiting for it to finish"));
    QVERIFY(log.contains("Upgrade script execution completed"));
    // The package and what was unpacked go with the upgrader.
    QVERIFY(!QFile::exists(downloadDir + QStringLiteral("/tessaview-1.0.8.tar")));
    QVERIFY(!QFile::exists(downloadDir + QStringLiteral("/extract")));
}

// Unlike the script, unpacking is not waited for: destroying the upgrader ends tar and the program
// it started, and nothing is installed.
void TestFirmwareUpgrader::endEndsUnpackingAtOnce()
{
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    publish(good);
    // The device tree's tar waits for a program of its own, whatever it is asked.
    QVERIFY(writeScript(root->path(QStringLiteral("/bin/tar")),
                        "#!/bin/sh\nsleep 600 & echo $! > \"$OCULANE_ROOT/calls/tar.child\"; wait\n"));
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    u->startUpgrade();
    // The pid is whole once its newline is there.
    QVERIFY(waitUntil([&] { return root->read(QStringLiteral("/calls/tar.child")).endsWith('\n'); }, 30000));
    const int child = root->read(QStringLiteral("/calls/tar.child")).trimmed().toInt();
    QVERIFY(child > 0 && runs(child));
    upgrader.reset();
    // Ending tar also ends the sleep it started.
    QVERIFY(waitUntil([child] { return !runs(child); }, 30000));
    QVERIFY(!QFile::exists(root->path(QStringLiteral("/root/app/VERSION"))));
    QVERIFY(!QFile::exists(downloadDir + QStringLiteral("/extract")));
}

// The package path is a link to /dev/full, where every write fails for lack of space, so the
// download fails with a file error rather than a network one.
void TestFirmwareUpgrader::writeErrorIsAFileError()
{
    UpdateServer::Package big;
    big.files = { { "upgrade.sh", goodScript }, { "payload", QByteArray(256 * 1024, 'x') } };
    publish(big);
    // The package file lands on a full device.
    QVERIFY(QDir().mkpath(downloadDir));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), downloadDir + QStringLiteral("/tessaview-1.0.8.tar")));
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    r.events.clear();
    upgradeNow(u, r);
    QCOMPARE(r.outcomes(), QStringList({ "error:FileError", "download:false" }));
    QVERIFY2(r.errors.constLast().startsWith(QLatin1String("Cannot write firmware file: ")),
             qPrintable(r.errors.constLast()));
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);

    // The partial package is not kept.
    QVERIFY(!QFileInfo(downloadDir + QStringLiteral("/tessaview-1.0.8.tar")).isSymLink());

    // A package file that cannot be created at all.
    QVERIFY(QDir().mkpath(downloadDir + QStringLiteral("/tessaview-1.0.8.tar")));
    r.events.clear();
    upgradeNow(u, r);
    QCOMPARE(r.outcomes(), QStringList({ "error:FileError", "download:false" }));
    QVERIFY2(r.errors.constLast().startsWith(QLatin1String("Cannot create firmware file: ")),
             qPrintable(r.errors.constLast()));
}

// The TLS server's own certificate is not trusted by default, so the first check must fail; once
// it is added as a CA the same server serves the check and the package.
void TestFirmwareUpgrader::httpsVerifiesTheServer()
{
    // Without TLS support the server could not be checked at all.
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support here");
    UpdateServer secure(true);
    QVERIFY(secure.isValid());
    // The plain server made by init() is not needed here.
    server.reset();
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    const QString md5 = secure.addPackage(QStringLiteral("tessaview-1.0.8.tar"), good);
    QVERIFY(!md5.isEmpty());
    QVERIFY(secure.writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                        .arg(secure.fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                        .arg(md5)
                                        .toUtf8()));

    upgrader = std::make_unique<FirmwareUpgrader>();
    FirmwareUpgrader *u = upgrader.get();
    u->setBaseUrl(secure.baseUrl());
    u->setDownloadDir(downloadDir);
    Recorder r(u);

    // A certificate nobody vouches for: refused.
    QVERIFY(!checkNow(u, r));
    QCOMPARE(r.outcomes(), QStringList { "error:NetworkError" });

    // Once the certificate is trusted the same server works, for the check and the package.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    QVERIFY(trusting.addCaCertificates(secure.certificatePath()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    r.events.clear();
    const bool found = checkNow(u, r);
    if (found)
        upgradeNow(u, r);
    // Restored before any QVERIFY that can return early, so a failure does not leave later tests
    // with the extra CA.
    QSslConfiguration::setDefaultConfiguration(original);
    QVERIFY(found);
    QCOMPARE(r.outcomes(),
             QStringList({ "check:true:1.0.8", "download:true", "extract:true", "upgrade:true" }));
    QCOMPARE(root->read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
}

void TestFirmwareUpgrader::oversizedPackageIsRefused_data()
{
    // "less" announces one byte fewer than the package really has; an empty field announces no
    // size.
    QTest::addColumn<QString>("announced"); // the size field of the version file: "less" is one byte short
    QTest::addColumn<qint64>("contentLength"); // -1: the true one
    QTest::addColumn<QString>("message");

    // %1 becomes the real size and %2 the announced one: for a 10240-byte package the message
    // starts "Firmware package too large: 10240 bytes, at most 10239 expected".
    QTest::newRow("length above the announced size")
        << "less" << qint64(-1) << "Firmware package too large: %1 bytes, at most %2 expected";
    // The header announces far more than the size in the version file, and the refusal names the
    // header's value.
    QTest::newRow("length 1 GB above the announced size")
        << "less" << qint64(1000300545) << "Firmware package too large: 1000300545 bytes, at most ";
    // Without a length the body is counted as it comes.
    QTest::newRow("body above the announced size, no length")
        << "less" << UpdateServer::noLength << "Firmware package too large: ";
    // No size in the version file: the room in the download folder (less a margin) bounds it.
    QTest::newRow("no size, endless length")
        << "" << qint64(1000000000000000) << "Firmware package too large: 1000000000000000 bytes, at most ";
}

void TestFirmwareUpgrader::oversizedPackageIsRefused()
{
    QFETCH(QString, announced);
    QFETCH(qint64, contentLength);
    QFETCH(QString, message);

    UpdateServer::Package big;
    big.files = { { "upgrade.sh", goodScript }, { "payload", QByteArray(256 * 1024, 'x') } };
    const QString name = QStringLiteral("tessaview-1.0.8.tar");
    const QString md5 = server->addPackage(name, big);
    QVERIFY(!md5.isEmpty());
    const qint64 size = server->fileSize(name);
    // "less" gives size - 1; any other column value is used as it is.
    const QString sizeField = announced == QLatin1String("less") ? QString::number(size - 1) : announced;
    QVERIFY(server->writeVersionFile(QStringLiteral("1.0.8;%1;%2;%3\n").arg(name, sizeField, md5).toUtf8()));
    // -1 serves the true length; other values are announced in the Content-Length header in place
    // of it.
    QVERIFY(server->setPackageLength(contentLength));

    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    QVERIFY(checkNow(u, r));
    r.events.clear();
    upgradeNow(u, r);
    // Refused as a file error before anything is kept, unpacked or run.
    QCOMPARE(r.outcomes(), QStringList({ "error:FileError", "download:false" }));
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
    // Only the first row carries %1 and %2; the others compare only a start.
    const QString expected
        = message.contains(QLatin1String("%1")) ? message.arg(size).arg(size - 1) : message;
    QVERIFY2(r.errors.constLast().startsWith(expected), qPrintable(r.errors.constLast()));
    // Nothing of it is kept, and nothing was unpacked or run.
    QVERIFY(!QFile::exists(downloadDir + QLatin1Char('/') + name));
    QVERIFY(!QFileInfo::exists(downloadDir + QStringLiteral("/extract")));
    QVERIFY(root->read(QStringLiteral("/root/app/VERSION")).isEmpty());
    // The refused reply ends once: whatever it still signals is handled before the log is read.
    QTRY_VERIFY_WITH_TIMEOUT(u->findChildren<QNetworkReply *>().isEmpty(), 30000);
    // No log line about a call made twice may appear.
    QVERIFY2(!log.contains(QStringLiteral("must only be called once")),
             qPrintable(log.texts().join(QLatin1Char('\n'))));
}

// Each row ends one request in another way: a 404, a refused connection, the watchdog, or a cancel
// in the middle of the body.
void TestFirmwareUpgrader::failedRequestEndsOnce_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("check: no version file") << "check 404";
    QTest::newRow("check: nobody listening") << "check refused";
    QTest::newRow("check: watchdog") << "check stalled";
    QTest::newRow("download: package missing") << "download 404";
    QTest::newRow("download: cancelled while it streams") << "download cancelled";
}

void TestFirmwareUpgrader::failedRequestEndsOnce()
{
    QFETCH(QString, failure);
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "payload", QByteArray(256 * 1024, 'x') } };
    publish(good);

    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    Recorder r(u);
    // Declared in the test body so the listening socket of the "check refused" row outlives
    // nothing it needs.
    QTcpServer silent;
    if (failure == QLatin1String("check 404")) {
        QVERIFY(server->removeFile(QStringLiteral("versionMulti.txt")));
    } else if (failure == QLatin1String("check refused")) {
        // A port that was free a moment ago.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // The port was just free and its listener is closed, so the connection is refused.
        const quint16 port = silent.serverPort();
        silent.close();
        u->setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    } else if (failure == QLatin1String("check stalled")) {
        // The server holds the request and the 200 ms watchdog ends it.
        QVERIFY(server->hold(true));
        u->setRequestTimeoutMs(200);
    }
    if (failure.startsWith(QLatin1String("check"))) {
        QVERIFY(!checkNow(u, r));
        // Releases whatever the stalled row held before the test goes on.
        QVERIFY(server->hold(false));
        QVERIFY(r.events.contains(QStringLiteral("error:NetworkError")));
    } else {
        QVERIFY(checkNow(u, r));
        r.events.clear();
        if (failure == QLatin1String("download 404")) {
            QVERIFY(server->removeFile(QStringLiteral("tessaview-1.0.8.tar")));
            upgradeNow(u, r);
        } else {
            // A slow link: cancelled once part of the package has arrived.
            QVERIFY(server->setPackageRate(32 * 1024));
            u->startUpgrade();
            const QString partial = downloadDir + QStringLiteral("/tessaview-1.0.8.tar");
            // Some of the body has reached the file.
            QVERIFY(waitUntil([&] { return QFileInfo(partial).size() > 0; }, 30000));
            u->cancelOperation();
            // The partial file is removed as the cancel returns.
            QVERIFY(!QFile::exists(partial));
        }
        // A cancelled download reports a network error first, like a 404.
        QCOMPARE(r.outcomes().value(0), QStringLiteral("error:NetworkError"));
    }
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
    // Whatever still arrives of the ended request is handled before the log is read: the reply is
    // gone once its last signal has been dealt with.
    QTRY_VERIFY_WITH_TIMEOUT(u->findChildren<QNetworkReply *>().isEmpty(), 30000);
    QVERIFY2(!log.contains(QStringLiteral("must only be called once")),
             qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void TestFirmwareUpgrader::brokenServer_data()
{
    QTest::addColumn<RawHttpPeer::Answer>("versionFile");
    // An answer with no steps means the package is never asked for, and only the check's outcome
    // is compared.
    QTest::addColumn<RawHttpPeer::Answer>("package"); // no steps: the check's outcome is all
    QTest::addColumn<bool>("serverFirst"); // the server has ended its answer before the window looks
    QTest::addColumn<QStringList>("outcomes"); // of the check, or else of the upgrade
    using Peer = RawHttpPeer;

    // A real package and the version file that lists it.
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    const QString name = QStringLiteral("tessaview-1.0.8.tar");
    // A separate server, used only to pack the package with the real tar and give its bytes and
    // digest.
    UpdateServer maker; // packs it with the real tar
    const QString md5 = maker.addPackage(name, good);
    QFile packageFile(maker.regionDir() + QLatin1Char('/') + name);
    QVERIFY(!md5.isEmpty() && packageFile.open(QIODevice::ReadOnly));
    const QByteArray package = packageFile.readAll();
    const QByteArray list
        = QStringLiteral("1.0.8;%1;%2;%3\n").arg(name).arg(package.size()).arg(md5).toUtf8();
    const QByteArray tar = ".tar";
    const QByteArray file = "versionMulti.txt";
    // listed serves the version file whole; none has no steps, which brokenServer() reads as a row
    // that ends after the check.
    const Peer::Answer listed = Peer::answer({ Peer::send(Peer::reply(200, list)) }, file);
    const Peer::Answer none = Peer::answer({}, tar);
    const QByteArray chunkedHeader = "Transfer-Encoding: chunked\r\n";
    const QStringList checkFailed { "error:NetworkError", "check:false:" };

    // A request sent again (Qt does so after a reset it meets before it reads the reply) is
    // answered as the first: the server stays as broken, and the check fails as a network error.
    QTest::newRow("version file closed inside its body")
        << Peer::answer({ Peer::send(Peer::reply(200, list.left(20), {}, list.size())), Peer::close() }, file)
        << none << false << QStringList { "error:NetworkError" };
    QTest::newRow("version file reset inside its body")
        << Peer::answer({ Peer::send(Peer::reply(200, list.left(20), {}, list.size())), Peer::reset() }, file)
        << none << false << QStringList { "error:NetworkError" };
    // The first chunk size "14" is hex for 20, the bytes of list.left(20) that follow; the rest
    // comes as a further chunk after a 100 ms pause.
    QTest::newRow("version file chunked in two pieces") << Peer::answer(
        { Peer::send(Peer::reply(200, {}, chunkedHeader, -2) + "14\r\n" + list.left(20)), Peer::pause(100),
          Peer::send("\r\n" + Peer::chunked({ QString::fromLatin1(list.mid(20)) })) },
        file) << none << false << QStringList { "check:true:1.0.8" };
    // An interim 100 response comes before the real one and must be skipped.
    QTest::newRow("version file after 100 Continue")
        << Peer::answer({ Peer::send("HTTP/1.1 100 Continue\r\n\r\n" + Peer::reply(200, list)) }, file)
        << none << false << QStringList { "check:true:1.0.8" };

    // 5000 bytes of a body announced whole, then the connection ends: nothing may be kept.
    QTest::newRow("package closed inside its body")
        << listed
        << Peer::answer(
               { Peer::send(Peer::reply(200, package.left(5000), {}, package.size())), Peer::close() }, tar)
        << false << QStringList { "error:NetworkError" };
    QTest::newRow("package reset inside its body")
        << listed
        << Peer::answer(
               { Peer::send(Peer::reply(200, package.left(5000), {}, package.size())), Peer::reset() }, tar)
        << false << QStringList { "error:NetworkError" };
    // Each chunk is its size in hex, CRLF, up to 7000 bytes, CRLF; a 10240-byte package gives a
    // chunk of size 1b58 (7000) and one of size ca8 (3240), and the "0" chunk ends the body.
    QByteArray pieces;
    for (int at = 0; at < package.size(); at += 7000)
        pieces += QByteArray::number(qMin(7000, package.size() - at), 16) + "\r\n" + package.mid(at, 7000)
            + "\r\n";
    // Chunked with no length, the whole package still installs.
    QTest::newRow("package chunked")
        << listed
        << Peer::answer({ Peer::send(Peer::reply(200, pieces + "0\r\n\r\n", chunkedHeader, -2)) }, tar)
        << false << QStringList { "download:true", "extract:true", "upgrade:true" };
    // A length 1 GB over the size listed, the server gone before the window reads the headers (it
    // closes once the network thread has had the headers a while, so that the close reads as the
    // end of this reply, not as a reason to send the request again).
    QTest::newRow("package refused at its headers")
        << listed
        << Peer::answer({ Peer::send(Peer::reply(200, package.left(1000), {}, package.size() + 1000000000LL)),
                          Peer::pause(300), Peer::close() },
                        tar)
        << true << QStringList { "error:FileError", "download:false" };
}

void TestFirmwareUpgrader::brokenServer()
{
    // The peer serves the version file and the package in that order, from one listening socket.
    QFETCH(RawHttpPeer::Answer, versionFile);
    QFETCH(RawHttpPeer::Answer, package);
    QFETCH(bool, serverFirst);
    QFETCH(QStringList, outcomes);
    RawHttpPeer peer({ versionFile, package });
    QVERIFY(peer.isValid());
    LogCapture log;
    FirmwareUpgrader *u = makeUpgrader();
    u->setBaseUrl(peer.url(QStringLiteral("/")));
    Recorder r(u);
    const bool found = checkNow(u, r);
    // Only the start of the outcomes is compared: a failed check may add "check:false:" after its
    // error.
    if (package.steps.empty()) {
        QCOMPARE(r.outcomes().mid(0, outcomes.size()), outcomes);
    } else {
        QVERIFY(found);
        r.events.clear();
        u->startUpgrade();
        if (serverFirst) {
            // The window waits (no events) until the server has sent everything and closed and the
            // network thread has closed its socket, then a moment more for that thread to finish
            // reporting the early end: the report is queued before the window looks at the headers.
            QElapsedTimer held;
            held.start();
            // The main thread sleeps instead of running its event loop, so the upgrader sees
            // nothing of the reply until the peer has sent both answers.
            while (peer.answered() < 2 && held.elapsed() < 30000)
                QThread::msleep(5);
            QVERIFY(peer.answered() >= 2);
            // A moment more for the network thread to queue its report of the early end.
            QThread::msleep(200);
        }
        // More than one event, so at least the first outcome has come besides the state change.
        QVERIFY(waitUntil(
            [&] {
                const FirmwareUpgrader::State s = u->state();
                return r.events.size() > 1
                    && (s == FirmwareUpgrader::Completed || s == FirmwareUpgrader::Failed
                        || s == FirmwareUpgrader::Idle);
            },
            30000));
        QCOMPARE(r.outcomes(), outcomes);
        // The package row that installs is excluded from the checks of what is left behind.
        if (!outcomes.contains(QStringLiteral("upgrade:true"))) {
            // Nothing of a package that did not arrive whole is kept.
            QVERIFY(!QFile::exists(downloadDir + QStringLiteral("/tessaview-1.0.8.tar")));
            QVERIFY(root->read(QStringLiteral("/root/app/VERSION")).isEmpty());
        }
    }
    // Every request ends once, whatever still arrives of it.
    QTRY_VERIFY_WITH_TIMEOUT(u->findChildren<QNetworkReply *>().isEmpty(), 30000);
    QVERIFY2(!log.contains(QStringLiteral("must only be called once")),
             qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void TestFirmwareUpgrader::replyEndedShortWithoutError_data()
{
    // true cuts the package and serves the version file whole; false cuts the version file.
    QTest::addColumn<bool>("packageCut"); // else the version file
    QTest::addColumn<QStringList>("outcomes"); // of the check, or else of the upgrade
    QTest::newRow("version file") << false << QStringList { "error:NetworkError" };
    QTest::newRow("package") << true << QStringList { "error:NetworkError", "download:false" };
}

// Both rows check that a body shorter than its announced length is refused with a network error,
// even though the reply itself finished without one.
void TestFirmwareUpgrader::replyEndedShortWithoutError()
{
    QFETCH(bool, packageCut);
    QFETCH(QStringList, outcomes);
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    const QString name = QStringLiteral("tessaview-1.0.8.tar");
    const QString md5 = server->addPackage(name, good);
    QFile packageFile(server->regionDir() + QLatin1Char('/') + name);
    QVERIFY(!md5.isEmpty() && packageFile.open(QIODevice::ReadOnly));
    const QByteArray package = packageFile.readAll();
    const QByteArray list
        = QStringLiteral("1.0.8;%1;%2;%3\n").arg(name).arg(package.size()).arg(md5).toUtf8();

    FirmwareUpgrader *u = makeUpgrader();
    auto *network = new ShortEndingNetwork;
    // Being a child of the upgrader, the manager and its replies are destroyed with it.
    network->setParent(u); // gone after the upgrader's own end
    // The version file is whole only in the package row; otherwise only 20 of its bytes come, with
    // the whole length announced.
    network->answers["versionMulti.txt"] = { packageCut ? list : list.left(20), list.size() };
    // The package always comes cut at 5000 bytes with its whole size announced.
    network->answers[".tar"] = { package.left(5000), package.size() };
    u->setNetworkManager(network);
    Recorder r(u);
    const bool found = checkNow(u, r);
    if (packageCut) {
        QVERIFY(found);
        r.events.clear();
        upgradeNow(u, r);
    }
    QCOMPARE(r.outcomes(), outcomes);
    // The message names the cut, and the cut package is not kept.
    QVERIFY2(r.errors.constLast().contains(QStringLiteral("Reply cut short: ")),
             qPrintable(r.errors.join('\n')));
    QVERIFY(!QFile::exists(downloadDir + QLatin1Char('/') + name));
    QCOMPARE(u->state(), FirmwareUpgrader::Idle);
}

// Makes a QCoreApplication, which successfulUpgradeQuitsAfterOneSecond runs with exec().
QTEST_GUILESS_MAIN(TestFirmwareUpgrader)
#include "tst_firmwareupgrader.moc"
