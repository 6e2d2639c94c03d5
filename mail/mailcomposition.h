#pragma once

#include "mailattachment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <limits>
#include <memory>
#include <vector>

// What one outgoing mail carries.
struct OutgoingMail
{
    QString fromName;
    QString fromAddress;
    // The SMTP server: the domain of the Message-ID.
    QString host;
    QString recipient;
    QString subject;
    QString htmlBody;
    QList<MailAttachment> attachments;
};

// The message of one mail as it goes out after DATA, in SMTP transparent form, every line ending
// with CR LF: one HTML part, or multipart/mixed with the HTML part first and one Base64 part per
// attachment. The headers and the HTML part are made by open(); the attachments are encoded piece
// by piece as next() is called, files read as they go, so that only a piece is held at a time.
class MailMessageStream
{
public:
    // Far above what any mail server takes; a larger message is refused before connecting.
    static constexpr qint64 largestMessageBytes = std::numeric_limits<int>::max();

    MailMessageStream();
    ~MailMessageStream();
    MailMessageStream(const MailMessageStream &) = delete;
    MailMessageStream &operator=(const MailMessageStream &) = delete;

    // Checks the addresses, header values and size, makes the text parts and opens the attachment
    // files. False, with *error set to the reason, when the mail is refused.
    bool open(const OutgoingMail &mail, QString *error);
    void close();
    // The whole size, sizes in 64 bits.
    qint64 size() const { return m_size; }
    // The next piece of at most maxBytes (whole Base64 lines, so at least 78), valid until the
    // next call or close(); empty at the end, and when the message cannot go on (failed()).
    QByteArray next(qint64 maxBytes);
    // An attachment file ended before the size it had at open(), or could not be read further:
    // the message is not whole and must not be ended as if it were.
    bool failed() const { return m_failed; }

private:
    struct Source;
    struct Segment
    {
        QByteArray text;
        int source = -1;
    };
    void addText(const QByteArray &text);

    QVector<Segment> m_segments;
    std::vector<std::unique_ptr<Source>> m_sources;
    int m_segment = 0;
    qint64 m_offset = 0;
    qint64 m_size = 0;
    bool m_failed = false;
    QByteArray m_raw;
    QByteArray m_chunk;
};

// The whole message of open() and next() in one array; empty with *error set when the mail is
// refused, does not fit in one array or an attachment file could not be read whole.
QByteArray composeMailMessage(const OutgoingMail &mail, QString *error);
