/*
 * Cuts encoded body text into lines for MimePart: Base64 gets hard CR LF breaks and
 * quoted-printable gets soft "=" CR LF breaks.
 */
#include "mimecontentformatter.h"

MimeContentFormatter::MimeContentFormatter(int maxLength)
    : m_maxLength(maxLength)
{
}

QString MimeContentFormatter::format(const QString &text, bool quotedPrintable) const
{
    QString out;
    out.reserve(text.size() + text.size() / qMax(1, m_maxLength) * 3 + 3);
    int count = 0;
    for (const QChar c : text) {
        if (!quotedPrintable) {
            // Example with maxLength 76: the break goes in before the 77th character, so each line
            // holds 76.
            if (count == m_maxLength) {
                out += QLatin1String("\r\n");
                count = 0;
            }
        } else {
            if (c == QLatin1Char('\n')) {
                out += c;
                count = 0;
                continue;
            }
            const int position = count + 1;
            // An "=" within two places of the limit moves to the next line, so it stays together
            // with its two hex digits.
            if (position >= m_maxLength || (c == QLatin1Char('=') && position >= m_maxLength - 2)) {
                out += QLatin1String("=\r\n");
                count = 0;
            }
        }
        out += c;
        ++count;
    }
    return out;
}
