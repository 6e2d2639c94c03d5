// Feeds arbitrary bytes to the update server's version-file parser and the choice of the next
// version. It must never crash, and:
// - every stored entry is complete, keyed by its version, with a plain package file name;
// - the file is valid exactly when it holds an entry;
// - the chosen version is one the table holds and newer than the running one (on the path when the
//   file gives one), and nothing is chosen only when no such version exists.
#include "versions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkSelection(const UpgradeManifest &m, const QString &current)
{
    const QString next = selectNextVersion(m.versions, m.upgradePath, current);
    bool exists = false;
    if (m.upgradePath.isEmpty()) {
        for (auto it = m.versions.cbegin(); it != m.versions.cend() && !exists; ++it)
            exists = compareVersions(it.key(), current);
    } else {
        for (const QString &step : m.upgradePath)
            exists = exists || (m.versions.contains(step) && compareVersions(step, current));
        check(next.isEmpty() || m.upgradePath.contains(next));
    }
    check(next.isEmpty() != exists);
    check(next.isEmpty() || (m.versions.contains(next) && compareVersions(next, current)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const UpgradeManifest m = parseUpgradeManifest(text);

    check(m.valid == !m.versions.isEmpty());
    for (auto it = m.versions.cbegin(); it != m.versions.cend(); ++it) {
        const FirmwareVersion &v = it.value();
        check(v.version == it.key());
        check(!v.version.isEmpty() && !v.md5.isEmpty());
        check(isPlainPackageName(v.fileName));
        check(!v.fileName.contains(QLatin1Char('/')) && !v.fileName.contains(QLatin1String("..")));
    }
    for (const QString &step : m.upgradePath)
        check(!step.isEmpty() && step == step.trimmed());

    checkSelection(m, QStringLiteral("v1.0.7-Ext"));
    checkSelection(m, QStringLiteral("1.0.7"));
    // The first listed version as the running one: itself is never newer.
    if (!m.versions.isEmpty())
        checkSelection(m, m.versions.firstKey());
    return 0;
}
