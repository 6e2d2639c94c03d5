/*
 * Writes and reads the 11-field line of an acuity or Mars record. lineWith escapes the four texts
 * and prints the numbers at fixed precision. parseLine splits at unescaped commas and decodes
 * backslash pairs in the same pass. A numeric field that does not read as a number becomes 0, and
 * a flag is true only for the text "1".
 */
#include "eyetestrecord.h"

#include "recordfields.h"

#include <QStringList>

namespace {

// Text that is no number, such as an empty field or "abc", gives 0, so one damaged field does not
// reject the whole line.
double number(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok ? value : 0.0;
}

// Fixed-point text of a value; one that rounds to zero is written "0", never "-0", so that a
// line read back is written the same again.
QString fixed(double value, int decimals)
{
    // Example: -0.001 with 2 decimals prints "-0.00", which reads back as zero, so "0.00" is
    // written instead.
    const QString text = QString::number(value, 'f', decimals);
    return text.startsWith(QLatin1Char('-')) && text.toDouble() == 0.0 ? QString::number(0.0, 'f', decimals)
                                                                       : text;
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString EyeTestRecord::lineWith(int secondaryDecimals) const
{
    const QStringList fields {
        escapeRecordField(testTime),
        escapeRecordField(name),
        escapeRecordField(gender),
        escapeRecordField(birthDate),
        fixed(distance, 0),
        fixed(right.primary, 2),
        fixed(right.secondary, secondaryDecimals),
        flag(right.below),
        fixed(left.primary, 2),
        fixed(left.secondary, secondaryDecimals),
        flag(left.below),
    };
    return fields.join(QLatin1Char(','));
}

bool EyeTestRecord::parseLine(const QString &line, EyeTestRecord *out)
{
    if (line.trimmed().isEmpty() || !out)
        return false;
    QStringList fields;
    QString current;
    bool escaped = false;
    // One pass both splits and unescapes: a backslash takes the next character literally, with n
    // and r turned into line breaks, so an escaped comma stays inside its field.
    for (const QChar c : line) {
        if (escaped) {
            if (c == QLatin1Char('n'))
                current += QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                current += QLatin1Char('\r');
            else
                current += c;
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char(',')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The text after the last comma is the last field, so 10 commas give 11 fields; fields past
    // the eleventh are ignored.
    fields << current;
    if (fields.size() < 11)
        return false;

    out->testTime = fields.at(0);
    out->name = fields.at(1);
    out->gender = fields.at(2);
    out->birthDate = fields.at(3);
    out->distance = number(fields.at(4));
    // Each side's eye index comes from its position in the line, not from the file.
    out->right
        = { int(Eye::Right), number(fields.at(5)), number(fields.at(6)), fields.at(7) == QLatin1String("1") };
    out->left
        = { int(Eye::Left), number(fields.at(8)), number(fields.at(9)), fields.at(10) == QLatin1String("1") };
    return true;
}
