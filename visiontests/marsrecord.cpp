/*
 * Mars lines write each eye's secondary value with four decimals.
 */
#include "marsrecord.h"

QString MarsRecord::toLine() const
{
    return lineWith(4);
}

bool MarsRecord::fromLine(const QString &line, MarsRecord *out)
{
    return parseLine(line, out);
}
