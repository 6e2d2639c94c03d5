#pragma once

#include <QStringList>

// The program's work off the GUI thread that outlives the window: the mail thread, the global
// thread pool (the screening upload, history loads and deletes, the printer's link checks) and the
// print jobs' pool. The window's own threads (sensors, camera, link warmer, Wi-Fi work) end with it.
//
// Waits for all of it to end, at most waitMs in all, and answers what is still running (empty
// when everything has ended).
QStringList waitForBackgroundWork(int waitMs);
