/*
 * Declares the HTML part: setHtml and html write and read the text that MimeText holds.
 */
#pragma once

#include "mimetext.h"

// A text/html part in UTF-8.
class MimeHtml : public MimeText
{
    Q_OBJECT
public:
    explicit MimeHtml(const QString &html = QString());

    void setHtml(const QString &html) { m_text = html; }
    QString html() const { return m_text; }

    void prepare() override;
};
