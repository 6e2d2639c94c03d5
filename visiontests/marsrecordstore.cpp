/*
 * Reads and writes the Mars result file in the record store directory. Each function resolves an
 * empty path to filePath, which also creates the directory, and hands the lines to the shared
 * record-file functions.
 */
#include "marsrecordstore.h"

#include "recordfiles.h"

#include <QDir>
#include <QStringList>

QString MarsRecordStore::filePath()
{
    const QString dir = recordStoreDirectory();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/mars_result.txt");
}

bool MarsRecordStore::append(const MarsRecord &record, const QString &path)
{
    return appendRecordLine(path.isEmpty() ? filePath() : path, record.toLine());
}

bool MarsRecordStore::saveAll(const QList<MarsRecord> &records, const QString &path)
{
    QStringList lines;
    lines.reserve(records.size());
    for (const MarsRecord &record : records)
        lines << record.toLine();
    return rewriteRecordLines(path.isEmpty() ? filePath() : path, lines);
}

QList<MarsRecord> MarsRecordStore::loadAll(const QString &path)
{
    QList<MarsRecord> records;
    // Each line is cut at its first NUL byte and trimmed before parsing, so NUL bytes or a
    // trailing carriage return do not keep a line from parsing.
    for (QByteArray bytes : readRecordLines(path.isEmpty() ? filePath() : path)) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        MarsRecord record;
        if (MarsRecord::fromLine(QString::fromUtf8(bytes).trimmed(), &record))
            records << record;
    }
    return records;
}
