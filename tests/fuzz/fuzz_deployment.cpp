// Feeds arbitrary bytes to the reading of the deployment file, as "deployment.ini": every key the
// program reads is read without a crash, as a text, or as its default when the file does not hold
// it as a text (missing, or in the form of a stored object, which Qt's reader would decode believing
// the counts in it).
#include "deployment.h"
#include "settingsround.h"
#include "settingstext.h"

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
    static const bool installed = (qInstallMessageHandler(quietMessages), true);
    (void)installed;
    static const QString dirPath = roundFolder("fuzz_deployment");
    static const QString path = dirPath + QStringLiteral("/deployment.ini");
    static const bool named = (qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(path)), true);
    (void)named;

    if (!QDir().mkpath(dirPath))
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    static quint64 round = 0;
    if (!writeRoundFile(path, input, round++))
        return 0;
    QHash<QString, IniEntry> entries;
    for (const IniEntry &entry : readIniEntries(input))
        entries.insert(entry.path, entry);

    static const char *const keys[] = {
        "screening/china_host",
        "screening/india_host",
        "screening/philippines_host",
        "screening/us_host",
        "screening/port",
        "cloud_printer/url",
        "cloud_printer/api_key",
        "cloud_printer/member_code",
        "mail/host",
        "mail/port",
        "mail/tls",
        "mail/mailbox",
        "mail/password",
        "mail/ca_file",
        "mail/allow_plain_auth",
        "update/base_url",
    };
    const QVariant fallback(-7);
    for (const char *name : keys) {
        const QString key = QString::fromLatin1(name);
        const QVariant value = platform::Deployment::value(key, fallback);
        const auto entry = entries.constFind(key);
        if (entry == entries.cend() || entry->object)
            check(value == fallback);
        else
            check(value.userType() == QMetaType::QString && value.toString() == entry->text);
        (void)platform::Deployment::text(key);
        (void)value.toInt();
        (void)value.toBool();
    }
    QFile::remove(path);
    QDir().rmdir(dirPath);
    return 0;
}
