#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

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

// Reads ahead the pictures of these files: the images of image files, and the icons of SVG files,
// which Qt's SVG icon engine reads when it is given its file. On the GUI thread.
void preloadFormPictures(const QStringList &fileNames);
// The files whose pictures were read ahead and still wait for their first user.
QStringList formPicturesWaiting();
