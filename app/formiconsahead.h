#pragma once

#include <thread>

// Draws the first frame's SVG icons that were read ahead, each at the size its button shows it, on
// another core while main makes the window (formpictures.h: beginDrawingFormIcons, drawFormIcon):
// drawn on the first paint instead, they were most of what that paint took beyond the empty
// window's. Made once the application's font is set; the thread ends once they are drawn.
class FormIconsAhead
{
public:
    FormIconsAhead();
    // Waits for the thread.
    ~FormIconsAhead();
    FormIconsAhead(const FormIconsAhead &) = delete;
    FormIconsAhead &operator=(const FormIconsAhead &) = delete;

private:
    std::thread thread;
};
