#pragma once

#include "dichromacy.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

// Pseudo-isochromatic plates: a disc of randomly packed dots of varied size, in which the dots of a
// figure or number differ from the others only along the red-green confusion direction of
// redGreenConfusionDirection() (every dot's lightness and hue scatter the same way inside and
// outside the figure). The demonstration plate's figure differs in lightness and hue as well, so
// everyone reads it.
struct PlateSpec
{
    QString fileName; // "plate_01.png"
    QString figure; // digits, or "circle", "triangle", "square"
    bool demonstration = false;
    quint32 seed = 1;
};

struct PlateDot
{
    QPointF centre;
    double radius = 0.0;
    Rgb colour {}; // linear RGB as drawn
    bool inFigure = false;
};

struct Plate
{
    QImage image;
    QList<PlateDot> dots;
};

// The plates the device ships, in the order of the configuration.
QList<PlateSpec> shippedPlates();

// The figure's area in a size x size picture.
QPainterPath plateFigure(const QString &figure, int size);

Plate generatePlate(const PlateSpec &spec, int size = 440);

// How far the figure stands out as the given observer sees it: the distance of the mean CIE Lab
// colours of figure and background dots, over the dots' standard deviation along that difference.
double figureSeparation(const QList<PlateDot> &dots, Dichromacy kind);
