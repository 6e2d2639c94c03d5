#include "settingstext.h"

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isSpace(QChar c)
{
    return isBlank(c) || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

QString withoutSpaces(const QString &text)
{
    int from = 0;
    int to = text.size();
    while (from < to && isSpace(text.at(from)))
        ++from;
    while (to > from && isSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Offset of the first byte that does not belong to well-formed UTF-8 text, or -1. A NUL counts:
// no text file holds one, and UTF-16 text is full of them.
int firstNonUtf8Byte(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    for (int i = 0; i < n;) {
        const uchar lead = p[i];
        if (lead == 0)
            return i;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uint code = 0;
        uint least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return i;
        }
        if (n - i <= extra)
            return i;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += 1 + extra;
    }
    return -1;
}

// Where the value of a key line ends: at a ';' outside quotes, as Qt's reader ends it.
int valueEnd(const QString &line, int from)
{
    bool inQuotes = false;
    for (int i = from; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char(';') && !inQuotes)
            return i;
    }
    return line.size();
}

int digitValue(QChar c, int base)
{
    const ushort u = c.unicode();
    int value = 16;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

QString iniValueText(const QString &raw)
{
    QString text;
    const int n = raw.size();
    int i = 0;
    bool inQuotes = false;
    bool quoted = false;
    // Blanks at the end of the value are dropped, but not those that an escape or a quote put there.
    int kept = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(raw.at(i)))
            ++i;
        kept = text.size();
    };
    skipBlanks();
    while (i < n) {
        const QChar c = raw.at(i++);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            quoted = true;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        if (i >= n)
            break;
        const QChar e = raw.at(i++);
        static const char simple[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
        bool done = false;
        for (int k = 0; simple[k] && !done; k += 2) {
            if (e == QLatin1Char(simple[k])) {
                text += QLatin1Char(simple[k + 1]);
                kept = text.size();
                done = true;
            }
        }
        if (done)
            continue;
        const int base = e == QLatin1Char('x') ? 16 : digitValue(e, 8) >= 0 ? 8 : 0;
        if (base == 0)
            continue; // any other character after a backslash is dropped with it
        ushort code = base == 8 ? ushort(digitValue(e, 8)) : 0;
        int digits = base == 8 ? 1 : 0;
        for (int d; i < n && (d = digitValue(raw.at(i), base)) >= 0; ++i, ++digits)
            code = ushort(code * base + d);
        if (digits > 0) {
            text += QChar(code);
            kept = text.size();
        }
    }
    if (!quoted) {
        int end = text.size();
        while (end > kept && isBlank(text.at(end - 1)))
            --end;
        text.truncate(end);
    }
    return text;
}

SettingsText readSettingsText(const QByteArray &bytes, const QStringList &paths)
{
    SettingsText result;
    const int bad = firstNonUtf8Byte(bytes);
    if (bad >= 0) {
        result.problem = bytes.at(bad) == '\0'
            ? QStringLiteral("byte %1 is a NUL").arg(bad)
            : QStringLiteral("byte %1 is not part of a UTF-8 character").arg(bad);
        return result;
    }
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString group;
    for (int start = 0; start < text.size();) {
        int end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = withoutSpaces(text.mid(start, end - start));
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Without a ']' the header is the rest of the line, up to a comment.
            int close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = valueEnd(line, 1);
            const QString name = withoutSpaces(line.mid(1, close - 1));
            group = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : name;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = withoutSpaces(line.left(equals));
        const QString path = group.isEmpty() ? key : group + QLatin1Char('/') + key;
        if (!paths.contains(path))
            continue;
        const int valueStart = equals + 1;
        if (!result.values.contains(path))
            result.keys.append(path);
        result.values.insert(path,
                             iniValueText(line.mid(valueStart, valueEnd(line, valueStart) - valueStart)));
    }
    return result;
}
