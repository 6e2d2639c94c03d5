#pragma once

#include "testrecord.h"

#include <QList>
#include <QString>

// Filters and groupings of record lists; none of them touches the history file.

// The records whose lower-cased name, test time or birth date contains the trimmed, lower-cased
// keyword, in input order. An empty keyword keeps every record.
QList<TestRecord> searchRecords(const QList<TestRecord> &records, const QString &keyword);

// The records of one person (name and birth date equal), in input order.
QList<TestRecord> recordsOfUser(const QList<TestRecord> &records, const QString &userName,
                                const QString &birthDate);

// One record per person, the one with the greatest test time (the first met among equals), newest first.
QList<TestRecord> groupUniqueUsers(const QList<TestRecord> &records);

// Newest first: descending by the text of the test time.
void sortNewestFirst(QList<TestRecord> &records);
