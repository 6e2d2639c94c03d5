#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Deployment values of one installation: server hosts, update URL, cloud printer and mail
// accounts. They are read from the INI file named by OCULANE_DEPLOYMENT, by default
// "deployment.ini" beside the executable. No secret lives in the source.
class Deployment
{
public:
    static QString filePath();
    // The value of "group/key" as the text the file holds (a QString; a comma is part of it), or
    // defaultValue when the file or the key is missing. A value in the form of a stored object
    // ("@Variant(...)" and the like) is no text: the default, and a warning in the log.
    static QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
    static QString text(const QString &key, const QString &defaultValue = QString());
};

} // namespace platform
