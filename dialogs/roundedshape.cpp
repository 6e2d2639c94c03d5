#include "roundedshape.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVector>
#include <QWidget>

namespace {

QRegion roundedRegion(const QSize &size, int radius, const QVector<Qt::Corner> &square)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    QRegion region(path.toFillPolygon().toPolygon());
    const int w = size.width();
    const int h = size.height();
    for (const Qt::Corner corner : square) {
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        region += QRect(right ? w - radius : 0, bottom ? h - radius : 0, radius, radius);
    }
    return region;
}

class RoundedShape : public QObject
{
public:
    RoundedShape(QWidget *window, int radius, std::initializer_list<Qt::Corner> square)
        : QObject(window)
        , radius(radius)
        , square(square)
    {
        window->installEventFilter(this);
        window->setMask(roundedRegion(window->size(), radius, square));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *window = static_cast<QWidget *>(watched);
            window->setMask(roundedRegion(window->size(), radius, square));
        }
        return false;
    }

private:
    int radius;
    QVector<Qt::Corner> square;
};

} // namespace

void keepRoundedShape(QWidget *window, int radius, std::initializer_list<Qt::Corner> square)
{
    new RoundedShape(window, radius, square);
}
