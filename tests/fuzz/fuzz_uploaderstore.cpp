// Feeds arbitrary bytes to the screening uploader's settings store: the record is read without a
// crash, each value as its text (a value in the form of a stored object, which Qt's reader would
// decode believing the counts in it, gives its default); a save afterwards, which Qt does by reading
// the whole file first, neither crashes nor leaves such a value in the store; and what was saved
// reads back the same.
#include "settingsround.h"
#include "settingstext.h"
#include "uploaderconfig.h"
#include "visionscreeninguploader.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_uploaderstore";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static const bool installed = (qInstallMessageHandler(quietMessages), true);
    (void)installed;
    static const QString dirPath = roundFolder(name);
    static quint64 round = 0;

    // One file name, as on the device.
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral(".")))
        return 0;
    const QString path = dir.filePath(QStringLiteral("Tessaview.conf"));
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    if (!writeRoundFile(path, input, round++))
        return 0;

    UploaderConfig config;
    VisionScreeningUploader::loadConfig(config, input);
    check(config.timeoutSeconds > 0 && config.timeoutSeconds <= 600);
    check(config.region >= 0 && config.region <= 3);

    check(VisionScreeningUploader::writeStore(config, path));
    const QByteArray saved = fileBytes(path);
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
