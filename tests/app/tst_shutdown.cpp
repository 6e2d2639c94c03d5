// The real program on the host stand-ins, ended by SIGTERM while a job is at a step where it waits
// on a peer that never answers: an upload, a result mail, a cloud print, an update download, a
// Bluetooth print or connection test on a link that takes nothing, a Bluetooth scan, pairing or
// bind, a Wi-Fi join with a supplicant that stopped answering; while the report of a mail is being
// rendered or a large mail sent, a large history is being deleted, an update is being installed or
// a recording is being made. The program ends soon, with status 0, and leaves no process behind.
// How long each end took is printed.
#include "avifile.h"
#include "exechold.h"
#include "historymanager.h"
#include "hostprogram.h"
#include "mailpeer.h"
#include "rawhttppeer.h"
#include "rfcommpeer.h"
#include "screeningserver.h"
#include "standinsupplicant.h"
#include "updateserver.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Far below the time-outs of the stalled transfers (90 s and more): a program that waited for
// one of them fails, one that ended at once passes on any machine.
constexpr int endBoundMs = 30000;

// Accepts connections and never says a word: a mail server or a cloud printer that stalls.
class SilentServer : public QTcpServer
{
public:
    QList<QTcpSocket *> held;
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        held.append(socket);
    }
};

// A screening server that reads an upload whole and answers it with a result line only once
// release() is called.
class HeldAnswerServer : public QTcpServer
{
public:
    bool uploadRead() const
    {
        const int end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QRegularExpression length(QStringLiteral("content-length:\\s*(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = length.match(QString::fromLatin1(received.left(end)));
        return match.hasMatch() && received.size() - end - 4 >= match.captured(1).toLongLong();
    }
    void release()
    {
        const QByteArray body = "Pass,-0.25,-0.50,-0.25,-0.50,64,90,180";
        client->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        client->disconnectFromHost();
    }
    void incomingConnection(qintptr handle) override
    {
        client = new QTcpSocket(this);
        client->setSocketDescriptor(handle);
        connect(client, &QTcpSocket::readyRead, this, [this] { received += client->readAll(); });
    }

    QTcpSocket *client = nullptr;
    QByteArray received;
};

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void stalledUploadEndsAtOnce();
    void uploadCutByTheEndLeavesNothingAtTheServer();
    void stalledMailEndsAtOnce();
    void mailCutByTheEndLeavesNothingAtTheServer();
    void mailBeingStreamedIsCancelledOnItsThread();
    void stalledCloudPrintEndsAtOnce();
    void stalledDownloadEndsAtOnce();
    void reportRenderNeverRunsUnderTheEnd();
    void stalledBluetoothPrintEndsAtOnce_data();
    void stalledBluetoothPrintEndsAtOnce();
    void bluetoothStepEndsAtOnce_data();
    void bluetoothStepEndsAtOnce();
    void stalledWifiJoinEndsAtOnce();
    void historyDeleteStopsWhole();
    void updateInstallEnds_data();
    void updateInstallEnds();
    void recordingEndsWhole();

private:
    // SIGTERM; the program ends within the bound, normally and with 0, and no process that it had
    // started is left. Unless its end is held (whileEnding), every job it had running ended too:
    // nothing was left to the process's end but what mayStillRun names (as the program names it).
    void endsCleanly(HostProgram &program, const std::function<void()> &whileEnding = {},
                     const QByteArray &mayStillRun = QByteArray());
    void mailTo(HostProgram &program, quint16 port);
};

void TestShutdown::init()
{
    if (!HostProgram::hasTools())
        QSKIP("needs Xvfb and xdotool (scripts/install-deps)");
}

void TestShutdown::endsCleanly(HostProgram &program, const std::function<void()> &whileEnding,
                               const QByteArray &mayStillRun)
{
    const QList<int> children = program.descendants();
    const qint64 ms = program.terminate(endBoundMs, whileEnding);
    const QByteArray log = program.log();
    // The end of the log, should a check fail.
    const auto lastLines = [&log] {
        const QList<QByteArray> lines = log.split('\n');
        qWarning("%s", lines.mid(qMax(0, lines.size() - 30)).join('\n').constData());
    };
    if (ms < 0)
        lastLines();
    QVERIFY2(ms >= 0, "the program was still running");
    qInfo("%s(%s): the program ended %lld ms after SIGTERM", QTest::currentTestFunction(),
          QTest::currentDataTag() ? QTest::currentDataTag() : "", ms);
    if (program.process().exitStatus() != QProcess::NormalExit)
        lastLines();
    QVERIFY2(program.process().exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("the program crashed (signal %1)").arg(program.process().exitCode())));
    QCOMPARE(program.process().exitCode(), 0);
    QVERIFY(log.contains("[Signal] Received signal 15 - initiating graceful shutdown"));
    QVERIFY(log.contains("[Cleanup] Application exiting with code 0"));
    const int left = log.indexOf("[Cleanup] Still running");
    if (!whileEnding && left >= 0)
        QVERIFY2(!mayStillRun.isEmpty()
                     && log.mid(left).startsWith("[Cleanup] Still running: " + mayStillRun
                                                 + " - ending without clean-up"),
                 log.mid(left).constData());
    // Every program it ran was ended by its owner, not left to Qt's clean-up.
    QVERIFY2(!log.contains("QProcess: Destroyed while process"),
             log.mid(log.indexOf("QProcess: Destroyed while process")).left(300).constData());
    // Gone, or a zombie that nobody has reaped yet. A stand-in's own short helper (the held scan's
    // "sleep 0.05") may outlive the stand-in the program killed by a moment: it is given time to end,
    // while anything the program left running fails the check.
    const auto stateOf = [](int pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QByteArray();
        return stat.readAll();
    };
    const auto ended = [&stateOf](int pid) {
        const QByteArray text = stateOf(pid);
        return text.isEmpty() || text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    };
    for (const int pid : children) {
        QVERIFY2(ended(pid) || QTest::qWaitFor([&] { return ended(pid); }, 10000), stateOf(pid).constData());
    }
}

void TestShutdown::mailTo(HostProgram &program, quint16 port)
{
    program.setDeployment(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
    program.setDeployment(QStringLiteral("mail/port"), port);
    program.setDeployment(QStringLiteral("mail/tls"), false);
    program.setDeployment(QStringLiteral("mail/allow_plain_auth"), true);
    program.setConfig(QStringLiteral("video_export/enabled"), true);
    program.setConfig(QStringLiteral("video_export/email"), QStringLiteral("clinic@example.org"));
}

void TestShutdown::stalledUploadEndsAtOnce()
{
    // The server takes the whole upload and never answers; the upload's time-out is 92 s.
    ScreeningServer server({ QStringLiteral("200 stall") });
    QVERIFY(server.isValid());
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    QVERIFY(QTest::qWaitFor([&] { return server.savedCount() == 1; }, 60000));
    endsCleanly(program);
}

void TestShutdown::uploadCutByTheEndLeavesNothingAtTheServer()
{
    // The server stops reading the upload (a recording of about 10 KB) after 1 KB, with the
    // smallest window it can offer, and reads on only once the program has ended: nothing more of
    // the upload reaches it then.
    RawHttpPeer server({ RawHttpPeer::holdAfter(1024) }, 1);
    QVERIFY(server.isValid());
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port());
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    QVERIFY2(QTest::qWaitFor([&] { return server.isHolding(); }, 60000),
             program.log().right(4000).constData());
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    server.readOn();
    QVERIFY(QTest::qWaitFor([&] { return !server.connections().empty(); }, 30000));
    const RawHttpPeer::Connection seen = server.connections().front();
    const QString got
        = QStringLiteral("%1 of %2 bytes, end %3").arg(seen.bodyBytes).arg(seen.announced).arg(seen.end);
    QVERIFY2(seen.end == RawHttpPeer::Connection::Reset, qPrintable(got));
    QVERIFY2(seen.bodyBytes < seen.announced, qPrintable(got));
    QCOMPARE(server.requests(), 0);
}

void TestShutdown::stalledMailEndsAtOnce()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    SilentServer mail;
    QVERIFY(mail.listen(QHostAddress::LocalHost));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    mailTo(program, mail.serverPort());
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    // The automatic result mail waits for the server's greeting.
    QVERIFY2(QTest::qWaitFor([&] { return !mail.held.isEmpty(); }, 60000),
             program.log().right(4000).constData());
    endsCleanly(program);
}

void TestShutdown::mailCutByTheEndLeavesNothingAtTheServer()
{
    // The mail server stops reading the automatic result mail after 8 KB, with a small window, and
    // reads on only once the program has ended, when all of the mail has left the program's buffers
    // for the kernel's: nothing more of the mail reaches it then.
    ScreeningServer server;
    QVERIFY(server.isValid());
    QTemporaryDir dir;
    PeerProcess mail;
    QVERIFY(mail.start({ QStringLiteral("slow"), dir.path(), QString::number(1 << 20), QStringLiteral("0"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384"), QStringLiteral("--stall-at"),
                         QStringLiteral("8192"), QStringLiteral("--stall-end"), QStringLiteral("resume") },
                       dir.path()));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    mailTo(program, mail.port());
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    QVERIFY2(
        QTest::qWaitFor([&] { return mail.slowState().value(QStringLiteral("stalled")).toBool(); }, 60000),
        program.log().right(4000).constData());
    QVERIFY2(program.waitForLog("[AsyncSmtpClient] Message data handed to the connection", 60000),
             program.log().right(4000).constData());
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    QFile resume(dir.filePath(QStringLiteral("resume")));
    QVERIFY(resume.open(QIODevice::WriteOnly));
    QVERIFY(
        QTest::qWaitFor([&] { return mail.slowState().value(QStringLiteral("ended")).toInt() == 1; }, 60000));
    QCOMPARE(mail.slowState().value(QStringLiteral("messages")).toInt(), 0);
}

void TestShutdown::mailBeingStreamedIsCancelledOnItsThread()
{
    // The program ends while its mail thread is at work on the automatic result mail, whose
    // recording (made 512 MB here, sparse, before the mail is sent) goes to a server that reads as
    // fast as it can: the thread is inside its writing of the message when the end comes. The
    // attempt is cancelled on the mail thread before its loop ends, and the server never has the
    // whole message.
    HeldAnswerServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    PeerProcess mail;
    QVERIFY(mail.start({ QStringLiteral("slow"), dir.path(), QString::number(1 << 20), QStringLiteral("0") },
                       dir.path()));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.serverPort());
    mailTo(program, mail.port());
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    const QString recording = program.logLineAfter("[Recorder] Recording finished:").remove(QLatin1Char('"'));
    QVERIFY(QTest::qWaitFor([&] { return server.uploadRead(); }, 60000));
    {
        QFile file(recording);
        QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(recording));
        QVERIFY(file.resize(512LL * 1024 * 1024));
    }
    server.release();
    QVERIFY2(program.waitForLog("[AsyncSmtpClient] Upload progress: 10%", 60000),
             program.log().right(4000).constData());
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.log().contains("[EmailSender] Cancel requested"));
    QVERIFY(
        QTest::qWaitFor([&] { return mail.slowState().value(QStringLiteral("ended")).toInt() == 1; }, 60000));
    QCOMPARE(mail.slowState().value(QStringLiteral("messages")).toInt(), 0);
}

void TestShutdown::stalledCloudPrintEndsAtOnce()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    SilentServer printer;
    QVERIFY(printer.listen(QHostAddress::LocalHost));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    program.setDeployment(QStringLiteral("cloud_printer/url"),
                          QStringLiteral("http://127.0.0.1:%1/apisc/sendMsg").arg(printer.serverPort()));
    program.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    program.setConfig(QStringLiteral("printer/wifi_id"), QStringLiteral("Printer42"));
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    QVERIFY(program.waitForLog("Navigated to PageID: 111", 60000));
    // The result page's print button: the print request waits for the printing service's answer.
    const QPoint print = HostProgram::buttonCentre(PageID::Result, "buttonPrintResult");
    QVERIFY(program.pressUntil(print, "[WiFiPrinter] Sending print request", 60000));
    QVERIFY(QTest::qWaitFor([&] { return !printer.held.isEmpty(); }, 60000));
    endsCleanly(program);
}

void TestShutdown::stalledDownloadEndsAtOnce()
{
    // A package that comes at 4 KB a second: its download runs for minutes.
    UpdateServer server;
    QVERIFY(server.isValid());
    UpdateServer::Package big;
    QByteArray payload(2 * 1024 * 1024, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((qint64(i) * 7919) % 251);
    big.files = { { "upgrade.sh", "exit 0\n" }, { "payload", payload } };
    const QString md5 = server.addPackage(QStringLiteral("tessaview-1.0.8.tar"), big);
    QVERIFY(!md5.isEmpty());
    QVERIFY(server.writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                        .arg(server.fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                        .arg(md5)
                                        .toUtf8()));
    QVERIFY(server.setPackageRate(4 * 1024));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("update/base_url"), server.baseUrl());
    QVERIFY(program.start());

    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::InfoInput, "buttonSetup"),
                               "Navigated to PageID: 100", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::Setup, "buttonUpdate"),
                               "[OTA] Check update button clicked", 60000));
    // "Update now?": Yes.
    QVERIFY(program.waitForLog("[OTA] Update check completed, hasUpdate: true", 60000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int from = program.log().size();
            return program.pressLeftBoxButton(10000)
                && program.waitForLog("[OTA] User confirmed upgrade", 5000, from);
        },
        60000));
    const QString partial = program.root().path(QStringLiteral("/tmp/ota/tessaview-1.0.8.tar"));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(partial).size() > 0; }, 60000));
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    // The partial package went with the program.
    QVERIFY(!QFile::exists(partial));
}

void TestShutdown::reportRenderNeverRunsUnderTheEnd()
{
    HeldAnswerServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SilentServer mail;
    QVERIFY(mail.listen(QHostAddress::LocalHost));
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.serverPort());
    mailTo(program, mail.serverPort());
    QVERIFY(program.start());
    QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
    const QString screenshot
        = program.logLineAfter("[Camera] Captured screenshot for PDF:").remove(QLatin1Char('"'));
    QVERIFY2(QFile::exists(screenshot), qPrintable(screenshot));
    QVERIFY(QTest::qWaitFor([&] { return server.uploadRead(); }, 60000));

    // The report's picture becomes a pipe that nothing writes to: the automatic mail's render
    // stops in opening it, inside the picture's loading, where no request to stop reaches it. Not
    // further in: once the picture is open, Qt's image reading holds a lock that every image load
    // of the process takes, the window's too, and the window would stand still on it.
    QByteArray jpeg;
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "JPEG"));
    }
    QVERIFY(QFile::remove(screenshot));
    QCOMPARE(::mkfifo(QFile::encodeName(screenshot).constData(), 0600), 0);
    server.release();
    // The mail thread waits for the pipe's other end.
    const auto renderWaits = [&program] {
        return program.threadWaits()
            .values(QStringLiteral("mail"))
            .contains(QStringLiteral("wait_for_partner"));
    };
    QVERIFY2(QTest::qWaitFor(renderWaits, 60000), program.log().right(4000).constData());
    QVERIFY(program.waitForLog("[EmailSender] Generating PDF report", 30000));

    // The program ends while the render waits. Should the window system go (the application
    // object destroyed) with the program still there, the render is let go at that point: had
    // the end left the mail thread running, it would now render under the destructors.
    bool released = false;
    endsCleanly(program, [&] {
        const QStringList threads = program.threadNames();
        if (released || threads.contains(QStringLiteral("QXcbEventQueue")) || !program.isRunning())
            return;
        released = true;
        const int pipe = ::open(QFile::encodeName(screenshot).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (pipe >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(pipe, jpeg.constData(), size_t(jpeg.size()));
            ::close(pipe);
        }
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!released);
    // Held where no request to stop reaches it, the mail thread was left to the end of the process.
    QVERIFY(program.log().contains("[Cleanup] Still running: mail thread - ending without clean-up"));
    // The mail never went.
    QVERIFY(mail.held.isEmpty());
}

namespace {

const QString printerMac = QStringLiteral("AA:BB:CC:DD:EE:01");

// The printer is bound at start-up (after a scan that ends at once), with the stand-in programs.
void bindPrinterAtStart(HostProgram &program)
{
    program.setConfig(QStringLiteral("printer/type"), QStringLiteral("BT"));
    program.setConfig(QStringLiteral("printer/bt_id"), printerMac);
    QVERIFY(program.root().write(QStringLiteral("/bt/devices"), printerMac.toLatin1() + " -60 POS-58\n"));
    QVERIFY(program.root().write(QStringLiteral("/bt/scan"), "early\n"));
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

void TestShutdown::stalledBluetoothPrintEndsAtOnce_data()
{
    QTest::addColumn<bool>("receipt");
    // The keep-alive line of the connection test after the start-up binding, on a link that takes
    // nothing from its start: three attempts of a 5 s write for each of its commands.
    QTest::newRow("connection test") << false;
    // The result page's receipt on a link that stops taking bytes after the binding: the same.
    QTest::newRow("receipt") << true;
}

// A print job that waits on a link that takes nothing notices the program's end and stops there:
// nothing of it reaches the printer afterwards, and the process does not end under it.
void TestShutdown::stalledBluetoothPrintEndsAtOnce()
{
    QFETCH(bool, receipt);
    ScreeningServer server;
    QVERIFY(server.isValid());
    HostProgram program;
    QVERIFY(program.isValid());
    RfcommPeerGuard peer(program.root());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    bindPrinterAtStart(program);
    if (!receipt)
        QVERIFY(program.root().write(QStringLiteral("/bt/link"), "stalled\n"));
    // The start-up bind has a second: it takes a printer end that stands already, however slow the
    // start of an interpreter is on a busy machine (one for the printer end would wait 40 s here).
    QVERIFY(peer.startAhead());
    ExecHold slowStart(program.root().path(QStringLiteral("/bin/rfcomm-pty")), 40000);
    QVERIFY(slowStart.isHeld());
    QVERIFY(program.start());
    int link = -1;
    qint64 printedBefore = 0; // what the printer had taken before its link stalled
    const auto closeLink = qScopeGuard([&link] {
        if (link >= 0)
            ::close(link);
    });
    if (receipt) {
        QVERIFY2(program.waitForLog("[Bluetooth] Bind+test completed", 60000),
                 program.log().right(4000).constData());
        QVERIFY(!program.log().contains("Connection test failed"));
        QVERIFY2(program.screenUntilUpload(), program.log().right(4000).constData());
        QVERIFY(program.waitForLog("Navigated to PageID: 111", 60000));
        printedBefore = QFileInfo(program.root().path(QStringLiteral("/calls/rfcomm0.out"))).size();
        // The link stops taking bytes, as a printer that has stopped its data stops it.
        const QByteArray device = QFile::encodeName(program.root().path(QStringLiteral("/dev/rfcomm0")));
        link = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(link >= 0);
        QCOMPARE(::tcflow(link, TCOOFF), 0);
        const QPoint print = HostProgram::buttonCentre(PageID::Result, "buttonPrintResult");
        QVERIFY(program.pressUntil(print, "[SerialTransport] write select timeout", 60000));
    } else {
        QVERIFY2(program.waitForLog("[SerialTransport] write select timeout", 60000),
                 program.log().right(4000).constData());
    }
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.log().contains("[SerialTransport] Stopped on request while waiting for the link"));
    QVERIFY(!program.log().contains("retry attempt 3"));
    // Once the link takes bytes again, nothing of the job comes after what the test sends.
    if (link < 0) {
        const QByteArray device = QFile::encodeName(program.root().path(QStringLiteral("/dev/rfcomm0")));
        link = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(link >= 0);
    }
    QCOMPARE(::tcflow(link, TCOON), 0);
    QCOMPARE(::write(link, "END\n", 4), ssize_t(4));
    const QString out = program.root().path(QStringLiteral("/calls/rfcomm0.out"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) && file.readAll().endsWith("END\n");
        },
        30000));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().mid(printedBefore), QByteArray("END\n"));
}

void TestShutdown::bluetoothStepEndsAtOnce_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("call");
    // The start-up scan's program, busy and deaf to its commands.
    QTest::newRow("scan") << "scan=held"
                          << "bluetoothctl"
                          << "< scan on";
    // The pairing of the start-up binding, which never answers.
    QTest::newRow("pairing") << "pair=hang"
                             << "bluetoothctl"
                             << "< pair";
    QTest::newRow("rfcomm bind") << "bind=hang"
                                 << "rfcomm"
                                 << "rfcomm bind";
}

// A Bluetooth program under way (a scan, a pairing, an rfcomm bind) is ended with the program.
void TestShutdown::bluetoothStepEndsAtOnce()
{
    QFETCH(QString, setting);
    QFETCH(QString, program);
    QFETCH(QString, call);
    HostProgram host;
    QVERIFY(host.isValid());
    RfcommPeerGuard peer(host.root());
    bindPrinterAtStart(host);
    QVERIFY(host.root().write(QStringLiteral("/bt/") + setting.section(QLatin1Char('='), 0, 0),
                              setting.section(QLatin1Char('='), 1).toLatin1() + "\n"));
    QVERIFY(host.start());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     for (const QString &line : host.root().calls(program))
                         if (line.startsWith(call))
                             return true;
                     return false;
                 },
                 60000),
             host.log().right(4000).constData());
    endsCleanly(host);
}

// A join that waits for a supplicant that stopped answering ends its waits at the program's end
// (before, the end waited for its reply, the monitor's leave and the status checks behind it).
void TestShutdown::stalledWifiJoinEndsAtOnce()
{
    HostProgram program;
    QVERIFY(program.isValid());
    StandInSupplicant supplicant(R"([{"ssid": "Clinic Guest", "bssid": "02:11:22:33:44:03", "freq": 2412,
                                     "level": -57, "flags": "[ESS]"}])");
    QVERIFY(supplicant.isReady());
    QVERIFY(program.start());
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::InfoInput, "buttonSetup"),
                               "Navigated to PageID: 100", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::Setup, "buttonWIFI"),
                               "Navigated to PageID: 200", 60000));
    QVERIFY2(program.waitForLog("Found 1 networks:", 60000), program.log().right(4000).constData());
    // The supplicant stops answering; the open network's join begins.
    QCOMPARE(::kill(pid_t(supplicant.processId()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid_t(supplicant.processId()), SIGCONT); });
    const QRect table = HostProgram::widgetRect(PageID::WiFi, "tableViewWireless");
    QVERIFY(table.isValid());
    QVERIFY(program.pressUntil(QPoint(table.center().x(), table.top() + 25),
                               "Selected network: \"Clinic Guest\"", 60000));
    const int from = program.log().size();
    QVERIFY(program.pressRightBoxButton(20000));
    QVERIFY2(program.waitForLog("Connecting to network: \"Clinic Guest\"", 20000, from),
             program.log().right(4000).constData());
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    // The join's wait for its reply was ended, not waited out.
    QVERIFY(!program.log().contains("[WpaCtrl] No reply in time"));
    QVERIFY(program.log().contains("[WiFiManager] Ending during a join"));
    QVERIFY(!program.log().contains("[WiFiManager] Wi-Fi work still running at shutdown"));
}

// A delete of a large history that the program's end meets gives up at its next step: the history
// stays whole as it was, and no temporary file is left. Run to its end, the delete of 200,000 people
// takes seconds (the look-up of each person, a line of the log for each record, then the rewrite);
// tst_historymanager stops a delete at each of its steps. On a crowded machine the process may
// still end through its last resort (the thread pool left running): the history is whole all the
// same, and a temporary file left behind goes at the next start.
void TestShutdown::historyDeleteStopsWhole()
{
    HostProgram program;
    QVERIFY(program.isValid());
    const QString history = program.root().path(QStringLiteral("/mnt/UDISK/CAMCFG/result.txt"));
    const QString temporary = history + QStringLiteral(".tmp");
    constexpr int people = 200000;
    {
        QFile file(history);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 0; i < people; ++i) {
            block += "Person " + QByteArray::number(i)
                + ",Female,2016-04-12|2025-03-01 09:15,+0.50,-0.75,90,+0.25,-0.50,85,58,Pass,N/A,N/A,N/A\n";
            if (block.size() > (1 << 20) || i == people - 1) {
                QCOMPARE(file.write(block), qint64(block.size()));
                block.clear();
            }
        }
    }
    const QByteArray before = fileDigest(history);
    QVERIFY(!before.isEmpty());
    QVERIFY(program.start());
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::InfoInput, "buttonHistory"),
                               "Navigated to PageID: 101", 60000));
    QVERIFY(program.waitForLog("[History] Loaded 200000 unique users", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::History, "buttonSelectAll"),
                               "Select all toggled: true", 60000));
    // "Delete 200000 user(s) and all records?": Yes. A confirmation that is slow to show in the log
    // is not pressed for again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (program.log().contains("[History] Starting background delete"))
                return true;
            program.press(HostProgram::buttonCentre(PageID::History, "buttonHistoryDelete"));
            program.pressLeftBoxButton(10000);
            return program.waitForLog("[History] Starting background delete", 5000);
        },
        60000));
    // The delete is under way on the pool.
    QVERIFY2(program.waitForLog("[History] Delete thread started", 60000),
             program.log().right(4000).constData());
    endsCleanly(program, {}, "thread pool");
    if (QTest::currentTestFailed())
        return;
    const QByteArray log = program.log();
    const bool lastResort = log.contains("[Cleanup] Still running: thread pool");
    const bool stopped = log.contains("History rewrite stopped: the program is ending");
    const bool completed = log.contains("Deleted 200000 records");
    qInfo("historyDeleteStopsWhole: %s",
          lastResort      ? "the process ended with the delete still running (_exit)"
              : stopped   ? "the delete stopped"
              : completed ? "the delete had completed"
                          : "the delete ended otherwise");
    // The rename is all or nothing: every person kept, or every one deleted.
    const qint64 size = QFileInfo(history).size();
    QVERIFY2(fileDigest(history) == before || size == 0, qPrintable(QString::number(size)));
    if (!lastResort) {
        QVERIFY(stopped || completed);
        QCOMPARE(size == 0, completed);
        QVERIFY(!QFile::exists(temporary));
    }
    // The next start finds the history whole: it reads every record, and a temporary file that the
    // process's end left goes.
    HistoryManager store(history);
    QVERIFY(!QFile::exists(temporary));
    QCOMPARE(store.recordCount(), size == 0 ? 0 : people);
}

void TestShutdown::updateInstallEnds_data()
{
    QTest::addColumn<bool>("script");
    // tar unpacks (the stand-in waits on a program of its own): it ends with what it started, and
    // nothing is installed.
    QTest::newRow("unpacking") << false;
    // upgrade.sh installs (its commands take seconds): it finishes before the program ends.
    QTest::newRow("upgrade script") << true;
}

void TestShutdown::updateInstallEnds()
{
    QFETCH(bool, script);
    UpdateServer server;
    QVERIFY(server.isValid());
    HostProgram program;
    QVERIFY(program.isValid());
    const QString installed = program.root().path(QStringLiteral("/root/app/installed"));
    // The install goes on until the test lets it (or two minutes): until the program has been told
    // to end and waits for it.
    const QString go = program.root().path(QStringLiteral("/tmp/upgrade.go"));
    const auto letGo = [&go] { QFile(go).open(QIODevice::WriteOnly); };
    const auto letGoAtExit = qScopeGuard(letGo);
    UpdateServer::Package package;
    package.files = { { "upgrade.sh",
                        "i=0\nwhile [ ! -e '" + QFile::encodeName(go)
                            + "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n"
                              "echo 1.0.8 > '"
                            + QFile::encodeName(installed) + "'\n" } };
    const QString md5 = server.addPackage(QStringLiteral("tessaview-1.0.8.tar"), package);
    QVERIFY(!md5.isEmpty());
    QVERIFY(server.writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                        .arg(server.fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                        .arg(md5)
                                        .toUtf8()));
    if (!script) {
        QVERIFY(program.root().write(QStringLiteral("/bin/tar"),
                                     "#!/bin/sh\necho \"tar $*\" >> \"$(dirname \"$0\")/../calls/tar.log\"\n"
                                     "sleep 600\n"));
        QVERIFY(QFile::setPermissions(program.root().path(QStringLiteral("/bin/tar")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    program.setDeployment(QStringLiteral("update/base_url"), server.baseUrl());
    QVERIFY(program.start());
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::InfoInput, "buttonSetup"),
                               "Navigated to PageID: 100", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::Setup, "buttonUpdate"),
                               "[OTA] Check update button clicked", 60000));
    // "Update now?": Yes.
    QVERIFY(program.waitForLog("[OTA] Update check completed, hasUpdate: true", 60000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int from = program.log().size();
            return program.pressLeftBoxButton(10000)
                && program.waitForLog("[OTA] User confirmed upgrade", 5000, from);
        },
        60000));
    if (script) {
        QVERIFY2(program.waitForLog("Executing upgrade script...", 60000),
                 program.log().right(3000).constData());
    } else {
        QVERIFY2(
            QTest::qWaitFor([&] { return !program.root().calls(QStringLiteral("tar")).isEmpty(); }, 60000),
            program.log().right(3000).constData());
    }
    if (script) {
        // Told to end, the program waits for the install; only then may the script finish.
        bool waiting = false;
        endsCleanly(program, [&] {
            if (!waiting && program.log().contains("[OTA] The upgrade script is installing: waiting")) {
                waiting = true;
                letGo();
            }
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waiting);
        QVERIFY2(!program.log().contains("[Cleanup] Still running"),
                 program.log().mid(program.log().indexOf("[Cleanup] Still running")).constData());
    } else {
        endsCleanly(program);
    }
    if (QTest::currentTestFailed())
        return;
    if (script) {
        // The install went to its end.
        QCOMPARE(program.root().read(QStringLiteral("/root/app/installed")), QByteArray("1.0.8\n"));
        QVERIFY(program.log().contains("Upgrade script execution completed"));
    } else {
        QVERIFY(!QFile::exists(installed));
    }
    // The package and what was unpacked went with the program.
    QVERIFY(!QFile::exists(program.root().path(QStringLiteral("/tmp/ota/tessaview-1.0.8.tar"))));
    QVERIFY(!QFile::exists(program.root().path(QStringLiteral("/tmp/ota/extract"))));
}

// A recording under way when the program ends: the capture and stream threads end, and the file is
// closed whole with the frames it has (never left open and cut), and no recording is announced.
void TestShutdown::recordingEndsWhole()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    HostProgram program;
    QVERIFY(program.isValid());
    program.setDeployment(QStringLiteral("screening/port"), server.port);
    QVERIFY(program.start());
    QVERIFY(program.waitForLog("Connected: true", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::InfoInput, "buttonCamera"),
                               "Navigated to PageID: 300", 60000));
    QVERIFY(program.waitForLog("[Preview] Started successfully", 60000));
    QVERIFY(program.pressUntil(HostProgram::buttonCentre(PageID::Camera, "buttonPhoto"),
                               "[Recorder] Recording started: ", 60000));
    const QString path = program.logLineAfter("[Recorder] Recording started: ").remove(QLatin1Char('"'));
    endsCleanly(program);
    if (QTest::currentTestFailed())
        return;
    if (program.log().contains("[Recorder] Recording finished:"))
        QSKIP("the recording had ended before the program's end");
    QVERIFY(program.log().contains("[Cleanup] Cancelling active recording"));
    QVERIFY(!program.log().contains("[VisionScreening] Starting automatic upload"));
    QCOMPARE(server.savedCount(), 0);
    AviFile *avi = AVI_open_input_file(QFile::encodeName(path).constData());
    QVERIFY2(avi, qPrintable(path));
    const long frames = AVI_video_frames(avi);
    AVI_close(avi);
    const QByteArray captured
        = program.logLineAfter("[Recorder] AVI frames captured: ").section(' ', 0, 0).toLatin1();
    QCOMPARE(QByteArray::number(qlonglong(frames)), captured);
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
