/*
 * Turns bytes into the transfer forms of an outgoing mail: Base64 in CR LF lines of 76 characters,
 * quoted-printable with CR LF line ends, and SMTP dot-stuffing. Base64 is written straight into a
 * buffer the caller sizes: base64LinesSize gives exactly the room that encodeBase64Lines fills,
 * and appendBase64Lines joins the two on a QByteArray. Full 3-byte groups go through a table of
 * 4096 character pairs, and the last one or two bytes are padded with "=".
 */
#include "mailencoding.h"

#include <QVector>

#include <cstring>
#include <limits>

namespace {

constexpr int lineChars = 76;
// 57 bytes are 19 groups of three, which give exactly the 76 characters of one line.
constexpr int lineBytes = 57;
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two Base64 characters for every 12-bit value: one look-up per half of a 3-byte group.
struct PairTable
{
    quint16 pairs[4096];
    PairTable()
    {
        // i >> 6 picks the first character and i & 63 the second; memcpy stores the two chars in
        // memory order, so copying a pair back out writes them in that order on any byte order.
        for (int i = 0; i < 4096; ++i) {
            const char two[2] = { alphabet[i >> 6], alphabet[i & 63] };
            std::memcpy(&pairs[i], two, 2);
        }
    }
};

inline char *encodeTriples(char *out, const unsigned char *in, qint64 triples)
{
    // Built once, on first use; C++11 initialises a local static in a thread-safe way.
    static const PairTable table;
    for (qint64 i = 0; i < triples; ++i, in += 3) {
        // Example: the bytes 'M', 'a', 'n' give v = 0x4D616E; v >> 12 = 0x4D6 gives "TW" and v &
        // 4095 = 0x16E gives "Fu", so the group becomes "TWFu".
        const quint32 v = (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
        std::memcpy(out, &table.pairs[v >> 12], 2);
        std::memcpy(out + 2, &table.pairs[v & 4095], 2);
        out += 4;
    }
    return out;
}

} // namespace

qint64 base64LinesSize(qint64 size)
{
    // Example: 100 bytes are 34 groups and 136 characters on two lines (76 and 60), so 140 bytes;
    // 0 bytes give 0.
    const qint64 chars = (size + 2) / 3 * 4;
    const qint64 lines = (chars + lineChars - 1) / lineChars;
    return chars + 2 * lines;
}

char *encodeBase64Lines(char *out, const char *data, qint64 size)
{
    char *o = out;
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    const qint64 fullLines = size / lineBytes;
    for (qint64 l = 0; l < fullLines; ++l) {
        o = encodeTriples(o, in, lineBytes / 3);
        in += lineBytes;
        *o++ = '\r';
        *o++ = '\n';
    }
    // Example: 100 bytes are one full line of 57 and a rest of 43, which is 14 groups and one
    // byte: 56 + 4 characters and CR LF, as base64LinesSize counts.
    qint64 rest = size - fullLines * lineBytes;
    // An input that is a whole number of lines ends with its last CR LF and gets no empty line
    // after it.
    if (rest == 0)
        return o;
    // The whole groups of the short last line go through the table; the one or two bytes left over
    // are done by hand below.
    o = encodeTriples(o, in, rest / 3);
    in += rest / 3 * 3;
    rest %= 3;
    if (rest == 1) {
        // The missing bytes count as zero, and only the characters made entirely from them are
        // replaced by "=".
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
    return o;
}

bool appendBase64Lines(QByteArray &out, const char *data, qint64 size)
{
    const qint64 start = out.size();
    const qint64 end = start + base64LinesSize(size);
    // A byte array holds at most this many bytes (its header and terminating zero take the rest).
    if (end > qint64(std::numeric_limits<int>::max()) - 64)
        return false;
    // The end is checked in 64 bits before this resize, so the int cast cannot overflow; on
    // refusal out keeps its size.
    out.resize(int(end));
    encodeBase64Lines(out.data() + start, data, size);
    return true;
}

QByteArray quotedPrintableCrLf(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 16);
    int column = 0;
    // The soft break is taken before any token that would pass column 75, so an escape like =3D is
    // never split over two lines.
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
        // CR LF, a lone CR and a lone LF each become one hard CR LF; a CR followed by LF is
        // consumed as one line end.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            out += "\r\n";
            column = 0;
            continue;
        }
        // A space or tab just before a line end or the end of the text is escaped, so trailing
        // white space cannot be lost in transit.
        const bool atLineEnd = i + 1 == n || text.at(i + 1) == '\r' || text.at(i + 1) == '\n';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        // A "." at column 0 is escaped as =2E, so no line starts with a dot.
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
    // Text that does not end with a line end gets a final soft break: the output still ends with
    // CR LF and decodes with no added line end.
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "=\r\n";
    return out;
}

QByteArray dotStuffed(const QByteArray &message)
{
    const char *data = message.constData();
    const qint64 size = message.size();
    // Offsets of the lines that start with ".".
    QVector<qint64> dots;
    if (size > 0 && data[0] == '.')
        dots.append(0);
    // memchr finds each LF in turn; a dot right after it is recorded, and an LF at the very end
    // has nothing after it to check.
    for (const char *p = data;
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(data + size - p))));) {
        ++p;
        if (p < data + size && *p == '.')
            dots.append(p - data);
    }
    // With no dots the input is returned as it is, without building a copy.
    if (dots.isEmpty())
        return message;
    QByteArray out;
    out.reserve(int(size + dots.size()));
    qint64 from = 0;
    // Each slice is copied up to a recorded dot, then one "." is added and copying goes on from
    // that dot; example: ".a\n.b" becomes "..a\n..b".
    for (const qint64 at : qAsConst(dots)) {
        out.append(data + from, int(at - from));
        out += '.';
        from = at;
    }
    out.append(data + from, int(size - from));
    return out;
}
