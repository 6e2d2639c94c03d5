// The sensor manager's snapshots from the files, the IMU FIFO and the simulated distance chip of
// a device tree.
#include "distancesensor.h"
#include "fakeclock.h"
#include "imufeed.h"
#include "logcapture.h"
#include "sensormanager.h"
#include "sensorstandins.h"
#include "tiltestimator.h"
#include "tofchipfixture.h"

#include <QDir>
#include <QtTest>

namespace {

// The battery and light files that collectReadings reads; the light file belongs to the first iio
// device.
const QString statusFile = QStringLiteral("/sys/class/power_supply/battery/status");
const QString capacityFile = QStringLiteral("/sys/class/power_supply/battery/capacity");
const QString lightFile = QStringLiteral("/sys/bus/iio/devices/iio:device0/in_illuminance0_input");

// Timing short enough for the tests' waits: 1 ms steps and a 2 ms cycle, with 40 ms between
// retries.
SensorManager::DistanceSensor::Timing fastTiming()
{
    SensorManager::DistanceSensor::Timing t;
    t.resetLowMs = 1;
    t.bootPollMs = 1;
    t.readyPollMs = 1;
    t.cycleMs = 2;
    t.retryMs = 40;
    return t;
}

} // namespace

class TestSensorManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void battery_data();
    void battery();
    void light_data();
    void light();
    void sourcesFoundLater();
    void distanceWithOffset();
    void tiltWithOffset();
    void startAndStop();
    void emitsEvenWhenAllInvalid();
};

void TestSensorManager::battery_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("capacity");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("87 discharging") << QByteArray("Discharging\n") << QByteArray("87\n") << true << 87
                                    << QStringLiteral("Discharging");
    // Spaces and the newline are trimmed from the status; a capacity without a newline reads as
    // well.
    QTest::newRow("status trimmed") << QByteArray("  Not charging \n") << QByteArray("100") << true << 100
                                    << QStringLiteral("Not charging");
    // Capacity is taken as written, even above 100.
    QTest::newRow("capacity not clamped")
        << QByteArray("Full") << QByteArray("104") << true << 104 << QStringLiteral("Full");
    // A capacity that is not a decimal number makes the whole battery invalid: percent -1 and an
    // empty status, although the status file is fine.
    QTest::newRow("capacity not a number")
        << QByteArray("Charging") << QByteArray("eighty") << false << -1 << QString();
    QTest::newRow("capacity in hex is no number")
        << QByteArray("Charging") << QByteArray("0x50") << false << -1 << QString();
    // An empty status invalidates the battery even with a good capacity.
    QTest::newRow("empty status") << QByteArray("") << QByteArray("87") << false << -1 << QString();
}

void TestSensorManager::battery()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, capacity);
    QFETCH(bool, valid);
    QFETCH(int, percent);
    QFETCH(QString, text);

    TempDeviceRoot root;
    QVERIFY(root.write(statusFile, status));
    QVERIFY(root.write(capacityFile, capacity));
    SensorManager manager;
    // Each call reads the files at that moment and returns a snapshot.
    const SensorReadings r = manager.collectReadings();
    QCOMPARE(r.batteryValid, valid);
    QCOMPARE(r.batteryPercent, percent);
    QCOMPARE(r.batteryStatus, text);
}

void TestSensorManager::light_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("lux");
    QTest::newRow("12.5") << QByteArray("12.5\n") << true << 12.5;
    QTest::newRow("1000") << QByteArray("1000") << true << 1000.0;
    // An empty or non-numeric file gives lightValid false and a lux of 0.
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    QTest::newRow("garbage") << QByteArray("bright") << false << 0.0;
}

void TestSensorManager::light()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, valid);
    QFETCH(double, lux);

    TempDeviceRoot root;
    // The first iio device has no light channel; the second one has.
    QFile::remove(root.path(lightFile));
    // device0 stays as a directory, so the search must go past it to device1 rather than stop at
    // the first device.
    QVERIFY(root.write(QStringLiteral("/sys/bus/iio/devices/iio:device0/in_voltage0_raw"), "5"));
    QVERIFY(root.write(QStringLiteral("/sys/bus/iio/devices/iio:device1/in_illuminance0_input"), contents));
    SensorManager manager;
    const SensorReadings r = manager.collectReadings();
    QCOMPARE(r.lightValid, valid);
    QCOMPARE(r.lux, lux);
}

void TestSensorManager::sourcesFoundLater()
{
    TempDeviceRoot root;
    QVERIFY(QDir(root.path(QStringLiteral("/sys/class/power_supply"))).removeRecursively());
    QVERIFY(QDir(root.path(QStringLiteral("/sys/bus/iio"))).removeRecursively());
    // FakeClock fixes the time the snapshots carry.
    FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    SensorManager manager;
    SensorReadings r = manager.collectReadings();
    QVERIFY(!r.batteryValid);
    QCOMPARE(r.batteryPercent, -1);
    QVERIFY(!r.lightValid);
    // Even with no sources at all, the snapshot is stamped from the clock.
    QCOMPARE(r.timestamp, QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));

    // Sources that appear later are found at the next snapshot.
    QVERIFY(root.write(statusFile, "Charging"));
    QVERIFY(root.write(capacityFile, "55"));
    QVERIFY(root.write(lightFile, "300"));
    r = manager.collectReadings();
    QVERIFY(r.batteryValid);
    QCOMPARE(r.batteryPercent, 55);
    QVERIFY(r.lightValid);
    QCOMPARE(r.lux, 300.0);

    // Nothing is cached: every snapshot reads the files again.
    QVERIFY(root.write(capacityFile, "54"));
    QCOMPARE(manager.collectReadings().batteryPercent, 54);
}

void TestSensorManager::distanceWithOffset()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    // With no delay the chip answers at once, with 1000 mm as the target.
    f.chip->setMeasurementDelayMs(0);
    f.chip->setDistanceMm(1000);
    SensorManager manager;
    manager.distanceSensor()->setTiming(fastTiming());
    // Distance comes only from the background thread that start launches, so before start no
    // reading is valid.
    QVERIFY(!manager.collectReadings().distanceValid);
    manager.start(0);
    // QTRY keeps taking snapshots until the thread has stored a reading, for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(manager.collectReadings().distanceValid, 20000);
    QCOMPARE(manager.collectReadings().distanceMm, 1000);

    LogCapture log;
    // The arguments are a pitch offset in degrees and a distance offset in cm, as the log line
    // shows; -2 cm takes 20 mm off 1000 mm.
    manager.setCalibration(3, -2);
    QVERIFY(log.contains(
        QStringLiteral("SensorManager: Calibration updated: pitch offset = 3 deg, distance offset = -2 cm")));
    QCOMPARE(manager.collectReadings().distanceMm, 980);

    // No target: invalid whatever the offset.
    f.chip->setRawRangeStatus(7);
    QTRY_VERIFY_WITH_TIMEOUT(!manager.collectReadings().distanceValid, 20000);
    // An invalid distance reads -1, with no offset applied.
    QCOMPARE(manager.collectReadings().distanceMm, -1);
    manager.stop();
}

void TestSensorManager::tiltWithOffset()
{
    TempDeviceRoot root;
    QVERIFY(createSensorStandIns(root));
    SensorManager manager;
    SensorReadings r = manager.collectReadings();
    QVERIFY(!r.tiltValid);
    QCOMPARE(r.pitch, 0.0);
    QCOMPARE(r.roll, 0.0);
    QCOMPARE(r.tilt, 0.0);

    // Set before start; the 3 degrees go onto pitch and tilt but not onto roll.
    manager.setCalibration(3, 0);
    QSignalSpy updates(&manager, &SensorManager::readingsUpdated);
    // start(0) runs no poll timer, so the update below comes from the IMU sample alone.
    manager.start(0);
    QVERIFY(manager.tiltEstimator()->reader.isOpen());
    ImuFeed feed(root.path(QStringLiteral("/dev/input/event1")));
    QVERIFY(feed.isOpen());
    // Gravity (0.05, 1, -0.1) g: pitch +5.71, roll +2.86, tilt -6.38 (before the offset).
    QVERIFY(feed.write(ImuFeed::sample(50, 1000, -100, 0, 0, 0, 1000000)));
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 20000);
    // readingsUpdated carries the snapshot as its first argument.
    r = updates.at(0).at(0).value<SensorReadings>();
    QVERIFY(r.tiltValid);
    QVERIFY2(qAbs(r.pitch - 8.7106) < 1e-3, qPrintable(QString::number(r.pitch)));
    QVERIFY2(qAbs(r.roll - 2.8624) < 1e-3, qPrintable(QString::number(r.roll)));
    QVERIFY2(qAbs(r.tilt - (3.0 - 6.3794)) < 1e-3, qPrintable(QString::number(r.tilt)));
    // lastReadings keeps the snapshot that was emitted.
    QCOMPARE(manager.lastReadings().pitch, r.pitch);
    manager.stop();
}

void TestSensorManager::startAndStop()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    QVERIFY(createSensorStandIns(f.root));
    SensorManager manager;
    manager.distanceSensor()->setTiming(fastTiming());

    // Without an interval nothing polls; the IMU and the distance thread run.
    manager.start(0);
    QVERIFY(!manager.pollTimer().isActive());
    QVERIFY(manager.distanceSensor()->isRunning());
    QVERIFY(manager.tiltEstimator()->reader.isWatching());

    // A second start with the same interval changes nothing; the single timeout below shows there
    // is only one connection.
    manager.start(1000);
    manager.start(1000);
    QVERIFY(manager.pollTimer().isActive());
    QCOMPARE(manager.pollTimer().interval(), 1000);
    // One timeout gives one snapshot: the second start made no second connection.
    QSignalSpy updates(&manager, &SensorManager::readingsUpdated);
    // The timeout signal is invoked directly instead of waiting a second.
    QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer *>(&manager.pollTimer()), "timeout"));
    QCOMPARE(updates.count(), 1);

    LogCapture log;
    manager.stop();
    QVERIFY(!manager.pollTimer().isActive());
    QVERIFY(!manager.distanceSensor()->isRunning());
    QVERIFY(!manager.tiltEstimator()->reader.isOpen());
    // Stopping the distance thread logs its stop line exactly once.
    QCOMPARE(log.count(QStringLiteral("[VL53L1X] Background read thread stopped")), 1);
    // After stop, start brings back both the distance thread and the IMU watch.
    manager.start(1000);
    QVERIFY(manager.distanceSensor()->isRunning());
    QVERIFY(manager.tiltEstimator()->reader.isWatching());
}

void TestSensorManager::emitsEvenWhenAllInvalid()
{
    TempDeviceRoot root;
    QVERIFY(QDir(root.path(QStringLiteral("/sys"))).removeRecursively());
    SensorManager manager;
    QSignalSpy updates(&manager, &SensorManager::readingsUpdated);
    // pollSensors takes one snapshot and emits it, whatever its contents.
    manager.pollSensors();
    QCOMPARE(updates.count(), 1);
    const SensorReadings r = updates.at(0).at(0).value<SensorReadings>();
    QVERIFY(!r.batteryValid && !r.lightValid && !r.tiltValid && !r.distanceValid);
    // With no camera, the brightness is -1 and is not marked as coming from the camera.
    QCOMPARE(r.cameraBrightness, -1);
    QVERIFY(!r.brightnessFromCamera);
    // The timestamp is set even without a FakeClock.
    QVERIFY(r.timestamp.isValid());
}

// No GUI; the QTRY waits run the core event loop.
QTEST_GUILESS_MAIN(TestSensorManager)
#include "tst_sensormanager.moc"
