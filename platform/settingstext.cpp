#include "settingstext.h"

#include <QMap>
#include <QTextCodec>

#include <algorithm>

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

// Qt's escapes of one character: each letter, then what it stands for.
const char simpleEscapes[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";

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

// Qt's INI reader, as it cuts a file into lines, groups and entries and unescapes keys and values,
// without its decoding of stored objects. The two must agree byte for byte: a value that this reading
// takes for text while Qt's decodes it would let such a value through.

bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isIniSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// One line of Qt's reading: its bytes and where its first '=' outside quotes is (-1: none).
struct IniLine
{
    int start = 0;
    int length = 0;
    int equals = -1;
};

// The next line of data[pos, end) as Qt's reader takes it; false when none is left. Blanks before a
// line are skipped, and so are comment lines with the blanks after them.
bool nextIniLine(const QByteArray &data, int end, int &pos, IniLine &line)
{
    bool inQuotes = false;
    line.equals = -1;
    int start = pos;
    while (start < end && isIniSpace(data.at(start)))
        ++start;
    int i = start;
    bool ended = false;
    while (i < end && !ended) {
        while (i < end && !isIniSpecial(data.at(i)))
            ++i;
        if (i == end)
            break;
        const char c = data.at(i++);
        if (c == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        } else if (c == '\\') {
            // The escaped character is taken whatever it is; an escaped line end takes its pair.
            if (i < end) {
                const char escaped = data.at(i++);
                if (i < end) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' at the start of a line: a comment
            while (i < end && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            while (i < end && isIniSpace(data.at(i)))
                ++i;
            start = i;
        } else if (!inQuotes) { // ';' after a value
            --i;
            ended = true;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// A key or a group name of data[from, to): "%41" and "%U0041" are characters, '\' is '/', every
// other byte is a Latin-1 character.
QString iniKey(const QByteArray &data, int from, int to)
{
    QString key;
    for (int i = from; i < to;) {
        const char c = data.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == to - 1) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        int digitsFrom = i + 1;
        int digits = 2;
        if (data.at(i + 1) == 'U') {
            ++digitsFrom;
            digits = 4;
        }
        bool ok = false;
        const int code = digitsFrom + digits > to ? 0 : data.mid(digitsFrom, digits).toInt(&ok, 16);
        if (!ok) {
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(code);
        i = digitsFrom + digits;
    }
    return key;
}

void chopBlanks(QString &text, int limit)
{
    int end = text.size();
    while (end > limit && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    text.truncate(end);
}

// The value of data[from, to) unescaped as Qt's reader does it: true and the elements in list when a
// comma stands outside quotes, else false and the one text in text.
bool unescapeIniValue(const QByteArray &data, int from, int to, QString &text, QStringList &list)
{
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    // Trailing blanks are dropped back to here (not those an escape or a quote wrote); a value that
    // ends inside an escape keeps them.
    int keepFrom = 0;
    bool chop = true;
    int i = from;
    const auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
        keepFrom = text.size();
    };
    skipBlanks();
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            if (++i >= to) {
                chop = false;
                break;
            }
            const char e = data.at(i++);
            const char *simple = nullptr;
            for (const char *s = simpleEscapes; *s && !simple; s += 2)
                if (*s == e)
                    simple = s + 1;
            if (simple) {
                text += QLatin1Char(*simple);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                const int base = e == 'x' ? 16 : 8;
                uint code = base == 8 ? uint(e - '0') : 0;
                if (base == 16 && i >= to) {
                    chop = false;
                    break;
                }
                if (base == 16 && digitValue(QLatin1Char(data.at(i)), 16) < 0) {
                    keepFrom = text.size(); // "\x" without a digit is dropped
                    continue;
                }
                for (int d; i < to && (d = digitValue(QLatin1Char(data.at(i)), base)) >= 0; ++i)
                    code = code * uint(base) + uint(d);
                text += QChar(ushort(code));
                if (i >= to) {
                    chop = false;
                    break;
                }
            } else if (e == '\n' || e == '\r') {
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != e)
                    ++i;
            }
            // Any other character after a backslash is dropped with it.
            keepFrom = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(text, keepFrom);
            isList = true;
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        text += utf8->toUnicode(data.constData() + i, j - i);
        i = j;
    }
    if (chop && !quoted)
        chopBlanks(text, keepFrom);
    if (isList) {
        list.append(text);
        text.clear();
    }
    return isList;
}

bool startsWithSingleAt(const QString &text)
{
    return text.startsWith(QLatin1Char('@')) && !text.startsWith(QLatin1String("@@"));
}

// Qt's own form of a text that holds a NUL: "@String(...)".
bool isStringForm(const QString &text)
{
    return text.startsWith(QLatin1String("@String(")) && text.endsWith(QLatin1Char(')'));
}

// The number of arguments Qt's reader splits a "@Rect(", "@Size(" or "@Point(" form into: one per
// blank and one per ')' after the opening parenthesis at open.
int formArguments(const QString &text, int open)
{
    int count = 0;
    for (int i = open + 1; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char(')'))
            ++count;
    return count;
}

// Exactly the forms Qt's reader decodes as a stored object instead of taking them as text. Any other
// value, also one that starts with '@' and ends with ')' ("@Lab(2)", "@Rect(1 2)"), is the text as
// written.
bool isObjectForm(const QString &text)
{
    if (!startsWithSingleAt(text) || !text.endsWith(QLatin1Char(')')))
        return false;
    if (text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("))
        || text.startsWith(QLatin1String("@DateTime(")))
        return true;
    if (text.startsWith(QLatin1String("@Rect(")))
        return formArguments(text, 5) == 4;
    if (text.startsWith(QLatin1String("@Size(")))
        return formArguments(text, 5) == 2;
    if (text.startsWith(QLatin1String("@Point(")))
        return formArguments(text, 6) == 2;
    return text == QLatin1String("@Invalid()");
}

// One text as Qt's reader makes it of a value that is no object form.
QString asText(const QString &text)
{
    if (isStringForm(text))
        return text.mid(8, text.size() - 9);
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// Fills in entry's value and text from its unescaped value.
void takeValue(IniEntry &entry, const QString &single, const QStringList &list, bool isList,
               const QString &written)
{
    if (!isList) {
        entry.object = isObjectForm(single);
        entry.text = entry.object ? single : asText(single);
        if (!entry.object)
            entry.value = entry.text;
        return;
    }
    // Qt reads the elements of a list as texts, but as stored values as soon as one of them starts
    // with a single '@'.
    const bool asValues = std::any_of(list.cbegin(), list.cend(), startsWithSingleAt);
    entry.object = std::any_of(list.cbegin(), list.cend(), isObjectForm);
    if (entry.object) {
        entry.text = list.join(QLatin1Char(','));
        return;
    }
    entry.text = written;
    if (asValues) {
        QVariantList values;
        for (const QString &element : list)
            values.append(asText(element));
        entry.value = values;
        return;
    }
    QStringList texts = list;
    for (QString &element : texts)
        if (element.startsWith(QLatin1String("@@")))
            element.remove(0, 1);
    entry.value = texts;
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
        bool done = false;
        for (int k = 0; simpleEscapes[k] && !done; k += 2) {
            if (e == QLatin1Char(simpleEscapes[k])) {
                text += QLatin1Char(simpleEscapes[k + 1]);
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

QVector<IniEntry> readIniEntries(const QByteArray &bytes)
{
    // First the file is cut into groups at their headers. Qt reads a group's parts (a group may come
    // twice) one after the other, and the groups by name.
    struct Part
    {
        int begin;
        int end;
    };
    QMap<QString, QVector<Part>> groups;
    QString group;
    int groupStart = 0; // the top level starts at the first byte, byte order mark and all
    int pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    IniLine line;
    while (nextIniLine(bytes, bytes.size(), pos, line)) {
        if (bytes.at(line.start) != '[')
            continue;
        groups[group].append({ groupStart, line.start });
        int close = bytes.indexOf(']', line.start);
        if (close < 0 || close >= line.start + line.length)
            close = line.start + line.length;
        const QByteArray name = bytes.mid(line.start + 1, close - line.start - 1).trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0) {
            group.clear();
        } else {
            group = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.mid(1))
                                                                       : iniKey(name, 0, name.size());
            group += QLatin1Char('/');
        }
        groupStart = pos;
    }
    groups[group].append({ groupStart, int(bytes.size()) });

    // Line numbers for the log.
    QVector<int> lineStarts { 0 };
    for (int i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        lineStarts.append(i + 1);

    QVector<IniEntry> entries;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        for (const Part &part : g.value()) {
            int at = part.begin;
            while (nextIniLine(bytes, part.end, at, line)) {
                if (line.equals < 0)
                    continue;
                int keyEnd = line.equals;
                while (keyEnd > line.start && (bytes.at(keyEnd - 1) == ' ' || bytes.at(keyEnd - 1) == '\t'))
                    --keyEnd;
                IniEntry entry;
                entry.path = g.key() + iniKey(bytes, line.start, keyEnd);
                entry.begin = line.start;
                entry.end = line.start + line.length;
                entry.line = int(std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), line.start)
                                 - lineStarts.cbegin());
                QString single;
                QStringList list;
                const bool isList = unescapeIniValue(bytes, line.equals + 1, entry.end, single, list);
                takeValue(entry, single, list, isList,
                          isList ? iniValueText(
                              QString::fromUtf8(bytes.mid(line.equals + 1, entry.end - line.equals - 1)))
                                 : QString());
                entries.append(entry);
            }
        }
    }
    return entries;
}

const IniEntry *firstObjectEntry(const QVector<IniEntry> &entries)
{
    const IniEntry *first = nullptr;
    for (const IniEntry &entry : entries)
        if (entry.object && (!first || entry.begin < first->begin))
            first = &entry;
    return first;
}

QByteArray withoutEntries(const QByteArray &bytes, QVector<const IniEntry *> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const IniEntry *a, const IniEntry *b) { return a->begin < b->begin; });
    QByteArray kept;
    int from = 0;
    for (const IniEntry *entry : qAsConst(entries)) {
        kept += bytes.mid(from, entry->begin - from);
        from = entry->end;
    }
    kept += bytes.mid(from);
    return kept;
}

SettingsText readSettingsText(const QByteArray &bytes, const QStringList &paths)
{
    SettingsText result;
    // Qt's reading first: it reads a file whatever its encoding.
    const QVector<IniEntry> entries = readIniEntries(bytes);
    for (const IniEntry &entry : entries)
        result.read.insert(entry.path, entry);
    if (const IniEntry *object = firstObjectEntry(entries))
        result.object = *object;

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
