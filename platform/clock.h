#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>

namespace platform {

// Wall-clock "now" for everything whose behaviour depends on the date or time of day
// (ages, time stamps, the status clock). Tests replace it; production never does.
class Clock
{
public:
    static QDateTime now();
    static QDate today();

    // Installs a replacement source of "now"; an empty function restores the system clock. Returns
    // once a call of the source it replaces, in progress on another thread, has ended.
    static void setSource(std::function<QDateTime()> source);
};

// Monotonic time for the timings that must not follow the wall clock (the time points and the
// pauses of the strobe-synchronised capture). Tests replace it; production never does.
class MonotonicClock
{
public:
    static int64_t nowNs();
    // Sleeps the whole time, also when a signal interrupts the sleep.
    static void sleepUs(int64_t us);

    // Installs a replacement of both; empty functions restore the system's.
    static void setSource(std::function<int64_t()> nowNs, std::function<void(int64_t)> sleepUs);
};

} // namespace platform
