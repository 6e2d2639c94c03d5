#include "othercore.h"

#include <pthread.h>
#include <sched.h>

void keepOffThisCore(std::thread &thread)
{
    const int core = sched_getcpu();
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (core < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0 || !CPU_ISSET(core, &cores)
        || CPU_COUNT(&cores) < 2)
        return;
    CPU_CLR(core, &cores);
    pthread_setaffinity_np(thread.native_handle(), sizeof cores, &cores);
}
