#pragma once

#include <atomic>

// A request to stop a print job, shared by the job and whoever may stop it. Once requested, the
// job's waits (a write that the link does not take, a drain, a pause between attempts) end at
// once: descriptor() becomes readable, for poll().
class JobStop
{
public:
    JobStop();
    ~JobStop();
    JobStop(const JobStop &) = delete;
    JobStop &operator=(const JobStop &) = delete;

    // Any thread; more than once is harmless.
    void request();
    bool isRequested() const { return requested.load(); }
    // Readable once requested; -1 when none could be made (waits then look at the flag in short
    // steps).
    int descriptor() const { return fd; }
    // Waits ms milliseconds unless a stop is requested first; false when stopped.
    bool pause(int ms) const;

private:
    std::atomic<bool> requested { false };
    int fd = -1;
};
