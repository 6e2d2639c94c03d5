#include "clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
// The standard library's lock, which ThreadSanitizer follows: tests replace a source while threads
// read the clock. The wall clock's source is called under it, so that no call of a replaced source
// is still in progress once setSource has returned.
std::mutex sourceMutex;
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> fn;
    return fn;
}
struct MonotonicSource
{
    std::function<int64_t()> nowNs;
    std::function<void(int64_t)> sleepUs;
};
MonotonicSource &monotonicSource()
{
    static MonotonicSource s;
    return s;
}
} // namespace

QDateTime Clock::now()
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    if (source())
        return source()();
    return QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    source() = std::move(fn);
}

int64_t MonotonicClock::nowNs()
{
    std::function<int64_t()> replaced;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        replaced = monotonicSource().nowNs;
    }
    if (replaced)
        return replaced();
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

void MonotonicClock::sleepUs(int64_t us)
{
    std::function<void(int64_t)> replaced;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        replaced = monotonicSource().sleepUs;
    }
    if (replaced) {
        replaced(us);
        return;
    }
    timespec request { time_t(us / 1000000), long(us % 1000000) * 1000 };
    timespec remaining {};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void MonotonicClock::setSource(std::function<int64_t()> nowNs, std::function<void(int64_t)> sleepUs)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    monotonicSource() = { std::move(nowNs), std::move(sleepUs) };
}

} // namespace platform
