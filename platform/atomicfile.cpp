/*
 * Replaces a file's contents through the temporary file "<path>.tmp". writeFileAtomically locks
 * and truncates the temporary through FileLock, writes it in 64 KiB pieces, fsyncs it, locks the
 * target, lets stillAsRead veto the change, then renames the temporary over the target and fsyncs
 * the directory. FileLock::take holds an flock on an open descriptor and retries until that
 * descriptor still names the file at the path. Each stage is reported to an optional process-wide
 * observer.
 */
#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The new contents go to the temporary file in pieces of this size, each reported as written.
constexpr qint64 pieceBytes = 64 * 1024;

// Atomic so the observer may be set on one thread while writes report on another; null means no
// reports.
std::atomic<FileStepObserver> stepObserver { nullptr };

void step(FileStep which, const QString &path, qint64 bytes = -1)
{
    if (const FileStepObserver observer = stepObserver.load())
        observer(which, path, bytes);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

void setFileStepObserver(FileStepObserver observer)
{
    stepObserver.store(observer);
}

// A short write or a failed flush gives Qt's error text. The size reported is the file's total
// after the flush, not the piece's: after two 64 KiB pieces, 131072.
bool writeToFile(QFile &file, const QByteArray &bytes, QString *error)
{
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    step(FileStep::Written, file.fileName(), file.size());
    return true;
}

bool syncFile(QFile &file, QString *error)
{
    // Qt's buffer is flushed first so the fsync covers everything written; the SyncFile step is
    // reported before the fsync runs.
    if (!file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    step(FileStep::SyncFile, file.fileName());
    if (::fsync(file.handle()) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    return true;
}

void syncDirectory(const QString &dir)
{
    step(FileStep::SyncDirectory, dir);
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here go unreported: the rename has already taken place.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    step(FileStep::Rename, to);
    // The temporary sits in the target's directory, so rename replaces the target in one step, on
    // one file system.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    syncDirectory(QFileInfo(to).absolutePath());
    return true;
}

FileLock::~FileLock()
{
    unlock();
}

void FileLock::unlock()
{
    // Resetting m_fd makes further unlock calls, and the destructor, do nothing.
    if (m_fd >= 0) {
        ::close(m_fd); // drops the lock
        m_fd = -1;
    }
}

bool FileLock::lock(const QString &path, int flags, QString *error)
{
    return take(path, flags, true, nullptr, error);
}

bool FileLock::tryLock(const QString &path, int flags, bool *busy, QString *error)
{
    return take(path, flags, false, busy, error);
}

bool FileLock::take(const QString &path, int flags, bool wait, bool *busy, QString *error)
{
    // Any lock this object holds is released first.
    unlock();
    if (busy)
        *busy = false;
    const QByteArray name = QFile::encodeName(path);
    bool announced = false;
    for (;;) {
        const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0644);
        if (fd < 0) {
            setError(error, errnoText(errno));
            return false;
        }
        // Non-blocking first, to tell a busy lock apart; in waiting mode LockBusy is reported once
        // for all retries, and the blocking flock is repeated after EINTR.
        int result = ::flock(fd, LOCK_EX | LOCK_NB);
        if (result != 0 && errno == EWOULDBLOCK) {
            if (!wait) {
                ::close(fd);
                if (busy)
                    *busy = true;
                setError(error, errnoText(EWOULDBLOCK));
                return false;
            }
            if (!announced) {
                announced = true;
                step(FileStep::LockBusy, path);
            }
            do
                result = ::flock(fd, LOCK_EX);
            while (result != 0 && errno == EINTR);
        }
        if (result != 0) {
            const int code = errno;
            ::close(fd);
            setError(error, errnoText(code));
            return false;
        }
        // Still the file at the path? A writer that held the lock may have renamed another over it
        // (or removed it): then that one is the file to lock.
        struct stat held;
        struct stat named;
        // If the inode differs, the descriptor is closed and the loop opens the path again;
        // without O_CREAT in flags, a removed file ends with the open error.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
}

// changed becomes true only when stillAsRead vetoes. temporaryLock is held until return, through
// the rename, so another writer cannot truncate the temporary meanwhile; the lock's descriptor
// stays FileLock's because of DontCloseHandle, and file.close leaves it open. The truncate clears
// whatever an earlier failed run left.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error,
                         const StillAsRead &stillAsRead, bool *changed)
{
    if (changed)
        *changed = false;
    const QString temporary = path + QStringLiteral(".tmp");
    // Another writer's replacement of the same file writes the same temporary file: one at a time.
    FileLock temporaryLock;
    QFile file;
    QString failure;
    if (!temporaryLock.lock(temporary, O_RDWR | O_CREAT, &failure)
        || ::ftruncate(temporaryLock.handle(), 0) != 0
        || !file.open(temporaryLock.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        // The lock fills failure itself; when truncating or opening failed, errno's text is used.
        if (failure.isEmpty())
            failure = errnoText(errno);
        setError(error, failure);
        return false;
    }
    bool ok = true;
    // Empty data writes nothing; an empty temporary is still synced and renamed into place.
    for (qint64 done = 0; ok && done < data.size(); done += pieceBytes) {
        const qint64 size = qMin(pieceBytes, data.size() - done);
        ok = writeToFile(file, QByteArray::fromRawData(data.constData() + done, int(size)), &failure);
    }
    ok = ok && syncFile(file, &failure);
    file.close();
    FileLock target;
    // O_CREAT creates and locks a missing target, so stillAsRead always gets a descriptor.
    ok = ok && target.lock(path, O_RDONLY | O_CREAT, &failure);
    if (ok && stillAsRead && !stillAsRead(target.handle())) {
        ok = false;
        failure = QStringLiteral("the file was changed by another writer");
        if (changed)
            *changed = true;
    }
    ok = ok && replaceFile(temporary, path, &failure);
    if (!ok) {
        // On failure at any step the temporary is removed and the target stays as it was.
        QFile::remove(temporary);
        setError(error, failure);
        return false;
    }
    return true;
}

} // namespace platform
