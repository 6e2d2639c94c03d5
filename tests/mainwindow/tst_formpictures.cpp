// The window's pictures read by their files' own format, and read ahead (formpictures.h).
#include "formpictures.h"

#include <QPainter>
#include <QPixmapCache>
#include <QtTest>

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

QTEST_MAIN(TestFormPictures)
#include "tst_formpictures.moc"
