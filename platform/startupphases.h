#pragma once

#include <QByteArray>

namespace platform {

// The start-up's own account of where its time goes, read by the start-up bench: the moment each
// named step of the start ended, on the monotonic clock. A process keeps the first mark of each
// name (at most 32 names); a mark costs one clock read. Names are literals without spaces; a name
// with a dot is a part of the step named before the dot ("window.form" is a part of "window").
// The first mark, "loaded", is made before the program's own static set-up, once the libraries
// are loaded and set up.
void markStartupPhase(const char *name);

// The marks so far in the order they were made, as "name:nanoseconds" separated by spaces.
QByteArray startupPhases();

} // namespace platform
