// The IMU reader and the tilt estimate, fed with real input event records through the event FIFO
// of a device tree.
#include "imufeed.h"
#include "logcapture.h"
#include "tempdeviceroot.h"
#include "tiltestimator.h"

#include <QDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// An entry in the format of /proc/bus/input/devices for the accelerometer; its event handler
// (event5) and its sysfs input number (input7) differ, so the tests can tell which of the two the
// reader builds a sysfs path from.
const char accBlock[] = "I: Bus=0018 Vendor=0000 Product=0000 Version=0000\n"
                        "N: Name=\"qmi8658_acc\"\n"
                        "S: Sysfs=/devices/virtual/input/input7\n"
                        "H: Handlers=event5\n";
// The gyroscope's entry splits the same way: event6 against input8.
const char gyrBlock[] = "I: Bus=0018 Vendor=0000 Product=0000 Version=0000\n"
                        "N: Name=\"qmi8658_gyr\"\n"
                        "S: Sysfs=/devices/virtual/input/input8\n"
                        "H: Handlers=event6\n";

// A device tree whose input-device list holds the given blocks, with the accelerometer's event
// FIFO and both sysfs directories.
struct ImuRoot
{
    // By default the list holds both entries, separated by the empty line that ends one entry
    // before the next begins.
    explicit ImuRoot(const QByteArray &devices = QByteArray(accBlock) + "\n" + gyrBlock)
    {
        // If the temporary root failed, nothing is created and valid stays false, which each test
        // checks first.
        if (!root.isValid())
            return;
        root.write(QStringLiteral("/proc/bus/input/devices"), devices);
        // Empty enable and delay files in both sysfs directories let a test read back what the
        // reader wrote into them.
        for (const char *dir : { "/sys/devices/virtual/input/input7", "/sys/devices/virtual/input/input8" }) {
            root.write(QLatin1String(dir) + QStringLiteral("/enable"), QByteArray());
            root.write(QLatin1String(dir) + QStringLiteral("/delay"), QByteArray());
        }
        QDir().mkpath(root.path(QStringLiteral("/dev/input")));
        // Only event5 becomes a FIFO, and ImuFeed writes accelerometer and gyroscope records alike
        // into it; valid is true only when mkfifo succeeded.
        valid = ::mkfifo(QFile::encodeName(fifo()).constData(), 0600) == 0;
    }
    // The FIFO's path inside the temporary root, which is what ImuFeed opens.
    QString fifo() const { return root.path(QStringLiteral("/dev/input/event5")); }

    TempDeviceRoot root;
    bool valid = false;
};

} // namespace

// Each slot is a test; a slot ending in _data fills the rows that the slot of the same name
// without the suffix fetches once per row.
class TestQmi8658Reader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void locateDevices_data();
    void locateDevices();
    void openEnablesBothDevicesFromTheirSysfsDirectory();
    void openFailures_data();
    void openFailures();
    void decodesOneBatchIntoASample();
    void synOnlyBatchStoresNothing();
    void angles_data();
    void angles();
    void biasAfterSixtyStillSamples();
    void longGapLeavesGravity();
    void notifierDeliversSamplesAndFollowsReopen();
    void readErrorClosesTheDevice();
};

// An index of -1 and an empty path mean not found; found follows the accelerometer alone, as the
// rows with a missing gyroscope and with a missing accelerometer handler show.
void TestQmi8658Reader::locateDevices_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("accIndex");
    QTest::addColumn<int>("gyrIndex");
    QTest::addColumn<QString>("accPath");

    QTest::newRow("both") << (QByteArray(accBlock) + "\n" + gyrBlock) << true << 5 << 6
                          << QStringLiteral("/sys/devices/virtual/input/input7");
    // The event number comes from the eventN token even when another handler comes first; without
    // an S: line the sysfs path is built from that number, event3 giving input3.
    QTest::newRow("keyboard handler first, no sysfs line")
        << QByteArray("N: Name=\"qmi8658_acc\"\nH: Handlers=kbd event3\n") << true << 3 << -1
        << QStringLiteral("/sys/devices/virtual/input/input3");
    // The name matches whatever its case.
    QTest::newRow("name in capitals") << QByteArray("N: Name=\"QMI8658_ACC\"\nH: Handlers=event2\n") << true
                                      << 2 << -1 << QStringLiteral("/sys/devices/virtual/input/input2");
    // An accelerometer entry with no eventN handler counts as absent, so locating fails although
    // the gyroscope at event6 is found.
    QTest::newRow("no event handler") << QByteArray("N: Name=\"qmi8658_acc\"\nH: Handlers=kbd\n\n") + gyrBlock
                                      << false << -1 << 6 << QString();
    // A second accelerometer entry, after an empty and a whitespace-only line, replaces the first:
    // index 9, and a path from its own S: line with /sys put in front.
    QTest::newRow("later block wins")
        << (QByteArray(accBlock)
            + "\n\n  \nN: Name=\"qmi8658_acc\"\nS: Sysfs=/devices/x/input9\nH: Handlers=event9\n")
        << true << 9 << -1 << QStringLiteral("/sys/devices/x/input9");
    QTest::newRow("empty") << QByteArray() << false << -1 << -1 << QString();
}

void TestQmi8658Reader::locateDevices()
{
    QFETCH(QByteArray, devices);
    QFETCH(bool, found);
    QFETCH(int, accIndex);
    QFETCH(int, gyrIndex);
    QFETCH(QString, accPath);

    // The list is written before the reader exists, and the reader finds it under the absolute
    // path /proc/bus/input/devices.
    TempDeviceRoot root;
    QVERIFY(root.write(QStringLiteral("/proc/bus/input/devices"), devices));
    Qmi8658Reader reader;
    QCOMPARE(reader.locateDevices(), found);
    QCOMPARE(reader.accelerometerIndex(), accIndex);
    QCOMPARE(reader.gyroscopeIndex(), gyrIndex);
    QCOMPARE(reader.accelerometerSysfsPath(), accPath);
}

// start both opens and watches; each enable file gets "<n> 1" and each delay file "<n> 10", with n
// being 1 for the accelerometer and 2 for the gyroscope, as read back below.
void TestQmi8658Reader::openEnablesBothDevicesFromTheirSysfsDirectory()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    QVERIFY(reader.start());
    QVERIFY(reader.isOpen());
    QVERIFY(reader.isWatching());
    // The event numbers are 5 and 6; the directories those of the devices themselves, 7 and 8.
    QCOMPARE(imu.root.read(QStringLiteral("/sys/devices/virtual/input/input7/enable")), QByteArray("1 1"));
    QCOMPARE(imu.root.read(QStringLiteral("/sys/devices/virtual/input/input8/enable")), QByteArray("2 1"));
    QCOMPARE(imu.root.read(QStringLiteral("/sys/devices/virtual/input/input7/delay")), QByteArray("1 10"));
    QCOMPARE(imu.root.read(QStringLiteral("/sys/devices/virtual/input/input8/delay")), QByteArray("2 10"));
    QCOMPARE(reader.gyroscopeSysfsPath(), QStringLiteral("/sys/devices/virtual/input/input8"));
    // stop closes the device, ends the watching and forgets the located indexes, so
    // accelerometerIndex drops back to -1.
    reader.stop();
    QVERIFY(!reader.isOpen());
    QVERIFY(!reader.isWatching());
    QCOMPARE(reader.accelerometerIndex(), -1);
}

// Each row fails at a different step with its own warning: no readable list, no accelerometer
// entry, or an accelerometer without a gyroscope, which locateDevices alone would accept.
void TestQmi8658Reader::openFailures_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no list") << QByteArray() << false
                             << QStringLiteral("QMI8658: failed to open /proc/bus/input/devices");
    QTest::newRow("no accelerometer")
        << QByteArray(gyrBlock) << true << QStringLiteral("QMI8658: failed to locate input devices");
    QTest::newRow("no gyroscope") << QByteArray(accBlock) << true
                                  << QStringLiteral("QMI8658: missing accelerometer or gyroscope input");
}

void TestQmi8658Reader::openFailures()
{
    QFETCH(QByteArray, devices);
    QFETCH(bool, withList);
    QFETCH(QString, warning);
    ImuRoot imu(devices);
    QVERIFY(imu.valid);
    // The list is removed after ImuRoot wrote it, so only the list is missing while the sysfs
    // files and the FIFO remain.
    if (!withList)
        QVERIFY(QFile::remove(imu.root.path(QStringLiteral("/proc/bus/input/devices"))));
    LogCapture log;
    Qmi8658Reader reader;
    QVERIFY(!reader.start());
    QVERIFY(log.contains(QtWarningMsg, warning));
    QVERIFY(!reader.isWatching());
    // No second attempt within the retry interval.
    log.clear();
    // The second call comes straight after the first, so the test relies on no retry interval
    // having passed in between.
    QVERIFY(!reader.start());
    QVERIFY(log.texts().isEmpty());
}

void TestQmi8658Reader::decodesOneBatchIntoASample()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    // Only open, not start: the test consumes the events itself through readEvents.
    QVERIFY(reader.open());
    ImuFeed feed(imu.fifo());
    QVERIFY(feed.isOpen());

    // 1000 mg on y, 100 deg/s about x, at 12.5 s.
    QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 100, 0, 0, 12500000)));
    QVERIFY(reader.readEvents());
    QVERIFY(reader.hasSample());
    QCOMPARE(reader.timestampUs(), qint64(12500000));
    // Low-passed from zero: 0.3 x 9.80665.
    QVERIFY(qAbs(reader.acceleration().y - 2.941995f) < 1e-5f);
    QCOMPARE(reader.acceleration().x, 0.0f);
    // 100 deg/s comes out in radians per second, 100 x pi / 180 = 1.7453293, without the 0.3
    // factor the acceleration gets.
    QVERIFY(qAbs(reader.angularRate().x - 1.7453293f) < 1e-6f);
    // The first sample sets gravity from the filtered acceleration, scaled to 9.80665.
    QVERIFY(reader.gravityInitialised());
    QVERIFY(qAbs(reader.gravity().y - 9.80665f) < 1e-4f);

    // A second batch with only z changed keeps the other axes at their stored values.
    QVERIFY(feed.write(ImuFeed::record(12, 510000, 3, 2, 500) + ImuFeed::record(12, 510000, 0, 0, 0)));
    QVERIFY(reader.readEvents());
    QVERIFY(qAbs(reader.acceleration().y - 2.941995f) < 1e-5f);
    QVERIFY(qAbs(reader.acceleration().z - 0.3f * 4.903325f) < 1e-5f);
    // The timestamp follows the new batch: 12 s plus 510000 us.
    QCOMPARE(reader.timestampUs(), qint64(12510000));

    // Nothing pending: no sample.
    QVERIFY(!reader.readEvents());
}

void TestQmi8658Reader::synOnlyBatchStoresNothing()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    // The spy counts sampleReady, which must stay silent for a batch without data.
    QSignalSpy samples(&reader, &Qmi8658Reader::sampleReady);
    QVERIFY(reader.open());
    ImuFeed feed(imu.fifo());
    // A lone type 0 record at 1 s ends an empty batch.
    QVERIFY(feed.write(ImuFeed::record(1, 0, 0, 0, 0)));
    QVERIFY(!reader.readEvents());
    QVERIFY(!reader.hasSample());
    QCOMPARE(reader.timestampUs(), qint64(0));
    QCOMPARE(samples.count(), 0);
    // The next batch with data is a sample; the lone SYN_REPORT left nothing behind.
    QVERIFY(feed.write(ImuFeed::record(1, 500000, 3, 1, 1000) + ImuFeed::record(2, 0, 0, 0, 0)));
    QVERIFY(reader.readEvents());
    QCOMPARE(reader.timestampUs(), qint64(2000000));
}

void TestQmi8658Reader::angles_data()
{
    QTest::addColumn<int>("ax");
    QTest::addColumn<int>("ay");
    QTest::addColumn<int>("az");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("tilt");
    QTest::newRow("level (0,g,0)") << 0 << 1000 << 0 << 0.0 << 0.0 << 0.0;
    // Gravity along +z reads as pitch -90 and tilt +90; along -z both signs flip, and roll stays 0
    // while x is 0.
    QTest::newRow("(0,0,g)") << 0 << 0 << 1000 << -90.0 << 0.0 << 90.0;
    QTest::newRow("(0,0,-g)") << 0 << 0 << -1000 << 90.0 << 0.0 << -90.0;
    // 707 mg on both x and y is gravity at 45 degrees between them, read as roll and tilt of 45
    // with pitch 0.
    QTest::newRow("(g,g,0)/sqrt2 rolled") << 707 << 707 << 0 << 0.0 << 45.0 << 45.0;
    // atan(100 / 1000) = 5.7106 degrees appears as pitch, with a tilt of the opposite sign.
    QTest::newRow("nose down 5.71 deg") << 0 << 1000 << -100 << 5.7106 << 0.0 << -5.7106;
}

void TestQmi8658Reader::angles()
{
    QFETCH(int, ax);
    QFETCH(int, ay);
    QFETCH(int, az);
    QFETCH(double, pitch);
    QFETCH(double, roll);
    QFETCH(double, tilt);

    ImuRoot imu;
    QVERIFY(imu.valid);
    // The estimator holds its own reader as a public member, opened here without start.
    SensorManager::TiltEstimator estimator;
    QVERIFY(estimator.reader.open());
    ImuFeed feed(imu.fifo());
    QVERIFY(feed.write(ImuFeed::sample(ax, ay, az, 0, 0, 0, 1000000)));
    QVERIFY(estimator.reader.readEvents());
    QSignalSpy tilts(&estimator, &SensorManager::TiltEstimator::tiltUpdated);
    // Called by hand, since nothing watches the reader; this one call must emit tiltUpdated
    // exactly once.
    estimator.onSampleReady();
    QCOMPARE(tilts.count(), 1);
    QVERIFY(estimator.valid);
    QVERIFY2(qAbs(estimator.pitch - pitch) < 1e-3, qPrintable(QString::number(estimator.pitch)));
    QVERIFY2(qAbs(estimator.roll - roll) < 1e-3, qPrintable(QString::number(estimator.roll)));
    QVERIFY2(qAbs(estimator.tilt - tilt) < 1e-3, qPrintable(QString::number(estimator.tilt)));
}

void TestQmi8658Reader::biasAfterSixtyStillSamples()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    QVERIFY(reader.open());
    ImuFeed feed(imu.fifo());
    // Microseconds; each sample below adds 10 ms before it is written.
    qint64 t = 1000000;

    // Turning fast while the low-pass settles: not stationary.
    for (int i = 0; i < 30; ++i) {
        // 30 deg/s about x is far from still, while the acceleration low-pass, starting from zero,
        // settles on 1000 mg.
        QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 30, 0, 0, t += 10000)));
        QVERIFY(reader.readEvents());
    }
    QCOMPARE(reader.gyroBias().x, 0.0f);

    // Held still with a small rate offset of 1 deg/s (0.01745 rad/s, below 0.02).
    for (int i = 1; i <= 60; ++i) {
        // 60 samples at 1 deg/s: after the 59th the bias is still zero, and the 60th sets it.
        QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 1, 0, 0, t += 10000)));
        QVERIFY(reader.readEvents());
        if (i == 59)
            QCOMPARE(reader.gyroBias().x, 0.0f);
    }
    // 1 deg/s is 0.017453292 rad/s, and the bias takes that whole value.
    QVERIFY2(qAbs(reader.gyroBias().x - 0.017453292f) < 1e-6f,
             qPrintable(QString::number(reader.gyroBias().x)));
    // The bias comes off the rate of this very sample.
    QVERIFY(qAbs(reader.angularRate().x) < 1e-6f);

    // Later updates wait 5 s: another 60 still samples with another offset change nothing yet.
    for (int i = 0; i < 60; ++i) {
        // These 60 samples cover only 0.6 s, short of the 5 s wait, so the -1 deg/s leaves the
        // bias unchanged.
        QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, -1, 0, 0, t += 10000)));
        QVERIFY(reader.readEvents());
    }
    QVERIFY(qAbs(reader.gyroBias().x - 0.017453292f) < 1e-6f);
}

void TestQmi8658Reader::longGapLeavesGravity()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    QVERIFY(reader.open());
    ImuFeed feed(imu.fifo());
    // The first sample, at 1 s, sets gravity along +y.
    QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 0, 0, 0, 1000000)));
    QVERIFY(reader.readEvents());
    const Qmi8658Reader::Vector before = reader.gravity();

    // More than 2 s later, tipped over: gravity is not integrated over the gap.
    QVERIFY(feed.write(ImuFeed::sample(0, 0, 1000, 50, 0, 0, 3000001)));
    QVERIFY(reader.readEvents());
    // All three components are compared exactly, so the sample after the gap must leave gravity
    // untouched.
    QCOMPARE(reader.gravity().x, before.x);
    QCOMPARE(reader.gravity().y, before.y);
    QCOMPARE(reader.gravity().z, before.z);

    // 10 ms later it counts: gravity moves towards z.
    QVERIFY(feed.write(ImuFeed::sample(0, 0, 1000, 0, 0, 0, 3010001)));
    QVERIFY(reader.readEvents());
    QVERIFY(reader.gravity().z > 0.1f);
}

void TestQmi8658Reader::notifierDeliversSamplesAndFollowsReopen()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    Qmi8658Reader reader;
    QSignalSpy samples(&reader, &Qmi8658Reader::sampleReady);
    // start, unlike open, watches the descriptor; the QTRY below spins the event loop, where
    // samples arrive without the test calling readEvents.
    QVERIFY(reader.start());
    {
        // The feed lives in a block so that its write end is closed before the isOpen check.
        ImuFeed feed(imu.fifo());
        QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 0, 0, 0, 1000000)));
        QTRY_COMPARE_WITH_TIMEOUT(samples.count(), 1, 20000);
    }
    // The feeder going away is no end of file: the reader stays open and quiet.
    QVERIFY(reader.isOpen());

    // Closed and opened again: the new descriptor gets a notifier of its own.
    reader.close();
    QVERIFY(!reader.isWatching());
    // start succeeds right after close, unlike a repeated start after a failure.
    QVERIFY(reader.start());
    QVERIFY(reader.isWatching());
    ImuFeed feed(imu.fifo());
    QVERIFY(feed.write(ImuFeed::sample(0, 1000, 0, 0, 0, 0, 1010000)));
    QTRY_COMPARE_WITH_TIMEOUT(samples.count(), 2, 20000);
    // The time of the second sample, 1.01 s.
    QCOMPARE(reader.timestampUs(), qint64(1010000));
}

void TestQmi8658Reader::readErrorClosesTheDevice()
{
    ImuRoot imu;
    QVERIFY(imu.valid);
    // An "event device" that opens but cannot be read: a directory.
    QVERIFY(QFile::remove(imu.fifo()));
    QVERIFY(QDir().mkpath(imu.fifo()));
    Qmi8658Reader reader;
    LogCapture log;
    QVERIFY(reader.open());
    // The failed read returns false, logs a warning and closes the reader, which forgets its
    // indexes as stop does.
    QVERIFY(!reader.readEvents());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("QMI8658: read error")));
    QVERIFY(!reader.isOpen());
    QVERIFY(!reader.isWatching());
    QCOMPARE(reader.accelerometerIndex(), -1);
    // Nothing more to read from a closed reader.
    QVERIFY(!reader.readEvents());
}

// No GUI; the QTRY waits run the core event loop.
QTEST_GUILESS_MAIN(TestQmi8658Reader)
#include "tst_qmi8658reader.moc"
