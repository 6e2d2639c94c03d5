#pragma once

// A call into the test's code from another thread (a callback, a replaced source), held in
// progress while the test's thread ends what the call belongs to (removes the callback, replaces
// the source): held until that thread either waits in the kernel, as on a lock that the call's
// caller holds, or has gone past the end. An end that does not wait for a call in progress then
// shows every time: the call is still held when the end returns.

#include "testlimits.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

class HeldCall
{
public:
    // Watches the thread that makes it.
    HeldCall()
        : m_watched(pid_t(::syscall(SYS_gettid)))
    {
    }

    // Made in the call: the first call is held (a minute at most) until the watched thread, once
    // it said that it is ending (ending()), waits or has ended (ended()). Later calls go at once.
    void hold()
    {
        if (m_taken.exchange(true))
            return;
        m_holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(60000));
        while (!m_ended && !(m_ending && watchedWaits())) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_holding = false;
    }

    // Whether a call is held now.
    bool holding() const { return m_holding; }
    bool timedOut() const { return m_timedOut; }

    // The watched thread: about to end what the call belongs to, and past that end.
    void ending() { m_ending = true; }
    void ended() { m_ended = true; }

private:
    // Asleep in the kernel (/proc's state S, or D).
    bool watchedWaits() const
    {
        const std::string path = "/proc/self/task/" + std::to_string(m_watched) + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            return false;
        const std::string stat(text, size_t(n));
        // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size())
            return false;
        const char state = stat[close + 2];
        return state == 'S' || state == 'D';
    }

    const pid_t m_watched;
    std::atomic<bool> m_taken { false };
    std::atomic<bool> m_holding { false };
    std::atomic<bool> m_ending { false };
    std::atomic<bool> m_ended { false };
    std::atomic<bool> m_timedOut { false };
};
