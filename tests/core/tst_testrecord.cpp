/*
 * Tests how a history record is turned into one line of text and read back. It covers escaping and
 * unescaping single fields, the line layout with a bar between the user part and the test data
 * part, how fromLine splits, trims and rejects lines, and which fields a record needs to be valid.
 * fullRecord supplies a record with all fifteen fields set, and fieldAt addresses those fields by
 * their position in the line. That lets the data-driven slots empty or overwrite any one field by
 * number. LogCapture collects what fromLine logs, so the tests can check that accepted lines log
 * nothing and that rejected lines log a warning.
 */
#include "logcapture.h"
#include "screeningresult.h"
#include "testrecord.h"

#include <QtTest>

namespace {

// Every field is non-empty, so when a test clears or overwrites one field, the outcome reflects
// that field alone.
TestRecord fullRecord()
{
    TestRecord r;
    r.userName = QStringLiteral("Ana Li");
    r.gender = QStringLiteral("Female");
    r.birthDate = QStringLiteral("2018-03-09");
    r.testTime = QStringLiteral("2024-05-01 09:30");
    r.rightSphere = QStringLiteral("+1.25");
    r.rightCylinder = QStringLiteral("-0.50");
    r.rightAxis = QStringLiteral("90");
    r.leftSphere = QStringLiteral("+1.00");
    r.leftCylinder = QStringLiteral("-0.25");
    r.leftAxis = QStringLiteral("180");
    r.ipd = QStringLiteral("52");
    r.judgement = QStringLiteral("Pass");
    r.videoPath = QStringLiteral("/tmp/camera_20240501_093000.avi");
    r.screenshotPath = QStringLiteral("/tmp/shot.png");
    r.remarks = QStringLiteral("first visit");
    return r;
}

// The order follows the line: 0 to 2 are the user part before the bar, and 3 to 14 follow it. The
// index must lie in 0..14, because the array has exactly fifteen entries.
QString *fieldAt(TestRecord &r, int i)
{
    QString *fields[] = { &r.userName,      &r.gender,    &r.birthDate,  &r.testTime,       &r.rightSphere,
                          &r.rightCylinder, &r.rightAxis, &r.leftSphere, &r.leftCylinder,   &r.leftAxis,
                          &r.ipd,           &r.judgement, &r.videoPath,  &r.screenshotPath, &r.remarks };
    // The pointer points into the caller's record, so it stays usable only while that record
    // lives.
    return fields[i];
}

// Separators in a line that no backslash escapes.
int unescapedCount(const QString &line, QChar separator)
{
    // A backslash consumes the character after it, so that character is never counted. This is why
    // the count matches the fields fromLine sees: "a\,b,c" gives 1, while "a\\,b" gives 1 because
    // the comma follows an escaped backslash.
    int count = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\'))
            ++i;
        else if (line.at(i) == separator)
            ++count;
    }
    return count;
}

// The record is taken by value so a const record can still go through fieldAt. The string is
// copied out before the parameter is destroyed.
QString fieldValue(TestRecord r, int i)
{
    return *fieldAt(r, i);
}

} // namespace

// Each slot ending in _data fills a table, and QtTest runs the slot of the same name once per row.
class TestTestRecord : public QObject
{
    Q_OBJECT
private slots:
    void escapeField_data();
    void escapeField();
    void unescapeLeavesForeignPairs_data();
    void unescapeLeavesForeignPairs();
    void toLineLayout();
    void roundTripEveryEscapeInEveryField_data();
    void roundTripEveryEscapeInEveryField();
    void fromLineFieldCounts_data();
    void fromLineFieldCounts();
    void fromLineRejects_data();
    void fromLineRejects();
    void fromLineTrimsAndKeepsText();
    void validity_data();
    void validity();
    void recordOfAScreeningResult();
};

// The history line of a screening result: the name trimmed, the time to the minute, the texts of
// the one judgement and the gender, both files; it reads back as it was made.
void TestTestRecord::recordOfAScreeningResult()
{
    // The name has surrounding spaces and a comma, and the time has seconds. The expected line
    // shows the name trimmed with its comma escaped, the seconds dropped, false mapped to Female,
    // and the empty remarks written as N/A.
    ScreeningResult result;
    result.person = { QStringLiteral("  Ann, Lee "), false, QStringLiteral("2019-05-01") };
    result.rightSphere = QStringLiteral("+0.50");
    result.rightCylinder = QStringLiteral("-0.25");
    result.rightAxis = QStringLiteral("5");
    result.leftSphere = QStringLiteral("+0.25");
    result.leftCylinder = QStringLiteral("-0.25");
    result.leftAxis = QStringLiteral("10");
    result.ipd = QStringLiteral("62");
    result.pass = true;
    result.time = QDateTime(QDate(2026, 2, 3), QTime(9, 41, 59));
    result.videoPath = QStringLiteral("/tmp/camera_20260203_094150.avi");
    result.screenshotPath = QStringLiteral("/tmp/screenshot_20260203_094149.jpg");
    const TestRecord r = result.record();
    QCOMPARE(
        r.toLine(),
        QStringLiteral("Ann\\, Lee,Female,2019-05-01|2026-02-03 09:41,+0.50,-0.25,5,+0.25,-0.25,10,62,Pass,"
                       "/tmp/camera_20260203_094150.avi,/tmp/screenshot_20260203_094149.jpg,N/A"));
    // Reading the written line back gives a record equal to the one that was written.
    QCOMPARE(TestRecord::fromLine(r.toLine()), r);
    // birthday() parses the birth date text into a QDate.
    QCOMPARE(result.birthday(), QDate(2019, 5, 1));
    // Only the two flags change, and each new record() call reflects them in the judgement and
    // gender texts.
    result.pass = false;
    result.person.male = true;
    QCOMPARE(result.record().judgement, QStringLiteral("Refer"));
    QCOMPARE(result.record().gender, QStringLiteral("Male"));
}

// Each row gives a plain text and its escaped form, and escapeField checks the mapping in both
// directions.
void TestTestRecord::escapeField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Zoë 王 a b"
                           << "Zoë 王 a b";
    // An empty field stays empty; it is not replaced by N/A at this level.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("bar") << "a|b"
                         << "a\\|b";
    QTest::newRow("comma") << "a,b"
                           << "a\\,b";
    // Line breaks become backslash plus a letter, so an escaped record never spans two lines of a
    // file.
    QTest::newRow("line feed") << "a\nb"
                               << "a\\nb";
    QTest::newRow("carriage return") << "a\rb"
                                     << "a\\rb";
    // The backslashes added for the other characters are not doubled again.
    QTest::newRow("all, in a row") << "\\|,\n\r"
                                   << "\\\\\\|\\,\\n\\r";
    // A real backslash before an n must not read back as a line feed. The backslash is doubled, so
    // the three characters \\n unescape to backslash and n again.
    QTest::newRow("backslash then n") << "\\n"
                                      << "\\\\n";
    QTest::newRow("trailing backslash") << "name\\"
                                        << "name\\\\";
    // Placeholder markers pass through unchanged, so no arg() substitution touches the field text.
    QTest::newRow("placeholder text") << "%1 %2"
                                      << "%1 %2";
}

// Checking both directions on the same row shows that unescapeField undoes escapeField for every
// listed case.
void TestTestRecord::escapeField()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(TestRecord::escapeField(text), escaped);
    QCOMPARE(TestRecord::unescapeField(escaped), text);
}

// These inputs are ones escapeField never produces; unescapeField must still handle them without
// losing characters.
void TestTestRecord::unescapeLeavesForeignPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    // Backslash-t is not one of the known pairs, so both of its characters are kept.
    QTest::newRow("unknown pair stays") << "a\\tb"
                                        << "a\\tb";
    QTest::newRow("trailing backslash stays") << "ab\\"
                                              << "ab\\";
    // A produced backslash never pairs with the next character.
    QTest::newRow("pairs not recombined") << "\\\\n"
                                          << "\\n";
    // Four backslashes decode as two separate pairs and give two backslashes, not one.
    QTest::newRow("pairs in sequence") << "\\\\\\\\"
                                       << "\\\\";
}

void TestTestRecord::unescapeLeavesForeignPairs()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(TestRecord::unescapeField(text), plain);
}

// Fields are joined by commas, except that a bar replaces the comma between the birth date and the
// test time.
void TestTestRecord::toLineLayout()
{
    TestRecord r = fullRecord();
    QCOMPARE(r.toLine(),
             QStringLiteral("Ana Li,Female,2018-03-09|2024-05-01 09:30,+1.25,-0.50,90,+1.00,-0.25,180,52,"
                            "Pass,/tmp/camera_20240501_093000.avi,/tmp/shot.png,first visit"));

    // The three trailing optional fields are written as N/A when empty, but an empty refraction
    // value such as the right axis stays empty between two commas.
    r.videoPath.clear();
    r.screenshotPath.clear();
    r.remarks.clear();
    r.rightAxis.clear();
    // This name contains every separator plus a placeholder and a trailing backslash. Each is
    // escaped, and the placeholder is left as it is.
    r.userName = QStringLiteral("Li, Ana|%1\\");
    QCOMPARE(r.toLine(),
             QStringLiteral("Li\\, Ana\\|%1\\\\,Female,2018-03-09|2024-05-01 09:30,+1.25,-0.50,,+1.00,"
                            "-0.25,180,52,Pass,N/A,N/A,N/A"));
    // N/A in the optional fields reads back as empty, so the round trip restores the cleared
    // fields exactly.
    const TestRecord back = TestRecord::fromLine(r.toLine());
    QCOMPARE(back.userName, r.userName);
    QVERIFY(back.videoPath.isEmpty() && back.screenshotPath.isEmpty() && back.remarks.isEmpty());
    QVERIFY(back == r);
}

// One row for each of the fifteen field positions.
void TestTestRecord::roundTripEveryEscapeInEveryField_data()
{
    QTest::addColumn<int>("field");
    for (int i = 0; i < 15; ++i)
        QTest::addRow("field %d", i) << i;
}

void TestTestRecord::roundTripEveryEscapeInEveryField()
{
    QFETCH(int, field);
    // Each text carries separators, escape-like sequences, raw CR/LF, a near-N/A value and
    // non-Latin letters. These are the cases most likely to shift field boundaries.
    const QStringList texts = {
        QStringLiteral("a,b|c"),       QStringLiteral("ends in backslash\\"),
        QStringLiteral("\\n literal"), QStringLiteral("real\nline feed\r\n"),
        QStringLiteral("\\|\\,\\\\"),  QStringLiteral("\n"),
        QStringLiteral("N/A?"),        QStringLiteral("日本語, ñ"),
    };
    for (const QString &text : texts) {
        TestRecord r = fullRecord();
        *fieldAt(r, field) = text;
        const QString line = r.toLine();
        // No raw line break may reach the line, whichever field held it.
        QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), qPrintable(line));
        // The field boundaries stay fixed: one bar, plus 2 commas in the three-field user part and
        // 11 in the twelve-field data part, 13 in all.
        QCOMPARE(unescapedCount(line, QLatin1Char('|')), 1);
        QCOMPARE(unescapedCount(line, QLatin1Char(',')), 13);
        // The text comes back in its own field, and every other field is unchanged.
        const TestRecord back = TestRecord::fromLine(line);
        QCOMPARE(fieldValue(back, field), text);
        QVERIFY(back == r);
    }
}

// After the bar, nine fields are required: time, six refraction values, IPD and judgement. Video,
// screenshot and remarks are optional, and missing ones read as empty.
void TestTestRecord::fromLineFieldCounts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("shot");
    QTest::addColumn<QString>("remarks");
    const QString nine = QStringLiteral("Bo,Male,2019-01-02|2024-01-01 10:00,1,2,3,4,5,6,60,Refer");
    QTest::newRow("9 data fields") << nine << ""
                                   << ""
                                   << "";
    QTest::newRow("10 data fields") << nine + ",/v.avi"
                                    << "/v.avi"
                                    << ""
                                    << "";
    QTest::newRow("11 data fields") << nine + ",/v.avi,/s.png"
                                    << "/v.avi"
                                    << "/s.png"
                                    << "";
    // A thirteenth data field after the remarks is ignored.
    QTest::newRow("13 data fields") << nine + ",/v.avi,/s.png,note,extra"
                                    << "/v.avi"
                                    << "/s.png"
                                    << "note";
    QTest::newRow("N/A is empty") << nine + ",N/A,N/A,N/A"
                                  << ""
                                  << ""
                                  << "";
    // Fields are trimmed before the N/A check, so " N/A " becomes empty. The check is exact and
    // case-sensitive, so "n/a" and "N/A." are kept.
    QTest::newRow("N/A exact only") << nine + ",n/a, N/A ,N/A."
                                    << "n/a"
                                    << ""
                                    << "N/A.";
    // More than three user fields are accepted, and the birth date is still taken from the third.
    QTest::newRow("extra user fields") << "Bo,Male,2019-01-02,x,y|2024-01-01 10:00,1,2,3,4,5,6,60,Refer,/v"
                                       << "/v"
                                       << ""
                                       << "";
}

void TestTestRecord::fromLineFieldCounts()
{
    QFETCH(QString, line);
    QFETCH(QString, video);
    QFETCH(QString, shot);
    QFETCH(QString, remarks);
    // It is created before the parse so that any message fromLine logs is captured.
    LogCapture log;
    const TestRecord r = TestRecord::fromLine(line);
    QVERIFY(r.isValid());
    QCOMPARE(r.userName, QStringLiteral("Bo"));
    QCOMPARE(r.birthDate, QStringLiteral("2019-01-02"));
    QCOMPARE(r.testTime, QStringLiteral("2024-01-01 10:00"));
    QCOMPARE(r.leftAxis, QStringLiteral("6"));
    QCOMPARE(r.ipd, QStringLiteral("60"));
    QCOMPARE(r.judgement, QStringLiteral("Refer"));
    QCOMPARE(r.videoPath, video);
    QCOMPARE(r.screenshotPath, shot);
    QCOMPARE(r.remarks, remarks);
    // Accepted lines log nothing, even when they have extra or missing optional fields.
    QCOMPARE(log.lines().size(), 0);
}

// The warning column is the text the logged warning must contain. keepsUser marks the cases where
// the user part was read before the data part failed.
void TestTestRecord::fromLineRejects_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("keepsUser");
    QTest::newRow("no bar") << "Bo,Male,2019-01-02,2024-01-01 10:00,1,2,3,4,5,6,60,Refer"
                            << "Invalid CSV line format (expected 2 parts):" << false;
    QTest::newRow("two bars") << "Bo,Male,2019-01-02|2024-01-01 10:00,1,2,3,4,5,6,60,Refer|x"
                              << "Invalid CSV line format (expected 2 parts):" << false;
    // An empty line has no bar, so it fails the two-part check first.
    QTest::newRow("empty") << ""
                           << "Invalid CSV line format (expected 2 parts):" << false;
    // The escaped bar does not split, so the user part is "Bo" and "Male\|2019", which is only two
    // fields.
    QTest::newRow("escaped bar is no separator") << "Bo,Male\\|2019|x"
                                                 << "Invalid user info fields (expected >= 3): 2" << false;
    QTest::newRow("two user fields") << "Bo,Male|2024-01-01 10:00,1,2,3,4,5,6,60,Refer"
                                     << "Invalid user info fields (expected >= 3): 2" << false;
    // With too few data fields, the returned record keeps the three user fields and nothing else.
    QTest::newRow("eight data fields") << "Bo,Male,2019-01-02|2024-01-01 10:00,1,2,3,4,5,6,60"
                                       << "Invalid test data fields (expected >= 9): 8" << true;
    // The escaped comma joins "60" and "Refer" into one field, which leaves eight.
    QTest::newRow("escaped comma is no separator")
        << "Bo,Male,2019-01-02|2024-01-01 10:00,1,2,3,4,5,6,60\\,Refer"
        << "Invalid test data fields (expected >= 9): 8" << true;
}

// Comparing with a default record shows that a rejected line sets no fields beyond the user part.
void TestTestRecord::fromLineRejects()
{
    QFETCH(QString, line);
    QFETCH(QString, warning);
    QFETCH(bool, keepsUser);
    LogCapture log;
    const TestRecord r = TestRecord::fromLine(line);
    QVERIFY(!r.isValid());
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
    TestRecord expected;
    if (keepsUser) {
        expected.userName = QStringLiteral("Bo");
        expected.gender = QStringLiteral("Male");
        expected.birthDate = QStringLiteral("2019-01-02");
    }
    QVERIFY(r == expected);
}

// Each field is trimmed of spaces and tabs before it is unescaped. That is why "\n " keeps its
// escaped line feed, while raw padding such as "  /s.png  " is removed.
void TestTestRecord::fromLineTrimsAndKeepsText()
{
    const TestRecord r = TestRecord::fromLine(QStringLiteral(
        "  N/A \t, Male ,2019-01-02|2024-01-01 10:00,1,2,3,4,5,6,60,Pass,\\n ,  /s.png  ,\\\\"));
    QCOMPARE(r.userName, QStringLiteral("N/A")); // the N/A rule is for the optional fields only
    QCOMPARE(r.gender, QStringLiteral("Male"));
    QCOMPARE(r.videoPath, QStringLiteral("\n")); // an escaped line feed survives the trimming
    QCOMPARE(r.screenshotPath, QStringLiteral("/s.png"));
    QCOMPARE(r.remarks, QStringLiteral("\\"));

    // A name ending in a backslash: the comma after it still separates.
    const TestRecord b = TestRecord::fromLine(QStringLiteral("Bo\\\\,Male,2019-01-02|t,,,,,,,,"));
    QCOMPARE(b.userName, QStringLiteral("Bo\\"));
    QCOMPARE(b.gender, QStringLiteral("Male"));
    QCOMPARE(b.testTime, QStringLiteral("t"));
    QVERIFY(b.isValid());
}

// Row -1 empties nothing. Fields 0 to 3 (name, gender, birth date, test time) are required, and
// fields 4 to 14 are optional.
void TestTestRecord::validity_data()
{
    QTest::addColumn<int>("emptied");
    QTest::addColumn<bool>("valid");
    QTest::newRow("complete") << -1 << true;
    QTest::newRow("no name") << 0 << false;
    QTest::newRow("no gender") << 1 << false;
    QTest::newRow("no birth date") << 2 << false;
    QTest::newRow("no test time") << 3 << false;
    for (int i = 4; i < 15; ++i)
        QTest::addRow("no field %d", i) << i << true;
}

void TestTestRecord::validity()
{
    QFETCH(int, emptied);
    QFETCH(bool, valid);
    TestRecord r = fullRecord();
    // A negative index leaves the full record untouched.
    if (emptied >= 0)
        fieldAt(r, emptied)->clear();
    QCOMPARE(r.isValid(), valid);
    // A default-constructed record has every field empty, so it is never valid.
    QVERIFY(!TestRecord().isValid());
}

// The test needs no widgets, so it runs with a core application only.
QTEST_GUILESS_MAIN(TestTestRecord)
#include "tst_testrecord.moc"
