#include "versions.h"

namespace {

void appendPieces(QStringList &out, const QString &part, QChar separator)
{
    out += part.split(separator, Qt::SkipEmptyParts);
}

} // namespace

QStringList splitVersion(const QString &text)
{
    QString rest = text;
    if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V')))
        rest.remove(0, 1);

    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(',')))
            appendPieces(parts, part, QLatin1Char(','));
        else if (part.contains(QLatin1Char('-')))
            appendPieces(parts, part, QLatin1Char('-'));
        else
            parts.append(part);
    }
    return parts;
}

bool compareVersions(const QString &candidate, const QString &current)
{
    if (candidate == current)
        return false;
    const QStringList c = splitVersion(candidate);
    const QStringList k = splitVersion(current);
    const int n = qMax(c.size(), k.size());
    for (int i = 0; i < n; ++i) {
        const QString cp = c.value(i);
        const QString kp = k.value(i);
        if (cp.isEmpty() && !kp.isEmpty())
            return true;
        if (!cp.isEmpty() && kp.isEmpty())
            return false;
        bool cOk = false;
        bool kOk = false;
        const qlonglong cn = cp.toLongLong(&cOk, 10);
        const qlonglong kn = kp.toLongLong(&kOk, 10);
        if (cOk && kOk) {
            if (cn != kn)
                return cn > kn;
            continue;
        }
        const int order = QString::compare(cp, kp, Qt::CaseInsensitive);
        if (order != 0)
            return order > 0;
    }
    return false;
}

QString selectNextVersion(const QMap<QString, FirmwareVersion> &versions, const QStringList &upgradePath,
                          const QString &current)
{
    if (upgradePath.isEmpty()) {
        // Text order would put 1.0.10 before 1.0.8; step to the lowest newer version instead.
        QString lowest;
        for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
            if (compareVersions(it.key(), current) && (lowest.isEmpty() || compareVersions(lowest, it.key())))
                lowest = it.key();
        }
        return lowest;
    }
    for (const QString &step : upgradePath) {
        if (compareVersions(step, current) && versions.contains(step))
            return step;
    }
    return QString();
}

bool isPlainPackageName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

UpgradeManifest parseUpgradeManifest(const QString &text)
{
    UpgradeManifest manifest;
    bool inSection = false;
    QString section;
    for (const QString &rawLine : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            section = line.mid(1, line.size() - 2);
            inSection = true;
            continue;
        }
        if (inSection && section == QLatin1String("upgradePath")) {
            manifest.upgradePath.append(line);
            continue;
        }
        if (inSection && !section.startsWith(QLatin1Char('v')))
            continue;

        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 4)
            continue;
        FirmwareVersion entry;
        entry.version = fields.at(0).trimmed();
        entry.fileName = fields.at(1).trimmed();
        bool ok = false;
        entry.size = fields.at(2).trimmed().toLongLong(&ok, 10);
        if (!ok)
            entry.size = 0;
        entry.md5 = fields.at(3).trimmed();
        if (fields.size() > 4)
            entry.extra = fields.at(4).trimmed();
        // The file name becomes a path in the download directory and part of the package URL.
        if (!entry.version.isEmpty() && isPlainPackageName(entry.fileName) && !entry.md5.isEmpty())
            manifest.versions.insert(entry.version, entry);
    }
    manifest.valid = !manifest.versions.isEmpty();
    return manifest;
}
