#include "formiconsahead.h"

#include "formpictures.h"
#include "othercore.h"

#include <system_error>

FormIconsAhead::FormIconsAhead()
{
    const QVector<FormPicture> icons = beginDrawingFormIcons();
    if (icons.isEmpty())
        return;
    try {
        thread = std::thread([icons] {
            for (const FormPicture &icon : icons)
                drawFormIcon(icon);
        });
    } catch (const std::system_error &) {
        // Without a thread they are drawn here: the form waits for them.
        for (const FormPicture &icon : icons)
            drawFormIcon(icon);
        return;
    }
    keepOffThisCore(thread);
}

FormIconsAhead::~FormIconsAhead()
{
    if (thread.joinable())
        thread.join();
}
