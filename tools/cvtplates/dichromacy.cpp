/*
 * Converts between 8-bit sRGB and linear RGB, applies a fixed 3x3 matrix per dichromacy to single
 * linear colours or whole images, and maps linear colours to CIE Lab. The per-colour simulate is
 * reused by the image overload and by redGreenConfusionDirection, which searches for the
 * difference both matrices flatten most.
 */
#include "dichromacy.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

using Matrix = std::array<Rgb, 3>;

const Matrix protan { { { 0.152286, 1.052583, -0.204868 },
                        { 0.114503, 0.786281, 0.099216 },
                        { -0.003882, -0.048116, 1.051998 } } };
const Matrix deutan {
    { { 0.367322, 0.860646, -0.227968 }, { 0.280085, 0.672501, 0.047413 }, { -0.011820, 0.042940, 0.968881 } }
};

// Row-major product: out[i] is row i of m dotted with v.
Rgb multiply(const Matrix &m, const Rgb &v)
{
    Rgb out {};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

// Length of the part of v that is not grey.
double chroma(const Rgb &v)
{
    const double mean = (v[0] + v[1] + v[2]) / 3.0;
    return std::sqrt((v[0] - mean) * (v[0] - mean) + (v[1] - mean) * (v[1] - mean)
                     + (v[2] - mean) * (v[2] - mean));
}

double luminance(const Rgb &v)
{
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
}

} // namespace

double srgbToLinear(int value)
{
    const double c = value / 255.0;
    // Piecewise sRGB decoding: 10 gives c = 0.0392, on the linear part, so 0.00304; 255 gives
    // exactly 1.0.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int linearToSrgb(double value)
{
    // Clamped first, so out-of-range results of simulation or mixing end as 0 or 255 rather than
    // wrapping.
    const double c = qBound(0.0, value, 1.0);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return qBound(0, int(std::lround(s * 255.0)), 255);
}

Rgb simulate(Dichromacy kind, const Rgb &colour)
{
    switch (kind) {
    case Dichromacy::Protan:
        return multiply(protan, colour);
    case Dichromacy::Deutan:
        return multiply(deutan, colour);
    case Dichromacy::None:
        break;
    }
    return colour;
}

QImage simulate(Dichromacy kind, const QImage &image)
{
    // ARGB32 makes each scan line an array of non-premultiplied QRgb, so channels can be rewritten
    // in place with alpha carried over.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Decoding the 256 possible values once spares a pow per channel per pixel.
    double table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = srgbToLinear(i);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const Rgb s = simulate(kind, { table[qRed(p)], table[qGreen(p)], table[qBlue(p)] });
            line[x] = qRgba(linearToSrgb(s[0]), linearToSrgb(s[1]), linearToSrgb(s[2]), qAlpha(p));
        }
    }
    return out;
}

Rgb toLab(const Rgb &c)
{
    // Dividing X and Z by the D65 white makes linear white (1, 1, 1) come out near L 100, a 0, b
    // 0.
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    auto f
        = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return { 116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z)) };
}

Rgb redGreenConfusionDirection()
{
    // Search the unit sphere for the difference with the most chroma for normal vision and the
    // least left after either simulation; then take out its lightness.
    Rgb best {};
    double bestScore = -1.0;
    const int steps = 180;
    // One-degree grid, theta 1 to 179 and phi 0 to 359; d and -d score alike, and the d[0] > d[1]
    // test keeps the one with more red than green.
    for (int i = 1; i < steps; ++i) {
        const double theta = M_PI * i / steps;
        for (int j = 0; j < 2 * steps; ++j) {
            const double phi = M_PI * j / steps;
            const Rgb d { std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta) };
            const double residual = std::max(chroma(multiply(protan, d)), chroma(multiply(deutan, d)));
            const double score = chroma(d) / (residual + 1e-9);
            if (d[0] > d[1] && score > bestScore) {
                bestScore = score;
                best = d;
            }
        }
    }
    // Adding grey changes no chroma: choose it so that both dichromats see as little lightness
    // difference as possible.
    const double grey = (luminance(multiply(protan, best)) + luminance(multiply(deutan, best))) / 2.0;
    // Each matrix row sums to about 1, so taking grey off every channel lowers both simulated
    // luminances by about grey; using their mean leaves the two equal in size and opposite in
    // sign.
    Rgb d { best[0] - grey, best[1] - grey, best[2] - grey };
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double &v : d)
        v /= length;
    return d;
}
