#include "formpictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPixmapCache>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The pictures read ahead, each until its first user takes it. Guarded by the standard library's
// lock and condition, which ThreadSanitizer sees: Qt's lock and wait inside its own library it
// does not, and it would take every access under them for a race.
struct ReadAhead
{
    std::mutex mutex;
    QHash<QString, QList<QImage>> images;
    QHash<QString, QIcon> icons;
    // The SVG icons read ahead with the size each is shown at, where the form gives one, in the
    // form's order.
    QVector<FormPicture> shownSizes;
    // The icons being drawn ahead: null until drawn, and a null picture for one not drawn.
    struct Drawing
    {
        bool done = false;
        QPixmap picture;
    };
    QHash<QString, Drawing> drawings;
    std::condition_variable drawn;
};

ReadAhead &readAhead()
{
    static ReadAhead pictures;
    return pictures;
}

QList<QImage> takeImages(const QString &fileName)
{
    ReadAhead &ahead = readAhead();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    return ahead.images.take(fileName);
}

QString suffixOf(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// The images of fileName, read by its suffix's format: only that format's handler is asked.
QList<QImage> readImages(const QString &fileName)
{
    QList<QImage> images;
    const QString suffix = suffixOf(fileName);
    if (suffix.isEmpty())
        return images;
    QImageReader reader;
    reader.setFileName(fileName);
    reader.setFormat(suffix.toLatin1());
    reader.setAutoDetectImageFormat(false);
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
    const QList<QImage> images = readImageFile(fileName);
    if (images.isEmpty())
        return QPixmap(fileName);
    pixmap = QPixmap::fromImage(images.first());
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
        std::unique_lock<std::mutex> lock(ahead.mutex);
        const auto it = ahead.icons.find(fileName);
        if (it != ahead.icons.end()) {
            icon = it.value();
            ahead.icons.erase(it);
            if (!ahead.drawings.contains(fileName))
                return;
            ahead.drawn.wait_for(lock, std::chrono::milliseconds(formIconDrawWaitMs),
                                 [&] { return ahead.drawings.value(fileName).done; });
            const QPixmap picture = ahead.drawings.take(fileName).picture;
            lock.unlock();
            // Qt's SVG icon engine shows a picture it is given at that picture's size.
            if (!picture.isNull())
                icon.addPixmap(picture, QIcon::Normal, QIcon::Off);
            return;
        }
    }
    icon.addFile(fileName, size, mode, state);
}

void preloadFormPictures(const QVector<FormPicture> &pictures)
{
    ReadAhead &ahead = readAhead();
    for (const FormPicture &picture : pictures) {
        const QString &fileName = picture.fileName;
        if (suffixOf(fileName) == QLatin1String("svg")) {
            QIcon icon;
            icon.addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
            std::lock_guard<std::mutex> lock(ahead.mutex);
            ahead.icons.insert(fileName, icon);
            if (picture.shownSize.isValid())
                ahead.shownSizes.append(picture);
        } else {
            const QList<QImage> images = readImages(fileName);
            if (images.isEmpty())
                continue;
            std::lock_guard<std::mutex> lock(ahead.mutex);
            ahead.images.insert(fileName, images);
        }
    }
}

QVector<FormPicture> beginDrawingFormIcons()
{
    ReadAhead &ahead = readAhead();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    QVector<FormPicture> icons;
    for (const FormPicture &icon : qAsConst(ahead.shownSizes)) {
        // Only an icon still waiting for the form is drawn for it, and at one size.
        if (!ahead.icons.contains(icon.fileName) || ahead.drawings.contains(icon.fileName))
            continue;
        icons.append(icon);
        ahead.drawings.insert(icon.fileName, ReadAhead::Drawing());
    }
    ahead.shownSizes.clear();
    return icons;
}

void drawFormIcon(const FormPicture &picture)
{
    ReadAhead &ahead = readAhead();
    QIcon icon;
    {
        std::lock_guard<std::mutex> lock(ahead.mutex);
        if (!ahead.drawings.contains(picture.fileName))
            return;
        icon = ahead.icons.value(picture.fileName);
    }
    // Drawn by the icon's own engine, as on its first paint. (Off the GUI thread the engine keeps
    // nothing in the pixmap cache, and on a platform without pixmaps outside it draws nothing.)
    QPixmap drawn = icon.isNull() ? QPixmap() : icon.pixmap(picture.shownSize);
    // The form takes the icon once it is drawn: it is its own by then.
    icon = QIcon();
    std::unique_lock<std::mutex> lock(ahead.mutex);
    const auto it = ahead.drawings.find(picture.fileName);
    if (it == ahead.drawings.end())
        return;
    it->done = true;
    it->picture = std::move(drawn);
    lock.unlock();
    ahead.drawn.notify_all();
}

QStringList formPicturesWaiting()
{
    ReadAhead &ahead = readAhead();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    QStringList waiting = ahead.images.keys() + ahead.icons.keys();
    waiting.sort();
    return waiting;
}
