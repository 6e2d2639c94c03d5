#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

// Pictures of the program's own image files (its resources), read by the format their suffix
// names, and by no other. Told no format, or told one with format detection left on, Qt's image
// reader first asks every image plugin installed whether it reads that format, and so loads them
// all (gif, ico, jpeg, svg with the Svg module) with the first picture it reads: a good part of the
// start-up, for pictures that are all PNG.

// The pixmap of an image file as QPixmap(fileName) gives it, and kept in the pixmap cache as that
// is; a file that cannot be read by its suffix's format is read as QPixmap(fileName) reads it.
QPixmap formPixmap(const QString &fileName);

// Every image of an image file, in order, read by its suffix's format; empty when the file cannot
// be read so.
QList<QImage> readImageFile(const QString &fileName);
