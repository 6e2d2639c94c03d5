#pragma once

// A thread and a semaphore for tests whose threads hand work to one another, made of the standard
// library's thread, lock and condition: ThreadSanitizer follows those, while the order that
// QThread::wait or QSemaphore gives is made inside Qt, which it cannot see, so that what one
// thread did before a hand-over would be reported as a race with what the other does after it.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A counting semaphore, as QSemaphore.
class Semaphore
{
public:
    void release(int n = 1)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_count += n;
        }
        m_changed.notify_all();
    }
    void acquire(int n = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= n; });
        m_count -= n;
    }
    bool tryAcquire(int n, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_count >= n; }))
            return false;
        m_count -= n;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Runs work on a thread of its own, started at once; waited for (a minute at most) and joined
// however the test ends.
class Worker
{
public:
    explicit Worker(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
            work();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_done = true;
            }
            m_ended.notify_all();
        })
    {
    }
    ~Worker()
    {
        if (!wait(60000))
            qFatal("A test's worker thread did not end within a minute");
        m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    bool isRunning() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return !m_done;
    }
    // Whether the work ended within ms.
    bool wait(int ms = 30000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_done; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread; // the last member: it starts once the others are made
};
