#include "fontconfigsetup.h"

#ifdef OCULANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontconfigSetUp::FontconfigSetUp()
{
#ifdef OCULANE_HAVE_FONTCONFIG
    // FcInit sets up fontconfig's one configuration; a thread that needs it meanwhile waits for it
    // or sets up its own and drops it, fontconfig being thread-safe.
    thread = std::thread([] { FcInit(); });
#endif
}

FontconfigSetUp::~FontconfigSetUp()
{
    wait();
}

void FontconfigSetUp::wait()
{
    if (thread.joinable())
        thread.join();
}
