#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// A settings file as its lines show it to a person editing it, for the keys a program reads.
// Qt's INI reader is meant to read the same values; where it does not (a stray quote makes it run a
// value on over the following lines, swallowing the keys there, without an error), the reading
// lost something.
struct SettingsText
{
    // Why the bytes are not UTF-8 text; empty when they are.
    QString problem;
    // "group/key" -> the value as its last line in the file writes it.
    QHash<QString, QString> values;
    // The keys of values, in the order of their first lines.
    QStringList keys;
};

// Reads the lines of an INI file: a group header runs from '[' to the first ']' (a comment may
// follow it), "[General]" is the top level, a line starting with ';' is a comment, and a key line is
// "key = value" with an optional "; comment" after the value. Only the given "group/key" paths are
// kept. A UTF-8 byte order mark is skipped.
SettingsText readSettingsText(const QByteArray &bytes, const QStringList &paths);

// The value part of a key line as one text, with Qt's escapes (\n, \x41, \101, ...) and quotes
// resolved and its outer blanks dropped as Qt drops them; a comma is part of the text, where Qt's
// reader would split the value into a list.
QString iniValueText(const QString &raw);
