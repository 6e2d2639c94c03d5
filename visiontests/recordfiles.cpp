#include "recordfiles.h"

#include "atomicfile.h"
#include "devicepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    if (!failure.isEmpty()) {
        // Leave no torn line behind.
        if (::ftruncate(file.handle(), oldSize) != 0)
            failure += QStringLiteral(" (and the partial line could not be removed)");
        setError(error, failure);
        return false;
    }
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
