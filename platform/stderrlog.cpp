/*
 * Formats a printf-style text, writes it to standard error with one fputs and a flush, and then
 * hands the same text to the observer, if one is installed.
 */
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
    // The copy lets a second pass format a text longer than the buffer, since the first pass
    // consumes args.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // On an encoding error, nothing is written or observed.
    if (n < 0) {
        va_end(again);
        return;
    }
    // A report of several lines is one text, written at once, so that no other thread's line
    // lands inside it.
    std::string text;
    if (static_cast<size_t>(n) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(n));
    } else {
        // The extra byte is for the terminator and is trimmed afterwards: a 1500-character text is
        // formatted into 1501 bytes and kept as 1500.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);

    // The observer runs under the mutex, so its calls never overlap, and it must not call
    // stderrLog or setStderrLogObserver.
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observerSlot())
        observerSlot()(text);
}

void setStderrLogObserver(std::function<void(const std::string &)> observer)
{
    std::lock_guard<std::mutex> lock(observerMutex);
    observerSlot() = std::move(observer);
}

} // namespace platform
