/*
 * Drives the VL53L1X time-of-flight chip by reading and writing its registers through
 * I2cRegisterBus, and keeps no state of its own: the chip's registers are the only shared state.
 * Every access returns the bus status. Multi-step methods OR those statuses, so one failure makes
 * the result non-zero while the remaining writes still go out. The distance-mode register decides
 * which column of the timing-budget table applies, so a mode change rereads the budget and writes
 * it again. The start-up and temperature sequences both start ranging, wait for one result judged
 * against the chip's interrupt polarity, then clear the interrupt and stop ranging.
 */
#include "vl53l1xdriver.h"

#include "i2cregisterbus.h"

#include <chrono>
#include <thread>

namespace {

// Register indices used by name; the other accesses give theirs as literals.
constexpr std::uint16_t regSystemStatus = 0x00E5;
constexpr std::uint16_t regGpioHvMux = 0x0030;
constexpr std::uint16_t regGpioStatus = 0x0031;
constexpr std::uint16_t regDistanceMode = 0x004B;
constexpr std::uint16_t regTimingA = 0x005E;
constexpr std::uint16_t regTimingB = 0x0061;
constexpr std::uint16_t regInterMeasurement = 0x006C;
constexpr std::uint16_t regOscCalibrate = 0x00DE;
constexpr std::uint16_t regModeStart = 0x0087;
constexpr std::uint16_t regInterruptClear = 0x0086;
constexpr std::uint16_t regResult = 0x0089;
constexpr std::uint16_t regConfigFirst = 0x002D;

// Registers 0x002D to 0x0087 as the chip must be set up before ranging.
constexpr std::uint8_t defaultConfiguration[] = {
    0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x02, 0x08, 0x00, 0x08, 0x10, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0xFF, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x21,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x38, 0xFF, 0x01, 0x00, 0x08, 0x00,
    0x00, 0x01, 0xCC, 0x0F, 0x01, 0xF1, 0x0D, 0x01, 0x68, 0x00, 0x80, 0x08, 0xB8, 0x00, 0x00, 0x00,
    0x00, 0x0F, 0x89, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x0D, 0x0E, 0x0E, 0x00,
    0x00, 0x02, 0xC7, 0xFF, 0x9B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
};
static_assert(sizeof(defaultConfiguration) == 91, "registers 0x002D to 0x0087");

// One timing budget in milliseconds with the pair of values written to regTimingA and regTimingB:
// the short pair in distance mode 1, the long pair in mode 2.
struct BudgetRow
{
    std::uint16_t ms;
    std::uint16_t shortA, shortB;
    std::uint16_t longA, longB; // 0 = not allowed
};

// Lookup is by exact ms in both directions. No shortA or nonzero longA value repeats, so
// readTimingBudget can find the row from timing A alone without knowing the mode.
constexpr BudgetRow budgets[] = {
    { 15, 0x001D, 0x0027, 0, 0 },
    { 20, 0x0051, 0x006E, 0x001E, 0x0022 },
    { 33, 0x00D6, 0x006E, 0x0060, 0x006E },
    { 50, 0x01AE, 0x01E8, 0x00AD, 0x00C6 },
    { 100, 0x02E1, 0x0388, 0x01CC, 0x01EA },
    { 200, 0x03E1, 0x0496, 0x02D9, 0x02F8 },
    { 500, 0x0591, 0x05C1, 0x048F, 0x04A4 },
};

// Forwarders that pass the bus status back unchanged, so every driver method shares its
// 0-is-success convention.
int rd8(std::uint16_t index, std::uint8_t &v)
{
    return I2cRegisterBus::readByte(index, v);
}
int rd16(std::uint16_t index, std::uint16_t &v)
{
    return I2cRegisterBus::readWord(index, v);
}
int rd32(std::uint16_t index, std::uint32_t &v)
{
    return I2cRegisterBus::readDWord(index, v);
}
int wr8(std::uint16_t index, std::uint8_t v)
{
    return I2cRegisterBus::writeByte(index, v);
}
int wr16(std::uint16_t index, std::uint16_t v)
{
    return I2cRegisterBus::writeWord(index, v);
}
int wr32(std::uint16_t index, std::uint32_t v)
{
    return I2cRegisterBus::writeDWord(index, v);
}

} // namespace

// Translates by a fixed table: raw 9 gives 0, the valid range. Raw 24 to 31 pass through as they
// are, and any other unlisted value, 10 say, gives 255.
std::uint8_t Vl53l1xDriver::mapRangeStatus(std::uint8_t raw)
{
    switch (raw) {
    case 3:
        return 5;
    case 4:
        return 2;
    case 5:
        return 4;
    case 6:
        return 1;
    case 7:
        return 7;
    case 8:
        return 3;
    case 9:
        return 0;
    case 12:
        return 9;
    case 13:
        return 13;
    case 18:
        return 10;
    case 19:
        return 6;
    case 22:
        return 11;
    case 23:
        return 12;
    default:
        return raw >= 24 && raw <= 31 ? raw : 255;
    }
}

// Polls every millisecond, and the stop flag is checked before each poll and wins with 1. A read
// error does not end the wait; only the deadline does, returning that poll's status ORed with 1,
// so the result is non-zero even if the last read succeeded. A timeout of 0 still makes one poll.
int Vl53l1xDriver::waitForData(const std::atomic<bool> *stop, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop && stop->load())
            return 1;
        std::uint8_t ready = 0;
        const int status = isDataReady(ready);
        if (status == 0 && ready)
            return 0;
        if (std::chrono::steady_clock::now() >= deadline)
            return status | 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Vl53l1xDriver::initialiseSensor(const std::atomic<bool> *stop, int timeoutMs)
{
    int status = 0;
    // One single-byte write per register, regConfigFirst + i, from 0x002D to 0x0087; a failed
    // write does not stop the rest.
    for (std::uint16_t i = 0; i < sizeof(defaultConfiguration); ++i)
        status |= wr8(std::uint16_t(regConfigFirst + i), defaultConfiguration[i]);
    status |= startRanging();
    // The chip must produce one measurement before it is stopped. On stop or timeout, ranging is
    // stopped and the wait's non-zero result is returned.
    const int waited = waitForData(stop, timeoutMs);
    if (waited != 0) {
        // No first measurement: leave the chip idle, the caller starts again from the reset.
        stopRanging();
        return status | waited;
    }
    status |= clearInterrupt();
    status |= stopRanging();
    // The same two writes that end startTemperatureUpdate.
    status |= wr8(0x0008, 0x09);
    status |= wr8(0x000B, 0x00);
    return status;
}

int Vl53l1xDriver::readBootState(std::uint8_t &state)
{
    return rd8(regSystemStatus, state);
}

// Only 1 and 2 are accepted. The current budget is read first because its register value belongs
// to the old mode; if it matches no table row, nothing is written and 1 is returned.
int Vl53l1xDriver::selectDistanceMode(std::uint16_t mode)
{
    if (mode != 1 && mode != 2)
        return 1;
    std::uint16_t budget = 0;
    if (readTimingBudget(budget) != 0)
        return 1;
    int status = 0;
    if (mode == 1) {
        // 0x14 written here is what readDistanceMode maps back to 1, as 0x0A in the other branch
        // maps to 2.
        status |= wr8(0x004B, 0x14);
        status |= wr8(0x0060, 0x07);
        status |= wr8(0x0063, 0x05);
        status |= wr8(0x0069, 0x38);
        status |= wr16(0x0078, 0x0705);
        status |= wr16(0x007A, 0x0606);
    } else {
        status |= wr8(0x004B, 0x0A);
        status |= wr8(0x0060, 0x0F);
        status |= wr8(0x0063, 0x0D);
        status |= wr8(0x0069, 0xB8);
        status |= wr16(0x0078, 0x0F0D);
        status |= wr16(0x007A, 0x0E0E);
    }
    // Must follow the mode write, since applyTimingBudget reads the mode back to pick the short or
    // long pair; for example, 33 ms switched to mode 2 gets that row's long pair.
    status |= applyTimingBudget(budget);
    return status;
}

int Vl53l1xDriver::readDistanceMode(std::uint16_t &mode)
{
    std::uint8_t raw = 0;
    const int status = rd8(regDistanceMode, raw);
    mode = raw == 0x14 ? 1 : raw == 0x0A ? 2 : 0;
    return status;
}

int Vl53l1xDriver::applyTimingBudget(std::uint16_t ms)
{
    std::uint16_t mode = 0;
    int status = readDistanceMode(mode);
    // Fails without writing when the mode register holds neither known value.
    if (status != 0 || (mode != 1 && mode != 2))
        return 1;
    for (const BudgetRow &row : budgets) {
        if (row.ms != ms)
            continue;
        const std::uint16_t a = mode == 1 ? row.shortA : row.longA;
        const std::uint16_t b = mode == 1 ? row.shortB : row.longB;
        // A zero long value marks a budget that mode 2 lacks: 15 ms in mode 2 returns 1 and writes
        // nothing. An ms not in the table also returns 1.
        if (a == 0)
            return 1;
        status |= wr16(regTimingA, a);
        status |= wr16(regTimingB, b);
        return status;
    }
    return 1;
}

int Vl53l1xDriver::readTimingBudget(std::uint16_t &ms)
{
    std::uint16_t raw = 0;
    const int status = rd16(regTimingA, raw);
    // ms stays 0 on every failure, including a value that matches no row.
    ms = 0;
    if (status != 0)
        return status;
    for (const BudgetRow &row : budgets) {
        if (raw == row.shortA || (row.longA != 0 && raw == row.longA)) {
            ms = row.ms;
            return 0;
        }
    }
    return 1;
}

int Vl53l1xDriver::applyInterMeasurementPeriod(std::uint32_t ms)
{
    std::uint16_t clock = 0;
    int status = rd16(regOscCalibrate, clock);
    // Only the low 10 bits of the oscillator count are used. For example, 100 ms with a count of
    // 500 writes 100 * 500 * 1.075, about 53750, truncated toward zero.
    clock &= 0x3FF;
    status |= wr32(regInterMeasurement, static_cast<std::uint32_t>(ms * clock * 1.075));
    return status;
}

int Vl53l1xDriver::startRanging()
{
    return wr8(regModeStart, 0x40);
}

int Vl53l1xDriver::stopRanging()
{
    return wr8(regModeStart, 0x00);
}

int Vl53l1xDriver::clearInterrupt()
{
    return wr8(regInterruptClear, 0x01);
}

int Vl53l1xDriver::readInterruptPolarity(std::uint8_t &polarity)
{
    std::uint8_t raw = 0;
    const int status = rd8(regGpioHvMux, raw);
    // Bit 4 set reads as polarity 0 and clear as 1, matching what setInterruptPolarity writes, so
    // a polarity set there reads back the same.
    polarity = (raw & 0x10) ? 0 : 1;
    return status;
}

int Vl53l1xDriver::isDataReady(std::uint8_t &ready)
{
    std::uint8_t polarity = 0;
    int status = readInterruptPolarity(polarity);
    std::uint8_t raw = 0;
    status |= rd8(regGpioStatus, raw);
    // Ready when bit 0 of regGpioStatus equals the polarity. Any read failure forces ready to 0,
    // so waitForData keeps polling.
    ready = status == 0 && (raw & 0x01) == polarity ? 1 : 0;
    return status;
}

int Vl53l1xDriver::readMeasurement(MeasurementResult &result)
{
    // Zeroed so that bytes the read leaves unfilled decode as 0; a zero status byte maps to 255,
    // not to a valid range.
    std::uint8_t b[17] = {};
    const int status = I2cRegisterBus::read(regResult, b, sizeof b);
    result.status = mapRangeStatus(b[0] & 0x1F);
    // Big-endian pairs: bytes 13 and 14 give the distance, 7 and 8 the ambient rate and 15 and 16
    // the signal, with both rates scaled by 8. Byte 3 is the SPAD count.
    result.distanceMm = static_cast<std::uint16_t>((b[13] << 8) | b[14]);
    result.ambientRate = static_cast<std::uint32_t>((b[7] << 8) | b[8]) * 8;
    result.signalPerSpad = static_cast<std::uint32_t>((b[15] << 8) | b[16]) * 8;
    result.spadCount = b[3];
    return status;
}

int Vl53l1xDriver::setInterruptPolarity(std::uint8_t polarity)
{
    std::uint8_t raw = 0;
    int status = rd8(regGpioHvMux, raw);
    raw &= 0xEF;
    // Clears bit 4 with 0xEF, keeps the other bits, and sets bit 4 only when bit 0 of polarity is
    // 0.
    status |= wr8(regGpioHvMux, static_cast<std::uint8_t>(raw | ((!(polarity & 1)) << 4)));
    return status;
}

int Vl53l1xDriver::readInterMeasurementPeriod(std::uint16_t &ms)
{
    std::uint32_t period = 0;
    std::uint16_t clock = 0;
    int status = rd32(regInterMeasurement, period);
    status |= rd16(regOscCalibrate, clock);
    clock &= 0x3FF;
    // Reverses applyInterMeasurementPeriod over the low 16 bits: 53750 with a count of 500 gives
    // 53750 / 532.5, truncated to 100. A zero count gives 0 instead of a division by zero.
    ms = clock == 0 ? 0 : static_cast<std::uint16_t>((period & 0xFFFF) / (clock * 1.065));
    return status;
}

int Vl53l1xDriver::readSensorId(std::uint16_t &id)
{
    return rd16(0x010F, id);
}

int Vl53l1xDriver::readDistance(std::uint16_t &mm)
{
    return rd16(0x0096, mm);
}

int Vl53l1xDriver::readSignalRate(std::uint16_t &rate)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x0098, raw);
    rate = static_cast<std::uint16_t>(raw * 8);
    return status;
}

int Vl53l1xDriver::readAmbientRate(std::uint16_t &rate)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x0090, raw);
    rate = static_cast<std::uint16_t>(raw * 8);
    return status;
}

int Vl53l1xDriver::readSpadCount(std::uint16_t &count)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x008C, raw);
    // The count is the high byte of the word.
    count = static_cast<std::uint16_t>(raw >> 8);
    return status;
}

int Vl53l1xDriver::readSignalPerSpad(std::uint16_t &rate)
{
    std::uint16_t signal = 0, spads = 0;
    int status = rd16(0x0098, signal);
    status |= rd16(0x008C, spads);
    // Gives 0 when the SPAD word is 0; otherwise, for example, signal 50 over 100 gives 200 * 50 /
    // 100 = 100.
    rate = spads == 0 ? 0 : static_cast<std::uint16_t>(200u * signal / spads);
    return status;
}

int Vl53l1xDriver::readAmbientPerSpad(std::uint16_t &rate)
{
    std::uint16_t ambient = 0, spads = 0;
    int status = rd16(0x0090, ambient);
    status |= rd16(0x008C, spads);
    rate = spads == 0 ? 0 : static_cast<std::uint16_t>(200u * ambient / spads);
    return status;
}

int Vl53l1xDriver::readRangeStatus(std::uint8_t &status)
{
    std::uint8_t raw = 0;
    const int result = rd8(regResult, raw);
    raw &= 0x1F;
    // Unlike mapRangeStatus alone, raw values 24 to 31 become 255 here.
    status = raw > 23 ? 255 : mapRangeStatus(raw);
    return result;
}

int Vl53l1xDriver::readOffset(std::int16_t &mm)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x001E, raw);
    // An 11-bit field from bits 2 to 12. Values of 1025 and above become negative by subtracting
    // 2048, so 2047 gives -1 while 1024 stays 1024.
    int value = (raw >> 2) & 0x7FF;
    if (value >= 1025)
        value -= 2048;
    mm = static_cast<std::int16_t>(value);
    return status;
}

int Vl53l1xDriver::setCrosstalk(std::uint16_t value)
{
    // Clears two registers, then stores the value scaled by 512/1000 with truncation. 1000 writes
    // 512, which readCrosstalk turns back into 1000, while 3 writes 1 and reads back as 1.
    int status = wr16(0x0018, 0);
    status |= wr16(0x001A, 0);
    status |= wr16(0x0016, static_cast<std::uint16_t>((std::uint32_t(value) * 512) / 1000));
    return status;
}

int Vl53l1xDriver::readCrosstalk(std::uint16_t &value)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x0016, raw);
    value = static_cast<std::uint16_t>((std::uint32_t(raw) * 1000) / 512);
    return status;
}

int Vl53l1xDriver::setDistanceThreshold(std::uint16_t low, std::uint16_t high, std::uint8_t window,
                                        std::uint8_t interruptOnNoTarget)
{
    std::uint8_t raw = 0;
    int status = rd8(0x0046, raw);
    // Keeps bits 0x90 of the old value, ORs in window, and sets 0x40 for an interrupt on no
    // target. High goes to 0x0072 and low to 0x0074, where readThresholdHigh and readThresholdLow
    // find them.
    raw = static_cast<std::uint8_t>((raw & 0x90) | window);
    if (interruptOnNoTarget)
        raw |= 0x40;
    status |= wr8(0x0046, raw);
    status |= wr16(0x0072, high);
    status |= wr16(0x0074, low);
    return status;
}

int Vl53l1xDriver::readThresholdWindow(std::uint16_t &window)
{
    std::uint8_t raw = 0;
    const int status = rd8(0x0046, raw);
    window = raw & 0x07;
    return status;
}

int Vl53l1xDriver::readThresholdLow(std::uint16_t &mm)
{
    return rd16(0x0074, mm);
}

int Vl53l1xDriver::readThresholdHigh(std::uint16_t &mm)
{
    return rd16(0x0072, mm);
}

int Vl53l1xDriver::setRoi(std::uint16_t x, std::uint16_t y)
{
    std::uint8_t centre = 0;
    int status = rd8(0x013E, centre);
    // Each side is capped at 16, and either side above 10 replaces the centre read from 0x013E
    // with 199.
    if (x > 16)
        x = 16;
    if (y > 16)
        y = 16;
    if (x > 10 || y > 10)
        centre = 199;
    status |= wr8(0x007F, centre);
    // Sizes are stored minus one, with y in the high nibble: 16 by 8 packs as 0x7F, which
    // readRoiSize turns back into 16 and 8.
    status |= wr8(0x0080, static_cast<std::uint8_t>(((y - 1) << 4) | (x - 1)));
    return status;
}

int Vl53l1xDriver::readRoiCentre(std::uint8_t &centre)
{
    return rd8(0x007F, centre);
}

int Vl53l1xDriver::readRoiSize(std::uint16_t &x, std::uint16_t &y)
{
    std::uint8_t raw = 0;
    const int status = rd8(0x0080, raw);
    x = (raw & 0x0F) + 1;
    y = ((raw >> 4) & 0x0F) + 1;
    return status;
}

int Vl53l1xDriver::readSignalThreshold(std::uint16_t &value)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x0066, raw);
    value = static_cast<std::uint16_t>(raw * 8);
    return status;
}

int Vl53l1xDriver::readSigmaThreshold(std::uint16_t &value)
{
    std::uint16_t raw = 0;
    const int status = rd16(0x0064, raw);
    value = static_cast<std::uint16_t>(raw >> 2);
    return status;
}

// Uses the same start, wait, clear and stop frame as initialiseSensor, but a failed or stopped
// wait does not end it early. The interrupt is still cleared, ranging is stopped and the two
// registers are restored, with the wait's result ORed in.
int Vl53l1xDriver::startTemperatureUpdate(const std::atomic<bool> *stop, int timeoutMs)
{
    int status = wr8(0x0008, 0x81);
    status |= wr8(0x000B, 0x92);
    status |= startRanging();
    status |= waitForData(stop, timeoutMs);
    status |= clearInterrupt();
    status |= stopRanging();
    status |= wr8(0x0008, 0x09);
    status |= wr8(0x000B, 0x00);
    return status;
}
