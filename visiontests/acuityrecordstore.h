#pragma once

#include "acuityrecord.h"

#include <QList>
#include <QString>

// The acuity result file "acuity_result.txt" in the store directory, one record per line, oldest
// first. An empty path means filePath(). Each call opens and closes the file.
class AcuityRecordStore
{
public:
    // Also creates the store directory.
    static QString filePath();
    // True only when the whole line reached the file; a failed append leaves the file as it was.
    static bool append(const AcuityRecord &record, const QString &path = QString());
    // Replaces the file atomically; false (the old file whole) on any failure.
    static bool saveAll(const QList<AcuityRecord> &records, const QString &path = QString());
    // Every record in file order; blank and short lines are skipped.
    static QList<AcuityRecord> loadAll(const QString &path = QString());
};
