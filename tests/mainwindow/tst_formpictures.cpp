// The window's pictures read by their files' own format, and read ahead (formpictures.h).
#include "filesteps.h"
#include "formpictures.h"
#include "ui_maindialog.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

QImage painted(const QIcon &icon, const QSize &size, QIcon::Mode mode = QIcon::Normal,
               QIcon::State state = QIcon::Off)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(), size), Qt::AlignCenter, mode, state);
    return image;
}

// An SVG picture of a square in a colour, 40 x 40 as its file gives it.
QByteArray squareSvg(const char *colour)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" "
                      "viewBox=\"0 0 40 40\"><rect x=\"4\" y=\"6\" width=\"30\" height=\"26\" fill=\"")
        + colour + "\"/></svg>";
}

// Draws the icons begun with beginDrawingFormIcons on a thread of its own, as the program does.
void drawOnAnotherThread(const QVector<FormPicture> &icons)
{
    std::thread drawer([icons] {
        for (const FormPicture &icon : icons)
            drawFormIcon(icon);
    });
    drawer.join();
}

} // namespace

class TestFormPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void pixmapAsQtsOwn_data();
    void pixmapAsQtsOwn();
    void readAheadPicturesAsReadByTheForm();
    void iconFilesAsQtsOwn();
    void frameIconsDrawnAheadAsQtDrawsThem_data();
    void frameIconsDrawnAheadAsQtDrawsThem();
    void iconShowsItsPictureDrawnAhead();
};

void TestFormPictures::init()
{
    // Each test reads its pictures afresh.
    QPixmapCache::clear();
    QVERIFY(formPicturesWaiting().isEmpty());
}

void TestFormPictures::pixmapAsQtsOwn_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("png") << ":/png/history/wifi@2x.png";
    QTest::newRow("png of the battery") << ":/png/history/battery0@2x.png";
    QTest::newRow("jpg") << ":/pic/checkoff.jpg";
    QTest::newRow("missing file") << ":/png/no-such-picture.png";
    QTest::newRow("no suffix") << ":/png/mainpage/male@2x";
}

void TestFormPictures::pixmapAsQtsOwn()
{
    QFETCH(QString, path);
    const QPixmap expected(path);
    const QPixmap pixmap = formPixmap(path);
    QCOMPARE(pixmap.isNull(), expected.isNull());
    QCOMPARE(pixmap.size(), expected.size());
    QCOMPARE(pixmap.devicePixelRatio(), expected.devicePixelRatio());
    QCOMPARE(pixmap.toImage(), expected.toImage());
    // Asked again, the same pixmap comes from the cache.
    QCOMPARE(formPixmap(path).cacheKey(), pixmap.cacheKey());
}

void TestFormPictures::readAheadPicturesAsReadByTheForm()
{
    const QString label = QStringLiteral(":/png/mainpage/name@2x.png");
    const QString icon = QStringLiteral(":/png/mainpage/male@2x.png");
    const QString svg = QStringLiteral(":/png/mainpage/home.svg");
    const QPixmap labelExpected(label);
    const QList<QImage> iconExpected = readImageFile(icon);
    QCOMPARE(iconExpected.size(), 1);

    preloadFormPictures({ label, icon, svg, QStringLiteral(":/png/no-such-picture.png") });
    // A file that cannot be read waits for nobody.
    QCOMPARE(formPicturesWaiting(), QStringList({ svg, icon, label }));

    const QPixmap pixmap = formPixmap(label);
    QCOMPARE(pixmap.toImage(), labelExpected.toImage());
    QCOMPARE(pixmap.devicePixelRatio(), labelExpected.devicePixelRatio());
    QCOMPARE(readImageFile(icon), iconExpected);
    QIcon svgIcon;
    addFormIconFile(svgIcon, svg, QSize(), QIcon::Normal, QIcon::Off);
    // Each picture read ahead went to its first user.
    QCOMPARE(formPicturesWaiting(), QStringList());
    QCOMPARE(painted(svgIcon, QSize(60, 60)), painted(QIcon(svg), QSize(60, 60)));
    // The next user reads the file itself.
    QCOMPARE(readImageFile(icon), iconExpected);
}

void TestFormPictures::iconFilesAsQtsOwn()
{
    // An icon of two files, the first read ahead, as the form adds them.
    const QString off = QStringLiteral(":/png/mainpage/home.svg");
    const QString on = QStringLiteral(":/png/mainpage/setup.svg");
    QIcon expected;
    expected.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
    expected.addFile(on, QSize(), QIcon::Normal, QIcon::On);

    for (const bool readAhead : { false, true }) {
        if (readAhead)
            preloadFormPictures({ off, on });
        QIcon icon;
        addFormIconFile(icon, off, QSize(), QIcon::Normal, QIcon::Off);
        addFormIconFile(icon, on, QSize(), QIcon::Normal, QIcon::On);
        for (const QIcon::State state : { QIcon::Off, QIcon::On })
            QCOMPARE(painted(icon, QSize(50, 50), QIcon::Normal, state),
                     painted(expected, QSize(50, 50), QIcon::Normal, state));
        QCOMPARE(painted(icon, QSize(50, 50), QIcon::Disabled),
                 painted(expected, QSize(50, 50), QIcon::Disabled));
    }
    // Only a file that starts an icon takes an icon read ahead; the second waits on.
    QCOMPARE(formPicturesWaiting(), QStringList({ on }));
    QIcon icon;
    addFormIconFile(icon, on, QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(formPicturesWaiting(), QStringList());
}

void TestFormPictures::frameIconsDrawnAheadAsQtDrawsThem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    int icons = 0;
    for (const FormPicture &picture : Ui::MainDialog::framePictures()) {
        if (!picture.fileName.endsWith(QLatin1String(".svg")))
            continue;
        // The frame's buttons show each of its SVG icons at a size of their own.
        QVERIFY2(picture.shownSize.isValid(), qPrintable(picture.fileName));
        QTest::newRow(qPrintable(picture.fileName)) << picture.fileName << picture.shownSize;
        ++icons;
    }
    QCOMPARE(icons, 6);
}

void TestFormPictures::frameIconsDrawnAheadAsQtDrawsThem()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    preloadFormPictures({ FormPicture(path, size) });
    const QVector<FormPicture> drawing = beginDrawingFormIcons();
    QCOMPARE(drawing.size(), 1);
    QCOMPARE(drawing.first().fileName, path);
    QCOMPARE(drawing.first().shownSize, size);
    drawOnAnotherThread(drawing);
    QIcon icon;
    addFormIconFile(icon, path, QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(formPicturesWaiting(), QStringList());

    QPixmapCache::clear();
    const QIcon expected(path);
    // At its size as the button draws it, at others, and in each mode.
    for (const QSize &at : { size, QSize(24, 24), size * 2 }) {
        QCOMPARE(icon.pixmap(at).toImage(), expected.pixmap(at).toImage());
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active })
            QCOMPARE(painted(icon, at, mode), painted(expected, at, mode));
    }
}

void TestFormPictures::iconShowsItsPictureDrawnAhead()
{
    // A file of the icon changed after its picture was drawn ahead: at the size it was drawn for the
    // icon shows that picture, and reads the file only for another size.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drawn = dir.filePath(QStringLiteral("drawn.svg"));
    const QString unsized = dir.filePath(QStringLiteral("unsized.svg"));
    QVERIFY(filesteps::writeFile(drawn, squareSvg("#e03030")));
    QVERIFY(filesteps::writeFile(unsized, squareSvg("#e03030")));
    const QSize size(40, 40);
    const QImage red = QIcon(drawn).pixmap(size).toImage();

    preloadFormPictures({ FormPicture(drawn, size), FormPicture(unsized) });
    // Only an icon with the size it is shown at is drawn.
    const QVector<FormPicture> drawing = beginDrawingFormIcons();
    QCOMPARE(drawing.size(), 1);
    QCOMPARE(drawing.first().fileName, drawn);
    drawOnAnotherThread(drawing);

    QVERIFY(filesteps::writeFile(drawn, squareSvg("#3030e0")));
    QVERIFY(filesteps::writeFile(unsized, squareSvg("#3030e0")));
    QPixmapCache::clear();
    const QImage blue = QIcon(drawn).pixmap(size).toImage();
    QVERIFY(blue != red);

    QIcon icon, plain;
    addFormIconFile(icon, drawn, QSize(), QIcon::Normal, QIcon::Off);
    addFormIconFile(plain, unsized, QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(formPicturesWaiting(), QStringList());
    QCOMPARE(icon.pixmap(size).toImage(), red);
    QCOMPARE(plain.pixmap(size).toImage(), blue);
    QCOMPARE(icon.pixmap(QSize(20, 20)).toImage(), QIcon(drawn).pixmap(QSize(20, 20)).toImage());
    QCOMPARE(icon.pixmap(QSize(20, 20)).toImage(), plain.pixmap(QSize(20, 20)).toImage());
}

QTEST_MAIN(TestFormPictures)
#include "tst_formpictures.moc"
