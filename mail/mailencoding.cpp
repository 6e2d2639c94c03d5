#include "mailencoding.h"

#include <cstring>

namespace {

constexpr int lineChars = 76;
constexpr int lineBytes = 57;
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline char *encodeTriples(char *out, const unsigned char *in, qint64 triples)
{
    for (qint64 i = 0; i < triples; ++i, in += 3) {
        const quint32 v = (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
        out[0] = alphabet[v >> 18];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = alphabet[(v >> 6) & 63];
        out[3] = alphabet[v & 63];
        out += 4;
    }
    return out;
}

} // namespace

qint64 base64LinesSize(qint64 size)
{
    const qint64 chars = (size + 2) / 3 * 4;
    const qint64 lines = (chars + lineChars - 1) / lineChars;
    return chars + 2 * lines;
}

void appendBase64Lines(QByteArray &out, const char *data, qint64 size)
{
    const qint64 start = out.size();
    out.resize(int(start + base64LinesSize(size)));
    char *o = out.data() + start;
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    const qint64 fullLines = size / lineBytes;
    for (qint64 l = 0; l < fullLines; ++l) {
        o = encodeTriples(o, in, lineBytes / 3);
        in += lineBytes;
        *o++ = '\r';
        *o++ = '\n';
    }
    qint64 rest = size - fullLines * lineBytes;
    if (rest == 0)
        return;
    o = encodeTriples(o, in, rest / 3);
    in += rest / 3 * 3;
    rest %= 3;
    if (rest == 1) {
        const quint32 v = quint32(in[0]) << 16;
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (rest == 2) {
        const quint32 v = (quint32(in[0]) << 16) | (quint32(in[1]) << 8);
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    *o++ = '\r';
    *o++ = '\n';
}

QByteArray quotedPrintableCrLf(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 16);
    int column = 0;
    auto put = [&](const char *token, int length) {
        // A soft break keeps every line within 76 characters, the "=" included.
        if (column + length > lineChars - 1) {
            out += "=\r\n";
            column = 0;
        }
        out.append(token, length);
        column += length;
    };
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const auto c = quint8(text.at(i));
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            out += "\r\n";
            column = 0;
            continue;
        }
        const bool atLineEnd = i + 1 == n || text.at(i + 1) == '\r' || text.at(i + 1) == '\n';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (plain && !(c == '.' && column == 0)) {
            const char one = char(c);
            // A "." pushed to the start of a new line by the soft break is escaped instead.
            if (c == '.' && column + 1 > lineChars - 1) {
                const char escaped[3] = { '=', '2', 'E' };
                put(escaped, 3);
            } else {
                put(&one, 1);
            }
        } else {
            const char escaped[3] = { '=', hex[c >> 4], hex[c & 15] };
            put(escaped, 3);
        }
    }
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "=\r\n";
    return out;
}

QByteArray dotStuffed(const QByteArray &message)
{
    int count = message.startsWith('.') ? 1 : 0;
    for (int at = message.indexOf("\n."); at >= 0; at = message.indexOf("\n.", at + 2))
        ++count;
    if (count == 0)
        return message;
    QByteArray out;
    out.reserve(message.size() + count);
    if (message.startsWith('.'))
        out += '.';
    int from = 0;
    for (int at = message.indexOf("\n."); at >= 0; at = message.indexOf("\n.", at + 2)) {
        out.append(message.constData() + from, at + 1 - from);
        out += '.';
        from = at + 1;
    }
    out.append(message.constData() + from, message.size() - from);
    return out;
}
