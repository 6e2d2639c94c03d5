/*
 * Draws the tumbling E as a right-facing square centred on the widget, then rotated to the stored
 * direction.
 */
#include "eview.h"

#include <QPainter>

EView::EView(QWidget *parent)
    : QWidget(parent)
{
}

void EView::setOptotype(int size, int dir)
{
    sizePx = size;
    direction = dir;
    update();
}

void EView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (sizePx <= 0)
        return;

    qreal angle = 0;
    // The unrotated E opens to the right, so up needs a 270° turn and down 90°, because the y axis
    // points down.
    switch (direction) {
    case 0: // up
        angle = 270;
        break;
    case 1: // down
        angle = 90;
        break;
    case 2: // left
        angle = 180;
        break;
    case 4: // cannot see: no target
        return;
    default: // right
        angle = 0;
        break;
    }

    // With sizePx 50 each stroke is 10 px: the spine sits at x 0 and the arms at y 0, 20 and 40.
    const qreal bar = sizePx / 5.0;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle);
    painter.translate(-sizePx / 2.0, -sizePx / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(QRectF(0, 0, bar, sizePx));
    painter.drawRect(QRectF(0, 0, sizePx, bar));
    painter.drawRect(QRectF(0, 2 * bar, sizePx, bar));
    painter.drawRect(QRectF(0, 4 * bar, sizePx, bar));
}
