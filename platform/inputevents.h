#pragma once

#include <QString>

namespace platform {

// Opens a Linux input event device ("/dev/input/eventN", through devicePath) read-only and
// non-blocking; -1 with errno set on failure.
//
// On a PC the event device is a FIFO that a simulator or a test feeds with event records. It is
// opened for reading and writing there, so that a feeder that goes away looks like a quiet device
// (no end of file, no hang-up) just as the kernel's device does.
int openInputEventDevice(const QString &absolutePath);

} // namespace platform
