/*
 * Converts a colour-vision record to and from one line whose third field holds the birth date and
 * test time joined by '|', so fromLine splits the line by commas and then that field by '|'.
 */
#include "cvtrecord.h"

#include "recordfields.h"

#include <QStringList>

QString CvtRecord::toLine(const CvtRecord &record)
{
    const QChar comma = QLatin1Char(',');
    return escapeRecordField(record.name) + comma + escapeRecordField(record.gender) + comma
        + escapeRecordField(record.birthDate) + QLatin1Char('|') + escapeRecordField(record.testTime) + comma
        + escapeRecordField(record.conclusion) + comma + QString::number(record.total) + comma
        + QString::number(record.correct) + comma + QString::number(record.wrong) + comma
        + escapeRecordField(record.wrongIds);
}

bool CvtRecord::fromLine(const QString &line, CvtRecord *out)
{
    QString text = line;
    // Line breaks are stripped first, so a line read with its CR LF still parses and a line of
    // only breaks counts as blank.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (text.trimmed().isEmpty() || !out)
        return false;
    const QStringList parts = splitEscaped(text, QLatin1Char(','));
    if (parts.size() < 8)
        return false;
    const QStringList times = splitEscaped(parts.at(2), QLatin1Char('|'));
    out->name = unescapeRecordField(parts.at(0));
    out->gender = unescapeRecordField(parts.at(1));
    out->birthDate = unescapeRecordField(times.at(0));
    // A third field without '|' gives an empty test time.
    out->testTime = times.size() > 1 ? unescapeRecordField(times.at(1)) : QString();
    out->conclusion = unescapeRecordField(parts.at(3));
    // Counts are written unescaped, and text that is not a number reads as 0.
    out->total = parts.at(4).toInt();
    out->correct = parts.at(5).toInt();
    out->wrong = parts.at(6).toInt();
    out->wrongIds = unescapeRecordField(parts.at(7));
    return true;
}
