#pragma once

#include "mimefile.h"

// A file part with the disposition "attachment".
class MimeAttachment : public MimeFile
{
    Q_OBJECT
public:
    explicit MimeAttachment(QFile *file);
    MimeAttachment(const QByteArray &stream, const QString &fileName);

    void prepare() override;
};
