#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Quoted-printable escapes of bytes; line breaks are escaped too (the formatter adds soft breaks).
class QuotedPrintable : public QObject
{
    Q_OBJECT
public:
    static QString encode(const QByteArray &input);
    static QByteArray decode(const QString &input);
};
