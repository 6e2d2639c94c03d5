// How the mail service ends an attempt whose link ended after the message, against smtp_peer.py on
// loopback: a server that hangs up once it has the whole message (not sent again, told once the
// grace after that end has passed, and the next mail goes); one that stops reading the message and
// then closes, resets or stalls, with a FIN or a close_notify before the reset (sent again, one
// copy); a TLS server that closes at the wrong moment.
#include "logcapture.h"
#include "senderfixture.h"

#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestEmailSenderLinkEnd : public SenderTestBase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hangUpAfterTheWholeMessageIsNotSentAgain_data();
    void hangUpAfterTheWholeMessageIsNotSentAgain();
    void orderlyEndLetsTheNextMailGo_data();
    void orderlyEndLetsTheNextMailGo();
    void unacknowledgedMessageIsSentAgain_data();
    void unacknowledgedMessageIsSentAgain();
    void linkEndedInOrderThenResetIsSentAgain_data();
    void linkEndedInOrderThenResetIsSentAgain();
    void tlsCloseLeavesTheServiceUsable_data();
    void tlsCloseLeavesTheServiceUsable();
};

void TestEmailSenderLinkEnd::initTestCase()
{
    QVERIFY(makeCertificates());
}

void TestEmailSenderLinkEnd::hangUpAfterTheWholeMessageIsNotSentAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestEmailSenderLinkEnd::hangUpAfterTheWholeMessageIsNotSentAgain()
{
    // The server reads the whole message with a recording of 1 MB (more than this side holds in its
    // buffers: the end marker is handed to the socket as the data drains) and hangs up without a
    // word, at once: its side has acknowledged every byte of the message, so the mail may have
    // arrived. The server's next connections would take the mail again.
    QFETCH(bool, tls);
    const QString path = writeVideo(QStringLiteral("hangup.avi"), 1024 * 1024);
    QVERIFY(!path.isEmpty());
    QTemporaryDir dir;
    PeerProcess peerThatHangsUp;
    QStringList arguments { QStringLiteral("slow"),       dir.path(),
                            QString::number(1 << 20),     QStringLiteral("0"),
                            QStringLiteral("--close-at"), QStringLiteral("message") };
    if (tls)
        arguments << tlsArguments();
    QVERIFY(peerThatHangsUp.start(arguments, dir.path()));
    // No reset follows while the reply is waited for.
    SmtpConfig account = accountFor(peerThatHangsUp, tls);
    account.dataAckTimeoutMs = 2000;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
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

void TestEmailSenderLinkEnd::orderlyEndLetsTheNextMailGo_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("end");
    QTest::newRow("plain, FIN") << false << "half-close";
    QTest::newRow("TLS, close_notify and FIN") << true << "half-close";
    QTest::newRow("TLS, FIN without close_notify") << true << "fin";
}

void TestEmailSenderLinkEnd::orderlyEndLetsTheNextMailGo()
{
    // Two automatic mails in a row, with the account's ten minutes of wait for the reply. The
    // server reads the whole of the first and ends its side of the link without a word, as a
    // server process that dies after reading it does, and serves the next connection in full. The
    // first mail is told "may still arrive" once the grace after that end (shortened here) has
    // passed without a reset, not when the reply's wait ends, and the second goes then.
    QFETCH(bool, tls);
    QFETCH(QString, end);
    QTemporaryDir dir;
    PeerProcess server;
    QVERIFY(server.start(stallingArguments(dir, tls, end, 0, 0, 0, QStringLiteral("end")), dir.path()));
    SmtpConfig account = accountFor(server, tls);
    QCOMPARE(account.dataAckTimeoutMs, 600000);
    account.linkEndGraceMs = 2000;
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    sender->sendReportMail(sampleRecord(QStringLiteral("First")), QStringLiteral("a@example.org"), true);
    sender->sendReportMail(sampleRecord(QStringLiteral("Second")), QStringLiteral("a@example.org"), true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString::fromLatin1(mayStillArrive));
    QVERIFY2(finished.at(1).at(0).toBool(), qPrintable(finished.at(1).at(1).toString()));
    QVERIFY(log.contains(QStringLiteral("watching the connection for a reset for up to 2 s")));
    QCOMPARE(pauses.taken(), QList<int>());
    // The first was not sent again.
    const QJsonObject state = server.slowState();
    QVERIFY(state.value(QStringLiteral("stalled")).toBool());
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 1);
}

void TestEmailSenderLinkEnd::unacknowledgedMessageIsSentAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("receiveBuffer"); // 0: the kernel's default
    QTest::addColumn<int>("pdfKiB");
    // The first connection's program stops reading after 8 KB of the message. A report without
    // recording is under the socket's low-water mark: its end marker is handed to the socket at
    // once. With a small receive buffer the server's kernel never acknowledges all of it; with
    // the default one it does, and only the reset that a close with unread data gives tells that
    // the program never read the message whole. The close or the reset comes once this side has
    // handed the whole report to the connection (and, with the default buffer, seen all of it
    // acknowledged); over TLS the reset comes half a second after the close_notify, which is not
    // yet the connection's end. The next connection takes the mail.
    for (const bool tls : { false, true }) {
        const char *transport = tls ? "TLS" : "plain";
        QTest::addRow("%s, report, closed later", transport) << tls << "close" << 16384 << 150;
        QTest::addRow("%s, report, reset later", transport) << tls << "reset" << 16384 << 150;
        QTest::addRow("%s, report, stalled", transport) << tls << "hold" << 16384 << 150;
        QTest::addRow("%s, report acknowledged, closed later", transport) << tls << "close" << 0 << 40;
        QTest::addRow("%s, report acknowledged, reset later", transport) << tls << "reset" << 0 << 40;
        // The server reads on once the attempt has been given up: nothing of that attempt may
        // reach it any more, or it takes the mail twice.
        QTest::addRow("%s, report, stalled past the data time-out, then read on", transport)
            << tls << "resume" << 16384 << 150;
    }
}

void TestEmailSenderLinkEnd::unacknowledgedMessageIsSentAgain()
{
    QFETCH(bool, tls);
    QFETCH(QString, end);
    QFETCH(int, receiveBuffer);
    QFETCH(int, pdfKiB);
    const bool ends = end == QLatin1String("close") || end == QLatin1String("reset");
    QTemporaryDir dir;
    PeerProcess stalling;
    QStringList arguments = stallingArguments(dir, tls, end, receiveBuffer, 0, tls ? 500 : 0);
    if (ends)
        arguments << QStringLiteral("--end-on-go");
    QVERIFY(stalling.start(arguments, dir.path()));
    SmtpConfig account = accountFor(stalling, tls);
    // The stalled link gives up when nothing has left for this long; the link that follows moves
    // its bytes in far less.
    account.dataTimeoutMs = 5000;
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(pdfKiB * 1024, 'p') + "\n%%EOF\n";
    sender->sendMailWithPdfAndVideo(sampleRecord(), pdf, QString(), QStringLiteral("a@example.org"));
    if (ends) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(receiveBuffer
                                                  ? QStringLiteral("Message data handed to the connection")
                                                  : QStringLiteral("waiting for the server's reply")),
                                 60000);
        QVERIFY(tellServer(dir, QStringLiteral("go")));
    } else if (end == QLatin1String("resume")) {
        // The first attempt has been given up and the second has begun (its connection waits for
        // the server): only now does the server read on.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[EmailSender] Retry 2/3")), 120000);
        QVERIFY(tellServer(dir, QStringLiteral("resume")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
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

void TestEmailSenderLinkEnd::linkEndedInOrderThenResetIsSentAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("stallAt");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("receiveBuffer"); // 0: the kernel's default
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("endMs");
    // The server's program stops reading after 8 KB of a report its kernel takes whole and, once
    // this side has seen all of it acknowledged, ends its side of the connection (over TLS after its
    // close_notify) and closes with the rest unread a moment later, as a server's orderly stop
    // does: the FIN comes first and the reset after it, seconds later at most. The grace after that
    // end and the reply's wait (10 s) hold every gap.
    for (const bool tls : { false, true }) {
        for (const int gap : { 0, 50, 500, 5000 }) {
            QTest::addRow("%s, FIN, reset %d ms later", tls ? "TLS" : "plain", gap)
                << tls << "8192"
                << "half-close" << 0 << 0 << gap;
        }
    }
    // The last of the report reaches the server's kernel as the server reads (its receive buffer is
    // small), with nothing written on this side that would look at the kernel's count again. The
    // close_notify and the reset come 100 and 300 ms after the server's last read, before the
    // drain's next look (a tick of a second).
    QTest::newRow("TLS, close_notify 100 ms after the last read, reset 200 ms later")
        << true << "end"
        << "notify-reset" << 16384 << 100 << 200;
}

void TestEmailSenderLinkEnd::linkEndedInOrderThenResetIsSentAgain()
{
    QFETCH(bool, tls);
    QFETCH(QString, stallAt);
    QFETCH(QString, end);
    QFETCH(int, receiveBuffer);
    QFETCH(int, stallMs);
    QFETCH(int, endMs);
    // Where the server stops part-way, it ends the connection once told to.
    const bool partWay = stallAt != QLatin1String("end");
    QTemporaryDir dir;
    PeerProcess stalling;
    QStringList arguments = stallingArguments(dir, tls, end, receiveBuffer, stallMs, endMs, stallAt);
    if (partWay)
        arguments << QStringLiteral("--end-on-go");
    QVERIFY(stalling.start(arguments, dir.path()));
    SmtpConfig account = accountFor(stalling, tls);
    account.dataAckTimeoutMs = 10000;
    LogCapture log;
    PauseLog pauses;
    auto sender = makeSender(account, &pauses);
    QSignalSpy finished(sender.get(), &EmailSender::sendFinished);
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray((partWay ? 40 : 150) * 1024, 'p') + "\n%%EOF\n";
    sender->sendMailWithPdfAndVideo(sampleRecord(), pdf, QString(), QStringLiteral("a@example.org"));
    if (partWay) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply")), 60000);
        QVERIFY(tellServer(dir, QStringLiteral("go")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(pauses.taken(), QList<int> { 2000 });
    // The first connection's end was judged with the whole message acknowledged, and sent once
    // more, whole, by the second.
    QVERIFY2(log.contains(QStringLiteral("The server reset the connection without a reply")),
             qPrintable(log.texts().join(QLatin1Char('\n'))));
    const QJsonObject state = stalling.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 1);
    QVERIFY(!log.contains(QStringLiteral("not sent again")));
}

void TestEmailSenderLinkEnd::tlsCloseLeavesTheServiceUsable_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QList<int>>("expectedPauses");
    // A close right after the EHLO reply: the next attempt gets through.
    QTest::newRow("after the EHLO reply") << "ehlo" << 2 << QList<int> { 2000 };
    // A close right after the 250 to the message: it was delivered, once.
    QTest::newRow("after the 250 to the message") << "accepted" << 1 << QList<int>();
}

void TestEmailSenderLinkEnd::tlsCloseLeavesTheServiceUsable()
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

QTEST_MAIN(TestEmailSenderLinkEnd)
#include "tst_emailsender_linkend.moc"
