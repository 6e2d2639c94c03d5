#include "testrecord.h"

#include "corelog.h"

#include <QDebug>
#include <QVarLengthArray>

namespace {

const QLatin1String notAvailable("N/A");

bool needsEscape(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('|') || c == QLatin1Char(',') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '|':
            out += QLatin1String("\\|");
            break;
        case ',':
            out += QLatin1String("\\,");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
}

// A piece of a line between separators, as the split finds it.
struct Piece
{
    QStringView text;
    bool escaped; // holds a backslash
};

QStringView trimmedView(QStringView text)
{
    if (text.isEmpty())
        return text;
    // Printable ASCII at both ends is never white space, which spares the general trim.
    const ushort first = text.front().unicode();
    const ushort last = text.back().unicode();
    if (first > 0x20 && first < 0x7f && last > 0x20 && last < 0x7f)
        return text;
    return text.trimmed();
}

// A piece as it becomes a field: trimmed, then unescaped.
QString fieldOf(const Piece &piece)
{
    const QStringView text = trimmedView(piece.text);
    return piece.escaped ? TestRecord::unescapeField(text) : text.toString();
}

// Fields 12 to 14: "N/A" stands for an empty field.
QString optionalFieldOf(const Piece &piece)
{
    const QStringView text = trimmedView(piece.text);
    if (text == notAvailable)
        return QString();
    if (!piece.escaped)
        return text.toString();
    QString value = TestRecord::unescapeField(text);
    if (value == notAvailable)
        value.clear();
    return value;
}

} // namespace

QString TestRecord::escapeField(const QString &text)
{
    bool plain = true;
    for (const QChar c : text) {
        if (needsEscape(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QString TestRecord::unescapeField(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    return unescapeField(QStringView(text));
}

QString TestRecord::unescapeField(QStringView text)
{
    const qsizetype backslash = text.indexOf(QLatin1Char('\\'));
    if (backslash < 0)
        return text.toString();

    QString out;
    out.reserve(text.size());
    out.append(text.left(backslash));
    const qsizetype n = text.size();
    for (qsizetype i = backslash; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == n) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case '\\':
        case '|':
        case ',':
            out += next;
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            // Not one of ours: the pair stays as it is.
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

QString TestRecord::toLine() const
{
    const QString *fields[] = { &userName,      &gender,    &birthDate,  &testTime,       &rightSphere,
                                &rightCylinder, &rightAxis, &leftSphere, &leftCylinder,   &leftAxis,
                                &ipd,           &judgement, &videoPath,  &screenshotPath, &remarks };
    int size = 16;
    for (const QString *f : fields)
        size += f->size() + 1;
    QString line;
    line.reserve(size + 16);
    for (int i = 0; i < 15; ++i) {
        if (i > 0)
            line += i == 3 ? QLatin1Char('|') : QLatin1Char(',');
        if (i >= 12 && fields[i]->isEmpty())
            line += notAvailable;
        else
            appendEscaped(line, *fields[i]);
    }
    return line;
}

TestRecord TestRecord::fromLine(const QString &line)
{
    return fromLine(QStringView(line));
}

QString TestRecord::logText(QStringView line)
{
    if (line.size() <= logTextLimit)
        return line.toString();
    return line.left(logTextLimit).toString() + QStringLiteral("... (%1 characters in all)").arg(line.size());
}

TestRecord TestRecord::fromLine(QStringView line, bool warn)
{
    TestRecord record;

    // One pass finds every unescaped separator. A backslash always takes the next character with
    // it, so the escape state at a "|" is the same whether the parts are split first or not.
    QVarLengthArray<Piece, 4> user;
    QVarLengthArray<Piece, 16> data;
    int bars = 0;
    qsizetype start = 0;
    bool escaped = false;
    const qsizetype n = line.size();
    const QChar *text = line.data();
    auto endPiece = [&](qsizetype end) {
        const Piece piece { QStringView(text + start, end - start), escaped };
        if (bars == 0)
            user.append(piece);
        else if (bars == 1)
            data.append(piece);
        start = end + 1;
        escaped = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = text[i].unicode();
        if (c == '\\') {
            escaped = true;
            ++i;
        } else if (c == ',') {
            endPiece(i);
        } else if (c == '|') {
            endPiece(i);
            ++bars;
        }
    }
    endPiece(n);

    if (bars != 1) {
        if (warn)
            qCWarning(lcCore) << "Invalid CSV line format (expected 2 parts):" << logText(line);
        return record;
    }
    if (user.size() < 3) {
        if (warn)
            qCWarning(lcCore) << "Invalid user info fields (expected >= 3):" << user.size();
        return record;
    }
    record.userName = fieldOf(user[0]);
    record.gender = fieldOf(user[1]);
    record.birthDate = fieldOf(user[2]);

    if (data.size() < 9) {
        if (warn)
            qCWarning(lcCore) << "Invalid test data fields (expected >= 9):" << data.size();
        return record;
    }
    record.testTime = fieldOf(data[0]);
    record.rightSphere = fieldOf(data[1]);
    record.rightCylinder = fieldOf(data[2]);
    record.rightAxis = fieldOf(data[3]);
    record.leftSphere = fieldOf(data[4]);
    record.leftCylinder = fieldOf(data[5]);
    record.leftAxis = fieldOf(data[6]);
    record.ipd = fieldOf(data[7]);
    record.judgement = fieldOf(data[8]);
    if (data.size() > 9)
        record.videoPath = optionalFieldOf(data[9]);
    if (data.size() > 10)
        record.screenshotPath = optionalFieldOf(data[10]);
    if (data.size() > 11)
        record.remarks = optionalFieldOf(data[11]);
    return record;
}

bool TestRecord::isValid() const
{
    return !userName.isEmpty() && !gender.isEmpty() && !birthDate.isEmpty() && !testTime.isEmpty();
}

QString TestRecord::userKey() const
{
    return userName + QLatin1Char('|') + birthDate;
}

bool TestRecord::operator==(const TestRecord &o) const
{
    return userName == o.userName && gender == o.gender && birthDate == o.birthDate && testTime == o.testTime
        && rightSphere == o.rightSphere && rightCylinder == o.rightCylinder && rightAxis == o.rightAxis
        && leftSphere == o.leftSphere && leftCylinder == o.leftCylinder && leftAxis == o.leftAxis
        && ipd == o.ipd && judgement == o.judgement && videoPath == o.videoPath
        && screenshotPath == o.screenshotPath && remarks == o.remarks;
}
