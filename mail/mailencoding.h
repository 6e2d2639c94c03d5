#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reserves room for size bytes; a large buffer is backed by huge pages where the system allows,
// which saves most of the page faults of filling it.
void reserveLarge(QByteArray &out, qint64 size);
// Size of the Base64 text of size bytes in lines of 76 characters, each ending with CR LF.
qint64 base64LinesSize(qint64 size);
// Appends that text.
void appendBase64Lines(QByteArray &out, const char *data, qint64 size);
// Quoted-printable form of text with every line end made CR LF: hard line breaks stay CR LF,
// no line is longer than 76 characters and none starts with ".". It ends with a soft line break
// when text does not end with a line end, so that it decodes to exactly the normalised text.
QByteArray quotedPrintableCrLf(const QByteArray &text);
// SMTP transparency: one more "." in front of every line that starts with ".".
QByteArray dotStuffed(const QByteArray &message);
