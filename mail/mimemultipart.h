#pragma once

#include "mimepart.h"

#include <QList>

// A multipart part; its parts are not owned.
class MimeMultiPart : public MimePart
{
    Q_OBJECT
public:
    enum MultiPartType { Mixed, Digest, Alternative, Related, Report, Signed, Encrypted };

    explicit MimeMultiPart(MultiPartType type = Related);

    void addPart(MimePart *part) { m_parts.append(part); }
    QList<MimePart *> &parts() { return m_parts; }
    // Changes the type and content type; the boundary stays.
    void setMimeType(MultiPartType type);
    MultiPartType mimeType() const { return m_type; }

    void prepare() override;

private:
    QList<MimePart *> m_parts;
    MultiPartType m_type;
};
