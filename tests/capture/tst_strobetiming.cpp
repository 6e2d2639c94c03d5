// The timing analysis of a strobe-synchronised recording start: the values and the lines it
// writes to standard error, for the example of an arming 20000 us after the edge, truncation
// toward zero, counters beyond the signed range and values that run backwards.
#include "stderrcapture.h"
#include "strobetiming.h"

#include <QtTest>

class TestStrobeTiming : public QObject
{
    Q_OBJECT

private slots:
    void analysisLines_data()
    {
        QTest::addColumn<QList<qint64>>("clockNs"); // t0, after the edge, after the start, after the arming
        QTest::addColumn<QList<quint64>>("counts"); // the same four points
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("arming 20000 us after the edge")
            << QList<qint64> { 0, 1000000, 6000000, 21000000 } << QList<quint64> { 100, 101, 101, 102 }
            << QStringList {
                   "=== [TIMING ANALYSIS] ===",
                   "Time from t0: waitEdge=1000us, recordEnd=6000us, armEnd=21000us",
                   "Offsets from waitEdge: viEnable~=5000us, arm=20000us (criticalSection)",
                   "STROBE periods (16667us): viEnable~=0.29, arm=1.19",
                   "strobe_count: wait=101, record=101, arm=102",
                   "strobe_count deltas: duringWait=1, duringRecord=0, duringArm=1, total(wait->arm)=1",
                   "Predicted skip frames: 2 (totalStrobes=1 + 1)",
                   "Phase at arm: 3333us (19% into frame period)",
                   "========================="
               };

        // 999 ns is 0 us; 16666 us is 0.99 of a period; two whole periods have no phase. The
        // counter stands past 2^63, where a signed format would print it negative.
        QTest::newRow("truncation, counter past the signed range")
            << QList<qint64> { 0, 999, 16666999, 33334999 }
            << QList<quint64> { 9223372036854775807ull, 9223372036854775808ull, 9223372036854775808ull,
                                9223372036854775810ull }
            << QStringList {
                   "=== [TIMING ANALYSIS] ===",
                   "Time from t0: waitEdge=0us, recordEnd=16666us, armEnd=33334us",
                   "Offsets from waitEdge: viEnable~=16666us, arm=33334us (criticalSection)",
                   "STROBE periods (16667us): viEnable~=0.99, arm=2.00",
                   "strobe_count: wait=9223372036854775808, record=9223372036854775808, "
                   "arm=9223372036854775810",
                   "strobe_count deltas: duringWait=1, duringRecord=0, duringArm=2, total(wait->arm)=2",
                   "Predicted skip frames: 3 (totalStrobes=2 + 1)",
                   "Phase at arm: 0us (0% into frame period)",
                   "========================="
               };

        // A clock and a counter that went backwards: every division truncates toward zero
        // (-1500 ns is -1 us, -20000 us is -1 period and -19 hundredths).
        QTest::newRow("negative values")
            << QList<qint64> { 1000000000, 999998500, 1000000000, 979999000 }
            << QList<quint64> { 10, 8, 8, 7 }
            << QStringList {
                   "=== [TIMING ANALYSIS] ===",
                   "Time from t0: waitEdge=-1us, recordEnd=0us, armEnd=-20001us",
                   "Offsets from waitEdge: viEnable~=1us, arm=-20000us (criticalSection)",
                   "STROBE periods (16667us): viEnable~=0.00, arm=-1.-19",
                   "strobe_count: wait=8, record=8, arm=7",
                   "strobe_count deltas: duringWait=-2, duringRecord=0, duringArm=-1, total(wait->arm)=-1",
                   "Predicted skip frames: 0 (totalStrobes=-1 + 1)",
                   "Phase at arm: -3333us (-19% into frame period)",
                   "========================="
               };
    }

    void analysisLines()
    {
        QFETCH(QList<qint64>, clockNs);
        QFETCH(QList<quint64>, counts);
        QFETCH(QStringList, lines);
        StderrCapture err;
        StrobeTiming::analyse(clockNs[0], clockNs[1], clockNs[2], clockNs[3], counts[0], counts[1], counts[2],
                              counts[3])
            .log();
        QCOMPARE(err.lines(), lines);
        // In one piece, so that no other thread's line lands inside it.
        QCOMPARE(err.writes().size(), 1);
    }

    void exampleValues()
    {
        const StrobeTiming t = StrobeTiming::analyse(0, 1000000, 6000000, 21000000, 100, 101, 101, 102);
        QCOMPARE(t.armOffsetUs, qint64(20000));
        QCOMPARE(t.armPeriods, qint64(1));
        QCOMPARE(t.armHundredths, qint64(19));
        QCOMPARE(t.phaseUs, qint64(3333));
        QCOMPARE(t.phasePercent, qint64(19));
        QCOMPARE(t.viPeriods, qint64(0));
        QCOMPARE(t.viHundredths, qint64(29));
        QCOMPARE(t.total, qint64(1));
        QCOMPARE(t.predictedSkipFrames, qint64(2));
    }
};

QTEST_GUILESS_MAIN(TestStrobeTiming)
#include "tst_strobetiming.moc"
