// Uploads a large recording to the loopback screening server with NativeHttpUploader and compares
// it with curl sending the same file as the same multipart form to the same server in the same run
// (curl without "Expect: 100-continue", which would add a one-second wait the server never ends).
// The uploader is timed from the call to its signal; curl by its own transfer time (-w
// %{time_total}: from its start of the transfer to the end of the reply), so that curl's start-up
// as a process does not count against it. curl's whole run is printed beside it.
//
// Runs come in pairs, one uploader run and one curl run back to back (the order alternating), so
// that both meet the same load; the figure is the median of the pairs' ratios, with their spread.
// A transfer of 50 MB over loopback lasts tens of milliseconds, where a scheduler hiccup alone moves
// one ratio a lot: the file is larger than any recording for that reason.
//
//     upload_bench [MB] [PAIRS]      (default 400 MB, 21 pairs; at least 15 pairs)
#include "nativehttpuploader.h"
#include "screeningserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 defaultMegabytes = 400;
constexpr int defaultPairs = 21;
constexpr int minimumPairs = 15;

// The value at fraction q (0..1) of sorted values, interpolated between neighbours.
double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

bool writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(7);
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The transfer's own progress lines are no part of the figure.
    QLoggingCategory::setFilterRules(QStringLiteral("oculane.*.debug=false"));
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? std::max(1LL, args.at(1).toLongLong()) : defaultMegabytes;
    const int pairs = args.size() > 2 ? std::max(minimumPairs, args.at(2).toInt()) : defaultPairs;
    const qint64 fileSize = megabytes * 1024 * 1024;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.avi"));
    if (!writeRandomFile(path, fileSize)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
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
    std::vector<double> curlProcessMs;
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
        if (!curl.waitForFinished(300000) || curl.exitStatus() != QProcess::NormalExit
            || curl.exitCode() != 0)
            return -1.0;
        curlProcessMs.push_back(process.nsecsElapsed() / 1e6);
        bool ok = false;
        // curl prints seconds in the C locale.
        const double seconds = QString::fromLatin1(curl.readAllStandardOutput()).trimmed().toDouble(&ok);
        return ok ? seconds * 1000.0 : -1.0;
    };

    // One warm-up of each (page cache, server threads), not counted.
    if (runUploader() < 0 || runCurl() < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    curlProcessMs.clear();
    std::vector<double> nativeMs, curlMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double a = 0;
        double b = 0;
        if (i % 2 == 0) {
            a = runUploader();
            b = a < 0 ? -1 : runCurl();
        } else {
            b = runCurl();
            a = b < 0 ? -1 : runUploader();
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        nativeMs.push_back(a);
        curlMs.push_back(b);
        ratios.push_back(b / a); // the uploader's throughput over curl's
    }

    const double mb = double(fileSize) / (1024.0 * 1024.0);
    const auto rate = [mb](double ms) { return mb / (ms / 1000.0); };
    const double nativeMedian = quantile(nativeMs, 0.5);
    const double curlMedian = quantile(curlMs, 0.5);
    std::printf("upload of %.0f MB to the loopback screening server, %d pairs (uploader and curl back to "
                "back, order alternating):\n",
                mb, pairs);
    std::printf("  ratio (uploader / curl's transfer, throughput), median of the pairs: %.2f (aim >= 0.9)\n",
                quantile(ratios, 0.5));
    std::printf("  spread of the pair ratios: min %.2f  25%% %.2f  75%% %.2f  max %.2f\n",
                *std::min_element(ratios.begin(), ratios.end()), quantile(ratios, 0.25),
                quantile(ratios, 0.75), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  NativeHttpUploader, call to signal, median: %8.1f ms  %8.1f MB/s  (best %.1f ms)\n",
                nativeMedian, rate(nativeMedian), *std::min_element(nativeMs.begin(), nativeMs.end()));
    std::printf("  reference, curl -F, its transfer, median:   %8.1f ms  %8.1f MB/s  (best %.1f ms)\n",
                curlMedian, rate(curlMedian), *std::min_element(curlMs.begin(), curlMs.end()));
    std::printf("  (curl's whole process, median:              %8.1f ms, start-up included)\n",
                quantile(curlProcessMs, 0.5));
    return 0;
}
