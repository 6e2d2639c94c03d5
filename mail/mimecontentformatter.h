#pragma once

#include <QObject>
#include <QString>

// Cuts an encoded body into lines of at most maxLength characters.
class MimeContentFormatter : public QObject
{
    Q_OBJECT
public:
    explicit MimeContentFormatter(int maxLength = 76);

    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }
    // Base64 text: hard breaks every maxLength characters. Quoted-printable text: soft breaks
    // ("=" CR LF) that never split an escape; line feeds start a new line.
    QString format(const QString &text, bool quotedPrintable) const;

private:
    int m_maxLength;
};
