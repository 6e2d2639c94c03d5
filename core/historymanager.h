#pragma once

#include "historyindex.h"
#include "testrecord.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <functional>

// The test history: one line per screening record in "/mnt/UDISK/CAMCFG/result.txt". Appends new
// records, hands them out newest first through a short-lived cache, searches and groups them, and
// deletes records by rewriting the file through "result.txt.tmp", which is flushed to disk and
// renamed over the old file, so the file always holds a complete history.
//
// Every public operation is serialised by one recursive lock. Signals are emitted on the calling
// thread after the lock is released.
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
    int recordCount();
    // Removes the records at the given positions of allRecords() and rewrites the file.
    bool deleteRecords(const QList<int> &indexes);
    // Finds every record for which matches() is true and deletes them, all under one hold of the
    // lock, so that a record saved meanwhile by another thread cannot shift the positions.
    // matches() runs with the lock held and must not change the store.
    MatchDeletion deleteRecordsMatching(const std::function<bool(const TestRecord &)> &matches);
    // The same for every record of the given people (equal userName and birthDate).
    MatchDeletion deleteRecordsOfUsers(const QList<TestRecord> &people);
    bool clearAll();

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
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp &o) const
        {
            return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs
                && changedNs == o.changedNs && inode == o.inode && device == o.device;
        }
        bool operator!=(const FileStamp &o) const { return !(*this == o); }
    };

    bool ensureDataDir();
    HistoryIndex loadFromFile();
    void invalidateCache();
    bool saveAllAtomically(const HistoryIndex &index, const QVector<int> &keep, Pending &pending);
    HistoryIndex lookup();
    QList<TestRecord> recordsAt(const HistoryIndex &index, const QVector<int> &positions) const;
    // With no snapshot, the positions refer to the current cache lookup.
    bool deleteAt(const QList<int> &indexes, Pending &pending, const HistoryIndex *snapshot = nullptr);
    MatchDeletion deleteWhere(const std::function<bool(const HistoryIndex &, int)> &matches);
    void recoverInterruptedRewrite();
    QString temporaryFilePath() const;
    void emitPending(const Pending &pending);
    FileStamp stampOf(int fd = -1) const;

    QString dataFilePath;
    QRecursiveMutex storeMutex;
    HistoryIndex cachedRecords;
    QDateTime cacheTime;
    QDateTime cachedFileTime;
    // The file as the store last read or wrote it, and the lines it appended since the cache was
    // filled (added to the cache at the next lookup).
    FileStamp knownStamp;
    QList<QByteArray> appendedLines;
};
