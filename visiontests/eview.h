#pragma once

#include <QWidget>

// The tumbling E of the acuity test: a square E of sizePx pixels, five strokes high, black on
// white, its open side pointing in direction (AcuityDirection; CannotSee draws nothing).
class EView : public QWidget
{
    Q_OBJECT

public:
    explicit EView(QWidget *parent);

    void setOptotype(int sizePx, int direction);

    int sizePx = 0;
    int direction = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
};
