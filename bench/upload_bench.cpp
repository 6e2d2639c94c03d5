// Uploads a 50 MB recording to the loopback screening server with NativeHttpUploader and compares
// it with curl sending the same file as the same multipart form to the same server in the same run
// (curl without "Expect: 100-continue", which would add a one-second wait the server never ends).
#include "nativehttpuploader.h"
#include "screeningserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 fileSize = 50 * 1024 * 1024;
constexpr int runs = 5;

double bestOf(const std::function<bool()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    {
        QByteArray bytes(int(fileSize), Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), int(fileSize / 4));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    ScreeningServer server({}, false);
    if (!server.isValid()) {
        std::fprintf(stderr, "the screening server did not start\n");
        return 1;
    }
    const QString url = server.url(QStringLiteral("/upload_pupil_images/78:22:88:55:1C:3B"));

    NativeHttpUploader uploader;
    const double nativeMs = bestOf([&]() {
        QEventLoop loop;
        bool ok = false;
        auto c1 = QObject::connect(&uploader, &NativeHttpUploader::uploadFinished, &loop, [&]() {
            ok = true;
            loop.quit();
        });
        auto c2
            = QObject::connect(&uploader, &NativeHttpUploader::uploadFailed, &loop, [&](const QString &e) {
                  std::fprintf(stderr, "upload failed: %s\n", qPrintable(e));
                  loop.quit();
              });
        uploader.uploadFileAsync(url, path, QStringLiteral("pupil_video"),
                                 { { QStringLiteral("student_info"), QStringLiteral("0__0__0__0") } });
        loop.exec();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return ok;
    });

    const double curlMs = bestOf([&]() {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   { QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-H"),
                     QStringLiteral("Expect:"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-F"), QStringLiteral("student_info=0__0__0__0"), QStringLiteral("-F"),
                     QStringLiteral("pupil_video=@%1;filename=pupil_video.avi;type=video/mpeg").arg(path),
                     url });
        return curl.waitForFinished(120000) && curl.exitStatus() == QProcess::NormalExit
            && curl.exitCode() == 0;
    });

    if (nativeMs < 0 || curlMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double mb = double(fileSize) / (1024.0 * 1024.0);
    const double native = mb / (nativeMs / 1000.0);
    const double reference = mb / (curlMs / 1000.0);
    std::printf("upload of %.0f MB to the loopback screening server, best of %d:\n", mb, runs);
    std::printf("  NativeHttpUploader: %8.1f ms  %8.1f MB/s\n", nativeMs, native);
    std::printf("  curl -F:            %8.1f ms  %8.1f MB/s\n", curlMs, reference);
    std::printf("  ratio (uploader / curl): %.2f (aim >= 0.9)\n", native / reference);
    return 0;
}
