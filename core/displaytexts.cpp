#include "displaytexts.h"

#include "resultreply.h"

#include <QtGlobal>
#include <cmath>

namespace {

bool toFiniteNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

} // namespace

QString formatDiopter(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("-0.00");
    double v = 0;
    if (!toFiniteNumber(value, &v))
        return QStringLiteral("ERR");
    if (std::fabs(v) < 0.005)
        return QStringLiteral("-0.00");
    const double magnitude = std::floor(std::fabs(v) * 100.0 + 0.5) / 100.0;
    if (!std::isfinite(magnitude))
        return QStringLiteral("ERR");
    const QString text
        = (v > 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(magnitude, 'f', 2);
    // Written out, a value such as 1e300 would be hundreds of digits in the record and the reports:
    // no dioptre comes near the most characters a value has.
    if (text.size() > MaxReplyFieldChars)
        return QStringLiteral("ERR");
    return text;
}

QString displayAxis(const QString &cylinder, const QString &axis)
{
    double cyl = 0;
    double ax = 0;
    if (!toFiniteNumber(cylinder, &cyl) || !toFiniteNumber(axis, &ax))
        return axis;
    if (cyl >= -0.25 && cyl <= 0.25)
        return QStringLiteral("5");
    if (cyl >= -0.5 && cyl <= 0.5)
        return QStringLiteral("10");
    // Clamping before rounding gives the same result and keeps qRound within int range.
    int degrees = qRound(qBound(0.0, ax, 180.0));
    degrees = degrees <= 90 ? degrees + 5 : degrees - 5;
    return QString::number(degrees);
}

QString displayOrDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("--") : text;
}

QString displayOrDashIfZero(const QString &text)
{
    return (text.isEmpty() || text == QLatin1String("0")) ? QStringLiteral("--") : text;
}
