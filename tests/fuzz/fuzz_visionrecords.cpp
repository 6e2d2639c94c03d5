// Feeds arbitrary bytes to the vision-test result line parsers and the field escaping. It must
// never crash, and:
// - escaping and unescaping any text gives the text back; the escaped text has no bare separator;
// - splitting keeps every character: the parts joined by the separator give the line back;
// - a colour-vision record read from a line and written again reads back as the same record;
// - an acuity or Mars record, once written, is written the same after reading it back.
#include "acuityrecord.h"
#include "cvtrecord.h"
#include "marsrecord.h"
#include "recordfields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(const CvtRecord &a, const CvtRecord &b)
{
    return a.name == b.name && a.gender == b.gender && a.birthDate == b.birthDate && a.testTime == b.testTime
        && a.conclusion == b.conclusion && a.total == b.total && a.correct == b.correct && a.wrong == b.wrong
        && a.wrongIds == b.wrongIds;
}

template<typename Record> void checkEyeTestLine(const QString &line)
{
    Record record;
    if (!Record::fromLine(line, &record))
        return;
    const QString written = record.toLine();
    Record again;
    check(Record::fromLine(written, &again));
    check(again.toLine() == written);
    check(again.name == record.name && again.testTime == record.testTime
          && again.birthDate == record.birthDate && again.gender == record.gender);
}

void checkText(const QString &text)
{
    const QString escaped = escapeRecordField(text);
    check(unescapeRecordField(escaped) == text);
    check(splitEscaped(escaped, QLatin1Char(',')).size() == 1);
    check(splitEscaped(escaped, QLatin1Char('|')).size() == 1);
    check(!escaped.contains(QLatin1Char('\n')) && !escaped.contains(QLatin1Char('\r')));
    check(splitEscaped(text, QLatin1Char(',')).join(QLatin1Char(',')) == text);

    CvtRecord record;
    if (CvtRecord::fromLine(text, &record)) {
        CvtRecord again;
        check(CvtRecord::fromLine(CvtRecord::toLine(record), &again));
        check(same(again, record));
    }
    checkEyeTestLine<AcuityRecord>(text);
    checkEyeTestLine<MarsRecord>(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkText(QString::fromUtf8(bytes.constData(), bytes.size()));
    // The same bytes as UTF-16, which reaches lone surrogates and every code unit.
    checkText(QString(reinterpret_cast<const QChar *>(data), int(size / 2)));
    return 0;
}
