#pragma once

#include <QByteArray>
#include <QString>

// Text that may stand in a mail header or an SMTP command: no CR, LF, "<", ">" or other
// control characters (a tab is allowed).
bool isSafeHeaderValue(const QString &text);
// A mailbox address for a header and an SMTP command: not empty, safe, no white space.
bool isSafeMailAddress(const QString &address);
// Unstructured header text such as a subject: printable ASCII as it is, anything else as
// RFC 2047 encoded words, folded onto continuation lines.
QByteArray encodeHeaderText(const QString &text);
// Display name before "<address>": plain words as they are, other ASCII as a quoted string,
// non-ASCII as encoded words.
QByteArray encodeDisplayName(const QString &name);
// A MIME parameter such as filename: name="value" for plain ASCII, else RFC 2231
// name*0*=utf-8''... with percent escapes, continued over folded lines.
QByteArray encodeParameter(const QByteArray &name, const QString &value);
