// The distance sensor's thread against the simulated chip, with its pauses shortened.
#include "distancesensor.h"
#include "i2cregisterbus.h"
#include "logcapture.h"
#include "seenthreads.h"
#include "tofchipfixture.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

SensorManager::DistanceSensor::Timing fastTiming()
{
    SensorManager::DistanceSensor::Timing t;
    t.resetLowMs = 1;
    t.resetHighMs = 1;
    t.bootPollMs = 1;
    t.readyPollMs = 1;
    t.cycleMs = 2;
    t.retryMs = 40;
    t.initMeasurementTimeoutMs = 200;
    return t;
}

} // namespace

class TestDistanceSensor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void publishesDistanceAndStopsCleanly();
    void noBusDeviceRetries();
    void bootTimeoutThenRecovery();
    void invalidRangeIsNoError();
    void repeatedErrorsReinitialise();
    void readsBesideTheSensorThread();
    void stopEndsEveryWait_data();
    void stopEndsEveryWait();
};

void TestDistanceSensor::publishesDistanceAndStopsCleanly()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setMeasurementDelayMs(0);
    f.chip->setDistanceMm(987);
    LogCapture log;
    {
        SensorManager::DistanceSensor sensor;
        sensor.setTiming(fastTiming());
        QCOMPARE(sensor.latest(), std::make_pair(-1, false));
        sensor.startThread();
        sensor.startThread(); // no second thread
        QVERIFY(sensor.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(987, true), 20000);
        QCOMPARE(log.count(QStringLiteral("[VL53L1X] Background read thread started")), 1);
        QCOMPARE(log.count(QStringLiteral("[VL53L1X] Hardware initialized successfully")), 1);
        // Short mode, 100 ms budget, 100 ms period, then ranging.
        QCOMPARE(int(f.chip->reg(0x004B)), 0x14);
        QCOMPARE(int(f.chip->reg16(0x005E)), 0x02E1);
        QVERIFY(f.chip->isRanging());

        f.chip->setDistanceMm(1010);
        QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1010, true), 20000);

        sensor.stopThread();
        QVERIFY(!sensor.isRunning());
        QVERIFY(log.contains(QStringLiteral("[VL53L1X] Read loop exiting")));
        QVERIFY(log.contains(QStringLiteral("[VL53L1X] Background read thread stopped")));
        // Stopping the thread keeps the chip ranging and the bus open.
        QVERIFY(f.chip->isRanging());
        QVERIFY(I2cRegisterBus::isOpen());

        // A new thread finds the chip ready and goes straight on measuring.
        const int measured = f.chip->measurements();
        sensor.startThread();
        QTRY_VERIFY_WITH_TIMEOUT(f.chip->measurements() > measured + 2, 20000);
        QCOMPARE(f.chip->softResets(), 1);
    }
    // The destructor stops ranging and closes the bus.
    QVERIFY(!f.chip->isRanging());
    QVERIFY(!I2cRegisterBus::isOpen());
}

void TestDistanceSensor::noBusDeviceRetries()
{
    TofChipFixture f(false);
    QVERIFY(f.valid);
    LogCapture log;
    SensorManager::DistanceSensor sensor;
    SensorManager::DistanceSensor::Timing timing = fastTiming();
    timing.retryMs = 100;
    sensor.setTiming(timing);
    QElapsedTimer sinceStart;
    sinceStart.start();
    sensor.startThread();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("VL53L1X I2C init failed with status")) >= 4, 20000);
    // The cycles between run every couple of milliseconds; the attempts keep their distance.
    QVERIFY2(sinceStart.elapsed() >= 300, qPrintable(QString::number(sinceStart.elapsed())));
    QCOMPARE(sensor.latest(), std::make_pair(-1, false));

    // The bus appears: the next attempt takes it.
    f.root.write(QStringLiteral("/dev/i2c-3"), QByteArray());
    f.chip->setMeasurementDelayMs(0);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1000, true), 20000);
    sensor.stopThread();
}

void TestDistanceSensor::bootTimeoutThenRecovery()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setBootReads(-1);
    f.chip->setMeasurementDelayMs(0);
    LogCapture log;
    SensorManager::DistanceSensor sensor;
    sensor.setTiming(fastTiming());
    sensor.startThread();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("VL53L1X boot timeout")) >= 2, 20000);
    QCOMPARE(sensor.latest(), std::make_pair(-1, false));
    QVERIFY(f.chip->softResets() >= 2);

    // A chip that needs three reads to boot comes up on the next attempt.
    f.chip->setBootReads(3);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1000, true), 20000);
    sensor.stopThread();
}

void TestDistanceSensor::invalidRangeIsNoError()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setMeasurementDelayMs(0);
    f.chip->setRawRangeStatus(5); // reads as 4: signal too weak
    LogCapture log;
    SensorManager::DistanceSensor sensor;
    sensor.setTiming(fastTiming());
    sensor.startThread();
    QTRY_VERIFY_WITH_TIMEOUT(f.chip->measurements() >= 40, 20000);
    QCOMPARE(sensor.latest(), std::make_pair(-1, false));
    QVERIFY(!log.contains(QStringLiteral("VL53L1X repeated errors, reinitializing")));
    QCOMPARE(f.chip->softResets(), 1);
    sensor.stopThread();
}

void TestDistanceSensor::repeatedErrorsReinitialise()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setMeasurementDelayMs(0);
    LogCapture log;
    SensorManager::DistanceSensor sensor;
    sensor.setTiming(fastTiming());
    sensor.startThread();
    QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1000, true), 20000);

    // No data any more: 21 failed cycles tear the sensor down.
    f.chip->setNeverReady(true);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("VL53L1X repeated errors, reinitializing")), 20000);
    QCOMPARE(sensor.latest(), std::make_pair(-1, false));
    f.chip->setNeverReady(false);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[VL53L1X] Hardware initialized successfully")) >= 2,
                             20000);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1000, true), 20000);
    QVERIFY(f.chip->softResets() >= 2);
    sensor.stopThread();
}

// Another thread reads the latest distance while the sensor's thread publishes one every cycle,
// the chip's result turning between a distance and a range too weak to count: each read is a
// whole pair of the two, never the distance of one with the validity of the other.
void TestDistanceSensor::readsBesideTheSensorThread()
{
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setMeasurementDelayMs(0);
    f.chip->setDistanceMm(987);
    LogCapture log; // the thread's lines come here, not to Qt's own handler beside the test's
    SensorManager::DistanceSensor sensor;
    SensorManager::DistanceSensor::Timing timing = fastTiming();
    timing.cycleMs = 0;
    sensor.setTiming(timing);
    sensor.startThread();
    const std::pair<int, bool> measured(987, true);
    const std::pair<int, bool> tooWeak(-1, false);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), measured, 20000);

    // Bounded by the turns the reader has seen, each waited for (30 s at most).
    constexpr int turns = 200;
    std::atomic<int> turnsSeen { 0 };
    std::atomic<bool> giveUp { false };
    std::vector<std::pair<int, bool>> torn;
    {
        Worker reader([&] {
            std::pair<int, bool> last = measured;
            while (turnsSeen.load(std::memory_order_relaxed) < turns
                   && !giveUp.load(std::memory_order_relaxed)) {
                const std::pair<int, bool> now = sensor.latest();
                if (now != measured && now != tooWeak) {
                    torn.push_back(now);
                    return;
                }
                if (now != last) {
                    last = now;
                    turnsSeen.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
        const auto stopReader = qScopeGuard([&] { giveUp = true; });
        for (int turn = 0; turn < turns; ++turn) {
            f.chip->setRawRangeStatus(turn % 2 == 0 ? 5 : 9);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (turnsSeen.load(std::memory_order_relaxed) <= turn && reader.isRunning()
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (turnsSeen.load(std::memory_order_relaxed) <= turn)
                break;
        }
    }
    sensor.stopThread();
    for (const std::pair<int, bool> &pair : torn)
        QFAIL(qPrintable(QStringLiteral("read (%1, %2)").arg(pair.first).arg(pair.second)));
    QCOMPARE(turnsSeen.load(), turns);
}

void TestDistanceSensor::stopEndsEveryWait_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("cycle pause") << QStringLiteral("pause");
    QTest::newRow("boot wait") << QStringLiteral("boot");
    QTest::newRow("first measurement of the initialisation") << QStringLiteral("init");
}

void TestDistanceSensor::stopEndsEveryWait()
{
    QFETCH(QString, where);
    TofChipFixture f;
    QVERIFY(f.valid);
    f.chip->setMeasurementDelayMs(0);
    // Every wait is ten minutes long: only the stop request can end it in time.
    SensorManager::DistanceSensor::Timing t = fastTiming();
    if (where == QLatin1String("pause"))
        t.cycleMs = 600000;
    if (where == QLatin1String("boot")) {
        t.bootPollMs = 600000;
        f.chip->setBootReads(-1);
    }
    if (where == QLatin1String("init")) {
        t.initMeasurementTimeoutMs = 600000;
        f.chip->setNeverReady(true);
    }
    LogCapture log;
    SensorManager::DistanceSensor sensor;
    sensor.setTiming(t);
    sensor.startThread();
    if (where == QLatin1String("pause"))
        QTRY_COMPARE_WITH_TIMEOUT(sensor.latest(), std::make_pair(1000, true), 20000);
    else if (where == QLatin1String("boot"))
        QTRY_VERIFY_WITH_TIMEOUT(f.chip->softResets() == 1, 20000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(f.chip->isRanging(), 20000);

    QElapsedTimer timer;
    timer.start();
    sensor.stopThread();
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(log.contains(QStringLiteral("[VL53L1X] Read loop exiting")));
    if (where == QLatin1String("boot"))
        QVERIFY(log.contains(QStringLiteral("VL53L1X boot timeout")));
    if (where == QLatin1String("init"))
        QVERIFY(log.contains(QStringLiteral("VL53L1X sensor init sequence failed:")));
}

QTEST_GUILESS_MAIN(TestDistanceSensor)
#include "tst_distancesensor.moc"
