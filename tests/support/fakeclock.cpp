/*
 * Each object makes itself the platform's wall or monotonic clock source while it lives and clears
 * that source when destroyed.
 */
#include "fakeclock.h"

#include "clock.h"

#include <QMutexLocker>

FakeClock::FakeClock(const QDateTime &start)
    : m_now(start)
{
    platform::Clock::setSource([this] { return now(); });
}

FakeClock::~FakeClock()
{
    platform::Clock::setSource({});
}

void FakeClock::set(const QDateTime &value)
{
    QMutexLocker lock(&m_mutex);
    m_now = value;
}

void FakeClock::advanceMs(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_now = m_now.addMSecs(ms);
}

QDateTime FakeClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

FakeMonotonicClock::FakeMonotonicClock(int64_t stepUs)
    : m_stepNs(stepUs * 1000)
{
    // A reading returns the value before its step: with stepUs 5, readings give 1000000000 then
    // 1000005000 ns; a sleep adds its microseconds at once.
    platform::MonotonicClock::setSource([this] { return m_ns.fetch_add(m_stepNs); },
                                        [this](int64_t us) { m_ns += us * 1000; });
}

FakeMonotonicClock::~FakeMonotonicClock()
{
    platform::MonotonicClock::setSource({}, {});
}
