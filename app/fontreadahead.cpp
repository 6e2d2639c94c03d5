#include "fontreadahead.h"

#include "othercore.h"

#include <QFontDatabase>

#include <system_error>

#ifdef OCULANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontReadAhead::FontReadAhead()
{
    try {
        thread = std::thread([this] {
#ifdef OCULANE_HAVE_FONTCONFIG
            // FcInit sets up fontconfig's one configuration; a thread that needs it meanwhile waits
            // for it or sets up its own and drops it, fontconfig being thread-safe.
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
    } catch (const std::system_error &) {
        // Without a thread the fonts are read on main, when the start-up asks for them.
        return;
    }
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
