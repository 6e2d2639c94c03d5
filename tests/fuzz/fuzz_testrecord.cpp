// Feeds arbitrary bytes to the history line parser and to the history index. It must never crash,
// and:
// - a record read from a line and written again reads back as the same record;
// - escaping and unescaping any text gives the text back;
// - the index finds the same records as the line parser, line by line, newest first, and keeps
//   every other non-blank line;
// - its persons, its grouping and its search agree with the plain functions on record lists.
#include "historyindex.h"
#include "recordqueries.h"
#include "testrecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkLine(QStringView line)
{
    const TestRecord record = TestRecord::fromLine(line);
    check(TestRecord::fromLine(line, false) == record);
    check(TestRecord::fromLine(record.toLine()) == record);
}

QStringList sortedLines(const QList<TestRecord> &records)
{
    QStringList lines;
    for (const TestRecord &record : records)
        lines << record.toLine();
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A line's text, NUL bytes included; a byte-order mark within the file is a character of its line
// (QString::fromUtf8 would drop one at the start).
QString lineText(const QByteArray &raw)
{
    QString text;
    int at = 0;
    while (raw.mid(at, 3) == "\xEF\xBB\xBF") {
        text += QChar(0xFEFF);
        at += 3;
    }
    return text + QString::fromUtf8(raw.constData() + at, raw.size() - at);
}

// Person -> newest test time.
QMap<QString, QString> newestTimes(const QList<TestRecord> &records)
{
    QMap<QString, QString> newest;
    for (const TestRecord &r : records) {
        const QString key = r.userName + QChar(0) + r.birthDate;
        if (!newest.contains(key) || newest.value(key) < r.testTime)
            newest.insert(key, r.testTime);
    }
    return newest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size()); // NUL bytes included
    checkLine(text);
    // The same bytes as UTF-16, which reaches lone surrogates and every code unit.
    checkLine(QStringView(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)));

    check(TestRecord::unescapeField(TestRecord::escapeField(text)) == text);

    QList<TestRecord> expected;
    QList<QByteArray> expectedBad;
    const QByteArray content = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QList<QByteArray> rawLines = content.split('\n');
    if (content.endsWith('\n') || content.isEmpty())
        rawLines.removeLast();
    for (const QByteArray &raw : rawLines) {
        const QString trimmed = lineText(raw).trimmed();
        if (trimmed.isEmpty())
            continue;
        const TestRecord record = TestRecord::fromLine(trimmed);
        if (record.isValid())
            expected << record;
        else
            expectedBad << raw;
    }

    QList<HistoryIndex::BadLine> bad;
    HistoryIndex index = HistoryIndex::read(bytes, &bad);
    QList<TestRecord> parsed;
    for (int i = 0; i < index.size(); ++i)
        parsed << index.record(i);
    check(sortedLines(parsed) == sortedLines(expected));
    for (int i = 1; i < parsed.size(); ++i)
        check(!(parsed.at(i - 1).testTime < parsed.at(i).testTime));
    check(index.badLines() == expectedBad);
    check(bad.size() == expectedBad.size());

    // Equal persons exactly for equal name and birth date.
    for (int i = 0; i < parsed.size() && i < 24; ++i) {
        for (int j = 0; j < parsed.size() && j < 24; ++j)
            check((index.person(i) == index.person(j)) == parsed.at(i).isSameUser(parsed.at(j)));
        quint32 person = 0;
        check(index.findPerson(parsed.at(i).userName, parsed.at(i).birthDate, &person));
        check(person == index.person(i));
    }

    // Grouping: one row per person, its newest record.
    const QVector<int> users = index.newestPerPerson();
    QList<TestRecord> userRecords;
    for (const int position : users)
        userRecords << index.record(position);
    check(newestTimes(userRecords) == newestTimes(expected));
    check(userRecords.size() == newestTimes(expected).size());

    // Search with keywords taken from the input itself.
    QStringList keywords { text.left(3), text.mid(size / 3, 4), QStringLiteral("2024"), QStringLiteral("A") };
    if (!parsed.isEmpty())
        keywords << parsed.first().userName.mid(1, 2).toUpper() << parsed.last().testTime.mid(2, 5);
    for (const QString &keyword : qAsConst(keywords)) {
        QList<TestRecord> found;
        for (const int position : index.search(keyword))
            found << index.record(position);
        const QList<TestRecord> plain = searchRecords(parsed, keyword);
        check(sortedLines(found) == sortedLines(plain));
        int matching = -1;
        const QVector<int> people = index.searchNewestPerPerson(keyword, &matching);
        check(matching == plain.size());
        QList<TestRecord> peopleRecords;
        for (const int position : people)
            peopleRecords << index.record(position);
        check(newestTimes(peopleRecords) == newestTimes(plain));
    }

    // A removal and an append change nothing else.
    if (index.size() > 1) {
        const TestRecord gone = parsed.first();
        index.remove({ 0 });
        check(index.size() == parsed.size() - 1);
        check(index.append(gone.toLine().toUtf8()));
        check(index.size() == parsed.size());
        QList<TestRecord> again;
        for (int i = 0; i < index.size(); ++i)
            again << index.record(i);
        check(sortedLines(again) == sortedLines(parsed));
    }
    return 0;
}
