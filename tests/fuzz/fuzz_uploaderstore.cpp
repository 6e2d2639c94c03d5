// Feeds arbitrary bytes to the screening uploader's settings store: the record is read without a
// crash, each value as its text (a value in the form of a stored object, which Qt's reader would
// decode believing the counts in it, gives its default); a save afterwards, which Qt does by reading
// the whole file first, neither crashes nor leaves such a value in the store; and what was saved
// reads back the same.
#include "settingstext.h"
#include "uploaderconfig.h"
#include "visionscreeninguploader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each save flushes the file to the disk: on a disk that is most of a round. Durability is not what
// is searched here.
extern "C" int fsync(int)
{
    return 0;
}
extern "C" int fdatasync(int)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_uploaderstore";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    static const QString dirPath
        = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/fuzz_uploaderstore-%1").arg(QCoreApplication::applicationPid());
    static quint64 round = 0;

    // One file name, as on the device. Qt keeps a file it has read by name, size and time stamp, so
    // each round's file gets a time stamp of its own to be read afresh.
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral(".")))
        return 0;
    const QString path = dir.filePath(QStringLiteral("Tessaview.conf"));
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(path);
        // Flushed first: the time stamp would not outlive a write at the close.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size()
            || !file.flush())
            return 0;
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + qint64(round++), Qt::UTC),
                         QFileDevice::FileModificationTime);
    }

    UploaderConfig config;
    VisionScreeningUploader::loadConfig(config, input);
    check(config.timeoutSeconds > 0 && config.timeoutSeconds <= 600);
    check(config.region >= 0 && config.region <= 3);

    check(VisionScreeningUploader::writeStore(config, path));
    const QByteArray saved = contents(path);
    check(!firstObjectEntry(readIniEntries(saved)));
    UploaderConfig again;
    VisionScreeningUploader::loadConfig(again, saved);
    check(again.videoPath == config.videoPath);
    check(again.region == config.region);
    check(again.timeoutSeconds == config.timeoutSeconds);
    check(again.maxRetries == config.maxRetries);
    check(again.retryDelayMs == config.retryDelayMs);

    QFile::remove(path);
    dir.removeRecursively();
    return 0;
}
