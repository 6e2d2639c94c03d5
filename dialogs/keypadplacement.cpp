#include "keypadplacement.h"

#include <QRect>
#include <QWidget>

void placeKeypadCentred(QWidget *keypad, const QRect &area, int top)
{
    keypad->move(area.x() + area.width() / 2 - keypad->width() / 2, top);
}

void placeKeypadAtBottom(QWidget *keypad, const QRect &area)
{
    placeKeypadCentred(keypad, area, area.y() + area.height() - keypad->height());
}
