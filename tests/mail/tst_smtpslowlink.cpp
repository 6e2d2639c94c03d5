// The SMTP client and slow readers on loopback (tests/mail/smtp_peer.py): the data time-out covers
// the pauses between bytes leaving, not the whole upload; the wait for the reply to the message
// starts once all of it has left and the server's side has acknowledged it, over TLS and plain TCP.
#include "asyncsmtpclient.h"
#include "mailpeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

class TestSmtpSlowLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void slowReaderOutlastsTheDataTimeout();
    void slowLinkWaitsForTheFinalReply_data();
    void slowLinkWaitsForTheFinalReply();

private:
    TestCertificates m_certs;
};

void TestSmtpSlowLink::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(m_certs.make());
}

void TestSmtpSlowLink::slowReaderOutlastsTheDataTimeout()
{
    // The peer reads at most 16 KiB every 30 ms, so the 4 MB message takes well over the 4 s
    // data time-out, which only has to cover the pauses between bytes leaving.
    QTemporaryDir dir;
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QString::number(16 * 1024), QStringLiteral("30"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384") },
                       dir.path()));
    SmtpConfig config = m_certs.accountFor(slow, false);
    config.dataTimeoutMs = 4000;
    const QByteArray video = randomBytes(3 * 1024 * 1024, 3);

    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment { video, QStringLiteral("v.avi"), QStringLiteral("video/x-msvideo"), {} } });
    auto *socket = client.findChild<QAbstractSocket *>();
    QVERIFY(socket);
    // A small kernel send buffer, so that the message leaves the client at the reader's pace.
    connect(socket, &QAbstractSocket::connected, this,
            [socket] { socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 32 * 1024); });
    qint64 mostQueued = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 firstWrite = -1;
    qint64 lastWrite = -1;
    connect(socket, &QIODevice::bytesWritten, this, [&] {
        mostQueued = qMax(mostQueued, socket->bytesToWrite());
        if (client.currentState() == AsyncSmtpClient::SendingBody) {
            lastWrite = clock.elapsed();
            if (firstWrite < 0)
                firstWrite = lastWrite;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 120000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QVERIFY2(lastWrite - firstWrite > config.dataTimeoutMs,
             qPrintable(QString::number(lastWrite - firstWrite)));
    // Written as the socket drains: never more than a few slices wait in the socket's buffer.
    QVERIFY2(mostQueued <= 512 * 1024, qPrintable(QString::number(mostQueued)));
    const QJsonArray received = slow.slowState().value(QStringLiteral("received")).toArray();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.at(0).toDouble() > video.size() * 4.0 / 3);
}

void TestSmtpSlowLink::slowLinkWaitsForTheFinalReply_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("receiveBuffer");
    QTest::addColumn<int>("finalReplyMs");
    // The server's buffers take the message at once; the server reads it for seconds before it
    // answers, so the reply may take long once everything has left.
    QTest::newRow("plain, the server's buffers hold the message") << false << 0 << 60000;
    QTest::newRow("TLS, the server's buffers hold the message") << true << 0 << 60000;
    // A small server buffer keeps most of the message on this side; the wait for the reply only
    // starts when all of it has left, and restarts while it leaves.
    QTest::newRow("plain, the message leaves at the reader's pace") << false << 16384 << 6000;
    QTest::newRow("TLS, the message leaves at the reader's pace") << true << 16384 << 6000;
}

void TestSmtpSlowLink::slowLinkWaitsForTheFinalReply()
{
    QFETCH(bool, tls);
    QFETCH(int, receiveBuffer);
    QFETCH(int, finalReplyMs);
    // A reader taking 32 KB/s and a message of about 250 KB: some 8 s of reading, while every
    // time-out is scaled down, the old fixed wait for the reply (a command's) to 3 s. On loopback
    // the reader's window opens in steps of 64 KB, 2 s apart: the wait while bytes leave is 10 s.
    // Every time-out still leaves the reader seconds to spare on a busy machine.
    QTemporaryDir dir;
    PeerProcess slow;
    QStringList arguments { QStringLiteral("slow"), dir.path(), QStringLiteral("8192"),
                            QStringLiteral("250") };
    if (receiveBuffer)
        arguments << QStringLiteral("--rcvbuf") << QString::number(receiveBuffer);
    if (tls)
        arguments << m_certs.serverArguments();
    QVERIFY(slow.start(arguments, dir.path()));
    SmtpConfig config = m_certs.accountFor(slow, tls);
    config.commandTimeoutMs = 3000;
    config.dataTimeoutMs = 10000;
    config.dataAckTimeoutMs = finalReplyMs;

    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    const QByteArray pdf = randomBytes(180 * 1024, 4);
    QElapsedTimer clock;
    clock.start();
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment { pdf, QStringLiteral("r.pdf"), QStringLiteral("application/pdf"), {} } });
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 120000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QCOMPARE(finished.count(), 1);
    // The reader did take its time, well over the old reply wait.
    QVERIFY2(clock.elapsed() > 2 * config.commandTimeoutMs, qPrintable(QString::number(clock.elapsed())));
    const QJsonObject state = slow.slowState();
    QCOMPARE(state.value(QStringLiteral("connections")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSmtpSlowLink)
#include "tst_smtpslowlink.moc"
