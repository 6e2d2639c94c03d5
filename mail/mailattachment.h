#pragma once

#include <QByteArray>
#include <QString>

// One attachment of an outgoing mail.
struct MailAttachment
{
    QByteArray data;
    QString fileName;
    QString contentType;
};
