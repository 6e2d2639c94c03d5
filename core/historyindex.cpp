#include "historyindex.h"

#include "parallelwork.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Every line of the file is scanned once for its separators, in bytes. A line of plain UTF-8 whose
// four key fields (name, gender, birth date, test time) are plain (no escape, no white space at
// their ends) is judged from its bytes; any other line is decoded and parsed by
// TestRecord::fromLine, so that both roads give the same records.

// Named, not anonymous: HistoryIndex::Data, a class with linkage, holds some of these types.
namespace historyindexparts {

// Below this size one thread reads faster than several start.
constexpr int parallelFrom = 256 * 1024;
constexpr int maxThreads = 8;
// A read asked to stop looks at the request once per this many lines or records.
constexpr int stopCheckEvery = 4096;

bool stopAsked(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct Entry
{
    quint32 chunk : 24; // which of the byte chunks holds the line
    quint32 timeAt : 8; // where the test time starts in a plain line (< 256), 0 when not known
    quint32 offset; // where the line starts in its chunk
    quint32 length; // bytes of the line, without its line feed
    quint32 person;
    quint64 time; // a test time of the form "yyyy-MM-dd hh:mm" packed (packTime), else 0
};
static_assert(sizeof(Entry) == 24, "one entry per record must stay small");

// A test time of the usual form "yyyy-MM-dd hh:mm" as the number yyyyMMddhhmm + 1, which orders
// as the text does; 0 for a text of any other form.
quint64 packTime(const char *p, int n)
{
    static const char form[] = "0000-00-00 00:00";
    if (n != 16)
        return 0;
    quint64 value = 0;
    for (int i = 0; i < 16; ++i) {
        if (form[i] == '0') {
            if (p[i] < '0' || p[i] > '9')
                return 0;
            value = value * 10 + quint64(p[i] - '0');
        } else if (p[i] != form[i]) {
            return 0;
        }
    }
    return value + 1;
}

// The text of a packed time (16 characters).
void unpackTime(quint64 packed, char *out)
{
    quint64 value = packed - 1;
    static const char form[] = "0000-00-00 00:00";
    for (int i = 15; i >= 0; --i) {
        if (form[i] == '0') {
            out[i] = char('0' + value % 10);
            value /= 10;
        } else {
            out[i] = form[i];
        }
    }
}

struct LineRef
{
    quint32 chunk;
    quint32 offset;
    quint32 length;
};

struct BadRef
{
    qint64 number;
    LineRef line;
};

bool isAsciiSpace(uchar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the bytes are UTF-8 that QString reads and writes back unchanged: no overlong form, no
// surrogate, nothing above U+10FFFF, no non-character and no byte-order mark.
bool isPlainUtf8(const uchar *p, const uchar *end)
{
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        uint code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFEFF || (code >= 0xFDD0 && code <= 0xFDEF)
            || (code & 0xFFFE) == 0xFFFE)
            return false;
        p += extra + 1;
    }
    return true;
}

// Text of UTF-8 bytes. QString::fromUtf8() drops a byte-order mark at the start; here it stays a
// character like any other (the file's own mark is dropped where the file starts).
QString decoded(const char *p, int n)
{
    int marks = 0;
    while (n - 3 * marks >= 3 && std::memcmp(p + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(p, n);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(p + 3 * marks, n - 3 * marks);
}

bool hasHighByte(const uchar *p, const uchar *end)
{
    for (; p + 8 <= end; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; p < end; ++p) {
        if (*p & 0x80)
            return true;
    }
    return false;
}

quint64 hashBytes(const char *p, int n, quint64 seed)
{
    quint64 h = seed ^ (quint64(n) * 0x9E3779B97F4A7C15ULL);
    while (n >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ (word * 0xBF58476D1CE4E5B9ULL)) * 0x94D049BB133111EBULL;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    quint64 tail = 0;
    std::memcpy(&tail, p, size_t(n));
    h = (h ^ (tail * 0xBF58476D1CE4E5B9ULL)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
}

// A field as a record holds it, in UTF-8: a slice of the line when the field is plain, else the
// decoded, trimmed and unescaped text.
struct FieldBytes
{
    const char *data = nullptr;
    int size = 0;
    QByteArray own;

    void setSlice(const char *p, int n)
    {
        data = p;
        size = n;
    }
    void setText(const QString &text)
    {
        own = text.toUtf8();
        data = own.constData();
        size = own.size();
    }
    bool operator==(const FieldBytes &o) const
    {
        return size == o.size && std::memcmp(data, o.data, size_t(size)) == 0;
    }
};

// The separators of one line.
struct Fields
{
    int begin[4] = {}; // name, gender, birth date, test time: raw bounds within the line
    int end[4] = {};
    bool escaped[4] = {};
    bool record = false; // all counts right and the four fields non-empty
    bool plain = false; // the four fields are plain; when false, use the slow road
};

// The code point of the UTF-8 sequence at p (known to be plain UTF-8).
uint codePointAt(const uchar *p)
{
    if (p[0] < 0x80)
        return p[0];
    if (p[0] < 0xE0)
        return (uint(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if (p[0] < 0xF0)
        return (uint(p[0] & 0x0F) << 12) | (uint(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return (uint(p[0] & 0x07) << 18) | (uint(p[1] & 0x3F) << 12) | (uint(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
}

// Whether trimming leaves a character alone. Trimming works on UTF-16 code units: a character
// beyond the BMP (two surrogates) is never white space.
bool keptByTrim(uint code)
{
    return code < 0x80 ? !isAsciiSpace(uchar(code)) : (code > 0xFFFF || !QChar::isSpace(code));
}

// A field of a plain UTF-8 line that is its own text: no escape, and no white space at its ends.
bool plainField(const uchar *p, int begin, int end, bool escaped)
{
    if (escaped || begin >= end)
        return false;
    int last = end - 1;
    while (last > begin && (p[last] & 0xC0) == 0x80)
        --last;
    return keptByTrim(codePointAt(p + begin)) && keptByTrim(codePointAt(p + last));
}

// Splits a line that is plain UTF-8 at its unescaped separators, the way TestRecord::fromLine does.
Fields scanLine(const uchar *p, int n)
{
    Fields f;
    int bars = 0;
    int userPieces = 0;
    int dataPieces = 0;
    int start = 0;
    bool escaped = false;
    auto endPiece = [&](int end) {
        int field = -1;
        if (bars == 0) {
            if (userPieces < 3)
                field = userPieces;
            ++userPieces;
        } else if (bars == 1) {
            if (dataPieces == 0)
                field = 3;
            ++dataPieces;
        }
        if (field >= 0) {
            f.begin[field] = start;
            f.end[field] = end;
            f.escaped[field] = escaped;
        }
        start = end + 1;
        escaped = false;
    };
    for (int i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c == '\\') {
            escaped = true;
            ++i;
        } else if (c == ',') {
            endPiece(i);
        } else if (c == '|') {
            endPiece(i);
            if (++bars > 1)
                return f; // not a record; the slow road gives the reason
        }
    }
    endPiece(n);
    if (bars != 1 || userPieces < 3 || dataPieces < 9)
        return f;
    f.plain = true;
    for (int k = 0; k < 4; ++k) {
        if (!plainField(p, f.begin[k], f.end[k], f.escaped[k]))
            f.plain = false;
    }
    f.record = f.plain;
    return f;
}

// Sort key of a test time: its first 16 bytes, big-endian in two words, exact when the time is
// ASCII without NUL and at most 16 bytes long (then the words compare as the text does).
struct TimeKey
{
    quint64 high = 0;
    quint64 low = 0;
    bool exact = false;
};

TimeKey timeKeyOf(const char *p, int n)
{
    TimeKey key;
    key.exact = n <= 16;
    uchar bytes[16] = {};
    for (int i = 0; i < n; ++i) {
        const uchar c = uchar(p[i]);
        if (c == 0 || c >= 0x80) {
            key.exact = false;
            break;
        }
        if (i < 16)
            bytes[i] = c;
    }
    for (int i = 0; i < 8; ++i) {
        key.high = (key.high << 8) | bytes[i];
        key.low = (key.low << 8) | bytes[8 + i];
    }
    return key;
}

// Where the name, birth date and test time of a plain line lie (name from the line's start); 0 for
// a length or place that is not known (then the line is scanned or parsed again when needed).
struct Slices
{
    quint8 nameLength = 0;
    quint8 birthAt = 0;
    quint8 birthLength = 0;
    quint8 timeAt = 0;

    bool knowsPerson() const { return nameLength && birthLength; }
};

// What the index needs of one record line.
struct Parsed
{
    FieldBytes name;
    FieldBytes birth;
    FieldBytes time;
    Slices slices;
};

// Parses a line (without its line feed); false when it gives no record.
bool parseLine(const char *line, int n, Parsed *out)
{
    const auto *p = reinterpret_cast<const uchar *>(line);
    const bool ascii = !hasHighByte(p, p + n);
    if (ascii || isPlainUtf8(p, p + n)) {
        const Fields f = scanLine(p, n);
        if (f.plain) {
            out->name.setSlice(line + f.begin[0], f.end[0] - f.begin[0]);
            out->birth.setSlice(line + f.begin[2], f.end[2] - f.begin[2]);
            out->time.setSlice(line + f.begin[3], f.end[3] - f.begin[3]);
            if (f.end[0] < 256 && f.end[2] < 256) {
                out->slices.nameLength = quint8(f.end[0]);
                out->slices.birthAt = quint8(f.begin[2]);
                out->slices.birthLength = quint8(f.end[2] - f.begin[2]);
            }
            out->slices.timeAt = f.begin[3] < 256 ? quint8(f.begin[3]) : 0;
            return true;
        }
    }
    // The slow road, for anything unusual: the parser itself.
    const QString text = decoded(line, n).trimmed();
    if (text.isEmpty())
        return false;
    const TestRecord record = TestRecord::fromLine(QStringView(text), false);
    if (!record.isValid())
        return false;
    out->name.setText(record.userName);
    out->birth.setText(record.birthDate);
    out->time.setText(record.testTime);
    out->slices = Slices();
    return true;
}

// The name and birth date of a line known to give a record, as the record holds them.
void userFields(const char *line, int n, FieldBytes *name, FieldBytes *birth)
{
    const auto *p = reinterpret_cast<const uchar *>(line);
    int cut[3] = { -1, -1, -1 }; // the first three unescaped commas
    int commas = 0;
    bool escape = false;
    bool high = false;
    int bar = -1;
    for (int i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c == '\\') {
            escape = true;
            break;
        }
        if (c >= 0x80)
            high = true;
        else if (c == ',' && commas < 3)
            cut[commas++] = i;
        else if (c == '|') {
            bar = i;
            break;
        }
    }
    if (!escape && bar >= 0 && commas >= 2 && (!high || isPlainUtf8(p, p + bar))) {
        const int nameEnd = cut[0];
        const int birthBegin = cut[1] + 1;
        const int birthEnd = commas >= 3 ? cut[2] : bar;
        if (plainField(p, 0, nameEnd, false) && plainField(p, birthBegin, birthEnd, false)) {
            name->setSlice(line, nameEnd);
            birth->setSlice(line + birthBegin, birthEnd - birthBegin);
            return;
        }
    }
    const TestRecord record = TestRecord::fromLine(decoded(line, n).trimmed(), false);
    name->setText(record.userName);
    birth->setText(record.birthDate);
}

// The same, at once from the slices when they are known.
void personFields(const char *line, int n, Slices slices, FieldBytes *name, FieldBytes *birth)
{
    if (slices.knowsPerson()) {
        name->setSlice(line, slices.nameLength);
        birth->setSlice(line + slices.birthAt, slices.birthLength);
    } else {
        userFields(line, n, name, birth);
    }
}

bool isBlank(const char *line, int n)
{
    const auto *p = reinterpret_cast<const uchar *>(line);
    bool high = false;
    for (int i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            high = true;
        else if (!isAsciiSpace(p[i]))
            return false;
    }
    return !high || decoded(line, n).trimmed().isEmpty();
}

quint32 personHash(const FieldBytes &name, const FieldBytes &birth)
{
    const quint64 h = hashBytes(name.data, name.size, 0x243F6A8885A308D3ULL)
        ^ (hashBytes(birth.data, birth.size, 0x13198A2E03707344ULL) * 0x9E3779B97F4A7C15ULL);
    return quint32(h >> 32) ^ quint32(h);
}

constexpr quint32 inexactTime = 0x80000000u;

// One record found while reading, before it is sorted and given its person.
struct Found
{
    quint64 high; // the time key
    quint64 low;
    quint32 offset;
    quint32 length; // | inexactTime when the time key cannot decide alone
    quint32 hash; // of the person
    Slices slices;
};
static_assert(sizeof(Found) == 32, "kept small while a large file is read");

// A person: where their name and birth date (as records hold them, one after the other) lie in
// their shard's keys, and their hash.
struct PersonRef
{
    quint32 keyAt;
    quint32 nameLength;
    quint32 birthLength;
    quint32 hash;
};

quint64 nextSpace()
{
    static QAtomicInteger<quint64> counter(0);
    return ++counter;
}

// Above this many entries appended since the file was read, they are merged into the read ones.
constexpr int maxLateEntries = 4096;

} // namespace historyindexparts

using namespace historyindexparts;

// Plain bytes: vectors of them grow by realloc, and copy with memcpy.
Q_DECLARE_TYPEINFO(Entry, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(PersonRef, Q_PRIMITIVE_TYPE);

class HistoryIndex::Data : public QSharedData
{
public:
    QVector<QByteArray> chunks;
    // The records oldest first: those read from the file (entries), and those appended since
    // (late), each of these with its index in the whole list (lateAt, ascending). An append copies
    // only the late ones, however large the history: a copy that a table still shows keeps
    // sharing the read ones.
    QVector<Entry> entries;
    QVector<Entry> late;
    QVector<int> lateAt;
    // The persons, in shards by hash: a person of hash h is in shard k = h % n (n shards), as the
    // person number k + n * (place in the shard). Each shard is built by a thread of its own.
    struct Shard
    {
        QVector<PersonRef> people;
        // The persons' names and birth dates, in the order of people: a search and a lookup read
        // them here, one after the other, instead of a line each somewhere in the file.
        QByteArray keys;
        QVector<quint32> table; // open addressing: person number + 1, 0 for a free slot

        void fieldsOf(const PersonRef &person, FieldBytes *name, FieldBytes *birth) const
        {
            name->setSlice(keys.constData() + person.keyAt, int(person.nameLength));
            birth->setSlice(keys.constData() + person.keyAt + person.nameLength, int(person.birthLength));
        }
    };
    QVector<Shard> shards { Shard() };
    // The persons first met in appended records: numbers from lateBase on, in a shard of their own,
    // so that an append leaves the shards of a large history shared.
    Shard latePeople;
    int lateBase = 0;

    // One more than the greatest person number of the shards.
    int shardSlots() const
    {
        int cells = 0;
        for (int k = 0; k < shards.size(); ++k)
            cells = std::max(
                cells,
                shards.at(k).people.isEmpty() ? 0 : (shards.at(k).people.size() - 1) * shards.size() + k + 1);
        return cells;
    }
    // One more than the greatest person number.
    int personSlots() const
    {
        return latePeople.people.isEmpty() ? shardSlots() : lateBase + latePeople.people.size();
    }

    int size() const { return entries.size() + late.size(); }
    // The entry at an index of the whole list, oldest first.
    const Entry &atIndex(int i) const
    {
        if (late.isEmpty())
            return entries.at(i);
        const auto it = std::lower_bound(lateAt.cbegin(), lateAt.cend(), i);
        const int before = int(it - lateAt.cbegin());
        if (it != lateAt.cend() && *it == i)
            return late.at(before);
        return entries.at(i - before);
    }
    // Calls f(entry, position) for every entry, newest first (position 0 first).
    template<typename F> void forEachNewestFirst(F f) const
    {
        const int n = size();
        int j = late.size() - 1;
        int b = entries.size() - 1;
        const Entry *base = entries.constData();
        for (int i = n - 1; i >= 0; --i) {
            if (j >= 0 && lateAt.at(j) == i)
                f(late.at(j--), n - 1 - i);
            else
                f(base[b--], n - 1 - i);
        }
    }
    // The whole list in one vector, oldest first, without the entries at the given indexes.
    QVector<Entry> merged(const std::vector<bool> &drop = std::vector<bool>()) const
    {
        QVector<Entry> all;
        all.reserve(size());
        adviseLargePages(all.data(), qint64(size()) * qint64(sizeof(Entry)));
        int j = 0;
        int b = 0;
        for (int i = 0; i < size(); ++i) {
            const Entry &e = j < late.size() && lateAt.at(j) == i ? late.at(j++) : entries.at(b++);
            if (drop.empty() || !drop[size_t(i)])
                all.append(e);
        }
        return all;
    }
    QVector<BadRef> bad;
    int tailChunk = -1; // the chunk that appended lines go to
    quint64 space = nextSpace();

    const char *lineData(quint32 chunk, quint32 offset) const
    {
        return chunks.at(int(chunk)).constData() + offset;
    }
    const char *lineData(const Entry &e) const { return lineData(e.chunk, e.offset); }
    const Entry &at(int position) const { return atIndex(size() - 1 - position); }

    // The test time of an entry, as bytes of the record's text.
    FieldBytes timeOf(const Entry &e) const
    {
        const char *line = lineData(e);
        if (e.timeAt) {
            FieldBytes time;
            const void *comma = std::memchr(line + e.timeAt, ',', e.length - e.timeAt);
            time.setSlice(line + e.timeAt, int(static_cast<const char *>(comma) - line) - int(e.timeAt));
            return time;
        }
        Parsed parsed;
        parseLine(line, int(e.length), &parsed);
        return parsed.time;
    }

    // Whether a is older than b: it comes later in the history, newest first. Equal times keep
    // the order of their lines.
    bool older(const Entry &a, const Entry &b) const
    {
        const int c = a.time && b.time ? (a.time < b.time ? -1 : (a.time > b.time ? 1 : 0))
                                       : compareTimes(timeOf(a), timeOf(b));
        if (c != 0)
            return c < 0;
        return a.chunk != b.chunk ? a.chunk > b.chunk : a.offset > b.offset;
    }

    static int compareTimes(const FieldBytes &a, const FieldBytes &b)
    {
        const TimeKey ka = timeKeyOf(a.data, a.size);
        const TimeKey kb = timeKeyOf(b.data, b.size);
        if (ka.exact && kb.exact) {
            if (ka.high != kb.high)
                return ka.high < kb.high ? -1 : 1;
            if (ka.low != kb.low)
                return ka.low < kb.low ? -1 : 1;
            return 0;
        }
        // QString's order (UTF-16 code units), which differs from the bytes' beyond ASCII.
        const QString sa = decoded(a.data, a.size);
        const QString sb = decoded(b.data, b.size);
        return sa < sb ? -1 : (sb < sa ? 1 : 0);
    }

    static quint32 slotOf(quint32 hash) { return hash >> 3; }

    // The person whose name and birth date these are, -1 when there is none yet.
    qint64 findPerson(const FieldBytes &name, const FieldBytes &birth, quint32 hash) const
    {
        const int n = shards.size();
        const int k = int(hash % quint32(n));
        const qint64 found = findIn(shards.at(k), k, n, name, birth, hash);
        if (found >= 0 || latePeople.people.isEmpty())
            return found;
        const qint64 place = findIn(latePeople, 0, 1, name, birth, hash);
        return place < 0 ? -1 : lateBase + place;
    }

    // The same within shard k of n.
    qint64 findIn(const Shard &shard, int k, int n, const FieldBytes &name, const FieldBytes &birth,
                  quint32 hash) const
    {
        if (shard.table.isEmpty())
            return -1;
        const quint32 mask = quint32(shard.table.size() - 1);
        const quint32 *cells = shard.table.constData();
        for (quint32 i = slotOf(hash) & mask;; i = (i + 1) & mask) {
            const quint32 slot = cells[i];
            if (slot == 0)
                return -1;
            const PersonRef &other = shard.people.at(int(slot - 1));
            if (other.hash != hash)
                continue;
            FieldBytes otherName;
            FieldBytes otherBirth;
            shard.fieldsOf(other, &otherName, &otherBirth);
            if (name == otherName && birth == otherBirth)
                return qint64(slot - 1) * n + k;
        }
    }

    // Adds a person to shard k of n; returns the person's number.
    static quint32 addTo(Shard &shard, int k, int n, const FieldBytes &name, const FieldBytes &birth,
                         quint32 hash)
    {
        const int place = shard.people.size();
        shard.people.append(
            PersonRef { quint32(shard.keys.size()), quint32(name.size), quint32(birth.size), hash });
        shard.keys.append(name.data, name.size);
        shard.keys.append(birth.data, birth.size);
        if (shard.people.size() * 2 > shard.table.size()) {
            shard.table.fill(0, std::max(1024, shard.table.size() * 2));
            for (int i = 0; i < shard.people.size(); ++i)
                insert(shard, i);
        } else {
            insert(shard, place);
        }
        return quint32(place) * quint32(n) + quint32(k);
    }

    static void insert(Shard &shard, int place)
    {
        const quint32 mask = quint32(shard.table.size() - 1);
        quint32 *cells = shard.table.data();
        quint32 i = slotOf(shard.people.at(place).hash) & mask;
        while (cells[i] != 0)
            i = (i + 1) & mask;
        cells[i] = quint32(place) + 1;
    }

    // The person of an appended record, a new one when there is none yet.
    quint32 personOf(const FieldBytes &name, const FieldBytes &birth, quint32 hash)
    {
        const qint64 found = findPerson(name, birth, hash);
        if (found >= 0)
            return quint32(found);
        if (latePeople.people.isEmpty())
            lateBase = shardSlots();
        return quint32(lateBase) + addTo(latePeople, 0, 1, name, birth, hash);
    }
};

HistoryIndex::HistoryIndex()
    : d(new Data)
{
}

HistoryIndex::HistoryIndex(Data *data)
    : d(data)
{
}

HistoryIndex::HistoryIndex(const HistoryIndex &other) = default;
HistoryIndex &HistoryIndex::operator=(const HistoryIndex &other) = default;
HistoryIndex::~HistoryIndex() = default;

namespace {

// A run of whole lines of one chunk, read by one thread.
struct Part
{
    int chunk = 0;
    int begin = 0;
    int end = 0;
    qint64 lines = 0;
    std::vector<Found> found; // sorted oldest first
    // The person of each found record, in the same order. Every shard's thread reads the hashes of
    // all records and writes the persons of its own, so the two never share a field.
    std::vector<quint32> persons;
    QVector<BadRef> bad; // numbered from 0 within the part until all parts are read
};

bool foundOlder(const Found &a, const Found &b, const HistoryIndex::Data &d, int chunkA, int chunkB)
{
    if (!(a.length & inexactTime) && !(b.length & inexactTime)) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
    } else {
        Parsed pa;
        Parsed pb;
        parseLine(d.lineData(quint32(chunkA), a.offset), int(a.length & ~inexactTime), &pa);
        parseLine(d.lineData(quint32(chunkB), b.offset), int(b.length & ~inexactTime), &pb);
        const int c = HistoryIndex::Data::compareTimes(pa.time, pb.time);
        if (c != 0)
            return c < 0;
    }
    return chunkA != chunkB ? chunkA > chunkB : a.offset > b.offset;
}

void readPart(Part &part, const HistoryIndex::Data &d, const std::atomic<bool> *stop)
{
    const QByteArray &bytes = d.chunks.at(part.chunk);
    const char *base = bytes.constData();
    part.found.reserve(size_t(std::count(base + part.begin, base + part.end, '\n')) + 1);
    adviseLargePages(part.found.data(), qint64(part.found.capacity() * sizeof(Found)));
    int pos = part.begin;
    qint64 number = 0;
    while (pos < part.end) {
        if (number % stopCheckEvery == 0 && stopAsked(stop))
            return;
        const void *feed = std::memchr(base + pos, '\n', size_t(part.end - pos));
        const int end = feed ? int(static_cast<const char *>(feed) - base) : part.end;
        const int length = end - pos;
        const char *line = base + pos;
        Parsed parsed;
        if (parseLine(line, length, &parsed)) {
            const TimeKey key = timeKeyOf(parsed.time.data, parsed.time.size);
            Found f;
            f.high = key.high;
            f.low = key.low;
            f.offset = quint32(pos);
            f.length = quint32(length) | (key.exact ? 0 : inexactTime);
            f.hash = personHash(parsed.name, parsed.birth);
            f.slices = parsed.slices;
            part.found.push_back(f);
        } else if (!isBlank(line, length)) {
            part.bad.append(
                BadRef { number, LineRef { quint32(part.chunk), quint32(pos), quint32(length) } });
        }
        ++number;
        pos = end + 1;
    }
    part.lines = number;
    std::sort(part.found.begin(), part.found.end(), [&d, &part](const Found &a, const Found &b) {
        return foundOlder(a, b, d, part.chunk, part.chunk);
    });
    part.persons.resize(part.found.size());
}

// Gives the records of shard k of n (hash % n == k) their persons.
void findPersons(std::vector<Part> &parts, const HistoryIndex::Data &d, HistoryIndex::Data::Shard &shard,
                 int k, int n, const std::atomic<bool> *stop)
{
    for (Part &part : parts) {
        const char *base = d.chunks.at(part.chunk).constData();
        for (size_t i = 0; i < part.found.size(); ++i) {
            if (i % stopCheckEvery == 0 && stopAsked(stop))
                return;
            const Found &f = part.found[i];
            if (int(f.hash % quint32(n)) != k)
                continue;
            const quint32 length = f.length & ~inexactTime;
            FieldBytes name;
            FieldBytes birth;
            personFields(base + f.offset, int(length), f.slices, &name, &birth);
            const qint64 person = d.findIn(shard, k, n, name, birth, f.hash);
            part.persons[i]
                = person >= 0 ? quint32(person) : HistoryIndex::Data::addTo(shard, k, n, name, birth, f.hash);
        }
    }
}

} // namespace

HistoryIndex HistoryIndex::read(const QByteArray &content, QList<BadLine> *bad)
{
    return read(QVector<QByteArray> { content }, bad);
}

HistoryIndex HistoryIndex::read(const QVector<QByteArray> &chunks, QList<BadLine> *bad,
                                const std::atomic<bool> *stop)
{
    std::unique_ptr<Data> held(new Data);
    Data *d = held.get();
    d->chunks = chunks;
    // A byte-order mark at the start is no part of the first line.
    const int skip = !chunks.isEmpty() && chunks.first().startsWith("\xEF\xBB\xBF") ? 3 : 0;

    // One part per thread, cut at line feeds.
    qint64 total = 0;
    for (const QByteArray &chunk : qAsConst(d->chunks))
        total += chunk.size();
    const int threads = total < parallelFrom ? 1 : qBound(1, usableProcessors(), maxThreads);
    const qint64 share = total / threads + 1;
    std::vector<Part> parts;
    for (int c = 0; c < d->chunks.size(); ++c) {
        const QByteArray &chunk = d->chunks.at(c);
        int from = c == 0 ? skip : 0;
        while (from < chunk.size()) {
            int to = int(std::min<qint64>(chunk.size(), from + share));
            if (to < chunk.size()) {
                const int feed = chunk.indexOf('\n', to);
                to = feed < 0 ? chunk.size() : feed + 1;
            }
            Part part;
            part.chunk = c;
            part.begin = from;
            part.end = to;
            parts.push_back(std::move(part));
            from = to;
        }
    }
    runInParallel(int(parts.size()), [&parts, d, stop](int k) { readPart(parts[size_t(k)], *d, stop); });
    if (stopAsked(stop))
        return HistoryIndex();

    // Persons by hash, one shard per thread.
    d->shards = QVector<Data::Shard>(threads);
    runInParallel(threads, [&parts, d, threads, stop](int k) {
        Data::Shard &shard = d->shards[k];
        findPersons(parts, *d, shard, k, threads, stop);
        shard.people.squeeze();
        shard.keys.squeeze();
    });
    if (stopAsked(stop))
        return HistoryIndex();

    // Merge the sorted parts oldest first.
    size_t count = 0;
    for (const Part &part : parts)
        count += part.found.size();
    d->entries.reserve(int(count));
    adviseLargePages(d->entries.data(), qint64(count * sizeof(Entry)));
    d->entries.resize(int(count));
    Entry *out = d->entries.data();
    std::vector<size_t> next(parts.size(), 0);
    for (size_t merged = 0;; ++merged) {
        if (merged % stopCheckEvery == 0 && stopAsked(stop))
            return HistoryIndex();
        int best = -1;
        for (int k = 0; k < int(parts.size()); ++k) {
            if (next[size_t(k)] == parts[size_t(k)].found.size())
                continue;
            if (best < 0
                || foundOlder(parts[size_t(k)].found[next[size_t(k)]],
                              parts[size_t(best)].found[next[size_t(best)]], *d, parts[size_t(k)].chunk,
                              parts[size_t(best)].chunk))
                best = k;
        }
        if (best < 0)
            break;
        const Part &part = parts[size_t(best)];
        const size_t at = next[size_t(best)]++;
        const Found &f = part.found[at];
        Entry &e = *out++;
        e.chunk = quint32(part.chunk);
        e.timeAt = f.slices.timeAt;
        e.offset = f.offset;
        e.length = f.length & ~inexactTime;
        e.person = part.persons[at];
        e.time = 0;
        if (!(f.length & inexactTime)) {
            char bytes[16];
            for (int i = 0; i < 8; ++i) {
                bytes[i] = char(f.high >> (56 - 8 * i));
                bytes[8 + i] = char(f.low >> (56 - 8 * i));
            }
            e.time = packTime(bytes, 16);
        }
    }
    qint64 firstLine = 1;
    for (Part &part : parts) {
        for (BadRef &ref : part.bad)
            ref.number += firstLine;
        firstLine += part.lines;
        d->bad += part.bad;
        std::vector<Found>().swap(part.found);
        std::vector<quint32>().swap(part.persons);
    }

    HistoryIndex index(held.release());
    if (bad) {
        for (const BadRef &ref : qAsConst(d->bad))
            bad->append({ ref.number,
                          QByteArray(d->lineData(ref.line.chunk, ref.line.offset), int(ref.line.length)) });
    }
    return index;
}

int HistoryIndex::size() const
{
    return d->size();
}

TestRecord HistoryIndex::record(int position) const
{
    const Entry &e = d->at(position);
    return TestRecord::fromLine(decoded(d->lineData(e), int(e.length)).trimmed());
}

void HistoryIndex::appendLine(int position, QByteArray &out) const
{
    const Entry &e = d->at(position);
    out.append(d->lineData(e), int(e.length));
}

quint32 HistoryIndex::person(int position) const
{
    return d->at(position).person;
}

quint64 HistoryIndex::personSpace() const
{
    return d->space;
}

bool HistoryIndex::findPerson(const QString &userName, const QString &birthDate, quint32 *person) const
{
    FieldBytes name;
    FieldBytes birth;
    name.setText(userName);
    birth.setText(birthDate);
    const qint64 found = d->findPerson(name, birth, personHash(name, birth));
    if (found < 0)
        return false;
    *person = quint32(found);
    return true;
}

QVector<int> HistoryIndex::positionsOf(quint32 person) const
{
    QVector<int> positions;
    d->forEachNewestFirst([&](const Entry &e, int position) {
        if (e.person == person)
            positions.append(position);
    });
    return positions;
}

QVector<int> HistoryIndex::newestPerPerson() const
{
    QVector<int> positions;
    const int people = d->personSlots();
    positions.reserve(people);
    std::vector<bool> seen(size_t(people), false);
    d->forEachNewestFirst([&](const Entry &e, int position) {
        if (!seen[e.person]) {
            seen[e.person] = true;
            positions.append(position);
        }
    });
    return positions;
}

namespace {

// The keyword of a search, prepared once: trimmed and in lower case.
struct Needle
{
    QString text;
    QByteArray utf8;
    bool ascii = true;
    bool letters = false; // holds an ASCII letter
    bool bytesExact = true; // comparing UTF-8 bytes is comparing the text

    explicit Needle(const QString &keyword)
        : text(keyword.trimmed().toLower())
        , utf8(text.toUtf8())
    {
        for (const char c : qAsConst(utf8)) {
            if (uchar(c) >= 0x80)
                ascii = false;
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                letters = true;
        }
        bytesExact = decoded(utf8.constData(), utf8.size()) == text;
    }
};

bool containsBytes(const FieldBytes &field, const QByteArray &needle)
{
    if (needle.size() > field.size)
        return false;
    if (needle.isEmpty())
        return true;
    const char *end = field.data + field.size - needle.size() + 1;
    for (const char *p = field.data; p < end;) {
        const void *hit = std::memchr(p, needle.at(0), size_t(end - p));
        if (!hit)
            return false;
        p = static_cast<const char *>(hit);
        if (std::memcmp(p, needle.constData(), size_t(needle.size())) == 0)
            return true;
        ++p;
    }
    return false;
}

// Whether the ASCII text, in lower case, contains the lower-case ASCII needle.
bool containsFolded(const FieldBytes &field, const QByteArray &needle)
{
    const int n = needle.size();
    for (int i = 0; i + n <= field.size; ++i) {
        int k = 0;
        while (k < n) {
            char c = field.data[i + k];
            if (c >= 'A' && c <= 'Z')
                c = char(c + ('a' - 'A'));
            if (c != needle.at(k))
                break;
            ++k;
        }
        if (k == n)
            return true;
    }
    return false;
}

bool isAscii(const FieldBytes &field)
{
    const auto *p = reinterpret_cast<const uchar *>(field.data);
    return !hasHighByte(p, p + field.size);
}

// Whether the UTF-8 text holds a character whose lower case holds an ASCII letter: U+0130 (to
// "i" and a combining dot) or U+212A, the Kelvin sign (to "k"). No other character does.
bool lowersToAscii(const FieldBytes &text)
{
    const QByteArray dottedCapitalI("\xC4\xB0");
    const QByteArray kelvin("\xE2\x84\xAA");
    return containsBytes(text, dottedCapitalI) || containsBytes(text, kelvin);
}

// The history search of one field: the name in lower case, the dates as they are.
bool nameMatches(const FieldBytes &name, const Needle &needle)
{
    if (needle.bytesExact && needle.ascii) {
        if (isAscii(name))
            return containsFolded(name, needle.utf8);
        // In lower case the ASCII characters of the name are its ASCII characters lowered, in
        // their places, unless it holds one of the two characters that lower to ASCII.
        if (!needle.letters)
            return containsBytes(name, needle.utf8);
        if (containsFolded(name, needle.utf8))
            return true;
        if (!lowersToAscii(name))
            return false;
    }
    return decoded(name.data, name.size).toLower().contains(needle.text);
}

bool dateMatches(const FieldBytes &date, const Needle &needle)
{
    if (needle.bytesExact)
        return containsBytes(date, needle.utf8);
    return decoded(date.data, date.size).contains(needle.text);
}

} // namespace

namespace {

// The search of the index: which records match the keyword.
class Search
{
public:
    Search(const HistoryIndex::Data &d, const QString &keyword)
        : d(d)
        , needle(keyword)
    {
        if (needle.text.isEmpty())
            return;
        timeCanHold = needle.utf8.size() <= 16
            && std::all_of(needle.utf8.cbegin(), needle.utf8.cend(),
                           [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == ' ' || c == ':'; });
        // Name and birth date belong to the person: each person is judged once, a shard per thread.
        const int n = d.shards.size();
        personMatches.assign(size_t(d.personSlots()), false);
        runInParallel(n, [this, n](int k) { judgeShard(this->d.shards.at(k), k, n, 0); });
        judgeShard(d.latePeople, 0, 1, d.lateBase);
    }

    bool everything() const { return needle.text.isEmpty(); }

    bool matches(const Entry &e) const
    {
        if (everything() || personMatches[e.person])
            return true;
        if (e.time && needle.bytesExact) {
            // A time of the usual form holds only digits, "-", " " and ":".
            if (!timeCanHold)
                return false;
            char text[16];
            unpackTime(e.time, text);
            FieldBytes time;
            time.setSlice(text, 16);
            return containsBytes(time, needle.utf8);
        }
        return dateMatches(d.timeOf(e), needle);
    }

private:
    // The persons of shard k of n, numbered from base on.
    void judgeShard(const HistoryIndex::Data::Shard &shard, int k, int n, int base)
    {
        for (int place = 0; place < shard.people.size(); ++place) {
            FieldBytes name;
            FieldBytes birth;
            shard.fieldsOf(shard.people.at(place), &name, &birth);
            if (nameMatches(name, needle) || dateMatches(birth, needle))
                personMatches[size_t(base) + size_t(place) * size_t(n) + size_t(k)] = true;
        }
    }

    const HistoryIndex::Data &d;
    const Needle needle;
    bool timeCanHold = true; // the needle can be found in a time of the usual form
    std::vector<char> personMatches; // a char each: the threads write their own places
};

} // namespace

QVector<int> HistoryIndex::searchNewestPerPerson(const QString &keyword, int *matching) const
{
    const Search search(*d, keyword);
    const int n = d->size();
    if (search.everything()) {
        if (matching)
            *matching = n;
        return newestPerPerson();
    }
    QVector<int> positions;
    std::vector<bool> listed(size_t(d->personSlots()), false);
    int count = 0;
    d->forEachNewestFirst([&](const Entry &e, int position) {
        if (search.matches(e)) {
            ++count;
            if (!listed[e.person]) {
                listed[e.person] = true;
                positions.append(position);
            }
        }
    });
    if (matching)
        *matching = count;
    return positions;
}

QVector<int> HistoryIndex::search(const QString &keyword) const
{
    const Search search(*d, keyword);
    QVector<int> positions;
    d->forEachNewestFirst([&](const Entry &e, int position) {
        if (search.matches(e))
            positions.append(position);
    });
    return positions;
}

bool HistoryIndex::append(const QByteArray &line)
{
    Parsed parsed;
    if (!parseLine(line.constData(), line.size(), &parsed))
        return false;
    // New lines go to a chunk of their own at the end, which later appends grow.
    if (d->tailChunk < 0 || d->tailChunk != d->chunks.size() - 1) {
        d->chunks.append(QByteArray());
        d->tailChunk = d->chunks.size() - 1;
    }
    QByteArray &tail = d->chunks[d->tailChunk];
    const LineRef ref { quint32(d->tailChunk), quint32(tail.size()), quint32(line.size()) };
    tail += line;
    tail += '\n';

    FieldBytes name;
    FieldBytes birth;
    personFields(d->lineData(ref.chunk, ref.offset), int(ref.length), parsed.slices, &name, &birth);
    Entry e;
    e.chunk = ref.chunk;
    e.timeAt = parsed.slices.timeAt;
    e.offset = ref.offset;
    e.length = ref.length;
    e.person = d->personOf(name, birth, personHash(name, birth));
    e.time = packTime(parsed.time.data, parsed.time.size);
    if (d->late.size() >= maxLateEntries) {
        d->entries = d->merged();
        d->late.clear();
        d->lateAt.clear();
    }
    // The entry's index in the whole list, after every entry that is not newer.
    const Data *data = d.constData();
    int low = 0;
    int high = data->size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (data->older(e, data->atIndex(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    const int place
        = int(std::lower_bound(data->lateAt.cbegin(), data->lateAt.cend(), low) - data->lateAt.cbegin());
    d->late.insert(place, e);
    d->lateAt.insert(place, low);
    for (int j = place + 1; j < d->lateAt.size(); ++j)
        ++d->lateAt[j];
    return true;
}

void HistoryIndex::remove(const QVector<int> &positions)
{
    if (positions.isEmpty())
        return;
    const int n = d->size();
    std::vector<bool> drop(size_t(n), false);
    for (const int position : positions) {
        if (position >= 0 && position < n)
            drop[size_t(n - 1 - position)] = true;
    }
    QVector<Entry> kept = d->merged(drop);
    d->entries = kept;
    d->late.clear();
    d->lateAt.clear();
}

QList<QByteArray> HistoryIndex::badLines() const
{
    QList<QByteArray> lines;
    for (const BadRef &ref : qAsConst(d->bad))
        lines.append(QByteArray(d->lineData(ref.line.chunk, ref.line.offset), int(ref.line.length)));
    return lines;
}

int HistoryIndex::personSlots() const
{
    return d->personSlots();
}

HistoryRows::HistoryRows(const QList<TestRecord> &records)
    : m_records(records)
{
}

HistoryRows::HistoryRows(const HistoryIndex &index, const QVector<int> &positions)
    : m_indexed(true)
    , m_index(index)
    , m_positions(positions)
{
    m_persons.reserve(positions.size());
    m_rowOfPerson.fill(-1, index.personSlots());
    for (int row = 0; row < positions.size(); ++row) {
        const quint32 person = index.person(positions.at(row));
        m_persons.append(person);
        if (m_rowOfPerson.at(int(person)) < 0)
            m_rowOfPerson[int(person)] = row;
    }
}

TestRecord HistoryRows::record(int row) const
{
    if (row < 0 || row >= size())
        return TestRecord();
    return m_indexed ? m_index.record(m_positions.at(row)) : m_records.at(row);
}

QList<TestRecord> HistoryRows::toList() const
{
    if (!m_indexed)
        return m_records;
    QList<TestRecord> records;
    records.reserve(m_positions.size());
    for (const int position : m_positions)
        records.append(m_index.record(position));
    return records;
}

int HistoryRows::rowOfPerson(const QString &userName, const QString &birthDate) const
{
    if (m_indexed) {
        quint32 person = 0;
        if (!m_index.findPerson(userName, birthDate, &person))
            return -1;
        return rowOf(person);
    }
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row).userName == userName && m_records.at(row).birthDate == birthDate)
            return row;
    }
    return -1;
}
