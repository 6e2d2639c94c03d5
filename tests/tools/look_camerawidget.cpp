// Renders the engineering camera page and its upload result dialog into PNG files for a look by
// eye:
//   look_camerawidget OUTPUT_DIR
// Runs on the host media kit in a device tree of its own with a 720x1280 portrait panel; the
// camera picture is drawn beneath the page where the device's video layer would show it. Run it on
// a display (scripts/look camera-widget uses Xvfb).
#include "camerawidget.h"
#include "hostmediakit.h"
#include "tempdeviceroot.h"
#include "videolayerview.h"
#include "visionresultdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString outputDir;
int written = 0;

void saveImage(const QImage &image, const QString &name)
{
    const QString file = QDir(outputDir).filePath(name + QStringLiteral(".png"));
    if (image.save(file))
        ++written;
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

// The page on a black panel; on a PC its picture of the video layer lies beneath the buttons.
void savePage(CameraWidget &page, const QString &name, bool withPicture)
{
    // The preview begins with a few black frames: wait for the camera's picture on the layer.
    auto *layer = page.findChild<VideoLayerView *>();
    const int64_t shownBefore = hostkit::framesShown();
    QElapsedTimer waited;
    waited.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    while (withPicture && waited.elapsed() < 20000
           && (!layer || layer->picture().isNull() || hostkit::framesShown() < shownBefore + 10));
    for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 100;) {
        if (!settle.isValid())
            settle.start();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    page.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    saveImage(image, name);
}

void saveDialog(VisionResultDialog &dialog, const QString &name)
{
    QApplication::processEvents();
    QImage image(dialog.size() + QSize(40, 40), QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    dialog.render(&painter, QPoint(20, 20));
    painter.end();
    saveImage(image, name);
}

VisionScreeningUploader::VisionResult result(bool success, const QString &ipd, const QString &raw)
{
    VisionScreeningUploader::VisionResult r;
    r.success = success;
    r.displayLeftSphere = QStringLiteral("-1.25");
    r.displayLeftCylinder = QStringLiteral("-0.50");
    r.displayLeftAxis = QStringLiteral("90");
    r.displayRightSphere = QStringLiteral("+0.25");
    r.displayRightCylinder = QStringLiteral("-0.75");
    r.displayRightAxis = QStringLiteral("175");
    r.ipd = ipd;
    r.rawResponse = raw;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: look_camerawidget OUTPUT_DIR\n");
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);

    // A device tree, rotor attributes and working directory of this run's own.
    TempDeviceRoot root;
    QTemporaryDir rotor;
    QTemporaryDir work;
    if (!root.isValid() || !rotor.isValid() || !work.isValid())
        return 1;
    qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
    for (const char *name :
         { "enable", "mode", "index", "rot_hz", "direction", "reset", "arm", "frame_count" }) {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write("0\n");
    }
    QDir::setCurrent(work.path());
    root.write(QStringLiteral("/sys/class/disp/disp/attr/xres"), "720\n");
    root.write(QStringLiteral("/sys/class/disp/disp/attr/yres"), "1280\n");

    {
        CameraWidget page;
        page.show();
        savePage(page, QStringLiteral("camerawidget_idle"), false);

        page.onStartPreview();
        page.onIrToggleClicked();
        savePage(page, QStringLiteral("camerawidget_preview_ir_on"), true);
        page.onStopPreview();
    }

    VisionResultDialog dialog;
    dialog.showUploading(QStringLiteral("/mnt/UDISK/camera_20261212_231500.avi"));
    dialog.updateProgress(1536 * 1024, 4 * 1024 * 1024);
    saveDialog(dialog, QStringLiteral("dialog_uploading"));
    dialog.showRetrying(2, 3);
    saveDialog(dialog, QStringLiteral("dialog_retrying"));
    dialog.showResult(
        result(true, QStringLiteral("62"), QStringLiteral("Pass,-1.25,0.25,-0.50,-0.75,62,90,175")));
    saveDialog(dialog, QStringLiteral("dialog_success"));
    dialog.showUploading(QStringLiteral("/mnt/UDISK/camera_20261212_231600.avi"));
    dialog.showResult(result(false, QString(), QStringLiteral("Error,student_info missing")));
    saveDialog(dialog, QStringLiteral("dialog_format_error"));
    dialog.showUploading(QStringLiteral("/mnt/UDISK/camera_20261212_231700.avi"));
    dialog.showFailure(QStringLiteral("Cannot connect"));
    saveDialog(dialog, QStringLiteral("dialog_failed"));

    hostkit::reset();
    std::printf("%d pictures in %s\n", written, qPrintable(outputDir));
    return written == 7 ? 0 : 1;
}
