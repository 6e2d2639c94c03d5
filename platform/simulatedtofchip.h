#pragma once

#include "i2cdev.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

// The host stand-in of the VL53L1X time-of-flight chip: its register file with 16-bit big-endian
// indices, the soft reset and boot, ranging with the data-ready flag in the polarity that the
// interrupt register selects, the result block, and knobs for the faults a real chip shows.
//
// The scene (what the chip sees) is set here or read, once per measurement, from a scene file of
// "key=value" lines: distance_mm, range_status (raw, 9 = valid), ambient_rate, signal_rate, spads.
class SimulatedTofChip : public platform::I2cChip
{
public:
    struct Transfer
    {
        bool write = false;
        std::uint16_t index = 0;
        QByteArray data; // bytes written, or bytes returned by a read
    };

    SimulatedTofChip();

    bool write(const std::uint8_t *data, std::size_t count) override;
    bool read(std::uint8_t *data, std::size_t count) override;

    // ---- scene ----
    void setDistanceMm(int mm);
    void setRawRangeStatus(int raw);
    void setSceneFile(const QString &hostPath);

    // ---- fault knobs ----
    // Boot-state reads that still answer 0 after a reset (default 1); -1: the chip never boots.
    void setBootReads(int reads);
    // Time from the start of ranging (or the last interrupt clear) to data ready: -1 follows the
    // programmed inter-measurement period, 0 makes data ready at once.
    void setMeasurementDelayMs(int ms);
    // Ranging never reports data.
    void setNeverReady(bool never);
    // Every transfer is refused (no acknowledge) while set.
    void setFailing(bool failing);

    // ---- inspection ----
    void setLogging(bool on);
    QList<Transfer> transfers() const;
    void clearTransfers();
    // Writes done to one register index, in order (reads excluded).
    QList<QByteArray> writesTo(std::uint16_t index) const;
    std::uint8_t reg(std::uint16_t index) const;
    std::uint16_t reg16(std::uint16_t index) const;
    std::uint32_t reg32(std::uint16_t index) const;
    void poke(std::uint16_t index, std::uint8_t value);
    void poke16(std::uint16_t index, std::uint16_t value);
    bool isRanging() const;
    int softResets() const;
    int measurements() const;

private:
    using Clock = std::chrono::steady_clock;

    void powerOnDefaults();
    void registerWritten(std::uint16_t index, std::uint8_t value);
    bool dataReady();
    int periodMs() const;
    void latchResult();
    std::uint8_t readRegister(std::uint16_t index);

    mutable std::mutex m_mutex;
    std::array<std::uint8_t, 0x10000> m_regs {};
    std::uint16_t m_index = 0;
    bool m_inReset = false;
    int m_bootCountdown = 0;
    bool m_ranging = false;
    bool m_ready = false;
    Clock::time_point m_armed;

    int m_distanceMm = 1000;
    int m_rawStatus = 9;
    int m_ambientRate = 40;
    int m_signalRate = 2000;
    int m_spads = 0x40;
    QString m_sceneFile;

    int m_bootReads = 1;
    int m_delayMs = -1;
    bool m_neverReady = false;
    bool m_failing = false;

    bool m_logging = false;
    QList<Transfer> m_transfers;
    int m_softResets = 0;
    int m_measurements = 0;
};
