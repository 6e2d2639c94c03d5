#include "historymanager.h"

#include "atomicfile.h"
#include "clock.h"
#include "corelog.h"
#include "devicepath.h"
#include "parallelwork.h"
#include "recordqueries.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 cacheLifetimeMs = 60 * 1000;
// A read of the whole file that found it replaced meanwhile is made again, at most this often.
constexpr int loadAttempts = 3;
// A rewrite that found the file changed by another writer reads it again and starts over, at most
// this often.
constexpr int rewriteAttempts = 3;
constexpr int writeChunkBytes = 256 * 1024;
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
    static const bool hooked = [] {
        // A delete of a large history would hold the program's end in the thread pool for seconds.
        // The store is often made on a pool thread, which runs no event loop: the stop is called
        // where the signal is sent.
        if (QCoreApplication::instance())
            QObject::connect(
                QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &store, [] { store.stop(); },
                Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(hooked)
    return &store;
}

void HistoryManager::stop()
{
    stopping = true;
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
    // A temporary file that another writer holds is a rewrite under way, not an interrupted one.
    platform::FileLock temporaryHeld;
    bool busy = false;
    if (!temporaryHeld.tryLock(temporary, O_RDONLY, &busy) && busy)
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
    stamp.regular = S_ISREG(st.st_mode);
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
        // Only the file's own lock: a read or a rewrite of the whole file runs outside it.
        const std::lock_guard<std::mutex> fileLock(fileMutex);
        if (!record.isValid()) {
            qCWarning(lcCore) << "Cannot save invalid record";
            pending.errors << tr("Invalid record data");
        } else if (!ensureDataDir()) {
            pending.errors << tr("Cannot create data directory");
        } else {
            // The file's lock from before the append through its sync: no other writer's rewrite
            // renames its file over this record meanwhile, and no other writer's append lands
            // between this one and its undoing.
            platform::FileLock held;
            QString openError;
            if (!held.lock(dataFilePath, O_RDWR | O_APPEND | O_CREAT, &openError)) {
                qCCritical(lcCore) << "Failed to open file:" << dataFilePath << "Error:" << openError;
                pending.errors << tr("Cannot open file: %1").arg(openError);
            } else {
                const int fd = held.handle();
                const FileStamp before = stampOf(fd);
                // A torn last line (power cut during an earlier append) must not swallow this record.
                const qint64 oldSize = before.size;
                char last = '\n';
                if (oldSize > 0 && ::pread(fd, &last, 1, off_t(oldSize - 1)) != 1)
                    last = '\0';
                const QByteArray line = record.toLine().toUtf8();
                QByteArray bytes;
                if (last != '\n')
                    bytes += '\n';
                bytes += line;
                bytes += '\n';
                // On the disk before it counts as saved: the battery may be cut right after.
                QString error;
                qint64 written = 0;
                while (error.isEmpty() && written < bytes.size()) {
                    const ssize_t n
                        = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
                    if (n > 0)
                        written += n;
                    else if (n == 0)
                        error = QStringLiteral("nothing written");
                    else if (errno != EINTR)
                        error = QString::fromLocal8Bit(std::strerror(errno));
                }
                if (error.isEmpty() && ::fsync(fd) != 0)
                    error = QString::fromLocal8Bit(std::strerror(errno));
                if (error.isEmpty()) {
                    saved = true;
                    if (oldSize == 0)
                        platform::syncDirectory(QFileInfo(dataFilePath).absolutePath());
                    if (stepHook)
                        stepHook(Step::Appended);
                    const FileStamp after = stampOf(fd);
                    // The file grew by this line alone: another writer's append meanwhile (one that
                    // takes no lock, during the sync, say) must not pass for part of it, or the
                    // cache and a rewrite would lack that record while taking the file for known.
                    const bool onlyThis = after.size == before.size + bytes.size();
                    if (loggingAppends && onlyThis)
                        ownAppends.append({ before, after, line });
                    // The cache takes the record too, unless the file changed behind the store
                    // before: then the next lookup reads it again.
                    const std::lock_guard<std::recursive_mutex> lock(storeMutex);
                    if (cacheTime.isValid() && before == knownStamp && onlyThis) {
                        appendedLines.append(line);
                        knownStamp = after;
                        cachedFileTime = QDateTime::fromMSecsSinceEpoch(knownStamp.modifiedNs / 1000000);
                    }
                } else {
                    // Only this save's own bytes go: should the file hold more than they (a writer
                    // that takes no lock appended after them), cutting it back would take that
                    // writer's record, and the torn line stays instead.
                    if (written > 0
                        && (stampOf(fd).size != oldSize + written || ::ftruncate(fd, oldSize) != 0))
                        qCWarning(lcCore)
                            << "Could not remove the part of the record written:" << dataFilePath;
                    qCCritical(lcCore) << "Failed to write file:" << dataFilePath << "Error:" << error;
                    pending.errors << tr("Cannot open file: %1").arg(error);
                }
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
    const HistoryIndex all = lookup();
    QList<TestRecord> records;
    records.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        records.append(all.record(i));
    return records;
}

HistoryRows HistoryManager::uniqueUserRows()
{
    const HistoryIndex all = lookup();
    HistoryRows users;
    {
        const std::lock_guard<std::recursive_mutex> lock(storeMutex);
        if (lastUsers.isOf(all))
            users = lastUsers;
    }
    // The people of an unchanged history are handed out again, not made anew: the page asks for
    // them on every visit.
    if (!users.isOf(all)) {
        users = HistoryRows(all, all.newestPerPerson());
        const std::lock_guard<std::recursive_mutex> lock(storeMutex);
        if (cachedRecords.isSameAs(all))
            lastUsers = users;
    }
    qCDebug(lcCore) << "Loaded" << users.size() << "unique users from" << all.size() << "records";
    return users;
}

QList<TestRecord> HistoryManager::uniqueUsers()
{
    return uniqueUserRows().toList();
}

QList<TestRecord> HistoryManager::searchRecords(const QString &keyword)
{
    const HistoryIndex all = lookup();
    const QList<TestRecord> found = recordsAt(all, all.search(keyword));
    qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << found.size();
    return found;
}

HistoryRows HistoryManager::searchUniqueUserRows(const QString &keyword)
{
    const HistoryIndex all = lookup();
    if (keyword.trimmed().isEmpty()) {
        // Everything matches: the people of the history as the list shows them, already at hand.
        qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << all.size();
        return uniqueUserRows();
    }
    int matching = 0;
    const QVector<int> users = all.searchNewestPerPerson(keyword, &matching);
    qCDebug(lcCore) << "Search keyword:" << keyword << "Found:" << matching;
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
    const HistoryIndex all = lookup();
    quint32 person = 0;
    QList<TestRecord> found;
    if (all.findPerson(userName, birthDate, &person))
        found = recordsAt(all, all.positionsOf(person));
    qCDebug(lcCore) << "User" << userName << birthDate << "has" << found.size() << "records";
    return found;
}

HistoryManager::PeopleRecords HistoryManager::recordsOfPeople(const QList<TestRecord> &people,
                                                              const std::function<bool()> &stopped)
{
    PeopleRecords out;
    const auto giveUp = [&] {
        out.stopped = stopping.load(std::memory_order_relaxed) || (stopped && stopped());
        return out.stopped;
    };
    const auto gaveUp = [&] {
        qCDebug(lcCore) << "Records of" << people.size() << "people: stopped";
        return PeopleRecords { {}, {}, 0, true };
    };
    // A read of the whole file on the way gives up at the program's end too.
    const HistoryIndex all = lookup(nullptr, nullptr, &stopping);
    if (stopping)
        return gaveUp();
    // Each person's place in the answer, by person number; the people in the order given, each
    // once, with their place (-1: never in the history).
    std::vector<int> place(size_t(all.personSlots()), -1);
    QVector<QPair<TestRecord, int>> distinct;
    QSet<QString> unknownSeen;
    for (const TestRecord &person : people) {
        if (giveUp())
            return gaveUp();
        quint32 id = 0;
        if (all.findPerson(person.userName, person.birthDate, &id)) {
            if (place[id] < 0) {
                place[id] = distinct.size();
                distinct.append({ person, place[id] });
            }
        } else if (!unknownSeen.contains(person.userName + QLatin1Char('\n') + person.birthDate)) {
            unknownSeen.insert(person.userName + QLatin1Char('\n') + person.birthDate);
            distinct.append({ person, -1 });
        }
        if (stepHook)
            stepHook(Step::PersonLookedUp);
    }
    QVector<QVector<int>> positions(distinct.size());
    for (int position = 0; position < all.size(); ++position) {
        if (giveUp())
            return gaveUp();
        const int at = place[all.person(position)];
        if (at >= 0)
            positions[at].append(position);
    }
    int found = 0;
    for (const auto &person : qAsConst(distinct)) {
        // A person whose records were all deleted is still known to the history, without records.
        if (person.second < 0 || positions.at(person.second).isEmpty()) {
            out.missing.append(person.first);
            continue;
        }
        ++found;
        for (const int position : positions.at(person.second)) {
            if (giveUp())
                return gaveUp();
            out.records.append(all.record(position));
        }
    }
    out.people = found;
    qCDebug(lcCore) << "Records of" << people.size() << "people:" << out.records.size() << "records of"
                    << found << "people," << out.missing.size() << "without records";
    return out;
}

int HistoryManager::recordCount()
{
    return lookup().size();
}

bool HistoryManager::deleteRecords(const QList<int> &indexes)
{
    if (indexes.isEmpty()) {
        qCWarning(lcCore) << "No indexes to delete";
        return false;
    }
    Pending pending;
    // Should the file change behind the rewrite, the same records (by their lines) are deleted
    // from the file as read again.
    QHash<QByteArray, int> lines;
    const MatchDeletion result = deleteWith(
        [&](const HistoryIndex &all, int attempt) {
            if (attempt == 1) {
                const QSet<int> distinct(indexes.cbegin(), indexes.cend());
                for (const int index : distinct) {
                    if (stopping)
                        return QList<int>();
                    if (index >= 0 && index < all.size()) {
                        QByteArray line;
                        all.appendLine(index, line);
                        ++lines[line];
                    }
                }
                return indexes;
            }
            QHash<QByteArray, int> left = lines;
            QList<int> positions;
            for (int i = 0; i < all.size() && !left.isEmpty() && !stopping; ++i) {
                QByteArray line;
                all.appendLine(i, line);
                const auto it = left.find(line);
                if (it != left.end()) {
                    positions.append(i);
                    if (--*it == 0)
                        left.erase(it);
                }
            }
            return positions;
        },
        pending);
    emitPending(pending);
    return result.ok;
}

HistoryManager::MatchDeletion
HistoryManager::deleteWhere(const std::function<bool(const HistoryIndex &, int)> &matches)
{
    Pending pending;
    const MatchDeletion result = deleteWith(
        [this, &matches](const HistoryIndex &all, int) {
            QList<int> positions;
            for (int i = 0; i < all.size() && !stopping; ++i) {
                if (matches(all, i))
                    positions.append(i);
            }
            return positions;
        },
        pending);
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
    QList<int> every;
    every.reserve(people.size());
    for (int row = 0; row < people.size(); ++row)
        every.append(row);
    return deleteRecordsOfUsers(HistoryRows(people), every);
}

HistoryManager::MatchDeletion HistoryManager::deleteRecordsOfUsers(const HistoryRows &rows,
                                                                   const QList<int> &which)
{
    // Persons are looked up in the index the positions come from.
    bool known = false;
    quint64 space = 0;
    QSet<quint32> persons;
    return deleteWhere([&](const HistoryIndex &all, int i) {
        if (!known || space != all.personSpace()) {
            persons.clear();
            for (const int row : which) {
                if (stopping)
                    return false;
                const TestRecord person = rows.record(row);
                quint32 id = 0;
                if (all.findPerson(person.userName, person.birthDate, &id))
                    persons.insert(id);
                if (stepHook)
                    stepHook(Step::PersonLookedUp);
            }
            known = true;
            space = all.personSpace();
        }
        return persons.contains(all.person(i));
    });
}

HistoryManager::MatchDeletion HistoryManager::deleteWith(const Selector &select, Pending &pending)
{
    MatchDeletion result;
    const std::lock_guard<std::mutex> rewriting(rewriteMutex);
    {
        const std::lock_guard<std::mutex> fileLock(fileMutex);
        loggingAppends = true;
    }
    const auto stopLogging = qScopeGuard([this] {
        const std::lock_guard<std::mutex> fileLock(fileMutex);
        loggingAppends = false;
        ownAppends.clear();
    });
    const auto stopped = [this] {
        if (!stopping)
            return false;
        qCWarning(lcCore) << "History rewrite stopped: the program is ending; the history stays as it was";
        return true;
    };
    for (int attempt = 1; attempt <= rewriteAttempts; ++attempt) {
        if (stopped())
            return result;
        FileStamp base;
        bool readable = true;
        const HistoryIndex all = lookup(&base, &readable, &stopping);
        if (stopped())
            return result;
        if (!readable) {
            // Rewriting from an empty list would lose every record.
            qCCritical(lcCore) << "Cannot delete: the history could not be read:" << dataFilePath;
            pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Read failed"));
            return result;
        }
        const QList<int> indexes = select(all, attempt);
        if (stopped())
            return result;
        result.total = all.size();
        result.matched = indexes.size();
        if (indexes.isEmpty()) {
            qCWarning(lcCore) << "No indexes to delete";
            return result;
        }
        const Rewrite done = deleteAt(all, base, indexes, pending);
        if (done == Rewrite::Stopped) {
            stopped();
            return result;
        }
        if (done != Rewrite::FileChanged) {
            result.ok = done == Rewrite::Done;
            return result;
        }
        qCDebug(lcCore) << "History file changed during rewrite, reading it again";
    }
    qCCritical(lcCore) << "History file kept changing during rewrite:" << dataFilePath;
    pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("File changed during rewrite"));
    return result;
}

bool HistoryManager::clearAll()
{
    Pending pending;
    bool cleared = false;
    Released released;
    {
        const std::lock_guard<std::mutex> rewriting(rewriteMutex);
        const std::lock_guard<std::mutex> fileLock(fileMutex);
        // Not in the middle of another writer's append.
        platform::FileLock held;
        held.lock(dataFilePath, O_RDONLY);
        if (QFileInfo::exists(dataFilePath) && !QFile::remove(dataFilePath)) {
            qCCritical(lcCore) << "Failed to remove file:" << dataFilePath;
            pending.errors << tr("Cannot remove file");
        } else {
            const std::lock_guard<std::recursive_mutex> lock(storeMutex);
            release(released);
            invalidateCache();
            qCDebug(lcCore) << "Cleared all records";
            pending.deleted = -1;
            cleared = true;
        }
    }
    emitPending(pending);
    return cleared;
}

void HistoryManager::setStepHook(std::function<void(Step)> hook)
{
    const std::lock_guard<std::mutex> rewriting(rewriteMutex);
    const std::lock_guard<std::mutex> loading(loadMutex);
    const std::lock_guard<std::mutex> fileLock(fileMutex);
    stepHook = std::move(hook);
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

HistoryIndex HistoryManager::loadFromFile(int fd, qint64 length, bool *ok, const std::atomic<bool> *stop)
{
    *ok = true;
    // In one read each, in chunks that end at a line feed (a chunk is at most a gigabyte).
    QVector<QByteArray> chunks;
    QByteArray carry;
    qint64 position = 0;
    qint64 left = length;
    while (left > 0 || !carry.isEmpty()) {
        if (stop && *stop)
            return HistoryIndex();
        const qint64 want = std::min<qint64>(left, readChunkBytes - carry.size());
        const int at = carry.size();
        QByteArray chunk(at + int(want), Qt::Uninitialized); // exactly the size: no room to grow
        adviseLargePages(chunk.data(), chunk.size());
        std::memcpy(chunk.data(), carry.constData(), size_t(at));
        carry.clear();
        if (want > 0) {
            const qint64 got = readInParallel(fd, chunk.data() + at, position, want);
            if (got < 0) {
                qCWarning(lcCore) << "Failed to read file:" << dataFilePath
                                  << "Error:" << std::strerror(errno);
                *ok = false;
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

    QList<HistoryIndex::BadLine> bad;
    const HistoryIndex index = HistoryIndex::read(chunks, &bad, stop);
    if (stop && *stop)
        return HistoryIndex();
    for (const HistoryIndex::BadLine &line : qAsConst(bad)) {
        const QString text = QString::fromUtf8(line.text.constData(), line.text.size()).trimmed();
        TestRecord::fromLine(text); // its warning tells why
        qCWarning(lcCore) << "Invalid record at line" << line.number << ":" << TestRecord::logText(text);
    }
    qCDebug(lcCore) << "Loaded" << index.size() << "records from file";
    return index;
}

void HistoryManager::release(Released &into)
{
    into.index = cachedRecords;
    into.users = lastUsers;
    lastUsers = HistoryRows();
}

void HistoryManager::invalidateCache()
{
    cachedRecords = HistoryIndex();
    cacheTime = QDateTime();
    cachedFileTime = QDateTime();
    knownStamp = FileStamp();
    appendedLines.clear();
    ++cacheGeneration;
}

HistoryIndex HistoryManager::lookup(FileStamp *seen, bool *readable, const std::atomic<bool> *stop)
{
    if (readable)
        *readable = true;
    // Readers wait for one another's read of the file; saves never take this lock.
    const std::lock_guard<std::mutex> loading(loadMutex);
    for (int attempt = 1;; ++attempt) {
        // Whatever the cache lets go of is released after its lock.
        Released released;
        HistoryIndex cache;
        QList<QByteArray> pending;
        quint64 generation = 0;
        bool hit = false;
        {
            // The file's lock too: a save between its write and its note in the cache is no change
            // behind the store.
            const std::lock_guard<std::mutex> fileLock(fileMutex);
            const std::lock_guard<std::recursive_mutex> lock(storeMutex);
            const FileStamp stamp = stampOf();
            if (cacheTime.isValid() && stamp != knownStamp) {
                const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
                const QDateTime fileTime
                    = stamp.exists ? QDateTime::fromMSecsSinceEpoch(stamp.modifiedNs / 1000000) : QDateTime();
                qCDebug(lcCore) << "File modified externally, invalidating cache"
                                << "(cached:" << cachedFileTime.toString(format)
                                << "current:" << fileTime.toString(format) << ")";
                release(released);
                invalidateCache();
            }
            if (cacheTime.isValid()) {
                // The file is exactly as the store knows it. A negative age (the clock was set
                // back) counts as aged, so the age starts again from now.
                const qint64 ageMs = cacheTime.msecsTo(platform::Clock::now());
                if (ageMs >= 0 && ageMs < cacheLifetimeMs) {
                    qCDebug(lcCore) << "Using cached records"
                                    << "(age:" << ageMs / 1000 << "seconds)";
                } else {
                    qCDebug(lcCore) << "File unchanged, keeping cached records";
                    cacheTime = platform::Clock::now();
                }
                hit = true;
                cache = cachedRecords;
                // An empty list may still hold its block: not taken, so that no copy of it goes
                // outside the lock.
                if (!appendedLines.isEmpty())
                    pending = appendedLines;
                generation = cacheGeneration;
                if (seen)
                    *seen = knownStamp;
            }
        }
        if (hit) {
            if (pending.isEmpty())
                return cache;
            // The store's own appends join a copy, outside the lock; the copy becomes the cache
            // unless the cache was replaced meanwhile (later saves stay noted). The history as
            // copied is held until then, so that the first append makes a copy of its own: should
            // every other holder have let go meanwhile, the appends would otherwise change in place
            // what other threads read without an order between them (an implicitly shared value
            // tells whether it is shared by a load that orders nothing).
            bool whole = true;
            {
                const HistoryIndex held = cache;
                for (const QByteArray &line : qAsConst(pending))
                    whole = cache.append(line) && whole;
            }
            if (stepHook)
                stepHook(Step::SavedLinesAdded);
            const std::lock_guard<std::recursive_mutex> lock(storeMutex);
            const int taken = pending.size();
            // The copy of the noted lines goes under the lock, before a save's append to them
            // asks whether they are shared.
            pending.clear();
            if (generation == cacheGeneration && !whole) {
                // A saved line that gives no record here: the file is read again, so that no
                // rewrite is ever made from a cache that lacks a line of the file.
                release(released);
                invalidateCache();
                continue;
            }
            if (generation == cacheGeneration && appendedLines.size() >= taken) {
                release(released);
                cachedRecords = cache;
                appendedLines.erase(appendedLines.begin(), appendedLines.begin() + taken);
            }
            return cache;
        }

        // The whole file is read outside the locks: saves go on meanwhile.
        int fd = -1;
        int openError = 0;
        FileStamp before;
        {
            const std::lock_guard<std::mutex> fileLock(fileMutex);
            fd = ::open(QFile::encodeName(dataFilePath).constData(), O_RDONLY | O_CLOEXEC);
            openError = errno;
            if (fd >= 0)
                before = stampOf(fd);
        }
        HistoryIndex index;
        bool ok = true;
        if (fd < 0 && (openError == ENOENT || openError == ENOTDIR)) {
            qCDebug(lcCore) << "Data file does not exist:" << dataFilePath;
        } else if (fd < 0 || !before.regular) {
            qCWarning(lcCore) << "Failed to open file:" << dataFilePath;
            ok = false;
        } else {
            index = loadFromFile(fd, before.size, &ok, stop);
        }
        if (stop && *stop) {
            if (fd >= 0)
                ::close(fd);
            return HistoryIndex();
        }
        if (stepHook)
            stepHook(Step::FileRead);
        FileStamp stamp;
        const bool installed = ok && finishLoad(fd, before, index, &stamp);
        if (fd >= 0)
            ::close(fd);
        if (installed || !ok || attempt >= loadAttempts) {
            if (ok && !installed)
                qCWarning(lcCore) << "History file kept changing while it was read:" << dataFilePath;
            if (readable)
                *readable = ok;
            if (seen)
                *seen = installed ? stamp : FileStamp();
            return index;
        }
    }
}

bool HistoryManager::finishLoad(int fd, const FileStamp &before, HistoryIndex &index, FileStamp *stamp)
{
    Released released;
    const std::lock_guard<std::mutex> fileLock(fileMutex);
    const FileStamp now = stampOf();
    if (fd < 0) {
        if (now.exists)
            return false; // made meanwhile: read it
    } else {
        const FileStamp read = stampOf(fd);
        if (!now.exists || now.inode != read.inode || now.device != read.device || read.size < before.size)
            return false; // replaced or cut meanwhile: read it again
        if (read != before) {
            // Lines appended meanwhile (by another writer: this store's own wait for this lock) are
            // read on, when the part already read ended with its line.
            char last = '\n';
            if (before.size > 0 && ::pread(fd, &last, 1, off_t(before.size - 1)) != 1)
                return false;
            if (last != '\n')
                return false;
            QByteArray tail(int(read.size - before.size), Qt::Uninitialized);
            if (readAt(fd, tail.data(), before.size, tail.size()) != tail.size() || !tail.endsWith('\n'))
                return false;
            tail.chop(1);
            for (const QByteArray &line : tail.split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (!trimmed.isEmpty() && !index.append(line))
                    return false; // a line that gives no record: the whole read keeps it
            }
        }
        *stamp = read;
    }
    if (fd < 0)
        *stamp = now;
    const std::lock_guard<std::recursive_mutex> lock(storeMutex);
    release(released);
    cachedRecords = index;
    appendedLines.clear();
    knownStamp = *stamp;
    cachedFileTime
        = stamp->exists ? QDateTime::fromMSecsSinceEpoch(stamp->modifiedNs / 1000000) : QDateTime();
    cacheTime = platform::Clock::now();
    ++cacheGeneration;
    return true;
}

HistoryManager::Rewrite HistoryManager::deleteAt(const HistoryIndex &records, const FileStamp &base,
                                                 const QList<int> &indexes, Pending &pending)
{
    // Highest position first, each position once: every index names the record at that position of
    // the list as it was.
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (stopping)
        return Rewrite::Stopped;

    QVector<bool> removed(records.size(), false);
    QVector<int> gone;
    for (const int index : qAsConst(sorted)) {
        if (stopping)
            return Rewrite::Stopped;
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
        if (stopping)
            return Rewrite::Stopped;
        if (!removed.at(i))
            kept.append(i);
    }

    // The cache after the rewrite, made before it (no reading of the file afterwards).
    HistoryIndex after = records;
    after.remove(gone);
    if (stopping)
        return Rewrite::Stopped;
    const Rewrite done = saveAllAtomically(records, kept, base, std::move(after), pending);
    if (done == Rewrite::Done) {
        pending.deleted = gone.size();
        qCDebug(lcCore) << "Deleted" << gone.size() << "records";
    }
    return done;
}

bool HistoryManager::writeRecords(QFile &file, const HistoryIndex &index, const QVector<int> &keep,
                                  QString *error)
{
    QByteArray chunk;
    chunk.reserve(writeChunkBytes + 4096);
    // Each chunk goes to the disk as soon as it is written, and the one before is waited for: the
    // file never holds more than two chunks not yet on the disk. A save meanwhile syncs its own
    // line, which on a journalling file system also waits for the data written but not yet on the
    // disk: without this, a save during the final sync of a large rewrite would wait for all of it
    // (seconds on slow flash).
    qint64 offset = 0;
    qint64 previous = -1;
    int previousSize = 0;
    auto writeChunk = [&] {
        if (!error->isEmpty() || chunk.isEmpty() || stopping)
            return;
        if (!platform::writeToFile(file, chunk, error))
            return;
        ::sync_file_range(file.handle(), offset, chunk.size(), SYNC_FILE_RANGE_WRITE);
        if (previous >= 0)
            ::sync_file_range(file.handle(), previous, previousSize,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                  | SYNC_FILE_RANGE_WAIT_AFTER);
        previous = offset;
        previousSize = chunk.size();
        offset += chunk.size();
    };
    auto lineDone = [&] {
        chunk += '\n';
        if (chunk.size() >= writeChunkBytes) {
            writeChunk();
            chunk.resize(0); // keeps the reserved room
        }
    };
    // The records newest first, each line as it was read; then the lines that gave no record, as
    // they were: a torn line or one from another version is not lost to an unrelated delete.
    for (const int position : keep) {
        if (stopping)
            return false;
        index.appendLine(position, chunk);
        lineDone();
    }
    for (const QByteArray &line : index.badLines()) {
        if (stopping)
            return false;
        chunk += line;
        lineDone();
    }
    writeChunk();
    return error->isEmpty();
}

HistoryManager::Rewrite HistoryManager::saveAllAtomically(const HistoryIndex &index, const QVector<int> &keep,
                                                          const FileStamp &base, HistoryIndex after,
                                                          Pending &pending)
{
    if (!ensureDataDir())
        return Rewrite::Failed;

    const QString temporary = temporaryFilePath();
    // Another writer's rewrite of the same history writes the same temporary file: one at a time.
    platform::FileLock temporaryHeld;
    QString openError;
    QFile file;
    if (!temporaryHeld.lock(temporary, O_RDWR | O_CREAT, &openError)
        || ::ftruncate(temporaryHeld.handle(), 0) != 0
        || !file.open(temporaryHeld.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        if (openError.isEmpty())
            openError = file.isOpen() || temporaryHeld.handle() < 0
                ? file.errorString()
                : QString::fromLocal8Bit(std::strerror(errno));
        qCCritical(lcCore) << "Failed to open temporary file for writing:" << temporary
                           << "Error:" << openError;
        pending.errors << tr("Cannot open file: %1").arg(openError);
        return Rewrite::Failed;
    }

    // The data must be on the disk before the rename makes it the history.
    auto flushAndSync = [&file](QString *error) {
        if (error->isEmpty())
            platform::syncFile(file, error);
    };
    auto writeFailed = [&](const QString &error) {
        file.close();
        qCCritical(lcCore) << "Failed to write temporary file:" << temporary << "Error:" << error;
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(error);
        return Rewrite::Failed;
    };
    // Stopped before the rename: the new file goes, the history stays whole as it was.
    auto abandon = [&] {
        file.close();
        QFile::remove(temporary);
        return Rewrite::Stopped;
    };
    QString writeError;
    writeRecords(file, index, keep, &writeError);
    if (stopping)
        return abandon();
    flushAndSync(&writeError);
    if (!writeError.isEmpty())
        return writeFailed(writeError);
    if (stopping)
        return abandon();

    const QFileInfo written(temporary);
    if (!written.exists()) {
        file.close();
        qCCritical(lcCore) << "Temporary file disappeared after write:" << temporary;
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Temporary file lost"));
        return Rewrite::Failed;
    }
    if (written.size() == 0 && !keep.isEmpty()) {
        file.close();
        qCWarning(lcCore) << "Temporary file is empty after writing" << keep.size() << "records";
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Write produced empty file"));
        return Rewrite::Failed;
    }

    if (stepHook)
        stepHook(Step::RewriteWritten);
    if (stopping)
        return abandon();

    Released released;
    const std::lock_guard<std::mutex> fileLock(fileMutex);
    // The data file's lock from the last check through the rename: another writer's save cannot
    // land in between and be lost to the rename (a missing file is made, empty, to hold the lock).
    platform::FileLock held;
    if (!held.lock(dataFilePath, O_RDONLY | O_CREAT, &openError)) {
        file.close();
        qCCritical(lcCore) << "Failed to lock file:" << dataFilePath << "Error:" << openError;
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(openError);
        return Rewrite::Failed;
    }
    // The file must still be the one the records were read from, or that one with this store's own
    // appends since, which the new file takes too. Anything else (another writer) means reading it
    // again.
    FileStamp current = stampOf(held.handle());
    if (!base.exists && current.regular && current.size == 0)
        current = base; // made empty here: nothing was added
    QList<QByteArray> appended;
    if (!ownAppendsSince(base, current, &appended)) {
        file.close();
        QFile::remove(temporary);
        return Rewrite::FileChanged;
    }
    if (!appended.isEmpty()) {
        QByteArray lines;
        for (const QByteArray &line : qAsConst(appended))
            lines += line + '\n';
        platform::writeToFile(file, lines, &writeError);
        flushAndSync(&writeError);
        if (!writeError.isEmpty())
            return writeFailed(writeError);
        // A writer that takes no lock may have appended during that sync: the rename would drop its
        // record.
        if (stampOf(held.handle()) != current) {
            file.close();
            QFile::remove(temporary);
            return Rewrite::FileChanged;
        }
    }
    // The wait for the file's lock and the sync of the appends may have outlasted the program.
    if (stopping)
        return abandon();
    const FileStamp newFile = stampOf(file.handle());
    file.close();

    // rename() replaces the old file in one step: the history is the old or the new one, never
    // missing or partial.
    QString renameError;
    if (!platform::replaceFile(temporary, dataFilePath, &renameError)) {
        qCCritical(lcCore) << "Failed to rename temp file:" << temporary << "->" << dataFilePath
                           << "Error:" << renameError;
        QFile::remove(temporary);
        pending.errors << tr("Cannot open file: %1").arg(QStringLiteral("Rename failed"));
        return Rewrite::Failed;
    }
    qCDebug(lcCore) << "Atomically saved" << keep.size() + appended.size() << "records to file";

    // The cache follows the rewrite without reading the file again (unless a line would be missing
    // from it: then the next look-up reads the file).
    bool whole = true;
    for (const QByteArray &line : qAsConst(appended))
        whole = after.append(line) && whole;
    // The file as renamed, unless another writer appended to it since (during the directory's
    // sync): then the cache would lack that record while taking the file for known.
    const FileStamp renamed = stampOf();
    if (renamed.inode != newFile.inode || renamed.device != newFile.device || renamed.size != newFile.size)
        whole = false;
    const std::lock_guard<std::recursive_mutex> lock(storeMutex);
    release(released);
    if (!whole) {
        invalidateCache();
        return Rewrite::Done;
    }
    cachedRecords = after;
    appendedLines.clear();
    knownStamp = renamed;
    cachedFileTime = QDateTime::fromMSecsSinceEpoch(knownStamp.modifiedNs / 1000000);
    cacheTime = platform::Clock::now();
    ++cacheGeneration;
    return Rewrite::Done;
}

bool HistoryManager::ownAppendsSince(const FileStamp &base, const FileStamp &current,
                                     QList<QByteArray> *lines) const
{
    FileStamp at = base;
    for (const OwnAppend &append : ownAppends) {
        if (at == current)
            break;
        if (append.before == at) {
            lines->append(append.line);
            at = append.after;
        }
    }
    return at == current;
}

void HistoryManager::emitPending(const Pending &pending)
{
    for (const QString &error : pending.errors)
        emit errorOccurred(error);
    if (pending.deleted != -2)
        emit recordsDeleted(pending.deleted);
}
