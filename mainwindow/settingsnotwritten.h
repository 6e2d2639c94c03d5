#pragma once

// The box of a settings change that config.ini could not take. The saver has put the settings
// back to what the file holds; the page shows them again before it calls this.
void showSettingsNotWritten();
