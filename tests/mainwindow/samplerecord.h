#pragma once

#include "testrecord.h"

// A passed screening of one person with fixed refraction values, for the history page tests.
inline TestRecord makeRecord(const QString &name, const QString &gender, const QString &birth,
                             const QString &time)
{
    TestRecord r;
    r.userName = name;
    r.gender = gender;
    r.birthDate = birth;
    r.testTime = time;
    r.rightSphere = "+0.50";
    r.rightCylinder = "-0.25";
    r.rightAxis = "90";
    r.leftSphere = "+0.75";
    r.leftCylinder = "-0.50";
    r.leftAxis = "180";
    r.ipd = "58";
    r.judgement = "Pass";
    return r;
}
