// The MIME model: part texts, the formatter and quoted-printable codec, message headers,
// ownership.
#include "emailaddress.h"
#include "mimeattachment.h"
#include "mimecontentformatter.h"
#include "mimefile.h"
#include "mimehtml.h"
#include "mimeinlinefile.h"
#include "mimemessage.h"
#include "mimemultipart.h"
#include "mimetext.h"
#include "quotedprintable.h"

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestMimeMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textPart();
    void htmlPart();
    void base64BodyLines();
    void fileReadAtPrepare();
    void dispositionAddedAtEveryPrepare();
    void multipartLayout();
    void setMimeTypeKeepsBoundary();
    void boundariesDiffer();
    void quotedPrintableEncode();
    void quotedPrintableDecode_data();
    void quotedPrintableDecode();
    void quotedPrintableRoundTrip();
    void formatterBreaks_data();
    void formatterBreaks();
    void messageHeaders();
    void headerEncodings_data();
    void headerEncodings();
    void headerValuesCannotBreakLines();
    void contentOwnershipAndParts();
};

// A plain text part defaults to UTF-8 with 8bit transfer, and its body ends with CR LF.
void TestMimeMessage::textPart()
{
    MimeText text(QStringLiteral("abc"));
    QCOMPARE(
        text.toString(),
        QStringLiteral(
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\nabc\r\n"));
}

void TestMimeMessage::htmlPart()
{
    MimeHtml html(QStringLiteral("<b>ü</b>"));
    html.setContentId(QStringLiteral("id1"));
    html.addHeaderLine(QStringLiteral("X-A: 1"));
    // The Content-ID is wrapped in angle brackets, and extra header lines follow the standard
    // ones, ahead of the blank line.
    QCOMPARE(html.toString(),
             QStringLiteral("Content-Type: text/html; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n"
                            "Content-ID: <id1>\r\n"
                            "X-A: 1\r\n"
                            "\r\n"
                            "<b>ü</b>\r\n"));
    html.setHtml(QStringLiteral("x"));
    QCOMPARE(html.text(), QStringLiteral("x"));
}

void TestMimeMessage::base64BodyLines()
{
    // 75 bytes make 100 Base64 characters, which the part breaks into a 76-character line and a
    // 24-character line.
    MimeFile file(QByteArray(75, 'a'), QStringLiteral("a.bin"));
    const QString text = file.toString();
    const QString base64 = QString::fromLatin1(QByteArray(75, 'a').toBase64());
    QCOMPARE(base64.size(), 100);
    QCOMPARE(text,
             QStringLiteral("Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n")
                 + base64.left(76) + QStringLiteral("\r\n") + base64.mid(76) + QStringLiteral("\r\n"));
}

void TestMimeMessage::fileReadAtPrepare()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("PDF");
    out.close();
    // The part takes the QFile, names itself after the file name without the directory, and reads
    // the bytes when it is rendered: "UERG" is the Base64 of "PDF".
    MimeInlineFile file(new QFile(path));
    QCOMPARE(file.contentName(), QStringLiteral("report.pdf"));
    QCOMPARE(file.toString(),
             QStringLiteral("Content-Type: application/octet-stream; name=\"report.pdf\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n"
                            "Content-Disposition: inline\r\n\r\nUERG\r\n"));
}

// Two toString calls on the part alone leave a single disposition line; preparing it again through
// a multipart appends a second copy, which the count of 2 pins.
void TestMimeMessage::dispositionAddedAtEveryPrepare()
{
    MimeAttachment attachment(QByteArray("x"), QStringLiteral("x.txt"));
    attachment.toString();
    attachment.toString(); // prepared once
    QCOMPARE(attachment.extraHeader(), QStringLiteral("Content-disposition: attachment\r\n"));
    MimeMultiPart multi(MimeMultiPart::Mixed);
    multi.addPart(&attachment);
    multi.prepare();
    QCOMPARE(attachment.extraHeader().count(QLatin1String("Content-disposition: attachment")), 2);
}

void TestMimeMessage::multipartLayout()
{
    MimeText a(QStringLiteral("a"));
    MimeText b(QStringLiteral("b"));
    MimeMultiPart multi(MimeMultiPart::Alternative);
    multi.addPart(&a);
    multi.addPart(&b);
    const QString text = multi.toString();
    // The boundary is whatever follows "boundary=" up to the line end, and it must be 32
    // lower-case hex digits.
    const QString boundary = text.section(QLatin1String("boundary="), 1).section(QLatin1String("\r\n"), 0, 0);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(boundary).hasMatch());
    const QString part = QStringLiteral(
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
    // Each part is introduced by "--" plus the boundary, and the closing boundary with its
    // trailing "--" is followed by one more blank line.
    QCOMPARE(text,
             QStringLiteral("Content-Type: multipart/alternative; boundary=") + boundary
                 + QStringLiteral("\r\nContent-Transfer-Encoding: 8bit\r\n\r\n--") + boundary
                 + QStringLiteral("\r\n") + part + QStringLiteral("a\r\n--") + boundary
                 + QStringLiteral("\r\n") + part + QStringLiteral("b\r\n--") + boundary
                 + QStringLiteral("--\r\n\r\n"));
    QCOMPARE(multi.parts().size(), 2);
}

// The boundary is made once, when the multipart is built; changing the type later changes the
// content type but keeps the same boundary.
void TestMimeMessage::setMimeTypeKeepsBoundary()
{
    MimeMultiPart multi(MimeMultiPart::Related);
    const QString before = multi.toString().section(QLatin1String("boundary="), 1).left(32);
    MimeMultiPart other(MimeMultiPart::Related);
    other.setMimeType(MimeMultiPart::Signed);
    QCOMPARE(other.mimeType(), MimeMultiPart::Signed);
    QCOMPARE(other.contentType(), QStringLiteral("multipart/signed"));
    multi.setMimeType(MimeMultiPart::Mixed);
    multi.prepare();
    QCOMPARE(multi.contentType(), QStringLiteral("multipart/mixed"));
    QCOMPARE(multi.toString().section(QLatin1String("boundary="), 1).left(32), before);
}

void TestMimeMessage::boundariesDiffer()
{
    // Nested multiparts with one boundary would end each other early.
    QSet<QString> boundaries;
    // 64 multiparts built one after another must give 64 distinct boundaries.
    for (int i = 0; i < 64; ++i) {
        MimeMultiPart multi(MimeMultiPart::Mixed);
        boundaries.insert(multi.toString().section(QLatin1String("boundary="), 1).left(32));
    }
    QCOMPARE(boundaries.size(), 64);
}

void TestMimeMessage::quotedPrintableEncode()
{
    // The encoder escapes '=', the line feed, the tab and bytes above ASCII, leaves the space
    // alone, and adds no line breaks, which are the formatter's job.
    QCOMPARE(QuotedPrintable::encode(QByteArray("a=b\n")), QStringLiteral("a=3Db=0A"));
    QCOMPARE(QuotedPrintable::encode(QByteArray("a b\t\xff")), QStringLiteral("a b=09=FF"));
}

void TestMimeMessage::quotedPrintableDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("escape") << "a=3Db" << QByteArray("a=b");
    QTest::newRow("soft break") << "ab=\r\ncd" << QByteArray("abcd");
    QTest::newRow("digits between 9 and A count 0") << "=:1" << QByteArray("\x01");
    QTest::newRow("lower-case hex") << "=ff" << QByteArray("\xff");
    QTest::newRow("incomplete escape dropped") << "a=4" << QByteArray("a");
    QTest::newRow("wide character") << QStringLiteral("a张") << QByteArray("a\0", 2);
}

void TestMimeMessage::quotedPrintableDecode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QuotedPrintable::decode(text), expected);
}

void TestMimeMessage::quotedPrintableRoundTrip()
{
    QByteArray bytes(5000, Qt::Uninitialized);
    // A fixed seed makes the 5000 random bytes the same on every run.
    QRandomGenerator random(9);
    for (char &b : bytes)
        b = char(random.bounded(256));
    MimeContentFormatter formatter(76);
    const QString formatted = formatter.format(QuotedPrintable::encode(bytes), true);
    for (const QString &line : formatted.split(QLatin1String("\r\n")))
        QVERIFY(line.size() <= 76);
    // Decoding must remove the formatter's soft breaks and give back every byte.
    QCOMPARE(QuotedPrintable::decode(formatted), bytes);
}

void TestMimeMessage::formatterBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quotedPrintable");
    QTest::addColumn<QString>("expected");
    const QString a73(73, QLatin1Char('a'));
    const QString a75(75, QLatin1Char('a'));
    // In Base64 mode a line breaks after 76 characters with a bare CR LF, and there is no "=".
    QTest::newRow("base64 exact line")
        << QString(76, QLatin1Char('A')) << false << QString(76, QLatin1Char('A'));
    QTest::newRow("base64 one more") << QString(77, QLatin1Char('A')) << false
                                     << QString(76, QLatin1Char('A')) + QStringLiteral("\r\nA");
    // An escape starting at column 74 would end at 76 and leave no room for the soft-break "=", so
    // it moves to the next line.
    QTest::newRow("escape at 74 moves")
        << a73 + QStringLiteral("=3D") << true << a73 + QStringLiteral("=\r\n=3D");
    // Here the escape ends at column 75 and the soft break takes column 76.
    QTest::newRow("escape at 73 stays")
        << a73.left(72) + QStringLiteral("=3Db") << true << a73.left(72) + QStringLiteral("=3D=\r\nb");
    QTest::newRow("76th character breaks")
        << a75 + QStringLiteral("b") << true << a75 + QStringLiteral("=\r\nb");
    // A line feed already in the text starts the count again, so the 75 characters after it fit
    // with no break.
    QTest::newRow("line feed restarts the count")
        << QStringLiteral("ab\n") + a75 << true << QStringLiteral("ab\n") + a75;
}

void TestMimeMessage::formatterBreaks()
{
    QFETCH(QString, text);
    QFETCH(bool, quotedPrintable);
    QFETCH(QString, expected);
    QCOMPARE(MimeContentFormatter(76).format(text, quotedPrintable), expected);
}

void TestMimeMessage::messageHeaders()
{
    // Built with false, the message makes no content of its own, so the text part set below is its
    // whole content.
    MimeMessage message(false);
    message.setSender(new EmailAddress(QStringLiteral("dev@x.test"), QStringLiteral("Dev Ice")));
    EmailAddress reply(QStringLiteral("r@x.test"));
    message.setReplyTo(&reply);
    message.setSubject(QStringLiteral("Hello"));
    message.setInReplyTo(QStringLiteral("1@x.test"));
    EmailAddress cc(QStringLiteral("c@x.test"), QStringLiteral("C"));
    message.addCc(&cc);
    EmailAddress bcc(QStringLiteral("hidden@x.test"));
    message.addBcc(&bcc);
    MimeText text(QStringLiteral("body"));
    message.setContent(&text);

    const QStringList lines = message.toString().split(QLatin1String("\r\n"));
    // Header order: From, an empty To when there are no recipients, Cc, Subject, Reply-To (two
    // spaces when there is no name), MIME-Version, In-Reply-To, and References copied from
    // In-Reply-To.
    QCOMPARE(
        lines.mid(0, 8),
        QStringList({ QStringLiteral("From: Dev Ice <dev@x.test>"), QStringLiteral("To:"),
                      QStringLiteral("Cc: C <c@x.test>"), QStringLiteral("Subject: Hello"),
                      QStringLiteral("Reply-To:  <r@x.test>"), QStringLiteral("MIME-Version: 1.0"),
                      QStringLiteral("In-Reply-To: <1@x.test>"), QStringLiteral("References: <1@x.test>") }));
    QVERIFY(
        QRegularExpression(QStringLiteral("^Date: [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} [+-][0-9]{4}$"))
            .match(lines.at(8))
            .hasMatch());
    QCOMPARE(lines.at(9), QStringLiteral("Content-Type: text/plain; charset=utf-8"));
    // Bcc recipients are kept in the recipient list but never written into the text.
    QVERIFY(!message.toString().contains(QLatin1String("hidden")));
    // A sender passed by pointer is made a child of the message.
    QCOMPARE(message.sender()->parent(), &message);
    QCOMPARE(message.recipients(MimeMessage::Bcc).size(), 1);
}

void TestMimeMessage::headerEncodings_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("subjectLine");
    QTest::addColumn<QString>("fromLine");
    // In 8bit mode the name and subject are written as they are; the Q form writes a space as '_'
    // and a colon as =3A.
    QTest::newRow("8bit") << int(MimePart::Encoding8Bit) << "Subject: Re: a b"
                          << "From: Zoë <z@x.test>";
    QTest::newRow("quoted-printable")
        << int(MimePart::EncodingQuotedPrintable) << "Subject: =?utf-8?Q?Re=3A_a_b?="
        << "From: =?utf-8?Q?Zo=C3=AB?= <z@x.test>";
    QTest::newRow("base64") << int(MimePart::EncodingBase64) << "Subject: =?utf-8?B?UmU6IGEgYg==?="
                            << "From: =?utf-8?B?Wm/Dqw==?= <z@x.test>";
}

void TestMimeMessage::headerEncodings()
{
    QFETCH(int, encoding);
    QFETCH(QString, subjectLine);
    QFETCH(QString, fromLine);
    MimeMessage message;
    message.setHeaderEncoding(MimePart::Encoding(encoding));
    message.setSender(new EmailAddress(QStringLiteral("z@x.test"), QStringLiteral("Zoë")));
    message.addRecipient(new EmailAddress(QStringLiteral("a@x.test")));
    message.addRecipient(new EmailAddress(QStringLiteral("b@x.test")));
    message.setSubject(QStringLiteral("Re: a b"));
    const QStringList lines = message.toString().split(QLatin1String("\r\n"));
    QCOMPARE(lines.at(0), fromLine);
    // Recipients without a name are written in angle brackets and joined with ", ".
    QCOMPARE(lines.at(1), QStringLiteral("To: <a@x.test>, <b@x.test>"));
    QCOMPARE(lines.at(2), subjectLine);
}

void TestMimeMessage::headerValuesCannotBreakLines()
{
    MimeMessage message;
    message.setSender(
        new EmailAddress(QStringLiteral("dev@x.test>\r\nBcc: <evil@x.test"), QStringLiteral("A\r\nB")));
    message.setSubject(QStringLiteral("Hi\r\nBcc: evil@x.test"));
    const QString text = message.toString();
    QVERIFY(!text.contains(QLatin1String("\nBcc")));
    // CR, LF, '<' and '>' are dropped from the address, and the display name is Base64-encoded
    // with its CR LF inside.
    QVERIFY(text.startsWith(QStringLiteral("From: =?utf-8?B?QQ0KQg==?= <dev@x.testBcc: evil@x.test>\r\n")));
    // The subject's CR LF is also carried inside the Base64 word, so no new header line can start.
    QVERIFY(text.contains(QLatin1String("Subject: =?utf-8?B?SGkNCkJjYzogZXZpbEB4LnRlc3Q=?=\r\n")));
}

void TestMimeMessage::contentOwnershipAndParts()
{
    // A default message makes its own multipart content, and addPart adds to that content.
    MimeMessage message;
    QPointer<MimePart> owned = message.content();
    QVERIFY(owned);
    MimeText extra(QStringLiteral("x"));
    message.addPart(&extra);
    QCOMPARE(message.parts(), QList<MimePart *>({ &extra }));

    MimeText single(QStringLiteral("only"));
    // Setting other content deletes the multipart the message made, which the QPointer observes.
    message.setContent(&single);
    QVERIFY(owned.isNull()); // the made multipart went with the change
    // Once the content is not a multipart, addPart changes nothing, and parts() returns only the
    // single content.
    message.addPart(&extra);
    QCOMPARE(message.parts(), QList<MimePart *>({ &single }));

    // With no content at all, parts() is empty and addPart makes no content.
    MimeMessage empty(false);
    QVERIFY(empty.parts().isEmpty());
    empty.addPart(&extra);
    QVERIFY(empty.content() == nullptr);
}

QTEST_GUILESS_MAIN(TestMimeMessage)
#include "tst_mimemessage.moc"
