#pragma once

#include <Qt>
#include <initializer_list>

class QWidget;

// Gives a frameless window the shape of its rounded frame, now and after every resize: the corners
// outside the rounding are no part of the window, so whatever lies below shows there. Without it a
// display that composes no translucency draws a translucent window's empty corners black. The
// corners named in square stay square, as the frame draws them.
void keepRoundedShape(QWidget *window, int radius, std::initializer_list<Qt::Corner> square = {});
