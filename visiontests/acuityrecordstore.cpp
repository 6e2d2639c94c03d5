/*
 * Reads and writes the acuity result file, always resolving an empty path to filePath(), whose
 * call also creates the store directory. Each record is one line made by AcuityRecord::toLine and
 * read back by AcuityRecord::fromLine; the shared record-file helpers do the file work.
 */
#include "acuityrecordstore.h"

#include "recordfiles.h"

#include <QDir>
#include <QStringList>

QString AcuityRecordStore::filePath()
{
    const QString dir = recordStoreDirectory();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/acuity_result.txt");
}

bool AcuityRecordStore::append(const AcuityRecord &record, const QString &path)
{
    return appendRecordLine(path.isEmpty() ? filePath() : path, record.toLine());
}

bool AcuityRecordStore::saveAll(const QList<AcuityRecord> &records, const QString &path)
{
    QStringList lines;
    lines.reserve(records.size());
    for (const AcuityRecord &record : records)
        lines << record.toLine();
    return rewriteRecordLines(path.isEmpty() ? filePath() : path, lines);
}

QList<AcuityRecord> AcuityRecordStore::loadAll(const QString &path)
{
    QList<AcuityRecord> records;
    // Each line is taken by value so it can be cut at its first NUL byte; anything after the NUL
    // is dropped, and the rest is trimmed of surrounding whitespace before parsing.
    for (QByteArray bytes : readRecordLines(path.isEmpty() ? filePath() : path)) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        AcuityRecord record;
        if (AcuityRecord::fromLine(QString::fromUtf8(bytes).trimmed(), &record))
            records << record;
    }
    return records;
}
