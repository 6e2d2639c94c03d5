// The outgoing message text byte by byte: layout, Base64 lines, the quoted-printable HTML part,
// encoded headers and parameters, SMTP transparency.
#include "mailcomposition.h"
#include "mailencoding.h"
#include "mailheaders.h"

#include <QRegularExpression>
#include <QtTest>

class TestMailMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void singleHtmlPartLayout();
    void multipartLayout();
    void base64Lines_data();
    void base64Lines();
    void quotedPrintable_data();
    void quotedPrintable();
    void headerText();
    void displayName_data();
    void displayName();
    void parameter_data();
    void parameter();
    void dotStuffing_data();
    void dotStuffing();
};

namespace {

OutgoingMail sample()
{
    OutgoingMail mail;
    mail.fromName = QStringLiteral("Oculane Device");
    mail.fromAddress = QStringLiteral("device@oculane.test");
    mail.host = QStringLiteral("smtp.oculane.test");
    mail.recipient = QStringLiteral("parent@example.test");
    mail.subject = QStringLiteral("Report");
    mail.htmlBody = QStringLiteral("<p>a</p>\n<p>b</p>");
    return mail;
}

} // namespace

// Without attachments the message is a single text/html part with no boundary, so no "--" appears
// anywhere. Splitting on LF leaves 11 CR-terminated lines plus the empty piece after the final CR
// LF, which makes 12.
void TestMailMessage::singleHtmlPartLayout()
{
    QString error;
    const QByteArray message = composeMailMessage(sample(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<QByteArray> lines = message.split('\n');
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.at(0), QByteArray("From: Oculane Device <device@oculane.test>\r"));
    QCOMPARE(lines.at(1), QByteArray("To: parent@example.test\r"));
    QCOMPARE(lines.at(2), QByteArray("Subject: Report\r"));
    // The Message-ID pairs a run of digits with the account's host, so only its shape can be
    // checked.
    QVERIFY(QRegularExpression(QStringLiteral("^Message-ID: <[0-9]+@smtp\\.oculane\\.test>\r$"))
                .match(QString::fromLatin1(lines.at(3)))
                .hasMatch());
    QVERIFY2(QRegularExpression(
                 QStringLiteral(
                     "^Date: [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r$"))
                 .match(QString::fromLatin1(lines.at(4)))
                 .hasMatch(),
             lines.at(4).constData());
    QCOMPARE(lines.at(5), QByteArray("MIME-Version: 1.0\r"));
    QCOMPARE(lines.at(6), QByteArray("Content-Type: text/html; charset=UTF-8\r"));
    QCOMPARE(lines.at(7), QByteArray("Content-Transfer-Encoding: quoted-printable\r"));
    QCOMPARE(lines.at(8), QByteArray("\r"));
    QCOMPARE(lines.at(9), QByteArray("<p>a</p>\r"));
    // The HTML has no final newline, so its last line ends in a soft break "=" that adds nothing
    // when decoded.
    QCOMPARE(lines.at(10), QByteArray("<p>b</p>=\r"));
    QCOMPARE(lines.at(11), QByteArray());
    QVERIFY(!message.contains("--"));
}

// Attachments turn the message into multipart/mixed. The boundary is generated each time, so it is
// read back with the expression and put in place of each B in the expected text.
void TestMailMessage::multipartLayout()
{
    OutgoingMail mail = sample();
    mail.attachments
        = { { QByteArray("abc"), QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), {} },
            { QByteArray(), QStringLiteral("empty.bin"), QStringLiteral("application/octet-stream"), {} } };
    QString error;
    const QByteArray message = composeMailMessage(mail, &error);
    // 19 is the length of "MIME-Version: 1.0\r\n", so the comparison starts at the Content-Type
    // line; the headers above it are checked in the single-part test.
    const int body = message.indexOf("MIME-Version: 1.0\r\n") + 19;
    const QRegularExpressionMatch boundary
        = QRegularExpression(QStringLiteral("boundary=\"(----=_Part_[0-9]+)\""))
              .match(QString::fromLatin1(message));
    QVERIFY(boundary.hasMatch());
    QByteArray expected = "Content-Type: multipart/mixed; boundary=\"B\"\r\n"
                          "\r\n"
                          "This is a multi-part message in MIME format.\r\n"
                          "\r\n"
                          "--B\r\n"
                          "Content-Type: text/html; charset=UTF-8\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n"
                          "\r\n"
                          "<p>a</p>\r\n"
                          "<p>b</p>=\r\n"
                          "\r\n"
                          "--B\r\n"
                          "Content-Type: application/pdf; name=\"a.pdf\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n"
                          "Content-Disposition: attachment; filename=\"a.pdf\"\r\n"
                          "\r\n"
                          "YWJj\r\n"
                          "\r\n"
                          "--B\r\n"
                          "Content-Type: application/octet-stream; name=\"empty.bin\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n"
                          "Content-Disposition: attachment; filename=\"empty.bin\"\r\n"
                          "\r\n"
                          "\r\n"
                          "--B--\r\n";
    // The placeholder swap works only because the expected text has no other capital B.
    expected.replace("B", boundary.captured(1).toLatin1());
    // The empty attachment has no Base64 lines, so its header's blank line is followed straight by
    // the blank line that closes the part.
    QCOMPARE(message.mid(body), expected);
}

void TestMailMessage::base64Lines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte") << QByteArray("a") << QByteArray("YQ==\r\n");
    QTest::newRow("two bytes") << QByteArray("ab") << QByteArray("YWI=\r\n");
    // 57 bytes make exactly 76 Base64 characters (57 / 3 × 4), one full line.
    QTest::newRow("57 bytes, one full line") << QByteArray(57, '\0') << QByteArray(76, 'A') + "\r\n";
    // 57 of the 58 bytes fill the first line with '/'; the one byte left becomes "/w==" on a line
    // of its own.
    QTest::newRow("58 bytes, a full line and the rest")
        << QByteArray(58, '\xff') << QByteArray(76, '/') + "\r\n/w==\r\n";
}

void TestMailMessage::base64Lines()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    // Starting from "x" checks that the encoder appends and keeps what the buffer already holds.
    QByteArray out = "x";
    appendBase64Lines(out, data.constData(), data.size());
    QCOMPARE(out, "x" + expected);
    // The size function must predict the exact output length, CR LF included, and 0 for empty
    // input.
    QCOMPARE(base64LinesSize(data.size()), qint64(expected.size()));
}

void TestMailMessage::quotedPrintable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("equals sign") << QByteArray("a=b") << QByteArray("a=3Db=\r\n");
    // Every line break, whether LF, a lone CR or CR LF, comes out as CR LF.
    QTest::newRow("LF and lone CR become CR LF")
        << QByteArray("a\nb\rc\r\n") << QByteArray("a\r\nb\r\nc\r\n");
    // A blank right before a line break is escaped (=20, =09), so it cannot be lost as trailing
    // white space.
    QTest::newRow("trailing blanks") << QByteArray("a \nb\t") << QByteArray("a=20\r\nb=09=\r\n");
    // A dot at the start of a line is written as =2E, so no line can begin with the dot that ends
    // SMTP data.
    QTest::newRow("dot at a line start") << QByteArray(".\n.a") << QByteArray("=2E\r\n=2Ea=\r\n");
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4") << QByteArray("=C3=A4=\r\n");
    // A line holds at most 75 text characters plus the soft break "=": 80 'a' become 75, "=", then
    // 5.
    QTest::newRow("long line") << QByteArray(80, 'a')
                               << QByteArray(75, 'a') + "=\r\n" + QByteArray(5, 'a') + "=\r\n";
    // After 74 characters the three-character "=3D" would not fit before the soft break, so it
    // moves whole to the next line.
    QTest::newRow("escape not split") << QByteArray(74, 'a') + "=" << QByteArray(74, 'a') + "=\r\n=3D=\r\n";
    // The line is full after 75 characters, so the dot begins the next line and is escaped there.
    QTest::newRow("dot pushed to a new line")
        << QByteArray(75, 'a') + "." << QByteArray(75, 'a') + "=\r\n=2E=\r\n";
}

void TestMailMessage::quotedPrintable()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(quotedPrintableCrLf(text), expected);
}

void TestMailMessage::headerText()
{
    // Plain ASCII text is left as it stands, with no encoded word.
    QCOMPARE(encodeHeaderText(QStringLiteral("Oculane Vision Screening Report - Test User")),
             QByteArray("Oculane Vision Screening Report - Test User"));
    QCOMPARE(encodeHeaderText(QStringLiteral("Müller")), QByteArray("=?UTF-8?B?TcO8bGxlcg==?="));
    // Text that could be read as an encoded word is encoded itself, even though it is ASCII.
    QCOMPARE(encodeHeaderText(QStringLiteral("=?x?")), QByteArray("=?UTF-8?B?PT94Pw==?="));
    // 30 three-byte characters: two encoded words on folded lines, no character split.
    const QByteArray folded = encodeHeaderText(QString(30, QChar(0x5f20)));
    const QList<QByteArray> words = folded.split('\n');
    QCOMPARE(words.size(), 2);
    // Each word carries 15 characters of 3 bytes, 45 bytes or 60 Base64 characters, so no
    // character is split across words.
    QCOMPARE(words.at(0), "=?UTF-8?B?" + QByteArray("\xe5\xbc\xa0").repeated(15).toBase64() + "?=\r");
    QCOMPARE(words.at(1), " =?UTF-8?B?" + QByteArray("\xe5\xbc\xa0").repeated(15).toBase64() + "?=");
}

void TestMailMessage::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("words") << "Oculane Device" << QByteArray("Oculane Device");
    QTest::newRow("empty") << "" << QByteArray();
    // The comma forces quoting, and the quotes and backslash inside are escaped with a backslash.
    QTest::newRow("specials quoted") << "Lab, \"East\" \\2" << QByteArray("\"Lab, \\\"East\\\" \\\\2\"");
    QTest::newRow("non-ASCII") << QStringLiteral("Gerät") << QByteArray("=?UTF-8?B?R2Vyw6R0?=");
}

void TestMailMessage::displayName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeDisplayName(name), expected);
}

void TestMailMessage::parameter_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << "TestUser_Male_20150307_202612110904.pdf"
                           << QByteArray("filename=\"TestUser_Male_20150307_202612110904.pdf\"");
    // A non-ASCII value uses the extended form: charset, empty language, then percent-encoded
    // UTF-8 bytes.
    QTest::newRow("non-ASCII") << QStringLiteral("张.pdf") << QByteArray("filename*0*=utf-8''%E5%BC%A0.pdf");
    // A double quote also forces the extended form rather than being escaped in a quoted string.
    QTest::newRow("quote") << "a\"b.pdf" << QByteArray("filename*0*=utf-8''a%22b.pdf");
    // 25 'é' are 50 UTF-8 bytes; segments of 10 characters (60 percent-encoded characters) give
    // 10, 10 and 5 on folded lines.
    QTest::newRow("continued") << QString(25, QChar(0xe9))
                               << QByteArray("filename*0*=utf-8''") + QByteArray("%C3%A9").repeated(10)
            + ";\r\n filename*1*=" + QByteArray("%C3%A9").repeated(10)
            + ";\r\n filename*2*=" + QByteArray("%C3%A9").repeated(5);
}

void TestMailMessage::parameter()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeParameter("filename", value), expected);
}

void TestMailMessage::dotStuffing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no dots") << QByteArray("a.b\r\nc\r\n") << QByteArray("a.b\r\nc\r\n");
    QTest::newRow("first line") << QByteArray(".a\r\n") << QByteArray("..a\r\n");
    // Only a dot at the start of a line gets a second dot; dots further in the line are left
    // alone, as the "no dots" row shows.
    QTest::newRow("later lines") << QByteArray("a\r\n.\r\n..b\r\n") << QByteArray("a\r\n..\r\n...b\r\n");
}

void TestMailMessage::dotStuffing()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(dotStuffed(message), expected);
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
