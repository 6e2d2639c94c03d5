#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// The ring of infrared LEDs, driven through the sysfs attributes of the IR rotor driver (root
// /sys/devices/platform/ir-rotor as a device path, or IR_ROTOR_SYSFS). The driver's attributes are
// the only state.
class IRLedController
{
public:
    static IRLedController &instance();

    IRLedController(const IRLedController &) = delete;
    IRLedController &operator=(const IRLedController &) = delete;

    const std::string &root() const { return m_root; }

    // Primitives: one attribute access each, without the lock.
    bool readIntAttribute(const char *name, int &value);
    bool readIntAttribute(const char *name, uint64_t &value);
    bool writeAttribute(const char *name, const std::string &value);
    bool setMode(const std::string &mode);
    bool setDirection(bool counterClockwise);
    bool setEnable(bool on);
    bool reset();
    bool setRotHz(int hz);
    bool setIndex(int index);

    // Locked operations.
    bool isArmed();
    bool isDone();
    int strobeElapsedUs();
    uint64_t strobeCount();
    bool arm();
    bool disable();
    bool setFrameCount(int n);
    bool enableSyncSingle();
    bool startRotation(int hz, bool counterClockwise);
    bool holdIndex(int index);
    bool syncSingleAt(int index);
    bool syncSingleResetAt(int index);

    // Polling waits; each poll is one locked read.
    bool waitForStrobeEdge(int timeoutMs);
    bool waitWhileArmed(int timeoutMs);
    bool waitDone(int timeoutMs);

    // The root for an environment value of IR_ROTOR_SYSFS (null or empty: the driver's own, under
    // OCULANE_ROOT when that is set).
    static std::string rootFor(const char *environmentValue);

private:
    IRLedController();
    ~IRLedController() = default;

    std::string path(const char *name) const;

    std::string m_root;
    std::mutex m_mutex;
};
