#include "screeningresult.h"

QString ScreeningResult::judgement() const
{
    return pass ? QStringLiteral("Pass") : QStringLiteral("Refer");
}

QString ScreeningResult::gender() const
{
    return person.male ? QStringLiteral("Male") : QStringLiteral("Female");
}

QDate ScreeningResult::birthday() const
{
    return QDate::fromString(person.birthDate.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

TestRecord ScreeningResult::record() const
{
    TestRecord r;
    r.userName = person.name.trimmed();
    r.gender = gender();
    r.birthDate = person.birthDate;
    r.testTime = time.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    r.rightSphere = rightSphere;
    r.rightCylinder = rightCylinder;
    r.rightAxis = rightAxis;
    r.leftSphere = leftSphere;
    r.leftCylinder = leftCylinder;
    r.leftAxis = leftAxis;
    r.ipd = ipd;
    r.judgement = judgement();
    r.videoPath = videoPath;
    r.screenshotPath = screenshotPath;
    return r;
}
