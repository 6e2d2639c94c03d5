/*
 * Converts bytes to and from quoted-printable text. encode keeps space and visible ASCII other
 * than "=", and writes every other byte as "=" with two upper-case hex digits; decode reverses
 * this and drops soft line breaks.
 */
#include "quotedprintable.h"

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

} // namespace

QString QuotedPrintable::encode(const QByteArray &input)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(input.size() * 3);
    for (const char ch : input) {
        const auto b = quint8(ch);
        // Example: "a=b" followed by a line feed becomes "a=3Db=0A", and byte 0xE4 becomes "=E4".
        if (b == ' ' || (b >= 33 && b <= 126 && b != '=')) {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('=');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QByteArray QuotedPrintable::decode(const QString &input)
{
    QByteArray out;
    out.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.unicode() >= 256) {
            out += '\0';
        } else if (c != QLatin1Char('=')) {
            out += char(c.unicode());
        } else if (input.midRef(i + 1, 2) == QLatin1String("\r\n")) {
            i += 2; // soft line break
        } else if (input.midRef(i + 1, 1) == QLatin1String("\n")) {
            i += 1;
        } else if (i + 2 < input.size()) {
            out += char(16 * hexValue(input.at(i + 1)) + hexValue(input.at(i + 2)));
            i += 2;
        } else {
            break; // an incomplete escape at the end is dropped
        }
    }
    return out;
}
