#pragma once

#include "cvtrecord.h"

#include <QList>
#include <QString>

// The colour-vision result file "cvt_result.txt" in the store directory, one record per line,
// oldest first. An empty path means filePath(). Each call opens and closes the file.
class CvtRecordStore
{
public:
    // Creates nothing.
    static QString filePath();
    // True only when the whole line reached the file; a failed append leaves the file as it was.
    static bool append(const CvtRecord &record, const QString &path = QString());
    // Replaces the file atomically; false (the old file whole) on any failure.
    static bool rewrite(const QList<CvtRecord> &records, const QString &path = QString());
    // Rewrites the file without the records at the given positions of loadAll(); lines that are no
    // record stay as they are (blank ones go). False (the old file whole) on any failure.
    static bool removeRecords(const QList<int> &positions, const QString &path = QString());
    // Every record in file order; lines that are not records are skipped.
    static QList<CvtRecord> loadAll(const QString &path = QString());
    static int count(const QString &path = QString());
};
