#include "fontreadahead.h"

#include <QFontDatabase>

#include <pthread.h>
#include <sched.h>

#ifdef OCULANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// Keeps the thread off the core the calling thread is on, when there are others it may run on.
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

} // namespace

FontReadAhead::FontReadAhead()
{
    thread = std::thread([this] {
#ifdef OCULANE_HAVE_FONTCONFIG
        // FcInit sets up fontconfig's one configuration; a thread that needs it meanwhile waits for
        // it or sets up its own and drops it, fontconfig being thread-safe.
        FcInit();
#endif
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return applicationMade || abandoned; });
        if (abandoned)
            return;
        lock.unlock();
        QFontDatabase database;
        database.families();
    });
    // A new thread is queued on its maker's core and, in two starts out of five, ran there only
    // when main's turn was over, milliseconds later, or took turns with it until the scheduler
    // moved it: sent to another core at once, it reads while main goes on.
    keepOffThisCore(thread);
}

FontReadAhead::~FontReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandoned = true;
    }
    ready.notify_all();
    wait();
}

void FontReadAhead::applicationReady()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        applicationMade = true;
    }
    ready.notify_all();
}

void FontReadAhead::wait()
{
    if (thread.joinable())
        thread.join();
}
