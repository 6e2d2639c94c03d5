/*
 * A text part with the content type text/html; its prepare is that of MimeText.
 */
#include "mimehtml.h"

MimeHtml::MimeHtml(const QString &html)
    : MimeText(html)
{
    m_contentType = QStringLiteral("text/html");
}

void MimeHtml::prepare()
{
    MimeText::prepare();
}
