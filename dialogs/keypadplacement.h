#pragma once

class QRect;
class QWidget;

// Where a keypad opens: centred across area (the window it serves), with its top edge at top.
void placeKeypadCentred(QWidget *keypad, const QRect &area, int top);
// Centred across area, its bottom edge on area's bottom edge.
void placeKeypadAtBottom(QWidget *keypad, const QRect &area);
