// Pictures of the camera test page for a look by eye, on the host media kit and a still IR LED
// attribute tree:
//   look_cameratools OUTPUT_DIR
// Run it on a real display (scripts/look camera-test uses Xvfb). The page is see-through where the
// video layer shows; the PC's picture of the layer is drawn beneath it, on black.
#include "cameratestwidget.h"
#include "hostmediakit.h"
#include "tempdeviceroot.h"
#include "videolayerview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString outputDir;
int written = 0;

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void save(QWidget *page, const QString &name)
{
    settle(300);
    QImage image(page->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString file = QDir(outputDir).filePath(name + QStringLiteral(".png"));
    // The buttons' style sheets look the same enabled or not: say which ones are enabled.
    QStringList enabled;
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->isEnabled())
            enabled << button->text();
    std::printf("%s: enabled buttons: %s\n", qPrintable(name),
                enabled.isEmpty() ? "none" : qPrintable(enabled.join(QStringLiteral(", "))));
    if (image.save(file))
        ++written;
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

void put(const QString &dir, const char *name, const QByteArray &value)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(value);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);

    TempDeviceRoot root;
    QTemporaryDir rotor;
    if (!root.isValid() || !rotor.isValid()) {
        std::fprintf(stderr, "no temporary device tree\n");
        return 1;
    }
    // The page's own panel: 720 x 1280, upright.
    root.write(QStringLiteral("/sys/class/disp/disp/attr/xres"), "720\n");
    root.write(QStringLiteral("/sys/class/disp/disp/attr/yres"), "1280\n");
    qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
    // A driver that stands still just after a strobe edge.
    for (const char *name : { "enable", "index", "rot_hz", "arm", "armed", "done", "reset" })
        put(rotor.path(), name, "0\n");
    put(rotor.path(), "mode", "spin3\n");
    put(rotor.path(), "frame_count", "90\n");
    put(rotor.path(), "strobe_elapsed_us", "100\n");
    put(rotor.path(), "strobe_count", "41\n");
    // At the camera's real pace, so that the recording is still running for its picture.
    hostkit::reset();
    hostkit::setPaced(true);

    auto *page = new CameraTestWidget;
    page->show();
    auto button = [&](const char *name) { return page->findChild<QPushButton *>(QLatin1String(name)); };

    save(page, "camera-test_1_preview_stopped");
    button("startButton")->click();
    settle(500);
    save(page, "camera-test_2_preview_running");
    button("irButton")->click();
    save(page, "camera-test_3_ir_on");
    button("recordButton")->click();
    save(page, "camera-test_4_recording");
    delete page;
    hostkit::reset();

    std::printf("%d pictures in %s\n", written, qPrintable(outputDir));
    return written == 4 ? 0 : 1;
}
