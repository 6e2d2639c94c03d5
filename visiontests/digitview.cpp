/*
 * setDigit stores the digit, pixel size and contrast and schedules a repaint; paintEvent fills the
 * widget white and draws the digit in the grey that contrastToGray gives.
 */
#include "digitview.h"

#include "contrasttogray.h"

#include <QPainter>

DigitView::DigitView(QWidget *parent)
    : QWidget(parent)
{
}

void DigitView::setDigit(int d, int size, double c)
{
    digit = d;
    sizePx = size;
    contrast = c;
    update();
}

void DigitView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // A negative digit, such as the default -1, or a size below one pixel leaves a blank white
    // field.
    if (digit < 0 || sizePx < 1)
        return;

    const int g = contrastToGray(contrast);
    painter.setPen(QColor(g, g, g));
    QFont font = painter.font();
    font.setWeight(75);
    font.setPixelSize(sizePx);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(digit));
}
