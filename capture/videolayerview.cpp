#include "videolayerview.h"

#include "devicepath.h"
#include "hostmediakit.h"
#include "mppvirvi2vo.h"

#include <QPainter>
#include <QTransform>

namespace {
constexpr int pollMs = 16;
}

VideoLayerView::VideoLayerView(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("videoLayerView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int xres = MPPVirVi2Vo::readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/xres")));
    const int yres = MPPVirVi2Vo::readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/yres")));
    m_portraitPanel = xres > 0 && yres > 0 && xres < yres;
    m_panelWidth = xres;
    if (window)
        setGeometry(window->rect());
    lower();
    show();
    m_poll.setObjectName(QStringLiteral("videoLayerPoll"));
    connect(&m_poll, &QTimer::timeout, this, &VideoLayerView::poll);
    m_poll.start(pollMs);
}

void VideoLayerView::poll()
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    if (hostkit::displayGeneration() == m_generation)
        return;
    const hostkit::DisplaySnapshot shot = hostkit::displaySnapshot(m_generation);
    m_generation = shot.generation;
    QRect target;
    QImage picture;
    if (shot.layerOpen && !shot.luma.empty()) {
        picture = QImage(shot.luma.data(), shot.frameWidth, shot.frameHeight, shot.frameWidth,
                         QImage::Format_Grayscale8)
                      .copy();
        target = QRect(shot.x, shot.y, shot.width, shot.height);
        if (m_portraitPanel) {
            // The window is the panel turned a quarter counter-clockwise.
            picture = picture.transformed(QTransform().rotate(-90));
            target = QRect(shot.y, m_panelWidth - shot.x - shot.width, shot.height, shot.width);
        }
    }
    m_picture = picture;
    m_target = target;
    update();
}

void VideoLayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Where a see-through window paints nothing, the panel beneath is black.
    if (window()->testAttribute(Qt::WA_TranslucentBackground))
        painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull() && !m_target.isEmpty())
        painter.drawImage(m_target, m_picture);
}
