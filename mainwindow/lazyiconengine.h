#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QVector>

// An icon made from image files ("png", "jpg") that reads them on its first use instead of when it
// is made. The form sets some fifty icons, most of them on pages that are not on screen when the
// program starts; decoding them all while the form was built took milliseconds and over a megabyte
// before the first picture. On its first use the icon becomes Qt's own file icon, made from the
// same files' pictures in the same order, so it looks and measures exactly as before; the pictures
// are read by their files' own format (formpictures.h). (Scaled screens keep Qt's own engine.)
class LazyIconEngine : public QIconEngine
{
public:
    LazyIconEngine() = default;

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override;
    QString key() const override;
    QIconEngine *clone() const override;

    // Whether the files have been read.
    bool isLoaded() const { return loaded; }

private:
    struct File
    {
        QString name;
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
    };

    QIcon &icon() const;

    mutable QVector<File> files;
    mutable QIcon real;
    mutable bool loaded = false;
};

// Hands out LazyIconEngine for the file icons of this program (imported in maindialog.cpp).
class LazyIconEnginePlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QIconEngineFactoryInterface" FILE "lazyiconengine.json")

public:
    QIconEngine *create(const QString &fileName = QString()) override;
};
