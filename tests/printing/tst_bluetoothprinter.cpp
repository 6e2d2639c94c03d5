// ESC/POS jobs on a pseudo-terminal at 9600 baud: the exact bytes of the keep-alive line, the test
// page and the receipt, the retries, a stalled and a closed peer, a link that drains slowly or stalls
// part-way through a page (never a second copy), and the print-job pool.
#include "bluetoothprinter.h"
#include "escposprinter.h"
#include "escposrender.h"
#include "fakeclock.h"
#include "jobstop.h"
#include "logcapture.h"
#include "printjobpool.h"
#include "ptypair.h"
#include "tempdeviceroot.h"

#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>
#include <atomic>
#include <termios.h>
#include <unistd.h>

namespace {

const QString device = QStringLiteral("/dev/rfcomm0");
const QByteArray setup("\x1B\x40\x1B\x74\x00\x1B\x61\x00\x1B\x45\x00", 11);
const QByteArray ending("\x1B\x64\x04\x1D\x56\x00", 6);

QDateTime clockTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
}

QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + '\n';
    return out;
}

QByteArray testPageBytes(const QByteArray &time)
{
    return setup
        + joinLines({ "Bluetooth Test Page...", "", "", "        OCULANE", "           " + time, "", "", "",
                      "", "" })
        + ending;
}

// The receipt's 29 lines as the printer receives them, written out here independently of the code.
QList<QByteArray> receiptLines(const QByteArray &name, const QByteArray &sex, const QByteArray &birthday,
                               const QByteArray &id, const QByteArray &testTime, const QByteArray &odRow,
                               const QByteArray &osRow, const QByteArray &pd, const QByteArray &result)
{
    const QByteArray rule(32, '-');
    return { "        Eye Test Result",
             "Name: " + name,
             "Sex: " + sex,
             "Birthday: " + birthday,
             "ID: " + id,
             "Test Time: " + testTime,
             "",
             "REF.DATA",
             "VD: 12.00",
             rule,
             "<OD>",
             "SPH        CYL       AXIS",
             odRow,
             rule,
             rule,
             "<OS>",
             "SPH        CYL       AXIS",
             osRow,
             rule,
             "",
             "PD: " + pd,
             "Screening result: " + result,
             "",
             "Note: ",
             "",
             "           2024-03-05 14:07:09",
             "",
             "",
             "" };
}

BluetoothPrinter::ScreeningPayload fullPayload(const QString &name, bool male)
{
    BluetoothPrinter::ScreeningPayload p;
    p.personName = name;
    p.isMale = male;
    p.birthday = QDate(2018, 6, 1);
    p.testTime = QDateTime(QDate(2024, 3, 5), QTime(10, 30, 45));
    p.odSph = QStringLiteral("+1.25");
    p.odCyl = QStringLiteral("-0.50");
    p.odAxis = QStringLiteral("90");
    p.osSph = QStringLiteral("-0.75");
    p.osCyl = QStringLiteral("-1.00");
    p.osAxis = QStringLiteral("180");
    p.pd = QStringLiteral("52");
    p.screeningResult = QStringLiteral("Pass");
    p.deviceId = QStringLiteral("02:0C:43:5A:7E:19");
    return p;
}

BluetoothPrinter::Timing quickTiming()
{
    BluetoothPrinter::Timing t;
    t.writeTimeoutMs = 150;
    t.retryPauseMs = 0;
    t.settleMs = 0;
    return t;
}

} // namespace

class TestBluetoothPrinter : public QObject
{
    Q_OBJECT
private slots:
    void keepAliveLine();
    void testPage();
    void receipt_data();
    void receipt();
    void rendererReadsTheReceipt();
    void noDeviceNode();
    void failsOnceThenSucceeds();
    void stalledPeer();
    void closedPeer();
    void slowDrainAfterTheCutPrintsOnce_data();
    void slowDrainAfterTheCutPrintsOnce();
    void linkStallingMidPage_data();
    void linkStallingMidPage();
    void stopEndsTheJobAtOnce_data();
    void stopEndsTheJobAtOnce();
    void jobsRunOneAfterAnotherOnTheirPool();
};

void TestBluetoothPrinter::keepAliveLine()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    const BluetoothPrinter printer(device, 9600);
    QCOMPARE(printer.printKeepAliveLine(), QString());
    QCOMPARE(pty.readAll(), QByteArray("\x1B\x40\x1B\x74\x00\x1B\x61\x00\x1B\x45\x00\x0A\x1B\x64\x01", 15));
}

void TestBluetoothPrinter::testPage()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    FakeClock clock(clockTime());
    const BluetoothPrinter printer(device, 9600);
    QCOMPARE(printer.printTestPage(), QString());
    const QByteArray expected = testPageBytes("2024-03-05 14:07:09");
    QCOMPARE(pty.read(expected.size()), expected);
    QCOMPARE(pty.readAll(), QByteArray());
}

void TestBluetoothPrinter::receipt_data()
{
    QTest::addColumn<BluetoothPrinter::ScreeningPayload>("payload");
    QTest::addColumn<QList<QByteArray>>("lines");

    const QByteArray odRow = "+1.25       -0.50       90";
    const QByteArray osRow = "-0.75       -1.00       180";
    QTest::newRow("English") << fullPayload("Ana Li", false)
                             << receiptLines("Ana Li", "Female", "2018-06-01", "02:0C:43:5A:7E:19",
                                             "2024-03-05 10:30", odRow, osRow, "52", "Pass");
    QTest::newRow("Chinese name in GB18030")
        << fullPayload(QStringLiteral("王小明"), true)
        << receiptLines("\xCD\xF5\xD0\xA1\xC3\xF7", "Male", "2018-06-01", "02:0C:43:5A:7E:19",
                        "2024-03-05 10:30", odRow, osRow, "52", "Pass");
    QTest::newRow("Spanish name in GB18030") << fullPayload(QStringLiteral("José Peña"), true)
                                             << receiptLines("Jos\xA8\xA6 Pe\x81\x30\x8A\x39"
                                                             "a",
                                                             "Male", "2018-06-01", "02:0C:43:5A:7E:19",
                                                             "2024-03-05 10:30", odRow, osRow, "52", "Pass");

    BluetoothPrinter::ScreeningPayload empty;
    empty.isMale = false;
    empty.testTime = QDateTime(QDate(2024, 1, 2), QTime(8, 5));
    QTest::newRow("every value empty")
        << empty
        << receiptLines("--", "Female", "--", "--", "2024-01-02 08:05", "--       --       --",
                        "--       --       --", "--", "--");

    QTest::newRow("default payload prints the time of printing")
        << BluetoothPrinter::ScreeningPayload()
        << receiptLines("--", "Male", "--", "--", "2024-03-05 14:07", "--       --       --",
                        "--       --       --", "--", "--");

    BluetoothPrinter::ScreeningPayload odd = fullPayload(QString(40, QLatin1Char('N')), true);
    odd.odSph = QStringLiteral("+1.25\x1B\x40");
    odd.odCyl = QStringLiteral("%2");
    odd.osAxis = QStringLiteral("  ");
    odd.pd = QStringLiteral("5\n2\r");
    odd.screeningResult = QStringLiteral("Refer\x1D\x56");
    odd.deviceId = QStringLiteral("\x1B\x1B");
    QTest::newRow("server values lose control characters, keep markers and spaces")
        << odd
        << receiptLines(QByteArray(40, 'N'), "Male", "2018-06-01", "--", "2024-03-05 10:30",
                        "+1.25@       %2       90", "-0.75       -1.00         ", "52", "ReferV");
}

void TestBluetoothPrinter::receipt()
{
    QFETCH(BluetoothPrinter::ScreeningPayload, payload);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(lines.size(), 29);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    FakeClock clock(clockTime());
    const BluetoothPrinter printer(device, 9600);
    QCOMPARE(printer.printScreeningResult(payload), QString());

    const QByteArray expected = setup + joinLines(lines) + ending;
    const QByteArray got = pty.read(expected.size());
    QCOMPARE(got.split('\n'), expected.split('\n'));
    QCOMPARE(got, expected);
}

void TestBluetoothPrinter::rendererReadsTheReceipt()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    FakeClock clock(clockTime());
    const BluetoothPrinter printer(device, 9600);
    QCOMPARE(printer.printScreeningResult(fullPayload(QStringLiteral("王小明"), true)), QString());
    const QByteArray bytes = pty.readAll();

    const EscPosPaper paper = parseEscPos(bytes);
    QVERIFY2(paper.unknown.isEmpty(), qPrintable(paper.unknown.join(',')));
    const QStringList texts = paper.texts();
    // 29 lines, four fed lines, the cut.
    QCOMPARE(texts.size(), 34);
    QCOMPARE(texts.at(1), QStringLiteral("Name: 王小明"));
    QCOMPARE(texts.at(12), QStringLiteral("+1.25       -0.50       90"));
    QCOMPARE(texts.mid(29), (QStringList { "", "", "", "", "<cut>" }));

    const QImage image = renderPaper(paper, 1);
    QCOMPARE(image.width(), 384 + 32);
    QCOMPARE(image.height(), 34 * 30 + 32);
    // Ink on the name line, none on the empty line 7.
    const auto inked = [&image](int row) {
        for (int y = 16 + row * 30; y < 16 + (row + 1) * 30; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QVERIFY(inked(1));
    QVERIFY(!inked(6));
}

void TestBluetoothPrinter::noDeviceNode()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    LogCapture log;
    const BluetoothPrinter printer(device, 9600);
    QCOMPARE(printer.printTestPage(), QStringLiteral("Printer not connected"));
    QCOMPARE(log.count("[SerialTransport] Device not found: /dev/rfcomm0 (run rfcomm bind first)"), 3);
    QCOMPARE(log.count("[BluetoothPrinter] Printer not connected"), 3);
    const int second = log.indexOf("[BluetoothPrinter] Print test page retry attempt 2");
    const int third = log.indexOf("[BluetoothPrinter] Print test page retry attempt 3");
    const int end = log.indexOf("[BluetoothPrinter] Print test page failed after 3 attempts");
    QVERIFY(second >= 0 && second < third && third < end);
}

// An attempt that fails before any byte of its page has reached the link starts over.
void TestBluetoothPrinter::failsOnceThenSucceeds()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    pty.startReading();
    LogCapture log;
    const BluetoothPrinter printer(device, 9600, quickTiming());
    int calls = 0;
    bool setupReceived = false;
    BluetoothPrinter::Outcome outcome = BluetoothPrinter::Outcome::NotSent;
    const QString error = printer.runPrintJob(
        "Some job",
        [&](EscPosPrinter &p) {
            ++calls;
            if (calls == 1) {
                // Let the printer take the set-up bytes before the next attempt opens (and flushes)
                // the link; then fail as a first line that the link did not take.
                setupReceived = pty.waitForReceived(setup.size());
                return false;
            }
            return p.writeLine(QStringLiteral("attempt %1").arg(calls));
        },
        &outcome);
    QVERIFY(setupReceived);
    QCOMPARE(error, QString());
    QCOMPARE(outcome, BluetoothPrinter::Outcome::Printed);
    QCOMPARE(calls, 2);
    QVERIFY(log.contains(QtWarningMsg, "[BluetoothPrinter] Print failed, please retry"));
    QVERIFY(log.contains("[BluetoothPrinter] Some job retry attempt 2"));
    QVERIFY(log.contains("[BluetoothPrinter] Some job succeeded on attempt 2"));
    const QByteArray expected = setup + setup + "attempt 2\n";
    QCOMPARE(pty.read(expected.size()), expected);
}

void TestBluetoothPrinter::stalledPeer()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    LogCapture log;
    const BluetoothPrinter printer(device, 9600, quickTiming());
    // The printer stops reading after the set-up bytes of every attempt (each open discards the
    // queue again).
    const QString error = printer.runPrintJob("Print screening result", [&pty](EscPosPrinter &p) {
        pty.stall();
        return p.writeLine(QStringLiteral("Name: Ana")) && p.feed(4);
    });
    QCOMPARE(error, QStringLiteral("Print failed, please retry"));
    QCOMPARE(log.count("[SerialTransport] write select timeout"), 3);
    QVERIFY(log.contains(QtWarningMsg, "[BluetoothPrinter] Print screening result failed after 3 attempts"));
}

// The printer goes away in the middle of the page: what reached it may be on the paper, so the page
// is not started again, and the operator hears that it may be incomplete.
void TestBluetoothPrinter::closedPeer()
{
    TempDeviceRoot root;
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(root.isValid() && pty->isValid() && pty->linkAs(root, device));
    LogCapture log;
    const BluetoothPrinter printer(device, 9600, quickTiming());
    int calls = 0;
    BluetoothPrinter::Outcome outcome = BluetoothPrinter::Outcome::Printed;
    const QString error = printer.runPrintJob(
        "Print test page",
        [&](EscPosPrinter &p) {
            ++calls;
            if (!p.writeLine(QStringLiteral("first")))
                return false;
            pty->closeMaster();
            return p.writeLine(QStringLiteral("second")) && p.cut();
        },
        &outcome);
    QCOMPARE(calls, 1);
    QCOMPARE(error, QStringLiteral("Printing stopped part-way; the printout may be incomplete"));
    QCOMPARE(outcome, BluetoothPrinter::Outcome::StoppedPartWay);
    QVERIFY(log.contains(QtWarningMsg, "[SerialTransport] write failed: Input/output error"));
    QVERIFY(log.contains(QtWarningMsg,
                         "[BluetoothPrinter] Print test page stopped after 6 bytes of the page "
                         "had reached the link; not sent again"));
    // A link that failed is not waited for, and nothing is tried again.
    QVERIFY(!log.contains("waiting for it"));
    QVERIFY(!log.contains("retry attempt"));
}

void TestBluetoothPrinter::slowDrainAfterTheCutPrintsOnce_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("test page") << "test page";
    QTest::newRow("receipt") << "receipt";
    // The keep-alive line has no cut: once it is with the link, it is not sent again either.
    QTest::newRow("keep-alive line") << "keep-alive";
}

// A link that takes the bytes more slowly than the drains wait for them: every byte is written,
// and the printer is still taking them when each drain runs out of time. The page is sent once
// and left to drain, and the operator hears that it may still be printing.
void TestBluetoothPrinter::slowDrainAfterTheCutPrintsOnce()
{
    QFETCH(QString, job);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    FakeClock clock(clockTime());
    BluetoothPrinter::Timing timing;
    timing.settleMs = 0;
    timing.retryPauseMs = 0;
    // Each look at the clock is 250 ms later, well inside a write's 5 s; the printer has not taken
    // everything yet.
    auto now = std::make_shared<std::atomic<qint64>>(0);
    timing.monotonicMs = [now] { return now->fetch_add(250); };
    timing.outputQueued = [](int) { return 96; };
    LogCapture log;
    const BluetoothPrinter printer(device, 9600, timing);

    BluetoothPrinter::Outcome outcome = BluetoothPrinter::Outcome::Printed;
    QString error;
    QByteArray expected;
    if (job == "receipt") {
        error = printer.printScreeningResult(fullPayload(QStringLiteral("Ana Li"), false));
        expected = setup
            + joinLines(receiptLines("Ana Li", "Female", "2018-06-01", "02:0C:43:5A:7E:19",
                                     "2024-03-05 10:30", "+1.25       -0.50       90",
                                     "-0.75       -1.00       180", "52", "Pass"))
            + ending;
    } else if (job == "test page") {
        error = printer.printTestPage();
        expected = testPageBytes("2024-03-05 14:07:09");
    } else {
        error = printer.printKeepAliveLine(&outcome);
        QCOMPARE(outcome, BluetoothPrinter::Outcome::SentNotDrained);
        expected = setup + QByteArray("\x0A\x1B\x64\x01", 4);
    }
    QCOMPARE(error, QStringLiteral("Sent to the printer; it may still be printing"));
    QVERIFY(
        log.contains(QtWarningMsg, "[SerialTransport] flush timeout after 3000 ms, 96 bytes still queued"));
    QVERIFY(!log.contains("retry attempt"));

    // The printer reads at its own pace afterwards: one whole page, nothing dropped, nothing twice.
    const QByteArray got = pty.read(expected.size());
    QCOMPARE(got + pty.readAll(), expected);
}

namespace {

// A page of about 64 kB in receipt form: more than a pseudo-terminal holds, so a printer that stops
// reading stalls the writer part-way.
QStringList longPage()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("Line %1 ........................").arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

QByteArray longPageBytes()
{
    QByteArray bytes = setup;
    for (const QString &line : longPage())
        bytes += line.toLatin1() + '\n';
    return bytes + ending;
}

bool printLongPage(EscPosPrinter &p)
{
    for (const QString &line : longPage())
        if (!p.writeLine(line))
            return false;
    if (!p.feed(4))
        return false;
    p.flush(3000);
    return p.cut() && p.flush(3000);
}

} // namespace

void TestBluetoothPrinter::linkStallingMidPage_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("stalledLinkWaitMs");
    QTest::addColumn<QString>("error");
    // The link stops after 16 kB for longer than a write may take, then takes the rest.
    QTest::newRow("stops, then takes the rest") << "stops" << 60000 << "";
    // Every write runs out of time now and then; the link always takes more within the wait.
    QTest::newRow("takes it slowly throughout") << "slow" << 60000 << "";
    QTest::newRow("stops for longer than the wait")
        << "stops for good" << 300 << "Printing stopped part-way; the printout may be incomplete";
}

// Once bytes of a page have reached the link, the page is never sent again by itself: a stalled link
// is waited for while it takes bytes within the wait, and when it does not, the job ends and says so.
void TestBluetoothPrinter::linkStallingMidPage()
{
    QFETCH(QString, printer);
    QFETCH(int, stalledLinkWaitMs);
    QFETCH(QString, error);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    if (printer == "slow")
        pty.pace(2048, 150);
    else
        pty.holdAfter(16 * 1024);
    pty.startReading();
    LogCapture log;
    BluetoothPrinter::Timing timing = quickTiming();
    timing.writeTimeoutMs = 100;
    timing.stalledLinkWaitMs = stalledLinkWaitMs;
    const BluetoothPrinter bt(device, 9600, timing);
    BluetoothPrinter::Outcome outcome = BluetoothPrinter::Outcome::NotSent;
    QFuture<QString> job = QtConcurrent::run(
        [&bt, &outcome] { return bt.runPrintJob("Print screening result", printLongPage, &outcome); });

    // However the test ends, the job ends before what it uses goes.
    const auto endJob = qScopeGuard([&] {
        pty.release();
        job.waitForFinished();
    });
    if (printer == "stops") {
        QVERIFY(QTest::qWaitFor([&log] { return log.contains("[SerialTransport] write select timeout"); },
                                30000));
        pty.release();
    }
    QVERIFY(QTest::qWaitFor([&job] { return job.isFinished(); }, 60000));
    QCOMPARE(job.result(), error);
    // The link did stall: writes ran out of time part-way.
    QVERIFY(log.contains(QtWarningMsg, "[SerialTransport] write select timeout"));
    pty.release();
    pty.pace(0, 0);

    const QByteArray page = longPageBytes();
    if (error.isEmpty()) {
        // One whole page, once: the job has ended, so everything it wrote is on the link.
        QCOMPARE(outcome, BluetoothPrinter::Outcome::Printed);
        QVERIFY(pty.waitForReceived(page.size(), 30000));
        const QByteArray got = pty.read(page.size());
        QCOMPARE(got.count("Line 0000 "), 1);
        QCOMPARE(got, page);
    } else {
        // What came out is the start of one page: nothing of it twice, nothing after the job ended.
        QCOMPARE(outcome, BluetoothPrinter::Outcome::StoppedPartWay);
        QVERIFY(log.contains(QtWarningMsg, "[BluetoothPrinter] The link took nothing for 300 ms"));
        QVERIFY(pty.waitForReceived(16 * 1024, 30000));
        const QByteArray got = pty.read(16 * 1024) + pty.readAll();
        QVERIFY2(got.size() >= 16 * 1024 && got.size() < page.size(),
                 qPrintable(QString::number(got.size())));
        QCOMPARE(got, page.left(got.size()));
    }
    QVERIFY(!log.contains("retry attempt"));
}

void TestBluetoothPrinter::stopEndsTheJobAtOnce_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("error");
    // The link stops taking the page after 16 kB: the job would wait a minute for it.
    QTest::newRow("stalled mid-page") << "stops mid-page" << int(BluetoothPrinter::Outcome::StoppedPartWay)
                                      << "Printing stopped part-way; the printout may be incomplete";
    // The link takes nothing at all: every command would wait out its write time, three times over.
    QTest::newRow("stalled from the start")
        << "takes nothing" << int(BluetoothPrinter::Outcome::NotSent) << "Print failed, please retry";
    // No device: the job pauses a minute before its second attempt.
    QTest::newRow("pause between attempts")
        << "missing" << int(BluetoothPrinter::Outcome::NotSent) << "Printer not connected";
}

// A stop ends a job that waits for its link at once: it is not sent again, and nothing of it reaches
// the link after its end (what the link had not taken is dropped).
void TestBluetoothPrinter::stopEndsTheJobAtOnce()
{
    QFETCH(QString, link);
    QFETCH(int, outcome);
    QFETCH(QString, error);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid());
    if (link != "missing")
        QVERIFY(pty.linkAs(root, device));
    if (link == "takes nothing")
        QCOMPARE(::tcflow(pty.slaveDescriptor(), TCOOFF), 0);
    else
        pty.holdAfter(16 * 1024);
    pty.startReading();
    LogCapture log;
    BluetoothPrinter::Timing timing = quickTiming();
    // Taking nothing, the job has fourteen writes of 3 s still before it after its first.
    timing.writeTimeoutMs = link == "takes nothing" ? 3000 : 100;
    timing.stalledLinkWaitMs = 60000;
    timing.retryPauseMs = 60000;
    const auto stop = std::make_shared<JobStop>();
    const BluetoothPrinter bt = BluetoothPrinter(device, 9600, timing).stoppedBy(stop);
    BluetoothPrinter::Outcome how = BluetoothPrinter::Outcome::Printed;
    QFuture<QString> job = QtConcurrent::run(
        [&bt, &how] { return bt.runPrintJob("Print screening result", printLongPage, &how); });
    const auto endJob = qScopeGuard([&] {
        stop->request();
        pty.release();
        ::tcflow(pty.slaveDescriptor(), TCOON);
        job.waitForFinished();
    });

    // The job waits: on its link, or before its next attempt.
    const QString waiting = link == "stops mid-page" ? QStringLiteral("The link stopped taking the page")
        : link == "takes nothing" ? QStringLiteral("[SerialTransport] write select timeout")
                                  : QStringLiteral("retry attempt 2");
    QVERIFY(QTest::qWaitFor([&] { return log.contains(waiting); }, 30000));
    QVERIFY(!job.isFinished());
    stop->request();
    QVERIFY(QTest::qWaitFor([&job] { return job.isFinished(); }, 30000));
    QCOMPARE(job.result(), error);
    QCOMPARE(int(how), outcome);
    QVERIFY(!log.contains("retry attempt 3"));
    QCOMPARE(log.count("[SerialTransport] Cannot open") + log.count("[SerialTransport] Device not found"),
             link == "missing" ? 1 : 0);

    if (link == "missing")
        return;
    // Once the link takes bytes again, what came out is the start of one page, and nothing of the
    // job follows: a line sent after it comes right after that start.
    pty.release();
    QCOMPARE(::tcflow(pty.slaveDescriptor(), TCOON), 0);
    QCOMPARE(::write(pty.slaveDescriptor(), "END\n", 4), ssize_t(4));
    QByteArray got;
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += pty.read(0, 0);
            return got.endsWith("END\n");
        },
        30000));
    got.chop(4);
    const QByteArray page = longPageBytes();
    QCOMPARE(got, page.left(got.size()));
    if (link == "stops mid-page")
        QVERIFY2(got.size() >= 16 * 1024 && got.size() < page.size(),
                 qPrintable(QString::number(got.size())));
    else
        QVERIFY(got.isEmpty());
}

void TestBluetoothPrinter::jobsRunOneAfterAnotherOnTheirPool()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    pty.startReading();
    FakeClock clock(clockTime());
    QThreadPool *pool = printJobPool();
    QVERIFY(pool != QThreadPool::globalInstance());
    QCOMPARE(pool->maxThreadCount(), 1);

    const BluetoothPrinter printer(device, 9600);
    const int pageSize = testPageBytes("2024-03-05 14:07:09").size();
    std::atomic<int> pages { 0 };
    std::atomic<int> running { 0 };
    std::atomic<int> overlap { 0 };
    std::atomic<int> notReceived { 0 };
    const auto job = [&] {
        if (running.fetch_add(1) > 0)
            overlap.fetch_add(1);
        const QString error = printer.printTestPage();
        const int printed = pages.fetch_add(1) + 1;
        running.fetch_sub(1);
        // The printer takes the page before the next job opens (and flushes) the link.
        if (!pty.waitForReceived(printed * pageSize))
            notReceived.fetch_add(1);
        return qMakePair(error, QThread::currentThread());
    };
    QFuture<QPair<QString, QThread *>> first = QtConcurrent::run(pool, job);
    QFuture<QPair<QString, QThread *>> second = QtConcurrent::run(pool, job);
    // Not waitForFinished(): it would run a job that has not started yet on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && second.isFinished(), 30000);
    QCOMPARE(first.result().first, QString());
    QCOMPARE(second.result().first, QString());
    QVERIFY(first.result().second != QThread::currentThread());
    QVERIFY(second.result().second != QThread::currentThread());
    QCOMPARE(overlap.load(), 0);
    QCOMPARE(notReceived.load(), 0);

    // Two whole pages, one after the other.
    const QByteArray page = testPageBytes("2024-03-05 14:07:09");
    QCOMPARE(pty.read(2 * page.size()), page + page);
}

QTEST_MAIN(TestBluetoothPrinter)
#include "tst_bluetoothprinter.moc"
