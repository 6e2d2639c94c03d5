// The IR LED controller on a temporary attribute tree (IR_ROTOR_SYSFS): the attribute writes of
// each operation in order (seen through inotify), range checks, reads, the waits, failing
// attributes, and a capture sequence against the IR rotor simulator (sim/ir-rotor).
#include "irledcontroller.h"
#include "rotorsimulator.h"
#include "scopedenv.h"
#include "stderrcapture.h"
#include "writewatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Tests share one IRLedController::instance(), whose folder comes from IR_ROTOR_SYSFS. The
// variable is set in initTestCase before any test calls instance(). Every test then sees the same
// temporary folder, which init() empties and seeds again.
class TestIRLedController : public QObject
{
    Q_OBJECT

private:
    // The attribute folder for every test; QTemporaryDir deletes it with its contents when the
    // test object is destroyed.
    QTemporaryDir m_root;
    // Only the two simulator tests start it; cleanup() stops it after every test, including one
    // that failed midway.
    RotorSimulator m_sim;

    QString attr(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }
    // Truncate replaces the whole content. A failing QVERIFY returns only from this helper, so the
    // test is marked failed but the caller goes on.
    void put(const char *name, const QByteArray &value)
    {
        QFile f(attr(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }
    // An unopenable file yields "<missing>", so a comparison against an expected value fails
    // visibly instead of matching empty content.
    QByteArray get(const char *name) const
    {
        QFile f(attr(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The simulator gets the same folder, so it writes the attributes the controller reads.
    void startSimulator(const QStringList &extra) { QVERIFY(m_sim.start(m_root.path(), extra)); }
    void stopSimulator() { m_sim.stop(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Set before the singleton is first used; the root() test checks that the instance took
        // this folder.
        qputenv("IR_ROTOR_SYSFS", QFile::encodeName(m_root.path()));
    }

    // Leftovers of the previous test go first: the /dev/full link, the "index" directory and any
    // files the simulator made. Each written attribute is then seeded with "x\n", so a final value
    // can only come from a write in the current test. The read-only attributes (armed, done,
    // strobe_*) are not seeded, and reads() and strobeWait() rely on them being absent.
    void init()
    {
        QDir dir(m_root.path());
        for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
            dir.remove(name);
        // Directories need removeRecursively; failingIndexSwitchesOff leaves one named "index".
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(dir.filePath(name)).removeRecursively();
        for (const char *name :
             { "enable", "mode", "index", "rot_hz", "direction", "reset", "arm", "frame_count" })
            put(name, "x\n");
    }

    void cleanup() { stopSimulator(); }

    void root()
    {
        QCOMPARE(QString::fromStdString(IRLedController::instance().root()), m_root.path());
        ScopedEnv deviceRoot("OCULANE_ROOT");
        // With OCULANE_ROOT unset, the next three checks see the plain host path.
        deviceRoot.unset();
        // An empty and a null argument both fall back to the default path. An explicit folder
        // comes back unchanged, with or without OCULANE_ROOT.
        QCOMPARE(IRLedController::rootFor(""), std::string("/sys/devices/platform/ir-rotor"));
        QCOMPARE(IRLedController::rootFor(nullptr), std::string("/sys/devices/platform/ir-rotor"));
        QCOMPARE(IRLedController::rootFor("/tmp/rotor"), std::string("/tmp/rotor"));

        // The driver's own folder is a device path: on a PC it lies in the device tree, never on
        // the host. A folder named by IR_ROTOR_SYSFS is taken as it is.
        qputenv("OCULANE_ROOT", "/srv/tree");
        QCOMPARE(IRLedController::rootFor(nullptr), std::string("/srv/tree/sys/devices/platform/ir-rotor"));
        QCOMPARE(IRLedController::rootFor(""), std::string("/srv/tree/sys/devices/platform/ir-rotor"));
        QCOMPARE(IRLedController::rootFor("/tmp/rotor"), std::string("/tmp/rotor"));
    }

    // Each row gives an operation, the attribute names in the order the watch saw them written,
    // and the values left afterwards.
    void writesInOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("finalValues"); // name=value
        // enable appears twice: first written by disable(), then by enableSyncSingle() after mode,
        // which leaves it at 1.
        QTest::newRow("capture preparation")
            << "capture" << QStringList { "enable", "frame_count", "mode", "enable" }
            << QStringList { "enable=1", "mode=sync_single", "frame_count=90" };
        // holdIndex switches enable around the mode and rot_hz writes and sets index only once the
        // LEDs are on again.
        QTest::newRow("holdIndex(3)")
            << "hold" << QStringList { "enable", "mode", "rot_hz", "enable", "index" }
            << QStringList { "enable=1", "mode=spin3", "rot_hz=0", "index=3" };
        QTest::newRow("syncSingleAt(5)") << "syncAt" << QStringList { "enable", "mode", "enable", "index" }
                                         << QStringList { "enable=1", "mode=sync_single", "index=5" };
        // Unlike syncSingleAt, reset and index are written before enable is turned back on.
        QTest::newRow("syncSingleResetAt(2)")
            << "syncReset" << QStringList { "enable", "mode", "reset", "index", "enable" }
            << QStringList { "enable=1", "mode=sync_single", "reset=1", "index=2" };
        QTest::newRow("startRotation(4, ccw)")
            << "rotate" << QStringList { "enable", "mode", "direction", "rot_hz", "enable" }
            << QStringList { "enable=1", "mode=spin3", "direction=ccw", "rot_hz=4" };
        QTest::newRow("arm") << "arm" << QStringList { "arm" } << QStringList { "arm=1" };
        // setFrameCount(1) must return true for ok to hold, and the final 1000 shows that the
        // second write landed; 1 and 1000 are the accepted bounds.
        QTest::newRow("frame count 1 and 1000")
            << "frameBounds" << QStringList { "frame_count" } << QStringList { "frame_count=1000" };
    }

    void writesInOrder()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, finalValues);
        IRLedController &c = IRLedController::instance();
        // Created just before the operation, so only that operation's writes are listed.
        WriteWatch watch(m_root.path());
        // ok starts false, so a row whose operation matches no branch fails the QVERIFY.
        bool ok = false;
        if (operation == "capture")
            ok = c.disable() && c.setFrameCount(90) && c.enableSyncSingle();
        else if (operation == "hold")
            ok = c.holdIndex(3);
        else if (operation == "syncAt")
            ok = c.syncSingleAt(5);
        else if (operation == "syncReset")
            ok = c.syncSingleResetAt(2);
        else if (operation == "rotate")
            ok = c.startRotation(4, true);
        else if (operation == "arm")
            ok = c.arm();
        else if (operation == "frameBounds")
            ok = c.setFrameCount(1) && c.setFrameCount(1000);
        QVERIFY(ok);
        QCOMPARE(watch.names(), writes);
        for (const QString &pair : finalValues) {
            // A value is expected with a trailing newline: "frame_count=90" requires the file to
            // hold "90\n".
            const QStringList kv = pair.split('=');
            QCOMPARE(get(kv[0].toLatin1().constData()), kv[1].toLatin1() + "\n");
        }
    }

    // The limits tested: frame_count 1..1000, index 0..17, rotation frequency above 0, rot_hz 0 or
    // more; each row sits one step outside.
    void rangeErrorsWriteNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("frame count 0") << "frame0"
                                       << "[IRLedController] frame_count out of range: 0";
        QTest::newRow("frame count 1001") << "frame1001"
                                          << "[IRLedController] frame_count out of range: 1001";
        QTest::newRow("index 18") << "index18"
                                  << "[IRLedController] index out of range (expected 0..17, got 18)";
        QTest::newRow("index -1") << "index-1"
                                  << "[IRLedController] index out of range (expected 0..17, got -1)";
        QTest::newRow("rotation 0") << "rotate0"
                                    << "[IRLedController] rotation frequency must be positive (got 0)";
        QTest::newRow("rot_hz -1") << "hz-1"
                                   << "[IRLedController] rot_hz must be >= 0 (got -1)";
    }

    // A rejected value must be caught before any file is opened: exactly one stderr line and no
    // write seen by the watch.
    void rangeErrorsWriteNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        IRLedController &c = IRLedController::instance();
        StderrCapture err;
        WriteWatch watch(m_root.path());
        // ok starts true here, so an unmatched operation fails QVERIFY(!ok).
        bool ok = true;
        if (operation == "frame0")
            ok = c.setFrameCount(0);
        else if (operation == "frame1001")
            ok = c.setFrameCount(1001);
        else if (operation == "index18")
            ok = c.setIndex(18);
        else if (operation == "index-1")
            ok = c.setIndex(-1);
        else if (operation == "rotate0")
            ok = c.startRotation(0, false);
        else if (operation == "hz-1")
            ok = c.setRotHz(-1);
        QVERIFY(!ok);
        QCOMPARE(err.lines(), QStringList { message });
        QCOMPARE(watch.names(), QStringList());
    }

    void reads()
    {
        IRLedController &c = IRLedController::instance();
        StderrCapture err;
        // Only "1" counts as armed; "2" reads as not armed.
        put("armed", "2\n");
        QVERIFY(!c.isArmed());
        put("armed", "1\n");
        QVERIFY(c.isArmed());
        // "done" is never seeded by init(), so the first read fails to open and logs the full
        // path.
        QVERIFY(!c.isDone()); // missing
        QVERIFY(
            err.contains(QStringLiteral("[IRLedController] failed to open %1 for read").arg(attr("done"))));
        put("done", "1\n");
        QVERIFY(c.isDone());
        // 2^40 does not fit in 32 bits, so strobeCount must keep the full 64-bit value.
        put("strobe_count", "1099511627776\n");
        QCOMPARE(c.strobeCount(), uint64_t(1099511627776ull));
        // An unparsable value yields -1 plus a read-error line; a later valid value reads normally
        // again.
        put("strobe_elapsed_us", "garbage\n");
        QCOMPARE(c.strobeElapsedUs(), -1);
        QVERIFY(err.contains(
            QStringLiteral("[IRLedController] read error on %1").arg(attr("strobe_elapsed_us"))));
        put("strobe_elapsed_us", "1234\n");
        QCOMPARE(c.strobeElapsedUs(), 1234);
    }

    // 1999 counts as an edge and 2000 does not, so an edge needs strobe_elapsed_us below 2000. The
    // unreadable row writes no file, and the logged last value is -1.
    void strobeWait_data()
    {
        QTest::addColumn<QByteArray>("elapsed");
        QTest::addColumn<bool>("edge");
        QTest::addColumn<QString>("message");
        QTest::newRow("1999 is an edge") << QByteArray("1999\n") << true << QString();
        QTest::newRow("2000 is not") << QByteArray(
            "2000\n") << false << "[IRLedController] waitForStrobeEdge: TIMEOUT, last strobe_elapsed=2000us";
        QTest::newRow("unreadable")
            << QByteArray() << false
            << "[IRLedController] waitForStrobeEdge: TIMEOUT, last strobe_elapsed=-1us";
    }

    void strobeWait()
    {
        QFETCH(QByteArray, elapsed);
        QFETCH(bool, edge);
        QFETCH(QString, message);
        if (!elapsed.isEmpty())
            put("strobe_elapsed_us", elapsed);
        StderrCapture err;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(IRLedController::instance().waitForStrobeEdge(50), edge);
        if (!edge) {
            // A timed-out wait must have spent more than its 50 ms limit before returning false.
            QVERIFY(timer.elapsed() >= 51);
            // The time-out line is the last one written and carries the last value read.
            QCOMPARE(err.lines().last(), message);
        }
        // A zero time-out still polls once.
        put("armed", "0\n");
        QVERIFY(IRLedController::instance().waitWhileArmed(0));
        put("done", "0\n");
        QVERIFY(!IRLedController::instance().waitDone(0));
    }

    void failingEnableSwitchesOffAgain()
    {
        QFile::remove(attr("enable"));
        // Every write to /dev/full fails, so setting enable to 1 fails. The controller then tries
        // to write 0, which fails as well.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), attr("enable")));
        StderrCapture err;
        QVERIFY(!IRLedController::instance().enableSyncSingle());
        const QString prefix = QStringLiteral("[IRLedController] write error on %1 ").arg(attr("enable"));
        // Exactly these two lines, in this order: the failed on-switch, then the failed
        // off-switch.
        QCOMPARE(err.lines(), (QStringList { prefix + "(value=1)", prefix + "(value=0)" }));
    }

    void failingIndexSwitchesOff()
    {
        QFile::remove(attr("index"));
        // A directory named "index" cannot be opened as a file for writing, so only holdIndex's
        // final step fails.
        QVERIFY(QDir(m_root.path()).mkdir("index"));
        StderrCapture err;
        WriteWatch watch(m_root.path());
        QVERIFY(!IRLedController::instance().holdIndex(3));
        // The four earlier writes happen; no event for index is listed.
        QCOMPARE(watch.names(), (QStringList { "enable", "mode", "rot_hz", "enable" }));
        // After the index step fails, enable is written back to "0\n", so the LEDs are not left
        // on.
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QVERIFY(err.contains(QStringLiteral("[IRLedController] failed to open %1").arg(attr("index"))));
        // syncSingleAt fails at the same step and also leaves enable at 0.
        QVERIFY(!IRLedController::instance().syncSingleAt(3));
        QCOMPARE(get("enable"), QByteArray("0\n"));
    }

    void captureSequenceAgainstSimulator()
    {
        startSimulator({});
        IRLedController &c = IRLedController::instance();
        // The simulator needs time to come up; configuring starts only once it has counted
        // strobes.
        QTRY_VERIFY_WITH_TIMEOUT(c.strobeCount() > 0, 20000);
        QVERIFY(c.disable());
        QVERIFY(c.setFrameCount(3));
        QVERIFY(c.enableSyncSingle());
        // Generous bound: the simulator may be starved on a loaded machine.
        QVERIFY(c.waitForStrobeEdge(5000));
        const int elapsed = c.strobeElapsedUs();
        QVERIFY(elapsed >= 0 && elapsed < 16667);
        // Order matters: arm, then wait for done, then wait until armed clears, and only then
        // switch off.
        QVERIFY(c.arm());
        QVERIFY(c.waitDone(20000));
        QVERIFY(c.waitWhileArmed(20000));
        QVERIFY(c.disable());
    }

    void strobeTimeoutAgainstSimulator()
    {
        // Without strobes, strobe_elapsed_us only grows and strobe_count stays 0.
        startSimulator({ "--no-strobe" });
        IRLedController &c = IRLedController::instance();
        // Waits until elapsed is past the 2000 µs edge limit, so the 50 ms wait below cannot see
        // an edge.
        QTRY_VERIFY_WITH_TIMEOUT(c.strobeElapsedUs() > 2000, 20000);
        StderrCapture err;
        QVERIFY(!c.waitForStrobeEdge(50));
        QVERIFY(err.contains("[IRLedController] waitForStrobeEdge: TIMEOUT, last strobe_elapsed="));
        QCOMPARE(c.strobeCount(), uint64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestIRLedController)
#include "tst_irledcontroller.moc"
