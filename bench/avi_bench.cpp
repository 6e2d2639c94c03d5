// Writes 90 key frames of a 1080p recording (518,400 bytes each, the recorder's frame buffer)
// through the AVI writer and closes the file, then writes the same frames into the same directory
// with a plain loop of write() calls in the same process, and prints both throughputs and their
// ratio (aim: at least 0.8 of the plain loop's), best of 10 rounds that take the two in turn first.
// Each file is flushed to the disk with fsync() inside its timing.
//
//   avi_bench [DIRECTORY] [ROUNDS]
#include "avifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int frames = 90;
constexpr int frameBytes = 1920 * 1080 / 4;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double writeAvi(const QString &path, const QByteArray &frame)
{
    QFile::remove(path);
    const auto t0 = std::chrono::steady_clock::now();
    AviFile *avi = AVI_open_output_file(path.toLocal8Bit().constData());
    if (!avi)
        return -1;
    AVI_set_video(avi, 1920, 1080, 60.0, "H264");
    for (int i = 0; i < frames; ++i)
        if (AVI_write_frame(avi, frame.constData(), frame.size(), 1) != 0)
            return -1;
    if (AVI_close(avi) != 0)
        return -1;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    return seconds(t0);
}

// The reference: one write() per frame into a new file, then fsync().
double writePlain(const QString &path, const QByteArray &frame)
{
    QFile::remove(path);
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    for (int i = 0; i < frames; ++i) {
        for (qsizetype done = 0; done < frame.size();) {
            const ssize_t n = ::write(fd, frame.constData() + done, size_t(frame.size() - done));
            if (n <= 0) {
                ::close(fd);
                return -1;
            }
            done += n;
        }
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
        return -1;
    return seconds(t0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temp;
    const QString dir = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QByteArray frame(frameBytes, '\0');
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = char((i * 131) ^ (i >> 7));
    const double mb = double(frames) * frameBytes / 1e6;
    double bestAvi = 1e9, bestPlain = 1e9;
    for (int r = 0; r < rounds; ++r) {
        // In turn first, so that neither always meets the other's write-back.
        double a = 0, p = 0;
        if (r % 2 == 0) {
            a = writeAvi(QDir(dir).filePath("avi_bench.avi"), frame);
            p = writePlain(QDir(dir).filePath("avi_bench.raw"), frame);
        } else {
            p = writePlain(QDir(dir).filePath("avi_bench.raw"), frame);
            a = writeAvi(QDir(dir).filePath("avi_bench.avi"), frame);
        }
        if (a < 0 || p < 0) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
        bestAvi = std::min(bestAvi, a);
        bestPlain = std::min(bestPlain, p);
    }
    std::printf("AVI writer: %d frames of %d bytes, %.1f MB in %.3f s = %.1f MB/s (best of %d)\n", frames,
                frameBytes, mb, bestAvi, mb / bestAvi, rounds);
    std::printf("reference : the same frames by write() and fsync() in %.3f s = %.1f MB/s\n", bestPlain,
                mb / bestPlain);
    std::printf("ratio AVI/plain write throughput: %.2f (aim >= 0.8)\n", bestPlain / bestAvi);
    QFile::remove(QDir(dir).filePath("avi_bench.avi"));
    QFile::remove(QDir(dir).filePath("avi_bench.raw"));
    return 0;
}
