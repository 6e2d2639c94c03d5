// The SMTP conversation against a scripted peer: framing, every rejection, silence, the end of a
// delivered mail, refused header values, the plain-TCP rules and the sender account.
#include "asyncsmtpclient.h"
#include "logcapture.h"
#include "scriptedsmtpserver.h"
#include "senderaccount.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using Script = QMap<QByteArray, QByteArrayList>;
// Script maps a step name to the chunks the scripted server sends at that step. Q_DECLARE_METATYPE
// lets it be a test data column.
Q_DECLARE_METATYPE(Script)

namespace {

// A configuration for the scripted server, which speaks plain TCP on loopback. TLS is off and
// allowPlainAuth is on; without it the client refuses to send the password (see
// plainAuthRefusedUnlessAllowed). Only rows that expect a silent server lower commandTimeoutMs.
SmtpConfig plainConfig(quint16 port, int commandTimeoutMs = 20000)
{
    SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.useSsl = false;
    config.allowPlainAuth = true;
    config.username = QStringLiteral("device@oculane.test");
    config.password = QStringLiteral("not-a-real-password");
    config.fromAddress = config.username;
    config.fromName = QStringLiteral("Oculane Device");
    config.commandTimeoutMs = commandTimeoutMs;
    return config;
}

// "finished" or the error text of the one signal that ended the send.
QString outcome(const QSignalSpy &finished, const QSignalSpy &errors)
{
    // Exactly one signal must have ended the send. Two signals, both kinds, or none give a count
    // summary that matches no expected value, so a double report fails the comparison.
    if (finished.count() == 1 && errors.isEmpty())
        return QStringLiteral("finished");
    if (errors.count() == 1 && finished.isEmpty())
        return errors.at(0).at(0).toString();
    return QStringLiteral("%1 finished, %2 errors").arg(finished.count()).arg(errors.count());
}

} // namespace

class TestSmtpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void conversation_data();
    void conversation();
    void unsolicitedReplies_data();
    void unsolicitedReplies();
    void refusalKeepsTheServersWords_data();
    void refusalKeepsTheServersWords();
    void ehloNamesTheHostNotTheDisplayName();
    void busyClientReportsAfterReturning();
    void abortWhileIdle();
    void refusedHeaderValues_data();
    void refusedHeaderValues();
    void plainAuthRefusedUnlessAllowed();
    void plainAuthWarnsAtEverySend();
    void unreadableAuthorityFile();
    void clientIsReusableAfterEachEnd();
    void refusedConnection();
    void abortDuringUpload();
    void abortAtEveryStep_data();
    void abortAtEveryStep();
    void senderAccountFromDeployment();
};

void TestSmtpClient::conversation_data()
{
    // Each row lists chunks the server sends at a step in place of its usual reply, each chunk a
    // separate write. SILENT sends nothing and CLOSE drops the connection. An empty script gives
    // the usual conversation.
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("commandTimeoutMs");
    QTest::addColumn<int>("dataAckTimeoutMs");
    QTest::addColumn<QString>("expected");

    // The long time-out, for every step expected to answer.
    const int wait = 20000;
    // Silence ends at the time-out; it is long enough that a loaded machine never trips it early.
    const int silence = 2000;
    QTest::newRow("plain conversation") << Script {} << wait << wait << "finished";
    // The split rows check that the client waits for a whole CRLF-terminated line, and for the
    // last line of a multi-line reply, before it judges a reply.
    QTest::newRow("greeting split over two reads")
        << Script { { "GREETING", { "22", "0 ready\r\n" } } } << wait << wait << "finished";
    QTest::newRow("reply split after CR")
        << Script { { "MAIL", { "250 OK\r", "\n" } } } << wait << wait << "finished";
    QTest::newRow("multi-line EHLO in one read") << Script {
        { "EHLO", { "250-scripted.test\r\n250-SIZE 1000000\r\n250-8BITMIME\r\n250 AUTH LOGIN\r\n" } }
    } << wait << wait << "finished";
    QTest::newRow("multi-line EHLO split between its lines")
        << Script { { "EHLO", { "250-scripted.test\r\n250-SIZE", " 1000000\r\n", "250 AUTH LOGIN\r\n" } } }
        << wait << wait << "finished";
    // 251 is a success code for RCPT as well.
    QTest::newRow("251 recipient forwarded")
        << Script { { "RCPT", { "251 User not local; will forward\r\n" } } } << wait << wait << "finished";
    QTest::newRow("greeting refused")
        << Script { { "GREETING", { "554 go away\r\n" } } } << wait << wait << "Invalid greeting response";
    QTest::newRow("EHLO refused") << Script { { "EHLO", { "502 no\r\n" } } } << wait << wait << "EHLO failed";
    QTest::newRow("AUTH refused") << Script { { "AUTH", { "504 unrecognized\r\n" } } } << wait << wait
                                  << "AUTH LOGIN not supported";
    QTest::newRow("user refused") << Script { { "USER", { "535 no\r\n" } } } << wait << wait
                                  << "Username rejected";
    QTest::newRow("password refused") << Script { { "PASS", { "535 5.7.8 bad credentials\r\n" } } } << wait
                                      << wait << "Authentication failed";
    QTest::newRow("sender refused") << Script { { "MAIL", { "550 no\r\n" } } } << wait << wait
                                    << "MAIL FROM rejected";
    // "2" alone has no three-digit code, so it counts as a refusal.
    QTest::newRow("reply too short") << Script { { "MAIL", { "2\r\n" } } } << wait << wait
                                     << "MAIL FROM rejected";
    QTest::newRow("recipient refused")
        << Script { { "RCPT", { "550 no such user\r\n" } } } << wait << wait << "RCPT TO rejected";
    QTest::newRow("DATA refused") << Script { { "DATA", { "554 no\r\n" } } } << wait << wait
                                  << "DATA command rejected";
    QTest::newRow("message refused") << Script { { "END", { "552 too big\r\n" } } } << wait << wait
                                     << "Message rejected by server";
    // A reply is judged by its first line; one whose lines disagree is never a success.
    QTest::newRow("message refused on the first of two lines")
        << Script { { "END", { "550-5.7.1 rejected as spam\r\n250 2.0.0 ok\r\n" } } } << wait << wait
        << "Message rejected by server";
    QTest::newRow("EHLO refused on the first of two lines")
        << Script { { "EHLO", { "550-scripted.test\r\n250 AUTH LOGIN\r\n" } } } << wait << wait
        << "EHLO failed";
    QTest::newRow("recipient refused on the last of two lines")
        << Script { { "RCPT", { "250-OK\r\n550 no such user\r\n" } } } << wait << wait << "RCPT TO rejected";
    QTest::newRow("password answered by lines of no code")
        << Script { { "PASS", { "235-2.7.0 ok\r\nok\r\n" } } } << wait << wait << "Authentication failed";
    QTest::newRow("multi-line greeting")
        << Script { { "GREETING", { "220-scripted.test\r\n220 ready\r\n" } } } << wait << wait << "finished";
    // By QUIT the message has been accepted. An error reply, silence or a closed connection there
    // still ends in finished; the silent row needs the short command time-out to reach that end.
    QTest::newRow("error reply to QUIT")
        << Script { { "QUIT", { "500 what\r\n" } } } << wait << wait << "finished";
    QTest::newRow("no reply to QUIT") << Script { { "QUIT", { "SILENT" } } } << silence << wait << "finished";
    QTest::newRow("close after 250") << Script { { "QUIT", { "CLOSE" } } } << wait << wait << "finished";
    QTest::newRow("250 then close at once")
        << Script { { "END", { "250 OK\r\n", "CLOSE" } } } << wait << wait << "finished";
    // Silence at the greeting or EHLO ends at the command time-out. The error text carries the
    // state number the client was in.
    QTest::newRow("silent greeting") << Script { { "GREETING", { "SILENT" } } } << silence << wait
                                     << "Timeout in state: 2";
    QTest::newRow("silent EHLO") << Script { { "EHLO", { "SILENT" } } } << silence << wait
                                 << "Timeout in state: 4";
    // The wait for the reply to the message has a time-out of its own: the short one is for it alone.
    QTest::newRow("silent after the message")
        << Script { { "END", { "SILENT" } } } << wait << silence << "Timeout in state: 18";
}

// Each row runs a whole send against a fresh server and client, and waits up to 20 s for either
// signal.
void TestSmtpClient::conversation()
{
    QFETCH(Script, script);
    QFETCH(int, commandTimeoutMs);
    QFETCH(int, dataAckTimeoutMs);
    QFETCH(QString, expected);

    ScriptedSmtpServer server;
    for (auto it = script.cbegin(); it != script.cend(); ++it)
        server.setStep(it.key(), it.value());
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);

    SmtpConfig config = plainConfig(server.port(), commandTimeoutMs);
    config.dataAckTimeoutMs = dataAckTimeoutMs;
    // The body holds a line that starts with a dot, and a small attachment named report.pdf.
    client.sendMail(config, QStringLiteral("someone@example.test"), QStringLiteral("Report"),
                    QStringLiteral("<p>hello</p>\n.hidden dot\n"), QByteArray("PDF"),
                    QStringLiteral("report.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 20000);
    QCOMPARE(outcome(finished, errors), expected);
    // Every end, success or failure, leaves the client idle.
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
    // Only a reply lost after the whole message had left may hide a delivered mail.
    QCOMPARE(client.failure() == AsyncSmtpClient::Failure::Unconfirmed,
             expected == QLatin1String("Timeout in state: 18"));

    // On success the command order is checked: 0 is EHLO, 1 is AUTH LOGIN, 2 and 3 are the encoded
    // name and password, then MAIL, RCPT and DATA.
    if (expected == QLatin1String("finished")) {
        const QByteArrayList commands = server.commands();
        QCOMPARE(commands.count("AUTH LOGIN"), 1);
        QCOMPARE(commands.value(2), QByteArray("ZGV2aWNlQG9jdWxhbmUudGVzdA==")); // device@oculane.test
        QCOMPARE(commands.value(3), QByteArray("bm49RRDqjnQjfQ2lFEMbo66qXD==")); // not-a-real-password
        QCOMPARE(commands.value(4), QByteArray("MAIL FROM:<device@oculane.test>"));
        QCOMPARE(commands.value(5), QByteArray("RCPT TO:<someone@example.test>"));
        QCOMPARE(commands.value(6), QByteArray("DATA"));
        // The message must end with CRLF, a dot and CRLF. The body line that starts with a dot
        // must not appear after a line break unchanged: SMTP dot-stuffing doubles that dot so it
        // cannot be read as the end of the message.
        QVERIFY(server.data().endsWith("\r\n.\r\n"));
        QVERIFY(!server.data().contains("\r\n.hidden"));
    }
}

void TestSmtpClient::refusalKeepsTheServersWords_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("atGreeting");
    // One x and 400 y's, used by the over-long row. The expected words are "550 x" and 195 y's,
    // 200 characters in all, then an ellipsis; the rest of the 405-character reply is dropped.
    const QByteArray longWords = "x" + QByteArray(400, 'y') + "\r\n";
    // A server that allows one connection per address refuses a second one at its greeting.
    QTest::newRow("greeting refused, one connection per address")
        << Script { { "GREETING", { "421 4.7.0 Too many connections from your address\r\n", "CLOSE" } } }
        << "Invalid greeting response"
        << "421 4.7.0 Too many connections from your address" << true;
    QTest::newRow("password refused")
        << Script { { "PASS", { "535 5.7.8 Authentication credentials invalid\r\n" } } }
        << "Authentication failed"
        << "535 5.7.8 Authentication credentials invalid" << false;
    // The lines of a reply in one line; control and format characters (a bell, a right-to-left
    // override, a line separator) are no part of what a box shows.
    QTest::newRow("message refused in two lines with control characters")
        << Script { { "END",
                      { "552-5.3.4 Message\a too \xe2\x80\xae big\r\n552 5.3.4 for\xe2\x80\xa8 this "
                        "server\r\n" } } }
        << "Message rejected by server"
        << "552-5.3.4 Message too big 552 5.3.4 for this server" << false;
    // A NUL is one of them: the words after it are the server's too.
    QTest::newRow("greeting refused with a NUL in its words")
        << Script { { "GREETING", { QByteArrayLiteral("421 4.7.0 before\0after\r\n"), "CLOSE" } } }
        << "Invalid greeting response"
        << "421 4.7.0 before after" << true;
    QTest::newRow("recipient refused in two lines, each with NULs")
        << Script { { "RCPT",
                      { QByteArrayLiteral(
                          "550-5.1.1 no\0 such user\r\n550 5.1.1 \0\0mailbox unavailable\0\r\n") } } }
        << "RCPT TO rejected"
        << "550-5.1.1 no such user 550 5.1.1 mailbox unavailable" << false;
    // As much as a box holds: the start of it, marked as cut.
    QTest::newRow("over-long refusal")
        << Script { { "RCPT", { "550 " + longWords } } } << "RCPT TO rejected"
        << QStringLiteral("550 x") + QString(195, QLatin1Char('y')) + QChar(0x2026) << false;
    // No reply ended these sends: nothing of the server's to tell.
    QTest::newRow("silent greeting") << Script { { "GREETING", { "SILENT" } } } << "Timeout in state: 2"
                                     << QString() << false;
    // A connection closed before any reply ends with a socket error, and there are no server words
    // to keep.
    QTest::newRow("closed at the greeting")
        << Script { { "GREETING", { "CLOSE" } } } << "Socket error: The remote host closed the connection"
        << QString() << false;
    QTest::newRow("delivered") << Script {} << "finished" << QString() << false;
}

// serverReply must hold the server's refusal as one line, or be empty when no reply ended the
// send. refusedAtGreeting must be true only when the greeting itself was refused.
void TestSmtpClient::refusalKeepsTheServersWords()
{
    QFETCH(Script, script);
    QFETCH(QString, expected);
    QFETCH(QString, words);
    QFETCH(bool, atGreeting);
    ScriptedSmtpServer server;
    for (auto it = script.cbegin(); it != script.cend(); ++it)
        server.setStep(it.key(), it.value());
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    // Silence ends at a short time-out; any other step has the usual long one.
    const bool silent = script.value("GREETING").contains("SILENT");
    client.sendMail(plainConfig(server.port(), silent ? 2000 : 20000), QStringLiteral("someone@example.test"),
                    QStringLiteral("Report"), QStringLiteral("<p>hello</p>"), QByteArray(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 20000);
    QCOMPARE(outcome(finished, errors), expected);
    QCOMPARE(client.serverReply(), words);
    QCOMPARE(client.refusedAtGreeting(), atGreeting);
    // Rows without words end here. The others also check that a new send clears what the refusal
    // left.
    if (words.isEmpty())
        return;
    // The next send starts without them.
    ScriptedSmtpServer good;
    client.sendMail(plainConfig(good.port()), QStringLiteral("someone@example.test"),
                    QStringLiteral("Report"), QStringLiteral("<p>hello</p>"), QByteArray(), QString());
    // A total above 1 means the second send has ended too.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 1, 20000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(client.serverReply(), QString());
    QVERIFY(!client.refusedAtGreeting());
}

void TestSmtpClient::unsolicitedReplies_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("expected");
    // The commands the server received before the client gave up.
    QTest::addColumn<int>("commands");
    // Replies that came in one piece with the one before them, before the server could have read
    // the command they would answer.
    QTest::newRow("a second reply with the greeting")
        << Script { { "GREETING", { "220 go\r\n250 fake\r\n" } } } << "Unexpected server reply" << 0;
    QTest::newRow("the prompts for the name and the password with the greeting")
        << Script { { "GREETING", { "220 go\r\n250 fake\r\n334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n" } } }
        << "Unexpected server reply" << 0;
    // Even the first bytes of a second reply, with their rest in a later chunk, end the send
    // before any command is sent.
    QTest::newRow("the start of a reply after the greeting")
        << Script { { "GREETING", { "220 go\r\n25", "0 fake\r\n" } } } << "Unexpected server reply" << 0;
    // The one command is the EHLO the prompt came with; the client must not answer the prompt with
    // the user name.
    QTest::newRow("a prompt with the EHLO reply")
        << Script { { "EHLO", { "250 AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n" } } } << "Unexpected server reply"
        << 1;
    // 7 commands are EHLO, AUTH LOGIN, name, password, MAIL, RCPT and DATA; the message and its
    // end are not counted. The row after it also expects 7, so nothing further reaches the server
    // after the stray 221.
    QTest::newRow("an acceptance with the go-ahead for the message")
        << Script { { "DATA", { "354 go ahead\r\n250 OK queued\r\n" } } } << "Unexpected server reply" << 7;
    // The message was accepted: what follows cannot undo that.
    QTest::newRow("a second reply after the acceptance")
        << Script { { "END", { "250 OK queued\r\n221 bye\r\n" } } } << "finished" << 7;
}

void TestSmtpClient::unsolicitedReplies()
{
    QFETCH(Script, script);
    QFETCH(QString, expected);
    QFETCH(int, commands);

    ScriptedSmtpServer server;
    for (auto it = script.cbegin(); it != script.cend(); ++it)
        server.setStep(it.key(), it.value());
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(plainConfig(server.port()), QStringLiteral("someone@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 20000);
    QCOMPARE(outcome(finished, errors), expected);
    // Once the server has read the end of the connection, it has every command the client sent.
    QTRY_COMPARE_WITH_TIMEOUT(server.endedConnections(), 1, 20000);
    QCOMPARE(server.commands().size(), commands);
    if (expected != QLatin1String("finished")) {
        // A stray reply is a failure worth retrying, and the message was never closed with its
        // terminating dot.
        QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Retryable);
        QVERIFY(!server.data().contains("\r\n.\r\n"));
    }
}

void TestSmtpClient::ehloNamesTheHostNotTheDisplayName()
{
    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    client.sendMail(plainConfig(server.port()), QStringLiteral("someone@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // The first command must be EHLO, and the name after it a domain name or an address literal in
    // brackets, IPv4 or IPv6. It must not be the configured display name, which holds a space.
    const QByteArray ehlo = server.commands().value(0);
    QVERIFY2(ehlo.startsWith("EHLO "), ehlo.constData());
    const QByteArray name = ehlo.mid(5);
    QVERIFY2(!name.contains("Oculane") && !name.contains(' ') && !name.isEmpty(), ehlo.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9.]+\\]|\\[IPv6:[0-9a-fA-F:.]+\\])$"))
                 .match(QString::fromLatin1(name))
                 .hasMatch(),
             ehlo.constData());
}

void TestSmtpClient::busyClientReportsAfterReturning()
{
    ScriptedSmtpServer server;
    // The greeting never comes, so the first send stays in AwaitGreeting until it is aborted.
    server.setStep("GREETING", { "SILENT" });
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(plainConfig(server.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                    QString(), QList<MailAttachment>());
    QTRY_COMPARE_WITH_TIMEOUT(client.currentState(), int(AsyncSmtpClient::AwaitGreeting), 20000);

    // A second send while the first is still running.
    client.sendMail(plainConfig(server.port()), QStringLiteral("b@example.test"), QStringLiteral("s"),
                    QString(), QList<MailAttachment>());
    QCOMPARE(errors.count(), 0); // not before sendMail has returned
    // The busy error comes later, from the event loop, and leaves the running send untouched.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Client is busy"));
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::AwaitGreeting)); // the running send goes on

    // abort emits its error before returning and ends the running send. Only the first send ever
    // connected.
    client.abort();
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Aborted by user"));
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
    QCOMPARE(server.connections(), 1);
    QCOMPARE(finished.count(), 0);
}

void TestSmtpClient::abortWhileIdle()
{
    AsyncSmtpClient client;
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    // abort on an idle client still emits its error, before returning.
    client.abort();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Aborted by user"));
}

void TestSmtpClient::refusedHeaderValues_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("expected");

    // The values a row does not change, each valid on its own.
    const QString to = QStringLiteral("someone@example.test");
    const QString name = QStringLiteral("Oculane Device");
    const QString pdf = QStringLiteral("r.pdf");
    const QString type = QStringLiteral("application/pdf");
    // A line feed, carriage return or angle bracket in any header value is refused, and so is an
    // empty recipient. Each refused character could split or end a command or header line, or add
    // an address.
    QTest::newRow("line feed in recipient") << "a@example.test\nRCPT TO:<b@example.test>"
                                            << "s" << name << pdf << type << "Invalid recipient address";
    QTest::newRow("angle bracket in recipient") << "a@example.test> <b@example.test"
                                                << "s" << name << pdf << type << "Invalid recipient address";
    QTest::newRow("empty recipient") << ""
                                     << "s" << name << pdf << type << "Invalid recipient address";
    QTest::newRow("CR LF in subject")
        << to << "Report\r\nBcc: x@example.test" << name << pdf << type << "Invalid subject";
    QTest::newRow("angle brackets in subject")
        << to << "<script>" << name << pdf << type << "Invalid subject";
    QTest::newRow("CR in display name") << to << "s"
                                        << "Oculane\rDevice" << pdf << type << "Invalid sender name";
    QTest::newRow("angle bracket in display name")
        << to << "s"
        << "a <evil@example.test>" << pdf << type << "Invalid sender name";
    QTest::newRow("line feed in file name")
        << to << "s" << name << "r.pdf\nX-Evil: 1" << type << "Invalid attachment name";
    QTest::newRow("header in content type") << to << "s" << name << pdf << "application/pdf\r\nX-Evil: 1"
                                            << "Invalid attachment type";
}

void TestSmtpClient::refusedHeaderValues()
{
    QFETCH(QString, recipient);
    QFETCH(QString, subject);
    QFETCH(QString, fromName);
    QFETCH(QString, fileName);
    QFETCH(QString, contentType);
    QFETCH(QString, expected);

    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    SmtpConfig config = plainConfig(server.port());
    config.fromName = fromName;
    // The attachment has its data, file name and content type set, and its fourth member left
    // empty.
    client.sendMail(config, recipient, subject, QStringLiteral("<p>x</p>"),
                    { MailAttachment { QByteArray("data"), fileName, contentType, {} } });
    // Refused values are reported after sendMail returns, never inside it.
    QCOMPARE(errors.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(), expected);
    // The failure is Refused, and no connection is made at all, so the values are checked before
    // connecting.
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Refused);
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
    QCOMPARE(server.connections(), 0);
    QCOMPARE(finished.count(), 0);
}

void TestSmtpClient::plainAuthRefusedUnlessAllowed()
{
    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    SmtpConfig config = plainConfig(server.port());
    // Without allowPlainAuth, a plain-TCP configuration is refused before the client connects.
    config.allowPlainAuth = false;
    client.sendMail(config, QStringLiteral("a@example.test"), QStringLiteral("s"), QString(),
                    QList<MailAttachment>());
    QCOMPARE(errors.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Refusing to send the password over an unencrypted connection"));
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Refused);
    QCOMPARE(server.connections(), 0);
}

void TestSmtpClient::unreadableAuthorityFile()
{
    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    SmtpConfig config = plainConfig(server.port());
    // TLS is on, with an authority file that cannot be read; the send is refused before any
    // connection.
    config.useSsl = true;
    config.caFile = QStringLiteral("/nonexistent/mail-ca.pem");
    client.sendMail(config, QStringLiteral("a@example.test"), QStringLiteral("s"), QString(),
                    QList<MailAttachment>());
    QCOMPARE(errors.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Cannot read the certificate authority file"));
    QCOMPARE(client.failure(), AsyncSmtpClient::Failure::Refused);
    QCOMPARE(server.connections(), 0);
}

void TestSmtpClient::plainAuthWarnsAtEverySend()
{
    LogCapture log;
    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    // Two sends on one client, each waited for before the next starts.
    for (int i = 1; i <= 2; ++i) {
        client.sendMail(plainConfig(server.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                        QString(), QList<MailAttachment>());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), i, 20000);
    }
    // Each send must log exactly one warning about the missing encryption. No log line of any
    // level may hold the password, or the encoded form sent after AUTH LOGIN.
    int warnings = 0;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.type == QtWarningMsg && line.text.contains(QLatin1String("without encryption")))
            ++warnings;
        QVERIFY2(!line.text.contains(QLatin1String("not-a-real-password"))
                     && !line.text.contains(QLatin1String("bm90LWEtcmVhbC1wYXNzd29yZA")),
                 qPrintable(line.text));
    }
    QCOMPARE(warnings, 2);
}

void TestSmtpClient::clientIsReusableAfterEachEnd()
{
    ScriptedSmtpServer refusing;
    refusing.setStep("RCPT", { "550 no\r\n" });
    ScriptedSmtpServer accepting;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    // A new send from inside the error signal starts at once.
    connect(&client, &AsyncSmtpClient::error, this, [&] {
        client.sendMail(plainConfig(accepting.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                        QString(), QList<MailAttachment>());
    });
    client.sendMail(plainConfig(refusing.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                    QString(), QList<MailAttachment>());
    // The one finished signal comes from the send started inside the handler, on the accepting
    // server. The refusal was reported once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("RCPT TO rejected"));
    QCOMPARE(accepting.connections(), 1);
}

void TestSmtpClient::refusedConnection()
{
    // Listening on port 0 gets a free port. The server is destroyed at the end of the block, so a
    // connection to that port is refused.
    quint16 closedPort = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        closedPort = server.serverPort();
    }
    AsyncSmtpClient client;
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(plainConfig(closedPort), QStringLiteral("a@example.test"), QStringLiteral("s"), QString(),
                    QList<MailAttachment>());
    QCOMPARE(errors.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    // The text is "Socket error: " followed by the socket's own message, which varies by system.
    QVERIFY2(errors.at(0).at(0).toString().startsWith(QLatin1String("Socket error: ")),
             qPrintable(errors.at(0).at(0).toString()));
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
}

void TestSmtpClient::abortDuringUpload()
{
    ScriptedSmtpServer server;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    // 8 MiB of attachment, so the body is still being written when the state reaches SendingBody.
    const QByteArray video(8 * 1024 * 1024, 'v');
    // The handler restarts only on the first error, so an error from the new send would not start
    // a third.
    connect(&client, &AsyncSmtpClient::error, this, [&] {
        if (errors.count() == 1) // the first error: start again on the same client
            client.sendMail(plainConfig(server.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                            QString(), QList<MailAttachment>());
    });
    client.sendMail(
        plainConfig(server.port()), QStringLiteral("a@example.test"), QStringLiteral("s"), QString(),
        { MailAttachment { video, QStringLiteral("v.avi"), QStringLiteral("video/x-msvideo"), {} } });
    QTRY_COMPARE_WITH_TIMEOUT(client.currentState(), int(AsyncSmtpClient::SendingBody), 20000);
    // abort emits its error before returning, and that error starts the second send inside the
    // handler.
    client.abort();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Aborted by user"));
    // The next send runs to its end undisturbed by what the aborted one had under way.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // The second send adds no error, and the server saw exactly two connections: the aborted one
    // and the new one.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(server.connections(), 2);
}

void TestSmtpClient::abortAtEveryStep_data()
{
    // Each row gives the step at which the silent server stops answering, the state the client
    // waits in there, and how an abort must be reported: retry, may still arrive (unconfirmed), or
    // delivered.
    QTest::addColumn<QByteArray>("silentStep");
    QTest::addColumn<int>("waitingState");
    QTest::addColumn<QString>("expected");
    QTest::newRow("greeting") << QByteArray("GREETING") << int(AsyncSmtpClient::AwaitGreeting) << "retry";
    QTest::newRow("EHLO") << QByteArray("EHLO") << int(AsyncSmtpClient::EhloReply) << "retry";
    QTest::newRow("AUTH") << QByteArray("AUTH") << int(AsyncSmtpClient::AuthLoginReply) << "retry";
    QTest::newRow("user") << QByteArray("USER") << int(AsyncSmtpClient::AuthUserReply) << "retry";
    QTest::newRow("password") << QByteArray("PASS") << int(AsyncSmtpClient::AuthPassReply) << "retry";
    QTest::newRow("MAIL FROM") << QByteArray("MAIL") << int(AsyncSmtpClient::MailFromReply) << "retry";
    QTest::newRow("RCPT TO") << QByteArray("RCPT") << int(AsyncSmtpClient::RcptToReply) << "retry";
    QTest::newRow("DATA") << QByteArray("DATA") << int(AsyncSmtpClient::DataReply) << "retry";
    // The server has read the whole message, and this side has seen its TCP acknowledge every
    // byte: it may have the mail.
    QTest::newRow("the message's reply")
        << QByteArray("END") << int(AsyncSmtpClient::AwaitDataAck) << "may still arrive";
    // The server has accepted the mail: a cancel cannot undo it.
    QTest::newRow("QUIT") << QByteArray("QUIT") << int(AsyncSmtpClient::QuitReply) << "delivered";
}

void TestSmtpClient::abortAtEveryStep()
{
    QFETCH(QByteArray, silentStep);
    QFETCH(int, waitingState);
    QFETCH(QString, expected);
    ScriptedSmtpServer silent;
    silent.setStep(silentStep, { "SILENT" });
    ScriptedSmtpServer answering;
    LogCapture log;
    AsyncSmtpClient client;
    QSignalSpy finished(&client, &AsyncSmtpClient::finished);
    QSignalSpy errors(&client, &AsyncSmtpClient::error);
    client.sendMail(plainConfig(silent.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>x</p>"), QList<MailAttachment>());
    // Waiting until the client reaches that state puts the abort inside the wait for the missing
    // reply.
    QTRY_COMPARE_WITH_TIMEOUT(client.currentState(), waitingState, 20000);
    // For the message's reply the abort also waits until the server holds the whole message and
    // the client has logged that it is waiting. The abort then falls after the upload, not during
    // it.
    if (waitingState == AsyncSmtpClient::AwaitDataAck) {
        QTRY_VERIFY_WITH_TIMEOUT(silent.data().endsWith("\r\n.\r\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("waiting for the server's reply")), 20000);
    }
    client.abort();
    QCOMPARE(client.currentState(), int(AsyncSmtpClient::Idle));
    // At QUIT the abort reports finished and no error. At every other step it reports exactly one
    // "Aborted by user", with the failure kind the row expects.
    if (expected == QLatin1String("delivered")) {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(errors.count(), 0);
    } else {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Aborted by user"));
        QCOMPARE(client.failure(),
                 expected == QLatin1String("retry") ? AsyncSmtpClient::Failure::Retryable
                                                    : AsyncSmtpClient::Failure::Unconfirmed);
    }
    // The next mail starts clean.
    const int before = finished.count();
    // The count is taken before this send, since finished may already hold one.
    client.sendMail(plainConfig(answering.port()), QStringLiteral("a@example.test"), QStringLiteral("s"),
                    QStringLiteral("<p>y</p>"), QList<MailAttachment>());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), before + 1, 20000);
    // The new send adds no error, and the answering server must receive its terminating dot.
    QCOMPARE(errors.count(), expected == QLatin1String("delivered") ? 0 : 1);
    QVERIFY(answering.data().endsWith("\r\n.\r\n"));
}

void TestSmtpClient::senderAccountFromDeployment()
{
    // A deployment file is written to a temporary folder. The environment variable points at it
    // only for the one call and is then set back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deployment.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[mail]\nhost=smtp.example.test\nport=2465\ntls=true\nmailbox=device@example.test\n"
               "password=loopback-only\nca_file=/etc/oculane/mail-ca.pem\n");
    file.close();
    const QByteArray previous = qgetenv("OCULANE_DEPLOYMENT");
    qputenv("OCULANE_DEPLOYMENT", path.toUtf8());
    const SmtpConfig config = senderAccountConfig();
    qputenv("OCULANE_DEPLOYMENT", previous);

    // Host, port, TLS, mailbox (as both user and sender), password and authority file come from
    // the file. The sender name, allowPlainAuth off and the three time-outs are not in it, so they
    // come from defaults.
    QCOMPARE(config.host, QStringLiteral("smtp.example.test"));
    QCOMPARE(config.port, 2465);
    QCOMPARE(config.useSsl, true);
    QCOMPARE(config.username, QStringLiteral("device@example.test"));
    QCOMPARE(config.fromAddress, QStringLiteral("device@example.test"));
    QCOMPARE(config.password, QStringLiteral("loopback-only"));
    QCOMPARE(config.fromName, QStringLiteral("Oculane Device"));
    QCOMPARE(config.caFile, QStringLiteral("/etc/oculane/mail-ca.pem"));
    QCOMPARE(config.allowPlainAuth, false);
    QCOMPARE(config.connectTimeoutMs, 10000);
    QCOMPARE(config.commandTimeoutMs, 30000);
    QCOMPARE(config.dataTimeoutMs, 180000);

    // The PC run's file points the account at loopback, with TLS.
    qputenv("OCULANE_DEPLOYMENT",
            (TempDeviceRoot::sourceDir() + QStringLiteral("/sim/deployment.ini")).toUtf8());
    // The repository's simulation file, found from the source directory, must point the account at
    // loopback with TLS on and plain authentication off.
    const SmtpConfig pcRun = senderAccountConfig();
    qputenv("OCULANE_DEPLOYMENT", previous);
    QCOMPARE(pcRun.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(pcRun.useSsl, true);
    QCOMPARE(pcRun.allowPlainAuth, false);
    QVERIFY(!pcRun.username.isEmpty());
}

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
