#pragma once

#include <functional>
#include <string>

namespace platform {

// Capture and hardware code writes its log lines as plain text to standard error. Each call
// writes one formatted text (printf style, any length) in one piece and flushes: a report of
// several lines is one call.
void stderrLog(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Receives a copy of every text written by stderrLog (any thread) while installed; an empty
// function removes it. Tests use it to read the lines.
void setStderrLogObserver(std::function<void(const std::string &)> observer);

} // namespace platform
