/*
 * A MIME part whose body is the UTF-8 form of text held separately until prepare.
 */
#pragma once

#include "mimepart.h"

// A text/plain part in UTF-8.
class MimeText : public MimePart
{
public:
    explicit MimeText(const QString &text = QString());

    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }

    void prepare() override;

protected:
    QString m_text;
};
