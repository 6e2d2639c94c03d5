#include "reportname.h"

#include <QRegularExpression>

namespace {

// The name part is ASCII: 64 characters are 64 bytes.
constexpr int maxNameBytes = 64;
constexpr int maxPartBytes = 32;
constexpr int maxSuffixBytes = 16;

// The longest beginning of text whose UTF-8 form has at most maxBytes, never cut inside a
// character: a surrogate pair is kept or left out whole.
QString leftUtf8Bytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const bool pair
            = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint code = text.at(i).unicode();
        // A pair is 4 bytes; a lone surrogate is written as U+FFFD, 3 bytes.
        const int width = pair ? 4 : code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QString reportBaseName(const TestRecord &record)
{
    static const QRegularExpression notNameCharacter(QStringLiteral("[^A-Za-z0-9_]"));
    // Any white space, not only ASCII: a no-break space is white space too.
    static const QRegularExpression timeSeparator(QStringLiteral("[-:\\s]"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString name = record.userName;
    name.remove(notNameCharacter);
    if (name.isEmpty())
        name = QStringLiteral("User");
    QString birth = record.birthDate;
    birth.remove(QLatin1Char('-'));
    QString time = record.testTime;
    time.remove(timeSeparator);
    return QStringLiteral("%1_%2_%3_%4")
        .arg(leftUtf8Bytes(name, maxNameBytes), leftUtf8Bytes(record.gender, maxPartBytes),
             leftUtf8Bytes(birth, maxPartBytes), leftUtf8Bytes(time, maxPartBytes));
}

QString reportFileName(const TestRecord &record, const QString &suffix)
{
    return reportBaseName(record) + QLatin1Char('.') + leftUtf8Bytes(suffix, maxSuffixBytes);
}
