/*
 * Builds an outgoing mail as a MIME message and hands it out in pieces, so that an attachment
 * given by path is read from its file and base64-encoded only while the message is sent. open
 * checks the mail's addresses, header texts and attachment types. It then lays the message out as
 * a list of segments: dot-stuffed text holding headers, the HTML body and delimiters, and one
 * segment per attachment body, backed by its bytes or its open file, with the total size counted
 * up front. next walks the segments in order and returns each piece as a view into the stream's
 * own buffers, which a later call may overwrite. composeMailMessage drains a stream into one array
 * for callers that want the message whole.
 */
#include "mailcomposition.h"

#include "mailencoding.h"
#include "mailheaders.h"
#include "maillog.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

// Each half must start with a letter or digit, then hold only token characters. "video/mp4"
// passes, while a value with a space, semicolon or line break fails, because the value is written
// into a header unquoted.
bool isMimeType(const QString &type)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*$"));
    return pattern.match(type).hasMatch();
}

// The refusals are shown to the operator, translated by the mail service.
QString refusal(const OutgoingMail &mail)
{
    // Returns the first problem found, in this order, or an empty string when the mail can go. The
    // host is checked only when set; an empty one becomes localhost in the Message-ID.
    if (!isSafeMailAddress(mail.fromAddress))
        return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid sender address"));
    if (!isSafeMailAddress(mail.recipient))
        return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid recipient address"));
    if (!isSafeHeaderValue(mail.fromName))
        return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid sender name"));
    if (!isSafeHeaderValue(mail.subject))
        return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid subject"));
    if (!mail.host.isEmpty() && !isSafeMailAddress(mail.host))
        return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid server host"));
    for (const MailAttachment &a : mail.attachments) {
        if (!isSafeHeaderValue(a.fileName))
            return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid attachment name"));
        if (!isMimeType(a.contentType))
            return QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Invalid attachment type"));
    }
    return QString();
}

void appendLine(QByteArray &out, const QByteArray &line)
{
    out += line;
    out += "\r\n";
}

} // namespace

// One attachment body: either data in memory, or the file at path opened read-only. size is fixed
// when the stream opens and done counts the raw bytes already encoded, so the body ends at size
// even if the file grows later.
struct MailMessageStream::Source
{
    QByteArray data;
    QString path;
    QFile file;
    qint64 size = 0;
    qint64 done = 0;
};

MailMessageStream::MailMessageStream() = default;

MailMessageStream::~MailMessageStream() = default;

// Leaves an empty stream and also clears a failure, so open can run again. Dropping the sources
// destroys their QFile objects, which closes the files.
void MailMessageStream::close()
{
    m_segments.clear();
    m_sources.clear();
    m_segment = 0;
    m_offset = 0;
    m_size = 0;
    m_failed = false;
    m_raw = QByteArray();
    m_chunk = QByteArray();
}

void MailMessageStream::addText(const QByteArray &text)
{
    // Every text part starts at the beginning of a line, so it can be made transparent alone.
    Segment segment;
    // The size counts the stuffed bytes, which are what next returns. Base64 bodies hold no dots,
    // so only text segments need stuffing.
    segment.text = dotStuffed(text);
    m_size += segment.text.size();
    m_segments.append(segment);
}

bool MailMessageStream::open(const OutgoingMail &mail, QString *error)
{
    close();
    const QString refused = refusal(mail);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }

    const QByteArray boundary = "----=_Part_" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray domain = mail.host.isEmpty() ? QByteArray("localhost") : mail.host.toUtf8();
    const QByteArray messageId
        = '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '@' + domain + '>';
    const QByteArray date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    // The body is encoded before the headers are laid out, and its result is appended as it is. A
    // final line end is added below only where it is needed.
    const QByteArray html = quotedPrintableCrLf(mail.htmlBody.toUtf8());

    QByteArray head;
    appendLine(head, "From: " + encodeDisplayName(mail.fromName) + " <" + mail.fromAddress.toUtf8() + '>');
    appendLine(head, "To: " + mail.recipient.toUtf8());
    appendLine(head, "Subject: " + encodeHeaderText(mail.subject));
    appendLine(head, "Message-ID: " + messageId);
    appendLine(head, "Date: " + date);
    appendLine(head, "MIME-Version: 1.0");

    const QByteArray htmlHeaders = "Content-Type: text/html; charset=UTF-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n";
    // Without attachments the message is one text segment: headers, a blank line and the HTML
    // body, ending on a line end.
    if (mail.attachments.isEmpty()) {
        head += htmlHeaders;
        head += "\r\n";
        head += html;
        if (!head.endsWith("\r\n"))
            head += "\r\n";
        addText(head);
        return true;
    }

    appendLine(head, "Content-Type: multipart/mixed; boundary=\"" + boundary + '"');
    head += "\r\n";
    appendLine(head, "This is a multi-part message in MIME format.");
    head += "\r\n";
    appendLine(head, "--" + boundary);
    head += htmlHeaders;
    head += "\r\n";
    head += html;
    // The line end before a delimiter belongs to the delimiter.
    if (!html.isEmpty())
        head += "\r\n";
    // The first attachment's headers join the head's text, so segments alternate as text, body,
    // text, body, and so on, ending with text.
    QByteArray text = head;
    for (const MailAttachment &a : mail.attachments) {
        auto source = std::make_unique<Source>();
        if (a.filePath.isEmpty()) {
            source->data = a.data;
            source->size = a.data.size();
        } else {
            source->path = a.filePath;
            source->file.setFileName(a.filePath);
            if (!source->file.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = QStringLiteral(
                        QT_TRANSLATE_NOOP("EmailSenderWorker", "Cannot read attachment file"));
                close();
                return false;
            }
            // The size is read once, here. next reads exactly that many bytes and fails the stream
            // if fewer come.
            source->size = source->file.size();
        }
        appendLine(text, "--" + boundary);
        appendLine(text,
                   "Content-Type: " + a.contentType.toLatin1() + "; " + encodeParameter("name", a.fileName));
        appendLine(text, "Content-Transfer-Encoding: base64");
        appendLine(text, "Content-Disposition: attachment; " + encodeParameter("filename", a.fileName));
        text += "\r\n";
        addText(text);
        text.clear();
        Segment body;
        body.source = int(m_sources.size());
        // Each body's encoded size is counted before any byte is read, so size() is known before
        // sending and the limit below covers files too.
        m_size += base64LinesSize(source->size);
        m_sources.push_back(std::move(source));
        m_segments.append(body);
        // This line end opens the next text segment, which holds the next delimiter.
        text += "\r\n";
    }
    appendLine(text, "--" + boundary + "--");
    addText(text);
    // The limit is checked once the whole layout is counted; a refused message closes the files it
    // opened.
    if (m_size > largestMessageBytes) {
        qCWarning(lcMail) << "[AsyncSmtpClient] Message of" << m_size << "bytes refused, the largest is"
                          << largestMessageBytes;
        if (error)
            *error = QStringLiteral(QT_TRANSLATE_NOOP("EmailSenderWorker", "Message too large"));
        close();
        return false;
    }
    return true;
}

QByteArray MailMessageStream::next(qint64 maxBytes)
{
    // 57 raw bytes encode to 76 base64 characters without padding, and lineChars counts a whole
    // encoded line. Reading in multiples of 57 keeps every chunk's lines complete, so the chunks
    // add up to the size counted at open. For example, maxBytes of 1 MiB gives 1048576 / 78 =
    // 13443 lines, a read of 766251 bytes.
    constexpr qint64 lineBytes = 57;
    constexpr qint64 lineChars = 78;
    // Once the stream has failed, every call returns empty until close or a new open; the caller
    // tells a failure from the end by failed().
    if (m_failed)
        return QByteArray();
    while (m_segment < m_segments.size()) {
        const Segment &segment = m_segments.at(m_segment);
        if (segment.source < 0) {
            const qint64 left = segment.text.size() - m_offset;
            if (left > 0) {
                const qint64 count = qMin(left, maxBytes);
                // The piece points into the segment's text without a copy and stays valid only
                // while the stream keeps that segment.
                const QByteArray piece
                    = QByteArray::fromRawData(segment.text.constData() + m_offset, int(count));
                m_offset += count;
                return piece;
            }
        } else {
            Source &source = *m_sources[size_t(segment.source)];
            // At least one line is read even when maxBytes is below 78, so a piece can then exceed
            // maxBytes. The last read takes only what is left.
            const qint64 wanted
                = qMin(qMax<qint64>(1, maxBytes / lineChars) * lineBytes, source.size - source.done);
            if (wanted > 0) {
                const char *raw = nullptr;
                qint64 got = wanted;
                if (source.file.isOpen()) {
                    if (m_raw.size() < wanted)
                        m_raw.resize(int(wanted));
                    got = qMax<qint64>(0, source.file.read(m_raw.data(), wanted));
                    raw = m_raw.constData();
                    if (got < wanted) {
                        // The file has shrunk or cannot be read further: a message with part of it
                        // would go out as if it were whole.
                        qCWarning(lcMail) << "[AsyncSmtpClient] Attachment file ended early:" << source.path
                                          << "after" << source.done + got << "of" << source.size << "bytes";
                        m_failed = true;
                        source.file.close();
                        return QByteArray();
                    }
                } else {
                    raw = source.data.constData() + source.done;
                }
                if (got > 0) {
                    const qint64 encoded = base64LinesSize(got);
                    if (m_chunk.size() < encoded)
                        m_chunk.resize(int(encoded));
                    encodeBase64Lines(m_chunk.data(), raw, got);
                    source.done += got;
                    // This view into m_chunk is overwritten by the next call, so the caller must
                    // use it or copy it first.
                    return QByteArray::fromRawData(m_chunk.constData(), int(encoded));
                }
            }
            // Reached once the body is fully read; closing a file that is not open, as for data in
            // memory, does nothing.
            source.file.close();
        }
        ++m_segment;
        m_offset = 0;
    }
    return QByteArray();
}

QByteArray composeMailMessage(const OutgoingMail &mail, QString *error)
{
    MailMessageStream stream;
    if (!stream.open(mail, error))
        return QByteArray();
    // The whole message must fit in one QByteArray, whose size is an int.
    if (stream.size() > qint64(std::numeric_limits<int>::max()) - 64) {
        if (error)
            *error = QStringLiteral("Message too large");
        return QByteArray();
    }
    QByteArray message;
    message.reserve(int(stream.size()));
    // Appending copies each piece before the next call overwrites its buffer.
    for (QByteArray piece = stream.next(1 << 20); !piece.isEmpty(); piece = stream.next(1 << 20))
        message += piece;
    // A failure also ends the loop with an empty piece, so it is checked here and a partial
    // message is never returned.
    if (stream.failed()) {
        if (error)
            *error = QStringLiteral(
                QT_TRANSLATE_NOOP("EmailSenderWorker", "Attachment file changed while sending"));
        return QByteArray();
    }
    return message;
}
