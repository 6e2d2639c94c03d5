/*
 * Reads a configuration file into a JSON object and pulls numbers, whole numbers and the eye order
 * out of it, each with a fallback; it also works out the optotype size in pixels for a viewing
 * distance.
 */
#include "engineconfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <climits>
#include <cmath>

bool readConfigObject(const QString &path, QJsonObject *root, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = QStringLiteral("bad JSON: %1").arg(parseError.errorString());
        return false;
    }
    *root = document.object();
    return true;
}

double configNumber(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

int configWholeNumber(const QJsonObject &object, const QString &key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // 3.0 passes as 3, while 2.5 or a value beyond the int range gives the fallback.
    if (std::floor(number) != number || number < double(INT_MIN) || number > double(INT_MAX))
        return fallback;
    return int(number);
}

QList<Eye> configEyeOrder(const QJsonObject &measurement)
{
    QList<Eye> order;
    for (const QJsonValue entry : measurement.value(QStringLiteral("eye_order")).toArray())
        order << (entry.toString() == QLatin1String("left") ? Eye::Left : Eye::Right);
    if (order.isEmpty())
        order = { Eye::Right, Eye::Left };
    return order;
}

bool optotypePixels(double distanceMm, double acuity, double pitchMm, int *pixels)
{
    // At 5000 mm, acuity 1.0 and a pitch of 0.25 mm: 5000 × 0.001454 = 7.27, divided by 0.25 gives
    // 29.08, rounded to 29 pixels.
    const double size = distanceMm * 0.001454 / acuity / pitchMm;
    // An acuity or pitch of 0 gives an infinite or NaN size, which is caught here before rounding;
    // on false *pixels is left untouched.
    if (!std::isfinite(size) || std::fabs(size) > kMaxOptotypePx)
        return false;
    *pixels = int(std::lround(size));
    return true;
}
