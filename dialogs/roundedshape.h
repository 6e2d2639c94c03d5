#pragma once

class QWidget;

// Gives a frameless window the shape of its rounded frame, now and after every resize: the corners
// outside the rounding are no part of the window, so whatever lies below shows there. Without it a
// display that composes no translucency draws a translucent window's empty corners black.
void keepRoundedShape(QWidget *window, int radius);
