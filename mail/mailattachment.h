#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One attachment of an outgoing mail.
struct MailAttachment
{
    QByteArray data;
    QString fileName;
    QString contentType;
};

Q_DECLARE_METATYPE(MailAttachment)
