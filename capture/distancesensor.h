#pragma once

#include "sensormanager.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

// The VL53L1X distance sensor on a thread of its own: opens the bus, resets and initialises the
// chip, ranges continuously, re-initialises after repeated errors and publishes the latest distance.
class SensorManager::DistanceSensor
{
public:
    // Pauses and time limits of the loop, in milliseconds. Tests shorten them.
    struct Timing
    {
        int resetLowMs = 100;
        int resetHighMs = 1;
        int bootPollMs = 200;
        int bootPolls = 10;
        int readyPollMs = 50;
        int readyPolls = 4;
        int cycleMs = 100;
        int retryMs = 2000;
        int initMeasurementTimeoutMs = 1000;
        int errorsBeforeReinit = 21;
    };

    DistanceSensor(int busNumber = 3, std::uint8_t busAddress = 0x29);
    ~DistanceSensor();
    DistanceSensor(const DistanceSensor &) = delete;
    DistanceSensor &operator=(const DistanceSensor &) = delete;

    // Only while the thread is stopped.
    void setTiming(const Timing &timing) { m_timing = timing; }

    void startThread();
    void stopThread();
    bool isRunning() const { return m_running.load(); }

    // (millimetres, valid), copied under the data lock.
    std::pair<int, bool> latest() const;

private:
    void readLoop();
    bool initialise(std::int64_t nowMs);
    void measure();
    void countError();
    void tearDown();
    void publish(int mm, bool valid);
    // Sleeps ms unless a stop is requested first; false when stopped.
    bool pause(int ms);

    int m_busNumber;
    std::uint8_t m_busAddress;
    bool m_sensorReady = false;
    int m_errorCount = 0;
    bool m_busOpen = false;
    std::int64_t m_nextInitMs = 0; // monotonic
    std::thread m_thread;
    std::atomic<bool> m_stopRequested { false };
    std::atomic<bool> m_running { false };
    std::mutex m_controlMutex;
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    mutable std::mutex m_dataMutex;
    int m_distanceMm = -1;
    bool m_valid = false;
    Timing m_timing;
};
