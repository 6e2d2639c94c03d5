/*
 * A file part whose prepare adds an attachment disposition header and then lets MimeFile read the
 * file and build the text.
 */
#include "mimeattachment.h"

MimeAttachment::MimeAttachment(QFile *file)
    : MimeFile(file)
{
}

MimeAttachment::MimeAttachment(const QByteArray &stream, const QString &fileName)
    : MimeFile(stream, fileName)
{
}

void MimeAttachment::prepare()
{
    m_extraHeader += QLatin1String("Content-disposition: attachment\r\n");
    MimeFile::prepare();
}
