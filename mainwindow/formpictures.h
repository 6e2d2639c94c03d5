#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Pictures of the program's own image files (its resources), for the window's form and pages.
//
// They are read by the format their suffix names, and by no other. Told no format, or told one
// with format detection left on, Qt's image reader first asks every image plugin installed whether
// it reads that format, and so loads them all (gif, ico, jpeg, svg with the Svg module) with the
// first picture it reads: a good part of the start-up, for pictures that are all PNG.
//
// The first frame's pictures can be read ahead (preloadFormPictures): main has them read while
// fontconfig sets itself up on another core. Each picture read ahead is kept for its first user.

// The pixmap of an image file as QPixmap(fileName) gives it, and kept in the pixmap cache as that
// is; a file that cannot be read by its suffix's format is read as QPixmap(fileName) reads it.
QPixmap formPixmap(const QString &fileName);

// Every image of an image file, in order, read by its suffix's format; empty when the file cannot
// be read so.
QList<QImage> readImageFile(const QString &fileName);

// icon.addFile(fileName, size, mode, state), as the form adds its icons' files; an icon that holds
// nothing yet is given the icon read ahead for that file, if there is one.
void addFormIconFile(QIcon &icon, const QString &fileName, const QSize &size, QIcon::Mode mode,
                     QIcon::State state);

// A picture file of the form, with the size the form draws it at where that is known (an icon's on
// its button).
struct FormPicture
{
    FormPicture(const QString &fileName, const QSize &shownSize = QSize())
        : fileName(fileName)
        , shownSize(shownSize)
    {
    }
    QString fileName;
    QSize shownSize;
};

// Reads ahead the pictures of these files: the images of image files, and the icons of SVG files,
// which Qt's SVG icon engine reads when it is given its file. On the GUI thread.
void preloadFormPictures(const QVector<FormPicture> &pictures);

// The SVG icons read ahead that are listed with the size they are shown at, each to be drawn ahead
// at that size from now on (drawFormIcon), on another thread while the window is made: drawn on
// its first paint, the icon would read its file and draw it then. addFormIconFile waits for the
// picture of such an icon, up to formIconDrawWaitMs, and gives it to the icon, which shows it at
// that size; it does without after that time. On the GUI thread, after preloadFormPictures.
QVector<FormPicture> beginDrawingFormIcons();
// Draws one of those icons at that size with its own engine, as on its first paint, and keeps the
// picture for it; one that cannot be drawn so leaves the icon to draw itself. On any thread, once
// the application's font is set (a painter reads it).
void drawFormIcon(const FormPicture &picture);
constexpr int formIconDrawWaitMs = 2000;
// The files whose pictures were read ahead and still wait for their first user.
QStringList formPicturesWaiting();
