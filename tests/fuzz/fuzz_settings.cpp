// Feeds arbitrary bytes to the settings loader as "config.ini": loading, validation, the
// fall-back to defaults and the write-back must never crash; a file that loads is left as it was,
// one that does not is kept aside as it was, and what is saved reads back the same. The values are
// read as texts where Qt's reader finds them: every key that Qt's reader reads as text reads the
// same here, and every key it decodes as a stored object is one here (those whose counts it
// believes are not shown to it).
#include "appconfig.h"
#include "settingsround.h"
#include "settingstext.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

#include <cstddef>
#include <cstdint>

namespace {

// A key as Qt's settings take it, no slash to drop.
bool isPlainKey(const QString &key)
{
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/'))
        && !key.contains(QLatin1String("//"));
}

bool isText(const QVariant &value)
{
    if (value.userType() == QMetaType::QString || value.userType() == QMetaType::QStringList)
        return true;
    if (value.userType() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(),
                       [](const QVariant &element) { return element.userType() == QMetaType::QString; });
}

// An entry whose form Qt's reader decodes believing the counts in it: never shown to Qt.
bool countsBelieved(const IniEntry &entry)
{
    return entry.object
        && (entry.text.contains(QLatin1String("@Variant("))
            || entry.text.contains(QLatin1String("@DateTime(")));
}

// Every key of the file as Qt's reader and this program's read it: a value Qt reads as text is the
// same text here, and one Qt decodes as an object is an object form here. The forms whose counts Qt
// believes are cut out of the file first (as the uploader cuts them out of its store).
void sameAsQt(const QByteArray &input, const QString &path, quint64 round)
{
    QVector<IniEntry> entries = readIniEntries(input);
    QVector<const IniEntry *> cut;
    for (const IniEntry &entry : entries)
        if (countsBelieved(entry))
            cut.append(&entry);
    const QByteArray shown = withoutEntries(input, cut);
    entries = readIniEntries(shown);
    if (std::any_of(entries.cbegin(), entries.cend(), countsBelieved) || !writeRoundFile(path, shown, round))
        return;
    QHash<QString, IniEntry> mine;
    for (const IniEntry &entry : entries)
        mine.insert(entry.path, entry);
    QSettings qt(path, QSettings::IniFormat);
    qt.setIniCodec("UTF-8");
    const QStringList keys = qt.allKeys();
    if (keys.size() != mine.size())
        __builtin_trap();
    for (const QString &key : keys) {
        if (!mine.contains(key))
            __builtin_trap();
        if (!isPlainKey(key))
            continue;
        const QVariant value = qt.value(key);
        const IniEntry &entry = mine[key];
        if (isText(value) ? entry.object || value != entry.value : !entry.object)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static const QString dirPath = roundFolder(name);
    static quint64 round = 0;
    static const bool installed = (qInstallMessageHandler(quietMessages), true);
    (void)installed;

    // One file name, as on the device.
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral(".")))
        return 0;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString invalidPath = path + QStringLiteral(".invalid");
    QFile::remove(invalidPath);
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    sameAsQt(input, dir.filePath(QStringLiteral("qt.ini")), round);
    if (!writeRoundFile(path, input, round++))
        return 0;
    QString saved;
    {
        AppConfig config(nullptr, path);
        (void)config.dump();
        // A file that loads is left as it was; one that does not is kept aside as it was.
        if (fileBytes(QFile::exists(invalidPath) ? invalidPath : path) != input)
            __builtin_trap();
        config.saveAll();
        saved = config.dump();
    }
    // The next start reads the saved file afresh, past the cache of this process.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(roundStamp(round++), QFileDevice::FileModificationTime))
            return 0;
    }
    {
        AppConfig reread(nullptr, path);
        // What was saved reads back valid and the same.
        if (!reread.validate() || reread.dump() != saved)
            __builtin_trap();
    }
    QFile::remove(path);
    QFile::remove(invalidPath);
    QFile::remove(dir.filePath(QStringLiteral("qt.ini")));
    dir.rmdir(dirPath);
    return 0;
}
