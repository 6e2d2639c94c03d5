#pragma once

#include "eyetestrecord.h"

// One saved mars run (logCS and contrast per eye), a line of "mars_result.txt".
struct MarsRecord : EyeTestRecord
{
    static constexpr const char *resultFileName = "mars_result.txt";

    // The 11 fields joined by "," without a line feed.
    QString toLine() const;
    // False when the line is blank or has fewer than 11 fields; more are ignored.
    static bool fromLine(const QString &line, MarsRecord *out);
};
