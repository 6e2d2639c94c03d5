// Uploads a 50 MB recording to the loopback screening server with NativeHttpUploader and compares
// it with curl sending the same file as the same multipart form to the same server in the same run
// (curl without "Expect: 100-continue", which would add a one-second wait the server never ends).
// The uploader is timed from the call to its signal; curl by its own transfer time (-w
// %{time_total}: from its start of the transfer to the end of the reply), so that curl's start-up
// as a process does not count against it. curl's whole run is printed beside it.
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

// The best of `runs` runs of each of `a` and `b`, taken in turn so that both meet the same load;
// each returns its own time in ms, or -1 when it failed (then so does this).
std::pair<double, double> bestOf(const std::function<double()> &a, const std::function<double()> &b)
{
    std::pair<double, double> best { 1e18, 1e18 };
    for (int i = 0; i < runs; ++i) {
        const double msA = a();
        const double msB = b();
        if (msA < 0 || msB < 0)
            return { -1, -1 };
        best.first = std::min(best.first, msA);
        best.second = std::min(best.second, msB);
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
    auto runUploader = [&]() {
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
        QElapsedTimer timer;
        timer.start();
        uploader.uploadFileAsync(url, path, QStringLiteral("pupil_video"),
                                 { { QStringLiteral("student_info"), QStringLiteral("0__0__0__0") } });
        loop.exec();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return ok ? timer.nsecsElapsed() / 1e6 : -1.0;
    };

    // curl's own transfer time, and the time of its whole process (start-up included).
    double curlProcessMs = 1e18;
    auto runCurl = [&]() {
        QElapsedTimer process;
        process.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   { QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-H"),
                     QStringLiteral("Expect:"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-w"), QStringLiteral("%{time_total}"), QStringLiteral("-F"),
                     QStringLiteral("student_info=0__0__0__0"), QStringLiteral("-F"),
                     QStringLiteral("pupil_video=@%1;filename=pupil_video.avi;type=video/mpeg").arg(path),
                     url });
        if (!curl.waitForFinished(120000) || curl.exitStatus() != QProcess::NormalExit
            || curl.exitCode() != 0)
            return -1.0;
        curlProcessMs = std::min(curlProcessMs, process.nsecsElapsed() / 1e6);
        bool ok = false;
        // curl prints seconds in the C locale.
        const double seconds = QString::fromLatin1(curl.readAllStandardOutput()).trimmed().toDouble(&ok);
        return ok ? seconds * 1000.0 : -1.0;
    };
    const auto [nativeMs, curlMs] = bestOf(runUploader, runCurl);

    if (nativeMs < 0 || curlMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double mb = double(fileSize) / (1024.0 * 1024.0);
    const double native = mb / (nativeMs / 1000.0);
    const double reference = mb / (curlMs / 1000.0);
    std::printf("upload of %.0f MB to the loopback screening server, best of %d each, in turn:\n", mb, runs);
    std::printf("  NativeHttpUploader, call to signal: %8.1f ms  %8.1f MB/s\n", nativeMs, native);
    std::printf("  reference, curl -F, its transfer:   %8.1f ms  %8.1f MB/s\n", curlMs, reference);
    std::printf("  (curl's whole process:              %8.1f ms, start-up included)\n", curlProcessMs);
    std::printf("  ratio (uploader / curl's transfer): %.2f (aim >= 0.9)\n", native / reference);
    return 0;
}
