#pragma once

#include "acuityrecord.h"
#include "marsrecord.h"
#include "recordfiles.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// A result file of the acuity or the Mars test in the store directory, one Record per line, oldest
// first; Record gives the line form (toLine, fromLine) and the file name (resultFileName). An empty
// path means filePath(). Each call opens and closes the file.
template<typename Record> class EyeTestRecordStore
{
public:
    // Also creates the store directory.
    static QString filePath()
    {
        const QString dir = recordStoreDirectory();
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + QLatin1String(Record::resultFileName);
    }

    // True only when the whole line is on the disk; a failed append leaves the file as it was.
    static bool append(const Record &record, const QString &path = QString())
    {
        return appendRecordLine(target(path), record.toLine());
    }

    // Replaces the file atomically; false (the old file whole) on any failure.
    static bool saveAll(const QList<Record> &records, const QString &path = QString())
    {
        QStringList lines;
        lines.reserve(records.size());
        for (const Record &record : records)
            lines << record.toLine();
        return rewriteRecordLines(target(path), lines);
    }

    // Every record in file order; blank and short lines are skipped.
    static QList<Record> loadAll(const QString &path = QString())
    {
        QList<Record> records;
        for (const QByteArray &bytes : readRecordLines(target(path))) {
            Record record;
            if (parse(bytes, &record))
                records << record;
        }
        return records;
    }

    // Rewrites the file without the records at the given positions of loadAll(). Lines that are no
    // record stay as they are (blank ones go). False (the old file whole) on any failure.
    static bool removeRecords(const QList<int> &positions, const QString &path = QString())
    {
        return removeRecordLines(target(path), positions, [](const QByteArray &bytes) {
            Record record;
            return parse(bytes, &record);
        });
    }

private:
    static QString target(const QString &path) { return path.isEmpty() ? filePath() : path; }

    // A line is read up to its first NUL byte, without white space at its ends.
    static bool parse(QByteArray bytes, Record *record)
    {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        return Record::fromLine(QString::fromUtf8(bytes).trimmed(), record);
    }
};

using AcuityRecordStore = EyeTestRecordStore<AcuityRecord>;
using MarsRecordStore = EyeTestRecordStore<MarsRecord>;
