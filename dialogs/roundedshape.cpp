#include "roundedshape.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace {

QRegion roundedRegion(const QSize &size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

class RoundedShape : public QObject
{
public:
    RoundedShape(QWidget *window, int radius)
        : QObject(window)
        , radius(radius)
    {
        window->installEventFilter(this);
        window->setMask(roundedRegion(window->size(), radius));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *window = static_cast<QWidget *>(watched);
            window->setMask(roundedRegion(window->size(), radius));
        }
        return false;
    }

private:
    int radius;
};

} // namespace

void keepRoundedShape(QWidget *window, int radius)
{
    new RoundedShape(window, radius);
}
