// The mail service against Debian's aiosmtpd on loopback: the report, batch and single mails with
// their attachments, retries with their pauses, a slow link and a lost reply (no mail twice), a
// server that stops reading the message and then closes, resets or stalls (sent again), a TLS
// server that closes at the wrong moment, a refusal whose last line reads 250, a recording cut
// while it is sent, cancel, refused PDFs and oversized mails, the job queue (a background mail
// that awaits its answer makes way for the operator's job), shutdown, and the report bodies in
// three languages.
#include "emailsender.h"
#include "emailsenderworker.h"
#include "logcapture.h"
#include "mailpeer.h"
#include "pdfreportgenerator.h"
#include "reportname.h"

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

TestRecord sampleRecord(const QString &name = QStringLiteral("Test User"))
{
    TestRecord record;
    record.userName = name;
    record.gender = QStringLiteral("Male");
    record.birthDate = QStringLiteral("2015-03-07");
    record.testTime = QStringLiteral("2026-12-11 09:04");
    record.rightSphere = QStringLiteral("-1.25");
    record.rightCylinder = QStringLiteral("-0.50");
    record.rightAxis = QStringLiteral("180");
    record.leftSphere = QStringLiteral("+0.75");
    record.leftCylinder = QStringLiteral("-0.25");
    record.leftAxis = QStringLiteral("90");
    record.ipd = QStringLiteral("58");
    record.judgement = QStringLiteral("Pass");
    return record;
}

QJsonObject partInfo(const QJsonObject &mail, int index)
{
    return mail.value(QStringLiteral("parts")).toArray().at(index).toObject();
}

// Pauses between attempts, recorded instead of waited.
struct PauseLog
{
    QMutex mutex;
    QList<int> pauses;
    std::function<void(int)> function()
    {
        return [this](int ms) {
            QMutexLocker lock(&mutex);
            pauses.append(ms);
        };
    }
    QList<int> taken()
    {
        QMutexLocker lock(&mutex);
        return pauses;
    }
};

// A server that accepts and then says nothing: a send waits in its greeting.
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

const char *const retriesFailed = "Failed to send email after multiple retries";
const char *const mayStillArrive = "The mail server did not confirm the mail; it may still arrive";
const char *const cancelledText = "Sending the mail was cancelled";

// Lets a smtp_peer.py server stalled with "--stall-end resume" read on.
bool resumeServer(const QTemporaryDir &dir)
{
    QFile file(dir.filePath(QStringLiteral("resume")));
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestEmailSender : public QObject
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
    void slowLinkDeliversOnce();
    void unansweredMailIsNotSentAgain();
    void hangUpAfterTheWholeMessageIsNotSentAgain_data();
    void hangUpAfterTheWholeMessageIsNotSentAgain();
    void unacknowledgedMessageIsSentAgain_data();
    void unacknowledgedMessageIsSentAgain();
    void cancelWhileAwaitingTheReplyMayStillArrive_data();
    void cancelWhileAwaitingTheReplyMayStillArrive();
    void cancelBeforeTheMessageIsAcknowledgedIsACancel_data();
    void cancelBeforeTheMessageIsAcknowledgedIsACancel();
    void operatorWaitsForTheAnswerNoLongerThanACommand();
    void operatorJobGoesWhileABackgroundMailAwaitsItsAnswer_data();
    void operatorJobGoesWhileABackgroundMailAwaitsItsAnswer();
    void refusalAboveALineOf250IsNoSuccess();
    void tlsCloseLeavesTheServiceUsable_data();
    void tlsCloseLeavesTheServiceUsable();
    void recordingCutWhileSentFails();
    void oversizedMailRefusedAtOnce();
    void cancelDuringWaitEndsTheJob();
    void idleCancelDoesNotTouchTheNextJob();
    void batchDuringReportRunsAfterIt();
    void shutdownEndsARunningJob();
    void shutdownWhileTheServerStallsLeavesNothing_data();
    void shutdownWhileTheServerStallsLeavesNothing();
    void shutdownStopsAReportBeingRendered();
    void reportBodies_data();
    void reportBodies();
    void sizeTexts();
    void fileNamesAreBounded_data();
    void fileNamesAreBounded();

private:
    std::unique_ptr<EmailSender> makeSender(const SmtpConfig &account, PauseLog *pauses = nullptr);
    // The arguments that make a smtp_peer.py server speak TLS, and the account for such a server.
    QStringList tlsArguments() const;
    // A smtp_peer.py server whose first connection stops reading the message after 8 KB and ends
    // as end says (see its --stall-end), stallMs later; receiveBuffer 0 is the kernel's default.
    QStringList stallingArguments(const QTemporaryDir &dir, bool tls, const QString &end,
                                  int receiveBuffer = 16384, int stallMs = 0) const;
    SmtpConfig accountFor(const PeerProcess &server, bool tls) const;
    QString writeVideo(const QString &name, int size);
    int nextMail = 0;
    MailPeer peer;
    QTemporaryDir files;
    QString certs;
};

void TestEmailSender::initTestCase()
{
    QVERIFY(peer.start());
    QVERIFY(files.isValid());
    certs = files.filePath(QStringLiteral("certs"));
    QVERIFY(QDir().mkpath(certs));
    QVERIFY(makeTestCertificates(certs));
}

std::unique_ptr<EmailSender> TestEmailSender::makeSender(const SmtpConfig &account, PauseLog *pauses)
{
    auto sender = std::make_unique<EmailSender>();
    sender->workerForTest()->setAccountFunction([account] { return account; });
    if (pauses)
        sender->workerForTest()->setPauseFunction(pauses->function());
    else
        sender->workerForTest()->setPauseFunction([](int) {});
    return sender;
}

QStringList TestEmailSender::tlsArguments() const
{
    return { QStringLiteral("--tls"), certs + QStringLiteral("/server.pem"),
             certs + QStringLiteral("/server-key.pem") };
}

QStringList TestEmailSender::stallingArguments(const QTemporaryDir &dir, bool tls, const QString &end,
                                               int receiveBuffer, int stallMs) const
{
    QStringList arguments { QStringLiteral("slow"),        dir.path(),
                            QString::number(1 << 20),      QStringLiteral("0"),
                            QStringLiteral("--stall-at"),  QStringLiteral("8192"),
                            QStringLiteral("--stall-end"), end,
                            QStringLiteral("--stall-ms"),  QString::number(stallMs) };
    if (receiveBuffer)
        arguments << QStringLiteral("--rcvbuf") << QString::number(receiveBuffer);
    if (tls)
        arguments << tlsArguments();
    return arguments;
}

SmtpConfig TestEmailSender::accountFor(const PeerProcess &server, bool tls) const
{
    SmtpConfig account = peer.account();
    account.port = server.port();
    account.useSsl = tls;
    account.allowPlainAuth = !tls;
    if (tls)
        account.caFile = certs + QStringLiteral("/ca.pem");
    return account;
}

QString TestEmailSender::writeVideo(const QString &name, int size)
{
    const QString path = files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("RIFF" + QByteArray(size - 4, 'v')) != size)
        return QString();
    return path;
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
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(retriesFailed));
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

void TestEmailSender::slowLinkDeliversOnce()
{
    // A server reading at 32 KB/s for some 6 s after the whole report has left, and every time-out
    // scaled down (the old fixed wait for the reply to 3 s, which the server's answers to the
    // commands still beat on a busy machine): one delivery, reported as sent.
    QTemporaryDir dir;
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QStringLiteral("8192"), QStringLiteral("250") },
                       dir.path()));
    SmtpConfig account = peer.account();
    account.port = slow.port();
    account.commandTimeoutMs = 3000;
    account.dataTimeoutMs = 10000;
    account.dataAckTimeoutMs = 60000;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4\n" + QByteArray(140 * 1024, 'p'), QString(),
                                    QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = slow.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
}

void TestEmailSender::unansweredMailIsNotSentAgain()
{
    // The server takes the whole message and never answers: it may have delivered it, so the
    // mail is not sent again and the operator is told so.
    QTemporaryDir dir;
    PeerProcess silent;
    QVERIFY(silent.start({ QStringLiteral("slow"), dir.path(), QStringLiteral("65536"), QStringLiteral("1"),
                           QStringLiteral("--no-reply") },
                         dir.path()));
    SmtpConfig account = peer.account();
    account.port = silent.port();
    account.dataAckTimeoutMs = 1500;
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(),
             QStringLiteral("The mail server did not confirm the mail; it may still arrive"));
    sender->sendBatchMails({ sampleRecord() }, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
    // Told apart from a batch that failed: nothing counts as failed, its people may have it.
    QCOMPARE(batch.at(0).at(0).toInt(), 0);
    QCOMPARE(batch.at(0).at(1).toInt(), 0);
    QCOMPARE(batch.at(0).at(2).toStringList(), QStringList());
    QCOMPARE(batch.at(0).at(3).toStringList(), QStringList { QStringLiteral("Test User") });
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = silent.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 2);
    QVERIFY(log.contains(QStringLiteral("[EmailSender] No reply to the sent message, not sent again")));
}

void TestEmailSender::hangUpAfterTheWholeMessageIsNotSentAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSender::hangUpAfterTheWholeMessageIsNotSentAgain()
{
    // The server reads the whole 4 MB recording and hangs up without a word, at once: its side has
    // acknowledged every byte of the message, so the mail may have arrived. The server's next
    // connections would take the mail again.
    QFETCH(bool, tls);
    const QString path = writeVideo(QStringLiteral("hangup.avi"), 4 * 1024 * 1024);
    QVERIFY(!path.isEmpty());
    QTemporaryDir dir;
    PeerProcess peerThatHangsUp;
    QStringList arguments { QStringLiteral("slow"),       dir.path(),
                            QString::number(1 << 20),     QStringLiteral("0"),
                            QStringLiteral("--close-at"), QStringLiteral("message") };
    if (tls)
        arguments << tlsArguments();
    QVERIFY(peerThatHangsUp.start(arguments, dir.path()));
    PauseLog pauses;
    auto sender = makeSender(accountFor(peerThatHangsUp, tls), &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", path, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QFile::remove(path);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(),
             QStringLiteral("The mail server did not confirm the mail; it may still arrive"));
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = peerThatHangsUp.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
}

void TestEmailSender::unacknowledgedMessageIsSentAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("receiveBuffer"); // 0: the kernel's default
    QTest::addColumn<int>("pdfKiB");
    QTest::addColumn<int>("videoSize");
    // The first connection's program stops reading after 8 KB of the message. A report without
    // recording is under the socket's low-water mark: its end marker is handed to the socket at
    // once. With a small receive buffer the server's kernel never acknowledges all of it; with
    // the default one it does, and only the reset that a close with unread data gives tells that
    // the program never read the message whole. The next connection takes the mail.
    for (const bool tls : { false, true }) {
        const char *transport = tls ? "TLS" : "plain";
        QTest::addRow("%s, report, closed later", transport) << tls << "close" << 16384 << 150 << 0;
        QTest::addRow("%s, report, reset later", transport) << tls << "reset" << 16384 << 150 << 0;
        QTest::addRow("%s, report, stalled", transport) << tls << "hold" << 16384 << 150 << 0;
        QTest::addRow("%s, report and 4 MB recording, closed later", transport)
            << tls << "close" << 16384 << 150 << 4 * 1024 * 1024;
        QTest::addRow("%s, report acknowledged, closed later", transport) << tls << "close" << 0 << 40 << 0;
        QTest::addRow("%s, report acknowledged, reset later", transport) << tls << "reset" << 0 << 40 << 0;
        // The server reads on once the attempt has been given up: nothing of that attempt may
        // reach it any more, or it takes the mail twice.
        QTest::addRow("%s, report, stalled past the data time-out, then read on", transport)
            << tls << "resume" << 16384 << 150 << 0;
    }
}

void TestEmailSender::unacknowledgedMessageIsSentAgain()
{
    QFETCH(bool, tls);
    QFETCH(QString, end);
    QFETCH(int, receiveBuffer);
    QFETCH(int, pdfKiB);
    QFETCH(int, videoSize);
    QString videoPath;
    if (videoSize) {
        videoPath = writeVideo(QStringLiteral("stalled.avi"), videoSize);
        QVERIFY(!videoPath.isEmpty());
    }
    QTemporaryDir dir;
    PeerProcess stalling;
    QVERIFY(stalling.start(stallingArguments(dir, tls, end, receiveBuffer, 1500), dir.path()));
    SmtpConfig account = accountFor(stalling, tls);
    // The stalled link gives up when nothing has left for this long; the link that follows moves
    // its bytes in far less.
    account.dataTimeoutMs = 5000;
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(pdfKiB * 1024, 'p') + "\n%%EOF\n";
    sender->sendMailWithPdfAndVideo(sampleRecord(), pdf, videoPath, QStringLiteral("a@example.org"));
    if (end == QLatin1String("resume")) {
        // The first attempt has been given up and the second has begun (its connection waits for
        // the server): only now does the server read on.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[EmailSender] Retry 2/3")), 120000);
        QVERIFY(resumeServer(dir));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    if (!videoPath.isEmpty())
        QFile::remove(videoPath);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(pauses.taken(), QList<int> { 2000 });
    // Delivered once, by the second connection.
    const QJsonObject state = stalling.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 1);
    QVERIFY(!log.contains(QStringLiteral("not sent again")));
    // The rows with the default receive buffer reach the case they are for: all acknowledged.
    QCOMPARE(log.contains(QStringLiteral("The server reset the connection without a reply")),
             receiveBuffer == 0);
}

void TestEmailSender::cancelWhileAwaitingTheReplyMayStillArrive_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSender::cancelWhileAwaitingTheReplyMayStillArrive()
{
    // The server has the whole message, its side has acknowledged every byte, and it has not
    // answered yet when the operator cancels.
    QFETCH(bool, tls);
    QTemporaryDir dir;
    PeerProcess silent;
    QStringList arguments { QStringLiteral("slow"), dir.path(), QStringLiteral("65536"), QStringLiteral("1"),
                            QStringLiteral("--no-reply") };
    if (tls)
        arguments << tlsArguments();
    QVERIFY(silent.start(arguments, dir.path()));
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(accountFor(silent, tls), &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(silent.slowState().value(QStringLiteral("messages")).toInt(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply")), 60000);
    QCOMPARE(finished.size(), 0);
    sender->cancelOperation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(),
             QStringLiteral("The mail server did not confirm the mail; it may still arrive"));
    QCOMPARE(pauses.taken(), QList<int>());
    QCOMPARE(silent.slowState().value(QStringLiteral("connections")).toInt(), 1);
}

void TestEmailSender::cancelBeforeTheMessageIsAcknowledgedIsACancel_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSender::cancelBeforeTheMessageIsAcknowledgedIsACancel()
{
    // The end marker of the report has been handed to the socket, but the server stopped reading
    // after 8 KB: nothing past that can have reached it, and the cancel ends the job as a cancel.
    // When the server reads on, nothing of the cancelled attempt reaches it.
    QFETCH(bool, tls);
    QTemporaryDir dir;
    PeerProcess stalling;
    QVERIFY(stalling.start(stallingArguments(dir, tls, QStringLiteral("resume")), dir.path()));
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(accountFor(stalling, tls), &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4\n" + QByteArray(150 * 1024, 'p'), QString(),
                                    QStringLiteral("a@example.org"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Upload progress: 100%")), 60000);
    sender->cancelOperation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(cancelledText));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Operation cancelled")));
    QCOMPARE(pauses.taken(), QList<int>());
    QVERIFY(resumeServer(dir));
    QTRY_COMPARE_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("ended")).toInt(), 1, 60000);
    const QJsonObject state = stalling.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 0);
}

void TestEmailSender::operatorWaitsForTheAnswerNoLongerThanACommand()
{
    // The server takes every message whole and never answers. A batch, which the operator waits
    // for behind a box, gives up after the command time-out, not the ten minutes a mail sent in the
    // background may wait; that one waits the account's whole allowance.
    QTemporaryDir dir;
    PeerProcess silent;
    QVERIFY(silent.start({ QStringLiteral("slow"), dir.path(), QStringLiteral("65536"), QStringLiteral("1"),
                           QStringLiteral("--no-reply") },
                         dir.path()));
    SmtpConfig account = accountFor(silent, false);
    account.commandTimeoutMs = 1500;
    account.dataAckTimeoutMs = 600000;
    auto sender = makeSender(account);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendBatchMails({ sampleRecord() }, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 120000);
    QCOMPARE(batch.at(0).at(3).toStringList(), QStringList { QStringLiteral("Test User") });

    account.commandTimeoutMs = 500;
    account.dataAckTimeoutMs = 4000;
    auto background = makeSender(account);
    LogCapture log;
    QSignalSpy finished(background.get(), &EmailSender::sendFinished);
    QElapsedTimer clock;
    clock.start();
    background->sendReportMail(sampleRecord(), QStringLiteral("a@example.org"), true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QVERIFY2(clock.elapsed() >= 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(mayStillArrive));
    QVERIFY(log.contains(QStringLiteral("waiting for the server's reply (up to 4 s)")));
    QCOMPARE(silent.slowState().value(QStringLiteral("messages")).toInt(), 2);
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
        QVERIFY(resumeServer(dir));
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

void TestEmailSender::refusalAboveALineOf250IsNoSuccess()
{
    // The server refuses every copy of the message on the first line of its reply and ends it with
    // a line of 250: the mail did not go, and the operator is told so.
    QTemporaryDir dir;
    PeerProcess refusing;
    QVERIFY(refusing.start({ QStringLiteral("slow"), dir.path(), QString::number(1 << 20),
                             QStringLiteral("0"), QStringLiteral("--reply"), QStringLiteral("accepted"),
                             QStringLiteral("550-5.7.1 rejected as spam\r\n250 2.0.0 ok\r\n") },
                           dir.path()));
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(accountFor(refusing, false), &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(retriesFailed));
    QVERIFY(log.contains(
        QStringLiteral("[EmailSender] Failed after 3 attempts (last error: Message rejected by server)")));
    QVERIFY(!log.contains(QStringLiteral("Message accepted by server")));
    QCOMPARE(refusing.slowState().value(QStringLiteral("messages")).toInt(), 3);
}

void TestEmailSender::tlsCloseLeavesTheServiceUsable_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QList<int>>("expectedPauses");
    // A close right after the EHLO reply: the next attempt gets through.
    QTest::newRow("after the EHLO reply") << "ehlo" << 2 << QList<int> { 2000 };
    // A close right after the 250 to the message: it was delivered, once.
    QTest::newRow("after the 250 to the message") << "accepted" << 1 << QList<int>();
}

void TestEmailSender::tlsCloseLeavesTheServiceUsable()
{
    QFETCH(QString, step);
    QFETCH(int, connections);
    QFETCH(QList<int>, expectedPauses);
    QTemporaryDir dir;
    PeerProcess closing;
    QVERIFY(closing.start({ QStringLiteral("slow"), dir.path(), QString::number(1 << 20), QStringLiteral("0"),
                            QStringLiteral("--tls"), certs + QStringLiteral("/server.pem"),
                            certs + QStringLiteral("/server-key.pem"), QStringLiteral("--close-at"), step },
                          dir.path()));
    SmtpConfig account = peer.account();
    account.port = closing.port();
    account.useSsl = true;
    account.allowPlainAuth = false;
    account.caFile = certs + QStringLiteral("/ca.pem");
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QSignalSpy batch(sender.get(), &EmailSender::batchFinished);
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4 x", QString(), QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(pauses.taken(), expectedPauses);
    QCOMPARE(closing.slowState().value(QStringLiteral("connections")).toInt(), connections);
    QCOMPARE(closing.slowState().value(QStringLiteral("accepted")).toInt(), 1);

    // Every later mail goes as well, batches included.
    sender->sendBatchMails({ sampleRecord() }, QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(batch.size(), 1, 60000);
    QCOMPARE(batch.at(0).at(0).toInt(), 1);
    QCOMPARE(closing.slowState().value(QStringLiteral("accepted")).toInt(), 2);
    QVERIFY(!log.contains(QStringLiteral("Client is busy")));
}

void TestEmailSender::recordingCutWhileSentFails()
{
    // A 32 MB recording cut to 16 MB once the server has 512 KB of the message. This side has read
    // at most a few MB of it by then (a reader of 1.6 MB/s; the buffers of a loopback connection
    // hold at most some 4 MB), so the cut lands inside the send.
    const QString path = files.filePath(QStringLiteral("cut.avi"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("RIFF") == 4);
        QVERIFY(file.resize(32 * 1024 * 1024));
    }
    QTemporaryDir dir;
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QString::number(16 * 1024), QStringLiteral("10"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384"), QStringLiteral("--truncate"),
                         path, QString::number(512 * 1024), QString::number(16 * 1024 * 1024) },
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
    // The program ends while the server has stopped reading the message: the attempt is aborted
    // on the mail thread, and when the server reads on, nothing of the mail reaches it.
    QFETCH(bool, tls);
    QTemporaryDir dir;
    PeerProcess stalling;
    QVERIFY(stalling.start(stallingArguments(dir, tls, QStringLiteral("resume")), dir.path()));
    LogCapture log;
    auto sender = makeSender(accountFor(stalling, tls));
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4\n" + QByteArray(150 * 1024, 'p'), QString(),
                                    QStringLiteral("a@example.org"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Upload progress: 100%")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("stalled")).toBool(), 60000);
    QVERIFY(sender->shutdown(30000));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Cancel requested")));
    QVERIFY(resumeServer(dir));
    QTRY_COMPARE_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("ended")).toInt(), 1, 60000);
    QCOMPARE(stalling.slowState().value(QStringLiteral("messages")).toInt(), 0);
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
