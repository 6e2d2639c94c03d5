#include "devicepath.h"

#include <QDir>
#include <QStringList>
#include <QtGlobal>

namespace platform {

QString deviceRoot()
{
    QString root = qEnvironmentVariable("OCULANE_ROOT");
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool isHostBuild()
{
#ifdef OCULANE_DEVICE_BUILD
    return false;
#else
    return true;
#endif
}

namespace {

// Resolves "." and ".." of an absolute path by its text, as the kernel does at "/": a ".." at the
// top stays at the top. Empty segments go; a final "/" stays.
QString cleanAbsolutePath(const QString &path)
{
    QStringList kept;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << segment;
    }
    QString clean = QLatin1Char('/') + kept.join(QLatin1Char('/'));
    if (!kept.isEmpty() && path.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

} // namespace

QString devicePath(const QString &absolutePath)
{
    const QString root = deviceRoot();
    if (root.isEmpty() || !absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    // No ".." of a caller's leads out of the device tree.
    return root + cleanAbsolutePath(absolutePath);
}

std::string devicePath(const std::string &absolutePath)
{
    return devicePath(QString::fromStdString(absolutePath)).toStdString();
}

QString guardedDevicePath(const QString &absolutePath)
{
    if (isHostBuild() && deviceRoot().isEmpty())
        return QString();
    return devicePath(absolutePath);
}

std::string guardedDevicePath(const std::string &absolutePath)
{
    return guardedDevicePath(QString::fromStdString(absolutePath)).toStdString();
}

} // namespace platform
