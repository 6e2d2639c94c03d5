/*
 * Judges four refraction texts against the pass/refer thresholds of one referral profile and
 * returns 1 for pass or -1 for refer. judgeScreening first refuses any text that is not a number,
 * then formats the texts and hands them to the profile's criteria function. The Arnold and
 * Matta/Silbert profiles pick their bounds by age in months, and the Arthur2 profile does not.
 * Each criteria function funnels into judge, which parses the texts into hundredths of a dioptre
 * and checks them against one Thresholds set.
 */
#include "criteria.h"

#include "appconfig.h"
#include "clock.h"
#include "corelog.h"
#include "displaytexts.h"

#include <QDebug>
#include <cmath>
#include <cstdlib>

namespace {

// Every value and bound is in whole hundredths of a dioptre, so that a value exactly at a bound
// compares equal to it whatever its digits (in binary floats "+2.33" - "+1.33" is below 1.00).
struct Thresholds
{
    int anisometropia;
    int sphereHigh;
    int sphereLow;
    int cylinder;
};

struct Measured
{
    qint64 ls;
    qint64 rs;
    qint64 lc;
    qint64 rc;
};

// Rounds to whole hundredths, so "+2.33" becomes 233. A text that does not parse is logged by name
// and leaves *value unset.
bool toMeasurement(const QString &text, const char *name, qint64 *value)
{
    bool ok = false;
    const double dioptres = text.toDouble(&ok);
    // Far beyond any refraction; keeps the conversion to hundredths exact and in range.
    if (ok && std::isfinite(dioptres) && std::fabs(dioptres) < 1e9) {
        *value = std::llround(dioptres * 100.0);
        return true;
    }
    qCWarning(lcCore).nospace() << "[PassRefer] " << name << " is missing or not a number (" << text
                                << "), referring";
    return false;
}

// The four conversions are kept as separate statements so that a failure in one does not skip the
// others.
bool readValues(const RefractionValues &values, Measured *m)
{
    // Every value is checked so that the log names each missing one.
    const bool ls = toMeasurement(values.leftSphere, "Left sphere", &m->ls);
    const bool rs = toMeasurement(values.rightSphere, "Right sphere", &m->rs);
    const bool lc = toMeasurement(values.leftCylinder, "Left cylinder", &m->lc);
    const bool rc = toMeasurement(values.rightCylinder, "Right cylinder", &m->rc);
    return ls && rs && lc && rc;
}

// Every bound refers when reached. With the Arnold bounds for 8 months or less, spheres of 250 and
// 100 differ by 150 and are referred, while a difference of 149 passes that check. The first
// failing check returns -1.
int judge(const RefractionValues &values, const Thresholds &t)
{
    // Zeroed so that a value left unset by a failed parse is still defined.
    Measured m {};
    if (!readValues(values, &m))
        return -1;
    const qint64 anisometropia = std::llabs(m.ls - m.rs);
    if (anisometropia >= t.anisometropia)
        return -1;
    if (m.ls >= t.sphereHigh || m.rs >= t.sphereHigh)
        return -1;
    if (m.ls <= t.sphereLow || m.rs <= t.sphereLow)
        return -1;
    if (std::llabs(m.lc) >= t.cylinder || std::llabs(m.rc) >= t.cylinder)
        return -1;
    return 1;
}

} // namespace

// The age bands are 8 months or less, 9 to 72 months, and above 72 months.
int arnoldCriteria(const RefractionValues &values, int ageMonths)
{
    if (ageMonths <= 8)
        return judge(values, { 150, 300, -300, 200 });
    if (ageMonths <= 72)
        return judge(values, { 100, 250, -225, 200 });
    return judge(values, { 125, 200, -150, 150 });
}

// The age bands are 12 months or less, 13 to 36 months, 37 to 72 months, and above 72 months.
int mattaSilbertCriteria(const RefractionValues &values, int ageMonths)
{
    if (ageMonths <= 12)
        return judge(values, { 125, 300, -200, 100 });
    if (ageMonths <= 36)
        return judge(values, { 125, 125, -200, 100 });
    if (ageMonths <= 72)
        return judge(values, { 125, 125, -100, 100 });
    return judge(values, { 125, 100, -100, 125 });
}

int arthur2Criteria(const RefractionValues &values)
{
    return judge(values, { 150, 350, -300, 250 });
}

namespace {

// Trims before parsing, so padded text counts as a number here.
bool isNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Used only for the log lines; a text that does not parse logs as 0.
float valueForLog(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : 0.0f;
}

} // namespace

int judgeScreening(int profile, const RefractionValues &received, const QDate &birthDate)
{
    // An unmeasured value shows as "-0.00"; it must not pass anyone.
    for (const QString &value :
         { received.leftSphere, received.rightSphere, received.leftCylinder, received.rightCylinder }) {
        if (!isNumber(value)) {
            qCWarning(lcCore) << "[PassRefer] Refraction value missing or no number, Refer";
            return -1;
        }
    }
    // The criteria judge the texts that formatDiopter gives, not the received ones.
    const RefractionValues shown { formatDiopter(received.leftSphere), formatDiopter(received.rightSphere),
                                   formatDiopter(received.leftCylinder),
                                   formatDiopter(received.rightCylinder) };
    const float ls = valueForLog(shown.leftSphere);
    const float rs = valueForLog(shown.rightSphere);
    const float lc = valueForLog(shown.leftCylinder);
    const float rc = valueForLog(shown.rightCylinder);
    // Shared by the Arnold case and the unknown-profile fallback; the age is taken only when a
    // profile needs it.
    const auto arnold = [&] {
        const int months = ageInMonths(birthDate);
        qCDebug(lcCore) << "[Arnold] Age:" << months << "months LS:" << ls << "RS:" << rs << "LC:" << lc
                        << "RC:" << rc;
        return arnoldCriteria(shown, months);
    };
    int outcome = 0;
    switch (profile) {
    case ProfileArnold:
        outcome = arnold();
        qCDebug(lcCore) << "[PassRefer] Using Arnold standard";
        break;
    case ProfileMattaSilbert: {
        const int months = ageInMonths(birthDate);
        qCDebug(lcCore) << "[Matta] Age:" << months << "months LS:" << ls << "RS:" << rs << "LC:" << lc
                        << "RC:" << rc;
        outcome = mattaSilbertCriteria(shown, months);
        qCDebug(lcCore) << "[PassRefer] Using Matta/Silbert standard";
        break;
    }
    case ProfileArthur2:
        qCDebug(lcCore) << "[Arthur2] Age-independent standard LS:" << ls << "RS:" << rs << "LC:" << lc
                        << "RC:" << rc;
        outcome = arthur2Criteria(shown);
        qCDebug(lcCore) << "[PassRefer] Using Arthur2 standard";
        break;
    default:
        qCWarning(lcCore) << "[PassRefer] Unknown algorithm profile, defaulting to Arnold";
        outcome = arnold();
        break;
    }
    qCDebug(lcCore) << "[PassRefer] Calculation result:" << outcome << "(positive=Pass, negative=Refer)";
    return outcome;
}

int ageInMonths(const QDate &birthDate)
{
    return ageInMonths(birthDate, platform::Clock::today());
}

// Born on day 20 of a month, with today on day 19 of the same month one year later: 12 + 0 - 1 =
// 11 months.
int ageInMonths(const QDate &birthDate, const QDate &today)
{
    // An invalid date reads as year, month and day 0, like the info-input field's parse result.
    int months = 12 * (today.year() - birthDate.year()) + (today.month() - birthDate.month());
    // A month counts only once the birth day of the month is reached.
    if (today.day() < birthDate.day())
        --months;
    // A birth date after today gives 0, which falls in the youngest band.
    return months < 0 ? 0 : months;
}
