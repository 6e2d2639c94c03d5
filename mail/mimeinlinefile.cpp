/*
 * A file part whose prepare adds an inline disposition header before the file is read.
 */
#include "mimeinlinefile.h"

MimeInlineFile::MimeInlineFile(QFile *file)
    : MimeFile(file)
{
}

void MimeInlineFile::prepare()
{
    m_extraHeader += QLatin1String("Content-Disposition: inline\r\n");
    MimeFile::prepare();
}
