// The mail service and the server's reply to the message, against smtp_peer.py on loopback: a slow
// link (delivered once), a reply that never comes (not sent again, for a batch too), a cancel while
// the reply is awaited and one before the message was acknowledged, how long the operator waits,
// and a refusal whose last line reads 250.
#include "logcapture.h"
#include "senderfixture.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestEmailSenderReply : public SenderTestBase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void slowLinkDeliversOnce();
    void unansweredMailIsNotSentAgain();
    void cancelWhileAwaitingTheReplyMayStillArrive_data();
    void cancelWhileAwaitingTheReplyMayStillArrive();
    void cancelBeforeTheMessageIsAcknowledgedIsACancel_data();
    void cancelBeforeTheMessageIsAcknowledgedIsACancel();
    void operatorWaitsForTheAnswerNoLongerThanACommand();
    void refusalAboveALineOf250IsNoSuccess();
};

void TestEmailSenderReply::initTestCase()
{
    QVERIFY(makeCertificates());
}

void TestEmailSenderReply::slowLinkDeliversOnce()
{
    // A server reading at 32 KB/s, with every time-out scaled down (the old fixed wait for the reply
    // to 3 s, which the server's answers to the commands still beat on a busy machine). Its small
    // receive buffer keeps the report on this side until the server reads it: some 6 s from the
    // report's hand-over to the connection to the reply, twice that wait, while the wait itself, which
    // begins once the server's side has acknowledged all of it, covers only what that buffer holds
    // (well under a second of reading; with the kernel's default buffer some 2 s, which a loaded
    // machine under a sanitizer stretches past the wait). One delivery, reported as sent.
    QTemporaryDir dir;
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QStringLiteral("8192"), QStringLiteral("250"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384") },
                       dir.path()));
    SmtpConfig account = peer.account();
    account.port = slow.port();
    account.commandTimeoutMs = 3000;
    account.dataTimeoutMs = 10000;
    account.dataAckTimeoutMs = 60000;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    QElapsedTimer clock;
    clock.start();
    sender->sendMailWithPdfAndVideo(sampleRecord(), "%PDF-1.4\n" + QByteArray(140 * 1024, 'p'), QString(),
                                    QStringLiteral("a@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The reader did take its time, well over the reply's wait.
    QVERIFY2(clock.elapsed() > 3 * account.commandTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(pauses.taken(), QList<int>());
    const QJsonObject state = slow.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
}

void TestEmailSenderReply::unansweredMailIsNotSentAgain()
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

void TestEmailSenderReply::cancelWhileAwaitingTheReplyMayStillArrive_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSenderReply::cancelWhileAwaitingTheReplyMayStillArrive()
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

void TestEmailSenderReply::cancelBeforeTheMessageIsAcknowledgedIsACancel_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSenderReply::cancelBeforeTheMessageIsAcknowledgedIsACancel()
{
    // The report with its end marker has left this side's buffers for the kernel's, but the server
    // stopped reading after 8 KB: nothing past that can have reached it, and the cancel ends the job
    // as a cancel. Only the connection's reset drops what the kernel holds: when the server reads
    // on, nothing of the cancelled attempt reaches it.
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
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Message data handed to the connection")), 60000);
    sender->cancelOperation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(cancelledText));
    QVERIFY(log.contains(QStringLiteral("[EmailSender] Operation cancelled")));
    QCOMPARE(pauses.taken(), QList<int>());
    QVERIFY(tellServer(dir, QStringLiteral("resume")));
    QTRY_COMPARE_WITH_TIMEOUT(stalling.slowState().value(QStringLiteral("ended")).toInt(), 1, 60000);
    const QJsonObject state = stalling.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 0);
}

void TestEmailSenderReply::operatorWaitsForTheAnswerNoLongerThanACommand()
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

void TestEmailSenderReply::refusalAboveALineOf250IsNoSuccess()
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
    // The server's own words, its lines in one.
    QCOMPARE(finished.at(0).at(1).toString(),
             refusedByServer(QStringLiteral("550-5.7.1 rejected as spam 250 2.0.0 ok")));
    QVERIFY(log.contains(
        QStringLiteral("[EmailSender] Failed after 3 attempts (last error: Message rejected by server)")));
    QVERIFY(!log.contains(QStringLiteral("Message accepted by server")));
    QCOMPARE(refusing.slowState().value(QStringLiteral("messages")).toInt(), 3);
}

QTEST_MAIN(TestEmailSenderReply)
#include "tst_emailsender_reply.moc"
