// The mail service against Debian's aiosmtpd on loopback: the report, batch and single mails with
// their attachments, retries with their pauses, a recording cut while it is sent, cancel, refused
// PDFs and oversized mails, the job queue (a background mail that awaits its answer makes way for
// the operator's job, which waits for its connection's end when the server takes one connection per
// client), shutdown, and the report bodies in three languages. The service's judgement
// of a link's end and of the server's reply are tst_emailsender_linkend's and
// tst_emailsender_reply's.
#include "logcapture.h"
#include "pdfreportgenerator.h"
#include "reportname.h"
#include "senderfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <memory>
#include <signal.h>

namespace {

QJsonObject partInfo(const QJsonObject &mail, int index)
{
    return mail.value(QStringLiteral("parts")).toArray().at(index).toObject();
}

// Holds the thread that logs a line containing `at` inside that call (its work is then under way)
// until release(), or the hold's end.
class LogLineHold
{
public:
    explicit LogLineHold(const QString &at)
        : m_at(at)
    {
        s_hold = this;
        m_previous = qInstallMessageHandler(handler);
    }
    ~LogLineHold()
    {
        qInstallMessageHandler(m_previous);
        release();
        s_hold = nullptr;
    }
    LogLineHold(const LogLineHold &) = delete;
    LogLineHold &operator=(const LogLineHold &) = delete;

    bool waitUntilHeld(int timeoutMs) { return m_held.tryAcquire(1, timeoutMs); }
    void release() { m_go.release(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        LogLineHold *self = s_hold;
        self->m_previous(type, context, text);
        if (text.contains(self->m_at) && !self->m_used.exchange(true)) {
            self->m_held.release();
            self->m_go.tryAcquire(1, 60000);
        }
    }

    static inline LogLineHold *s_hold = nullptr;
    QString m_at;
    QtMessageHandler m_previous = nullptr;
    std::atomic<bool> m_used { false };
    QSemaphore m_held;
    QSemaphore m_go;
};

} // namespace

class TestEmailSender : public SenderTestBase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void reportMail_data();
    void reportMail();
    void batchMail();
    void singleMail_data();
    void singleMail();
    void refusedPdf_data();
    void refusedPdf();
    void rejectedLoginRetriesWithPauses();
    void recordingCutWhileSentFails();
    void oversizedMailRefusedAtOnce();
    void cancelDuringWaitEndsTheJob();
    void idleCancelDoesNotTouchTheNextJob();
    void batchDuringReportRunsAfterIt();
    void operatorJobGoesWhileABackgroundMailAwaitsItsAnswer_data();
    void operatorJobGoesWhileABackgroundMailAwaitsItsAnswer();
    void operatorJobWaitsForTheServersOneConnection_data();
    void operatorJobWaitsForTheServersOneConnection();
    void shutdownEndsARunningJob();
    void shutdownWhileTheServerStallsLeavesNothing_data();
    void shutdownWhileTheServerStallsLeavesNothing();
    void shutdownWhileStreamingEndsTheConnection_data();
    void shutdownWhileStreamingEndsTheConnection();
    void shutdownStopsAReportBeingRendered();
    void reportBodies_data();
    void reportBodies();
    void sizeTexts();
    void fileNamesAreBounded_data();
    void fileNamesAreBounded();
};

void TestEmailSender::initTestCase()
{
    QVERIFY(peer.start());
    QVERIFY(makeCertificates());
}

void TestEmailSender::reportMail_data()
{
    QTest::addColumn<QString>("videoName");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QString>("expectedVideoName");
    QTest::addColumn<QString>("expectedVideoType");

    const QByteArray avi = "RIFF" + QByteArray(70000, 'v');
    QTest::newRow("PDF alone") << QString() << QByteArray() << QString() << QString();
    QTest::newRow("AVI video") << "clip.avi" << avi << "TestUserb_Male_20150307_202612110904.avi"
                               << "video/x-msvideo";
    QTest::newRow("MP4 in capitals") << "clip.MP4" << avi << "TestUserb_Male_20150307_202612110904.MP4"
                                     << "video/mp4";
    QTest::newRow("no suffix") << "clip" << avi << "TestUserb_Male_20150307_202612110904.avi"
                               << "video/x-msvideo";
    QTest::newRow("missing video") << "missing.avi" << QByteArray() << QString() << QString();
    QTest::newRow("empty video") << "empty.avi" << QByteArray("") << QString() << QString();
}

void TestEmailSender::reportMail()
{
    QFETCH(QString, videoName);
    QFETCH(QByteArray, video);
    QFETCH(QString, expectedVideoName);
    QFETCH(QString, expectedVideoType);

    QString videoPath;
    if (!videoName.isEmpty()) {
        videoPath = files.filePath(videoName);
        QFile::remove(videoPath);
        if (!video.isNull()) {
            QFile file(videoPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(video);
        }
    }
    LogCapture log;
    auto sender = makeSender(peer.account());
    QSignalSpy started(sender.get(), &EmailSender::sendStarted);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    TestRecord record = sampleRecord();
    record.userName = QStringLiteral("Test User <b>&");
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(5000, 'p') + "\n%%EOF\n";
    sender->sendMailWithPdfAndVideo(record, pdf, videoPath, QStringLiteral("parent@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(started.size(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(log.texts().join(QLatin1Char('\n'))));
    QCOMPARE(finished.at(0).at(1).toString(), QString());

    const QJsonObject mail = peer.waitForMail(nextMail++);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Test User b&"));
    QCOMPARE(mail.value(QStringLiteral("rcpt_tos")).toArray().at(0).toString(),
             QStringLiteral("parent@example.org"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), expectedVideoName.isEmpty() ? 2 : 3);
    QCOMPARE(partInfo(mail, 0).value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
    const QString html = QString::fromUtf8(peer.part(mail, 0));
    QVERIFY(html.contains(QStringLiteral("<td>Test User &lt;b&gt;&amp;</td>")));
    QVERIFY(!html.contains(QStringLiteral("<b>&")));
    QCOMPARE(partInfo(mail, 1).value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
    QCOMPARE(partInfo(mail, 1).value(QStringLiteral("filename")).toString(),
             QStringLiteral("TestUserb_Male_20150307_202612110904.pdf"));
    QCOMPARE(peer.part(mail, 1), pdf);
    if (!expectedVideoName.isEmpty()) {
        QCOMPARE(partInfo(mail, 2).value(QStringLiteral("type")).toString(), expectedVideoType);
        QCOMPARE(partInfo(mail, 2).value(QStringLiteral("filename")).toString(), expectedVideoName);
        QCOMPARE(peer.part(mail, 2), video);
        QVERIFY(log.contains(QStringLiteral("Report sent successfully with 2 attachment(s)")));
    } else {
        QVERIFY(log.contains(QStringLiteral("Report sent successfully with 1 attachment(s)")));
    }
    if (!videoName.isEmpty() && expectedVideoName.isEmpty()) {
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[EmailSender] Failed to read video file:")));
        QVERIFY(log.contains(QStringLiteral("[EmailSender] Will send only PDF attachment")));
    }
}

void TestEmailSender::batchMail()
{
    auto sender = makeSender(peer.account());
    QSignalSpy started(sender.get(), &EmailSender::batchStarted);
    QSignalSpy finished(sender.get(), &EmailSender::batchFinished);
    QSignalSpy progress(sender.get(), &EmailSender::batchProgress);
    TestRecord second = sampleRecord(QStringLiteral("Ann & <Lee>"));
    second.judgement = QStringLiteral("Refer");
    // Markers in a value stay as typed: the row is filled in one pass.
    TestRecord third = sampleRecord(QStringLiteral("Bob%3 %14"));
    third.ipd = QStringLiteral("%1");
    sender->sendBatchMails({ sampleRecord(QStringLiteral("Bob")), second, third },
                           QStringLiteral("school@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(started.at(0).at(0).toInt(), 3);
    QCOMPARE(finished.at(0).at(0).toInt(), 3);
    QCOMPARE(finished.at(0).at(1).toInt(), 0);
    QCOMPARE(finished.at(0).at(2).toStringList(), QStringList());
    QCOMPARE(progress.size(), 0);

    const QJsonObject mail = peer.waitForMail(nextMail++);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 3 records"));
    QCOMPARE(mail.value(QStringLiteral("parts")).toArray().size(), 1);
    const QString html = QString::fromUtf8(peer.part(mail, 0));
    QVERIFY(html.contains(QStringLiteral("<p>Total 3 Records</p>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td>1</td><td>Bob</td>")));
    QVERIFY(html.contains(QStringLiteral("</tr><tr><td>2</td><td>Ann &amp; &lt;Lee&gt;</td><td>Male</td>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"judgement-refer\">Refer</td></tr><tr><td>3</td>")));
    QVERIFY2(
        html.contains(QStringLiteral("<tr><td>3</td><td>Bob%3 %14</td><td>Male</td><td>2015-03-07</td>")),
        qPrintable(html));
    QVERIFY(
        html.contains(QStringLiteral("<td>90</td><td>%1</td><td class=\"judgement-pass\">Pass</td></tr>")));
}

void TestEmailSender::singleMail_data()
{
    QTest::addColumn<QString>("videoName");
    QTest::addColumn<bool>("sent");
    QTest::newRow("with video") << "single.ts" << true;
    QTest::newRow("without video") << QString() << true;
    QTest::newRow("missing video") << "gone.avi" << false;
}

void TestEmailSender::singleMail()
{
    QFETCH(QString, videoName);
    QFETCH(bool, sent);
    QString videoPath;
    if (!videoName.isEmpty()) {
        videoPath = files.filePath(videoName);
        if (sent) {
            QFile file(videoPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("TS-video");
        }
    }
    auto sender = makeSender(peer.account());
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendSingleMail(sampleRecord(QStringLiteral("张伟")), videoPath, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), sent);
    if (!sent) {
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Failed to read video file"));
        return;
    }
    const QJsonObject mail = peer.waitForMail(nextMail++);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - 张伟"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), videoName.isEmpty() ? 1 : 2);
    if (!videoName.isEmpty()) {
        QCOMPARE(partInfo(mail, 1).value(QStringLiteral("filename")).toString(),
                 QStringLiteral("User_Male_20150307_202612110904.ts"));
        QCOMPARE(partInfo(mail, 1).value(QStringLiteral("type")).toString(),
                 QStringLiteral("application/octet-stream"));
    }
}

void TestEmailSender::refusedPdf_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("empty") << 0 << "Failed to read PDF report file"
                           << "[EmailSender] Empty PDF data";
    QTest::newRow("one byte over 25 MiB") << 26214401 << "Failed to read PDF report file"
                                          << "[EmailSender] PDF too large: \"25.00 MB\" (max: \"25.00 MB\" )";
    // Exactly 25 MiB is accepted and goes to the server, here a closed port.
    QTest::newRow("exactly 25 MiB") << 26214400 << retriesFailed << "[EmailSender] Failed after 3 attempts";
}

void TestEmailSender::refusedPdf()
{
    QFETCH(int, size);
    QFETCH(QString, error);
    QFETCH(QString, logLine);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    SmtpConfig account = peer.account();
    account.port = closed.serverPort();
    closed.close();

    LogCapture log;
    auto sender = makeSender(account);
    QSignalSpy started(sender.get(), &EmailSender::sendStarted);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    const QByteArray pdf = size ? QByteArray(size, 'p') : QByteArray();
    sender->sendMailWithPdfAndVideo(sampleRecord(), pdf, QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(started.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), error);
    QVERIFY2(log.contains(logLine), qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void TestEmailSender::rejectedLoginRetriesWithPauses()
{
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(peer.account(true), &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(),
             refusedByServer(QStringLiteral("535 5.7.8 Authentication credentials invalid")));
    QCOMPARE(pauses.taken(), (QList<int> { 2000, 4000 }));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Retry 2/3 (previous error: Authentication failed)")));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Retry 3/3 (previous error: Authentication failed)")));
    QVERIFY(log.contains(
        QStringLiteral("[EmailSender] Failed after 3 attempts (last error: Authentication failed)")));
    QVERIFY(log.indexOf(QStringLiteral("Report sending failed after retries"))
            > log.indexOf(QStringLiteral("Failed after 3 attempts")));
    QVERIFY(!log.contains(QStringLiteral("loopback-only-secret")));
    QVERIFY(!log.contains(QStringLiteral("not-the-password")));

    // The batch reports every name, repeated names included, in list order.
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendBatchMails({ sampleRecord(QStringLiteral("B")), sampleRecord(QStringLiteral("A")),
                             sampleRecord(QStringLiteral("B")) },
                           QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 30000);
    QCOMPARE(batch.at(0).at(0).toInt(), 0);
    QCOMPARE(batch.at(0).at(1).toInt(), 3);
    QCOMPARE(batch.at(0).at(2).toStringList(), (QStringList { "B", "A", "B" }));
}

void TestEmailSender::recordingCutWhileSentFails()
{
    // A 16 MB recording cut to 8 MB once the server has 512 KB of the message. This side has read
    // at most a few MB of it by then (a reader of 1.6 MB/s; the buffers of a loopback connection
    // hold at most some 4 MB), so the cut lands inside the send.
    const QString path = files.filePath(QStringLiteral("cut.avi"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("RIFF") == 4);
        QVERIFY(file.resize(16 * 1024 * 1024));
    }
    QTemporaryDir dir;
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QString::number(16 * 1024), QStringLiteral("10"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384"), QStringLiteral("--truncate"),
                         path, QString::number(512 * 1024), QString::number(8 * 1024 * 1024) },
                       dir.path()));
    SmtpConfig account = peer.account();
    account.port = slow.port();
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", path, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QFile::remove(path);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Attachment file changed while sending"));
    // Not sent again: another attempt would send the shortened file as the recording.
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = slow.slowState();
    QVERIFY(state.value(QStringLiteral("truncated")).toBool());
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 0);
}

void TestEmailSender::oversizedMailRefusedAtOnce()
{
    // A recording of 1.6 GB: its Base64 text alone is over 2 GiB. The size is known from the file
    // (sparse here, nothing is read), and the mail is refused before connecting.
    const QString path = files.filePath(QStringLiteral("huge.avi"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(1600LL * 1000 * 1000));
    }
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SmtpConfig account = peer.account();
    account.port = server.serverPort();
    PauseLog pauses;
    LogCapture log;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", path, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QFile::remove(path);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Message too large"));
    QCOMPARE(pauses.taken(), QList<int>());
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("bytes refused, the largest is 2147483647")));
}

void TestEmailSender::cancelDuringWaitEndsTheJob()
{
    SilentServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    SmtpConfig account = peer.account();
    account.port = silent.serverPort();
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(silent.held.size(), 1, 30000);
    sender->cancelOperation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(cancelledText));
    QCOMPARE(pauses.taken(), QList<int>());
    QCOMPARE(silent.held.size(), 1);
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Operation cancelled")));
}

void TestEmailSender::idleCancelDoesNotTouchTheNextJob()
{
    auto sender = makeSender(peer.account());
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->cancelOperation();
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!peer.waitForMail(nextMail++).isEmpty());
}

void TestEmailSender::batchDuringReportRunsAfterIt()
{
    LogCapture log;
    auto sender = makeSender(peer.account());
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(QStringLiteral("First")),
                                    "%PDF-1.4 " + QByteArray(400000, 'x'), QString(),
                                    QStringLiteral("a@example.org"));
    sender->sendBatchMails({ sampleRecord(QStringLiteral("Second")) }, QStringLiteral("b@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(batch.at(0).at(0).toInt(), 1);
    const QJsonObject report = peer.waitForMail(nextMail++);
    const QJsonObject batchMail = peer.waitForMail(nextMail++);
    QVERIFY(!report.isEmpty() && !batchMail.isEmpty());
    QCOMPARE(report.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - First"));
    QCOMPARE(batchMail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 1 records"));
    // Both jobs have reported, so every mail they sent is on file: none twice, none busy.
    QVERIFY(!peer.hasMail(nextMail));
    QVERIFY(!log.contains(QStringLiteral("Client is busy")));
    QVERIFY(!log.contains(QStringLiteral("Retry")));
}

void TestEmailSender::operatorJobGoesWhileABackgroundMailAwaitsItsAnswer_data()
{
    QTest::addColumn<QString>("end");
    // How the background mail's wait ends, once the batch has gone: the server reads on and
    // answers; it never answers, and the wait runs out; it is killed with part of the message
    // unread (a reset), and the mail goes again; the program ends.
    QTest::newRow("answered later") << "answered";
    QTest::newRow("never answered") << "timeout";
    QTest::newRow("server killed with the message unread") << "killed";
    QTest::newRow("program ends") << "shutdown";
}

void TestEmailSender::operatorJobGoesWhileABackgroundMailAwaitsItsAnswer()
{
    // A mail sent in the background has left whole and waits for the server's answer; a batch,
    // which the operator waits for behind a box, was posted behind it. The batch goes at once, on
    // a connection of its own, while the background mail waits on apart; that one's outcome comes
    // when its own wait ends, and no mail goes twice.
    QFETCH(QString, end);
    const bool answers = end == QLatin1String("answered") || end == QLatin1String("killed");
    QTemporaryDir dir;
    PeerProcess server;
    // Either a server that takes the first 8 KB and reads on only when told (its kernel holds the
    // rest), or one that reads every message whole and never answers it.
    const QStringList arguments = answers
        ? stallingArguments(dir, false, QStringLiteral("resume"), 0)
        : QStringList { QStringLiteral("slow"), dir.path(), QStringLiteral("65536"), QStringLiteral("1"),
                        QStringLiteral("--no-reply") };
    QVERIFY(server.start(arguments, dir.path()));
    SmtpConfig background = accountFor(server, false);
    if (end == QLatin1String("timeout"))
        background.dataAckTimeoutMs = 3000;
    // The background mail's first attempt goes to that server, everything else to the good one.
    const SmtpConfig good = peer.account();
    PauseLog pauses;
    auto sender = makeSender(good, &pauses);
    auto accounts = std::make_shared<std::atomic<int>>(0);
    sender->workerForTest()->setAccountFunction([=] { return ++*accounts == 1 ? background : good; });
    LogCapture log;
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendReportMail(sampleRecord(QStringLiteral("Background")), QStringLiteral("a@example.org"), true);
    sender->sendBatchMails({ sampleRecord(QStringLiteral("Batch")) }, QStringLiteral("b@example.org"));

    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
    QCOMPARE(batch.at(0).at(0).toInt(), 1);
    QVERIFY(log.contains(QStringLiteral("[EmailSender] The mail waits for the server's answer apart")));
    QCOMPARE(peer.waitForMail(nextMail++).value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Batch Vision Screening Report - 1 records"));
    if (end == QLatin1String("answered")) {
        QCOMPARE(finished.size(), 0);
        QVERIFY(tellServer(dir, QStringLiteral("resume")));
    } else if (end == QLatin1String("killed")) {
        QCOMPARE(finished.size(), 0);
        QCOMPARE(::kill(pid_t(server.processId()), SIGKILL), 0);
    } else if (end == QLatin1String("shutdown")) {
        // The whole message is with the server: the end leaves it "may still arrive".
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply (up to 600 s)")),
                                 60000);
        QCOMPARE(finished.size(), 0);
        QVERIFY(sender->shutdown(10000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), answers);
    if (answers)
        QCOMPARE(finished.at(0).at(1).toString(), QString());
    else
        QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(mayStillArrive));
    if (end == QLatin1String("killed")) {
        // Sent again, in its turn, once: by the good server.
        QCOMPARE(pauses.taken(), QList<int> { 2000 });
        QCOMPARE(peer.waitForMail(nextMail++).value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Oculane Vision Screening Report - Background"));
    } else {
        QCOMPARE(pauses.taken(), QList<int>());
        const QJsonObject state = server.slowState();
        QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
        QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
        QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), end == QLatin1String("answered") ? 1 : 0);
    }
    QCOMPARE(accounts->load(), end == QLatin1String("killed") ? 3 : 2);
    QVERIFY(!peer.hasMail(nextMail));
}

void TestEmailSender::operatorJobWaitsForTheServersOneConnection_data()
{
    QTest::addColumn<QString>("end");
    // While the batch waits for the background mail's connection to end: the server answers that
    // mail; it does not end within the batch's wait (its command time-out, shortened here); the
    // operator cancels.
    QTest::newRow("the background mail answered") << "answered";
    QTest::newRow("the background mail outlasting the batch's wait") << "outlasts";
    QTest::newRow("cancelled") << "cancelled";
}

void TestEmailSender::operatorJobWaitsForTheServersOneConnection()
{
    // A server that takes one connection per client, and answers a second one with 421 at its
    // greeting. A mail sent in the background has left whole and waits for its answer apart, on that
    // server's one connection; a batch, which the operator waits for behind a box, was posted behind
    // it. Its first connection is refused, and instead of failing every attempt at once it waits for
    // the background mail's connection to end and tries again. A failure that stays tells the
    // server's own words.
    QFETCH(QString, end);
    QTemporaryDir dir;
    PeerProcess server;
    // The first connection takes the first 8 KB and reads on only when told (its kernel holds the
    // rest); the next ones are served in full, one at a time.
    QVERIFY(server.start(stallingArguments(dir, false, QStringLiteral("resume"), 0)
                             << QStringLiteral("--one-per-client"),
                         dir.path()));
    const SmtpConfig background = accountFor(server, false);
    SmtpConfig operatorAccount = background;
    if (end == QLatin1String("outlasts"))
        operatorAccount.commandTimeoutMs = 5000;
    PauseLog pauses;
    auto sender = makeSender(background, &pauses);
    auto accounts = std::make_shared<std::atomic<int>>(0);
    sender->workerForTest()->setAccountFunction(
        [=] { return ++*accounts == 1 ? background : operatorAccount; });
    const auto readOn = qScopeGuard([&dir] { tellServer(dir, QStringLiteral("resume")); });
    LogCapture log;
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendReportMail(sampleRecord(QStringLiteral("Background")), QStringLiteral("a@example.org"), true);
    sender->sendBatchMails({ sampleRecord(QStringLiteral("Batch")) }, QStringLiteral("b@example.org"));

    QTRY_VERIFY_WITH_TIMEOUT(server.slowState().value(QStringLiteral("refused")).toInt() >= 1, 60000);
    QVERIFY(log.contains(QStringLiteral("[EmailSender] The mail waits for the server's answer apart")));
    const QString oneConnection
        = QStringLiteral("421 4.7.0 slow.test Too many connections from your address");
    if (end == QLatin1String("outlasts")) {
        QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
        QCOMPARE(batch.at(0).at(1).toInt(), 1);
        QCOMPARE(batch.at(0).at(2).toStringList(), QStringList { QStringLiteral("Batch") });
        QCOMPARE(batch.at(0).at(4).toString(), refusedByServer(oneConnection));
        QVERIFY(log.contains(QStringLiteral("[EmailSender] The other connection has not ended")));
        // Waited for once; then the usual pause.
        QCOMPARE(pauses.taken(), QList<int> { 2000 });
        QCOMPARE(server.slowState().value(QStringLiteral("refused")).toInt(), 3);
        QCOMPARE(finished.size(), 0);
        QVERIFY(tellServer(dir, QStringLiteral("resume")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
        QCOMPARE(server.slowState().value(QStringLiteral("accepted")).toInt(), 1);
        return;
    }
    // The batch waits, without a further attempt.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for that connection to end")), 60000);
    QCOMPARE(batch.size(), 0);
    if (end == QLatin1String("cancelled")) {
        // The background mail steps aside once its end marker is written; its whole message is with
        // the server once the server's side has acknowledged it, which a loaded machine may take a
        // moment longer to see.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply")), 60000);
        sender->cancelOperation();
        QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
        QCOMPARE(batch.at(0).at(1).toInt(), 1);
        QCOMPARE(batch.at(0).at(4).toString(), QString::fromLatin1(cancelledText));
        // The background mail's whole message is with the server: it may still arrive.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(mayStillArrive));
        QCOMPARE(server.slowState().value(QStringLiteral("refused")).toInt(), 1);
        QCOMPARE(pauses.taken(), QList<int>());
        return;
    }
    QVERIFY(tellServer(dir, QStringLiteral("resume")));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
    QCOMPARE(batch.at(0).at(0).toInt(), 1);
    QCOMPARE(batch.at(0).at(4).toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] The other connection has ended")));
    // No pause: the wait stood for it. Each mail went once.
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = server.slowState();
    QCOMPARE(state.value(QStringLiteral("refused")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 2);
    QCOMPARE(accounts->load(), 3);
}

void TestEmailSender::shutdownEndsARunningJob()
{
    SilentServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    SmtpConfig account = peer.account();
    account.port = silent.serverPort();
    auto sender = makeSender(account);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    sender->sendBatchMails({ sampleRecord() }, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(silent.held.size(), 1, 30000);
    QVERIFY(sender->shutdown(10000));
    // The queued batch was dropped, not run against the stopped thread.
    QCoreApplication::processEvents();
    QCOMPARE(batch.size(), 0);
    QCOMPARE(silent.held.size(), 1);
    sender.reset();
}

void TestEmailSender::shutdownWhileTheServerStallsLeavesNothing_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSender::shutdownWhileTheServerStallsLeavesNothing()
{
    // The program ends while the server has stopped reading the message, all of which has left
    // this side's buffers for the kernel's: the attempt is aborted on the mail thread, and when the
    // server reads on, nothing of the mail reaches it.
    QFETCH(bool, tls);
    QTemporaryDir dir;
    PeerProcess stalling;
    QVERIFY(stalling.start(stallingArguments(dir, tls, QStringLiteral("resume")), dir.path()));
    LogCapture log;
    auto sender = makeSender(accountFor(stalling, tls));
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4\n" + QByteArray(150 * 1024, 'p'), QString(),
                                    QStringLiteral("a@example.org"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Message data handed to the connection")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("stalled")).toBool(), 60000);
    QVERIFY(sender->shutdown(30000));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Cancel requested")));
    QVERIFY(tellServer(dir, QStringLiteral("resume")));
    QTRY_COMPARE_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("ended")).toInt(), 1, 60000);
    QCOMPARE(stalling.slowState().value(QStringLiteral("messages")).toInt(), 0);
    sender.reset();
}

void TestEmailSender::shutdownWhileStreamingEndsTheConnection_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSender::shutdownWhileStreamingEndsTheConnection()
{
    // The program ends while the mail thread is at work on a 16 MB recording for a reader of
    // 1.6 MB/s, held inside its writing of the message (as when it encodes a piece of it) until
    // the service has been told to stop and a first, short wait for its end has run out. The
    // attempt is aborted on the mail thread before its loop ends: the server sees the connection
    // end with the service, not later with the sender object, and never the whole message.
    QFETCH(bool, tls);
    const QString path = writeVideo(QStringLiteral("streamed.avi"), 16 * 1024 * 1024);
    QVERIFY(!path.isEmpty());
    const auto removeVideo = qScopeGuard([&path] { QFile::remove(path); });
    QTemporaryDir dir;
    PeerProcess slow;
    QStringList arguments { QStringLiteral("slow"),     dir.path(),
                            QString::number(16 * 1024), QStringLiteral("10"),
                            QStringLiteral("--rcvbuf"), QStringLiteral("16384") };
    if (tls)
        arguments << tlsArguments();
    QVERIFY(slow.start(arguments, dir.path()));
    LogCapture log;
    LogLineHold hold(QStringLiteral("Upload progress: 10%"));
    auto sender = makeSender(accountFor(slow, tls));
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", path, QStringLiteral("a@example.org"));
    QVERIFY(hold.waitUntilHeld(60000));
    QVERIFY(!sender->shutdown(0));
    hold.release();
    QVERIFY(sender->shutdown(30000));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Cancel requested")));
    QTRY_COMPARE_WITH_TIMEOUT(slow.slowState().value(QStringLiteral("ended")).toInt(), 1, 30000);
    QCOMPARE(slow.slowState().value(QStringLiteral("messages")).toInt(), 0);
    sender.reset();
}

void TestEmailSender::shutdownStopsAReportBeingRendered()
{
    using Step = PdfReportGenerator::Step;
    // The render of the report is held as its layout begins, and the service stops meanwhile.
    QSemaphore reached;
    QSemaphore resume;
    QMutex stepsMutex;
    QList<int> steps;
    PdfReportGenerator::setStepHook([&](Step step) {
        {
            QMutexLocker lock(&stepsMutex);
            steps.append(int(step));
        }
        if (step == Step::Layout) {
            reached.release();
            resume.tryAcquire(1, 60000);
        }
    });
    const auto unhook = qScopeGuard([] { PdfReportGenerator::setStepHook({}); });
    LogCapture log;
    auto sender = makeSender(peer.account());
    sender->sendReportMail(sampleRecord(), QStringLiteral("a@example.org"));
    QVERIFY(reached.tryAcquire(1, 60000));
    sender->workerForTest()->stop();
    resume.release();
    QVERIFY(sender->shutdown(60000));
    // No page was drawn after the stop, and nothing was sent.
    QMutexLocker lock(&stepsMutex);
    QCOMPARE(steps,
             (QList<int> { int(Step::Fonts), int(Step::Screenshot), int(Step::Html), int(Step::Layout) }));
    QVERIFY(log.contains(QStringLiteral("[PdfReportGenerator] Rendering stopped")));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Report not sent: the mail service is stopping")));
    QVERIFY(!peer.hasMail(nextMail));
}

void TestEmailSender::reportBodies_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("single");
    QTest::addColumn<QStringList>("batch");
    QTest::newRow("en_US") << "en_US"
                           << QStringList { "<h1>Oculane Vision Screening Report</h1>", "<th>Birth Date</th>",
                                            "<td>Sphere (D)</td>",
                                            "<td colspan=\"2\">IPD (mm)</td><td>58</td>",
                                            "<p>Generated by Oculane Vision Screening Device</p>" }
                           << QStringList { "<p>Total 2 Records</p>", "<th>No.</th>", "<th>AxisR</th>",
                                            "<th>IPD</th>" };
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringList { "<h1>Oculane 视力筛查报告</h1>", "<th>出生日期</th>",
                                            "<td>球面度数 (D)</td>", "<td colspan=\"2\">瞳距 (mm)</td>",
                                            "<p>报告时间: " }
                           << QStringList { "<p>共 2 条记录</p>", "<th>序号</th>", "<th>右眼轴向</th>",
                                            "<th>瞳距</th>" };
    QTest::newRow("es_ES") << "es_ES"
                           << QStringList { "<h1>Informe de Detección Visual Oculane</h1>",
                                            "<th>Fecha de nacimiento</th>", "<td>Esfera (D)</td>",
                                            "<th>Ojo Derecho (OD)</th>" }
                           << QStringList { "<p>Total 2 Registros</p>", "<th>N°</th>", "<th>Eje R</th>",
                                            "<h1>Informe por Lotes de Detección Visual Oculane</h1>" };
}

void TestEmailSender::reportBodies()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, single);
    QFETCH(QStringList, batch);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QCoreApplication::installTranslator(&translator);
    EmailSenderWorker worker;
    TestRecord refer = sampleRecord();
    refer.judgement = QStringLiteral("pass");
    const QString singleHtml = worker.buildSingleReportHtml(sampleRecord());
    const QString batchHtml = worker.buildBatchReportHtml({ sampleRecord(), refer });
    QCoreApplication::removeTranslator(&translator);
    for (const QString &fragment : single)
        QVERIFY2(singleHtml.contains(fragment), qPrintable(fragment));
    for (const QString &fragment : batch)
        QVERIFY2(batchHtml.contains(fragment), qPrintable(fragment));
    // Gender and judgement keep their stored words in every language.
    QVERIFY(singleHtml.contains(QStringLiteral("<td>Male</td>")));
    QVERIFY(singleHtml.contains(QStringLiteral("<td class=\"judgement-pass\">Pass</td>")));
    QVERIFY(batchHtml.contains(QStringLiteral("<td class=\"judgement-refer\">pass</td></tr>")));
    QVERIFY(!singleHtml.contains(QStringLiteral("{{")));
    QVERIFY(!batchHtml.contains(QStringLiteral("{{")));
    QVERIFY(worker.buildBatchReportHtml({}).contains(QStringLiteral("<tbody></tbody>")));
}

void TestEmailSender::sizeTexts()
{
    QCOMPARE(EmailSenderWorker::formatFileSize(26214400), QStringLiteral("25.00 MB"));
    QCOMPARE(EmailSenderWorker::formatFileSize(1536), QStringLiteral("1.50 KB"));
    QCOMPARE(EmailSenderWorker::formatFileSize(512), QStringLiteral("512 bytes"));
    TestRecord record = sampleRecord(QStringLiteral("Ann Lee-2!"));
    QCOMPARE(reportBaseName(record), QStringLiteral("AnnLee2_Male_20150307_202612110904"));
    // White space of any kind leaves the test time, as it leaves the report's file name.
    record.testTime = QStringLiteral("2026-12-11\u00a009:04\u3000");
    QCOMPARE(reportBaseName(record), QStringLiteral("AnnLee2_Male_20150307_202612110904"));
    QCOMPARE(PdfReportGenerator::reportFilePath(record),
             QStringLiteral("/mnt/UDISK/CAMCFG/reports/AnnLee2_Male_20150307_202612110904.pdf"));
}

void TestEmailSender::fileNamesAreBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("fileName");
    const QString a64(64, QLatin1Char('a'));
    const QString times = QStringLiteral("_Female_20150307_202612110904");
    QTest::newRow("64 letters stay") << a64 << "Female"
                                     << "2015-03-07"
                                     << "pdf" << a64 + times + ".pdf";
    QTest::newRow("300 letters") << QString(300, QLatin1Char('a')) << "Female"
                                 << "2015-03-07"
                                 << "pdf" << a64 + times + ".pdf";
    // The characters no file name keeps go first; the bound counts what is left.
    QTest::newRow("spaces and Chinese first")
        << QStringLiteral("张伟 ") + QString(40, QLatin1Char('b')) + QStringLiteral(" ")
            + QString(40, QLatin1Char('c'))
        << "Male"
        << "2015-03-07"
        << "avi"
        << QString(40, QLatin1Char('b')) + QString(24, QLatin1Char('c')) + "_Male_20150307_202612110904.avi";
    // The other parts keep 32 bytes of UTF-8, never half a character.
    QTest::newRow("two-byte letters") << "Ann" << QString(20, QChar(0xe9)) << "2015-03-07"
                                      << "pdf"
                                      << "Ann_" + QString(16, QChar(0xe9)) + "_20150307_202612110904.pdf";
    QTest::newRow("three-byte letters after two ASCII")
        << "Ann" << QStringLiteral("ab") + QString(20, QChar(0x5973)) << "2015-03-07"
        << "pdf"
        << "Ann_ab" + QString(10, QChar(0x5973)) + "_20150307_202612110904.pdf";
    const QString script = QString::fromUcs4(U"\U0001D49C"); // a surrogate pair in UTF-16
    QTest::newRow("surrogate pairs after one ASCII")
        << "Ann" << QStringLiteral("x") + script.repeated(10) << "2015-03-07"
        << "pdf"
        << "Ann_x" + script.repeated(7) + "_20150307_202612110904.pdf";
    QTest::newRow("long birth date") << "Ann"
                                     << "Male" << QString(50, QLatin1Char('9')) << "pdf"
                                     << "Ann_Male_" + QString(32, QLatin1Char('9')) + "_202612110904.pdf";
    QTest::newRow("long suffix") << "Ann"
                                 << "Male"
                                 << "2015-03-07" << QString(30, QLatin1Char('s'))
                                 << "Ann_Male_20150307_202612110904." + QString(16, QLatin1Char('s'));
}

// However long a person's name (or another text of the record), the report's and the recording's
// file names stay well within what a file system or a mail server keeps, and are cut between
// characters.
void TestEmailSender::fileNamesAreBounded()
{
    QFETCH(QString, name);
    QFETCH(QString, gender);
    QFETCH(QString, birth);
    QFETCH(QString, suffix);
    QFETCH(QString, fileName);
    TestRecord record = sampleRecord(name);
    record.gender = gender;
    record.birthDate = birth;
    const QString made = reportFileName(record, suffix);
    QCOMPARE(made, fileName);
    QCOMPARE(QString::fromUtf8(made.toUtf8()), made); // no half character
    QVERIFY(made.toUtf8().size() < 200);
    if (suffix == QLatin1String("pdf"))
        QCOMPARE(PdfReportGenerator::reportFilePath(record),
                 QStringLiteral("/mnt/UDISK/CAMCFG/reports/") + made);
}

QTEST_MAIN(TestEmailSender)
#include "tst_emailsender.moc"
