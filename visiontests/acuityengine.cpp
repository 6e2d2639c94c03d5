/*
 * Loads the acuity test's measurement settings and its list of levels from a JSON file, and draws
 * random values for the test. Errors go through fail, which writes the text only when the caller
 * passed a pointer.
 */
#include "acuityengine.h"

#include "engineconfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

bool AcuityEngine::loadConfig(const QString &path, QString *error)
{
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
    optotypes_per_level = configWholeNumber(measurement, QStringLiteral("optotypes_per_level"), 3);
    pass_ratio = configNumber(measurement, QStringLiteral("pass_ratio"), 0.6);
    start_acuity = configNumber(measurement, QStringLiteral("start_acuity"), 0.4);
    max_acuity = configNumber(measurement, QStringLiteral("max_acuity"), 1.5);
    if (pixel_pitch_mm <= 0)
        return fail(QStringLiteral("pixel_pitch_mm must be > 0"));
    if (optotypes_per_level > kMaxOptotypesPerLevel)
        return fail(QStringLiteral("optotypes_per_level must be at most %1").arg(kMaxOptotypesPerLevel));

    eye_order = configEyeOrder(measurement);

    // Cleared before the loop, so a reload replaces earlier levels rather than adding to them.
    levels.clear();
    for (const QJsonValue element : root.value(QStringLiteral("levels")).toArray()) {
        const QJsonObject object = element.toObject();
        AcuityLevel level;
        level.decimal = configNumber(object, QStringLiteral("decimal"), 0.0);
        // Levels with no positive decimal or above max_acuity are skipped, not failed; the 1e-9
        // margin keeps a level equal to the cap, e.g. 1.5 by default.
        if (!(level.decimal > 0 && level.decimal <= max_acuity + 1e-9))
            continue;
        level.wufen = configNumber(object, QStringLiteral("wufen"), 0.0);
        if (!optotypePixels(distance_mm, level.decimal, pixel_pitch_mm, &level.heightPx)) {
            return fail(QStringLiteral("optotype for decimal %1 larger than %2 px")
                            .arg(level.decimal)
                            .arg(kMaxOptotypePx));
        }
        levels << level;
    }
    // Ascending by decimal; stable_sort keeps file order among equal decimals.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const AcuityLevel &a, const AcuityLevel &b) { return a.decimal < b.decimal; });
    // An empty list fails the load, since the dialog indexes levels directly.
    if (levels.isEmpty())
        return fail(QStringLiteral("no usable levels after cap"));
    return true;
}

int AcuityEngine::nextRandom()
{
    // The low two bits of nextState give one of four values, 0 to 3.
    return int(nextState() & 3u);
}
