/*
 * Tests for the record stores and their line format: field escaping and splitting, how CvtRecord,
 * AcuityRecord and MarsRecord lines are written and parsed, search, removal and paging helpers,
 * and the stores' append, rewrite, load and default-path rules. File tests build records with
 * cvtRecord and acuityRecord. They plant hand-made or damaged files with the plain readFile and
 * writeFile helpers, then compare what the stores read back. Failure cases use FileSizeLimit so
 * writes stop part way, and LogCapture to check the logged message. The last test installs
 * onFileStep as the platform file-step observer, which forwards each step to fileStepAction so the
 * test can act at a chosen step of a removal.
 */
#include "atomicfile.h"
#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"
#include "logcapture.h"
#include "recordfields.h"
#include "tempdeviceroot.h"
#include "visionrecordqueries.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare alike in the checks below.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's bytes directly, without going through any store, to plant torn, junk or
// oddly spaced lines for the stores to read.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Fixed counts (12 total, 10 correct, 2 wrong, ids "3 7") and gender Female; with the defaults the
// line is the one cvtStoreOnAFile expects byte for byte.
CvtRecord cvtRecord(const QString &name, const QString &conclusion = QStringLiteral("Normal Color Vision"),
                    const QString &testTime = QStringLiteral("2024-05-01 09:30"),
                    const QString &birthDate = QStringLiteral("2017-02-03"))
{
    CvtRecord r;
    r.name = name;
    r.gender = QStringLiteral("Female");
    r.birthDate = birthDate;
    r.testTime = testTime;
    r.conclusion = conclusion;
    r.total = 12;
    r.correct = 10;
    r.wrong = 2;
    r.wrongIds = QStringLiteral("3 7");
    return r;
}

// Right eye 0.8 and 4.9 with below clear, left eye zeros with below set; distance is left at its
// default, which eyeTestLines shows is written as 2000.
AcuityRecord acuityRecord(const QString &name)
{
    AcuityRecord r;
    r.testTime = QStringLiteral("2024-05-01 09:30");
    r.name = name;
    r.gender = QStringLiteral("Male");
    r.birthDate = QStringLiteral("2016-11-30");
    r.right = { 0, 0.8, 4.9, false };
    r.left = { 1, 0.0, 0.0, true };
    return r;
}

// Field-by-field equality for round trips through a line; a field left out here would let a lost
// field pass unseen.
bool sameCvt(const CvtRecord &a, const CvtRecord &b)
{
    return a.name == b.name && a.gender == b.gender && a.birthDate == b.birthDate && a.testTime == b.testTime
        && a.conclusion == b.conclusion && a.total == b.total && a.correct == b.correct && a.wrong == b.wrong
        && a.wrongIds == b.wrongIds;
}

// Compares only the shared EyeTestRecord part, so an AcuityRecord and a MarsRecord can be checked
// against each other; the doubles are compared exactly.
bool sameEye(const EyeTestRecord &a, const EyeTestRecord &b)
{
    auto same = [](const EyeResult &x, const EyeResult &y) {
        return x.eye == y.eye && x.primary == y.primary && x.secondary == y.secondary && x.below == y.below;
    };
    return a.testTime == b.testTime && a.name == b.name && a.gender == b.gender && a.birthDate == b.birthDate
        && a.distance == b.distance && same(a.right, b.right) && same(a.left, b.left);
}

// Limits the size of the files this process writes while it lives (writes beyond it fail with
// EFBIG instead of a signal).
class FileSizeLimit
{
public:
    // The SIGXFSZ handler is swapped to ignore before the limit is lowered, and both old values
    // are kept for the destructor; only the soft limit changes, the hard limit stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts back the saved limit and handler; the tests scope each FileSizeLimit in braces so only
    // the calls meant to fail run under it.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // False when setrlimit refused the new soft limit, for example one above the hard limit; the
    // tests check it so a refused limit fails loudly.
    bool ok() const { return m_ok; }

private:
    // Filled by getrlimit in the constructor and copied as the base of the new limit.
    rlimit m_previous {};
    // Whatever SIGXFSZ was set to before, restored by the destructor.
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};

// What the test does at each step of a file replacement (the observer is a plain function).
std::function<void(platform::FileStep)> fileStepAction;
// Drops the path and size and does nothing while fileStepAction is empty, so it is harmless
// between tests.
void onFileStep(platform::FileStep step, const QString &, qint64)
{
    if (fileStepAction)
        fileStepAction(step);
}

} // namespace

// Each private slot is a Qt Test function; one with a _data partner runs once per row added there
// and reads its columns with QFETCH.
class TestVisionRecords : public QObject
{
    Q_OBJECT
private slots:
    void escaping_data();
    void escaping();
    void splitting_data();
    void splitting();
    void cvtLines_data();
    void cvtLines();
    void eyeTestLines();
    void eyeTestLineParsing_data();
    void eyeTestLineParsing();
    void cvtSearchAndFilter();
    void eyeTestSearch_data();
    void eyeTestSearch();
    void removingAndPaging();
    void cvtStoreOnAFile();
    void eyeTestStoresOnAFile();
    void storeDirectoryFollowsTheDataPartition();
    void appendFailingPartWayLeavesTheFileWhole();
    void appendAfterATornLineStartsANewLine();
    void rewriteFailingPartWayKeepsTheOldFile();
    void failuresAreReported();
    void appendBesideARemovalIsKept_data();
    void appendBesideARemovalIsKept();
};

// Each row gives a text and its escaped form: backslash, comma, bar, line feed and carriage return
// are escaped, and a literal backslash is doubled.
void TestVisionRecords::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Ana Li"
                           << "Ana Li";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "Li, Ana"
                           << "Li\\, Ana";
    QTest::newRow("bar") << "a|b"
                         << "a\\|b";
    QTest::newRow("line feed") << "a\nb"
                               << "a\\nb";
    QTest::newRow("carriage return") << "a\r\nb"
                                     << "a\\r\\nb";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    // A literal backslash followed by n becomes a doubled backslash and n, so it cannot be read
    // back as an escaped line feed.
    QTest::newRow("backslash n") << "C:\\new"
                                 << "C:\\\\new";
    QTest::newRow("backslash r") << "\\r\\n"
                                 << "\\\\r\\\\n";
    QTest::newRow("trailing backslash") << "end\\"
                                        << "end\\\\";
    QTest::newRow("backslash comma") << "\\,"
                                     << "\\\\\\,";
    // All six special characters in one string, each escaped in place and in order.
    QTest::newRow("everything") << "x\\|,\n\r\\\\"
                                << "x\\\\\\|\\,\\n\\r\\\\\\\\";
    // Only the comma is escaped; characters outside ASCII pass through unchanged.
    QTest::newRow("unicode") << QString::fromUtf8("张伟, Peña") << QString::fromUtf8("张伟\\, Peña");
}

// Checks both directions, then that an escaped field can sit in any record field and survive a
// full line round trip.
void TestVisionRecords::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escapeRecordField(text), escaped);
    QCOMPARE(unescapeRecordField(escaped), text);
    // An escaped field holds no raw line break, so a record always stays on one line of the file.
    QVERIFY(!escaped.contains(QLatin1Char('\n')) && !escaped.contains(QLatin1Char('\r')));
    // An escaped comma or bar is not a separator, so the whole escaped text is a single part for
    // either separator.
    QCOMPARE(splitEscaped(escaped, QLatin1Char(',')).size(), 1);
    QCOMPARE(splitEscaped(escaped, QLatin1Char('|')).size(), 1);

    // Every field of all three records carries the text through a line and back.
    CvtRecord cvt = cvtRecord(text, text, text, text);
    // cvtRecord takes no gender or wrong ids, so they are set here to cover every field.
    cvt.gender = text;
    cvt.wrongIds = text;
    CvtRecord cvtBack;
    QVERIFY(CvtRecord::fromLine(CvtRecord::toLine(cvt), &cvtBack));
    QVERIFY(sameCvt(cvtBack, cvt));

    AcuityRecord acuity = acuityRecord(text);
    acuity.testTime = acuity.gender = acuity.birthDate = text;
    AcuityRecord acuityBack;
    QVERIFY(AcuityRecord::fromLine(acuity.toLine(), &acuityBack));
    QVERIFY(sameEye(acuityBack, acuity));
    // Default-constructed, so its numbers are the defaults and only the text fields carry the
    // row's text.
    MarsRecord mars;
    mars.name = mars.testTime = mars.gender = mars.birthDate = text;
    MarsRecord marsBack;
    QVERIFY(MarsRecord::fromLine(mars.toLine(), &marsBack));
    QVERIFY(sameEye(marsBack, mars));
}

// splitEscaped splits only at unescaped separators and keeps the escapes inside the parts;
// unescaping is a separate step.
void TestVisionRecords::splitting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty") << "" << QStringList { "" };
    QTest::newRow("one") << "abc" << QStringList { "abc" };
    // Two separators give three empty parts, and an empty line gives one empty part rather than
    // none.
    QTest::newRow("empty parts") << ",," << QStringList { "", "", "" };
    QTest::newRow("escaped separator") << "a\\,b,c" << QStringList { "a\\,b", "c" };
    // The two backslashes escape each other, so the comma after them does split.
    QTest::newRow("escaped backslash then separator") << "a\\\\,b" << QStringList { "a\\\\", "b" };
    QTest::newRow("trailing backslash") << "a,b\\" << QStringList { "a", "b\\" };
}

void TestVisionRecords::splitting()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    QCOMPARE(splitEscaped(line, QLatin1Char(',')), parts);
}

// A record line is name, gender, birth date and test time joined by an unescaped bar, conclusion,
// total, correct, wrong, wrong ids: eight comma fields.
void TestVisionRecords::cvtLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isRecord");
    QTest::addColumn<QStringList>("texts"); // name, gender, birth date, test time, conclusion, wrong ids
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("full")
        << "Ana,Female,2017-02-03|2024-05-01 09:30,Normal Color Vision,12,10,2,3 7" << true
        << QStringList { "Ana", "Female", "2017-02-03", "2024-05-01 09:30", "Normal Color Vision", "3 7" }
        << QList<int> { 12, 10, 2 };
    // One field short of eight is not a record.
    QTest::newRow("seven fields") << "Ana,Female,2017-02-03|2024-05-01,N,12,10,2" << false << QStringList()
                                  << QList<int>();
    // Extra fields after the eighth are ignored; the empty eighth field gives empty wrong ids.
    QTest::newRow("nine fields") << "Ana,F,b|t,N,1,1,0,,extra" << true
                                 << QStringList { "Ana", "F", "b", "t", "N", "" } << QList<int> { 1, 1, 0 };
    // Without a bar the whole third field is the birth date and the test time is empty; the total
    // "x" does not parse and reads as 0, yet the line is still a record.
    QTest::newRow("no bar") << "Ana,F,2017-02-03,N,x,1,0,5" << true
                            << QStringList { "Ana", "F", "2017-02-03", "", "N", "5" }
                            << QList<int> { 0, 1, 0 };
    // The escaped bar does not split the third field and is unescaped into the birth date "x|y".
    QTest::newRow("escaped bar in birth date")
        << "A,F,x\\|y|t,N,1,1,0," << true << QStringList { "A", "F", "x|y", "t", "N", "" }
        << QList<int> { 1, 1, 0 };
    // The carriage return inside the first field and the final line feed are dropped, but leading
    // and trailing spaces of fields are kept.
    QTest::newRow("breaks removed, spaces kept")
        << " Ana\r,F,b|t,N,1,1,0,2 \n"
        << true << QStringList { " Ana", "F", "b", "t", "N", "2 " } << QList<int> { 1, 1, 0 };
    QTest::newRow("blank") << " \t " << false << QStringList() << QList<int>();
    QTest::newRow("only breaks") << "\r\n" << false << QStringList() << QList<int>();
}

// For a rejected line only the return value is checked; the record's contents are not examined.
void TestVisionRecords::cvtLines()
{
    QFETCH(QString, line);
    QFETCH(bool, isRecord);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, counts);
    CvtRecord r;
    QCOMPARE(CvtRecord::fromLine(line, &r), isRecord);
    if (!isRecord)
        return;
    QCOMPARE(QStringList({ r.name, r.gender, r.birthDate, r.testTime, r.conclusion, r.wrongIds }), texts);
    QCOMPARE(QList<int>({ r.total, r.correct, r.wrong }), counts);
}

// An acuity line is test time, name, gender, birth date, distance, then primary, secondary and
// below flag for the right eye and then the left; text fields are escaped.
void TestVisionRecords::eyeTestLines()
{
    AcuityRecord acuity = acuityRecord(QStringLiteral("Li, Ana\nB"));
    QCOMPARE(acuity.toLine(),
             QStringLiteral("2024-05-01 09:30,Li\\, Ana\\nB,Male,2016-11-30,2000,0.80,4.9,0,0.00,0.0,1"));
    MarsRecord mars;
    mars.testTime = QStringLiteral("2024-05-01 09:30");
    mars.name = QStringLiteral("Bo");
    // The distance is written as a whole number, so 1000.4 becomes 1000; Mars writes the secondary
    // value with four decimals where acuity writes one.
    mars.distance = 1000.4;
    mars.right = { 0, 1.65, 0.05, false };
    mars.left = { 1, 0.3, 0.5, false };
    QCOMPARE(mars.toLine(), QStringLiteral("2024-05-01 09:30,Bo,,,1000,1.65,0.0500,0,0.30,0.5000,0"));
    MarsRecord fresh;
    // A default record gives empty texts, distance 2000 and zero values.
    QCOMPARE(fresh.toLine(), QStringLiteral(",,,,2000,0.00,0.0000,0,0.00,0.0000,0"));

    // Values that round to zero are written without a sign, so a line read back writes the same.
    AcuityRecord tiny;
    // Distance -.0009 writes as 0, and -0.001 at two decimals and -0.01 at one are written as
    // zeros without a minus sign.
    QVERIFY(AcuityRecord::fromLine(QStringLiteral("t,A,F,b,-.0009,-0.001,-0.01,0,-0.004,-0.04,0"), &tiny));
    QCOMPARE(tiny.toLine(), QStringLiteral("t,A,F,b,0,0.00,0.0,0,0.00,0.0,0"));
    MarsRecord tinyMars;
    // The left values -0.25 and -0.5 do not round to zero at two and four decimals, so they keep
    // their sign.
    QVERIFY(MarsRecord::fromLine(QStringLiteral("t,A,F,b,-0.4,-0.001,-0.00001,0,-0.25,-0.5,0"), &tinyMars));
    QCOMPARE(tinyMars.toLine(), QStringLiteral("t,A,F,b,0,0.00,0.0000,0,-0.25,-0.5000,0"));
}

// The same lines are fed to both parsers: eleven fields make a record, fewer do not, more are
// ignored.
void TestVisionRecords::eyeTestLineParsing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isRecord");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<double>>("numbers"); // distance, right primary, secondary, left primary, secondary
    QTest::addColumn<QList<bool>>("below");
    QTest::newRow("full") << "t,Ana,Female,b,2000,0.80,4.9,0,0.00,0.0,1" << true << "Ana"
                          << QList<double> { 2000, 0.8, 4.9, 0, 0 } << QList<bool> { false, true };
    QTest::newRow("ten fields") << "t,Ana,Female,b,2000,0.80,4.9,0,0.00,0.0" << false << "" << QList<double>()
                                << QList<bool>();
    QTest::newRow("twelve fields") << "t,Ana,F,b,3000,1.00,5.0,0,0.50,4.7,0,more" << true << "Ana"
                                   << QList<double> { 3000, 1.0, 5.0, 0.5, 4.7 }
                                   << QList<bool> { false, false };
    // Numbers that do not parse read as 0 and the line still counts; the left primary "1" is the
    // only value that parses, and "yes" is no set flag.
    QTest::newRow("damaged numbers") << "t,Ana,F,b,x,,abc,,1,?,yes" << true << "Ana"
                                     << QList<double> { 0, 0, 0, 1, 0 } << QList<bool> { false, false };
    // A below flag is set only by the exact text "1": "1 " and "01" leave it clear, while the
    // numbers still read as 1.
    QTest::newRow("flag must be exactly 1")
        << "t,A,F,b,1,1,1,1 ,1,1,01" << true << "A" << QList<double> { 1, 1, 1, 1, 1 }
        << QList<bool> { false, false };
    // The escaped comma, bar, line feed and carriage return come back as those characters, and an
    // escaped backslash before n gives a backslash and n, not a line feed.
    QTest::newRow("escapes, bar plain")
        << "t,A\\,b\\|c\\nd\\\\n\\r,F,b,1,1,1,1,1,1,1" << true << "A,b|c\nd\\n\r"
        << QList<double> { 1, 1, 1, 1, 1 } << QList<bool> { true, true };
    // The lone trailing backslash is dropped when the last field is unescaped, so the left flag
    // still reads as "1".
    QTest::newRow("trailing backslash") << "t,A,F,b,1,1,1,1,1,1,1\\" << true << "A"
                                        << QList<double> { 1, 1, 1, 1, 1 } << QList<bool> { true, true };
    QTest::newRow("blank") << "   " << false << "" << QList<double>() << QList<bool>();
}

// Every row must give the same result from AcuityRecord and MarsRecord.
void TestVisionRecords::eyeTestLineParsing()
{
    QFETCH(QString, line);
    QFETCH(bool, isRecord);
    QFETCH(QString, name);
    QFETCH(QList<double>, numbers);
    QFETCH(QList<bool>, below);
    AcuityRecord r;
    MarsRecord m;
    QCOMPARE(AcuityRecord::fromLine(line, &r), isRecord);
    QCOMPARE(MarsRecord::fromLine(line, &m), isRecord);
    if (!isRecord)
        return;
    QCOMPARE(r.name, name);
    QCOMPARE(
        QList<double>({ r.distance, r.right.primary, r.right.secondary, r.left.primary, r.left.secondary }),
        numbers);
    QCOMPARE(QList<bool>({ r.right.below, r.left.below }), below);
    // The parser sets the eye numbers itself: 0 for the right eye and 1 for the left.
    QCOMPARE(r.right.eye, 0);
    QCOMPARE(r.left.eye, 1);
    QVERIFY(sameEye(m, r));
}

// Five records whose test times are not in list order, so the result order can be told apart from
// a sort by time.
void TestVisionRecords::cvtSearchAndFilter()
{
    const QList<CvtRecord> records {
        cvtRecord(QStringLiteral("anna lee"), QStringLiteral("Normal Color Vision"),
                  QStringLiteral("2024-05-01 09:30")),
        cvtRecord(QStringLiteral("Bo"), QStringLiteral("Color Vision Deficiency"),
                  QStringLiteral("2024-06-02 10:00")),
        cvtRecord(QStringLiteral("Cy"), QStringLiteral("Color vision deficiency"),
                  QStringLiteral("2023-01-01 08:00"), QStringLiteral("2024-05-09")),
        cvtRecord(QStringLiteral("Dee"), QStringLiteral("Color Vision Deficiency"),
                  QStringLiteral("2022-01-01 08:00")),
        cvtRecord(QStringLiteral("ANNALISE"), QStringLiteral("Normal Color Vision"),
                  QStringLiteral("2021-01-01 08:00")),
    };
    // Indices come back in reverse list position (4 down to 0), not sorted by test time, which
    // would put record 1 first.
    QCOMPARE(filterCvtRecords(records, false, QString()), QList<int>({ 4, 3, 2, 1, 0 }));
    // The flag keeps only the exact conclusion "Color Vision Deficiency"; Cy's lower-case "Color
    // vision deficiency" is left out, so this comparison is case-sensitive.
    QCOMPARE(filterCvtRecords(records, true, QString()), QList<int>({ 3, 1 }));
    // The keyword is trimmed and matched against names without regard to case, so "  ANNA " finds
    // "anna lee" and "ANNALISE".
    QCOMPARE(filterCvtRecords(records, false, QStringLiteral("  ANNA ")), QList<int>({ 4, 0 }));
    // Record 0 matches by its test time and record 2 by its birth date 2024-05-09.
    QCOMPARE(filterCvtRecords(records, false, QStringLiteral("2024-05")), QList<int>({ 2, 0 }));
    // The flag and the keyword are applied together.
    QCOMPARE(filterCvtRecords(records, true, QStringLiteral("bo")), QList<int>({ 1 }));
    // Gender and conclusion are not searched.
    QCOMPARE(filterCvtRecords(records, false, QStringLiteral("female")), QList<int>());
    QCOMPARE(filterCvtRecords(records, false, QStringLiteral("normal")), QList<int>());
    // A keyword of only spaces matches every record.
    QVERIFY(cvtRecordMatches(records.at(0), QStringLiteral("   ")));
}

// One record is checked against each keyword: name "Big ana", test time 2024-05-01 09:30, birth
// date 2016-11-30, gender Male.
void TestVisionRecords::eyeTestSearch_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank") << "  " << true;
    QTest::newRow("upper case with blanks") << "  ANA " << true;
    QTest::newRow("test time") << "2024-05" << true;
    QTest::newRow("birth date") << "2016-11" << true;
    // A keyword that spans the name and the test time still matches.
    QTest::newRow("across name and time") << "ana 2024" << true;
    // "male" is not found in "Big ana", and gender is not searched.
    QTest::newRow("gender") << "male" << false;
    QTest::newRow("other") << "bob" << false;
}

// Both matchers must give the same answer for the same shared fields.
void TestVisionRecords::eyeTestSearch()
{
    QFETCH(QString, keyword);
    QFETCH(bool, matches);
    AcuityRecord acuity = acuityRecord(QStringLiteral("Big ana"));
    MarsRecord mars;
    // Copies only the shared EyeTestRecord part into the Mars record.
    static_cast<EyeTestRecord &>(mars) = acuity;
    QCOMPARE(acuityRecordMatches(acuity, keyword), matches);
    QCOMPARE(marsRecordMatches(mars, keyword), matches);
    // A name that holds the gender text is found by it.
    QVERIFY(acuityRecordMatches(acuityRecord(QStringLiteral("Malek")), QStringLiteral("male")));
}

// Five records named 0 to 4 for each kind.
void TestVisionRecords::removingAndPaging()
{
    QList<AcuityRecord> acuity;
    QList<CvtRecord> cvt;
    for (int i = 0; i < 5; ++i) {
        acuity << acuityRecord(QString::number(i));
        cvt << cvtRecord(QString::number(i));
    }
    // Duplicate indices count once, and -1 and 9 are out of range and ignored, so records 1, 3 and
    // 4 stay in order.
    const QList<AcuityRecord> kept = removeSelectedRecords(acuity, { 2, 0, 2, -1, 9 });
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0).name + kept.at(1).name + kept.at(2).name, QStringLiteral("134"));
    const QList<CvtRecord> keptCvt = removeSelectedRecords(cvt, { 4 });
    QCOMPARE(keptCvt.size(), 4);
    QCOMPARE(keptCvt.last().name, QStringLiteral("3"));

    // The page count rounds up (25 in pages of 10 is 3) and is never below 1, even for no records
    // or a zero page size.
    QCOMPARE(recordPageCount(25, 10), 3);
    QCOMPARE(recordPageCount(0, 10), 1);
    QCOMPARE(recordPageCount(5, 0), 1);
    QCOMPARE(recordPageCount(20, 10), 2);
    // Pages run from the newest record: page 0 is indices 24 to 15, and a page past the last, 3 or
    // 9, gives the last page, 4 to 0.
    QCOMPARE(recordPageIndices(25, 10, 3), QList<int>({ 4, 3, 2, 1, 0 }));
    QCOMPARE(recordPageIndices(25, 10, 0), QList<int>({ 24, 23, 22, 21, 20, 19, 18, 17, 16, 15 }));
    QCOMPARE(recordPageIndices(25, 10, 9), QList<int>({ 4, 3, 2, 1, 0 }));
    QCOMPARE(recordPageIndices(25, 10, 2), QList<int>({ 14, 13, 12, 11, 10, 9, 8, 7, 6, 5 }));
    // No records, or a negative page size, give no indices, even though recordPageCount would
    // still report one page.
    QCOMPARE(recordPageIndices(0, 10, 1), QList<int>());
    QCOMPARE(recordPageIndices(5, -1, 1), QList<int>());
}

// The path lies under directories that do not exist yet, and count on the missing file is 0.
void TestVisionRecords::cvtStoreOnAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep/er/cvt_result.txt"));
    QCOMPARE(CvtRecordStore::count(path), 0);
    // The appends create the missing directories; the name holds a comma, a bar and a backslash
    // followed by n, all escaped in the line.
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("Li, A|n\\n")), path));
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("Bo")), path));
    QCOMPARE(
        readFile(path),
        QByteArray("Li\\, A\\|n\\\\n,Female,2017-02-03|2024-05-01 09:30,Normal Color Vision,12,10,2,3 7\n"
                   "Bo,Female,2017-02-03|2024-05-01 09:30,Normal Color Vision,12,10,2,3 7\n"));

    // Lines that are no records are skipped and take no position.
    writeFile(path, readFile(path) + "junk\n\n" + "Cy,F,b|t,N,1,1,0,");
    // The junk line and the blank line are skipped, and the last line is read although it has no
    // final line feed.
    QList<CvtRecord> records = CvtRecordStore::loadAll(path);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).name, QStringLiteral("Li, A|n\\n"));
    QCOMPARE(records.at(2).name, QStringLiteral("Cy"));
    QCOMPARE(CvtRecordStore::count(path), 3);

    // The rewrite goes through a file with the .tmp suffix, which must be gone afterwards.
    QVERIFY(CvtRecordStore::rewrite(removeSelectedRecords(records, { 1 }), path));
    records = CvtRecordStore::loadAll(path);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).name, QStringLiteral("Cy"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

    // Rewriting with no records leaves an existing zero-byte file rather than removing it.
    QVERIFY(CvtRecordStore::rewrite({}, path));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(CvtRecordStore::count(path), 0);
}

// The "sub" directory does not exist, and loading from the missing file gives no records.
void TestVisionRecords::eyeTestStoresOnAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/acuity_result.txt"));
    QVERIFY(AcuityRecordStore::loadAll(path).isEmpty());
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("A")), path));
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("B")), path));
    // Blank lines, a NUL in a line, white space around and no final line feed are accepted.
    writeFile(path,
              readFile(path) + "\n   \n" + QByteArrayLiteral("  t,C,F,b,1,1,1,1,1,1,1\0garbage\r\n")
                  + "t,short,F,b,1,1,1,1,1,1\n" + "t,D,F,b,1,1,1,1,1,1,0");
    QList<AcuityRecord> records = AcuityRecordStore::loadAll(path);
    // The line with ten fields is rejected; the NUL line gives record C, with the text after the
    // NUL ignored and the spaces around it trimmed.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(0).name + records.at(1).name + records.at(2).name + records.at(3).name,
             QStringLiteral("ABCD"));
    QVERIFY(sameEye(records.at(0), acuityRecord(QStringLiteral("A"))));
    QVERIFY(records.at(2).left.below);

    // saveAll writes what it kept in its own number format, so C's hand-written 1s come back as
    // 1.00, 1.0 and flag 1.
    QVERIFY(AcuityRecordStore::saveAll(removeSelectedRecords(records, { 0, 3 }), path));
    QCOMPARE(readFile(path),
             QByteArray("2024-05-01 09:30,B,Male,2016-11-30,2000,0.80,4.9,0,0.00,0.0,1\n"
                        "t,C,F,b,1,1.00,1.0,1,1.00,1.0,1\n"));
    // Saving no records leaves an empty file, and loading it gives no records.
    QVERIFY(AcuityRecordStore::saveAll({}, path));
    QCOMPARE(readFile(path), QByteArray());
    QVERIFY(AcuityRecordStore::loadAll(path).isEmpty());

    const QString marsPath = dir.filePath(QStringLiteral("mars_result.txt"));
    MarsRecord mars;
    mars.name = QStringLiteral("M");
    mars.right = { 0, 1.65, 0.05, false };
    QVERIFY(MarsRecordStore::append(mars, marsPath));
    // Loads the one appended Mars record, adds the same record in memory and saves both.
    QVERIFY(MarsRecordStore::saveAll(MarsRecordStore::loadAll(marsPath) << mars, marsPath));
    const QList<MarsRecord> marsRecords = MarsRecordStore::loadAll(marsPath);
    QCOMPARE(marsRecords.size(), 2);
    // 0.05 survives being written with four decimals and read back.
    QCOMPARE(marsRecords.at(1).right.secondary, 0.05);
    QCOMPARE(readFile(marsPath).count("1.65,0.0500,0"), 2);
}

// With the data directory present in the temporary device root, each store's default path lies in
// it and the calls without a path use it.
void TestVisionRecords::storeDirectoryFollowsTheDataPartition()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QString data = root.path(QStringLiteral("/mnt/UDISK/CAMCFG"));
    QCOMPARE(CvtRecordStore::filePath(), data + QStringLiteral("/cvt_result.txt"));
    QCOMPARE(AcuityRecordStore::filePath(), data + QStringLiteral("/acuity_result.txt"));
    QCOMPARE(MarsRecordStore::filePath(), data + QStringLiteral("/mars_result.txt"));
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("A"))));
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("A"))));
    QVERIFY(MarsRecordStore::append(MarsRecord()));
    QCOMPARE(CvtRecordStore::count(), 1);
    QCOMPARE(AcuityRecordStore::loadAll().size(), 1);
    QCOMPARE(MarsRecordStore::loadAll().size(), 1);

    // Without the data partition the files go beside the executable; cvt's path creates nothing,
    // the others' create the directory.
    QVERIFY(QDir(data).removeRecursively());
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/CAMCFG");
    QDir(local).removeRecursively();
    QCOMPARE(CvtRecordStore::filePath(), local + QStringLiteral("/cvt_result.txt"));
    // Asking for the cvt path does not create the fallback directory.
    QVERIFY(!QFileInfo::exists(local));
    QCOMPARE(MarsRecordStore::filePath(), local + QStringLiteral("/mars_result.txt"));
    // Asking for the Mars path does create it.
    QVERIFY(QFileInfo(local).isDir());
    QDir(local).removeRecursively();
    // With the fallback directory gone again, the append creates it, and the data directory is not
    // created again.
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("B"))));
    QCOMPARE(CvtRecordStore::loadAll().at(0).name, QStringLiteral("B"));
    QVERIFY(!QFileInfo::exists(data));
    // The fallback lies outside the temporary directories, so the test removes it itself.
    QDir(local).removeRecursively();
}

// One record in each file before the limit is set.
void TestVisionRecords::appendFailingPartWayLeavesTheFileWhole()
{
    QTemporaryDir dir;
    const QString cvtPath = dir.filePath(QStringLiteral("cvt_result.txt"));
    const QString acuityPath = dir.filePath(QStringLiteral("acuity_result.txt"));
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("first")), cvtPath));
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("first")), acuityPath));
    const QByteArray cvtBefore = readFile(cvtPath);
    const QByteArray acuityBefore = readFile(acuityPath);
    {
        // Room for 10 more bytes than the files hold: the next line gets only part way.
        FileSizeLimit limit(rlim_t(qMax(cvtBefore.size(), acuityBefore.size()) + 10));
        QVERIFY(limit.ok());
        LogCapture capture;
        QVERIFY(!CvtRecordStore::append(cvtRecord(QStringLiteral("second")), cvtPath));
        QVERIFY(capture.contains(QStringLiteral("cvt: cannot append to record file:")));
        QVERIFY(!AcuityRecordStore::append(acuityRecord(QStringLiteral("second")), acuityPath));
        MarsRecord longName;
        longName.name = QString(200, QLatin1Char('m'));
        // There is no Mars file yet, and a 200-character name makes its line longer than the whole
        // limit.
        QVERIFY(!MarsRecordStore::append(longName, dir.filePath(QStringLiteral("mars_result.txt"))));
    }
    // The failed append of the new file leaves nothing, and readFile gives an empty array whether
    // the file was left empty or never made.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("mars_result.txt"))), QByteArray());
    // The bytes of the partly written lines are gone and each file is byte for byte as before.
    QCOMPARE(readFile(cvtPath), cvtBefore);
    QCOMPARE(readFile(acuityPath), acuityBefore);
    // The next append works and reads back after the first.
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("third")), cvtPath));
    QCOMPARE(CvtRecordStore::loadAll(cvtPath).last().name, QStringLiteral("third"));
    // Only the first and third records are counted, so nothing of the failed second one remains.
    QCOMPARE(CvtRecordStore::count(cvtPath), 2);
}

void TestVisionRecords::appendAfterATornLineStartsANewLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acuity_result.txt"));
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("A")), path));
    // A power cut tore the next line.
    writeFile(path, readFile(path) + "2024-05-01 09:31,B,Ma");
    // The torn line has too few fields and is skipped; the append has to start C on a new line, or
    // C would be joined to the torn bytes and lost.
    QVERIFY(AcuityRecordStore::append(acuityRecord(QStringLiteral("C")), path));
    const QList<AcuityRecord> records = AcuityRecordStore::loadAll(path);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).name, QStringLiteral("C"));

    const QString cvtPath = dir.filePath(QStringLiteral("cvt_result.txt"));
    // A complete record without a final line feed: the append must add the line break first so the
    // wrong ids stay "3 4 5 6 7 8" and B is a record of its own.
    writeFile(cvtPath, "A,F,b|t,N,1,1,0,3 4 5 6 7 8");
    QVERIFY(CvtRecordStore::append(cvtRecord(QStringLiteral("B")), cvtPath));
    QCOMPARE(CvtRecordStore::loadAll(cvtPath).at(0).wrongIds, QStringLiteral("3 4 5 6 7 8"));
    QCOMPARE(CvtRecordStore::loadAll(cvtPath).at(1).name, QStringLiteral("B"));
}

void TestVisionRecords::rewriteFailingPartWayKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString cvtPath = dir.filePath(QStringLiteral("cvt_result.txt"));
    const QString marsPath = dir.filePath(QStringLiteral("mars_result.txt"));
    QList<CvtRecord> cvt;
    QList<MarsRecord> mars;
    // 400 records make files far larger than the 4096-byte limit below, so each rewrite fails part
    // way through writing its new file.
    for (int i = 0; i < 400; ++i) {
        cvt << cvtRecord(QStringLiteral("Person %1").arg(i));
        MarsRecord m;
        m.name = QStringLiteral("Person %1").arg(i);
        mars << m;
    }
    QVERIFY(CvtRecordStore::rewrite(cvt, cvtPath));
    QVERIFY(MarsRecordStore::saveAll(mars, marsPath));
    const QByteArray cvtBefore = readFile(cvtPath);
    const QByteArray marsBefore = readFile(marsPath);
    {
        // The limit is smaller than the files the rewrites must write, so every new file is cut
        // short.
        FileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        LogCapture capture;
        QVERIFY(!CvtRecordStore::rewrite(cvt.mid(1), cvtPath));
        QVERIFY(capture.contains(QStringLiteral("cvt: cannot rewrite record file:")));
        QVERIFY(!MarsRecordStore::saveAll(mars.mid(1), marsPath));
        // The 5000-character name alone is longer than the limit, and no acuity file exists
        // before.
        QVERIFY(!AcuityRecordStore::saveAll({ acuityRecord(QString(5000, QLatin1Char('x'))) },
                                            dir.filePath(QStringLiteral("acuity_result.txt"))));
    }
    QCOMPARE(readFile(cvtPath), cvtBefore);
    QCOMPARE(readFile(marsPath), marsBefore);
    // The cut-short new files are removed after the failure, and the old files keep their bytes.
    QVERIFY(!QFile::exists(cvtPath + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(marsPath + QStringLiteral(".tmp")));
    // The failed first save creates no acuity file.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("acuity_result.txt"))));
}

void TestVisionRecords::failuresAreReported()
{
    // A directory where the file should be, and a file where the directory should be.
    QTemporaryDir dir;
    // A directory stands at the cvt file's path, and a plain file stands where the acuity file's
    // directory should be.
    const QString blocked = dir.filePath(QStringLiteral("cvt_result.txt"));
    QVERIFY(QDir().mkpath(blocked));
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    const QString underFile = dir.filePath(QStringLiteral("plain/acuity_result.txt"));

    LogCapture capture;
    QVERIFY(!CvtRecordStore::append(cvtRecord(QStringLiteral("A")), blocked));
    // The logged message carries the quoted path.
    QVERIFY(capture.contains(QStringLiteral("cvt: cannot open record file for append: \"%1\"").arg(blocked)));
    QVERIFY(!CvtRecordStore::rewrite({ cvtRecord(QStringLiteral("A")) }, blocked));
    QVERIFY(capture.contains(QStringLiteral("cvt: cannot rewrite record file: \"%1\"").arg(blocked)));
    // Loading from the directory gives no records.
    QVERIFY(CvtRecordStore::loadAll(blocked).isEmpty());
    QVERIFY(!AcuityRecordStore::append(acuityRecord(QStringLiteral("A")), underFile));
    QVERIFY(!AcuityRecordStore::saveAll({}, underFile));
    QVERIFY(!MarsRecordStore::append(MarsRecord(), underFile));
    QVERIFY(!MarsRecordStore::saveAll({ MarsRecord() }, underFile));
    // None of the failed calls changed or replaced the plain file that blocks the directory.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
}

void TestVisionRecords::appendBesideARemovalIsKept_data()
{
    // Mars is not among the kinds here.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("when");
    for (const char *kind : { "cvt", "acuity" }) {
        // The removal has made its last check of the file and is about to rename its new file
        // over it: the append waits for the removal's lock.
        QTest::addRow("%s, before the rename", kind) << kind << "rename";
        // The removal has read the file and is writing its new one: the append is taken in.
        QTest::addRow("%s, while the new file is written", kind) << kind << "written";
    }
}

// The removal deletes record 1 (B) of A, B, C while the observer runs the append at the row's
// step.
void TestVisionRecords::appendBesideARemovalIsKept()
{
    // A test dialog appends its result while a history page removes records from the same file
    // (another process, or another thread): the appended result is never lost to the removal.
    QFETCH(QString, kind);
    QFETCH(QString, when);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const bool cvt = kind == QLatin1String("cvt");
    const QStringList names { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") };
    for (const QString &name : names)
        QVERIFY(cvt ? CvtRecordStore::append(cvtRecord(name), path)
                    : AcuityRecordStore::append(acuityRecord(name), path));
    auto appendNew = [&] {
        return cvt ? CvtRecordStore::append(cvtRecord(QStringLiteral("New")), path)
                   : AcuityRecordStore::append(acuityRecord(QStringLiteral("New")), path);
    };

    std::unique_ptr<QThread> appender;
    std::atomic<bool> appended { false };
    std::atomic<bool> waitedForTheLock { false };
    std::atomic<bool> reached { false };
    QSemaphore waitingOrDone;
    bool sawIt = false;
    // Runs inside the removal's own file steps, on the removing thread.
    fileStepAction = [&](platform::FileStep step) {
        if (step == platform::FileStep::LockBusy) {
            waitedForTheLock = true;
            waitingOrDone.release();
        }
        // In the written case the append runs right there on the same thread; exchange makes it
        // happen only once, even if the step is reported again.
        if (when == QLatin1String("written") && step == platform::FileStep::Written
            && !reached.exchange(true))
            appended = appendNew();
        // In the rename case the append runs on another thread, and the removal is held until that
        // append reports LockBusy or finishes, for up to 30 seconds, and only then goes on to its
        // rename.
        if (when == QLatin1String("rename") && step == platform::FileStep::Rename
            && !reached.exchange(true)) {
            appender.reset(QThread::create([&] {
                appended = appendNew();
                waitingOrDone.release();
            }));
            appender->start();
            // The append either waits for the removal's lock or is done.
            sawIt = waitingOrDone.tryAcquire(1, 30000);
        }
    };
    // onFileStep is needed because the observer is a plain function; it reaches the capturing
    // lambda through fileStepAction.
    platform::setFileStepObserver(onFileStep);
    // The observer is removed first, then the append thread is awaited, then the action is
    // cleared, so the lambda and the locals it refers to are never used after the test returns.
    const auto cleanUp = qScopeGuard([&] {
        platform::setFileStepObserver(nullptr);
        if (appender)
            appender->wait(60000);
        fileStepAction = nullptr;
    });
    QVERIFY(cvt ? CvtRecordStore::removeRecords({ 1 }, path) : AcuityRecordStore::removeRecords({ 1 }, path));
    // Proves the chosen step was reached, so the append really ran beside the removal.
    QVERIFY(reached);
    if (appender) {
        // The append thread signalled in time, by finding the lock busy or by finishing.
        QVERIFY(sawIt);
        QVERIFY(appender->wait(30000));
    }
    QVERIFY(appended);

    QStringList now;
    if (cvt) {
        for (const CvtRecord &r : CvtRecordStore::loadAll(path))
            now << r.name;
    } else {
        for (const AcuityRecord &r : AcuityRecordStore::loadAll(path))
            now << r.name;
    }
    // B is gone, and New is kept after the remaining records in either case.
    QCOMPARE(now, QStringList({ "A", "C", "New" }));
    // Only the rename case has to have found the lock busy.
    if (appender)
        QVERIFY(waitedForTheLock);
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
}

// Creates a QCoreApplication without a GUI, which storeDirectoryFollowsTheDataPartition needs for
// applicationDirPath.
QTEST_GUILESS_MAIN(TestVisionRecords)
#include "tst_visionrecords.moc"
