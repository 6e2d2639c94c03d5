#pragma once

#include "mailattachment.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

// The complete message text that follows DATA, every line ending with CR LF: one HTML part, or
// multipart/mixed with the HTML part first and one Base64 part per attachment. Returns an empty
// array and sets *error when an address or header value is refused.
QByteArray composeMailMessage(const OutgoingMail &mail, QString *error);
