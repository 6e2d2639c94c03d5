#pragma once

#include "historyindex.h"
#include "testrecord.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QFile;

// The test history: one line per screening record in "/mnt/UDISK/CAMCFG/result.txt". Appends new
// records, hands them out newest first through a short-lived cache, searches and groups them, and
// deletes records by rewriting the file through "result.txt.tmp", which is flushed to disk and
// renamed over the old file, so the file always holds a complete history.
//
// A save never waits for a read or a rewrite of the whole file: those run outside the locks that a
// save takes, on a copy of the history, and are put in place only if the file is still as they
// found it (a rewrite takes in the records saved meanwhile, and reads the file again when another
// writer changed it). Other writers of the same file (another store, another process) are kept
// apart by the file's lock (platform::FileLock): a save holds it for its append and sync, a
// rewrite from its last check of the file through the rename. Signals are emitted on the calling
// thread after the locks are released.
class HistoryManager : public QObject
{
    Q_OBJECT
public:
    // The outcome of deleteRecordsMatching().
    struct MatchDeletion
    {
        bool ok = false; // what deleteRecords() returned for the matched positions
        int total = 0; // records in the history when the matches were looked for
        int matched = 0; // records that matched and were asked to be deleted
    };

    static HistoryManager *instance();
    static QString defaultDataFilePath();

    // A store on dataFilePath. A leftover temporary file of an interrupted rewrite is cleaned up
    // here: it replaces a missing data file, and is dropped when the data file exists.
    explicit HistoryManager(const QString &dataFilePath, QObject *parent = nullptr);
    ~HistoryManager() override;

    QString dataFile() const { return dataFilePath; }

    bool saveRecord(const TestRecord &record);
    // The whole history, newest first, as the cache holds it (a copy costs nothing).
    HistoryIndex index();
    QList<TestRecord> allRecords();
    QList<TestRecord> uniqueUsers();
    QList<TestRecord> searchRecords(const QString &keyword);
    QList<TestRecord> searchUniqueUsers(const QString &keyword);
    // The same two as rows of the cache, for a table: nothing is copied or parsed but the rows
    // on show.
    HistoryRows uniqueUserRows();
    HistoryRows searchUniqueUserRows(const QString &keyword);
    QList<TestRecord> recordsForUser(const QString &userName, const QString &birthDate);
    // The records of several people (equal userName and birthDate): person by person in the order
    // given, each one's newest first; a person given twice counts once. One look-up and one pass
    // over the history whatever the number of people, so it costs what the records cost. It gives
    // up, stopped and with nothing, once stopped() says so or the program ends (asked at every
    // step).
    struct PeopleRecords
    {
        QList<TestRecord> records;
        QList<TestRecord> missing; // people without a record
        int people = 0; // distinct people with records
        bool stopped = false;
    };
    PeopleRecords recordsOfPeople(const QList<TestRecord> &people,
                                  const std::function<bool()> &stopped = std::function<bool()>());
    int recordCount();
    // Removes the records at the given positions of allRecords() and rewrites the file.
    bool deleteRecords(const QList<int> &indexes);
    // Finds every record for which matches() is true and deletes them. The rewrite is made from the
    // same reading of the history as the matches, so that a record saved meanwhile by another thread
    // cannot shift the positions; such a record is kept. matches() runs while the store's rewrite is
    // held and must not change the store.
    MatchDeletion deleteRecordsMatching(const std::function<bool(const TestRecord &)> &matches);
    // The same for every record of the given people (equal userName and birthDate).
    MatchDeletion deleteRecordsOfUsers(const QList<TestRecord> &people);
    // The same for the people of the given rows of a table, each read as it is looked up.
    MatchDeletion deleteRecordsOfUsers(const HistoryRows &rows, const QList<int> &which);
    bool clearAll();
    // As the program ends (the store of instance() hears of it by itself): a delete under way gives
    // up at its next step (the look-up of each person, each pass over the records, its read of the
    // file, the writing of its new file), at the latest before it renames its new file (the
    // temporary file goes, the history stays as it was; one that renames completes), and none
    // starts any more. Saves and reads go on.
    void stop();
    bool stopRequested() const { return stopping; }

    // Test seam: called on the working thread at each step below, while the step's work waits.
    // FileRead: the whole file was read, before the store checks whether it changed meanwhile.
    // RewriteWritten: a rewrite's new file is written and synced, before the data file is checked
    // for changes and replaced.
    // Appended: a save's line is written and synced, before the store notes it (the save holds the
    // file's lock: the hook must not call the store).
    // PersonLookedUp: a delete of people, or the gathering of their records, has looked one of them
    // up in the history, before the next.
    // SavedLinesAdded: a look-up has added the lines saved since the cache was filled to its copy of
    // the cache, before it puts that copy in place.
    // An empty function removes it; set it while the store is idle.
    enum class Step { FileRead, RewriteWritten, Appended, PersonLookedUp, SavedLinesAdded };
    void setStepHook(std::function<void(Step)> hook);

signals:
    void recordSaved(const TestRecord &record);
    void recordsDeleted(int count);
    void errorOccurred(const QString &errorMsg);

private:
    // Signals that an operation owes its caller once the lock is released.
    struct Pending
    {
        QStringList errors;
        int deleted = -2; // -2 none, -1 cleared, else the count removed
    };

    // What identifies the file's contents without reading them.
    struct FileStamp
    {
        bool exists = false;
        bool regular = false; // a plain file, not a folder or a device
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp &o) const
        {
            return exists == o.exists && regular == o.regular && size == o.size && modifiedNs == o.modifiedNs
                && changedNs == o.changedNs && inode == o.inode && device == o.device;
        }
        bool operator!=(const FileStamp &o) const { return !(*this == o); }
    };

    // One record line that this store appended, and the file's stamps around it.
    struct OwnAppend
    {
        FileStamp before;
        FileStamp after;
        QByteArray line;
    };
    enum class Rewrite { Done, Failed, FileChanged, Stopped };
    // The positions to delete in a look-up of the history; attempt 1, 2, ... (a later attempt runs
    // on the file as read again after another writer changed it).
    using Selector = std::function<QList<int>(const HistoryIndex &all, int attempt)>;

    // What the cache lets go of, released after its lock.
    struct Released
    {
        HistoryIndex index;
        HistoryRows users;
    };

    bool ensureDataDir();
    // Gives up when *stop becomes true (the result is then empty).
    HistoryIndex loadFromFile(int fd, qint64 length, bool *ok, const std::atomic<bool> *stop = nullptr);
    // Moves the cache's records and people into *into (under storeMutex).
    void release(Released &into);
    void invalidateCache();
    // The history through the cache, reading the file when it changed (outside the cache's lock).
    // *stamp gets the stamp of the file that the result was read from; *readable is false when the
    // file exists but could not be read (the result is then empty). A read of the file gives up
    // when *stop becomes true (the result is then empty and the cache stays as it was).
    HistoryIndex lookup(FileStamp *stamp = nullptr, bool *readable = nullptr,
                        const std::atomic<bool> *stop = nullptr);
    bool finishLoad(int fd, const FileStamp &before, HistoryIndex &index, FileStamp *stamp);
    QList<TestRecord> recordsAt(const HistoryIndex &index, const QVector<int> &positions) const;
    MatchDeletion deleteWith(const Selector &select, Pending &pending);
    Rewrite deleteAt(const HistoryIndex &records, const FileStamp &base, const QList<int> &indexes,
                     Pending &pending);
    Rewrite saveAllAtomically(const HistoryIndex &index, const QVector<int> &keep, const FileStamp &base,
                              HistoryIndex after, Pending &pending);
    bool writeRecords(QFile &file, const HistoryIndex &index, const QVector<int> &keep, QString *error);
    bool ownAppendsSince(const FileStamp &base, const FileStamp &current, QList<QByteArray> *lines) const;
    MatchDeletion deleteWhere(const std::function<bool(const HistoryIndex &, int)> &matches);
    void recoverInterruptedRewrite();
    QString temporaryFilePath() const;
    void emitPending(const Pending &pending);
    FileStamp stampOf(int fd = -1) const;

    QString dataFilePath;
    // Locks, always taken in this order: rewriteMutex, loadMutex, fileMutex, storeMutex. A save takes
    // only the last two, and no read or rewrite of the whole file holds either.
    // The standard library's locks, which ThreadSanitizer follows (it does not see into Qt's).
    std::mutex rewriteMutex; // one rewrite (delete, clear) at a time
    std::mutex loadMutex; // one read of the whole file at a time
    std::mutex fileMutex; // changes of the data file by this store: an append, a rename
    std::recursive_mutex storeMutex; // the cache below
    HistoryIndex cachedRecords;
    QDateTime cacheTime;
    QDateTime cachedFileTime;
    // The file as the store last read or wrote it, and the lines it appended since the cache was
    // filled (added to the cache at the next lookup).
    FileStamp knownStamp;
    QList<QByteArray> appendedLines;
    quint64 cacheGeneration = 0; // counts every replacement of cachedRecords but the appends
    HistoryRows lastUsers; // the people of cachedRecords, once asked for
    // While a rewrite runs: what this store appended meanwhile, for the rewrite to take in.
    bool loggingAppends = false;
    QList<OwnAppend> ownAppends;
    std::function<void(Step)> stepHook;
    std::atomic<bool> stopping { false };
};
