/*
 * Reads and writes colour-vision records as lines of the result file, turning each record into a
 * line with CvtRecord::toLine and back with fromLine; the file work itself is done by the shared
 * record-file helpers. Each method resolves its path with target and logs a debug line before
 * returning false.
 */
#include "cvtrecordstore.h"

#include "recordfiles.h"
#include "visiontestslog.h"

namespace {

QString target(const QString &path)
{
    // An empty path selects the default file in the store directory.
    return path.isEmpty() ? CvtRecordStore::filePath() : path;
}

} // namespace

QString CvtRecordStore::filePath()
{
    return recordStoreDirectory() + QStringLiteral("/cvt_result.txt");
}

bool CvtRecordStore::append(const CvtRecord &record, const QString &path)
{
    const QString file = target(path);
    QString error;
    bool openFailed = false;
    if (!appendRecordLine(file, CvtRecord::toLine(record), &error, &openFailed)) {
        // openFailed separates a file that could not be opened from a write that failed after
        // opening, so the two cases log different lines.
        if (openFailed)
            qCDebug(lcVisionTests) << "cvt: cannot open record file for append:" << file;
        else
            qCDebug(lcVisionTests) << "cvt: cannot append to record file:" << file << error;
        return false;
    }
    return true;
}

bool CvtRecordStore::rewrite(const QList<CvtRecord> &records, const QString &path)
{
    const QString file = target(path);
    QStringList lines;
    lines.reserve(records.size());
    for (const CvtRecord &record : records)
        lines << CvtRecord::toLine(record);
    QString error;
    if (!rewriteRecordLines(file, lines, &error)) {
        qCDebug(lcVisionTests) << "cvt: cannot rewrite record file:" << file << error;
        return false;
    }
    return true;
}

bool CvtRecordStore::removeRecords(const QList<int> &positions, const QString &path)
{
    const QString file = target(path);
    QString error;
    const bool ok = removeRecordLines(
        file, positions,
        [](const QByteArray &line) {
            CvtRecord record;
            return CvtRecord::fromLine(QString::fromUtf8(line), &record);
        },
        &error);
    if (!ok)
        qCDebug(lcVisionTests) << "cvt: cannot rewrite record file:" << file << error;
    return ok;
}

QList<CvtRecord> CvtRecordStore::loadAll(const QString &path)
{
    QList<CvtRecord> records;
    for (const QByteArray &bytes : readRecordLines(target(path))) {
        CvtRecord record;
        if (CvtRecord::fromLine(QString::fromUtf8(bytes), &record))
            records << record;
    }
    return records;
}

int CvtRecordStore::count(const QString &path)
{
    // Parses the whole file on each call.
    return loadAll(path).size();
}
