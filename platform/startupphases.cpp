#include "startupphases.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

struct Mark
{
    const char *name;
    long long ns;
};

constexpr int maxMarks = 32;
Mark marks[maxMarks];
// Marks are made on the GUI thread only; the count is atomic so that a reader elsewhere sees
// whole marks.
std::atomic<int> markCount { 0 };

// The first of the program's own static set-up (the libraries' came before): the end of loading.
__attribute__((constructor(101))) void markLoaded()
{
    markStartupPhase("loaded");
}

} // namespace

void markStartupPhase(const char *name)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int count = markCount.load(std::memory_order_relaxed);
    if (count >= maxMarks)
        return;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(marks[i].name, name) == 0)
            return;
    }
    marks[count] = { name, (long long)now.tv_sec * 1000000000LL + now.tv_nsec };
    markCount.store(count + 1, std::memory_order_release);
}

QByteArray startupPhases()
{
    QByteArray text;
    const int count = markCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += marks[i].name;
        text += ':';
        text += QByteArray::number(marks[i].ns);
    }
    return text;
}

} // namespace platform
