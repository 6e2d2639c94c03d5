#include "formpixmap.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QThread>

namespace {

// A reader of fileName that asks only the handler of the suffix's format.
void openByFormat(QImageReader &reader, const QString &fileName)
{
    reader.setFileName(fileName);
    reader.setFormat(QFileInfo(fileName).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
}

} // namespace

QList<QImage> readImageFile(const QString &fileName)
{
    QList<QImage> images;
    if (QFileInfo(fileName).suffix().isEmpty())
        return images;
    QImageReader reader;
    openByFormat(reader, fileName);
    for (;;) {
        const QImage image = reader.read();
        if (!image.size().isValid())
            break;
        images.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

QPixmap formPixmap(const QString &fileName)
{
    // As QPixmap::load: the cache is the GUI thread's.
    const bool cached
        = QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread();
    const QString key = QStringLiteral("formPixmap:") + fileName;
    QPixmap pixmap;
    if (cached && QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImage image;
    if (!QFileInfo(fileName).suffix().isEmpty()) {
        QImageReader reader;
        openByFormat(reader, fileName);
        image = reader.read();
    }
    if (image.isNull())
        return QPixmap(fileName);
    pixmap = QPixmap::fromImage(image);
    if (cached)
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}
