#pragma once

#include <QByteArray>
#include <QString>

// A screening server's reply line "judgement,LS,RS,LC,RC[,ipd],leftAxis,rightAxis". A malformed
// value field reads "ERR".
struct ResultReply
{
    bool ok = false;
    QString judgement;
    bool judgementKnown = false;
    int fieldCount = 0;
    QString leftSphere;
    QString rightSphere;
    QString leftCylinder;
    QString rightCylinder;
    QString ipd;
    QString leftAxis;
    QString rightAxis;
};

// The most characters a field of the reply line holds: no judgement, refraction value, axis or
// pupil distance comes near it.
constexpr int MaxReplyFieldChars = 16;
// The most characters of a server's text that a message shows.
constexpr int MaxShownReplyChars = 200;

// A field holding what no value can hold is malformed: more than MaxReplyFieldChars characters, a
// control or format character, a line or paragraph separator, a code point that is private or not
// assigned, or U+FFFD, which stands where the reply's bytes were no UTF-8. Blanks around it do not
// count.
bool isMalformedReplyField(const QString &field);
// The value of a field as it is shown and stored: "ERR" (what a value that is no number shows) for
// a malformed field, else the field itself.
QString replyFieldValue(const QString &field);
// A server's text fit to show in a message: line breaks and tabs kept, every character that makes
// a field malformed as U+FFFD, and no more than MaxShownReplyChars characters of it, "…" after
// them when there was more.
QString printableReplyText(const QString &text);
// A program's output or a peer's reply as a message or a log line tells it: all of its bytes read as
// UTF-8 (QString::fromUtf8 of a QByteArray stops at a NUL), a NUL as U+FFFD, since the line would end
// there.
QString wholeOutputText(const QByteArray &bytes);

ResultReply parseResultReply(const QString &reply);
