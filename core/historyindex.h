#pragma once

#include "testrecord.h"

#include <QByteArray>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <atomic>

// The history file held in memory: its bytes, and for every record one entry of 16 bytes that
// points at the record's line and names its person (name and birth date). A record's fields are
// parsed from its line only when they are asked for, so a large history costs little more than its
// file. The lines that give no record are kept too, so that a rewrite can keep them.
//
// A value type with implicit sharing: a copy costs nothing and sees the history as it was when it
// was taken; changing one copy leaves the others alone. Positions are those of the history newest
// first (descending by the text of the test time; records with equal times in the order of their
// lines in the file).
class HistoryIndex
{
public:
    // A line that gives no record: its number in the file (from 1), where its bytes lie.
    struct BadLine
    {
        qint64 number = 0;
        QByteArray text; // the line as it is, without its line feed
    };

    HistoryIndex();
    HistoryIndex(const HistoryIndex &other);
    HistoryIndex &operator=(const HistoryIndex &other);
    ~HistoryIndex();

    // Reads a history file's content (UTF-8, one record a line). Blank lines are skipped; lines that
    // give no record are listed in *bad (when given) in file order. Large contents are read by
    // several threads.
    static HistoryIndex read(const QByteArray &content, QList<BadLine> *bad = nullptr);
    // The same for a content in several chunks, each of whole lines (the last may lack its line
    // feed). Gives up, with an empty index, when *stop becomes true.
    static HistoryIndex read(const QVector<QByteArray> &chunks, QList<BadLine> *bad = nullptr,
                             const std::atomic<bool> *stop = nullptr);

    int size() const;
    bool isEmpty() const { return size() == 0; }

    TestRecord record(int position) const;
    // The record's line as it is in the file, without its line feed, added to out.
    void appendLine(int position, QByteArray &out) const;
    // The person of the record; equal for records with equal name and birth date.
    quint32 person(int position) const;
    // Persons of two indexes can be compared when their spaces are equal (one was made from the
    // other by appends and removals).
    quint64 personSpace() const;

    // The person of a name and birth date; false when no record of theirs was ever read.
    bool findPerson(const QString &userName, const QString &birthDate, quint32 *person) const;

    // The positions of one person's records, newest first.
    QVector<int> positionsOf(quint32 person) const;
    // One position per person, the newest record of each, newest first.
    QVector<int> newestPerPerson() const;
    // The newest position per person among the records that match keyword (as searchRecords does),
    // newest first; *matching gets the number of matching records.
    QVector<int> searchNewestPerPerson(const QString &keyword, int *matching) const;
    // The positions of the records that match keyword, newest first.
    QVector<int> search(const QString &keyword) const;

    // Adds the record of a line (without its line feed) that was appended to the file. False, and
    // nothing changes, when the line gives no record.
    bool append(const QByteArray &line);
    // Removes the records at the given positions (valid ones, each once).
    void remove(const QVector<int> &positions);

    // The lines that gave no record, in file order.
    QList<QByteArray> badLines() const;

    // One more than the greatest person number (numbers may have gaps).
    int personSlots() const;

    // Whether the two are copies of one another, unchanged since.
    bool isSameAs(const HistoryIndex &other) const { return d == other.d; }

    class Data;

private:
    explicit HistoryIndex(Data *data);
    QSharedDataPointer<Data> d;
};

// Rows taken from the history for a table: either positions of a HistoryIndex, read lazily, or a
// plain list of records. Copies are cheap.
class HistoryRows
{
public:
    HistoryRows() = default;
    HistoryRows(const QList<TestRecord> &records);
    HistoryRows(const HistoryIndex &index, const QVector<int> &positions);

    int size() const { return m_indexed ? m_positions.size() : m_records.size(); }
    bool isEmpty() const { return size() == 0; }
    TestRecord record(int row) const;
    QList<TestRecord> toList() const;

    // The person of a row, comparable between rows of one personSpace() (0 for a plain list, whose
    // persons compare by their texts).
    quint32 person(int row) const { return m_indexed ? m_persons.at(row) : 0; }
    quint64 personSpace() const { return m_indexed ? m_index.personSpace() : 0; }
    // The row of a person of the rows' space, -1 when none.
    int rowOf(quint32 person) const
    {
        return m_indexed && person < uint(m_rowOfPerson.size()) ? m_rowOfPerson.at(int(person)) : -1;
    }
    // The row of a person's record, -1 when none.
    int rowOfPerson(const QString &userName, const QString &birthDate) const;

    // Whether the two are copies of one list of rows (nothing was made anew).
    bool isCopyOf(const HistoryRows &other) const
    {
        return isSameAs(other) && m_positions.constData() == other.m_positions.constData();
    }
    // Whether the rows were taken from this copy of the history.
    bool isOf(const HistoryIndex &index) const { return m_indexed && m_index.isSameAs(index); }
    // Whether both are the same rows of the same copy of the history (then they show the same).
    bool isSameAs(const HistoryRows &other) const
    {
        return m_indexed && other.m_indexed && m_index.isSameAs(other.m_index)
            && m_positions == other.m_positions;
    }

private:
    bool m_indexed = false;
    HistoryIndex m_index;
    QVector<int> m_positions;
    // Taken once where the rows are made (on the pool): the person of each row, and the row of each
    // person (-1 for none).
    QVector<quint32> m_persons;
    QVector<int> m_rowOfPerson;
    QList<TestRecord> m_records;
};
