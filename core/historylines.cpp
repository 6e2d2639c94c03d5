#include "historylines.h"

#include "corelog.h"
#include "recordqueries.h"
#include "timesortkey.h"

#include <QDebug>
#include <QThread>
#include <QVector>
#include <QtConcurrent>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sched.h>
#include <vector>

namespace {

// Below this size one thread reads faster than several start.
constexpr qsizetype parallelFrom = 256 * 1024;
constexpr int maxChunks = 8;

struct InvalidLine
{
    int number;
    QString text;
};

// A run of whole lines, parsed by one thread into its own places of the result.
struct Chunk
{
    const char *begin = nullptr;
    const char *end = nullptr;
    int firstLine = 0; // 0-based number of its first line in the file
    std::vector<TimeSortKey> keys;
    QVector<InvalidLine> invalid;
};

// The processors this process may run on; more threads than that only compete.
int usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

int lineCount(const char *begin, const char *end)
{
    if (begin == end)
        return 0;
    const int feeds = int(std::count(begin, end, '\n'));
    return end[-1] == '\n' ? feeds : feeds + 1;
}

void parseChunk(Chunk &chunk, const QList<TestRecord> &records, QList<TestRecord>::iterator places)
{
    const QString text = QString::fromUtf8(chunk.begin, int(chunk.end - chunk.begin));
    const QStringView all(text);
    TestRecord::TextPool pool;
    int slot = chunk.firstLine;
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = all.size();
        // Trimming also drops the carriage return of a CR LF line end.
        const QStringView line = all.mid(pos, end - pos).trimmed();
        pos = end + 1;
        const int here = slot++;
        if (line.isEmpty())
            continue;
        TestRecord &record = places[here];
        record = TestRecord::fromLine(line, &pool, false);
        if (record.isValid()) {
            chunk.keys.emplace_back(record.testTime, here);
        } else {
            record = TestRecord();
            chunk.invalid.append({ here + 1, line.toString() });
        }
    }
    TimeSortKey::sort(chunk.keys.begin(), chunk.keys.end(), records);
}

} // namespace

QList<TestRecord> parseHistoryNewestFirst(const QByteArray &content)
{
    const char *begin = content.constData();
    const char *const end = begin + content.size();
    if (content.startsWith("\xEF\xBB\xBF"))
        begin += 3;

    // Cut the content at line feeds into one chunk per thread.
    const int wanted = content.size() < parallelFrom ? 1 : qBound(1, usableCpus(), maxChunks);
    std::vector<Chunk> chunks;
    const char *from = begin;
    for (int k = 1; k <= wanted && from < end; ++k) {
        const char *to = end;
        if (k < wanted) {
            const char *cut = begin + (end - begin) * k / wanted;
            if (cut < from)
                cut = from;
            const void *feed = std::memchr(cut, '\n', size_t(end - cut));
            to = feed ? static_cast<const char *>(feed) + 1 : end;
        }
        Chunk chunk;
        chunk.begin = from;
        chunk.end = to;
        chunks.push_back(std::move(chunk));
        from = to;
    }

    // One slot per line, so that every thread writes only its own places.
    int lines = 0;
    for (Chunk &chunk : chunks) {
        chunk.firstLine = lines;
        lines += lineCount(chunk.begin, chunk.end);
    }
    QList<TestRecord> records;
    records.reserve(lines);
    for (int i = 0; i < lines; ++i)
        records.append(TestRecord());
    const QList<TestRecord>::iterator places = records.begin();

    QVector<QFuture<void>> others;
    for (size_t k = 1; k < chunks.size(); ++k)
        others.append(QtConcurrent::run([&, k] { parseChunk(chunks[k], records, places); }));
    if (!chunks.empty())
        parseChunk(chunks.front(), records, places);
    // A task the pool has not started yet is run right here by the wait.
    for (QFuture<void> &other : others)
        other.waitForFinished();

    // Each chunk sorted its own keys; merge them.
    std::vector<TimeSortKey> keys;
    std::vector<TimeSortKey> merged;
    const auto newer = [&records](const TimeSortKey &a, const TimeSortKey &b) {
        return TimeSortKey::newer(a, b, records);
    };
    for (Chunk &chunk : chunks) {
        // Here, in line order, each reason comes right before the line it belongs to; the chunks
        // parsed without warnings, since their threads would interleave them.
        for (const InvalidLine &line : qAsConst(chunk.invalid)) {
            TestRecord::fromLine(line.text);
            qCWarning(lcCore) << "Invalid record at line" << line.number << ":" << line.text;
        }
        merged.clear();
        merged.reserve(keys.size() + chunk.keys.size());
        std::merge(keys.begin(), keys.end(), chunk.keys.begin(), chunk.keys.end(), std::back_inserter(merged),
                   newer);
        keys.swap(merged);
    }
    orderNewestFirst(records, keys);
    return records;
}
