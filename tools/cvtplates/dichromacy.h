#pragma once

#include <QImage>
#include <array>

// Simulation of dichromatic colour vision (Machado, Oliveira and Fernandes 2009, severity 1.0),
// applied in linear RGB.
enum class Dichromacy { None, Protan, Deutan };

using Rgb = std::array<double, 3>; // linear RGB, 0 ... 1

double srgbToLinear(int value);
int linearToSrgb(double value);
Rgb simulate(Dichromacy kind, const Rgb &colour);
QImage simulate(Dichromacy kind, const QImage &image);

// CIE L*a*b* (D65) of a linear RGB colour.
Rgb toLab(const Rgb &colour);

// The unit colour difference (in linear RGB, no lightness for normal vision) that the protan and
// the deutan simulation both collapse best: what a normal observer sees as red against green, and
// both dichromats see as (nearly) the same colour.
Rgb redGreenConfusionDirection();
