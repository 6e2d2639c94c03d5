#pragma once

#include "marsrecord.h"

#include <QList>
#include <QString>

// The mars result file "mars_result.txt" in the store directory, one record per line, oldest
// first. An empty path means filePath(). Each call opens and closes the file.
class MarsRecordStore
{
public:
    // Also creates the store directory.
    static QString filePath();
    // True only when the whole line reached the file; a failed append leaves the file as it was.
    static bool append(const MarsRecord &record, const QString &path = QString());
    // Replaces the file atomically; false (the old file whole) on any failure.
    static bool saveAll(const QList<MarsRecord> &records, const QString &path = QString());
    // Every record in file order; blank and short lines are skipped.
    static QList<MarsRecord> loadAll(const QString &path = QString());
};
