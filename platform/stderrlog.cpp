#include "stderrlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex observerMutex;
std::function<void(const std::string &)> &observerSlot()
{
    static std::function<void(const std::string &)> observer;
    return observer;
}

} // namespace

void stderrLog(const char *format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::fputs(buffer, stderr);
    std::fflush(stderr);

    std::lock_guard<std::mutex> lock(observerMutex);
    if (observerSlot())
        observerSlot()(std::string(buffer));
}

void setStderrLogObserver(std::function<void(const std::string &)> observer)
{
    std::lock_guard<std::mutex> lock(observerMutex);
    observerSlot() = std::move(observer);
}

} // namespace platform
