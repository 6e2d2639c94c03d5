/*
 * Controls the IR LEDs through text attributes in one directory, taken from IR_ROTOR_SYSFS or a
 * default path mapped by devicePath. Each read opens the attribute, parses one integer and closes
 * it; each write prints the value and a newline. The sequences switch enable off, set the mode and
 * parameters, switch enable on, and write enable 0 again when a later step fails. They hold
 * m_mutex for the whole sequence. The wait helpers poll the locked queries without holding the
 * lock themselves, so another thread's sequence can run between polls.
 */
#include "irledcontroller.h"

#include "devicepath.h"
#include "stderrlog.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

using platform::stderrLog;

namespace {

// These bounds are inclusive, so setIndex accepts 0 through 17.
constexpr int kIndexMin = 0;
constexpr int kIndexMax = 17;

// Sleeps for the whole period, resuming after a signal.
void sleepUs(long us)
{
    // A delay of 1500000 us becomes 1 s plus 500000000 ns.
    struct timespec request
    {
        us / 1000000, (us % 1000000) * 1000
    };
    struct timespec remaining
    {
    };
    // nanosleep stores the time left, so a signal only shortens one step. Any error other than
    // EINTR ends the sleep early.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

// The condition is checked before the clock, so a condition that is already true returns at once,
// even with timeout 0. The timeout test is strict, so polling continues until more than timeoutMs
// has passed.
bool pollUntil(int timeoutMs, long periodUs, const std::function<bool()> &condition)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (condition())
            return true;
        const auto elapsedMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
        if (elapsedMs > timeoutMs)
            return false;
        sleepUs(periodUs);
    }
}

} // namespace

std::string IRLedController::rootFor(const char *environmentValue)
{
    // A null or empty variable falls back to the default path.
    if (environmentValue && *environmentValue)
        return environmentValue;
    return platform::devicePath(std::string("/sys/devices/platform/ir-rotor"));
}

// Read once, when instance() first constructs the singleton.
IRLedController::IRLedController()
    : m_root(rootFor(std::getenv("IR_ROTOR_SYSFS")))
{
}

IRLedController &IRLedController::instance()
{
    // A function-local static is initialised once, with thread-safe initialisation in C++11.
    static IRLedController controller;
    return controller;
}

std::string IRLedController::path(const char *name) const
{
    return m_root + "/" + name;
}

bool IRLedController::readIntAttribute(const char *name, int &value)
{
    const std::string p = path(name);
    // The "e" mode flag, a glibc extension, opens the file close-on-exec.
    FILE *f = std::fopen(p.c_str(), "re");
    if (!f) {
        stderrLog("[IRLedController] failed to open %s for read\n", p.c_str());
        return false;
    }
    const bool ok = std::fscanf(f, "%d", &value) == 1;
    std::fclose(f);
    if (!ok)
        stderrLog("[IRLedController] read error on %s\n", p.c_str());
    return ok;
}

bool IRLedController::readIntAttribute(const char *name, uint64_t &value)
{
    const std::string p = path(name);
    FILE *f = std::fopen(p.c_str(), "re");
    if (!f) {
        stderrLog("[IRLedController] failed to open %s for read\n", p.c_str());
        return false;
    }
    const bool ok = std::fscanf(f, "%" SCNu64, &value) == 1;
    std::fclose(f);
    if (!ok)
        stderrLog("[IRLedController] read error on %s\n", p.c_str());
    return ok;
}

bool IRLedController::writeAttribute(const char *name, const std::string &value)
{
    const std::string p = path(name);
    FILE *f = std::fopen(p.c_str(), "we");
    if (!f) {
        stderrLog("[IRLedController] failed to open %s\n", p.c_str());
        return false;
    }
    // fflush and fclose are on the left of each &&, so they run even after an earlier failure; any
    // failure makes the result false.
    bool ok = std::fprintf(f, "%s\n", value.c_str()) >= 0;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        stderrLog("[IRLedController] write error on %s (value=%s)\n", p.c_str(), value.c_str());
    return ok;
}

bool IRLedController::setMode(const std::string &mode)
{
    // The setters take no lock. The locked sequences call them while holding the non-recursive
    // m_mutex, so they must stay lock-free.
    return writeAttribute("mode", mode);
}

bool IRLedController::setDirection(bool counterClockwise)
{
    return writeAttribute("direction", counterClockwise ? "ccw" : "cw");
}

bool IRLedController::setEnable(bool on)
{
    return writeAttribute("enable", on ? "1" : "0");
}

bool IRLedController::reset()
{
    if (writeAttribute("reset", "1"))
        return true;
    stderrLog("[IRLedController] failed to trigger reset\n");
    return false;
}

bool IRLedController::setRotHz(int hz)
{
    // 0 is allowed; holdIndex uses it to stop rotation.
    if (hz < 0) {
        stderrLog("[IRLedController] rot_hz must be >= 0 (got %d)\n", hz);
        return false;
    }
    return writeAttribute("rot_hz", std::to_string(hz));
}

bool IRLedController::setIndex(int index)
{
    if (index < kIndexMin || index > kIndexMax) {
        stderrLog("[IRLedController] index out of range (expected %d..%d, got %d)\n", kIndexMin, kIndexMax,
                  index);
        return false;
    }
    return writeAttribute("index", std::to_string(index));
}

bool IRLedController::isArmed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int v = 0;
    // False both when the read fails and when the value is anything but 1.
    return readIntAttribute("armed", v) && v == 1;
}

bool IRLedController::isDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int v = 0;
    return readIntAttribute("done", v) && v == 1;
}

int IRLedController::strobeElapsedUs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int v = 0;
    // -1 means the read failed.
    return readIntAttribute("strobe_elapsed_us", v) ? v : -1;
}

uint64_t IRLedController::strobeCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t v = 0;
    // A failed read also gives 0, which cannot be told apart from a real count of zero.
    return readIntAttribute("strobe_count", v) ? v : 0;
}

bool IRLedController::arm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return writeAttribute("arm", "1");
}

bool IRLedController::disable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return setEnable(false);
}

bool IRLedController::setFrameCount(int n)
{
    // The range 1 to 1000 is checked before locking.
    if (n < 1 || n > 1000) {
        stderrLog("[IRLedController] frame_count out of range: %d\n", n);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return writeAttribute("frame_count", std::to_string(n));
}

bool IRLedController::enableSyncSingle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!setMode("sync_single"))
        return false;
    if (!setEnable(true)) {
        setEnable(false);
        return false;
    }
    return true;
}

bool IRLedController::startRotation(int hz, bool counterClockwise)
{
    if (hz < 1) {
        stderrLog("[IRLedController] rotation frequency must be positive (got %d)\n", hz);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The result of this first disable is ignored. If the mode, direction or rate write fails, the
    // method returns false without writing enable again.
    setEnable(false);
    if (!setMode("spin3") || !setDirection(counterClockwise) || !setRotHz(hz))
        return false;
    if (!setEnable(true)) {
        setEnable(false);
        return false;
    }
    return true;
}

// A failed index write switches the ring off again rather than leave it lit at the old index.
bool IRLedController::holdIndex(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    setEnable(false);
    // A rate of 0 keeps the lit position still; the index is written only after enable succeeds.
    if (!setMode("spin3") || !setRotHz(0))
        return false;
    if (!setEnable(true)) {
        setEnable(false);
        return false;
    }
    if (!setIndex(index)) {
        setEnable(false);
        return false;
    }
    return true;
}

bool IRLedController::syncSingleAt(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike syncSingleResetAt, the index is written after enabling.
    setEnable(false);
    if (!setMode("sync_single"))
        return false;
    if (!setEnable(true)) {
        setEnable(false);
        return false;
    }
    if (!setIndex(index)) {
        setEnable(false);
        return false;
    }
    return true;
}

bool IRLedController::syncSingleResetAt(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    setEnable(false);
    // Reset and index are written while disabled; a failure here returns without touching enable.
    if (!setMode("sync_single") || !reset() || !setIndex(index))
        return false;
    if (!setEnable(true)) {
        setEnable(false);
        return false;
    }
    return true;
}

bool IRLedController::waitForStrobeEdge(int timeoutMs)
{
    int last = -1;
    const bool edge = pollUntil(timeoutMs, 500, [&] {
        last = strobeElapsedUs();
        // The cast turns a failed read (-1) into 4294967295, so failures never count as an edge;
        // 1500 us counts, 2000 us does not.
        return static_cast<uint32_t>(last) < 2000u;
    });
    if (!edge)
        stderrLog("[IRLedController] waitForStrobeEdge: TIMEOUT, last strobe_elapsed=%dus\n", last);
    return edge;
}

bool IRLedController::waitWhileArmed(int timeoutMs)
{
    // isArmed locks on every poll, so the caller must not hold m_mutex.
    return pollUntil(timeoutMs, 1000, [this] { return !isArmed(); });
}

bool IRLedController::waitDone(int timeoutMs)
{
    // Polls every 5 ms, against 1 ms for waitWhileArmed.
    return pollUntil(timeoutMs, 5000, [this] { return isDone(); });
}
