#include "recordqueries.h"

#include <QMap>
#include <algorithm>

QList<TestRecord> searchRecords(const QList<TestRecord> &records, const QString &keyword)
{
    const QString needle = keyword.trimmed().toLower();
    if (needle.isEmpty())
        return records;
    QList<TestRecord> found;
    for (const TestRecord &record : records) {
        // The dates are compared as stored, so letters in the keyword only ever match names.
        if (record.userName.toLower().contains(needle) || record.testTime.contains(needle)
            || record.birthDate.contains(needle))
            found.append(record);
    }
    return found;
}

QList<TestRecord> recordsOfUser(const QList<TestRecord> &records, const QString &userName,
                                const QString &birthDate)
{
    QList<TestRecord> found;
    for (const TestRecord &record : records) {
        if (record.userName == userName && record.birthDate == birthDate)
            found.append(record);
    }
    return found;
}

QList<TestRecord> groupUniqueUsers(const QList<TestRecord> &records)
{
    QMap<QString, TestRecord> newest;
    for (const TestRecord &record : records) {
        const QString key = record.userKey();
        auto it = newest.find(key);
        if (it == newest.end())
            newest.insert(key, record);
        else if (it->testTime < record.testTime)
            *it = record;
    }
    QList<TestRecord> users = newest.values();
    sortNewestFirst(users);
    return users;
}

void sortNewestFirst(QList<TestRecord> &records)
{
    std::sort(records.begin(), records.end(),
              [](const TestRecord &a, const TestRecord &b) { return b.testTime < a.testTime; });
}
