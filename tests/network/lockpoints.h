#pragma once

// Chosen points for the tests of the network code's locks, whose threads (Qt's pools) no sanitizer
// here follows: a thread stopped inside one of its own log lines, where the code holds whatever it
// holds around that line, and what the kernel tells of another thread's wait. A test holds one
// thread at such a point until the other has gone as far as it can: done with what it came for, or
// asleep on a lock (with the lock in place, the one the held thread holds).

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline pid_t currentThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

// Whether thread tid of this process sleeps in a futex call: a contended QMutex or std::mutex waits
// there (a condition's wait too).
inline bool sleepsOnALock(pid_t tid)
{
    if (tid <= 0)
        return false;
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const std::string futex = std::to_string(SYS_futex) + ' ';
    return n > 0 && std::string(text, size_t(n)).compare(0, futex.size(), futex) == 0;
}

// Polls every millisecond until ready() holds, for a minute at most; false when it never did.
inline bool pollUntil(const std::function<bool()> &ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs an action on the thread that writes a log line containing a fragment, inside that log call,
// before the line goes on to the handler installed before this one. Each action runs once, for the
// first such line. Made after any LogCapture of the test, so that a held thread holds none of its
// locks. Only one at a time; its end waits for the actions under way.
class LogHook
{
public:
    struct At
    {
        QString fragment;
        std::function<void()> action;
    };

    explicit LogHook(const std::vector<At> &points)
    {
        for (const At &at : points)
            m_points.push_back(std::make_unique<Point>(at));
        Q_ASSERT(!active().load());
        previous().store(qInstallMessageHandler(&LogHook::handler));
        active().store(this);
    }
    ~LogHook()
    {
        qInstallMessageHandler(previous().load());
        active().store(nullptr);
        if (!pollUntil([] { return calls().load() == 0; }))
            qFatal("LogHook: a held log line did not end within a minute");
    }
    LogHook(const LogHook &) = delete;
    LogHook &operator=(const LogHook &) = delete;

private:
    struct Point
    {
        explicit Point(const At &at)
            : at(at)
        {
        }
        const At at;
        std::atomic<bool> done { false };
    };

    static std::atomic<LogHook *> &active()
    {
        static std::atomic<LogHook *> hook { nullptr };
        return hook;
    }
    static std::atomic<QtMessageHandler> &previous()
    {
        static std::atomic<QtMessageHandler> handler { nullptr };
        return handler;
    }
    // Handler calls that may use the active hook.
    static std::atomic<int> &calls()
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ++calls();
        if (LogHook *hook = active().load()) {
            for (const auto &point : hook->m_points) {
                if (!point->done.load() && message.contains(point->at.fragment)
                    && !point->done.exchange(true))
                    point->at.action();
            }
        }
        const QtMessageHandler next = previous().load();
        --calls();
        if (next)
            next(type, context, message);
    }

    std::vector<std::unique_ptr<Point>> m_points;
};
