#pragma once

#include <QByteArray>
#include <QtGlobal>

// Size of the Base64 text of size bytes in lines of 76 characters, each ending with CR LF.
qint64 base64LinesSize(qint64 size);
// Writes that text for size bytes to out, which has room for base64LinesSize(size) characters;
// returns the end of what was written.
char *encodeBase64Lines(char *out, const char *data, qint64 size);
// Appends that text to out; false, with out unchanged, when the result would not fit in one
// byte array.
bool appendBase64Lines(QByteArray &out, const char *data, qint64 size);
// Quoted-printable form of text with every line end made CR LF: hard line breaks stay CR LF,
// no line is longer than 76 characters and none starts with ".". It ends with a soft line break
// when text does not end with a line end, so that it decodes to exactly the normalised text.
QByteArray quotedPrintableCrLf(const QByteArray &text);
// SMTP transparency: one more "." in front of every line that starts with ".".
QByteArray dotStuffed(const QByteArray &message);
