// The SMTP client against loopback servers (tests/mail/smtp_peer.py) whose link ends at every step
// of the conversation, over TLS and plain TCP, and the next mail after it; a reply lost after the
// whole message; an orderly end after it, watched for a reset for a grace only; a cancel while the
// server's side has not acknowledged the message; replies that disagree or that nobody asked for.
#include "asyncsmtpclient.h"
#include "logcapture.h"
#include "mailpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/sockios.h>
#include <sys/ioctl.h>

class TestSmtpLinkEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lostReplyAfterTheWholeMessage();
    void orderlyEndIsWatchedForAGraceOnly_data();
    void orderlyEndIsWatchedForAGraceOnly();
    void serverClosesAtEveryStep_data();
    void serverClosesAtEveryStep();
    void cancelBeforeTheMessageIsAcknowledged_data();
    void cancelBeforeTheMessageIsAcknowledged();
    void misleadingReplies_data();
    void misleadingReplies();

private:
    TestCertificates m_certs;
};

void TestSmtpLinkEnd::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(m_certs.make());
}

void TestSmtpLinkEnd::lostReplyAfterTheWholeMessage()
{
    // The server reads everything and never answers: the mail may have been delivered.
    QTemporaryDir dir;
    PeerProcess silent;
    QVERIFY(silent.start({ QStringLiteral("slow"), dir.path(), QStringLiteral("65536"), QStringLiteral("1"),
                           QStringLiteral("--no-reply") },
                         dir.path()));
    SmtpConfig config = m_certs.accountFor(silent, false);
    config.dataAckTimeoutMs = 1500;
    AsyncSmtpClient client;
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(config, QStringLiteral("parent@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 60000);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Timeout in state: 18"));
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Unconfirmed);
    QCOMPARE(silent.slowState().value(QStringLiteral("messages")).toInt(), 1);
}

void TestSmtpLinkEnd::orderlyEndIsWatchedForAGraceOnly_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("stallAt");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<int>("graceMs"); // 0: the account's own
    QTest::addColumn<int>("replyWaitMs"); // 0: the account's own
    QTest::addColumn<bool>("mayHaveArrived");
    // With the account's wait for the reply (ten minutes, as a mail in the background has it), the
    // server ends its side of the link without a reply once its kernel has acknowledged the whole
    // message. Its program either read all of it (a process that dies after reading it ends so) and
    // closes in order: no reset follows, and the grace, shortened here, tells "may still arrive";
    // or it stopped after 8 KB and closes with the rest unread 5 s after its FIN, a reset within
    // the account's own grace: a failed attempt.
    QTest::newRow("plain, FIN after the whole message") << false << "end"
                                                        << "half-close" << 0 << 2000 << 0 << true;
    QTest::newRow("TLS, close_notify and FIN after the whole message")
        << true << "end"
        << "half-close" << 0 << 2000 << 0 << true;
    QTest::newRow("TLS, FIN without close_notify after the whole message") << true << "end"
                                                                           << "fin" << 0 << 2000 << 0 << true;
    QTest::newRow("plain, FIN, reset 5 s later") << false << "8192"
                                                 << "half-close" << 5000 << 0 << 0 << false;
    QTest::newRow("TLS, close_notify and FIN, reset 5 s later") << true << "8192"
                                                                << "half-close" << 5000 << 0 << 0 << false;
    // A reply's wait of 6 s, as the operator's mail has a command's: the FIN comes once the wait has
    // begun, with less of it left than the account's grace (30 s). The watch ends with the wait.
    QTest::newRow("plain, FIN with less of the reply's wait left than the grace")
        << false << "end"
        << "half-close" << 0 << 0 << 6000 << true;
}

void TestSmtpLinkEnd::orderlyEndIsWatchedForAGraceOnly()
{
    QFETCH(bool, tls);
    QFETCH(QString, stallAt);
    QFETCH(QString, end);
    QFETCH(int, endMs);
    QFETCH(int, graceMs);
    QFETCH(int, replyWaitMs);
    QFETCH(bool, mayHaveArrived);
    // Where the server stops part-way, or the reply's wait is short, it ends the link once this side
    // has seen all of the message acknowledged.
    const bool partWay = stallAt != QLatin1String("end");
    const bool endOnGo = partWay || replyWaitMs;
    QTemporaryDir dir;
    PeerProcess peer;
    QStringList arguments { QStringLiteral("slow"),        dir.path(),
                            QString::number(1 << 20),      QStringLiteral("0"),
                            QStringLiteral("--stall-at"),  stallAt,
                            QStringLiteral("--stall-end"), end,
                            QStringLiteral("--end-ms"),    QString::number(endMs) };
    if (endOnGo)
        arguments << QStringLiteral("--end-on-go");
    if (tls)
        arguments << m_certs.serverArguments();
    QVERIFY(peer.start(arguments, dir.path()));
    SmtpConfig config = m_certs.accountFor(peer, tls);
    QCOMPARE(config.dataAckTimeoutMs, 600000);
    if (graceMs)
        config.linkEndGraceMs = graceMs;
    if (replyWaitMs)
        config.dataAckTimeoutMs = replyWaitMs;
    LogCapture log;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment {
            randomBytes(40 * 1024, 11), QStringLiteral("r.pdf"), QStringLiteral("application/pdf"), {} } });
    QElapsedTimer sinceEnd;
    if (endOnGo) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply")), 60000);
        QFile go(dir.filePath(QStringLiteral("go")));
        sinceEnd.start();
        QVERIFY(go.open(QIODevice::WriteOnly));
    }
    // Far less than the reply's wait.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 60000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(client.failure(),
             mayHaveArrived ? AsyncSmtpClient::Failure::Unconfirmed : AsyncSmtpClient::Failure::Retryable);
    const QString logged = log.texts().join(QLatin1Char('\n'));
    if (replyWaitMs) {
        // Watched for what was left of the reply's wait, which had begun before the end: the outcome
        // comes when that wait ends, well before the grace would have (30 s after the end).
        QVERIFY2(sinceEnd.elapsed() < 20000, qPrintable(QString::number(sinceEnd.elapsed())));
        static const QRegularExpression watched(
            QStringLiteral("watching the connection for a reset for up to ([0-9.]+) s"));
        const QRegularExpressionMatch match = watched.match(logged);
        QVERIFY2(match.hasMatch(), qPrintable(logged));
        // What is left may exceed the wait by a coarse timer's margin (5 %).
        const double watchedMs = match.captured(1).toDouble() * 1000;
        QVERIFY2(watchedMs > 0 && watchedMs <= replyWaitMs * 1.05, qPrintable(match.captured(0)));
    } else {
        // The end was watched with the whole message acknowledged, for the grace.
        QVERIFY2(log.contains(QStringLiteral("watching the connection for a reset for up to %1 s")
                                  .arg((graceMs ? graceMs : 30000) / 1000)),
                 qPrintable(logged));
    }
    QCOMPARE(log.contains(QStringLiteral("The server reset the connection without a reply")),
             !mayHaveArrived);
    QVERIFY(peer.slowState().value(QStringLiteral("stalled")).toBool());
}

void TestSmtpLinkEnd::serverClosesAtEveryStep_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");
    // The close comes in the same segment as the reply before it, and over TLS with its
    // close_notify: the socket may read it while the client writes its next command.
    const QList<QPair<QString, QString>> steps {
        { "handshake", "retry" },
        { "greeting", "retry" },
        { "ehlo", "retry" },
        { "auth", "retry" },
        { "user", "retry" },
        { "pass", "retry" },
        { "mail", "retry" },
        { "rcpt", "retry" },
        { "data", "retry" },
        { "body", "retry" },
        { "message", "may still arrive" },
        { "accepted", "delivered" },
        { "quit", "delivered" },
    };
    for (const bool tls : { true, false }) {
        for (const auto &step : steps) {
            if (!tls && step.first == QLatin1String("handshake"))
                continue;
            QTest::addRow("%s, after %s", tls ? "TLS" : "plain", qPrintable(step.first))
                << tls << step.first << step.second;
        }
    }
}

void TestSmtpLinkEnd::serverClosesAtEveryStep()
{
    QFETCH(bool, tls);
    QFETCH(QString, step);
    QFETCH(QString, expected);
    // The first connection ends after the step; the next one runs to its end. The message is small
    // but for the close in its body: there a report of some 200 KB, under the socket's low-water
    // mark, so that its end marker is handed to the socket at once, while the server's small
    // receive buffer keeps most of it from being acknowledged.
    QTemporaryDir dir;
    PeerProcess peer;
    QStringList arguments { QStringLiteral("slow"),       dir.path(),
                            QString::number(1 << 20),     QStringLiteral("0"),
                            QStringLiteral("--rcvbuf"),   QStringLiteral("16384"),
                            QStringLiteral("--close-at"), step };
    if (tls)
        arguments << m_certs.serverArguments();
    QVERIFY(peer.start(arguments, dir.path()));
    SmtpConfig config = m_certs.accountFor(peer, tls);
    // Longer than the waits below: a client left waiting shows as no signal at all. The close after
    // the whole message is watched for a reset until the reply's wait ends, which is short.
    config.commandTimeoutMs = 600000;
    config.dataAckTimeoutMs = 2000;
    static const QByteArray report = randomBytes(150 * 1024, 5);
    const QByteArray pdf = step == QLatin1String("body") ? report : report.left(1024);

    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("first"), QStringLiteral("<p>x</p>"),
        { MailAttachment { pdf, QStringLiteral("r.pdf"), QStringLiteral("application/pdf"), {} } });
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 60000);
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
    if (expected == QLatin1String("delivered")) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QCOMPARE(finished.count(), 1);
    } else {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(errors.count(), 1);
        const QString message = errors.at(0).at(0).toString();
        QVERIFY2(!message.startsWith(QLatin1String("Timeout")) && message != QLatin1String("Client is busy"),
                 qPrintable(message));
        QCOMPARE(client.failure(),
                 expected == QLatin1String("retry") ? AsyncSmtpClient::Failure::Retryable
                                                    : AsyncSmtpClient::Failure::Unconfirmed);
    }

    // The next mail starts clean and is delivered.
    client.sendMail(config, QStringLiteral("parent@example.test"), QStringLiteral("second"),
                    QStringLiteral("<p>y</p>"), QList<MailAttachment>());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 1, 60000);
    QVERIFY2(errors.count() <= 1 && finished.count() == (expected == QLatin1String("delivered") ? 2 : 1),
             qPrintable(errors.value(errors.count() - 1).value(0).toString()));
    const QJsonObject state = peer.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 2);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), expected == QLatin1String("delivered") ? 2 : 1);
}

void TestSmtpLinkEnd::cancelBeforeTheMessageIsAcknowledged_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("inTheSocket");
    // The server stops reading after 8 KB of a report of some 200 KB: the end marker has been
    // handed to the socket, but sits in its own buffers (a small kernel send buffer keeps it
    // there) or in the kernel's queue, never acknowledged.
    for (const bool tls : { false, true }) {
        QTest::addRow("%s, the end still in the socket's buffers", tls ? "TLS" : "plain") << tls << true;
        QTest::addRow("%s, the end unacknowledged in the kernel", tls ? "TLS" : "plain") << tls << false;
    }
}

void TestSmtpLinkEnd::cancelBeforeTheMessageIsAcknowledged()
{
    QFETCH(bool, tls);
    QFETCH(bool, inTheSocket);
    QTemporaryDir dir;
    PeerProcess stalling;
    QStringList arguments { QStringLiteral("slow"),       dir.path(),
                            QString::number(1 << 20),     QStringLiteral("0"),
                            QStringLiteral("--rcvbuf"),   QStringLiteral("16384"),
                            QStringLiteral("--stall-at"), QStringLiteral("8192") };
    if (tls)
        arguments << m_certs.serverArguments();
    QVERIFY(stalling.start(arguments, dir.path()));
    SmtpConfig config = m_certs.accountFor(stalling, tls);

    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment {
            randomBytes(150 * 1024, 7), QStringLiteral("r.pdf"), QStringLiteral("application/pdf"), {} } });
    auto *socket = client.findChild<QAbstractSocket *>();
    QVERIFY(socket);
    if (inTheSocket)
        connect(socket, &QAbstractSocket::connected, this,
                [socket] { socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096); });
    auto socketHolds = [socket] {
        const auto *ssl = qobject_cast<const QSslSocket *>(socket);
        return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(client.currentState(), int(AsyncSmtpClient::AwaitDataAck), 30000);
    if (inTheSocket) {
        QVERIFY(socketHolds() > 0);
    } else {
        // Everything has gone to the kernel, whose queue the stalled server does not drain.
        QTRY_COMPARE_WITH_TIMEOUT(socketHolds(), qint64(0), 30000);
        int unacknowledged = 0;
        QCOMPARE(::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &unacknowledged), 0);
        QVERIFY(unacknowledged > 0);
    }
    client.abort();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Aborted by user"));
    // A cancel, and nothing that may still arrive: another attempt would be the only copy.
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Retryable);
    QCOMPARE(stalling.slowState().value(QStringLiteral("messages")).toInt(), 0);
}

void TestSmtpLinkEnd::misleadingReplies_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");
    // The command lines the server received before the client gave up.
    QTest::addColumn<int>("lines");
    for (const bool tls : { false, true }) {
        const char *transport = tls ? "TLS" : "plain";
        // Judged by the first line: a refusal whose last line reads 250 is no acceptance.
        QTest::addRow("%s, the message refused above a line of 250", transport)
            << tls << "accepted"
            << "550-5.7.1 rejected as spam\r\n250 2.0.0 ok\r\n"
            << "Message rejected by server" << 7;
        QTest::addRow("%s, EHLO refused above a line of 250", transport)
            << tls << "ehlo"
            << "550-slow.test\r\n250 AUTH LOGIN\r\n"
            << "EHLO failed" << 1;
        // A reply nobody asked for, in the greeting's packet, never answers a later command: the
        // client sends nothing, least of all the name and the password.
        QTest::addRow("%s, a second reply with the greeting", transport) << tls << "greeting"
                                                                         << "220 go\r\n250 fake\r\n"
                                                                         << "Unexpected server reply" << 0;
        QTest::addRow("%s, the prompts for the name and the password with the greeting", transport)
            << tls << "greeting"
            << "220 go\r\n250 fake\r\n334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n"
            << "Unexpected server reply" << 0;
    }
}

void TestSmtpLinkEnd::misleadingReplies()
{
    QFETCH(bool, tls);
    QFETCH(QString, step);
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QFETCH(int, lines);
    QTemporaryDir dir;
    PeerProcess peer;
    QStringList arguments { QStringLiteral("slow"),
                            dir.path(),
                            QString::number(1 << 20),
                            QStringLiteral("0"),
                            QStringLiteral("--reply"),
                            step,
                            reply };
    if (tls)
        arguments << m_certs.serverArguments();
    QVERIFY(peer.start(arguments, dir.path()));
    SmtpConfig config = m_certs.accountFor(peer, tls);

    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(config, QStringLiteral("parent@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 30000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), expected);
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Retryable);
    // Once the server has seen the connection end, it has read every line the client sent.
    QTRY_COMPARE_WITH_TIMEOUT(peer.slowState().value(QStringLiteral("ended")).toInt(), 1, 30000);
    const QJsonArray received = peer.slowState().value(QStringLiteral("lines")).toArray().at(0).toArray();
    QVERIFY2(received.size() == lines, QJsonDocument(received).toJson().constData());
}

QTEST_GUILESS_MAIN(TestSmtpLinkEnd)
#include "tst_smtplinkend.moc"
