#pragma once

class QWidget;

// For the start-up bench only: when the environment names a descriptor in OCULANE_FIRST_PAINT_FD,
// the window reports its first frame there as one line, "<monotonic ns> <VmHWM kB> <VmRSS kB>",
// taken once the frame has been painted and handed to the screen, and the descriptor is closed.
// Without the variable nothing is installed and nothing is written.
void watchFirstPaint(QWidget *window);
