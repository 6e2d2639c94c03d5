#include "reportname.h"

#include <QRegularExpression>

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
    return QStringLiteral("%1_%2_%3_%4").arg(name, record.gender, birth, time);
}
