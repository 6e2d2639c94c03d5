#pragma once

#include <atomic>
#include <cstdint>

// One measurement of the time-of-flight chip, decoded from its 17-byte result block.
struct MeasurementResult
{
    std::uint8_t status = 255; // 0 = valid range
    std::uint16_t distanceMm = 0;
    std::uint32_t ambientRate = 0;
    std::uint32_t signalPerSpad = 0;
    std::uint16_t spadCount = 0;
};

// Register operations of the VL53L1X time-of-flight chip on the open I2cRegisterBus. Each returns
// 0 on success and anything else on failure; a sequence ORs the statuses of its accesses.
class Vl53l1xDriver
{
public:
    // Writes the default configuration and takes one measurement to settle the chip. The wait for
    // that measurement ends with a failure after timeoutMs (monotonic) or as soon as *stop is set.
    static int initialiseSensor(const std::atomic<bool> *stop = nullptr, int timeoutMs = 1000);
    static int readBootState(std::uint8_t &state);
    static int selectDistanceMode(std::uint16_t mode);
    static int readDistanceMode(std::uint16_t &mode);
    static int applyTimingBudget(std::uint16_t ms);
    static int readTimingBudget(std::uint16_t &ms);
    static int applyInterMeasurementPeriod(std::uint32_t ms);
    static int startRanging();
    static int stopRanging();
    static int clearInterrupt();
    static int readInterruptPolarity(std::uint8_t &polarity);
    static int isDataReady(std::uint8_t &ready);
    static int readMeasurement(MeasurementResult &result);

    static int setInterruptPolarity(std::uint8_t polarity);
    static int readInterMeasurementPeriod(std::uint16_t &ms);
    static int readSensorId(std::uint16_t &id);
    static int readDistance(std::uint16_t &mm);
    static int readSignalRate(std::uint16_t &rate);
    static int readAmbientRate(std::uint16_t &rate);
    static int readSpadCount(std::uint16_t &count);
    static int readSignalPerSpad(std::uint16_t &rate);
    static int readAmbientPerSpad(std::uint16_t &rate);
    static int readRangeStatus(std::uint8_t &status);
    static int readOffset(std::int16_t &mm);
    static int setCrosstalk(std::uint16_t value);
    static int readCrosstalk(std::uint16_t &value);
    static int setDistanceThreshold(std::uint16_t low, std::uint16_t high, std::uint8_t window,
                                    std::uint8_t interruptOnNoTarget);
    static int readThresholdWindow(std::uint16_t &window);
    static int readThresholdLow(std::uint16_t &mm);
    static int readThresholdHigh(std::uint16_t &mm);
    static int setRoi(std::uint16_t x, std::uint16_t y);
    static int readRoiCentre(std::uint8_t &centre);
    static int readRoiSize(std::uint16_t &x, std::uint16_t &y);
    static int readSignalThreshold(std::uint16_t &value);
    static int readSigmaThreshold(std::uint16_t &value);
    static int startTemperatureUpdate(const std::atomic<bool> *stop = nullptr, int timeoutMs = 1000);

    // The reported range status for the raw low 5 bits of the result's status byte.
    static std::uint8_t mapRangeStatus(std::uint8_t raw);

private:
    static int waitForData(const std::atomic<bool> *stop, int timeoutMs);
};
