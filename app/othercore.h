#pragma once

#include <thread>

// Sends a thread just made off the core the calling thread is on, where there are others it may run
// on. A new thread is queued on its maker's core and, in two starts out of five, ran there only when
// the maker's turn was over, milliseconds later, or took turns with it until the scheduler moved it:
// sent to another core at once, it works while its maker goes on.
void keepOffThisCore(std::thread &thread);
