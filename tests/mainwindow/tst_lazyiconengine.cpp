#include "lazyiconengine.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

namespace {

// Qt's own file icon (no icon-engine plugin is linked into this test).
QIcon qtIcon(const QString &path)
{
    QIcon icon;
    icon.addFile(path);
    return icon;
}

// The lazy icon of the same file. (QIcon::addFile on an icon whose engine holds nothing yet drops
// that engine, so the file goes to the engine first, as the plugin's icons get theirs.)
QIcon lazyIcon(const QString &path, LazyIconEngine **engineOut = nullptr)
{
    auto *engine = new LazyIconEngine;
    engine->addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    if (engineOut)
        *engineOut = engine;
    return QIcon(engine);
}

QImage painted(const QIcon &icon, const QRect &rect, Qt::Alignment alignment, QIcon::Mode mode)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, rect, alignment, mode);
    return image;
}

} // namespace

class TestLazyIconEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsItsFileOnFirstUse();
    void looksAsQtsOwnIcon_data();
    void looksAsQtsOwnIcon();
    void missingFileAsQtsOwn();
    void copyKeepsTheFiles();
};

void TestLazyIconEngine::readsItsFileOnFirstUse()
{
    LazyIconEngine *engine = nullptr;
    const QIcon icon = lazyIcon(QStringLiteral(":/png/history/return@2x.png"), &engine);
    // Asking whether there is a picture, or setting the icon on a button, reads nothing.
    QVERIFY(!icon.isNull());
    QVERIFY(!engine->isLoaded());
    QPushButton button;
    button.setIcon(icon);
    QVERIFY(!button.sizeHint().isEmpty());
    QVERIFY(!engine->isLoaded());

    QCOMPARE(icon.pixmap(QSize(60, 60)).size(), QSize(60, 60));
    QVERIFY(engine->isLoaded());
}

void TestLazyIconEngine::looksAsQtsOwnIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("png scaled down") << ":/png/history/return@2x.png" << QSize(70, 60) << int(QIcon::Normal);
    QTest::newRow("png disabled") << ":/png/history/return@2x.png" << QSize(110, 110) << int(QIcon::Disabled);
    QTest::newRow("png larger than the file")
        << ":/png/mainpage/male@2x.png" << QSize(300, 300) << int(QIcon::Normal);
    QTest::newRow("png selected") << ":/png/mainpage/female1@2x.png" << QSize(70, 60) << int(QIcon::Selected);
    QTest::newRow("jpg") << ":/pic/checkoff.jpg" << QSize(32, 32) << int(QIcon::Active);
}

void TestLazyIconEngine::looksAsQtsOwnIcon()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    const auto iconMode = QIcon::Mode(mode);
    const QIcon expected = qtIcon(path);
    QVERIFY(!expected.isNull());

    const QIcon lazy = lazyIcon(path);
    QCOMPARE(lazy.actualSize(size, iconMode), expected.actualSize(size, iconMode));
    QCOMPARE(lazy.pixmap(size, iconMode).toImage(), expected.pixmap(size, iconMode).toImage());
    QCOMPARE(lazy.availableSizes(iconMode), expected.availableSizes(iconMode));
    for (const Qt::Alignment alignment :
         { Qt::Alignment(Qt::AlignCenter), Qt::AlignLeft | Qt::AlignBottom }) {
        const QRect rect(10, 20, std::min(size.width(), 180), std::min(size.height(), 170));
        QCOMPARE(painted(lazy, rect, alignment, iconMode), painted(expected, rect, alignment, iconMode));
    }
}

void TestLazyIconEngine::missingFileAsQtsOwn()
{
    // Qt's own icon of a missing file is not null but has no picture; a button lays it out alike.
    const QString path = QStringLiteral(":/png/no-such-icon.png");
    const QIcon icon = lazyIcon(path);
    QCOMPARE(icon.isNull(), qtIcon(path).isNull());
    QCOMPARE(icon.availableSizes(), qtIcon(path).availableSizes());
    QVERIFY(icon.pixmap(QSize(40, 40)).isNull());
    QVERIFY(qtIcon(path).pixmap(QSize(40, 40)).isNull());
}

void TestLazyIconEngine::copyKeepsTheFiles()
{
    LazyIconEngine *engine = nullptr;
    const QIcon icon = lazyIcon(QStringLiteral(":/png/mainpage/male@2x.png"), &engine);
    QIcon copy = icon;
    // Adding to the copy detaches it; each keeps what it had.
    copy.addFile(QStringLiteral(":/png/mainpage/female1@2x.png"), QSize(), QIcon::Disabled);
    const QSize size(70, 60);
    QCOMPARE(icon.pixmap(size).toImage(),
             qtIcon(QStringLiteral(":/png/mainpage/male@2x.png")).pixmap(size).toImage());
    QCOMPARE(copy.pixmap(size).toImage(), icon.pixmap(size).toImage());
    QCOMPARE(copy.pixmap(size, QIcon::Disabled).toImage(),
             qtIcon(QStringLiteral(":/png/mainpage/female1@2x.png")).pixmap(size).toImage());
    QVERIFY(icon.pixmap(size, QIcon::Disabled).toImage() != copy.pixmap(size, QIcon::Disabled).toImage());
    QVERIFY(engine->isLoaded());
}

QTEST_MAIN(TestLazyIconEngine)
#include "tst_lazyiconengine.moc"
