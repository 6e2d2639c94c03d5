#pragma once

#include "testrecord.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// Who is screened: the info-input page's entries as they were typed.
struct ScreeningPerson
{
    QString name;
    bool male = true;
    QString birthDate; // "yyyy-MM-dd"
};

// One screening's result, made once when the server's answer arrives: the person, the measured
// values as they are shown, the one Pass/Refer judgement, the time, and the paths of the
// recording and of the viewfinder picture taken for the report. The result page, the history
// record, the receipt and the mails are all made from it.
struct ScreeningResult
{
    ScreeningPerson person;
    // Display texts: spheres and cylinders signed with two decimals, axes in degrees, the pupil
    // distance as received.
    QString rightSphere;
    QString rightCylinder;
    QString rightAxis;
    QString leftSphere;
    QString leftCylinder;
    QString leftAxis;
    QString ipd;
    bool pass = false;
    QDateTime time;
    QString videoPath;
    QString screenshotPath;

    QString judgement() const; // "Pass" or "Refer"
    QString gender() const; // "Male" or "Female"
    // The birth date, a null date when the text is none.
    QDate birthday() const;
    // The history record, which the mails carry too: the name trimmed, the time to the minute.
    TestRecord record() const;
};

Q_DECLARE_METATYPE(ScreeningResult)
