#pragma once

#include <QDate>
#include <QString>

// Refraction of one screening as texts, in dioptres.
struct RefractionValues
{
    QString leftSphere;
    QString rightSphere;
    QString leftCylinder;
    QString rightCylinder;
};

// Pass/refer criteria sets: 1 for Pass, -1 for Refer. A value exactly at a threshold refers.
// A sphere or cylinder that is missing or no number refers too (with a warning): a screening
// without a measurement must not pass anyone.
int arnoldCriteria(const RefractionValues &values, int ageMonths);
int mattaSilbertCriteria(const RefractionValues &values, int ageMonths);
int arthur2Criteria(const RefractionValues &values);

// The one Pass/Refer judgement of a screening, 1 Pass or -1 Refer. received holds the values as
// the server sent them; they are judged as the result page shows them (formatDiopter) by the set
// of the profile (ProfileArnold, ProfileMattaSilbert, ProfileArthur2; any other value falls back
// to Arnold with a warning), at the age in months on today's date. A sphere or cylinder that the
// server did not measure (empty or no number) refers.
int judgeScreening(int profile, const RefractionValues &received, const QDate &birthDate);

// Whole months from birthDate to today (platform clock), never below 0.
int ageInMonths(const QDate &birthDate);
int ageInMonths(const QDate &birthDate, const QDate &today);
