/*
 * Builds pseudo-isochromatic plates: plateFigure turns a figure name into a filled outline,
 * stroked arcs and polylines for digits or a stroked ring or polygon for shapes, and generatePlate
 * packs random dots into a disc, marks those whose centre lies in that outline, colours them and
 * paints the image. One QRandomGenerator seeded with spec.seed drives both placement and colour,
 * so a given spec and size give the same plate each time. figureSeparation then measures, on the
 * returned dots, how far figure and background differ for a chosen observer.
 */
#include "plategenerator.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QRandomGenerator>
#include <QtMath>
#include <cmath>

namespace {

using Stroke = QList<QPointF>;

// Points along an elliptic arc in a glyph box (y down); angles in degrees, counter-clockwise as
// seen, 90 at the top.
Stroke arc(double cx, double cy, double rx, double ry, double from, double to)
{
    Stroke points;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        // 48 equal steps give 49 points; y is subtracted because the box grows downwards, so 90
        // lands at the top. The '0' arc starts and ends at (0.6, 0.5).
        const double a = qDegreesToRadians(from + (to - from) * i / steps);
        points << QPointF(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
    return points;
}

Stroke joined(Stroke a, const Stroke &b)
{
    a += b;
    return a;
}

// Digit strokes in a box 0.6 wide and 1.0 high.
QList<Stroke> digitStrokes(QChar digit)
{
    // Characters without a case, including those toLatin1 turns to 0, get no strokes and draw
    // nothing.
    switch (digit.toLatin1()) {
    case '0':
        return { arc(0.3, 0.5, 0.3, 0.5, 0, 360) };
    case '1':
        return { { { 0.08, 0.22 }, { 0.36, 0.0 }, { 0.36, 1.0 } } };
    case '2':
        return { joined(arc(0.3, 0.28, 0.28, 0.28, 160, -40), { { 0.02, 1.0 }, { 0.6, 1.0 } }) };
    case '3':
        return { joined(arc(0.28, 0.26, 0.26, 0.26, 150, -90), arc(0.28, 0.74, 0.3, 0.26, 90, -150)) };
    case '4':
        return { { { 0.46, 1.0 }, { 0.46, 0.0 }, { 0.0, 0.68 }, { 0.6, 0.68 } } };
    case '5':
        return { joined({ { 0.56, 0.0 }, { 0.1, 0.0 }, { 0.07, 0.45 } },
                        arc(0.28, 0.68, 0.3, 0.32, 135, -150)) };
    case '6':
        return { arc(0.6, 0.64, 0.56, 0.62, 100, 180), arc(0.31, 0.7, 0.28, 0.3, 0, 360) };
    case '7':
        return { { { 0.0, 0.0 }, { 0.6, 0.0 }, { 0.2, 1.0 } } };
    case '8':
        return { arc(0.3, 0.25, 0.24, 0.25, 0, 360), arc(0.3, 0.73, 0.29, 0.27, 0, 360) };
    case '9': {
        // Nine is six turned half a turn in its box: (x, y) becomes (0.6 - x, 1.0 - y).
        QList<Stroke> six = digitStrokes(QLatin1Char('6'));
        for (Stroke &s : six)
            for (QPointF &p : s)
                p = QPointF(0.6 - p.x(), 1.0 - p.y());
        return six;
    }
    default:
        return {};
    }
}

QPainterPath strokesPath(const QList<Stroke> &strokes, const QTransform &transform, double width)
{
    QPainterPath lines;
    for (const Stroke &stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        lines.moveTo(transform.map(stroke.first()));
        for (int i = 1; i < stroke.size(); ++i)
            lines.lineTo(transform.map(stroke.at(i)));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroker turns the centre lines into a filled band with round ends; simplified merges
    // overlaps into one outline for contains().
    return stroker.createStroke(lines).simplified();
}

Rgb mix(const Rgb &base, const Rgb &direction, double amount)
{
    return { base[0] + direction[0] * amount, base[1] + direction[1] * amount,
             base[2] + direction[2] * amount };
}

Rgb scaled(const Rgb &c, double factor)
{
    return { c[0] * factor, c[1] * factor, c[2] * factor };
}

Rgb linear(int r, int g, int b)
{
    return { srgbToLinear(r), srgbToLinear(g), srgbToLinear(b) };
}

} // namespace

QList<PlateSpec> shippedPlates()
{
    return {
        { QStringLiteral("plate_01.png"), QStringLiteral("12"), true, 101 },
        { QStringLiteral("plate_02.png"), QStringLiteral("8"), false, 102 },
        { QStringLiteral("plate_03.png"), QStringLiteral("29"), false, 103 },
        { QStringLiteral("plate_04.png"), QStringLiteral("74"), false, 104 },
        { QStringLiteral("plate_05.png"), QStringLiteral("6"), false, 105 },
        { QStringLiteral("plate_06.png"), QStringLiteral("45"), false, 106 },
        { QStringLiteral("plate_07.png"), QStringLiteral("5"), false, 107 },
        { QStringLiteral("plate_08.png"), QStringLiteral("circle"), false, 108 },
        { QStringLiteral("plate_09.png"), QStringLiteral("3"), false, 109 },
        { QStringLiteral("plate_10.png"), QStringLiteral("triangle"), false, 110 },
        { QStringLiteral("plate_11.png"), QStringLiteral("97"), false, 111 },
        { QStringLiteral("plate_12.png"), QStringLiteral("square"), false, 112 },
    };
}

QPainterPath plateFigure(const QString &figure, int size)
{
    const double s = size;
    const double stroke = 0.105 * s;
    const QPointF c(s / 2.0, s / 2.0);
    if (figure == QLatin1String("circle")) {
        QPainterPath ring;
        ring.addEllipse(c, 0.25 * s, 0.25 * s);
        QPainterPathStroker stroker;
        stroker.setWidth(stroke);
        return stroker.createStroke(ring).simplified();
    }
    if (figure == QLatin1String("triangle") || figure == QLatin1String("square")) {
        QPolygonF outline;
        if (figure == QLatin1String("triangle"))
            outline << QPointF(c.x(), c.y() - 0.27 * s) << QPointF(c.x() + 0.27 * s, c.y() + 0.2 * s)
                    << QPointF(c.x() - 0.27 * s, c.y() + 0.2 * s);
        else
            outline << QPointF(c.x() - 0.22 * s, c.y() - 0.22 * s)
                    << QPointF(c.x() + 0.22 * s, c.y() - 0.22 * s)
                    << QPointF(c.x() + 0.22 * s, c.y() + 0.22 * s)
                    << QPointF(c.x() - 0.22 * s, c.y() + 0.22 * s);
        // Repeating the first point closes the outline, so the last side is stroked too.
        outline << outline.first();
        QPainterPath path;
        path.addPolygon(outline);
        QPainterPathStroker stroker;
        stroker.setWidth(stroke);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(path).simplified();
    }
    // Digits: glyph boxes 0.6 x 1.0, a gap of 0.35 between two, the whole 0.5 of the plate high.
    const double height = 0.5 * s;
    // For "12" at size 440: height 220, width (1.2 + 0.35) x 220 = 341, so the first glyph starts
    // at x 49.5 and the second 0.95 x 220 = 209 px later.
    const double width = (0.6 * figure.size() + 0.35 * (figure.size() - 1)) * height;
    QPainterPath all;
    for (int i = 0; i < figure.size(); ++i) {
        QTransform t;
        t.translate(c.x() - width / 2.0 + i * 0.95 * height, c.y() - height / 2.0);
        t.scale(height, height);
        all = all.united(strokesPath(digitStrokes(figure.at(i)), t, stroke));
    }
    return all;
}

Plate generatePlate(const PlateSpec &spec, int size)
{
    QRandomGenerator random(spec.seed);
    const QPointF centre(size / 2.0, size / 2.0);
    const double discRadius = size * 0.475;
    const QPainterPath figure = plateFigure(spec.figure, size);

    // Dart throwing, large dots first; a grid of cells keeps the overlap test short.
    const double gap = size * 0.0025;
    const double maxRadius = size * 0.024;
    // Each dot's index is filed under the cell of its centre; a candidate is compared only with
    // dots in its own and the eight neighbouring cells.
    const int cells = int(std::ceil(size / (2 * maxRadius)));
    const double cellSize = double(size) / cells;
    QVector<QList<int>> grid(cells * cells);
    QList<PlateDot> dots;
    const struct
    {
        double from, to;
        int attempts;
    } phases[] = {
        { 0.019, 0.024, 3000 },   { 0.014, 0.019, 6000 },    { 0.010, 0.014, 12000 },
        { 0.0075, 0.010, 20000 }, { 0.0055, 0.0075, 30000 },
    };
    // Radii shrink phase by phase while attempts grow, so small dots fill the gaps left by large
    // ones; rejected candidates are dropped, so the dot count depends on the seed.
    for (const auto &phase : phases) {
        for (int a = 0; a < phase.attempts; ++a) {
            const double r = size * (phase.from + (phase.to - phase.from) * random.generateDouble());
            const double angle = 2 * M_PI * random.generateDouble();
            // The square root of a uniform number spreads centres evenly by area, and (discRadius
            // - r) keeps each dot inside the 209 px disc at size 440.
            const double distance = (discRadius - r) * std::sqrt(random.generateDouble());
            const QPointF p = centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
            const int cx = qBound(0, int(p.x() / cellSize), cells - 1);
            const int cy = qBound(0, int(p.y() / cellSize), cells - 1);
            bool free = true;
            for (int y = qMax(0, cy - 1); free && y <= qMin(cells - 1, cy + 1); ++y) {
                for (int x = qMax(0, cx - 1); free && x <= qMin(cells - 1, cx + 1); ++x) {
                    for (const int other : grid.at(y * cells + x)) {
                        const PlateDot &o = dots.at(other);
                        const double dx = o.centre.x() - p.x();
                        const double dy = o.centre.y() - p.y();
                        const double minimum = o.radius + r + gap;
                        // A clash is centres closer than both radii plus the gap; comparing
                        // squares avoids a square root.
                        if (dx * dx + dy * dy < minimum * minimum) {
                            free = false;
                            break;
                        }
                    }
                }
            }
            if (!free)
                continue;
            grid[cy * cells + cx] << dots.size();
            // Membership is decided by the centre alone, so a dot on the figure's edge belongs
            // wholly to one side.
            dots << PlateDot { p, r, {}, figure.contains(p) };
        }
    }

    // Colours. Every dot scatters in lightness and along a yellow-blue axis; the figure's dots are
    // moved along the red-green confusion direction (and, on the demonstration plate, in lightness
    // and towards blue as well).
    const Rgb confusion = redGreenConfusionDirection();
    const Rgb yellowBlue { 0.35, 0.35, -0.7 };
    const Rgb base = spec.demonstration ? linear(120, 150, 160) : linear(176, 160, 104);
    const double step = 0.16;
    // Yellow-blue scatter stays within 0.05 and confusion scatter within 0.02 of the axis; figure
    // dots then add 0.16 and background dots subtract 0.048 along the confusion direction, so the
    // means sit 0.208 apart before lightness scaling.
    for (PlateDot &dot : dots) {
        Rgb c = mix(base, yellowBlue, 0.1 * (random.generateDouble() - 0.5));
        c = mix(c, confusion, step * 0.25 * (random.generateDouble() - 0.5));
        if (dot.inFigure) {
            // The demonstration figure takes one fixed colour, dropping both scatters; the
            // lightness factor below still varies it.
            c = spec.demonstration ? linear(226, 120, 50) : mix(c, confusion, step);
        } else {
            c = mix(c, confusion, -step * 0.3);
        }
        // Figure and background dots alike are scaled by 0.62 to 1.12, so lightness cannot give
        // the figure away.
        const double lightness = 0.62 + 0.5 * random.generateDouble();
        dot.colour = scaled(c, lightness);
    }

    Plate plate;
    plate.dots = dots;
    plate.image = QImage(size, size, QImage::Format_ARGB32);
    plate.image.fill(Qt::transparent);
    QPainter painter(&plate.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 230, 214));
    // Corners outside this circle stay transparent; one pixel less than half the size keeps its
    // antialiased edge inside the image.
    painter.drawEllipse(centre, size / 2.0 - 1, size / 2.0 - 1);
    for (const PlateDot &dot : qAsConst(plate.dots)) {
        // linearToSrgb clamps, so channels pushed past 0 or 1 by mixing or scaling are drawn at
        // the nearest limit.
        painter.setBrush(
            QColor(linearToSrgb(dot.colour[0]), linearToSrgb(dot.colour[1]), linearToSrgb(dot.colour[2])));
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    painter.end();
    return plate;
}

// Separation of figure and background dots in CIE Lab, in units of the dots' own scatter: the
// difference of the two means over the pooled standard deviation along that difference.
double figureSeparation(const QList<PlateDot> &dots, Dichromacy kind)
{
    // Index 0 collects background dots and 1 figure dots, using the bool as the index.
    Rgb sum[2] {};
    int count[2] {};
    QList<Rgb> labs;
    for (const PlateDot &dot : dots) {
        const Rgb lab = toLab(simulate(kind, dot.colour));
        labs << lab;
        for (int i = 0; i < 3; ++i)
            sum[dot.inFigure][i] += lab[i];
        ++count[dot.inFigure];
    }
    // An empty group or identical means leave nothing to separate, so 0 is returned.
    if (!count[0] || !count[1])
        return 0.0;
    Rgb diff;
    for (int i = 0; i < 3; ++i)
        diff[i] = sum[1][i] / count[1] - sum[0][i] / count[0];
    const double length = std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]);
    if (length == 0.0)
        return 0.0;
    double variance = 0.0;
    for (int k = 0; k < dots.size(); ++k) {
        const int g = dots.at(k).inFigure;
        double projected = 0.0;
        for (int i = 0; i < 3; ++i)
            projected += (labs.at(k)[i] - sum[g][i] / count[g]) * diff[i] / length;
        variance += projected * projected;
    }
    // Means 12 Lab units apart with a pooled standard deviation of 4 give 3.0.
    return length / std::sqrt(variance / dots.size());
}
