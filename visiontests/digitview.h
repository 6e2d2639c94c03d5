#pragma once

#include <QWidget>

// One digit of the Mars test, bold, centred, in the grey of its contrast on white.
class DigitView : public QWidget
{
    Q_OBJECT

public:
    explicit DigitView(QWidget *parent);

    void setDigit(int digit, int sizePx, double contrast);

    int digit = -1;
    int sizePx = 0;
    double contrast = 0.0;

protected:
    void paintEvent(QPaintEvent *event) override;
};
