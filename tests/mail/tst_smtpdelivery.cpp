// Mails delivered over TLS with AUTH LOGIN to Debian's aiosmtpd on loopback, parsed back by
// Python's email package; an untrusted certificate; an attachment file cut while it is sent, and one
// streamed from its file. Slow readers are tst_smtpslowlink's, and how the client judges the end of
// a link is tst_smtplinkend's.
#include "asyncsmtpclient.h"
#include "logcapture.h"
#include "mailpeer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

// gcc names AddressSanitizer with a macro, clang (the sanitizer trees' compiler) as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define MAIL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAIL_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MAIL_TEST_ADDRESS_SANITIZER
#define MAIL_TEST_ADDRESS_SANITIZER 0
#endif

namespace {

// The AUTH LOGIN password, shared by the server started in initTestCase and by tlsConfig;
// deliversAndParsesBack checks that no captured log line holds it, either as text or in base64.
const QString password = QStringLiteral("loopback-only-secret");
// Serves as the login name, the envelope sender and the header sender all at once, so that one
// value can be compared against the server's logins, mail_from and from_address fields.
const QString mailbox = QStringLiteral("device@oculane.test");

// Returns an empty array when the file cannot be opened, so a missing part file compares as empty
// rather than failing the test on its own.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Peak and current resident size of this process, from /proc/self/status, in bytes.
qint64 statusBytes(const char *field)
{
    // Linux only; the "-1" results mean the field or the file was not there, and a later
    // subtraction would then be meaningless.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field passed in includes its colon, so "VmRSS:" cannot match another line that merely
    // starts with "VmRSS". For "VmHWM:\t  20480 kB" the rest is trimmed to "20480 kB", and its
    // first word, 20480, is scaled from kB to 20971520 bytes.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

// Runs one TLS server for the whole case, which the delivery rows share, and starts separate
// plain-text peers for the two attachment-file tests.
class TestSmtpDelivery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deliversAndParsesBack_data();
    void deliversAndParsesBack();
    void untrustedCertificateRefused();
    void attachmentCutWhileSentIsNotEnded();
    void largeAttachmentStreamedFromItsFile();

private:
    SmtpConfig tlsConfig() const;
    QJsonObject waitForMail(int number) const;

    // Holds the certs and mails subdirectories; the server writes each received mail and its
    // decoded parts under mails.
    QTemporaryDir m_dir;
    QString m_ca;
    // Started once in initTestCase and reused by every delivery row and by the certificate test;
    // tlsConfig reads its port.
    std::unique_ptr<PeerProcess> m_server;
    // The index of the next mail-N.json that the shared server should write. Only
    // deliversAndParsesBack advances it, once per row, because the refused-certificate test never
    // gets a mail stored.
    int m_mails = 0;
};

void TestSmtpDelivery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QSslSocket::supportsSsl());
    const QString certs = m_dir.filePath(QStringLiteral("certs"));
    const QString mails = m_dir.filePath(QStringLiteral("mails"));
    QVERIFY(QDir().mkpath(certs) && QDir().mkpath(mails));
    // The server is given server.pem and its key, and the client trusts ca.pem. That split is what
    // lets untrustedCertificateRefused fail just by dropping the CA file.
    QVERIFY(makeTestCertificates(certs));
    m_ca = certs + QStringLiteral("/ca.pem");
    m_server = std::make_unique<PeerProcess>();
    QVERIFY(
        m_server->start({ QStringLiteral("serve"), mails, password, QStringLiteral("--tls"),
                          certs + QStringLiteral("/server.pem"), certs + QStringLiteral("/server-key.pem") },
                        mails));
}

// A TLS configuration aimed at the shared server, trusting only the generated CA. Tests copy it
// and override the port, TLS or sender name as needed.
SmtpConfig TestSmtpDelivery::tlsConfig() const
{
    SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = m_server->port();
    config.useSsl = true;
    config.caFile = m_ca;
    config.username = mailbox;
    config.password = password;
    config.fromAddress = mailbox;
    config.fromName = QStringLiteral("Oculane Device");
    return config;
}

// Polls every 20 ms, letting events run, for up to 30 s. If the file never shows up, parsing empty
// bytes gives an empty object, and the caller's isEmpty check reports that.
QJsonObject TestSmtpDelivery::waitForMail(int number) const
{
    const QString path = m_dir.filePath(QStringLiteral("mails/mail-%1.json").arg(number));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < 30000)
        QTest::qWait(20);
    return QJsonDocument::fromJson(readAll(path)).object();
}

void TestSmtpDelivery::deliversAndParsesBack_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QByteArray>("expectedHtml");
    QTest::addColumn<QList<MailAttachment>>("attachments");
    QTest::addColumn<bool>("singleForm");

    // A PDF header and trailer around 120000 random bytes, large enough that its base64 runs over
    // many lines.
    const QByteArray pdf = "%PDF-1.4\n" + randomBytes(120000, 1) + "\n%%EOF\n";
    // Just over 1 MiB, so one row carries more than a megabyte of attachment.
    const QByteArray video = "RIFF" + randomBytes(1024 * 1024 + 7, 2);
    const QString report = QStringLiteral("<html>\n<body>\n<p>Right eye: -1.25</p>\n</body>\n</html>\n");
    // The LF line ends of the input are expected back as CRLF once the server has decoded the HTML
    // part.
    const QByteArray reportCrLf = "<html>\r\n<body>\r\n<p>Right eye: -1.25</p>\r\n</body>\r\n</html>\r\n";

    QTest::newRow("HTML only") << "Oculane Device"
                               << "Oculane Vision Screening Report - Test User" << report << reportCrLf
                               << QList<MailAttachment>() << false;
    QTest::newRow("HTML and PDF") << "Oculane Device"
                                  << "Report" << report << reportCrLf
                                  << QList<MailAttachment> { { pdf,
                                                               QStringLiteral(
                                                                   "TestUser_Male_20150307_202612110904.pdf"),
                                                               QStringLiteral("application/pdf"),
                                                               {} } }
                                  << false;
    QTest::newRow("HTML, PDF and video")
        << "Oculane Device"
        << "Report" << report << reportCrLf
        << QList<MailAttachment> { { pdf,
                                     QStringLiteral("TestUser_Male_20150307_202612110904.pdf"),
                                     QStringLiteral("application/pdf"),
                                     {} },
                                   { video,
                                     QStringLiteral("TestUser_Male_20150307_202612110904.avi"),
                                     QStringLiteral("video/x-msvideo"),
                                     {} } }
        << false;
    QTest::newRow("single attachment form")
        << "Oculane Device"
        << "Report" << report << reportCrLf
        << QList<MailAttachment> { { video,
                                     QStringLiteral("clip.mp4"),
                                     QStringLiteral("application/octet-stream"),
                                     {} } }
        << true;
    QTest::newRow("non-ASCII names and subject")
        << QStringLiteral("设备 Gerät, \"Ñ\"") << QStringLiteral("Oculane 视力筛查报告 - 张伟 Müller")
        << QStringLiteral("<p>张伟</p>") << QByteArray("<p>\xe5\xbc\xa0\xe4\xbc\x9f</p>")
        << QList<MailAttachment> { { pdf,
                                     QStringLiteral("张伟_Female_20150307_202612110904.pdf"),
                                     QStringLiteral("application/pdf"),
                                     {} } }
        << false;
    // A comma and double quotes in the display name, and a subject shaped like an encoded word;
    // both must come back exactly as given.
    QTest::newRow("quoted ASCII display name")
        << "Lab, Room 2 \"East\""
        << "a=?b?= c"
        << "<p>x</p>" << QByteArray("<p>x</p>") << QList<MailAttachment>() << false;
    const QString longLine = QStringLiteral("<p>") + QString(3000, QLatin1Char('a')) + QStringLiteral("</p>");
    QTest::newRow("HTML line of 3000 characters, dots, spaces and equals signs")
        << "Oculane Device"
        << "Report" << longLine + QStringLiteral("\n.\n..start\ntrailing  \ncr\rcrlf\r\n=3D= \t\n.")
        << longLine.toUtf8() + "\r\n.\r\n..start\r\ntrailing  \r\ncr\r\ncrlf\r\n=3D= \t\r\n."
        << QList<MailAttachment> { { QByteArray(),
                                     QStringLiteral("empty.bin"),
                                     QStringLiteral("application/octet-stream"),
                                     {} } }
        << false;
}

void TestSmtpDelivery::deliversAndParsesBack()
{
    QFETCH(QString, fromName);
    QFETCH(QString, subject);
    QFETCH(QString, html);
    QFETCH(QByteArray, expectedHtml);
    QFETCH(QList<MailAttachment>, attachments);
    QFETCH(bool, singleForm);

    LogCapture log;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    SmtpConfig config = tlsConfig();
    config.fromName = fromName;
    const QString recipient = QStringLiteral("parent@example.test");
    // The single form takes only data and a file name, so its part is expected as
    // application/octet-stream whatever content type the row gives.
    if (singleForm)
        client.sendMail(config, recipient, subject, html, attachments.at(0).data, attachments.at(0).fileName);
    else
        client.sendMail(config, recipient, subject, html, attachments);
    // Waits for either signal, so a failure ends the wait at once instead of running into the
    // timeout; the first error's text becomes the failure message.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 60000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QCOMPARE(finished.count(), 1);

    const QJsonObject mail = waitForMail(m_mails++);
    QVERIFY(!mail.isEmpty());
    // The server's logins list can grow across mails, so only its last entry, the login for this
    // mail, is compared.
    QCOMPARE(mail.value(QStringLiteral("logins")).toArray().last().toString(), mailbox);
    QCOMPARE(mail.value(QStringLiteral("mail_from")).toString(), mailbox);
    QCOMPARE(mail.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray { recipient });
    const QString ehlo = mail.value(QStringLiteral("ehlo")).toString();
    // The EHLO argument has to be a single non-empty word.
    QVERIFY2(!ehlo.isEmpty() && !ehlo.contains(QLatin1Char(' ')), qPrintable(ehlo));
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(), subject);
    QCOMPARE(mail.value(QStringLiteral("from_name")).toString(), fromName);
    QCOMPARE(mail.value(QStringLiteral("from_address")).toString(), mailbox);
    QCOMPARE(mail.value(QStringLiteral("to")).toString(), recipient);
    QCOMPARE(mail.value(QStringLiteral("defects")).toArray(), QJsonArray());
    // The server reports the longest line and the count of bare LFs from the raw message, so these
    // checks cover the wire format, not just what was decoded.
    QVERIFY(mail.value(QStringLiteral("longest_line")).toInt() <= 998);
    QCOMPARE(mail.value(QStringLiteral("bare_lf")).toInt(), 0);

    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    // The HTML part always comes first, followed by one part for each attachment in the order they
    // were given.
    QCOMPARE(parts.size(), 1 + attachments.size());
    const QJsonObject htmlPart = parts.at(0).toObject();
    QCOMPARE(htmlPart.value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
    QCOMPARE(htmlPart.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    QCOMPARE(
        readAll(m_dir.filePath(QStringLiteral("mails/") + htmlPart.value(QStringLiteral("file")).toString())),
        expectedHtml);
    for (int i = 0; i < attachments.size(); ++i) {
        const QJsonObject part = parts.at(i + 1).toObject();
        const QString type
            = singleForm ? QStringLiteral("application/octet-stream") : attachments.at(i).contentType;
        QCOMPARE(part.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(part.value(QStringLiteral("filename")).toString(), attachments.at(i).fileName);
        QCOMPARE(part.value(QStringLiteral("encoding")).toString(), QStringLiteral("base64"));
        QVERIFY(
            readAll(m_dir.filePath(QStringLiteral("mails/") + part.value(QStringLiteral("file")).toString()))
            == attachments.at(i).data);
    }

    // AUTH LOGIN sends the password in base64 by itself, so that form is searched for along with
    // the plain text.
    const QString encoded = QString::fromLatin1(password.toUtf8().toBase64());
    for (const QString &line : log.texts())
        QVERIFY2(!line.contains(password) && !line.contains(encoded), qPrintable(line));
}

void TestSmtpDelivery::untrustedCertificateRefused()
{
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    SmtpConfig config = tlsConfig();
    config.caFile.clear(); // only the system's authorities, which never signed the test server
    client.sendMail(config, QStringLiteral("parent@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    // Only an error is expected; finished must never fire, and the client must be back in Idle so
    // it can be used again.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    const QString message = errors.at(0).at(0).toString();
    // The wording after the prefix comes from the TLS library, so any of several phrasings about
    // the issuer or self-signing is accepted.
    QVERIFY2(message.startsWith(QLatin1String("Server certificate not accepted: ")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("issuer")) || message.contains(QLatin1String("self signed"))
                 || message.contains(QLatin1String("local issuer")),
             qPrintable(message));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
}

void TestSmtpDelivery::attachmentCutWhileSentIsNotEnded()
{
    // The recording is cut to 2 MB once the server has 512 KB of the message, while this side has
    // read well under 1 MB of it (a reader of 1.6 MB/s and small buffers on both sides): the
    // message must end without its end marker, so that the server throws it away.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4 MiB of random data, twice the length the peer cuts the file to, so the cut always
        // loses data the client has not read yet.
        QVERIFY(file.write(randomBytes(4 * 1024 * 1024, 6)) == 4 * 1024 * 1024);
    }
    PeerProcess slow;
    QVERIFY(slow.start({ QStringLiteral("slow"), dir.path(), QString::number(16 * 1024), QStringLiteral("30"),
                         QStringLiteral("--rcvbuf"), QStringLiteral("16384"), QStringLiteral("--truncate"),
                         path, QString::number(512 * 1024), QString::number(2 * 1024 * 1024) },
                       dir.path()));
    SmtpConfig config = tlsConfig();
    config.port = slow.port();
    // The slow peer speaks plain SMTP, so the password can only be sent if plain auth is allowed
    // explicitly.
    config.useSsl = false;
    config.allowPlainAuth = true;

    LogCapture log;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment { {}, QStringLiteral("recording.avi"), QStringLiteral("video/x-msvideo"), path } });
    // The socket is looked up as a child of the client right after sendMail. The option is set on
    // connected, before any data goes out, with the handler in place before control returns to the
    // event loop.
    auto *socket = client.findChild<QAbstractSocket *>();
    QVERIFY(socket);
    connect(socket, &QAbstractSocket::connected, this,
            [socket] { socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 32 * 1024); });
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 120000);
    QCOMPARE(finished.count(), 0);
    // The text must be exactly this one, not a generic socket error, which shows the client
    // noticed the file was shorter than it had started to send.
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Attachment file changed while sending"));
    // Another attempt would send the shortened file as if it were the recording.
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Refused);
    // The client both logs a warning and reports an error for the same event.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Attachment file ended early")));
    // The server saw the connection end inside the data: no message, nothing accepted.
    const QJsonObject state = slow.slowState();
    // truncated confirms the peer really did cut the file; the counts of zero show that the broken
    // DATA was thrown away and not delivered.
    QVERIFY(state.value(QStringLiteral("truncated")).toBool());
    QCOMPARE(state.value(QStringLiteral("messages")).toInt(), 0);
    QCOMPARE(state.value(QStringLiteral("accepted")).toInt(), 0);
}

void TestSmtpDelivery::largeAttachmentStreamedFromItsFile()
{
    // 96 MB named by its path: read and encoded piece by piece as the socket takes them, so the
    // process grows by a small part of it (the file alone would take more than the bound, file and
    // message some 230 MB).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    // 96 MiB, so the file alone exceeds the 64 MiB growth bound checked below.
    constexpr qint64 size = 96LL * 1024 * 1024;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("RIFF") == 4);
        // After the four RIFF bytes the file is extended without writing anything, so making it
        // costs almost no disk space or memory.
        QVERIFY(file.resize(size)); // sparse: reads back as zeros
    }
    PeerProcess sink;
    QVERIFY(sink.start({ QStringLiteral("slow"), dir.path(), QString::number(1 << 20), QStringLiteral("0") },
                       dir.path()));
    SmtpConfig config = tlsConfig();
    config.port = sink.port();
    config.useSsl = false;
    config.allowPlainAuth = true;

    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(clearRefs.open(QIODevice::WriteOnly));
    // Writing 5 to clear_refs resets the peak resident size, so VmHWM afterwards measures only
    // this send.
    QVERIFY(clearRefs.write("5") == 1); // the peak resident size starts again from here
    clearRefs.close();
    // The baseline is the current resident size right after the reset; the peak read later minus
    // this value gives how much the send grew the process.
    const qint64 before = statusBytes("VmRSS:");
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(
        config, QStringLiteral("parent@example.test"), QStringLiteral("s"), QStringLiteral("<p>x</p>"),
        { MailAttachment { {}, QStringLiteral("recording.avi"), QStringLiteral("video/x-msvideo"), path } });
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 120000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    // For example, a baseline of 40 MiB and a later peak of 70 MiB give 30 MiB, which is within
    // the bound.
    const qint64 grown = statusBytes("VmHWM:") - before;
#if !MAIL_TEST_ADDRESS_SANITIZER
    // AddressSanitizer keeps freed memory in quarantine (256 MB of it): the bound holds only without.
    QVERIFY2(grown < 64LL * 1024 * 1024, qPrintable(QString::number(grown)));
#else
    Q_UNUSED(grown)
#endif
    const QJsonArray received = sink.slowState().value(QStringLiteral("received")).toArray();
    QCOMPARE(received.size(), 1);
    // Base64 alone makes the file 4/3 as large, 134217728 bytes for 100663296, and headers and
    // line breaks come on top, so a full transfer has to be strictly larger.
    QVERIFY(received.at(0).toDouble() > size * 4.0 / 3);
}

// A core application with no GUI is enough to run the event loop that the sockets, QProcess and
// QTRY waits rely on.
QTEST_GUILESS_MAIN(TestSmtpDelivery)
#include "tst_smtpdelivery.moc"
