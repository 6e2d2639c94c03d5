#include "historymanager.h"

#include "atomicfile.h"
#include "clock.h"
#include "corelog.h"
#include "devicepath.h"
#include "historylines.h"
#include "recordqueries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVector>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 cacheLifetimeMs = 60 * 1000;
constexpr int writeChunkBytes = 1 << 20;

} // namespace

HistoryManager *HistoryManager::instance()
{
    static HistoryManager store(defaultDataFilePath());
    return &store;
}

QString HistoryManager::defaultDataFilePath()
{
    return platform::devicePath(QStringLiteral("/mnt/UDISK/CAMCFG")) + QStringLiteral("/result.txt");
}

HistoryManager::HistoryManager(const QString &path, QObject *parent)
    : QObject(parent)
    , dataFilePath(path)
{
    qCDebug(lcCore) << "HistoryManager: Using data file:" << dataFilePath;
    recoverInterruptedRewrite();
}

HistoryManager::~HistoryManager() = default;

QString HistoryManager::temporaryFilePath() const
{
    return dataFilePath + QStringLiteral(".tmp");
}

void HistoryManager::recoverInterruptedRewrite()
{
    const QString temporary = temporaryFilePath();
    if (!QFileInfo(temporary).isFile())
        return;
    if (QFileInfo::exists(dataFilePath)) {
        // The rename never happened: the data file is the complete old history.
        if (QFile::remove(temporary))
            qCWarning(lcCore) << "Removed unfinished temporary file:" << temporary;
        return;
    }
    QString error;
    if (platform::replaceFile(temporary, dataFilePath, &error)) {
        qCWarning(lcCore) << "Recovered history from temporary file:" << temporary;
    } else {
        qCCritical(lcCore) << "Failed to recover history from temporary file:" << temporary
                           << "Error:" << error;
    }
}

bool HistoryManager::saveRecord(const TestRecord &record)
{
    Pending pending;
    bool saved = false;
    {
        QMutexLocker lock(&storeMutex);
        if (!record.isValid()) {
            qCWarning(lcCore) << "Cannot save invalid record";
            pending.errors << tr("Invalid record data");
        } else if (!ensureDataDir()) {
            pending.errors << tr("Cannot create data directory");
        } else {
            QFile file(dataFilePath);
            if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
                qCCritical(lcCore) << "Failed to open file:" << dataFilePath
                                   << "Error:" << file.errorString();
                pending.errors << tr("Cannot open file: %1").arg(file.errorString());
            } else {
                // A torn last line (power cut during an earlier append) must not swallow this record.
                const qint64 oldSize = file.size();
                char last = '\n';
                if (oldSize > 0 && !(file.seek(oldSize - 1) && file.getChar(&last)))
                    last = '\0';
                QByteArray bytes;
                if (last != '\n')
                    bytes += '\n';
                bytes += record.toLine().toUtf8();
                bytes += '\n';
                // On the disk before it counts as saved: the battery may be cut right after.
                QString error;
                if (file.write(bytes) != bytes.size() || !file.flush())
                    error = file.errorString();
                else if (::fsync(file.handle()) != 0)
                    error = QString::fromLocal8Bit(std::strerror(errno));
                if (error.isEmpty()) {
                    saved = true;
                    if (oldSize == 0)
                        platform::syncDirectory(QFileInfo(dataFilePath).absolutePath());
                } else {
                    file.resize(oldSize);
                    qCCritical(lcCore) << "Failed to write file:" << dataFilePath << "Error:" << error;
                    pending.errors << tr("Cannot open file: %1").arg(error);
                }
                file.close();
            }
        }
        if (saved) {
            invalidateCache();
            qCDebug(lcCore) << "Saved record:" << record.userName << record.testTime;
        }
    }
    emitPending(pending);
    if (saved)
        emit recordSaved(record);
    return saved;
}

QList<TestRecord> HistoryManager::allRecords()
{
    QMutexLocker lock(&storeMutex);
    return lookup();
}

QList<TestRecord> HistoryManager::uniqueUsers()
{
    const QList<TestRecord> records = allRecords();
    const QList<TestRecord> users = groupUniqueUsers(records);
    qCDebug(lcCore) << "Loaded" << users.size() << "unique users from" << records.size() << "records";
    return users;
}

QList<TestRecord> HistoryManager::searchRecords(const QString &keyword)
{
    QMutexLocker lock(&storeMutex);
    const QList<TestRecord> found = ::searchRecords(lookup(), keyword);
    qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << found.size();
    return found;
}

QList<TestRecord> HistoryManager::searchUniqueUsers(const QString &keyword)
{
    const QList<TestRecord> found = searchRecords(keyword);
    if (keyword.trimmed().isEmpty())
        return uniqueUsers();
    const QList<TestRecord> users = groupUniqueUsers(found);
    qCDebug(lcCore) << "Search unique users, keyword:" << keyword << "Found:" << users.size() << "users from"
                    << found.size() << "records";
    return users;
}

QList<TestRecord> HistoryManager::recordsForUser(const QString &userName, const QString &birthDate)
{
    QMutexLocker lock(&storeMutex);
    const QList<TestRecord> found = recordsOfUser(lookup(), userName, birthDate);
    qCDebug(lcCore) << "User" << userName << birthDate << "has" << found.size() << "records";
    return found;
}

int HistoryManager::recordCount()
{
    QMutexLocker lock(&storeMutex);
    return lookup().size();
}

bool HistoryManager::deleteRecords(const QList<int> &indexes)
{
    Pending pending;
    bool ok;
    {
        QMutexLocker lock(&storeMutex);
        ok = deleteAt(indexes, pending);
    }
    emitPending(pending);
    return ok;
}

HistoryManager::MatchDeletion
HistoryManager::deleteRecordsMatching(const std::function<bool(const TestRecord &)> &matches)
{
    MatchDeletion result;
    Pending pending;
    {
        QMutexLocker lock(&storeMutex);
        const QList<TestRecord> records = lookup();
        QList<int> positions;
        for (int i = 0; i < records.size(); ++i) {
            if (matches(records.at(i)))
                positions.append(i);
        }
        result.total = records.size();
        result.matched = positions.size();
        result.ok = deleteAt(positions, pending, &records);
    }
    emitPending(pending);
    return result;
}

bool HistoryManager::clearAll()
{
    Pending pending;
    bool cleared = false;
    {
        QMutexLocker lock(&storeMutex);
        if (QFileInfo::exists(dataFilePath) && !QFile::remove(dataFilePath)) {
            qCCritical(lcCore) << "Failed to remove file:" << dataFilePath;
            pending.errors << tr("Cannot remove file");
        } else {
            invalidateCache();
            qCDebug(lcCore) << "Cleared all records";
            pending.deleted = -1;
            cleared = true;
        }
    }
    emitPending(pending);
    return cleared;
}

bool HistoryManager::ensureDataDir()
{
    const QString dir = QFileInfo(dataFilePath).absolutePath();
    if (QFileInfo(dir).isDir())
        return true;
    if (QDir().mkpath(dir)) {
        qCDebug(lcCore) << "Created directory:" << dir;
        return true;
    }
    qCCritical(lcCore) << "Failed to create directory:" << dir;
    return false;
}

QList<TestRecord> HistoryManager::loadFromFile()
{
    QList<TestRecord> records;
    if (!QFileInfo::exists(dataFilePath)) {
        qCDebug(lcCore) << "Data file does not exist:" << dataFilePath;
        return records;
    }
    QFile file(dataFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore) << "Failed to open file:" << dataFilePath;
        return records;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    records = parseHistoryNewestFirst(bytes);
    qCDebug(lcCore) << "Loaded" << records.size() << "records from file";
    return records;
}

void HistoryManager::invalidateCache()
{
    cachedRecords.clear();
    cacheTime = QDateTime();
    cachedFileTime = QDateTime();
}

QList<TestRecord> HistoryManager::lookup()
{
    const QFileInfo info(dataFilePath);
    const QDateTime fileTime = info.exists() ? info.lastModified() : QDateTime();

    if (cachedFileTime.isValid() && fileTime.isValid() && cachedFileTime < fileTime) {
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        qCDebug(lcCore) << "File modified externally, invalidating cache"
                        << "(cached:" << cachedFileTime.toString(format)
                        << "current:" << fileTime.toString(format) << ")";
        invalidateCache();
    }

    if (cacheTime.isValid()) {
        // A negative age (the clock was set back) counts as fresh too.
        const qint64 ageMs = cacheTime.msecsTo(platform::Clock::now());
        if (ageMs < cacheLifetimeMs) {
            qCDebug(lcCore) << "Using cached records"
                            << "(age:" << ageMs / 1000 << "seconds)";
            return cachedRecords;
        }
    }

    cachedRecords = loadFromFile();
    cacheTime = platform::Clock::now();
    cachedFileTime = fileTime;
    return cachedRecords;
}

bool HistoryManager::deleteAt(const QList<int> &indexes, Pending &pending, const QList<TestRecord> *snapshot)
{
    if (indexes.isEmpty()) {
        qCWarning(lcCore) << "No indexes to delete";
        return false;
    }
    const QList<TestRecord> records = snapshot ? *snapshot : lookup();

    // Highest position first, each position once: every index names the record at that position of
    // the list as it was.
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    QVector<bool> removed(records.size(), false);
    int count = 0;
    for (const int index : qAsConst(sorted)) {
        if (index < 0 || index >= records.size()) {
            qCWarning(lcCore) << "Invalid index:" << index;
            continue;
        }
        qCDebug(lcCore) << "Deleting record:" << records.at(index).userName << records.at(index).testTime;
        removed[index] = true;
        ++count;
    }
    QList<TestRecord> kept;
    kept.reserve(records.size() - count);
    for (int i = 0; i < records.size(); ++i) {
        if (!removed.at(i))
            kept.append(records.at(i));
    }

    if (!saveAllAtomically(kept, pending))
        return false;
    invalidateCache();
    pending.deleted = count;
    qCDebug(lcCore) << "Deleted" << count << "records";
    return true;
}

bool HistoryManager::saveAllAtomically(const QList<TestRecord> &records, Pending &pending)
{
    if (!ensureDataDir())
        return false;

    const QString temporary = temporaryFilePath();
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCCritical(lcCore) << "Failed to open temporary file for writing:" << temporary
                           << "Error:" << file.errorString();
        pending.errors << tr("Cannot open file: %1").arg(file.errorString());
        return false;
    }

    QString writeError;
    QByteArray chunk;
    chunk.reserve(writeChunkBytes + 4096);
    auto writeChunk = [&] {
        if (writeError.isEmpty() && file.write(chunk) != chunk.size())
            writeError = file.errorString();
        chunk.clear();
    };
    for (const TestRecord &record : records) {
        chunk += record.toLine().toUtf8();
        chunk += '\n';
        if (chunk.size() >= writeChunkBytes)
            writeChunk();
    }
    writeChunk();
    if (writeError.isEmpty() && !file.flush())
        writeError = file.errorString();
    // The data must be on the disk before the rename makes it the history.
    if (writeError.isEmpty() && ::fsync(file.handle()) != 0) {
        const int error = errno;
        writeError = QString::fromLocal8Bit(std::strerror(error));
    }
    file.close();
    if (!writeError.isEmpty()) {
        qCCritical(lcCore) << "Failed to write temporary file:" << temporary << "Error:" << writeError;
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(writeError);
        return false;
    }

    const QFileInfo written(temporary);
    if (!written.exists()) {
        qCCritical(lcCore) << "Temporary file disappeared after write:" << temporary;
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Temporary file lost"));
        return false;
    }
    if (written.size() == 0 && !records.isEmpty()) {
        qCWarning(lcCore) << "Temporary file is empty after writing" << records.size() << "records";
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Write produced empty file"));
        return false;
    }

    // rename() replaces the old file in one step: the history is the old or the new one, never
    // missing or partial.
    QString renameError;
    if (!platform::replaceFile(temporary, dataFilePath, &renameError)) {
        qCCritical(lcCore) << "Failed to rename temp file:" << temporary << "->" << dataFilePath
                           << "Error:" << renameError;
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Rename failed"));
        return false;
    }
    qCDebug(lcCore) << "Atomically saved" << records.size() << "records to file";
    return true;
}

void HistoryManager::emitPending(const Pending &pending)
{
    for (const QString &error : pending.errors)
        emit errorOccurred(error);
    if (pending.deleted != -2)
        emit recordsDeleted(pending.deleted);
}
