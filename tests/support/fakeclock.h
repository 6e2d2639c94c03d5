#pragma once

#include <QDateTime>
#include <QMutex>
#include <atomic>
#include <cstdint>

// Replaces the application's wall clock while it lives.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime &start);
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void set(const QDateTime &now);
    void advanceMs(qint64 ms);
    QDateTime now() const;

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

// Replaces the monotonic clock while it lives. Its time moves only by the sleeps asked of it (at
// once) and by stepUs at every reading, as if each step between two readings took that long.
class FakeMonotonicClock
{
public:
    explicit FakeMonotonicClock(int64_t stepUs = 0);
    ~FakeMonotonicClock();
    FakeMonotonicClock(const FakeMonotonicClock &) = delete;
    FakeMonotonicClock &operator=(const FakeMonotonicClock &) = delete;

private:
    std::atomic<int64_t> m_ns { 1000000000 };
    const int64_t m_stepNs;
};
