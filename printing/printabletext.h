#pragma once

#include <QString>

// The text without control characters (C0, DEL and C1), so that a value from outside can neither
// send printer commands nor break a line.
QString withoutControlCharacters(const QString &text);
