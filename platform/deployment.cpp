#include "deployment.h"

#include "platformlog.h"
#include "settingstext.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

QString Deployment::filePath()
{
    const QString named = qEnvironmentVariable("OCULANE_DEPLOYMENT");
    if (!named.isEmpty())
        return named;
    const QString dir
        = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
    return dir + QStringLiteral("/deployment.ini");
}

QVariant Deployment::value(const QString &key, const QVariant &defaultValue)
{
    // Read on every call: the file is tiny and tests point OCULANE_DEPLOYMENT at their own copy. Its
    // values are texts; none reaches Qt's reader, which would decode a stored object's form.
    const QString path = filePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const QVector<IniEntry> entries = readIniEntries(file.readAll());
    const IniEntry *found = nullptr;
    for (const IniEntry &entry : entries)
        if (entry.path == key)
            found = &entry;
    if (!found)
        return defaultValue;
    if (found->object) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral(
                   "[Deployment] The value of \"%1\" on line %2 of %3 is not text (it has the form of a "
                   "stored object); its default is used")
                   .arg(key)
                   .arg(found->line)
                   .arg(path);
        return defaultValue;
    }
    return found->text;
}

QString Deployment::text(const QString &key, const QString &defaultValue)
{
    return value(key, defaultValue).toString();
}

} // namespace platform
