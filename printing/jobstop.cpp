/*
 * Lets one thread cut short another thread's waits. It uses an atomic flag that is set once, plus
 * an eventfd that request() makes readable. pause() and other pollers wait on that eventfd.
 */
#include "jobstop.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace {

// How often a wait without a descriptor looks at the flag.
constexpr int stopFlagStepMs = 20;

int64_t stopClockMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

// Non-blocking and close-on-exec. If eventfd fails, fd is -1 and waits look at the flag instead.
JobStop::JobStop()
    : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

JobStop::~JobStop()
{
    if (fd >= 0)
        ::close(fd);
}

void JobStop::request()
{
    // Only the first request writes the eventfd. Nothing reads it, so it stays readable from then
    // on.
    if (requested.exchange(true))
        return;
    if (fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

bool JobStop::pause(int ms) const
{
    // A negative ms counts as zero.
    const int64_t end = stopClockMs() + std::max(0, ms);
    for (;;) {
        if (isRequested())
            return false;
        const int64_t left = end - stopClockMs();
        if (left <= 0)
            return true;
        if (fd < 0) {
            ::poll(nullptr, 0, int(std::min<int64_t>(left, stopFlagStepMs)));
            continue;
        }
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, int(left)) > 0)
            return false;
    }
}
