/*
 * Fills MarsEngine from a JSON config and draws its digit targets. loadConfig reads the
 * measurement settings with defaults, then rejects a non-positive pixel pitch or acuity, too many
 * optotypes per level, or a digit too large to draw. It keeps only levels whose contrast lies in
 * (0, 1] and sorts them by logCS, and these are the levels the staircase steps through. nextDigit
 * supplies each target.
 */
#include "marsengine.h"

#include "engineconfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

bool MarsEngine::loadConfig(const QString &path, QString *error)
{
    // Stores the reason in *error when one is given and yields false, so each check ends in a
    // single return.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QJsonObject root;
    if (!readConfigObject(path, &root, error))
        return false;
    const QJsonObject measurement = root.value(QStringLiteral("measurement")).toObject();
    distance_mm = configNumber(measurement, QStringLiteral("distance_mm"), 2000.0);
    pixel_pitch_mm = configNumber(measurement, QStringLiteral("pixel_pitch_mm"), 0.15);
    optotype_acuity = configNumber(measurement, QStringLiteral("optotype_acuity"), 0.16);
    optotypes_per_level = configWholeNumber(measurement, QStringLiteral("optotypes_per_level"), 3);
    pass_ratio = configNumber(measurement, QStringLiteral("pass_ratio"), 0.6);
    start_logcs = configNumber(measurement, QStringLiteral("start_logcs"), 0.3);
    normal_min_logcs = configNumber(measurement, QStringLiteral("normal_min_logcs"), 1.5);
    digits = measurement.value(QStringLiteral("digits")).toString();
    // An empty or missing digits entry falls back to all ten digits, which also keeps nextDigit
    // from dividing by zero.
    if (digits.isEmpty())
        digits = QStringLiteral("0123456789");
    if (pixel_pitch_mm <= 0)
        return fail(QStringLiteral("pixel_pitch_mm must be > 0"));
    if (optotype_acuity <= 0)
        return fail(QStringLiteral("optotype_acuity must be > 0"));
    if (optotypes_per_level > kMaxOptotypesPerLevel)
        return fail(QStringLiteral("optotypes_per_level must be at most %1").arg(kMaxOptotypesPerLevel));

    eye_order = configEyeOrder(measurement);
    // The digit size depends only on the measurement values, so it is checked before any level is
    // read.
    if (!optotypePixels(distance_mm, optotype_acuity, pixel_pitch_mm, &digitPx))
        return fail(QStringLiteral("digit size larger than %1 px").arg(kMaxOptotypePx));

    levels.clear();
    for (const QJsonValue element : root.value(QStringLiteral("levels")).toArray()) {
        const QJsonObject object = element.toObject();
        MarsLevel level;
        level.contrast = configNumber(object, QStringLiteral("contrast"), 0.0);
        // The negated test also drops a NaN contrast, and a level with no contrast reads as 0 and
        // is skipped.
        if (!(level.contrast > 0 && level.contrast <= 1.0))
            continue;
        level.logcs = configNumber(object, QStringLiteral("logcs"), 0.0);
        levels << level;
    }
    // A stable sort keeps file order among levels of equal logCS.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const MarsLevel &a, const MarsLevel &b) { return a.logcs < b.logcs; });
    if (levels.isEmpty())
        return fail(QStringLiteral("no usable levels"));
    return true;
}

int MarsEngine::nextDigit()
{
    const quint32 x = nextState();
    // Example: with digits "0123456789", a state of 23 picks index 3, the digit 3; a character
    // that is no digit 0-9 yields 0.
    const QChar c = digits.at(int(x % quint32(digits.size())));
    const int value = c.isDigit() ? c.digitValue() : -1;
    return value >= 0 && value <= 9 ? value : 0;
}
