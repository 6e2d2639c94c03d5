#pragma once

#include <QByteArray>
#include <QString>

// The member list of an update package as "tar --quoting-style=c -tvPf PACKAGE" prints it (GNU tar:
// one member per line, names and link targets in double quotes with C escapes, names as stored).
//
// True when every member stays inside the directory it is unpacked into: no absolute name, no ".."
// in a name, and links whose targets are relative and hold no "..", so that no chain of links can
// lead out either. A line that cannot be read refuses the package. On refusal, *reason (when given)
// says which member.
bool isSafePackageListing(const QByteArray &listing, QString *reason = nullptr);

// Decodes one C-quoted text (without its quotes): \\ \" \a \b \f \n \r \t \v \? and octal \ooo.
// False for an unknown or unfinished escape.
bool decodeCQuoted(const QByteArray &quoted, QByteArray *decoded);
