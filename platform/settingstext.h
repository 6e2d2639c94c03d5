#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A settings file is outside input: a corrupted page of flash or a hand edit can put anything in it.
// Its values are read here as the texts they are. Qt's INI reader decodes a value written
// "@Variant(...)", "@ByteArray(...)", "@Rect(...)" and the like as a stored object, believing the
// counts inside it, so no byte of a file that holds such a value may reach it: not a value(), and
// not a sync() that writes, which reads every group of the file first. Every other value, however it
// looks, is read as the text Qt's reader makes of it.

// One "key=value" of an INI file, found where Qt's reader finds it: a value in quotes runs over the
// following lines, a backslash before a line end joins two lines, a ';' outside quotes starts a
// comment, and a key line without '=' is no entry.
struct IniEntry
{
    // "group/key" as Qt names it: a key's or group's escapes (%41, %U0041) resolved, a '\' read as
    // '/', other bytes as Latin-1; "[General]" is the top level.
    QString path;
    // The value as Qt's reader makes it of a text: a QString, or for a value with a comma outside
    // quotes a QStringList (a QVariantList of texts when an element starts with a single '@').
    // Invalid for an object form.
    QVariant value;
    // The value as one text: escapes and quotes resolved, a leading "@@" read as "@", "@String(x)"
    // as x, and for a list the text as written, commas and blanks kept. For an object form, no value
    // of the program: the form (a list's elements joined by commas), escapes and quotes resolved.
    QString text;
    // The value (or an element of its list) is in a form that Qt's reader decodes as a stored object
    // instead of taking it as text: "@Variant(...)", "@DateTime(...)", "@ByteArray(...)",
    // "@Rect(a b c d)", "@Size(a b)", "@Point(a b)" and "@Invalid()" (also when escapes or quotes
    // write it). Every other value is a text, also one such as "@Lab(2)" or "@Rect(1 2)".
    bool object = false;
    // The line the entry starts on (from 1), and its bytes in the file.
    int line = 0;
    int begin = 0;
    int end = 0;
};

// The entries of an INI file in every group, in the order Qt's reader reads them (by group name,
// then through the file), so that a later entry of a key replaces an earlier one. Values are read as
// UTF-8.
QVector<IniEntry> readIniEntries(const QByteArray &bytes);

// The object form that comes first in the file, or nullptr.
const IniEntry *firstObjectEntry(const QVector<IniEntry> &entries);

// The file's bytes without those of the given entries of it (each a key line, with the lines its
// value runs over).
QByteArray withoutEntries(const QByteArray &bytes, QVector<const IniEntry *> entries);

// A settings file as its lines show it to a person editing it, and as Qt's reader reads it, for the
// keys a program reads. The two are meant to agree; where they do not (a stray quote makes Qt's
// reader run a value on over the following lines, swallowing the keys there, without an error), the
// reading lost something.
struct SettingsText
{
    // Why the bytes are not UTF-8 text; empty when they are.
    QString problem;
    // "group/key" -> the value as its last line in the file writes it.
    QHash<QString, QString> values;
    // The keys of values, in the order of their first lines.
    QStringList keys;
    // Every key of the file, in any group, as Qt's reader reads it: "group/key" -> its last entry.
    QHash<QString, IniEntry> read;
    // The first value of the file, in any group, in a form that Qt's reader decodes as a stored
    // object; its object flag is false when there is none (a path may be empty: a key line may
    // start with '='). Such a file must not reach Qt's reader.
    IniEntry object;
};

// Reads the lines of an INI file: a group header runs from '[' to the first ']' (a comment may
// follow it), "[General]" is the top level, a line starting with ';' is a comment, and a key line is
// "key = value" with an optional "; comment" after the value. Only the given "group/key" paths are
// kept in values. A UTF-8 byte order mark is skipped.
SettingsText readSettingsText(const QByteArray &bytes, const QStringList &paths);

// The value part of a key line as one text, with Qt's escapes (\n, \x41, \101, ...) and quotes
// resolved and its outer blanks dropped as Qt drops them; a comma is part of the text, where Qt's
// reader would split the value into a list.
QString iniValueText(const QString &raw);
