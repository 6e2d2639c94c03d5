// BluetoothPrinterService with the bluetoothctl and rfcomm stand-ins: a bind stores the address and
// is checked with keep-alive prints on the stand-in printer's pseudo-terminal; a failed check, a
// failed bind and its cool-down, a refused second bind, print jobs one after the other, a print beside
// the connection test, the service's end stopping a job or a connection test on a link that takes
// nothing.
// BtLinkWarmer on a pseudo-terminal: holding, pause and resume, back-off, a dropped link.
#include "appconfig.h"
#include "bluetoothprinterservice.h"
#include "btlinkwarmer.h"
#include "btprintermanager.h"
#include "btscanstandin.h"
#include "fakeclock.h"
#include "immutablefile.h"
#include "logcapture.h"
#include "printjobpool.h"
#include "ptypair.h"
#include "rfcommpeer.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString pos58 = QStringLiteral("66:22:5A:10:0E:58");
const QByteArray keepAlive("\x1B\x40\x1B\x74\x00\x1B\x61\x00\x1B\x45\x00\x0A\x1B\x64\x01", 15);

BluetoothPrinter::Timing quickTiming()
{
    BluetoothPrinter::Timing t;
    t.writeTimeoutMs = 500;
    t.retryPauseMs = 0;
    t.settleMs = 0;
    return t;
}

struct Fixture
{
    explicit Fixture(const BluetoothPrinter::Timing &printerTiming = quickTiming(),
                     const QList<int> &connectionTestWaitsMs = { 50, 0, 0 })
        : config(nullptr, dir.path() + QStringLiteral("/config.ini"))
    {
        BluetoothPrinterService::Timing t;
        t.connectionTestWaitsMs = connectionTestWaitsMs;
        t.monotonicMs = [this] { return now.load(); };
        service.reset(new BluetoothPrinterService(
            &config, BluetoothPrinter(QStringLiteral("/dev/rfcomm0"), 9600, printerTiming), t));
        BtPrinterManager::Timing m;
        m.commandDelayMs = 20;
        // The stand-in programs end by themselves; a busy machine must not see them killed.
        m.scanExitKillMs = 30000;
        m.pairKillMs = 30000;
        m.rfcommKillMs = 30000;
        service->manager()->setTiming(m);
    }
    QByteArray printed() const { return root.read(QStringLiteral("/calls/rfcomm0.out")); }
    QString savedBtId() const
    {
        return QSettings(dir.path() + QStringLiteral("/config.ini"), QSettings::IniFormat)
            .value(QStringLiteral("printer/bt_id"))
            .toString();
    }

    TempDeviceRoot root;
    // Declared after the root: the printer end a bind started goes before the tree does.
    RfcommPeerGuard printerEnd { root };
    QTemporaryDir dir;
    AppConfig config;
    std::atomic<qint64> now { 100000 };
    std::unique_ptr<BluetoothPrinterService> service;
};

} // namespace

class TestBluetoothPrinterService : public QObject
{
    Q_OBJECT
private slots:
    void bindStoresTheAddressAndTestsTheLink();
    void failedConnectionTest();
    void connectionTestSendsOneLineToASlowPrinter();
    void failedBindAndCooldown();
    void bindThatCannotBeSavedFails_data();
    void bindThatCannotBeSavedFails();
    void refusedSecondBindLeavesTheFirstAlone();
    void printJobsOneAfterAnother();
    void printBesideTheConnectionTest();
    void endStopsWorkOnAStalledLink_data();
    void endStopsWorkOnAStalledLink();
    void printWithoutBinding();
    void scanForwardsTheFilteredList();
    void warmerHoldsPausesAndResumes();
    void warmerBacksOff();
    void warmerReopensADroppedLink();
};

void TestBluetoothPrinterService::bindStoresTheAddressAndTestsTheLink()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    QSignalSpy bound(f.service.get(), &BluetoothPrinterService::bindFinished);
    QSignalSpy errors(f.service.get(), &BluetoothPrinterService::errorOccurred);
    QString savedAtSignal;
    connect(f.service.get(), &BluetoothPrinterService::bindFinished, this,
            [&] { savedAtSignal = f.savedBtId(); });
    f.service->bindDevice(QStringLiteral("66:22:5a:10:0e:58"), 1);
    QVERIFY(f.service->isBindInProgress());
    QCOMPARE(f.service->lastBindMac(), QStringLiteral("66:22:5a:10:0e:58"));
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), 1, 20000);
    QCOMPARE(bound.at(0), QList<QVariant>({ true, pos58, 1, QString() }));
    QCOMPARE(savedAtSignal, pos58);
    QCOMPARE(f.config.btId, pos58);
    // The connection test prints one keep-alive line; the bind counts as running until it has.
    QVERIFY(f.service->isBindInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->isBindInProgress(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(f.printed(), keepAlive, 10000);
    QCOMPARE(errors.count(), 0);
    QVERIFY(f.service->isBindBusy());
    f.now += 2000;
    QVERIFY(!f.service->isBindBusy());
    QVERIFY(f.printerEnd.end());
}

void TestBluetoothPrinterService::failedConnectionTest()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    LogCapture log;
    QSignalSpy bound(f.service.get(), &BluetoothPrinterService::bindFinished);
    QSignalSpy errors(f.service.get(), &BluetoothPrinterService::errorOccurred);
    // The printer goes away right after the binding: every keep-alive attempt fails.
    connect(f.service.get(), &BluetoothPrinterService::bindFinished, this,
            [&] { QFile::remove(f.root.path(QStringLiteral("/dev/rfcomm0"))); });
    f.service->bindDevice(pos58, 1);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.at(0).at(0).toBool(), true);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Connection test failed"));
    QCOMPARE(log.count(QStringLiteral("[Bluetooth] Connection test failed on attempt")), 3);
    QVERIFY(!f.service->isBindInProgress());
    QCOMPARE(f.savedBtId(), pos58);
    QVERIFY(f.printerEnd.end());
}

// The bound printer takes the keep-alive line but its link does not empty in time: the line may still
// come out, so the test sends no second one (nor does the job try again) and reports that it could
// not confirm the printer.
void TestBluetoothPrinterService::connectionTestSendsOneLineToASlowPrinter()
{
    BluetoothPrinter::Timing timing = quickTiming();
    auto clock = std::make_shared<std::atomic<qint64>>(0);
    timing.monotonicMs = [clock] { return clock->fetch_add(250); };
    timing.outputQueued = [](int) { return 96; };
    Fixture f(timing);
    QVERIFY(f.root.isValid());
    LogCapture log;
    QSignalSpy bound(f.service.get(), &BluetoothPrinterService::bindFinished);
    QSignalSpy errors(f.service.get(), &BluetoothPrinterService::errorOccurred);
    f.service->bindDevice(pos58, 1);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.at(0).at(0).toBool(), true);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Connection test failed"));
    QVERIFY(!f.service->isBindInProgress());
    QCOMPARE(log.count(QStringLiteral("[Bluetooth] Connection test attempt")), 1);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[Bluetooth] Connection test failed on attempt 1 - error: "
                                        "Sent to the printer; it may still be printing")));
    QVERIFY(
        log.contains(QStringLiteral("[Bluetooth] The keep-alive line reached the link; no further attempt")));
    QVERIFY(!log.contains(QStringLiteral("retry attempt")));
    QTRY_COMPARE_WITH_TIMEOUT(f.printed(), keepAlive, 10000);
    QVERIFY(f.printerEnd.end());
}

void TestBluetoothPrinterService::failedBindAndCooldown()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    QVERIFY(f.root.write(QStringLiteral("/bt/pair"), "fail\n"));
    f.config.btId = QStringLiteral("11:22:33:44:55:66");
    f.config.savePrinter();
    QSignalSpy bound(f.service.get(), &BluetoothPrinterService::bindFinished);
    QCOMPARE(f.service->msSinceBindEnded(), qint64(-1));
    QVERIFY(!f.service->isBindBusy());
    f.service->bindDevice(pos58, 1);
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), 1, 20000);
    QCOMPARE(bound.at(0), QList<QVariant>({ false, pos58, 1, QStringLiteral("Pairing failed") }));
    QVERIFY(!f.service->isBindInProgress());
    QCOMPARE(f.savedBtId(), QStringLiteral("11:22:33:44:55:66"));
    f.now += 1000;
    QVERIFY(f.service->isBindBusy());
    f.now += 1500;
    QVERIFY(!f.service->isBindBusy());
}

void TestBluetoothPrinterService::bindThatCannotBeSavedFails_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("bound");
    // Another printer would be bound only until the next start, when the one before it is back:
    // the bind says so and keeps the printer before it.
    QTest::newRow("another printer") << QStringLiteral("11:22:33:44:55:66") << false;
    // The printer the settings already hold (the start's own bind) needs no write.
    QTest::newRow("the stored printer") << pos58 << true;
}

void TestBluetoothPrinterService::bindThatCannotBeSavedFails()
{
    QFETCH(QString, stored);
    QFETCH(bool, bound);
    Fixture f;
    QVERIFY(f.root.isValid());
    f.config.btId = stored;
    QVERIFY(f.config.savePrinter());
    const QString path = f.dir.path() + QStringLiteral("/config.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const ImmutableFile locked(path);
    if (!locked.isSet())
        QSKIP("the file system has no immutable files");

    QSignalSpy finished(f.service.get(), &BluetoothPrinterService::bindFinished);
    f.service->bindDevice(QStringLiteral("66:22:5a:10:0e:58"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toBool(), bound);
    QCOMPARE(finished.at(0).at(1).toString(), pos58);
    if (bound) {
        QCOMPARE(finished.at(0).at(3).toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!f.service->isBindInProgress(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.printed(), keepAlive, 10000);
    } else {
        QCOMPARE(
            finished.at(0).at(3).toString(),
            QStringLiteral(
                "The printer could not be saved in the settings. The previous printer stays in effect."));
        QVERIFY(!f.service->isBindInProgress());
    }
    QCOMPARE(f.config.btId, stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(f.printerEnd.end());
}

void TestBluetoothPrinterService::refusedSecondBindLeavesTheFirstAlone()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    QSignalSpy bound(f.service.get(), &BluetoothPrinterService::bindFinished);
    f.service->bindDevice(pos58, 1);
    f.service->bindDevice(QStringLiteral("AA:BB:CC:DD:EE:FF"), 1);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.at(0),
             QList<QVariant>({ false, "AA:BB:CC:DD:EE:FF", 1, QStringLiteral("Please wait...") }));
    QVERIFY(f.service->isBindInProgress());
    QCOMPARE(f.service->lastBindMac(), pos58);
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), 2, 20000);
    QCOMPARE(bound.at(1).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->isBindInProgress(), 20000);
    QVERIFY(f.printerEnd.end());
}

void TestBluetoothPrinterService::printJobsOneAfterAnother()
{
    Fixture f;
    PtyPair pty;
    QVERIFY(f.root.isValid() && pty.isValid() && pty.linkAs(f.root, QStringLiteral("/dev/rfcomm0")));
    pty.startReading();
    QSignalSpy printed(f.service.get(), &BluetoothPrinterService::printFinished);
    f.service->printTestPage();
    f.service->printTestPage();
    QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 2, 30000);
    for (const QList<QVariant> &args : printed)
        QCOMPARE(args, QList<QVariant>({ true, QStringLiteral("Print completed") }));
    // The second job's opening discards what the pseudo-terminal still held of the first (a real
    // link drains first); the last page arrives whole.
    const QByteArray bytes = pty.read(94, 20000);
    QVERIFY(bytes.size() >= 94);
    QVERIFY(bytes.endsWith(QByteArray("\x1B\x64\x04\x1D\x56\x00", 6)));
    QVERIFY(bytes.right(94).startsWith(QByteArray("\x1B\x40\x1B\x74\x00", 5)));
}

// A print pressed while the connection test after a binding runs: the two jobs run on different pool
// threads, and the link carries one at a time, so the printer gets the page and the keep-alive line
// each whole, one after the other. The printer is slow to take the set-up of whichever job comes
// first: its drain goes on until the connection test's attempt has begun, and a while after, so
// that a job that did not wait for the other would write into the middle of it (or discard its
// bytes with its opening).
void TestBluetoothPrinterService::printBesideTheConnectionTest()
{
    FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    LogCapture log;
    PtyPair pty;
    QVERIFY(pty.isValid());
    std::atomic<int> looks { 0 };
    std::atomic<int> looksSinceTestBegan { 0 };
    BluetoothPrinter::Timing timing = quickTiming();
    // Never reached by a drain that ends as it should; the slow drain below stays well inside it.
    timing.flushTimeoutMs = 30000;
    timing.outputQueued = [&](int) {
        const bool testBegan = log.contains(QStringLiteral("[Bluetooth] Connection test attempt 1 of 1"));
        const bool slow = looks.fetch_add(1) < 2000 && (!testBegan || looksSinceTestBegan.fetch_add(1) < 40);
        return slow || pty.holdsUnread() ? 1 : 0;
    };
    Fixture f(timing, { 0 });
    QVERIFY(f.root.isValid());
    QSignalSpy printed(f.service.get(), &BluetoothPrinterService::printFinished);
    QSignalSpy errors(f.service.get(), &BluetoothPrinterService::errorOccurred);
    // Emitted right before the connection test starts: the print goes with it, on this printer.
    connect(f.service.get(), &BluetoothPrinterService::bindFinished, this, [&](bool ok) {
        if (!ok || !pty.linkAs(f.root, QStringLiteral("/dev/rfcomm0")))
            return;
        pty.startReading();
        f.service->printTestPage();
    });
    f.service->bindDevice(pos58, 1);
    QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 30000);
    QCOMPARE(printed.at(0), QList<QVariant>({ true, QStringLiteral("Print completed") }));
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->isBindInProgress(), 30000);
    QCOMPARE(errors.count(), 0);
    QVERIFY(looksSinceTestBegan.load() > 40);

    const QByteArray page = QByteArray("\x1B\x40\x1B\x74\x00\x1B\x61\x00\x1B\x45\x00", 11)
        + "Bluetooth Test Page...\n\n\n        OCULANE\n           2026-03-04 05:06:07\n\n\n\n\n\n"
        + QByteArray("\x1B\x64\x04\x1D\x56\x00", 6);
    const QByteArray bytes = pty.read(page.size() + keepAlive.size(), 10000);
    if (bytes != page + keepAlive)
        QCOMPARE(bytes.toHex(' '), (keepAlive + page).toHex(' '));
    QVERIFY(f.printerEnd.end());
}

void TestBluetoothPrinterService::endStopsWorkOnAStalledLink_data()
{
    QTest::addColumn<bool>("bind");
    // The keep-alive line after a binding, on a printer end that takes nothing (sim/rfcomm-pty).
    QTest::newRow("connection test") << true;
    QTest::newRow("print job") << false;
}

// On a link that takes nothing, a job has fifteen writes of 3 s before it (three attempts of five
// commands): the service's end stops it at once, and its pool is free again.
void TestBluetoothPrinterService::endStopsWorkOnAStalledLink()
{
    QFETCH(bool, bind);
    BluetoothPrinter::Timing timing = quickTiming();
    timing.writeTimeoutMs = 3000;
    Fixture f(timing);
    QVERIFY(f.root.isValid());
    PtyPair pty;
    if (bind) {
        QVERIFY(f.root.write(QStringLiteral("/bt/link"), "stalled\n"));
        f.service->bindDevice(pos58, 1);
    } else {
        QVERIFY(pty.isValid() && pty.linkAs(f.root, QStringLiteral("/dev/rfcomm0")));
        QCOMPARE(::tcflow(pty.slaveDescriptor(), TCOOFF), 0);
        f.service->printTestPage();
    }
    QThreadPool *pool = bind ? QThreadPool::globalInstance() : printJobPool();
    LogCapture log;
    QSignalSpy printed(f.service.get(), &BluetoothPrinterService::printFinished);
    QVERIFY(QTest::qWaitFor([&] { return log.contains("[SerialTransport] write select timeout"); }, 30000));
    QVERIFY(!pool->waitForDone(0));
    f.service.reset();
    QVERIFY(pool->waitForDone(30000));
    QVERIFY(log.contains("[SerialTransport] Stopped on request while waiting for the link"));
    QVERIFY(!log.contains("retry attempt"));
    QCoreApplication::processEvents();
    QCOMPARE(printed.count(), 0);
    if (!bind) {
        // Once the link takes bytes again, nothing of the job comes before a line sent now.
        QCOMPARE(::tcflow(pty.slaveDescriptor(), TCOON), 0);
        QCOMPARE(::write(pty.slaveDescriptor(), "END\n", 4), ssize_t(4));
        QCOMPARE(pty.read(4, 10000), QByteArray("END\n"));
    }
}

void TestBluetoothPrinterService::printWithoutBinding()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    QSignalSpy printed(f.service.get(), &BluetoothPrinterService::printFinished);
    BluetoothPrinter::ScreeningPayload payload;
    payload.personName = QStringLiteral("Ana");
    f.service->printScreeningResult(payload);
    QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 20000);
    QCOMPARE(printed.at(0), QList<QVariant>({ false, QStringLiteral("Printer not connected") }));
}

void TestBluetoothPrinterService::scanForwardsTheFilteredList()
{
    Fixture f;
    QVERIFY(f.root.isValid());
    QSignalSpy found(f.service.get(), &BluetoothPrinterService::scanFinished);
    QSignalSpy stopped(f.service.get(), &BluetoothPrinterService::scanStopped);
    LogCapture log;
    f.service->startScan(heldScanMs);
    QVERIFY(f.service->isScanning());
    QVERIFY(endScanOnceSeen(f.service->manager(), log, { QStringLiteral("66:22:5A:10:0E:58") }));
    QCOMPARE(found.count(), 1);
    QCOMPARE(f.service->lastDevices().size(), 1);
    QCOMPARE(f.service->lastDevices().at(0).name, QStringLiteral("POS-58"));
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
}

void TestBluetoothPrinterService::warmerHoldsPausesAndResumes()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, QStringLiteral("/dev/rfcomm0")));
    LogCapture log;
    BtLinkWarmer::Timing t;
    t.pollMs = 20;
    BtLinkWarmer warmer(nullptr, QStringLiteral("/dev/rfcomm0"), t);
    QVERIFY(!warmer.isHolding());
    warmer.enable();
    warmer.enable();
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 10000);
    QCOMPARE(log.count(QStringLiteral("[BtLinkWarmer] holding fd, warming link")), 1);

    warmer.pause();
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.isHolding(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[BtLinkWarmer] released fd")), 10000);
    warmer.resume();
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 10000);

    // Disabled while paused: a later enable waits for resume.
    warmer.pause();
    warmer.disable();
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.isHolding(), 10000);
    QVERIFY(warmer.isPaused());
    warmer.enable();
    const int holds = log.count(QStringLiteral("holding fd"));
    warmer.resume();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("holding fd")), holds + 1, 10000);
    // The warmer never writes to the printer.
    QCOMPARE(pty.readAll(100, 300), QByteArray());
}

void TestBluetoothPrinterService::warmerBacksOff()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    LogCapture log;
    BtLinkWarmer::Timing t;
    t.firstBackoffMs = 5;
    t.maxBackoffMs = 40;
    BtLinkWarmer warmer(nullptr, QStringLiteral("/dev/rfcomm0"), t);
    warmer.enable();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[BtLinkWarmer] open failed")) >= 6, 10000);
    QStringList waits;
    for (const QString &line : log.texts())
        if (line.contains(QLatin1String("[BtLinkWarmer] open failed")))
            waits << line.section(QStringLiteral("backoff "), 1);
    QCOMPARE(waits.mid(0, 6), QStringList({ "5 ms", "10 ms", "20 ms", "40 ms", "40 ms", "40 ms" }));
}

void TestBluetoothPrinterService::warmerReopensADroppedLink()
{
    TempDeviceRoot root;
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(root.isValid() && pty->isValid() && pty->linkAs(root, QStringLiteral("/dev/rfcomm0")));
    LogCapture log;
    BtLinkWarmer::Timing t;
    t.pollMs = 20;
    t.firstBackoffMs = 20;
    BtLinkWarmer warmer(nullptr, QStringLiteral("/dev/rfcomm0"), t);
    warmer.enable();
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 10000);
    pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[BtLinkWarmer] link dropped (revents=")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.isHolding(), 10000);

    // A new binding: the link is held again.
    PtyPair second;
    QFile::remove(root.path(QStringLiteral("/dev/rfcomm0")));
    QVERIFY(second.isValid() && second.linkAs(root, QStringLiteral("/dev/rfcomm0")));
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 10000);
}

QTEST_GUILESS_MAIN(TestBluetoothPrinterService)
#include "tst_bluetoothprinterservice.moc"
