#include "settingsnotwritten.h"

#include "boxqueue.h"
#include "maindialog.h"

void showSettingsNotWritten(BoxQueue &boxes)
{
    // The words of the settings pages, in the window's catalogue context, on every page that saves.
    boxes.tell(MainDialog::tr("Error"),
               MainDialog::tr("The settings could not be written. The previous settings stay in effect."));
}
