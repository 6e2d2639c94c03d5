#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Text fields of the vision-test result lines. Escaping writes backslash, "|", ",", line feed and
// carriage return as two characters (backslash plus the character, "n" and "r" for the breaks), so
// a field never holds a bare separator or line break.
QString escapeRecordField(const QString &text);

// Decodes the pairs of escapeRecordField in one pass; a lone backslash at the end stays.
QString unescapeRecordField(const QString &text);

// Splits at separators that no backslash escapes. Escape pairs pass into the parts unchanged;
// n separators give n + 1 parts.
QStringList splitEscaped(const QString &line, QChar separator);
