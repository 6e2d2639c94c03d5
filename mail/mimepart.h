#pragma once

#include "mimecontentformatter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// One MIME part: its headers and its body in a transfer encoding.
class MimePart : public QObject
{
    Q_OBJECT
public:
    enum Encoding { Encoding7Bit, Encoding8Bit, EncodingBase64, EncodingQuotedPrintable };

    MimePart();
    ~MimePart() override;

    void setContent(const QByteArray &content) { m_content = content; }
    QByteArray content() const { return m_content; }
    void setExtraHeader(const QString &header) { m_extraHeader = header; }
    QString extraHeader() const { return m_extraHeader; }
    // Appends the line and CR LF to the extra header lines.
    void addHeaderLine(const QString &line);
    void setContentId(const QString &id) { m_contentId = id; }
    QString contentId() const { return m_contentId; }
    void setContentName(const QString &name) { m_contentName = name; }
    QString contentName() const { return m_contentName; }
    void setContentType(const QString &type) { m_contentType = type; }
    QString contentType() const { return m_contentType; }
    void setCharset(const QString &charset) { m_charset = charset; }
    QString charset() const { return m_charset; }
    void setEncoding(Encoding encoding) { m_encoding = encoding; }
    Encoding encoding() const { return m_encoding; }
    MimeContentFormatter &contentFormatter() { return m_formatter; }

    // The part's headers, an empty line and its encoded body; prepared on the first call.
    virtual QString toString();
    virtual void prepare();

protected:
    QString m_extraHeader;
    QByteArray m_content;
    QString m_contentId;
    QString m_contentName;
    QString m_contentType;
    QString m_charset;
    QString m_boundary;
    Encoding m_encoding = Encoding7Bit;
    QString m_preparedText;
    bool m_prepared = false;
    MimeContentFormatter m_formatter;
};
