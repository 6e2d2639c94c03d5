/*
 * Checks and encodes the values that go into mail headers and SMTP commands. Plain printable ASCII
 * is kept as it is where it fits. Other text becomes RFC 2047 Base64 encoded words of UTF-8, split
 * on character boundaries, or RFC 2231 percent-escaped parameter pieces. Both are joined by CR LF
 * and a space, so the header goes on over folded lines.
 */
#include "mailheaders.h"

#include <QList>

namespace {

// Plain text longer than this is encoded, which cuts it into words that can be folded.
constexpr int maxPlainHeaderText = 900;
// 45 bytes give 60 Base64 characters: an encoded word of 72 characters.
constexpr int encodedWordBytes = 45;
// The largest number of characters, escapes included, in one RFC 2231 piece.
constexpr int parameterChunk = 60;

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QByteArray encodedWords(const QString &text, const QByteArray &separator)
{
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    int start = 0;
    while (start < utf8.size()) {
        // A continuation byte has the top bits 10, so end steps back onto the lead byte; example:
        // a two-byte character at bytes 44 and 45 moves end from 45 to 44. end > start + 1 keeps
        // at least one byte per word, so the loop always moves on.
        int end = qMin(start + encodedWordBytes, utf8.size());
        // Never split one character's bytes over two words.
        while (end < utf8.size() && end > start + 1 && (quint8(utf8.at(end)) & 0xc0) == 0x80)
            --end;
        words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
        start = end;
    }
    QByteArray out;
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += separator;
        out += words.at(i);
    }
    return out;
}

bool isAtomText(const QString &text)
{
    // Any of these, or any control or non-ASCII character, makes the display name need quoting.
    static const QByteArray specials("()<>[]:;@\\,.\"");
    for (const QChar c : text) {
        if (c.unicode() > 0x7e || c.unicode() < 0x20 || specials.contains(char(c.unicode())))
            return false;
    }
    return true;
}

bool isAttributeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || QByteArray("!#$&+-.^_`|~").contains(c);
}

} // namespace

bool isSafeHeaderValue(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The line separators U+2028 and U+2029 are refused along with CR, LF and the other
        // control characters.
        if ((u < 0x20 && u != '\t') || u == 0x7f || u == '<' || u == '>' || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

bool isSafeMailAddress(const QString &address)
{
    if (address.isEmpty() || !isSafeHeaderValue(address))
        return false;
    for (const QChar c : address) {
        if (c.isSpace())
            return false;
    }
    return true;
}

QByteArray encodeHeaderText(const QString &text)
{
    // Text that contains "=?" is encoded as well, so it cannot be taken for an encoded word when
    // read.
    if (isPrintableAscii(text) && !text.contains(QLatin1String("=?")) && text.size() <= maxPlainHeaderText)
        return text.toLatin1();
    return encodedWords(text, "\r\n ");
}

QByteArray encodeDisplayName(const QString &name)
{
    if (isPrintableAscii(name) && name.size() <= maxPlainHeaderText && !name.contains(QLatin1String("=?"))) {
        if (isAtomText(name))
            return name.toLatin1();
        QByteArray quoted = "\"";
        for (const QChar c : name) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                quoted += '\\';
            quoted += char(c.unicode());
        }
        return quoted + '"';
    }
    return encodedWords(name, "\r\n ");
}

QByteArray encodeParameter(const QByteArray &name, const QString &value)
{
    // Example of the other form: the value "ä.pdf" gives filename*0*=utf-8''%C3%A4.pdf.
    if (isPrintableAscii(value) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\\'))
        && value.size() <= parameterChunk)
        return name + "=\"" + value.toLatin1() + '"';

    // The list starts with one empty chunk, so last() is valid from the first byte on.
    QList<QByteArray> chunks { QByteArray() };
    for (const char c : value.toUtf8()) {
        QByteArray piece;
        if (isAttributeChar(c))
            piece = QByteArray(1, c);
        else
            piece = '%' + QByteArray::number(quint8(c), 16).toUpper().rightJustified(2, '0');
        // A piece is never split: when it would take a chunk past 60 characters a new chunk
        // starts, so a three-character escape stays whole.
        if (chunks.last().size() + piece.size() > parameterChunk)
            chunks.append(QByteArray());
        chunks.last() += piece;
    }
    QByteArray out;
    for (int i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            out += ";\r\n ";
        out += name + '*' + QByteArray::number(i) + "*=";
        // Only the first piece carries the charset and the empty language.
        if (i == 0)
            out += "utf-8''";
        out += chunks.at(i);
    }
    return out;
}
