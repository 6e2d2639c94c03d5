/*
 * Filters and pages the stored vision-test records for the history pages. Every result is a list
 * of positions into the caller's record list, walked from the end so that the newest record comes
 * first.
 */
#include "visionrecordqueries.h"

#include <QtGlobal>

namespace {

bool eyeTestRecordMatches(const EyeTestRecord &record, const QString &keyword)
{
    const QString k = keyword.trimmed().toLower();
    if (k.isEmpty())
        return true;
    // The fields are joined with spaces, so a keyword that spans two of them, such as a name and
    // the start of its test time, also matches.
    const QString text
        = record.name + QLatin1Char(' ') + record.testTime + QLatin1Char(' ') + record.birthDate;
    return text.toLower().contains(k);
}

} // namespace

bool cvtRecordMatches(const CvtRecord &record, const QString &keyword)
{
    const QString k = keyword.trimmed().toLower();
    if (k.isEmpty())
        return true;
    return record.name.toLower().contains(k) || record.testTime.toLower().contains(k)
        || record.birthDate.toLower().contains(k);
}

QList<int> filterCvtRecords(const QList<CvtRecord> &records, bool abnormalOnly, const QString &keyword)
{
    QList<int> positions;
    for (int i = records.size() - 1; i >= 0; --i) {
        const CvtRecord &record = records.at(i);
        // Only this exact conclusion string counts as abnormal; any other spelling or case is left
        // out.
        if (abnormalOnly && record.conclusion != QLatin1String("Color Vision Deficiency"))
            continue;
        if (cvtRecordMatches(record, keyword))
            positions << i;
    }
    return positions;
}

bool acuityRecordMatches(const AcuityRecord &record, const QString &keyword)
{
    return eyeTestRecordMatches(record, keyword);
}

bool marsRecordMatches(const MarsRecord &record, const QString &keyword)
{
    return eyeTestRecordMatches(record, keyword);
}

int recordPageCount(int count, int pageSize)
{
    if (count <= 0 || pageSize <= 0)
        return 1;
    // Widened to 64 bits so that a count near INT_MAX plus pageSize cannot overflow; for example,
    // 25 records at 10 per page give 3.
    return int((qint64(count) + pageSize - 1) / pageSize);
}

QList<int> recordPageIndices(int count, int pageSize, int page)
{
    QList<int> positions;
    if (count <= 0 || pageSize <= 0)
        return positions;
    page = qBound(1, page, recordPageCount(count, pageSize));
    const qint64 start = qint64(pageSize) * (page - 1);
    const qint64 end = qMin<qint64>(start + pageSize, count);
    // With 25 records at 10 per page, page 3 has start 20 and end 25, which gives positions 4 down
    // to 0.
    for (qint64 i = count - 1 - start; i >= count - end; --i)
        positions << int(i);
    return positions;
}
