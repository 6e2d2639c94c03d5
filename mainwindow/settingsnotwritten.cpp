#include "settingsnotwritten.h"

#include "maindialog.h"
#include "msgdialog.h"

void showSettingsNotWritten()
{
    // The words of the settings pages, in the window's catalogue context, on every page that saves.
    MsgDialog box;
    box.setMessage(MainDialog::tr("Error"),
                   MainDialog::tr("The settings could not be written. The previous settings stay in effect."),
                   QString(), MainDialog::tr("OK"), QString());
    box.exec();
}
