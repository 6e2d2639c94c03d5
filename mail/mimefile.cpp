/*
 * A Base64 file part of type application/octet-stream, made from bytes or from a QFile that it
 * owns and deletes.
 */
#include "mimefile.h"

#include <QFile>
#include <QFileInfo>

MimeFile::MimeFile(QFile *file)
    : m_file(file)
{
    m_contentType = QStringLiteral("application/octet-stream");
    m_contentName = QFileInfo(*file).fileName();
    m_encoding = EncodingBase64;
}

MimeFile::MimeFile(const QByteArray &stream, const QString &fileName)
{
    m_encoding = EncodingBase64;
    m_contentType = QStringLiteral("application/octet-stream");
    m_contentName = fileName;
    m_content = stream;
}

MimeFile::~MimeFile()
{
    delete m_file;
}

void MimeFile::prepare()
{
    if (m_file) {
        // The file is read whole at every prepare; when it cannot be opened, the content keeps
        // what it had, which is empty for a part made from a file.
        if (m_file->open(QIODevice::ReadOnly)) {
            m_content = m_file->readAll();
            m_file->close();
        }
    }
    MimePart::prepare();
}
