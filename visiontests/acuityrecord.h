#pragma once

#include "eyetestrecord.h"

// One saved acuity run (decimal acuity and 5-scale value per eye), a line of "acuity_result.txt".
struct AcuityRecord : EyeTestRecord
{
    static constexpr const char *resultFileName = "acuity_result.txt";

    // The 11 fields joined by "," without a line feed.
    QString toLine() const;
    // False when the line is blank or has fewer than 11 fields; more are ignored.
    static bool fromLine(const QString &line, AcuityRecord *out);
};
