/*
 * Converts an acuity record to its result-file line and back through the shared record helpers.
 */
#include "acuityrecord.h"

QString AcuityRecord::toLine() const
{
    return lineWith(1);
}

bool AcuityRecord::fromLine(const QString &line, AcuityRecord *out)
{
    return parseLine(line, out);
}
