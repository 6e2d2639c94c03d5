#include "recordfiles.h"

#include "atomicfile.h"
#include "devicepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void makeParentDirectory(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
}

// Whether the file's last byte is something other than a line feed.
bool endsInsideALine(QFile &file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    char last = '\n';
    return ::pread(file.handle(), &last, 1, size - 1) == 1 && last != '\n';
}

} // namespace

QString recordStoreDirectory()
{
    const QString data = platform::devicePath(QStringLiteral("/mnt/UDISK/CAMCFG"));
    if (QFileInfo(data).isDir())
        return data;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/CAMCFG");
}

bool appendRecordLine(const QString &path, const QString &line, QString *error, bool *openFailed)
{
    makeParentDirectory(path);
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered);
    if (openFailed)
        *openFailed = !opened;
    if (!opened) {
        setError(error, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    QByteArray bytes;
    if (endsInsideALine(file))
        bytes += '\n';
    bytes += line.toUtf8();
    bytes += '\n';

    const char *data = bytes.constData();
    qint64 left = bytes.size();
    QString failure;
    while (left > 0) {
        const ssize_t written = ::write(file.handle(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                  : QStringLiteral("nothing written");
            break;
        }
        data += written;
        left -= written;
    }
    // On the disk before it counts as saved: the battery may be cut right after the test. A new
    // file's name must reach the disk as well.
    if (failure.isEmpty() && ::fsync(file.handle()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure.isEmpty()) {
        // Leave no torn line behind.
        if (::ftruncate(file.handle(), oldSize) != 0)
            failure += QStringLiteral(" (and the partial line could not be removed)");
        setError(error, failure);
        return false;
    }
    if (oldSize == 0)
        platform::syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

bool rewriteRecordLines(const QString &path, const QStringList &lines, QString *error)
{
    makeParentDirectory(path);
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return platform::writeFileAtomically(path, bytes, error);
}

bool removeRecordLines(const QString &path, const QList<int> &positions,
                       const std::function<bool(const QByteArray &line)> &isRecord, QString *error)
{
    QFile file(path);
    if (file.exists() && !file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    const QByteArray old = file.isOpen() ? file.readAll() : QByteArray();
    file.close();

    const QSet<int> drop(positions.cbegin(), positions.cend());
    QByteArray kept;
    kept.reserve(old.size());
    int position = 0;
    for (const QByteArray &line : old.split('\n')) {
        if (isRecord(line)) {
            if (!drop.contains(position++)) {
                kept += line;
                kept += '\n';
            }
        } else if (!line.trimmed().isEmpty()) {
            kept += line;
            kept += '\n';
        }
    }
    makeParentDirectory(path);
    return platform::writeFileAtomically(path, kept, error);
}

QByteArrayList readRecordLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
