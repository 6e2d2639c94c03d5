#pragma once

class BoxQueue;

// The box of a settings change that config.ini could not take, in its turn among the window's
// boxes. The saver has put the settings back to what the file holds; the page shows them again
// before it calls this.
void showSettingsNotWritten(BoxQueue &boxes);
