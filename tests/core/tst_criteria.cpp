/*
 * Tests the refraction pass/refer judgement of three criteria sets (Arnold, Matta/Silbert,
 * Arthur2). The sets are checked at both edges of every age band in a threshold table, at
 * hand-picked examples, one hundredth either side of each bound, and on missing or unparsable
 * values; then age in months and the whole-screening judgement with its log lines. Rows carry the
 * four values as strings in the order left sphere, right sphere, left cylinder, right cylinder,
 * and a result of 1 means pass and -1 refer. FakeClock fixes today's date for age-based checks,
 * and LogCapture collects the warnings and log lines asserted after each call.
 */
#include "criteria.h"
#include "fakeclock.h"
#include "logcapture.h"

#include <QtTest>

namespace {

// Values stored in the int "set" column of the data rows; judge maps each to one criteria
// function.
enum Set { Arnold, Matta, Arthur2 };

// Any value other than Arnold or Matta goes to arthur2Criteria, which takes no age, so the age
// given in Arthur2 rows (0, 30, 500) never reaches it.
int judge(int set, const RefractionValues &v, int age)
{
    switch (set) {
    case Arnold:
        return arnoldCriteria(v, age);
    case Matta:
        return mattaSilbertCriteria(v, age);
    default:
        return arthur2Criteria(v);
    }
}

// Three decimals keep a halved bound exact, e.g. 1.25 / 2 gives "0.625" rather than a two-place
// rounding that would shift the difference between the eyes.
QString num(double v)
{
    return QString::number(v, 'f', 3);
}

// The published thresholds, one row per age band.
struct Band
{
    int set;
    const char *name;
    // Inclusive age range in months; both firstMonth and lastMonth get the full set of rows below.
    int firstMonth;
    int lastMonth;
    // Difference between the two spheres at which the set refers; the rows split it as +x/2 and
    // -x/2 over the eyes.
    double anisometropia;
    // Sphere at or above sphereHigh, or at or below sphereLow, refers.
    double sphereHigh;
    double sphereLow;
    // Cylinder magnitude at which the set refers, tested with a negative value on the left eye and
    // a positive one on the right.
    double cylinder;
};

// Bands of one set follow on without gaps (Arnold 0-8, 9-72, 73-240), so testing the first and
// last month of each band checks each transition from both sides.
const Band bands[] = {
    { Arnold, "Arnold", 0, 8, 1.50, 3.00, -3.00, 2.00 },
    { Arnold, "Arnold", 9, 72, 1.00, 2.50, -2.25, 2.00 },
    { Arnold, "Arnold", 73, 240, 1.25, 2.00, -1.50, 1.50 },
    { Matta, "Matta", 0, 12, 1.25, 3.00, -2.00, 1.00 },
    { Matta, "Matta", 13, 36, 1.25, 1.25, -2.00, 1.00 },
    { Matta, "Matta", 37, 72, 1.25, 1.25, -1.00, 1.00 },
    { Matta, "Matta", 73, 240, 1.25, 1.00, -1.00, 1.25 },
    { Arthur2, "Arthur2", 0, 240, 1.50, 3.50, -3.00, 2.50 },
};

} // namespace

class TestCriteria : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot fills a table whose rows QtTest runs one by one through the slot of the same
    // name without the suffix.
    void thresholdsAtBandEdges_data();
    void thresholdsAtBandEdges();
    void publishedExamples_data();
    void publishedExamples();
    void hundredthsAtBounds_data();
    void hundredthsAtBounds();
    void missingValuesRefer_data();
    void missingValuesRefer();
    void ageInMonths_data();
    void ageInMonths();
    void ageFollowsTheClock();
    void oneJudgement_data();
    void oneJudgement();
};

void TestCriteria::thresholdsAtBandEdges_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("age");
    QTest::addColumn<QStringList>("values"); // LS, RS, LC, RC
    QTest::addColumn<int>("expected");

    // The "inside" rows move one 0.25 step away from the bound and expect a pass.
    const double step = 0.25;
    for (const Band &b : bands) {
        for (const int age : { b.firstMonth, b.lastMonth }) {
            // Row names join set name, month and case, e.g. "Arnold 9 months: sphere at upper
            // bound", which keeps them distinct across bands.
            auto row = [&](const char *what, double ls, double rs, double lc, double rc, int expected) {
                QTest::addRow("%s %d months: %s", b.name, age, what)
                    << b.set << age << QStringList { num(ls), num(rs), num(lc), num(rc) } << expected;
            };
            // Anisometropia split over both eyes so that no sphere bound is touched.
            row("anisometropia at bound", b.anisometropia / 2, -b.anisometropia / 2, 0, 0, -1);
            // Arnold 9-72 months: (1.00 - 0.25) / 2 gives +0.375 and -0.375, a difference of 0.75,
            // which passes, while both spheres stay well inside the sphere bounds.
            row("anisometropia inside", (b.anisometropia - step) / 2, -(b.anisometropia - step) / 2, 0, 0, 1);
            // Same split with the signs swapped, so the right sphere is the larger one and the
            // direction of the difference must not matter.
            row("right anisometropia at bound", -b.anisometropia / 2, b.anisometropia / 2, 0, 0, -1);
            // Both eyes at sphereHigh, e.g. +2.50 for Arnold at 9-72 months; being at the bound
            // already refers.
            row("sphere at upper bound", b.sphereHigh, b.sphereHigh, 0, 0, -1);
            row("sphere inside upper bound", b.sphereHigh - step, b.sphereHigh - step, 0, 0, 1);
            row("sphere at lower bound", b.sphereLow, b.sphereLow, 0, 0, -1);
            row("sphere inside lower bound", b.sphereLow + step, b.sphereLow + step, 0, 0, 1);
            // Left cylinder negative and right cylinder positive each refer at the bound, so the
            // sign of the cylinder is ignored.
            row("left cylinder at bound", 0, 0, -b.cylinder, 0, -1);
            row("right cylinder at bound", 0, 0, 0, b.cylinder, -1);
            // Opposite-signed cylinders one step inside the bound both pass.
            row("cylinders inside", 0, 0, -(b.cylinder - step), b.cylinder - step, 1);
        }
    }
}

void TestCriteria::thresholdsAtBandEdges()
{
    QFETCH(int, set);
    QFETCH(int, age);
    QFETCH(QStringList, values);
    QFETCH(int, expected);
    // Values are handed over as text in LS, RS, LC, RC order; parsing is left to the criteria
    // functions.
    const RefractionValues v { values[0], values[1], values[2], values[3] };
    QCOMPARE(judge(set, v, age), expected);
}

void TestCriteria::publishedExamples_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("age");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("expected");

    auto row = [](const char *name, int set, int age, QStringList values, int expected) {
        QTest::newRow(name) << set << age << values << expected;
    };
    // +2.75 and +1.25 differ by 1.50, Arnold's anisometropia bound at 0-8 months.
    row("Arnold 8: A 1.50 refers", Arnold, 8, { "+2.75", "+1.25", "-0.00", "-0.00" }, -1);
    row("Arnold 8: A 1.00 passes", Arnold, 8, { "+1.00", "-0.00", "-0.00", "-0.00" }, 1);
    // The same 1.00 difference that passes at 8 months refers at 9, where the Arnold bound drops
    // from 1.50 to 1.00.
    row("Arnold 9: A 1.00 refers", Arnold, 9, { "+1.00", "-0.00", "-0.00", "-0.00" }, -1);
    row("Arnold 72: -2.25 refers", Arnold, 72, { "-2.25", "-2.25", "-0.00", "-0.00" }, -1);
    row("Arnold 72: -2.00 passes", Arnold, 72, { "-2.00", "-2.00", "-0.00", "-0.00" }, 1);
    row("Arnold 73: -1.50 refers", Arnold, 73, { "-1.50", "-1.50", "-0.00", "-0.00" }, -1);
    row("Arnold 73: -1.25 passes", Arnold, 73, { "-1.25", "-1.25", "-0.00", "-0.00" }, 1);
    row("Arnold 72: cyl -2.00 refers", Arnold, 72, { "-0.00", "-0.00", "-2.00", "-0.00" }, -1);
    row("Arnold 72: cyl -1.75 passes", Arnold, 72, { "-0.00", "-0.00", "-0.00", "-1.75" }, 1);
    row("Arnold 73: cyl -1.50 refers", Arnold, 73, { "-0.00", "-0.00", "-1.50", "-0.00" }, -1);
    // At 12 months Matta's upper sphere bound is 3.00, so +2.75 passes; from 13 months it is 1.25,
    // so +1.25 refers.
    row("Matta 12: +2.75 passes", Matta, 12, { "+2.75", "+2.75", "-0.00", "-0.00" }, 1);
    row("Matta 13: +1.25 refers", Matta, 13, { "+1.25", "+1.25", "-0.00", "-0.00" }, -1);
    row("Matta 36: -1.75 passes", Matta, 36, { "-1.75", "-1.75", "-0.00", "-0.00" }, 1);
    row("Matta 37: -1.00 refers", Matta, 37, { "-1.00", "-1.00", "-0.00", "-0.00" }, -1);
    row("Matta 72: cyl 1.00 refers", Matta, 72, { "-0.00", "-0.00", "-1.00", "-0.00" }, -1);
    row("Matta 73: cyl 1.00 passes", Matta, 73, { "-0.00", "-0.00", "-1.00", "-0.00" }, 1);
    row("Matta 73: cyl 1.25 refers", Matta, 73, { "-0.00", "-0.00", "-0.00", "+1.25" }, -1);
    // Arthur2 rows use ages 0 and 500; the second lies outside every table band and is still
    // judged.
    row("Arthur2: +3.25 cyl -2.25 passes", Arthur2, 0, { "+3.25", "+3.25", "-2.25", "-2.25" }, 1);
    row("Arthur2: -3.00 refers", Arthur2, 500, { "-3.00", "-3.00", "-0.00", "-0.00" }, -1);
    // "-0.00" in every field must read as zero and pass under each set at 30 months.
    for (const int set : { Arnold, Matta, Arthur2 })
        QTest::addRow("all -0.00, set %d", set)
            << set << 30
            << QStringList({ QStringLiteral("-0.00"), QStringLiteral("-0.00"), QStringLiteral("-0.00"),
                             QStringLiteral("-0.00") })
            << 1;
}

void TestCriteria::publishedExamples()
{
    QFETCH(int, set);
    QFETCH(int, age);
    QFETCH(QStringList, values);
    QFETCH(int, expected);
    // Captures from before the call, so the check below sees any [PassRefer] warning raised for
    // these well-formed values.
    LogCapture log;
    const RefractionValues v { values[0], values[1], values[2], values[3] };
    QCOMPARE(judge(set, v, age), expected);
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("[PassRefer]")));
}

void TestCriteria::hundredthsAtBounds_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("age");
    QTest::addColumn<QStringList>("values"); // LS, RS, LC, RC
    QTest::addColumn<int>("expected");

    auto row = [](const char *name, int set, int age, QStringList values, int expected) {
        QTest::newRow(name) << set << age << values << expected;
    };
    // Anisometropia exactly at the bound with two-decimal values whose difference is not exact in
    // binary floating point.
    row("Arnold 30: +2.33/+1.33 refers", Arnold, 30, { "+2.33", "+1.33", "-0.00", "-0.00" }, -1);
    // Arnold 30 months, bound 1.00: 2.33 - 1.33 computed in binary may land just below 1.00, yet
    // the row expects refer in either eye order.
    row("Arnold 30: +1.33/+2.33 refers", Arnold, 30, { "+1.33", "+2.33", "-0.00", "-0.00" }, -1);
    row("Arnold 30: -1.11/-2.11 refers", Arnold, 30, { "-1.11", "-2.11", "-0.00", "-0.00" }, -1);
    // Values without a sign and a bare "0" are accepted as numbers.
    row("Arnold 30: 2.3/1.3 refers", Arnold, 30, { "2.3", "1.3", "0", "0" }, -1);
    // 2.32 - 1.33 = 0.99, one hundredth under the bound, passes.
    row("Arnold 30: +2.32/+1.33 passes", Arnold, 30, { "+2.32", "+1.33", "-0.00", "-0.00" }, 1);
    // Arnold 0-8 months, bound 1.50: 2.86 - 1.36 refers, and 2.85 - 1.36 = 1.49 passes.
    row("Arnold 5: +2.86/+1.36 refers", Arnold, 5, { "+2.86", "+1.36", "-0.00", "-0.00" }, -1);
    row("Arnold 5: +2.85/+1.36 passes", Arnold, 5, { "+2.85", "+1.36", "-0.00", "-0.00" }, 1);
    // Arnold 73-240 months, bound 1.25: 1.99 - 0.74 refers; 1.98 - 0.74 = 1.24 passes.
    row("Arnold 100: +1.99/+0.74 refers", Arnold, 100, { "+1.99", "+0.74", "-0.00", "-0.00" }, -1);
    row("Arnold 100: +1.98/+0.74 passes", Arnold, 100, { "+1.98", "+0.74", "-0.00", "-0.00" }, 1);
    // Matta 0-12 months, bound 1.25: 2.11 - 0.86 refers; 2.10 - 0.86 = 1.24 passes.
    row("Matta 10: +2.11/+0.86 refers", Matta, 10, { "+2.11", "+0.86", "-0.00", "-0.00" }, -1);
    row("Matta 10: +2.10/+0.86 passes", Matta, 10, { "+2.10", "+0.86", "-0.00", "-0.00" }, 1);
    // Arthur2 bound 1.50: 3.36 - 1.86 refers, and so does -1.36 against -2.86 with negative
    // spheres.
    row("Arthur2: +3.36/+1.86 refers", Arthur2, 30, { "+3.36", "+1.86", "-0.00", "-0.00" }, -1);
    row("Arthur2: -1.36/-2.86 refers", Arthur2, 30, { "-1.36", "-2.86", "-0.00", "-0.00" }, -1);
    row("Arthur2: +3.35/+1.86 passes", Arthur2, 30, { "+3.35", "+1.86", "-0.00", "-0.00" }, 1);
    // Spheres one hundredth either side of a bound.
    row("Arnold 30: +2.49 passes", Arnold, 30, { "+2.49", "+2.49", "-0.00", "-0.00" }, 1);
    // One eye past the bound is enough: left +2.51 refers though the right is +2.49.
    row("Arnold 30: +2.51 refers", Arnold, 30, { "+2.51", "+2.49", "-0.00", "-0.00" }, -1);
    row("Arnold 30: -2.24 passes", Arnold, 30, { "-2.24", "-2.24", "-0.00", "-0.00" }, 1);
    // Arnold lower bound at 9-72 months is -2.25; only the right eye at -2.26 crosses it.
    row("Arnold 30: -2.26 refers", Arnold, 30, { "-2.24", "-2.26", "-0.00", "-0.00" }, -1);
    row("Matta 10: +2.99 passes", Matta, 10, { "+2.99", "+2.99", "-0.00", "-0.00" }, 1);
    // Matta 0-12 months lower bound -2.00; the right eye at -2.01 refers.
    row("Matta 10: -2.01 refers", Matta, 10, { "-1.99", "-2.01", "-0.00", "-0.00" }, -1);
    row("Arthur2: +3.49 passes", Arthur2, 30, { "+3.49", "+3.49", "-0.00", "-0.00" }, 1);
    row("Arthur2: -3.01 refers", Arthur2, 30, { "-3.01", "-2.99", "-0.00", "-0.00" }, -1);
    // Cylinders one hundredth either side of a bound, and at it.
    row("Arnold 30: cyl -1.99 passes", Arnold, 30, { "-0.00", "-0.00", "-1.99", "+1.99" }, 1);
    // Magnitude 2.01 exceeds Arnold's 2.00 cylinder bound at 9-72 months.
    row("Arnold 30: cyl -2.01 refers", Arnold, 30, { "-0.00", "-0.00", "-2.01", "-0.00" }, -1);
    row("Matta 10: cyl -0.99 passes", Matta, 10, { "-0.00", "-0.00", "-0.99", "-0.99" }, 1);
    // Matta 0-12 months cylinder bound is 1.00; a positive right cylinder exactly at it refers.
    row("Matta 10: cyl +1.00 refers", Matta, 10, { "-0.00", "-0.00", "-0.00", "+1.00" }, -1);
    // Arthur2 cylinder bound 2.50: ±2.49 passes, -2.51 refers.
    row("Arthur2: cyl +2.49 passes", Arthur2, 30, { "-0.00", "-0.00", "+2.49", "-2.49" }, 1);
    row("Arthur2: cyl -2.51 refers", Arthur2, 30, { "-0.00", "-0.00", "-0.00", "-2.51" }, -1);
}

void TestCriteria::hundredthsAtBounds()
{
    QFETCH(int, set);
    QFETCH(int, age);
    QFETCH(QStringList, values);
    QFETCH(int, expected);
    const RefractionValues v { values[0], values[1], values[2], values[3] };
    QCOMPARE(judge(set, v, age), expected);
}

// Every set must refer and log a warning naming the field that cannot be read.
void TestCriteria::missingValuesRefer_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("warning");

    for (const int set : { Arnold, Matta, Arthur2 }) {
        // With all four fields bad, the row expects the warning for Left sphere, the first in LS,
        // RS, LC, RC order.
        QTest::addRow("all ERR, set %d", set) << set
                                              << QStringList({ QStringLiteral("ERR"), QStringLiteral("ERR"),
                                                               QStringLiteral("ERR"), QStringLiteral("ERR") })
                                              << "Left sphere";
        QTest::addRow("empty right sphere, set %d", set)
            << set << QStringList { "-0.00", "", "-0.00", "-0.00" } << "Right sphere";
        QTest::addRow("bad left cylinder, set %d", set)
            << set << QStringList { "+0.25", "+0.25", "n/a", "-0.25" } << "Left cylinder";
        QTest::addRow("empty right cylinder, set %d", set)
            << set << QStringList { "+0.25", "+0.25", "-0.25", "" } << "Right cylinder";
        // "nan" must count as no usable number and refer.
        QTest::addRow("nan, set %d", set)
            << set << QStringList { "nan", "-0.00", "-0.00", "-0.00" } << "Left sphere";
    }
}

void TestCriteria::missingValuesRefer()
{
    QFETCH(int, set);
    QFETCH(QStringList, values);
    QFETCH(QString, warning);
    LogCapture log;
    const RefractionValues v { values[0], values[1], values[2], values[3] };
    // Age is fixed at 30 months, since these rows expect refer from the values alone.
    QCOMPARE(judge(set, v, 30), -1);
    // Expected text is the field name after the "[PassRefer] " prefix.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[PassRefer] ") + warning));
}

void TestCriteria::ageInMonths_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("months");

    // Only whole months count: one day short of the first birthday gives 11.
    QTest::newRow("day before birthday") << QDate(2025, 3, 15) << QDate(2026, 3, 14) << 11;
    QTest::newRow("birthday") << QDate(2025, 3, 15) << QDate(2026, 3, 15) << 12;
    QTest::newRow("71 months") << QDate(2020, 3, 15) << QDate(2026, 3, 14) << 71;
    QTest::newRow("72 months") << QDate(2020, 3, 15) << QDate(2026, 3, 15) << 72;
    // 30 Nov to 28 Feb: 30 Dec and 30 Jan are reached, 30 Feb is not, so 2.
    QTest::newRow("across the year") << QDate(2025, 11, 30) << QDate(2026, 2, 28) << 2;
    QTest::newRow("born today") << QDate(2026, 3, 15) << QDate(2026, 3, 15) << 0;
    // A birth date after today gives 0, not a negative age.
    QTest::newRow("born tomorrow") << QDate(2026, 3, 16) << QDate(2026, 3, 15) << 0;
    QTest::newRow("next year") << QDate(2027, 1, 1) << QDate(2026, 3, 15) << 0;
    // An unparsable date field reads as year 0: the oldest band.
    QTest::newRow("invalid date") << QDate() << QDate(2026, 3, 15) << 2026 * 12 + 3;
}

void TestCriteria::ageInMonths()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(int, months);
    // The :: prefix calls the free function, since the slot of this class has the same name.
    QCOMPARE(::ageInMonths(birth, today), months);
}

void TestCriteria::ageFollowsTheClock()
{
    // One second before midnight on the eve of the sixth birthday; advancing 1000 ms reaches
    // 2026-03-15 and the age goes from 71 to 72, so the one-argument ageInMonths takes today from
    // the clock.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)));
    const QDate birth(2020, 3, 15);
    QCOMPARE(::ageInMonths(birth), 71);
    clock.advanceMs(1000);
    QCOMPARE(::ageInMonths(birth), 72);
}

// The one judgement of a screening: the values as the server sent them, read as the page shows
// them, by the set of the profile at the age on today's date.
void TestCriteria::oneJudgement_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<QStringList>("received"); // LS RS LC RC
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("line");

    // 2023-09-01 to the clock date 2026-03-01 is exactly 30 months.
    const QDate at30 = QDate(2023, 9, 1); // 30 months on the clock below
    const QDate at80 = QDate(2019, 11, 1); // 80 months
    // Profile 0 is Arnold; 1.25 - (-0.5) = 1.75 exceeds 1.00, and the log line shows the values as
    // read, e.g. "-0.5".
    QTest::newRow("Arnold, anisometropia 1.75")
        << 0 << QStringList { "1.25", "-0.5", "0", "-0.75" } << at30 << -1
        << "[Arnold] Age: 30 months LS: 1.25 RS: -0.5 LC: 0 RC: -0.75";
    // 0.25 - (-0.5) = 0.75 and a right cylinder of -0.75 both stay inside Arnold's bounds, so the
    // result is 1.
    QTest::newRow("Arnold, pass") << 0 << QStringList { "0.25", "-0.5", "0", "-0.75" } << at30 << 1
                                  << "[PassRefer] Calculation result: 1 (positive=Pass, negative=Refer)";
    // 2.496 shows as +2.50, which Arnold refers at 9 to 72 months.
    QTest::newRow("judged as shown") << 0 << QStringList { "2.496", "2.496", "0", "0" } << at30 << -1
                                     << "[Arnold] Age: 30 months LS: 2.5 RS: 2.5 LC: 0 RC: 0";
    // Profile 1 is Matta/Silbert; at 73 months or more the upper sphere bound is 1.00, so 1.00
    // refers.
    QTest::newRow("Matta/Silbert at 80 months") << 1 << QStringList { "1.00", "0", "0", "0" } << at80 << -1
                                                << "[PassRefer] Using Matta/Silbert standard";
    // Profile 2 is Arthur2; an invalid birth date does not stop it, and +3.25 with cylinders -2.25
    // stays inside 3.50 and 2.50.
    QTest::newRow("Arthur2 without age") << 2 << QStringList { "3.25", "3.25", "-2.25", "-2.25" } << QDate()
                                         << 1 << "[Arthur2] Age-independent standard LS: 3.25";
    // An unknown profile number is judged by Arnold, as the expected log line states.
    QTest::newRow("unknown profile: Arnold") << 7 << QStringList { "0", "0", "0", "0" } << at30 << 1
                                             << "[PassRefer] Unknown algorithm profile, defaulting to Arnold";
    // Empty fields for the left eye refer as missing values.
    QTest::newRow("unmeasured left eye") << 0 << QStringList { "", "0.50", "", "-0.25" } << at30 << -1
                                         << "[PassRefer] Refraction value missing or no number, Refer";
    QTest::newRow("sphere no number") << 2 << QStringList { "abc", "0", "0", "0" } << at30 << -1
                                      << "[PassRefer] Refraction value missing or no number, Refer";
}

void TestCriteria::oneJudgement()
{
    QFETCH(int, profile);
    QFETCH(QStringList, received);
    QFETCH(QDate, birth);
    QFETCH(int, expected);
    QFETCH(QString, line);
    // Today is fixed before the call so the age comes from 2026-03-01.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    LogCapture log;
    QCOMPARE(judgeScreening(profile, { received[0], received[1], received[2], received[3] }, birth),
             expected);
    // On failure, every captured log line is printed to show what was logged instead.
    QVERIFY2(log.contains(line), qPrintable(log.texts().join('\n')));
}

// Runs without a GUI; the moc include below is needed because TestCriteria declares Q_OBJECT in
// this .cpp.
QTEST_GUILESS_MAIN(TestCriteria)
#include "tst_criteria.moc"
