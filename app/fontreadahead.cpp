#include "fontreadahead.h"

#include <QFontDatabase>

#include <sched.h>

#ifdef OCULANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// Keeps the calling thread off the given core when it may run on others.
void keepOffCore(int core)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (core < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0 || !CPU_ISSET(core, &cores)
        || CPU_COUNT(&cores) < 2)
        return;
    CPU_CLR(core, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
}

} // namespace

FontReadAhead::FontReadAhead()
{
    const int mainCore = sched_getcpu();
    thread = std::thread([this, mainCore] {
        // A new thread often starts on its maker's core and takes turns with it there until the
        // scheduler moves it, which took milliseconds when the other core was idle (halted, on a
        // virtual machine): the thread reads on another core or waits for one.
        keepOffCore(mainCore);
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
