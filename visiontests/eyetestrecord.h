#pragma once

#include "eyeresult.h"

#include <QString>

// What an acuity and a Mars record hold: one line of 11 comma-separated fields,
// testTime,name,gender,birthDate,distance,right primary,right secondary,right below,
// left primary,left secondary,left below. Texts are escaped (escapeRecordField); the distance has
// no decimals, primary values two, secondary values secondaryDecimals.
struct EyeTestRecord
{
    QString testTime; // "yyyy-MM-dd hh:mm"
    QString name;
    QString gender;
    QString birthDate;
    double distance = 2000.0;
    EyeResult right { int(Eye::Right), 0.0, 0.0, false };
    EyeResult left { int(Eye::Left), 0.0, 0.0, false };

protected:
    QString lineWith(int secondaryDecimals) const;
    // False for a blank line or one of fewer than 11 fields.
    static bool parseLine(const QString &line, EyeTestRecord *out);
};
