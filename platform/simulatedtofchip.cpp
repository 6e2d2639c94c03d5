/*
 * Simulates a register-mapped ranging chip behind the I2C chip interface. A write's first two
 * bytes set a big-endian register index, and any further bytes land at that index and the ones
 * after it; a read returns bytes starting from the last index a write set. Written bytes pass
 * through registerWritten, which acts on the reset, mode-start and interrupt-clear registers. Read
 * bytes come from readRegister, which computes the boot state and the data-ready bit of the GPIO
 * status. A measurement completes by elapsed time, judged only when the GPIO status is read, and
 * latchResult then copies the scene into the result registers; every public method except the
 * constructor holds the one mutex.
 */
#include "simulatedtofchip.h"

#include <QFile>

namespace {

// Indices into the 64 Ki byte register map; a register wider than a byte occupies its index and
// those after it, most significant byte first.
constexpr std::uint16_t regSoftReset = 0x0000;
constexpr std::uint16_t regGpioHvMux = 0x0030;
constexpr std::uint16_t regGpioStatus = 0x0031;
constexpr std::uint16_t regInterMeasurement = 0x006C;
constexpr std::uint16_t regInterruptClear = 0x0086;
constexpr std::uint16_t regModeStart = 0x0087;
constexpr std::uint16_t regResult = 0x0089;
constexpr std::uint16_t regOscCalibrate = 0x00DE;
constexpr std::uint16_t regBootState = 0x00E5;
constexpr std::uint16_t regModelId = 0x010F;
constexpr std::uint16_t regOpticalCentre = 0x013E;

} // namespace

SimulatedTofChip::SimulatedTofChip()
{
    powerOnDefaults();
}

// Only the register map and the ranging flags are restored; the reset flag, boot countdown, timer
// and counters are left as they are, so a soft reset in progress stays in progress.
void SimulatedTofChip::powerOnDefaults()
{
    m_regs.fill(0);
    m_regs[regGpioHvMux] = 0x01;
    m_regs[regModelId] = 0xEA;
    m_regs[regModelId + 1] = 0xCC;
    m_regs[regOscCalibrate] = 0x01;
    m_regs[regOscCalibrate + 1] = 0xB6;
    m_regs[regOpticalCentre] = 0x88;
    m_ranging = false;
    m_ready = false;
}

// Refused while failing or when shorter than the two index bytes; a two-byte write only moves the
// index and is not logged. Each byte after the index goes to the next register, the 16-bit cast
// wrapping 0xFFFF to 0.
bool SimulatedTofChip::write(const std::uint8_t *data, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failing || count < 2)
        return false;
    m_index = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    if (m_logging && count > 2)
        m_transfers.append(
            { true, m_index, QByteArray(reinterpret_cast<const char *>(data + 2), int(count - 2)) });
    for (std::size_t i = 2; i < count; ++i)
        registerWritten(static_cast<std::uint16_t>(m_index + (i - 2)), data[i]);
    return true;
}

// A read does not move the index, so two reads after one write return the same registers; every
// byte passes through readRegister, so reading the boot-state or GPIO status register has side
// effects.
bool SimulatedTofChip::read(std::uint8_t *data, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failing)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        data[i] = readRegister(static_cast<std::uint16_t>(m_index + i));
    if (m_logging)
        m_transfers.append({ false, m_index, QByteArray(reinterpret_cast<const char *>(data), int(count)) });
    return true;
}

// The byte is stored before any side effect; registers other than these three only store it.
void SimulatedTofChip::registerWritten(std::uint16_t index, std::uint8_t value)
{
    m_regs[index] = value;
    switch (index) {
    case regSoftReset:
        // Writing 0 holds the chip in reset and restores defaults; the next non-zero write ends
        // the reset, counts one soft reset and starts the boot countdown from m_bootReads, so
        // setBootReads applies from the next reset on. A non-zero write outside reset does nothing
        // more.
        if (value == 0x00) {
            m_inReset = true;
            powerOnDefaults();
        } else if (m_inReset) {
            m_inReset = false;
            ++m_softResets;
            m_bootCountdown = m_bootReads;
        }
        break;
    case regModeStart:
        // Only 0x40 turns ranging on and any other value stops it; either way a pending result is
        // dropped and the period restarts from now.
        m_ranging = value == 0x40;
        m_ready = false;
        m_armed = Clock::now();
        break;
    case regInterruptClear:
        // Bit 0 drops the pending result and starts the next period from now; other bits are only
        // stored.
        if (value & 0x01) {
            m_ready = false;
            m_armed = Clock::now();
        }
        break;
    default:
        break;
    }
}

std::uint8_t SimulatedTofChip::readRegister(std::uint16_t index)
{
    switch (index) {
    case regBootState:
        // Answers 0 while in reset, always when the countdown is negative, and once per remaining
        // count otherwise. With the default of 1, the first read after the reset ends gives 0 and
        // the second 0x03; before any reset the countdown is 0, so the chip reads as booted at
        // once.
        if (m_inReset)
            return 0;
        if (m_bootCountdown < 0)
            return 0;
        if (m_bootCountdown > 0) {
            --m_bootCountdown;
            return 0;
        }
        return 0x03;
    case regGpioStatus: {
        // Bit 4 of the mux register clear selects active high: with the default 0x01, bit 0 reads
        // 1 when data is ready, and with bit 4 set it reads 0 then. The other stored bits are
        // kept.
        const bool polarity = (m_regs[regGpioHvMux] & 0x10) == 0;
        const bool ready = dataReady();
        return static_cast<std::uint8_t>((m_regs[regGpioStatus] & 0xFE) | ((ready == polarity) ? 1 : 0));
    }
    default:
        return m_regs[index];
    }
}

// A delay set by setMeasurementDelayMs overrides the registers. Otherwise the 32-bit period is
// divided by the 10-bit clock value times 1.075 and truncated: with the default clock 0x01B6 (438)
// and a period of 10000, 10000 / 470.85 gives 21 ms. A zero period or clock gives 100 ms.
int SimulatedTofChip::periodMs() const
{
    if (m_delayMs >= 0)
        return m_delayMs;
    const std::uint32_t period = (std::uint32_t(m_regs[regInterMeasurement]) << 24)
        | (std::uint32_t(m_regs[regInterMeasurement + 1]) << 16)
        | (std::uint32_t(m_regs[regInterMeasurement + 2]) << 8) | m_regs[regInterMeasurement + 3];
    const int clock = ((m_regs[regOscCalibrate] << 8) | m_regs[regOscCalibrate + 1]) & 0x3FF;
    if (period == 0 || clock == 0)
        return 100;
    return int(period / (clock * 1.075));
}

// Readiness is judged only when called, so a measurement ends at the first GPIO status read after
// the period; the result is latched then, once, and stays ready until ranging is started again or
// the interrupt is cleared.
bool SimulatedTofChip::dataReady()
{
    if (!m_ranging || m_neverReady || m_inReset)
        return false;
    if (!m_ready) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_armed);
        if (elapsed.count() >= periodMs()) {
            m_ready = true;
            latchResult();
        }
    }
    return m_ready;
}

// The scene file, when set, is read again for each measurement. A line without '=' or with a
// non-integer value is skipped, and unknown keys are ignored; a key the file leaves out keeps its
// last value, as do all of them when the file cannot be opened.
void SimulatedTofChip::latchResult()
{
    if (!m_sceneFile.isEmpty()) {
        QFile file(m_sceneFile);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                if (eq < 0)
                    continue;
                bool ok = false;
                const int value = line.mid(eq + 1).trimmed().toInt(&ok);
                if (!ok)
                    continue;
                const QByteArray key = line.left(eq).trimmed();
                if (key == "distance_mm")
                    m_distanceMm = value;
                else if (key == "range_status")
                    m_rawStatus = value;
                else if (key == "ambient_rate")
                    m_ambientRate = value;
                else if (key == "signal_rate")
                    m_signalRate = value;
                else if (key == "spads")
                    m_spads = value;
            }
        }
    }
    ++m_measurements;
    auto put16 = [this](std::uint16_t index, int value) {
        m_regs[index] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        m_regs[index + 1] = static_cast<std::uint8_t>(value & 0xFF);
    };
    // Fields sit at fixed offsets from regResult, 16-bit ones most significant byte first: the low
    // five status bits at 0, the m_spads byte at 3, ambient and signal rates divided by 8 at 7 and
    // 15, and distance clamped to 0..65535 at 13. A signal rate of 2000 is stored as 250 (0x00
    // 0xFA), and a distance of 70000 as 65535.
    m_regs[regResult] = static_cast<std::uint8_t>(m_rawStatus & 0x1F);
    m_regs[regResult + 3] = static_cast<std::uint8_t>(m_spads);
    put16(regResult + 7, m_ambientRate / 8);
    put16(regResult + 13, qBound(0, m_distanceMm, 0xFFFF));
    put16(regResult + 15, m_signalRate / 8);
}

// Scene values take effect at the next latched measurement; result registers already latched keep
// their values.
void SimulatedTofChip::setDistanceMm(int mm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_distanceMm = mm;
}

void SimulatedTofChip::setRawRangeStatus(int raw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawStatus = raw;
}

void SimulatedTofChip::setSceneFile(const QString &hostPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sceneFile = hostPath;
}

void SimulatedTofChip::setBootReads(int reads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootReads = reads;
}

// Read at every readiness check, so a change applies to the measurement already under way.
void SimulatedTofChip::setMeasurementDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delayMs = ms;
}

void SimulatedTofChip::setNeverReady(bool never)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_neverReady = never;
}

// Refuses reads and writes without touching the registers or the index.
void SimulatedTofChip::setFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing = failing;
}

void SimulatedTofChip::setLogging(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logging = on;
}

// A copy taken under the lock.
QList<SimulatedTofChip::Transfer> SimulatedTofChip::transfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transfers;
}

void SimulatedTofChip::clearTransfers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transfers.clear();
}

QList<QByteArray> SimulatedTofChip::writesTo(std::uint16_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> out;
    for (const Transfer &t : m_transfers) {
        if (t.write && t.index == index)
            out.append(t.data);
    }
    return out;
}

// Inspection reads bypass readRegister, so they return stored bytes without side effects, and the
// boot-state and GPIO status registers show what was last written there.
std::uint8_t SimulatedTofChip::reg(std::uint16_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_regs[index];
}

// The index after 0xFFFF wraps to 0 through the 16-bit cast, here and in reg32 and poke16.
std::uint16_t SimulatedTofChip::reg16(std::uint16_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::uint16_t>((m_regs[index] << 8) | m_regs[std::uint16_t(index + 1)]);
}

std::uint32_t SimulatedTofChip::reg32(std::uint16_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | m_regs[std::uint16_t(index + i)];
    return v;
}

// Pokes store directly without registerWritten, so they cause no reset or ranging change and are
// not logged.
void SimulatedTofChip::poke(std::uint16_t index, std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_regs[index] = value;
}

void SimulatedTofChip::poke16(std::uint16_t index, std::uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_regs[index] = static_cast<std::uint8_t>(value >> 8);
    m_regs[std::uint16_t(index + 1)] = static_cast<std::uint8_t>(value & 0xFF);
}

bool SimulatedTofChip::isRanging() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranging;
}

int SimulatedTofChip::softResets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_softResets;
}

int SimulatedTofChip::measurements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_measurements;
}
