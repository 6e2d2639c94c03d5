#include "formpictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmapCache>
#include <QThread>

namespace {

// The pictures read ahead, each until its first user takes it.
struct ReadAhead
{
    QMutex mutex;
    QHash<QString, QList<QImage>> images;
    QHash<QString, QIcon> icons;
};

ReadAhead &readAhead()
{
    static ReadAhead pictures;
    return pictures;
}

QList<QImage> takeImages(const QString &fileName)
{
    ReadAhead &ahead = readAhead();
    QMutexLocker lock(&ahead.mutex);
    return ahead.images.take(fileName);
}

QString suffixOf(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// A reader of fileName that asks only the handler of the suffix's format.
void openByFormat(QImageReader &reader, const QString &fileName)
{
    reader.setFileName(fileName);
    reader.setFormat(suffixOf(fileName).toLatin1());
    reader.setAutoDetectImageFormat(false);
}

QList<QImage> readImages(const QString &fileName)
{
    QList<QImage> images;
    if (suffixOf(fileName).isEmpty())
        return images;
    QImageReader reader;
    openByFormat(reader, fileName);
    for (;;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        images.append(image);
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

} // namespace

QList<QImage> readImageFile(const QString &fileName)
{
    const QList<QImage> ahead = takeImages(fileName);
    return ahead.isEmpty() ? readImages(fileName) : ahead;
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
    const QList<QImage> ahead = takeImages(fileName);
    if (!ahead.isEmpty()) {
        image = ahead.first();
    } else if (!suffixOf(fileName).isEmpty()) {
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

void addFormIconFile(QIcon &icon, const QString &fileName, const QSize &size, QIcon::Mode mode,
                     QIcon::State state)
{
    // What is read ahead is the icon of the file alone, as the form's first file of an icon.
    if (icon.isNull() && !size.isValid() && mode == QIcon::Normal && state == QIcon::Off) {
        ReadAhead &ahead = readAhead();
        QMutexLocker lock(&ahead.mutex);
        const auto it = ahead.icons.find(fileName);
        if (it != ahead.icons.end()) {
            icon = it.value();
            ahead.icons.erase(it);
            return;
        }
    }
    icon.addFile(fileName, size, mode, state);
}

void preloadFormPictures(const QStringList &fileNames)
{
    for (const QString &fileName : fileNames) {
        if (suffixOf(fileName) == QLatin1String("svg")) {
            QIcon icon;
            icon.addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
            ReadAhead &ahead = readAhead();
            QMutexLocker lock(&ahead.mutex);
            ahead.icons.insert(fileName, icon);
        } else {
            const QList<QImage> images = readImages(fileName);
            if (images.isEmpty())
                continue;
            ReadAhead &ahead = readAhead();
            QMutexLocker lock(&ahead.mutex);
            ahead.images.insert(fileName, images);
        }
    }
}

QStringList formPicturesWaiting()
{
    ReadAhead &ahead = readAhead();
    QMutexLocker lock(&ahead.mutex);
    QStringList waiting = ahead.images.keys() + ahead.icons.keys();
    waiting.sort();
    return waiting;
}
