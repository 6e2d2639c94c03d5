#pragma once

#include "mimepart.h"

class QFile;

// A file in Base64, read from its file at prepare() or given as bytes.
class MimeFile : public MimePart
{
    Q_OBJECT
public:
    // Takes ownership of file.
    explicit MimeFile(QFile *file);
    MimeFile(const QByteArray &stream, const QString &fileName);
    ~MimeFile() override;

    void prepare() override;

protected:
    QFile *m_file = nullptr;
};
