#include "videolayerview.h"

#include "devicepath.h"
#include "hostmediakit.h"
#include "mppvirvi2vo.h"

#include <QPainter>

namespace {
constexpr int pollMs = 16;
}

VideoLayerView::VideoLayerView(QWidget *window, bool windowIsPanel)
    : QWidget(window)
{
    setObjectName(QStringLiteral("videoLayerView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int xres
        = MPPVirVi2Vo::readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/xres")));
    const int yres
        = MPPVirVi2Vo::readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/yres")));
    m_portraitPanel = !windowIsPanel && xres > 0 && yres > 0 && xres < yres;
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
    m_picture = QImage();
    m_target = QRect();
    if (shot.layerOpen && !shot.luma.empty() && shot.width > 0 && shot.height > 0) {
        // The window is the panel turned a quarter counter-clockwise.
        m_target = m_portraitPanel
            ? QRect(shot.y, m_panelWidth - shot.x - shot.width, shot.height, shot.width)
            : QRect(shot.x, shot.y, shot.width, shot.height);
        // Scaled (nearest sample) and turned in one pass, straight to the size shown.
        const int w = m_target.width();
        const int h = m_target.height();
        const int fw = shot.frameWidth;
        const int fh = shot.frameHeight;
        QImage picture(w, h, QImage::Format_Grayscale8);
        for (int ty = 0; ty < h; ++ty) {
            uchar *line = picture.scanLine(ty);
            for (int tx = 0; tx < w; ++tx) {
                int x, y;
                if (m_portraitPanel) {
                    x = fw - 1 - int(qint64(ty) * fw / h);
                    y = int(qint64(tx) * fh / w);
                } else {
                    x = int(qint64(tx) * fw / w);
                    y = int(qint64(ty) * fh / h);
                }
                line[tx] = shot.luma[size_t(y) * size_t(fw) + size_t(x)];
            }
        }
        m_picture = picture;
    }
    update();
}

void VideoLayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Where a see-through window paints nothing, the panel beneath is black.
    if (window()->testAttribute(Qt::WA_TranslucentBackground))
        painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull())
        painter.drawImage(m_target.topLeft(), m_picture);
}
