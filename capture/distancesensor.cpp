/*
 * Runs the VL53L1X on a background thread. Each cycle it brings the sensor up if needed, takes one
 * measurement and then waits cycleMs. A failed bring-up tears down and retries no sooner than
 * retryMs later; repeated measurement errors tear down so the next cycle re-initialises. Results
 * go to m_distanceMm and m_valid under m_dataMutex for latest(), while stop requests wake every
 * pause through m_wake under m_waitMutex and m_controlMutex serialises startThread and stopThread.
 */
#include "distancesensor.h"

#include "capturelog.h"
#include "i2cregisterbus.h"
#include "vl53l1xdriver.h"

#include <chrono>

namespace {

// Uses the steady clock, so wall-clock changes cannot shift the retry schedule.
std::int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SensorManager::DistanceSensor::DistanceSensor(int busNumber, std::uint8_t busAddress)
    : m_busNumber(busNumber)
    , m_busAddress(busAddress)
{
}

// Joins the thread before tearDown, so the bus is not touched by two threads at once.
SensorManager::DistanceSensor::~DistanceSensor()
{
    stopThread();
    tearDown();
}

void SensorManager::DistanceSensor::startThread()
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    // A second start while running does nothing.
    if (m_running.load())
        return;
    // Cleared before the thread starts, so a previous stop does not end the new loop at once.
    m_stopRequested.store(false);
    m_thread = std::thread(&DistanceSensor::readLoop, this);
    m_running.store(true);
    qCDebug(lcCapture) << "[VL53L1X] Background read thread started";
}

void SensorManager::DistanceSensor::stopThread()
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    if (!m_running.load())
        return;
    m_stopRequested.store(true);
    {
        // Notifying under m_waitMutex means a waiter cannot check the flag and then miss this
        // wake-up.
        std::lock_guard<std::mutex> wait(m_waitMutex);
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_running.store(false);
    qCDebug(lcCapture) << "[VL53L1X] Background read thread stopped";
}

std::pair<int, bool> SensorManager::DistanceSensor::latest() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return { m_distanceMm, m_valid };
}

void SensorManager::DistanceSensor::publish(int mm, bool valid)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_distanceMm = mm;
    m_valid = valid;
}

// Stops ranging and closes the bus only if they were set up, so a second call does nothing to the
// hardware. Clearing m_sensorReady makes the loop re-initialise on its next cycle.
void SensorManager::DistanceSensor::tearDown()
{
    if (m_sensorReady)
        Vl53l1xDriver::stopRanging();
    if (m_busOpen)
        I2cRegisterBus::close();
    m_sensorReady = false;
    m_errorCount = 0;
    m_busOpen = false;
}

// wait_for returns the predicate, which is true when stopped, so pause returns true only when the
// full time passed.
bool SensorManager::DistanceSensor::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopRequested.load(); });
}

void SensorManager::DistanceSensor::readLoop()
{
    qCDebug(lcCapture) << "[VL53L1X] Read loop started";
    for (;;) {
        if (m_stopRequested.load()) {
            qCDebug(lcCapture) << "[VL53L1X] Read loop exiting";
            return;
        }
        // Initialises when the sensor is not up, and measures only if it is up now.
        bool measureNow = m_sensorReady;
        if (!m_sensorReady)
            measureNow = initialise(monotonicMs());
        if (measureNow)
            measure();

        // The cycle's pause; a stop request ends it at once.
        std::unique_lock<std::mutex> lock(m_waitMutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timing.cycleMs);
        // The predicate keeps spurious wake-ups from shortening the pause.
        m_wake.wait_until(lock, deadline, [this] { return m_stopRequested.load(); });
    }
}

bool SensorManager::DistanceSensor::initialise(std::int64_t nowMs)
{
    // Before the retry time, reports invalid and skips the attempt.
    if (nowMs < m_nextInitMs) {
        publish(-1, false);
        return false;
    }
    // Each failure path tears down, schedules the next attempt retryMs later (2000 ms by default)
    // and publishes an invalid reading.
    const auto failed = [this, nowMs] {
        tearDown();
        m_nextInitMs = nowMs + m_timing.retryMs;
        publish(-1, false);
        return false;
    };

    // Starts from a closed bus, even after a partial earlier attempt.
    tearDown();
    const int opened = I2cRegisterBus::open(m_busNumber, m_busAddress);
    if (opened != 0) {
        qCWarning(lcCapture) << "VL53L1X I2C init failed with status" << opened;
        return failed();
    }
    m_busOpen = true;

    qCDebug(lcCapture) << "[VL53L1X] Performing soft reset...";
    // Soft reset: writes 0 to register 0x0000, waits resetLowMs, writes 1, then waits resetHighMs.
    I2cRegisterBus::writeByte(0x0000, 0x00);
    pause(m_timing.resetLowMs);
    I2cRegisterBus::writeByte(0x0000, 0x01);
    pause(m_timing.resetHighMs);

    bool booted = false;
    // Polls the boot state up to bootPolls times, bootPollMs apart (10 × 200 ms by default). A
    // read error or a stop ends the polling early as not booted.
    for (int i = 0; i < m_timing.bootPolls && !m_stopRequested.load(); ++i) {
        std::uint8_t state = 0;
        const int status = Vl53l1xDriver::readBootState(state);
        if (status != 0) {
            qCWarning(lcCapture) << "VL53L1X boot state read failed:" << status;
            break;
        }
        if (state != 0) {
            booted = true;
            break;
        }
        if (!pause(m_timing.bootPollMs))
            break;
    }
    if (!booted) {
        qCWarning(lcCapture) << "VL53L1X boot timeout";
        return failed();
    }

    // The statuses are OR'ed, so any nonzero step fails the whole sequence; initialiseSensor
    // receives the stop flag and a timeout.
    int status = Vl53l1xDriver::initialiseSensor(&m_stopRequested, m_timing.initMeasurementTimeoutMs);
    status |= Vl53l1xDriver::selectDistanceMode(1);
    status |= Vl53l1xDriver::applyTimingBudget(100);
    status |= Vl53l1xDriver::applyInterMeasurementPeriod(100);
    status |= Vl53l1xDriver::startRanging();
    if (status != 0) {
        qCWarning(lcCapture) << "VL53L1X sensor init sequence failed:" << status;
        return failed();
    }

    m_errorCount = 0;
    m_sensorReady = true;
    qCDebug(lcCapture) << "[VL53L1X] Hardware initialized successfully";
    // Zero lets a later re-init after repeated errors start without waiting.
    m_nextInitMs = 0;
    return true;
}

// Polls data ready up to readyPolls times, readyPollMs apart, then reads and clears the
// measurement. A stop publishes invalid without counting an error; missing data or a bus error
// counts one.
void SensorManager::DistanceSensor::measure()
{
    bool ready = false;
    bool anyPollSucceeded = false;
    for (int poll = 0; poll < m_timing.readyPolls; ++poll) {
        if (m_stopRequested.load()) {
            publish(-1, false);
            return;
        }
        std::uint8_t isReady = 0;
        const int status = Vl53l1xDriver::isDataReady(isReady);
        if (status == 0 && isReady) {
            anyPollSucceeded = true;
            ready = true;
            break;
        }
        if (!pause(m_timing.readyPollMs)) {
            publish(-1, false);
            return;
        }
    }
    if (ready && m_stopRequested.load()) {
        publish(-1, false);
        return;
    }
    if (!ready || !anyPollSucceeded) {
        countError();
        return;
    }

    MeasurementResult result;
    int status = Vl53l1xDriver::readMeasurement(result);
    status |= Vl53l1xDriver::clearInterrupt();
    if (status != 0) {
        countError();
        return;
    }
    // A nonzero range status publishes invalid but neither counts toward re-init nor resets the
    // count.
    if (result.status == 0) {
        publish(result.distanceMm, true);
        m_errorCount = 0;
    } else {
        publish(-1, false);
    }
}

// With the defaults, the 21st consecutive error tears down; each failing cycle lasts about 4×50 ms
// of polling plus the 100 ms cycle pause.
void SensorManager::DistanceSensor::countError()
{
    ++m_errorCount;
    if (m_errorCount >= m_timing.errorsBeforeReinit) {
        qCWarning(lcCapture) << "VL53L1X repeated errors, reinitializing";
        tearDown();
    }
    publish(-1, false);
}
