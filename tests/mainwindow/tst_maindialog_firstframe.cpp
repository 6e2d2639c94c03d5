// The window's first frame in a process of its own: what it loads to draw its pictures.
#include "fakeclock.h"
#include "formiconsahead.h"
#include "formpictures.h"
#include "maindialogfixture.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

// The image-format plugins of Qt's loaded into this process.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no /proc/self/maps)") };
    QSet<QString> plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        if (at >= 0)
            plugins.insert(QString::fromLocal8Bit(line.mid(at + int(qstrlen("/imageformats/")))));
    }
    QStringList sorted = plugins.values();
    sorted.sort();
    return sorted;
}

// The window's first frame as it was handed over, and what was loaded and read by then: the
// window's own paint comes first in a frame, and a zero timer set from it runs once the whole
// frame has been painted.
class FirstFrameWatch : public QObject
{
public:
    explicit FirstFrameWatch(QWidget *window)
        : window(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                pluginsAfterFrame = loadedImagePlugins();
                readAheadLeft = formPicturesWaiting();
                frame = window->grab().toImage();
                done = true;
            });
        }
        return false;
    }
    QWidget *window;
    bool painted = false;
    bool done = false;
    QStringList pluginsAfterFrame;
    QStringList readAheadLeft;
    QImage frame;
};

} // namespace

class TestMainDialogFirstFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesLoadNoImagePlugin();
};

void TestMainDialogFirstFrame::picturesLoadNoImagePlugin()
{
    // Qt's image reader, told no format, loads every image plugin installed with the first picture
    // it reads; the first frame's pictures are all files of the program's that need none.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    const FakeClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
    QCOMPARE(loadedImagePlugins(), QStringList());

    // Read by the form as it is made, read ahead as the program does it while fontconfig sets itself
    // up, and read ahead with the SVG icons drawn on another thread while the window is made: the
    // same frame.
    QImage byTheForm;
    enum Pictures { ByTheForm, ReadAhead, DrawnAhead };
    for (const Pictures pictures : { ByTheForm, ReadAhead, DrawnAhead }) {
        const bool readAhead = pictures != ByTheForm;
        QPixmapCache::clear();
        if (readAhead)
            preloadFormPictures(Ui::MainDialog::framePictures());
        std::unique_ptr<FormIconsAhead> icons;
        if (pictures == DrawnAhead)
            icons.reset(new FormIconsAhead);
        MainDialog w;
        FirstFrameWatch watch(&w);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(watch.done, 30000);
        QCOMPARE(watch.pluginsAfterFrame, QStringList());
        // Every picture read ahead was taken by the frame.
        QCOMPARE(watch.readAheadLeft, QStringList());
        QVERIFY(!watch.frame.isNull());
        if (!readAhead) {
            byTheForm = watch.frame;
            // The frame had its pictures: the labels', and the gender icons drawn as their files.
            Ui::MainDialog *ui = MainDialogTestAccess::ui(&w);
            for (QLabel *label : { ui->labelName, ui->labelDate, ui->labelReferralIndex, ui->labelBattery })
                QVERIFY2(!label->pixmap(Qt::ReturnByValue).isNull(), qPrintable(label->objectName()));
            const QSize size(70, 60);
            QCOMPARE(ui->buttonMale->icon().pixmap(size).toImage(),
                     QIcon(QStringLiteral(":/png/mainpage/male@2x.png")).pixmap(size).toImage());
        } else {
            QCOMPARE(watch.frame, byTheForm);
        }
        if (auto *sensors = MainDialogTestAccess::sensorManager(&w))
            sensors->stop();
    }
    // (A picture read as Qt reads one told no format does load them.)
    QVERIFY(!QPixmap(QStringLiteral(":/png/mainpage/female@2x.png")).isNull());
    QVERIFY(!loadedImagePlugins().isEmpty());
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogFirstFrame)
#include "tst_maindialog_firstframe.moc"
