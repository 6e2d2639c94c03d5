#include "lazyiconengine.h"

#include "formpictures.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Set while a LazyIconEngine makes its real icon: QIcon::addFile then gets Qt's own engine.
thread_local bool makingRealIcon = false;

} // namespace

void LazyIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    if (loaded) {
        makingRealIcon = true;
        real.addFile(fileName, size, mode, state);
        makingRealIcon = false;
        return;
    }
    // A relative name means the working directory of now, as in Qt's own engine.
    const QString name
        = fileName.startsWith(QLatin1Char(':')) ? fileName : QFileInfo(fileName).absoluteFilePath();
    files.append({ name, size, mode, state });
}

QIcon &LazyIconEngine::icon() const
{
    if (!loaded) {
        loaded = true;
        makingRealIcon = true;
        for (const File &file : qAsConst(files)) {
            // Qt's file icon reads a file told no format (see formpictures.h). The images of a file
            // are read here as it reads them and given to it as it keeps them; a file of a size
            // asked for, which it keeps in a way of its own, or one not read so goes to it as a file.
            const QList<QImage> images = file.size.isValid() ? QList<QImage>() : readImageFile(file.name);
            if (images.isEmpty()) {
                real.addFile(file.name, file.size, file.mode, file.state);
                continue;
            }
            for (const QImage &image : images) {
                QPixmap pixmap = QPixmap::fromImage(image);
                // It keeps the picture of an "@2x" file at the picture's own size too.
                pixmap.setDevicePixelRatio(1.0);
                real.addPixmap(pixmap, file.mode, file.state);
            }
        }
        makingRealIcon = false;
        files.clear();
    }
    return real;
}

void LazyIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    icon().addPixmap(pixmap, mode, state);
}

void LazyIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // rect is already aligned to the actual size; the real icon aligns it again to the same place.
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize LazyIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QPixmap LazyIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) const
{
    return icon().availableSizes(mode, state);
}

QString LazyIconEngine::key() const
{
    return QStringLiteral("LazyIconEngine");
}

QIconEngine *LazyIconEngine::clone() const
{
    auto *copy = new LazyIconEngine;
    copy->files = files;
    copy->real = real;
    copy->loaded = loaded;
    return copy;
}

QIconEngine *LazyIconEnginePlugin::create(const QString &)
{
    // Scaled screens go through Qt's own engine, which picks the pixmap for the scale itself.
    if (makingRealIcon || (qGuiApp && qGuiApp->devicePixelRatio() > 1.0))
        return nullptr;
    return new LazyIconEngine;
}
