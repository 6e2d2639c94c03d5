#pragma once

#include <QString>

// One colour-vision run as a line of "cvt_result.txt":
// name,gender,birthDate|testTime,conclusion,total,correct,wrong,wrongIds
// with every text field escaped (escapeRecordField).
struct CvtRecord
{
    QString name;
    QString gender;
    QString birthDate;
    QString testTime; // "yyyy-MM-dd hh:mm"
    QString conclusion; // "Normal Color Vision" or "Color Vision Deficiency"
    int total = 0;
    int correct = 0;
    int wrong = 0;
    QString wrongIds; // ids of the wrong plates, joined by one space

    // The line without its line feed.
    static QString toLine(const CvtRecord &record);
    // False when the line is not a record (fewer than 8 fields, or blank).
    static bool fromLine(const QString &line, CvtRecord *out);
};
