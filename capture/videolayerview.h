#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

// A PC's stand-in for the device's video layer: shows the frame that the host media kit's
// display layer shows, at the layer's rectangle, beneath the window's other widgets (the camera
// page is translucent there, as on the device). A portrait panel's layer is turned back into the
// window's landscape view, unless the window stands on the panel as it is (windowIsPanel). Paints
// nothing while the layer is closed.
class VideoLayerView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoLayerView(QWidget *window, bool windowIsPanel = false);

    // The layer's rectangle in the window's coordinates (empty while closed).
    QRect layerRect() const { return m_target; }
    // The picture last taken from the layer, as the window shows it (the rectangle's size).
    QImage picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void poll();

    QTimer m_poll;
    quint64 m_generation = ~quint64(0);
    bool m_portraitPanel = false;
    int m_panelWidth = 0;
    QImage m_picture;
    QRect m_target;
};
