#include "clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace platform {

namespace {
QMutex sourceMutex;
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
    QMutexLocker lock(&sourceMutex);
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
    QMutexLocker lock(&sourceMutex);
    source() = std::move(fn);
}

int64_t MonotonicClock::nowNs()
{
    std::function<int64_t()> replaced;
    {
        QMutexLocker lock(&sourceMutex);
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
        QMutexLocker lock(&sourceMutex);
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
    QMutexLocker lock(&sourceMutex);
    monotonicSource() = { std::move(nowNs), std::move(sleepUs) };
}

} // namespace platform
