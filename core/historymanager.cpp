#include "historymanager.h"

#include "atomicfile.h"
#include "clock.h"
#include "corelog.h"
#include "devicepath.h"
#include "parallelwork.h"
#include "recordqueries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 cacheLifetimeMs = 60 * 1000;
constexpr int writeChunkBytes = 1 << 20;
// The file is read in chunks of at most this size, each ending at a line feed.
constexpr qint64 readChunkBytes = qint64(1) << 30;

// Reads up to length bytes at offset with pread(), until the end of the file or an error (-1).
qint64 readAt(int fd, char *into, qint64 offset, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The same, a large read cut into a piece per processor, read at once: the copy from the page cache
// (and the first touch of the fresh memory) is shared out.
qint64 readInParallel(int fd, char *into, qint64 offset, qint64 length)
{
    const int pieces = length < (qint64(1) << 20) ? 1 : qBound(1, usableProcessors(), 8);
    if (pieces == 1)
        return readAt(fd, into, offset, length);
    const qint64 share = length / pieces + 1;
    QVector<qint64> got(pieces, 0);
    runInParallel(pieces, [&](int k) {
        const qint64 from = std::min(length, k * share);
        got[k] = readAt(fd, into + from, offset + from, std::min(length, from + share) - from);
    });
    // A piece that came back short (the file shrank meanwhile): the rest is read in line.
    qint64 done = 0;
    for (int k = 0; k < pieces; ++k) {
        const qint64 from = std::min(length, k * share);
        const qint64 size = std::min(length, from + share) - from;
        if (got[k] < 0)
            return -1;
        if (got[k] < size) {
            const qint64 more = readAt(fd, into + from, offset + from, length - from);
            return more < 0 ? -1 : from + more;
        }
        done = from + size;
    }
    return done;
}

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

HistoryManager::FileStamp HistoryManager::stampOf(int fd) const
{
    FileStamp stamp;
    struct stat st;
    const int result = fd >= 0 ? ::fstat(fd, &st) : ::stat(QFile::encodeName(dataFilePath).constData(), &st);
    if (result != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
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
                const FileStamp before = stampOf(file.handle());
                // A torn last line (power cut during an earlier append) must not swallow this record.
                const qint64 oldSize = file.size();
                char last = '\n';
                if (oldSize > 0 && !(file.seek(oldSize - 1) && file.getChar(&last)))
                    last = '\0';
                const QByteArray line = record.toLine().toUtf8();
                QByteArray bytes;
                if (last != '\n')
                    bytes += '\n';
                bytes += line;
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
                    // The cache takes the record too, unless the file changed behind the store
                    // before: then the next lookup reads it again.
                    if (cacheTime.isValid() && before == knownStamp) {
                        appendedLines.append(line);
                        knownStamp = stampOf(file.handle());
                        cachedFileTime = QDateTime::fromMSecsSinceEpoch(knownStamp.modifiedNs / 1000000);
                    } else {
                        invalidateCache();
                    }
                } else {
                    file.resize(oldSize);
                    qCCritical(lcCore) << "Failed to write file:" << dataFilePath << "Error:" << error;
                    pending.errors << tr("Cannot open file: %1").arg(error);
                }
                file.close();
            }
        }
        if (saved)
            qCDebug(lcCore) << "Saved record:" << record.userName << record.testTime;
    }
    emitPending(pending);
    if (saved)
        emit recordSaved(record);
    return saved;
}

HistoryIndex HistoryManager::index()
{
    QMutexLocker lock(&storeMutex);
    return lookup();
}

QList<TestRecord> HistoryManager::recordsAt(const HistoryIndex &index, const QVector<int> &positions) const
{
    QList<TestRecord> records;
    records.reserve(positions.size());
    for (const int position : positions)
        records.append(index.record(position));
    return records;
}

QList<TestRecord> HistoryManager::allRecords()
{
    QMutexLocker lock(&storeMutex);
    const HistoryIndex all = lookup();
    QList<TestRecord> records;
    records.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        records.append(all.record(i));
    return records;
}

HistoryRows HistoryManager::uniqueUserRows()
{
    HistoryIndex all;
    {
        QMutexLocker lock(&storeMutex);
        all = lookup();
    }
    const QVector<int> users = all.newestPerPerson();
    qCDebug(lcCore) << "Loaded" << users.size() << "unique users from" << all.size() << "records";
    return HistoryRows(all, users);
}

QList<TestRecord> HistoryManager::uniqueUsers()
{
    return uniqueUserRows().toList();
}

QList<TestRecord> HistoryManager::searchRecords(const QString &keyword)
{
    QMutexLocker lock(&storeMutex);
    const HistoryIndex all = lookup();
    const QList<TestRecord> found = recordsAt(all, all.search(keyword));
    qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << found.size();
    return found;
}

HistoryRows HistoryManager::searchUniqueUserRows(const QString &keyword)
{
    HistoryIndex all;
    int matching = 0;
    QVector<int> users;
    {
        QMutexLocker lock(&storeMutex);
        all = lookup();
        users = all.searchNewestPerPerson(keyword, &matching);
        qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << matching;
    }
    if (keyword.trimmed().isEmpty())
        return uniqueUserRows();
    qCDebug(lcCore) << "Search unique users, keyword:" << keyword << "Found:" << users.size() << "users from"
                    << matching << "records";
    return HistoryRows(all, users);
}

QList<TestRecord> HistoryManager::searchUniqueUsers(const QString &keyword)
{
    return searchUniqueUserRows(keyword).toList();
}

QList<TestRecord> HistoryManager::recordsForUser(const QString &userName, const QString &birthDate)
{
    QMutexLocker lock(&storeMutex);
    const HistoryIndex all = lookup();
    quint32 person = 0;
    QList<TestRecord> found;
    if (all.findPerson(userName, birthDate, &person))
        found = recordsAt(all, all.positionsOf(person));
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
HistoryManager::deleteWhere(const std::function<bool(const HistoryIndex &, int)> &matches)
{
    MatchDeletion result;
    Pending pending;
    {
        QMutexLocker lock(&storeMutex);
        const HistoryIndex all = lookup();
        QList<int> positions;
        for (int i = 0; i < all.size(); ++i) {
            if (matches(all, i))
                positions.append(i);
        }
        result.total = all.size();
        result.matched = positions.size();
        result.ok = deleteAt(positions, pending, &all);
    }
    emitPending(pending);
    return result;
}

HistoryManager::MatchDeletion
HistoryManager::deleteRecordsMatching(const std::function<bool(const TestRecord &)> &matches)
{
    return deleteWhere([&matches](const HistoryIndex &all, int i) { return matches(all.record(i)); });
}

HistoryManager::MatchDeletion HistoryManager::deleteRecordsOfUsers(const QList<TestRecord> &people)
{
    // Persons are looked up in the index the positions come from, under the same hold of the lock.
    quint64 space = 0;
    QSet<quint32> persons;
    return deleteWhere([&](const HistoryIndex &all, int i) {
        if (space != all.personSpace()) {
            space = all.personSpace();
            persons.clear();
            for (const TestRecord &person : people) {
                quint32 id = 0;
                if (all.findPerson(person.userName, person.birthDate, &id))
                    persons.insert(id);
            }
        }
        return persons.contains(all.person(i));
    });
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

HistoryIndex HistoryManager::loadFromFile()
{
    if (!QFileInfo::exists(dataFilePath)) {
        qCDebug(lcCore) << "Data file does not exist:" << dataFilePath;
        return HistoryIndex();
    }
    QFile file(dataFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore) << "Failed to open file:" << dataFilePath;
        return HistoryIndex();
    }
    // In one read each, in chunks that end at a line feed (a chunk is at most a gigabyte).
    QVector<QByteArray> chunks;
    QByteArray carry;
    qint64 position = 0;
    qint64 left = file.size();
    while (left > 0 || !carry.isEmpty()) {
        const qint64 want = std::min<qint64>(left, readChunkBytes - carry.size());
        const int at = carry.size();
        QByteArray chunk(at + int(want), Qt::Uninitialized); // exactly the size: no room to grow
        adviseLargePages(chunk.data(), chunk.size());
        std::memcpy(chunk.data(), carry.constData(), size_t(at));
        carry.clear();
        if (want > 0) {
            const qint64 got = readInParallel(file.handle(), chunk.data() + at, position, want);
            if (got < 0) {
                qCWarning(lcCore) << "Failed to read file:" << dataFilePath
                                  << "Error:" << std::strerror(errno);
                return HistoryIndex();
            }
            chunk.resize(at + int(got));
            position += got;
            left = got < want ? 0 : left - got;
        }
        if (left > 0) {
            const int feed = chunk.lastIndexOf('\n');
            if (feed >= 0) {
                carry = chunk.mid(feed + 1);
                chunk.truncate(feed + 1);
            }
        }
        chunks.append(chunk);
    }
    file.close();

    QList<HistoryIndex::BadLine> bad;
    const HistoryIndex index = HistoryIndex::read(chunks, &bad);
    for (const HistoryIndex::BadLine &line : qAsConst(bad)) {
        const QString text = QString::fromUtf8(line.text.constData(), line.text.size()).trimmed();
        TestRecord::fromLine(text); // its warning tells why
        qCWarning(lcCore) << "Invalid record at line" << line.number << ":" << TestRecord::logText(text);
    }
    qCDebug(lcCore) << "Loaded" << index.size() << "records from file";
    return index;
}

void HistoryManager::invalidateCache()
{
    cachedRecords = HistoryIndex();
    cacheTime = QDateTime();
    cachedFileTime = QDateTime();
    knownStamp = FileStamp();
    appendedLines.clear();
}

HistoryIndex HistoryManager::lookup()
{
    const FileStamp stamp = stampOf();
    const QDateTime fileTime
        = stamp.exists ? QDateTime::fromMSecsSinceEpoch(stamp.modifiedNs / 1000000) : QDateTime();

    if (cachedFileTime.isValid() && fileTime.isValid() && cachedFileTime < fileTime) {
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        qCDebug(lcCore) << "File modified externally, invalidating cache"
                        << "(cached:" << cachedFileTime.toString(format)
                        << "current:" << fileTime.toString(format) << ")";
        invalidateCache();
    }

    bool fresh = false;
    if (cacheTime.isValid()) {
        // A negative age (the clock was set back) counts as fresh too.
        const qint64 ageMs = cacheTime.msecsTo(platform::Clock::now());
        if (ageMs < cacheLifetimeMs) {
            qCDebug(lcCore) << "Using cached records"
                            << "(age:" << ageMs / 1000 << "seconds)";
            fresh = true;
        } else if (stamp == knownStamp) {
            // Aged, but the file is exactly as the store knows it: nothing to read again.
            qCDebug(lcCore) << "File unchanged, keeping cached records";
            cacheTime = platform::Clock::now();
            fresh = true;
        }
    }

    if (!fresh) {
        appendedLines.clear();
        cachedRecords = loadFromFile();
        cacheTime = platform::Clock::now();
        cachedFileTime = fileTime;
        knownStamp = stamp;
    }
    for (const QByteArray &line : qAsConst(appendedLines))
        cachedRecords.append(line);
    appendedLines.clear();
    return cachedRecords;
}

bool HistoryManager::deleteAt(const QList<int> &indexes, Pending &pending, const HistoryIndex *snapshot)
{
    if (indexes.isEmpty()) {
        qCWarning(lcCore) << "No indexes to delete";
        return false;
    }
    const HistoryIndex records = snapshot ? *snapshot : lookup();

    // Highest position first, each position once: every index names the record at that position of
    // the list as it was.
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    QVector<bool> removed(records.size(), false);
    QVector<int> gone;
    for (const int index : qAsConst(sorted)) {
        if (index < 0 || index >= records.size()) {
            qCWarning(lcCore) << "Invalid index:" << index;
            continue;
        }
        if (lcCore().isDebugEnabled()) {
            const TestRecord record = records.record(index);
            qCDebug(lcCore) << "Deleting record:" << record.userName << record.testTime;
        }
        removed[index] = true;
        gone.append(index);
    }
    QVector<int> kept;
    kept.reserve(records.size() - gone.size());
    for (int i = 0; i < records.size(); ++i) {
        if (!removed.at(i))
            kept.append(i);
    }

    if (!saveAllAtomically(records, kept, pending))
        return false;
    // The cache follows the rewrite without reading the file again.
    cachedRecords = records;
    cachedRecords.remove(gone);
    appendedLines.clear();
    knownStamp = stampOf();
    cachedFileTime = QDateTime::fromMSecsSinceEpoch(knownStamp.modifiedNs / 1000000);
    cacheTime = platform::Clock::now();
    pending.deleted = gone.size();
    qCDebug(lcCore) << "Deleted" << gone.size() << "records";
    return true;
}

bool HistoryManager::saveAllAtomically(const HistoryIndex &index, const QVector<int> &keep, Pending &pending)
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
    auto lineDone = [&] {
        chunk += '\n';
        if (chunk.size() >= writeChunkBytes) {
            if (writeError.isEmpty())
                platform::writeToFile(file, chunk, &writeError);
            chunk.resize(0); // keeps the reserved room
        }
    };
    // The records newest first, each line as it was read; then the lines that gave no record, as
    // they were: a torn line or one from another version is not lost to an unrelated delete.
    for (const int position : keep) {
        index.appendLine(position, chunk);
        lineDone();
    }
    for (const QByteArray &line : index.badLines()) {
        chunk += line;
        lineDone();
    }
    if (writeError.isEmpty() && !chunk.isEmpty())
        platform::writeToFile(file, chunk, &writeError);
    // The data must be on the disk before the rename makes it the history.
    if (writeError.isEmpty())
        platform::syncFile(file, &writeError);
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
    if (written.size() == 0 && !keep.isEmpty()) {
        qCWarning(lcCore) << "Temporary file is empty after writing" << keep.size() << "records";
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
    qCDebug(lcCore) << "Atomically saved" << keep.size() << "records to file";
    return true;
}

void HistoryManager::emitPending(const Pending &pending)
{
    for (const QString &error : pending.errors)
        emit errorOccurred(error);
    if (pending.deleted != -2)
        emit recordsDeleted(pending.deleted);
}
