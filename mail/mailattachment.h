#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One attachment of an outgoing mail: the bytes in data, or, when filePath is set, the file's
// content, read in pieces while the mail is sent so that it is never held in memory whole.
struct MailAttachment
{
    QByteArray data;
    QString fileName;
    QString contentType;
    QString filePath;
};

Q_DECLARE_METATYPE(MailAttachment)
