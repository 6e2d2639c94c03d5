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
#include <fcntl.h>
#include <sys/stat.h>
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

// A removal that finds the file changed by another writer before its rename reads it again and
// starts over, at most this often.
constexpr int removeAttempts = 3;

qint64 sizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Whether the file's last byte (of size bytes) is something other than a line feed.
bool endsInsideALine(int fd, qint64 size)
{
    if (size <= 0)
        return false;
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

// What tells a file's contents apart without reading them; a missing file is an empty one.
struct FileState
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState &o) const
    {
        // A file made empty in place of a missing one holds what the missing one held.
        if (size == 0 && o.size == 0 && (inode == 0 || o.inode == 0))
            return true;
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs
            && changedNs == o.changedNs;
    }
};

FileState stateOf(int fd)
{
    FileState state;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return state;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return state;
}

// The whole file and its state as read; a missing file reads as empty.
bool readWhole(const QString &path, QByteArray *bytes, FileState *state, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            *bytes = QByteArray();
            *state = FileState();
            return true;
        }
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QFile file;
    bool ok = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (ok) {
        // The bytes that the state describes; what is appended meanwhile changes the state, which
        // the rename checks.
        *state = stateOf(fd);
        *bytes = file.read(state->size);
        ok = bytes->size() == state->size;
        if (!ok)
            setError(error,
                     file.error() == QFileDevice::NoError
                         ? QStringLiteral("the file shrank while it was read")
                         : file.errorString());
    } else {
        ::close(fd);
        setError(error, file.errorString());
    }
    return ok;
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
    // Held through the sync: another writer's rewrite cannot rename its file over this line before
    // it is on the disk, nor another append land between this one and its undoing.
    platform::FileLock lock;
    QString failure;
    const bool opened = lock.lock(path, O_RDWR | O_APPEND | O_CREAT, &failure);
    if (openFailed)
        *openFailed = !opened;
    if (!opened) {
        setError(error, failure);
        return false;
    }
    const int fd = lock.handle();
    const qint64 oldSize = sizeOf(fd);
    QByteArray bytes;
    if (endsInsideALine(fd, oldSize))
        bytes += '\n';
    bytes += line.toUtf8();
    bytes += '\n';

    const char *data = bytes.constData();
    qint64 left = bytes.size();
    qint64 written = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure
                = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing written");
            break;
        }
        data += n;
        left -= n;
        written += n;
    }
    // On the disk before it counts as saved: the battery may be cut right after the test. A new
    // file's name must reach the disk as well.
    if (failure.isEmpty() && ::fsync(fd) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure.isEmpty()) {
        // Leave no torn line behind, and take only this append's own bytes: should the file hold
        // more (a writer that takes no lock), cutting it back would take that writer's line.
        if (written > 0 && (sizeOf(fd) != oldSize + written || ::ftruncate(fd, oldSize) != 0))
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
    const QSet<int> drop(positions.cbegin(), positions.cend());
    QByteArray previous;
    for (int attempt = 1; attempt <= removeAttempts; ++attempt) {
        // Read without the file's lock: appends go on meanwhile, and the rename below is made only
        // if the file is still as read.
        QByteArray old;
        FileState read;
        if (!readWhole(path, &old, &read, error))
            return false;
        // Read again after another writer's change: the positions still name the same records only
        // if that change appended lines.
        if (attempt > 1 && !old.startsWith(previous)) {
            setError(error, QStringLiteral("the file was changed by another writer"));
            return false;
        }
        previous = old;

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
        bool changed = false;
        if (platform::writeFileAtomically(
                path, kept, error, [&read](int fd) { return read == stateOf(fd); }, &changed))
            return true;
        if (!changed)
            return false;
    }
    return false;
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
