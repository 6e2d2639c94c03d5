#pragma once

#include "acuityrecord.h"
#include "cvtrecord.h"
#include "marsrecord.h"

#include <QList>
#include <QSet>
#include <QString>

// History search of a colour-vision record: the trimmed keyword, in lower case, within the lower-case
// name, test time or birth date. An empty keyword matches every record.
bool cvtRecordMatches(const CvtRecord &record, const QString &keyword);

// Positions of the records to list, newest first: deficiency records only when abnormalOnly, and
// of those the ones cvtRecordMatches accepts.
QList<int> filterCvtRecords(const QList<CvtRecord> &records, bool abnormalOnly, const QString &keyword);

// History filter of the acuity and Mars pages: the trimmed keyword, in lower case, anywhere in
// "name test-time birth-date" in lower case. An empty keyword matches every record.
bool acuityRecordMatches(const AcuityRecord &record, const QString &keyword);
bool marsRecordMatches(const MarsRecord &record, const QString &keyword);

// The records whose position is not in selected, in their order. Duplicate or out-of-range
// positions do no harm.
template<typename Record>
QList<Record> removeSelectedRecords(const QList<Record> &records, const QList<int> &selected)
{
    const QSet<int> drop(selected.cbegin(), selected.cend());
    QList<Record> kept;
    for (int i = 0; i < records.size(); ++i) {
        if (!drop.contains(i))
            kept << records.at(i);
    }
    return kept;
}

// Paging over count records, newest first: the number of pages (at least 1) and the positions on
// one page (page clamped to 1 ... recordPageCount).
int recordPageCount(int count, int pageSize);
QList<int> recordPageIndices(int count, int pageSize, int page);
