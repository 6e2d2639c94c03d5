// BtPrinterManager against the bluetoothctl and rfcomm stand-ins (sim/bluetoothctl, sim/rfcomm):
// the scan and its name filter, the bound on a scan program that does not end, pairing answers,
// the rfcomm steps (also with a printer end started ahead), refused and malformed requests.
#include "btprintermanager.h"
#include "btscanstandin.h"
#include "exechold.h"
#include "logcapture.h"
#include "rfcommpeer.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The upper-case, colon-separated form that bindFinished reports after normalising:
// bindNormalisesTheAddress passes "  66:22:5a:10:0e:58 " and expects exactly this string back.
const QString pos58 = QStringLiteral("66:22:5A:10:0E:58");

// The step of a bind or a scan that a test makes hang.
enum class Hang { Nothing, ScanExit, Pairing, Rfcomm };

// Short delays. Every program gets far more time than it needs even on a busy machine, except the
// one step whose hang is the point of the test, which is then killed quickly: a scan program told to
// exit after 0.3 s, a pairing or an rfcomm run after 1.5 s. (The release and the bind are both rfcomm
// runs with one limit; a release killed early leads on to the bind all the same.)
BtPrinterManager::Timing quick(Hang hang = Hang::Nothing)
{
    BtPrinterManager::Timing t;
    t.commandDelayMs = 20;
    // Only the limit named by hang is shortened. For example, quick(Hang::Pairing) gives scan exit
    // 30000, pairing 1500 and rfcomm 30000, so only a pairing that never answers is killed within
    // the test's wait.
    t.scanExitKillMs = hang == Hang::ScanExit ? 300 : 30000;
    t.pairKillMs = hang == Hang::Pairing ? 1500 : 30000;
    t.rfcommKillMs = hang == Hang::Rfcomm ? 1500 : 30000;
    return t;
}

// Keeps the order in which the manager emitted the devices, so the QCOMPARE on names also checks
// their order.
QStringList names(const QList<BtDevice> &devices)
{
    QStringList out;
    for (const BtDevice &d : devices)
        out << d.name;
    return out;
}

// The bluetoothctl commands that the stand-in received (without the start lines).
QStringList commands(const TempDeviceRoot &root)
{
    // bluetoothctl calls are recorded as lines, and only those starting with "< " are commands
    // sent to the program. The prefix is cut off, so "< scan on" becomes "scan on", and every
    // other line is dropped.
    QStringList out;
    for (const QString &line : root.calls(QStringLiteral("bluetoothctl")))
        if (line.startsWith(QLatin1String("< ")))
            out << line.mid(2);
    return out;
}

// The addresses of a devices file of the stand-in.
QStringList addressesOf(const QByteArray &devices)
{
    // Splitting on '\n' leaves an empty piece after the last newline, which the trimmed check
    // skips. The first space-separated field of each remaining line is the address:
    // "66:22:5A:10:0E:58 -58 POS-58" gives "66:22:5A:10:0E:58", and an empty file gives an empty
    // list.
    QStringList out;
    for (const QByteArray &line : devices.split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromLatin1(line.split(' ').first());
    return out;
}

} // namespace

// Each test makes its own TempDeviceRoot and manager as locals, so recorded calls and written mode
// files do not carry over from one test or data row to the next.
class TestBtPrinterManager : public QObject
{
    Q_OBJECT
private slots:
    void scanFiltersByName_data();
    void scanFiltersByName();
    void scanEndsAfterItsDuration();
    void scanOfAProgramThatEndsEarly();
    void scanProgramThatIgnoresExitIsKilled();
    void scanProgramMissing();
    void secondStartWindsTheScanDown();
    void stripsEscapes();
    void pairingAnswers_data();
    void pairingAnswers();
    void bindNormalisesTheAddress();
    void malformedAddressesReachNoProgram_data();
    void malformedAddressesReachNoProgram();
    void secondBindIsRefusedAndTheFirstGoesOn();
    void rfcommFailures_data();
    void rfcommFailures();
    void bindDuringScanEndsTheScanQuietly();
    void printerEndStartedAheadTakesTheBindAtOnce();
};

void TestBtPrinterManager::scanFiltersByName_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("POS-58 and a headset")
        << QByteArray("66:22:5A:10:0E:58 -58 POS-58\n4C:87:5D:21:9A:03 -71 Headset\n")
        << QStringList { "POS-58" };
    // Each kept name contains "pos" or "printer" in some case, while Headset and Speaker contain
    // neither and are dropped. The expected order Position, pos, Thermal PRINTER follows the
    // addresses AA, BB, CC, not the order of the file.
    QTest::newRow("any case, substring, address order")
        << QByteArray("CC:00:00:00:00:03 -40 Thermal PRINTER\nAA:00:00:00:00:01 -90 Position\n"
                      "BB:00:00:00:00:02 -50 pos\nDD:00:00:00:00:04 -30 Speaker\n")
        << QStringList { "Position", "pos", "Thermal PRINTER" };
    // An empty devices file still gives exactly one scanResultReady, carrying an empty list.
    QTest::newRow("nothing near") << QByteArray() << QStringList();
}

void TestBtPrinterManager::scanFiltersByName()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, expected);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.write(QStringLiteral("/bt/devices"), devices));

    // Created before the manager, and handed to endScanOnceSeen together with the addresses from
    // the devices file.
    LogCapture log;
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    QSignalSpy errors(&manager, &BtPrinterManager::errorOccurred);
    manager.startScan(heldScanMs);
    QVERIFY(manager.isScanning());
    QVERIFY(endScanOnceSeen(&manager, log, addressesOf(devices)));
    // The list is already out once the scan is ended, while the program may still be running.
    // scanStopped comes only after it exits, which is why that check waits with QTRY.
    QCOMPARE(result.count(), 1);
    QVERIFY(!manager.isScanning());
    const auto found = result.at(0).at(0).value<QList<BtDevice>>();
    QCOMPARE(names(found), expected);
    // Only the single-printer row checks the fields beyond the name: address as given, and rssi
    // from the second field of the devices line (-58).
    if (expected == QStringList { "POS-58" }) {
        QCOMPARE(found.at(0).address, pos58);
        QCOMPARE(found.at(0).rssi, -58);
    }
    // The program is told to end; once it has, the radio is free again.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    QCOMPARE(errors.count(), 0);
    // A full scan sends ten commands. "devices" comes once after "scan on" and again after "scan
    // off", and only then "exit". The first seven, up to "scan on", are also what
    // secondStartWindsTheScanDown cuts off with mid(7).
    QCOMPARE(commands(root),
             QStringList({ "power on", "agent on", "menu scan", "transport bredr", "back", "scan on",
                           "devices", "scan off", "devices", "exit" }));
}

void TestBtPrinterManager::scanOfAProgramThatEndsEarly()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // The "early" mode makes the program end on its own. With a 60000 ms duration, far beyond the
    // 20000 ms wait, the end can only come from the program.
    QVERIFY(root.write(QStringLiteral("/bt/scan"), "early\n"));
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    QStringList order;
    connect(&manager, &BtPrinterManager::scanResultReady, this, [&order] { order << "result"; });
    connect(&manager, &BtPrinterManager::scanStopped, this, [&order] { order << "stopped"; });
    manager.startScan(60000);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    // Order matters: the list must reach listeners before scanStopped says the radio is free.
    QCOMPARE(order, QStringList({ "result", "stopped" }));
    QCOMPARE(names(result.at(0).at(0).value<QList<BtDevice>>()), QStringList { "POS-58" });
    QVERIFY(!manager.isScanning());
}

void TestBtPrinterManager::scanProgramThatIgnoresExitIsKilled()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.write(QStringLiteral("/bt/scan"), "hang\n"));
    LogCapture log;
    BtPrinterManager manager;
    // Hang::ScanExit gives a 300 ms limit after "exit" is sent, and the "hang" mode makes the
    // program ignore that command, so the kill path runs.
    manager.setTiming(quick(Hang::ScanExit));
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    QSignalSpy errors(&manager, &BtPrinterManager::errorOccurred);
    manager.startScan(heldScanMs);
    QVERIFY(endScanOnceSeen(&manager, log, { pos58 }));
    QCOMPARE(result.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    QVERIFY(log.contains(QStringLiteral("[BtPrinterManager] Force killing scan process after timeout")));
    QVERIFY(!manager.isScanning());
    // The scan had found its printer and was ended by us: the kill is no failure, and the list of
    // the scan stands (no error, no empty list after it).
    QCOMPARE(errors.count(), 0);
    QCOMPARE(result.count(), 1);
    QCOMPARE(names(result.at(0).at(0).value<QList<BtDevice>>()), QStringList { "POS-58" });

    // The next scan runs normally.
    QVERIFY(root.write(QStringLiteral("/bt/scan"), "normal\n"));
    // stopped is not cleared, so the second scan is checked only through result and the log.
    result.clear();
    log.clear();
    manager.startScan(heldScanMs);
    QVERIFY(endScanOnceSeen(&manager, log, { pos58 }));
    QCOMPARE(result.count(), 1);
    QCOMPARE(names(result.at(0).at(0).value<QList<BtDevice>>()), QStringList { "POS-58" });
}

void TestBtPrinterManager::scanEndsAfterItsDuration()
{
    // What the scan found depends on how fast the stand-in was; that it ends, and how, does not.
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    // A 300 ms duration: here the manager's own timer ends the scan, not endScanOnceSeen.
    manager.startScan(300);
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
    QVERIFY(!manager.isScanning());
    // The program is told to end; its end frees the radio and brings no second list.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    // The list found varies with timing, so only the last three commands are compared: scan off,
    // devices, exit.
    QCOMPARE(commands(root).mid(commands(root).size() - 3), QStringList({ "scan off", "devices", "exit" }));
    QCOMPARE(result.count(), 1);
}

void TestBtPrinterManager::scanProgramMissing()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // With the program gone the scan cannot start, and no timing is set because no kill limit
    // comes into play.
    QVERIFY(QFile::remove(root.path(QStringLiteral("/bin/bluetoothctl"))));
    BtPrinterManager manager;
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    QSignalSpy errors(&manager, &BtPrinterManager::errorOccurred);
    manager.startScan(1000);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);
    // A failed start still emits one error, one empty list and one scanStopped, so a caller
    // waiting on any of the three is answered.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Bluetooth scan failed"));
    QCOMPARE(result.count(), 1);
    QVERIFY(result.at(0).at(0).value<QList<BtDevice>>().isEmpty());
    QVERIFY(!manager.isScanning());
}

void TestBtPrinterManager::secondStartWindsTheScanDown()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    manager.startScan(60000);
    // Waits until the program is scanning, so the second start meets a scan in progress rather
    // than one still starting.
    QTRY_VERIFY_WITH_TIMEOUT(commands(root).contains(QStringLiteral("scan on")), 20000);
    manager.startScan(60000);
    // The second start does not begin a new scan: it only winds down the first, which yields one
    // empty list and one scanStopped.
    QVERIFY(!manager.isScanning());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    QCOMPARE(result.count(), 1);
    QVERIFY(result.at(0).at(0).value<QList<BtDevice>>().isEmpty());
    // After the seven opening commands, the wind-down sends only "scan off" and "exit", without
    // the final "devices" of a completed scan, which fits the empty list.
    QCOMPARE(commands(root).mid(7), QStringList({ "scan off", "exit" }));
}

void TestBtPrinterManager::stripsEscapes()
{
    // Each ESC [ ... m sequence is removed along with a trailing carriage return. A tab inside the
    // text is kept, as the second case shows.
    QCOMPARE(
        BtPrinterManager::stripAnsiEscapes(QStringLiteral("\x1b[0;93m[CHG]\x1b[0m Device x RSSI: -67\r")),
        QStringLiteral("[CHG] Device x RSSI: -67"));
    QCOMPARE(BtPrinterManager::stripAnsiEscapes(QStringLiteral("[\x1b[0;92mNEW\x1b[0m] Device\tA")),
             QStringLiteral("[NEW] Device\tA"));
}

void TestBtPrinterManager::pairingAnswers_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("Pairing successful") << QByteArray("ok") << pos58 << true << QString();
    // AlreadyExists from a device paired before counts as success and goes on to the rfcomm steps.
    QTest::newRow("already paired (AlreadyExists)") << QByteArray("already") << pos58 << true << QString();
    // The program always says "Agent is already registered": that is not a pairing.
    QTest::newRow("refused, with Already elsewhere")
        << QByteArray("fail") << pos58 << false << "Pairing failed";
    // Mode "ok" pairs only the device it knows, so another address fails even though pairing is
    // allowed.
    QTest::newRow("device not in reach")
        << QByteArray("ok") << "00:11:22:33:44:55" << false << "Pairing failed";
    QTest::newRow("no answer: killed") << QByteArray("hang") << pos58 << false << "Pairing failed";
}

void TestBtPrinterManager::pairingAnswers()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    RfcommPeerGuard printerEnd(root);
    QVERIFY(root.write(QStringLiteral("/bt/pair"), mode + '\n'));
    BtPrinterManager manager;
    // Only the "hang" row shortens the pairing limit, to 1500 ms, so the killed pairing ends well
    // inside the 20000 ms wait.
    manager.setTiming(quick(mode == "hang" ? Hang::Pairing : Hang::Nothing));
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.bindDevice(address, 1);
    QVERIFY(manager.isBinding());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(!manager.isBinding());
    const QList<QVariant> args = finished.at(0);
    // bindFinished carries, in order: success, the normalised address, the channel used, and the
    // error text, which is empty on success.
    QCOMPARE(args.at(0).toBool(), ok);
    QCOMPARE(args.at(1).toString(), address);
    QCOMPARE(args.at(2).toInt(), 1);
    QCOMPARE(args.at(3).toString(), error);
    QCOMPARE(commands(root).mid(0, 4),
             QStringList({ "power on", "agent on", "default-agent", "pair " + address }));
    // A failed pairing stops before any rfcomm run. On success the release always precedes the
    // bind, and the bind leaves /dev/rfcomm0 as a symlink in the root.
    if (ok) {
        QCOMPARE(root.calls(QStringLiteral("rfcomm")),
                 QStringList({ "rfcomm release 0", "rfcomm bind 0 " + address + " 1" }));
        QVERIFY(QFileInfo(root.path(QStringLiteral("/dev/rfcomm0"))).isSymLink());
    } else {
        QVERIFY(root.calls(QStringLiteral("rfcomm")).isEmpty());
    }

    // The address in the line is matched regardless of case, since a lower-cased address is given
    // here. A different address, the agent message and an AlreadyConnected error are all not
    // success.
    QVERIFY(BtPrinterManager::isPairingSuccessLine(
        QStringLiteral("[CHG] Device 66:22:5A:10:0E:58 Paired: yes"), pos58.toLower()));
    QVERIFY(!BtPrinterManager::isPairingSuccessLine(
        QStringLiteral("[CHG] Device 11:22:5A:10:0E:58 Paired: yes"), pos58));
    QVERIFY(!BtPrinterManager::isPairingSuccessLine(QStringLiteral("Agent is already registered"), pos58));
    QVERIFY(!BtPrinterManager::isPairingSuccessLine(
        QStringLiteral("Failed to pair: org.bluez.Error.AlreadyConnected"), pos58));
    QVERIFY(printerEnd.end());
}

void TestBtPrinterManager::bindNormalisesTheAddress()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    RfcommPeerGuard printerEnd(root);
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    // Spaces are trimmed and hex is upper-cased. Channel 0 is reported and bound as 1, as is -3 in
    // malformedAddressesReachNoProgram.
    manager.bindDevice(QStringLiteral("  66:22:5a:10:0e:58 "), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0), QList<QVariant>({ true, pos58, 1, QString() }));
    // rfcomm found nothing to release (exit code 1): the bind went on regardless.
    QCOMPARE(root.calls(QStringLiteral("rfcomm")),
             QStringList({ "rfcomm release 0", "rfcomm bind 0 " + pos58 + " 1" }));
    QVERIFY(printerEnd.end());
}

void TestBtPrinterManager::malformedAddressesReachNoProgram_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("normalised");
    // Each expected address is the input upper-cased and otherwise unchanged, so the row shows
    // what normalising produced before the check rejected it.
    QTest::newRow("dashes") << "66-22-5a-10-0e-58"
                            << "66-22-5A-10-0E-58";
    QTest::newRow("a pair missing") << "66:22:5A:10:0E"
                                    << "66:22:5A:10:0E";
    // The newline would turn into a second bluetoothctl command line, so it must be refused before
    // any program is started.
    QTest::newRow("second command") << "66:22:5A:10:0E:58\npower off"
                                    << "66:22:5A:10:0E:58\nPOWER OFF";
    QTest::newRow("second argument") << "66:22:5A:10:0E:58 1"
                                     << "66:22:5A:10:0E:58 1";
    QTest::newRow("17 characters, not hex") << "66:22:5A:10:0E:5G"
                                            << "66:22:5A:10:0E:5G";
}

void TestBtPrinterManager::malformedAddressesReachNoProgram()
{
    QFETCH(QString, address);
    QFETCH(QString, normalised);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    BtPrinterManager manager;
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.bindDevice(address, -3);
    // No QTRY here: the refusal is emitted inside bindDevice itself, before it returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0), QList<QVariant>({ false, normalised, 1, QStringLiteral("Invalid device") }));
    QVERIFY(!manager.isBinding());
    // Neither program is run, so neither has a call recorded.
    QVERIFY(root.calls(QStringLiteral("bluetoothctl")).isEmpty());
    QVERIFY(root.calls(QStringLiteral("rfcomm")).isEmpty());
}

void TestBtPrinterManager::secondBindIsRefusedAndTheFirstGoesOn()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    RfcommPeerGuard printerEnd(root);
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.bindDevice(pos58, 1);
    // The second call comes while the first bind is running and is refused at once.
    manager.bindDevice(QStringLiteral("aa:bb:cc:dd:ee:ff"), 0);
    QCOMPARE(finished.count(), 1);
    // The refusal reports the address and channel exactly as passed, lower-case and 0. The busy
    // check therefore comes before the normalising that turns 0 into 1 for a bind that runs.
    QCOMPARE(finished.at(0),
             QList<QVariant>({ false, "aa:bb:cc:dd:ee:ff", 0, QStringLiteral("Please wait...") }));
    QVERIFY(manager.isBinding());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QCOMPARE(finished.at(1), QList<QVariant>({ true, pos58, 1, QString() }));
    QVERIFY(printerEnd.end());
}

void TestBtPrinterManager::rfcommFailures_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("bind refused") << QByteArray("fail");
    QTest::newRow("bind never ends: killed") << QByteArray("hang");
}

void TestBtPrinterManager::rfcommFailures()
{
    QFETCH(QByteArray, mode);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // Mode "fail" makes rfcomm bind refuse. Mode "hang" makes it never end, and Hang::Rfcomm gives
    // it a 1500 ms limit. Both must end as "Connection failed".
    QVERIFY(root.write(QStringLiteral("/bt/bind"), mode + '\n'));
    BtPrinterManager manager;
    manager.setTiming(quick(mode == "hang" ? Hang::Rfcomm : Hang::Nothing));
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.bindDevice(pos58, 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0), QList<QVariant>({ false, pos58, 1, QStringLiteral("Connection failed") }));
    QVERIFY(!manager.isBinding());
}

void TestBtPrinterManager::bindDuringScanEndsTheScanQuietly()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    RfcommPeerGuard printerEnd(root);
    BtPrinterManager manager;
    manager.setTiming(quick());
    QSignalSpy result(&manager, &BtPrinterManager::scanResultReady);
    QSignalSpy stopped(&manager, &BtPrinterManager::scanStopped);
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.startScan(60000);
    QTRY_VERIFY_WITH_TIMEOUT(commands(root).contains(QStringLiteral("scan on")), 20000);
    // A bind while scanning ends the scan at once, as isScanning shows before any event is
    // processed.
    manager.bindDevice(pos58, 1);
    QVERIFY(!manager.isScanning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // No list for the wound-down scan, but its end frees whoever waited for the radio.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    // The scan is dropped without a list, unlike a second startScan, which emits an empty one.
    QCOMPARE(result.count(), 0);
    QVERIFY(printerEnd.end());
}

// A printer end started ahead (as a test of the whole program starts it, whose rfcomm runs have a
// second each) takes the bind without an interpreter's start: here a start of one would wait far
// beyond the run's limit, and the bind succeeds all the same, on a link that carries what is written.
void TestBtPrinterManager::printerEndStartedAheadTakesTheBindAtOnce()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    RfcommPeerGuard printerEnd(root);
    QVERIFY(printerEnd.startAhead());
    // Holds the rfcomm-pty program for 40000 ms, longer than the 20000 ms rfcomm limit set below.
    // A bind that had to wait for that program would be killed and fail.
    ExecHold hold(root.path(QStringLiteral("/bin/rfcomm-pty")), 40000);
    QVERIFY(hold.isHeld());
    BtPrinterManager manager;
    BtPrinterManager::Timing timing = quick();
    timing.rfcommKillMs = 20000;
    manager.setTiming(timing);
    QSignalSpy finished(&manager, &BtPrinterManager::bindFinished);
    manager.bindDevice(pos58, 1);
    // The 30000 ms wait exceeds the 20000 ms kill limit, so a bind killed for waiting would be
    // seen as a failed bindFinished rather than as a timeout.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0), QList<QVariant>({ true, pos58, 1, QString() }));
    // The hold must still be in place when the bind has finished.
    QVERIFY(hold.stillHolds());
    QCOMPARE(root.calls(QStringLiteral("rfcomm")),
             QStringList({ "rfcomm release 0", "rfcomm bind 0 " + pos58 + " 1" }));
    QFile link(root.path(QStringLiteral("/dev/rfcomm0")));
    // Unbuffered, so the five bytes go straight to the link instead of waiting for close.
    QVERIFY(link.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(link.write("ping\n"), qint64(5));
    // What crossed the link appears in the printer end's output file under the root's /calls.
    QTRY_COMPARE_WITH_TIMEOUT(root.read(QStringLiteral("/calls/rfcomm0.out")), QByteArray("ping\n"), 20000);
    link.close();
    QVERIFY(printerEnd.end());
    // Nothing waits for a bind any more.
    QVERIFY(!QFile::exists(root.path(QStringLiteral("/bt/rfcomm0.ahead"))));
}

// Runs on a QCoreApplication, whose event loop lets QTRY deliver the process and timer signals.
QTEST_GUILESS_MAIN(TestBtPrinterManager)
#include "tst_btprintermanager.moc"
