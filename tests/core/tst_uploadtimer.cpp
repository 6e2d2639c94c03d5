/*
 * Tests the text that the UploadTimer singleton writes to the log. A fake clock, m_now, is
 * installed as its time source, and init starts a fresh session and progress state at clock value
 * 1000, so elapsed times in the expected lines equal the added offsets. The tests check single
 * mark lines, the session frame, and the time report with its per-stage deltas, derived durations,
 * optional video size and upload speed. They also check the throttled progress lines and that a
 * report is never split by lines from another thread. cleanupTestCase removes the fake clock
 * afterwards.
 */
#include "logcapture.h"
#include "modalanswerer.h"
#include "uploadtimer.h"

#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// These are the frame and rule lines of a report, compared one for one with the captured texts.
const QString equals40(40, QLatin1Char('='));
const QString dashes40(40, QLatin1Char('-'));

} // namespace

class TestUploadTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void startSessionLogsFrame();
    void markFormat_data();
    void markFormat();
    void reportWithoutMarks();
    void reportChainsOnlyMarkedStages();
    void fullReportWithSpeed();
    void startSessionForgetsMarksAndVideo();
    void progressThrottle();
    void progressIgnoresEmptyTotals();
    void concurrentMarksDoNotSplitAReport();

private:
    // The clock is atomic because the time source lambda reads it from whichever thread calls the
    // timer, including the worker in the concurrent test.
    std::atomic<qint64> m_now { 0 };
};

void TestUploadTimer::init()
{
    m_now = 1000; // the session start is taken as zero
    // The clock must be installed before startSession, so that the session start is read from it
    // as 1000.
    UploadTimer::instance().setTimeSource([this] { return m_now.load(); });
    UploadTimer::instance().startSession();
    // Progress state is separate from the session (progressThrottle shows that startSession leaves
    // it alone), so it is reset here as well.
    UploadTimer::instance().resetProgress();
}

void TestUploadTimer::cleanupTestCase()
{
    // An empty source hands the singleton back its default clock once all tests have run.
    UploadTimer::instance().setTimeSource({});
}

void TestUploadTimer::startSessionLogsFrame()
{
    // startSession writes three debug lines: a leading blank line before the frame, the banner,
    // and a frame with a trailing blank line.
    LogCapture log;
    UploadTimer::instance().startSession();
    QCOMPARE(log.texts(),
             QStringList({ "\n" + equals40, "[UploadTimer] ====== NEW SESSION ======", equals40 + "\n" }));
    QVERIFY(log.lines().at(0).type == QtDebugMsg);
}

// The elapsed time is right-aligned to six digits and grows for wider numbers. The note follows "
// | " only when it is non-empty, stage 12 prints as Unknown, and percent signs in the note are
// printed literally.
void TestUploadTimer::markFormat_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("line");

    QTest::newRow("with note") << int(UploadTimer::UploadStart) << qint64(1234) << "uploadVideo() called"
                               << "[UploadTimer] [  1234 ms] UploadStart | uploadVideo() called";
    QTest::newRow("without note") << int(UploadTimer::PhotoClick) << qint64(0) << ""
                                  << "[UploadTimer] [     0 ms] PhotoClick";
    QTest::newRow("wide time") << int(UploadTimer::ResultDisplay) << qint64(12345678) << "Showing result page"
                               << "[UploadTimer] [12345678 ms] ResultDisplay | Showing result page";
    QTest::newRow("unknown stage") << 12 << qint64(7) << "x"
                                   << "[UploadTimer] [     7 ms] Unknown | x";
    QTest::newRow("note with percent")
        << int(UploadTimer::ResultDisplay) << qint64(5) << "Upload failed: 100% %1"
        << "[UploadTimer] [     5 ms] ResultDisplay | Upload failed: 100% %1";
}

void TestUploadTimer::markFormat()
{
    QFETCH(int, stage);
    QFETCH(qint64, elapsed);
    QFETCH(QString, note);
    QFETCH(QString, line);
    // The elapsed time of the mark is m_now minus the 1000 of the session start.
    m_now += elapsed;
    LogCapture log;
    UploadTimer::instance().mark(stage, note);
    QCOMPARE(log.texts(), QStringList { line });
}

// Even with no marks, the report prints its frames, both section headings and their rules.
void TestUploadTimer::reportWithoutMarks()
{
    LogCapture log;
    UploadTimer::instance().printReport();
    QCOMPARE(log.texts(),
             QStringList({ "\n" + equals40, "[UploadTimer] ====== TIME REPORT ======", equals40, "",
                           "Stage Timings:", dashes40, dashes40, "", "Key Duration Analysis:", dashes40,
                           equals40 + "\n" }));
}

// The second PhotoClick at 150 ms replaces the one at 100. Deltas are taken against the previous
// printed stage: UploadStart at 2000 is +1850 and ResultDisplay at 5000 is +3000. The stage-12
// mark is left out.
void TestUploadTimer::reportChainsOnlyMarkedStages()
{
    UploadTimer &t = UploadTimer::instance();
    m_now += 100;
    t.mark(UploadTimer::PhotoClick, QStringLiteral("first"));
    m_now += 50;
    t.mark(UploadTimer::PhotoClick, QStringLiteral("second press replaces the first"));
    m_now += 1850;
    t.mark(UploadTimer::UploadStart);
    m_now += 3000;
    t.mark(12, QStringLiteral("never printed"));
    t.mark(UploadTimer::ResultDisplay);

    LogCapture log;
    t.printReport();
    const QStringList lines = log.texts();
    const int timings = lines.indexOf(QStringLiteral("Stage Timings:"));
    const int analysis = lines.indexOf(QStringLiteral("Key Duration Analysis:"));
    QVERIFY(timings > 0 && analysis > timings);
    // The two lines after a heading are a rule and the first stage, so the stage lines start at
    // +2.
    QCOMPARE(lines.mid(timings + 2, 3),
             QStringList({ "  PhotoClick          :    150 ms (+  150 ms)",
                           "  UploadStart         :   2000 ms (+ 1850 ms)",
                           "  ResultDisplay       :   5000 ms (+ 3000 ms)" }));
    QCOMPARE(lines.at(timings + 5), dashes40);
    // Only durations whose two stages were both marked appear: 5000-2000 = 3000 and 5000-150 =
    // 4850.
    QCOMPARE(
        lines.mid(analysis + 2, 2),
        QStringList({ "  Total Upload Flow        :   3000 ms", "  TOTAL (Photo->Result)    :   4850 ms" }));
    QCOMPARE(lines.at(analysis + 4), equals40 + "\n");
    QVERIFY(!log.contains(QStringLiteral("Unknown")));
    // Without setVideoInfo, the report has no video lines.
    QVERIFY(!log.contains(QStringLiteral("Video:")));
}

void TestUploadTimer::fullReportWithSpeed()
{
    UploadTimer &t = UploadTimer::instance();
    int at = 0;
    for (const int stage : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }) {
        // These are offsets from the session start for stages 0 to 10, in order. Each duration
        // below is one difference: 4020-520 = 3500, 4160-4110 = 50, 4700-4200 = 500, 6700-4700 =
        // 2000, 6705-6700 = 5, 6800-4100 = 2700, 6800-10 = 6790.
        static const int times[] = { 10, 520, 4020, 4100, 4110, 4160, 4200, 4700, 6700, 6705, 6800 };
        m_now = 1000 + times[at++];
        t.mark(stage);
    }
    // The size shows as 1048576/1024 = 1024.00 KB. The speed is 1024 KB over the 500 ms network
    // upload = 2048 KB/s, and 2048*8/1024 = 16.00 Mbit/s.
    t.setVideoInfo(QStringLiteral("/tmp/camera_20260315_101500.avi"), 1048576);

    LogCapture log;
    t.printReport();
    const QStringList lines = log.texts();
    QCOMPARE(lines.mid(3, 2),
             QStringList({ "Video: /tmp/camera_20260315_101500.avi", "Size: 1048576 bytes (1024.00 KB)" }));
    const int analysis = lines.indexOf(QStringLiteral("Key Duration Analysis:"));
    QCOMPARE(lines.mid(analysis + 2),
             QStringList({ "  Recording Time           :   3500 ms", "  File Read Time           :     50 ms",
                           "  Network Upload           :    500 ms", "  Server Processing        :   2000 ms",
                           "  Response Parse           :      5 ms", "  Total Upload Flow        :   2700 ms",
                           "  TOTAL (Photo->Result)    :   6790 ms", dashes40,
                           "  Upload Speed         : 2048.0 KB/s (16.00 Mbit/s)", equals40 + "\n" }));
}

void TestUploadTimer::startSessionForgetsMarksAndVideo()
{
    UploadTimer &t = UploadTimer::instance();
    // The network upload duration runs from RequestSend to UploadComplete, here 500 ms.
    t.mark(UploadTimer::RequestSend);
    m_now += 500;
    t.mark(UploadTimer::UploadComplete);
    t.setVideoInfo(QStringLiteral("/tmp/a.avi"), 4096);
    // Starting a session drops both the marks and the video info set before it.
    t.startSession();

    LogCapture log;
    t.printReport();
    QVERIFY(!log.contains(QStringLiteral("Video:")));
    QVERIFY(!log.contains(QStringLiteral("Network Upload")));
    QVERIFY(!log.contains(QStringLiteral("Upload Speed")));

    // Marks without a recording give no speed line either.
    t.mark(UploadTimer::RequestSend);
    m_now += 500;
    t.mark(UploadTimer::UploadComplete);
    log.clear();
    t.printReport();
    QVERIFY(log.contains(QStringLiteral("  Network Upload           :    500 ms")));
    QVERIFY(!log.contains(QStringLiteral("Upload Speed")));
}

// Instant speed is counted since the last logged line, and average speed since the first report.
// At 20 %: 1024 KB in 0.5 s gives 2048 KB/s and 2048/1.5 = 1365.3. At 2100 KB: 52/2 = 26 and
// 2100/3.5 = 600. Ten more percentage points or two seconds each bring a line; 5 % after 100 ms
// does not.
void TestUploadTimer::progressThrottle()
{
    UploadTimer &t = UploadTimer::instance();
    const qint64 total = 10 * 1024 * 1024;
    LogCapture log;

    t.logProgress(0, total); // starts the clock, logs nothing
    QCOMPARE(log.texts().size(), 0);

    m_now += 1000;
    t.logProgress(1024 * 1024, total); // 10 %: one line
    m_now += 100;
    t.logProgress(1536 * 1024, total); // 15 %, 100 ms later: nothing
    m_now += 400;
    t.logProgress(2048 * 1024, total); // 20 %: a line
    m_now += 2000;
    t.logProgress(2100 * 1024, total); // 20 %, but 2 s since the last line
    m_now += 10;
    t.logProgress(0, total); // nothing sent: never a line

    QCOMPARE(log.texts(),
             QStringList({
                 "[UploadTimer] Progress:  10% (1024.0/10240.0 KB) | Instant: 1024.0 KB/s | Avg: 1024.0 KB/s",
                 "[UploadTimer] Progress:  20% (2048.0/10240.0 KB) | Instant: 2048.0 KB/s | Avg: 1365.3 KB/s",
                 "[UploadTimer] Progress:  20% (2100.0/10240.0 KB) | Instant: 26.0 KB/s | Avg: 600.0 KB/s",
             }));

    // A new upload starts over: its first report with data logs at once, speeds 0.
    t.resetProgress();
    log.clear();
    // With no time elapsed since this first report, both speeds print as 0.0.
    t.logProgress(total, total);
    QCOMPARE(log.texts(),
             QStringList {
                 "[UploadTimer] Progress: 100% (10240.0/10240.0 KB) | Instant: 0.0 KB/s | Avg: 0.0 KB/s" });
    // startSession does not touch the progress state.
    t.startSession();
    log.clear();
    // Progress is unchanged and no time has passed since the last line, so nothing is logged.
    t.logProgress(total, total);
    QCOMPARE(log.texts().size(), 0);
}

void TestUploadTimer::progressIgnoresEmptyTotals()
{
    UploadTimer &t = UploadTimer::instance();
    LogCapture log;
    // A total of zero or less is ignored completely and does not start the clock.
    t.logProgress(100, 0);
    t.logProgress(100, -5);
    QCOMPARE(log.texts().size(), 0);
    // The zero total did not count as the first report: this one is.
    t.logProgress(512, 1024);
    // 512 of 1024 bytes is 50 %, shown as 0.5 of 1.0 KB.
    QCOMPARE(log.texts(),
             QStringList { "[UploadTimer] Progress:  50% (0.5/1.0 KB) | Instant: 0.0 KB/s | Avg: 0.0 KB/s" });
}

void TestUploadTimer::concurrentMarksDoNotSplitAReport()
{
    UploadTimer &t = UploadTimer::instance();
    t.mark(UploadTimer::PhotoClick);
    LogCapture log;
    std::atomic<bool> stop { false };
    // The worker keeps writing marks tagged "worker" and progress lines until stop is set. The 1
    // GiB total keeps it in one long upload.
    QThread *worker = QThread::create([&] {
        qint64 sent = 0;
        while (!stop.load()) {
            t.mark(UploadTimer::RequestSend, QStringLiteral("worker"));
            t.logProgress(sent += 4096, 1 << 30);
        }
    });
    worker->start();
    // Reports are printed only once the worker's lines are reaching the log, so the two threads
    // really overlap.
    QVERIFY(waitUntil([&] { return log.count(QStringLiteral("worker")) > 10; }));
    for (int i = 0; i < 200; ++i)
        t.printReport();
    stop = true;
    QVERIFY(worker->wait(10000));
    delete worker;

    // Every report's lines stand together, from its header to its closing frame.
    const QStringList lines = log.texts();
    int reports = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != QLatin1String("[UploadTimer] ====== TIME REPORT ======"))
            continue;
        ++reports;
        int j = i;
        // Every line from a header up to its closing frame must belong to the report, not to the
        // worker.
        while (j < lines.size() && lines.at(j) != equals40 + "\n") {
            QVERIFY2(!lines.at(j).contains(QLatin1String("worker")), qPrintable(lines.at(j)));
            ++j;
        }
        // The closing frame must appear after each header, so no report is cut short.
        QVERIFY(j < lines.size());
    }
    // All 200 reports were found, each complete.
    QCOMPARE(reports, 200);
}

QTEST_GUILESS_MAIN(TestUploadTimer)
#include "tst_uploadtimer.moc"
