#pragma once

#include <functional>

// Runs work(0), ..., work(count - 1) at once, each on a thread of its own, and returns when all
// are done (count 1 runs on the calling thread). When called off the GUI thread of a GUI
// application, the threads run at a lower priority (nice 10): a large history read on every
// processor must never keep the GUI thread waiting for one.
void runInParallel(int count, const std::function<void(int)> &work);

// The processors this process may run on.
int usableProcessors();

// Asks for large pages for a buffer of many megabytes that is about to be filled at once: filling
// it then takes a page fault per 2 MiB instead of one per 4 KiB. Harmless where the kernel has no
// such pages.
void adviseLargePages(void *data, long long size);
