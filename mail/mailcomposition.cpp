#include "mailcomposition.h"

#include "mailencoding.h"
#include "mailheaders.h"

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace {

bool isMimeType(const QString &type)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*$"));
    return pattern.match(type).hasMatch();
}

QString refusal(const OutgoingMail &mail)
{
    if (!isSafeMailAddress(mail.fromAddress))
        return QStringLiteral("Invalid sender address");
    if (!isSafeMailAddress(mail.recipient))
        return QStringLiteral("Invalid recipient address");
    if (!isSafeHeaderValue(mail.fromName))
        return QStringLiteral("Invalid sender name");
    if (!isSafeHeaderValue(mail.subject))
        return QStringLiteral("Invalid subject");
    if (!mail.host.isEmpty() && !isSafeMailAddress(mail.host))
        return QStringLiteral("Invalid server host");
    for (const MailAttachment &a : mail.attachments) {
        if (!isSafeHeaderValue(a.fileName))
            return QStringLiteral("Invalid attachment name");
        if (!isMimeType(a.contentType))
            return QStringLiteral("Invalid attachment type");
    }
    return QString();
}

void appendLine(QByteArray &out, const QByteArray &line)
{
    out += line;
    out += "\r\n";
}

} // namespace

QByteArray composeMailMessage(const OutgoingMail &mail, QString *error)
{
    const QString refused = refusal(mail);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return QByteArray();
    }

    const QByteArray boundary = "----=_Part_" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray domain = mail.host.isEmpty() ? QByteArray("localhost") : mail.host.toUtf8();
    const QByteArray messageId
        = '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '@' + domain + '>';
    const QByteArray date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    const QByteArray html = quotedPrintableCrLf(mail.htmlBody.toUtf8());

    qint64 room = html.size() + 2048;
    for (const MailAttachment &a : mail.attachments)
        room += base64LinesSize(a.data.size()) + 512;
    QByteArray out;
    reserveLarge(out, qMin<qint64>(room, std::numeric_limits<int>::max() - 64));

    appendLine(out, "From: " + encodeDisplayName(mail.fromName) + " <" + mail.fromAddress.toUtf8() + '>');
    appendLine(out, "To: " + mail.recipient.toUtf8());
    appendLine(out, "Subject: " + encodeHeaderText(mail.subject));
    appendLine(out, "Message-ID: " + messageId);
    appendLine(out, "Date: " + date);
    appendLine(out, "MIME-Version: 1.0");

    const QByteArray htmlHeaders = "Content-Type: text/html; charset=UTF-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n";
    if (mail.attachments.isEmpty()) {
        out += htmlHeaders;
        out += "\r\n";
        out += html;
        if (!out.endsWith("\r\n"))
            out += "\r\n";
        return out;
    }

    appendLine(out, "Content-Type: multipart/mixed; boundary=\"" + boundary + '"');
    out += "\r\n";
    appendLine(out, "This is a multi-part message in MIME format.");
    out += "\r\n";
    appendLine(out, "--" + boundary);
    out += htmlHeaders;
    out += "\r\n";
    out += html;
    // The line end before a delimiter belongs to the delimiter.
    if (!html.isEmpty())
        out += "\r\n";
    for (const MailAttachment &a : mail.attachments) {
        appendLine(out, "--" + boundary);
        appendLine(out,
                   "Content-Type: " + a.contentType.toLatin1() + "; " + encodeParameter("name", a.fileName));
        appendLine(out, "Content-Transfer-Encoding: base64");
        appendLine(out, "Content-Disposition: attachment; " + encodeParameter("filename", a.fileName));
        out += "\r\n";
        appendBase64Lines(out, a.data.constData(), a.data.size());
        out += "\r\n";
    }
    appendLine(out, "--" + boundary + "--");
    return out;
}
