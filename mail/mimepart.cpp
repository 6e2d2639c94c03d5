/*
 * The base of every MIME part. prepare writes Content-Type with its name, charset and boundary
 * parameters, then Content-Transfer-Encoding, an optional Content-ID and the extra header lines,
 * then the blank line and the body in the chosen encoding. toString prepares only once and returns
 * the stored text until prepare is called again, which subclasses do to refresh it.
 */
#include "mimepart.h"

#include "quotedprintable.h"

namespace {

// A header parameter value may not end its line or its quotes.
QString headerSafe(QString value)
{
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

QString quoted(const QString &value)
{
    QString out = headerSafe(value);
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString utf8UpToNul(const QByteArray &bytes)
{
    // qstrnlen stops at the first zero byte, so the text ends there.
    return QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

} // namespace

MimePart::MimePart()
    : m_boundary(QLatin1String(""))
    , m_formatter(76)
{
}

MimePart::~MimePart() = default;

void MimePart::addHeaderLine(const QString &line)
{
    m_extraHeader += line + QLatin1String("\r\n");
}

QString MimePart::toString()
{
    if (!m_prepared)
        prepare();
    return m_preparedText;
}

void MimePart::prepare()
{
    // Indexed by Encoding, in the order 7-bit, 8-bit, Base64, quoted-printable.
    static const char *const encodings[] = { "7bit", "8bit", "base64", "quoted-printable" };
    QString text = QLatin1String("Content-Type: ") + headerSafe(m_contentType);
    if (!m_contentName.isEmpty())
        text += QLatin1String("; name=") + quoted(m_contentName);
    if (!m_charset.isEmpty())
        text += QLatin1String("; charset=") + headerSafe(m_charset);
    // A plain part starts with an empty boundary, so only a multipart gets this parameter.
    if (!m_boundary.isEmpty())
        text += QLatin1String("; boundary=") + m_boundary;
    text += QLatin1String("\r\nContent-Transfer-Encoding: ") + QLatin1String(encodings[m_encoding])
        + QLatin1String("\r\n");
    if (!m_contentId.isEmpty())
        text += QLatin1String("Content-ID: <") + headerSafe(m_contentId) + QLatin1String(">\r\n");
    text += m_extraHeader + QLatin1String("\r\n");

    switch (m_encoding) {
    case Encoding7Bit:
        text += QString::fromUtf8(utf8UpToNul(m_content).toLatin1());
        break;
    case Encoding8Bit:
        text += utf8UpToNul(m_content);
        break;
    case EncodingBase64:
        // The formatter cuts the Base64 text into lines of 76 characters.
        text += m_formatter.format(QString::fromLatin1(m_content.toBase64()), false);
        break;
    case EncodingQuotedPrintable:
        text += m_formatter.format(QuotedPrintable::encode(m_content), true);
        break;
    }
    // The trailing CR LF ends the body before the next boundary line.
    text += QLatin1String("\r\n");
    m_preparedText = text;
    m_prepared = true;
}
