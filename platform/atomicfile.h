#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QFile;

namespace platform {

// The steps of replacing a file, in the order the functions below take them.
enum class FileStep {
    Written, // a piece of the new contents is in the temporary file (bytes: its size now)
    SyncFile, // the temporary file is about to be flushed to the disk
    Rename, // the temporary file is about to be renamed over the file
    SyncDirectory, // the directory is about to be flushed to the disk (after a rename, a new file)
    LockBusy, // another writer holds the file's lock: about to wait for it (path: the file)
};

// Sees every step in the process as it comes (path: the temporary file, the file or the directory;
// bytes: -1 unless the step gives a size). The program installs none: a crash test's helper program
// installs one to stop itself at the step its test chooses. Called on the writing thread.
using FileStepObserver = void (*)(FileStep step, const QString &path, qint64 bytes);
void setFileStepObserver(FileStepObserver observer);

// Writes all of bytes to file (open for writing) and pushes them out of the process.
bool writeToFile(QFile &file, const QByteArray &bytes, QString *error = nullptr);

// Flushes file (open for writing) to the disk.
bool syncFile(QFile &file, QString *error = nullptr);

// Makes the entries of dir (a rename, a new file) survive a power cut.
void syncDirectory(const QString &dir);

// The check a replacement makes once it holds the lock of the file it replaces, right before the
// rename (lockedFile: that file, open): false when the file is no longer as the new contents assume
// (another writer changed it since it was read).
using StillAsRead = std::function<bool(int lockedFile)>;

// Writes data to "<path>.tmp", flushes it to the disk and renames it over path, then syncs the
// directory: afterwards path holds either its old contents or all of data, never a part. Another
// writer's append or replacement is never lost to the rename: the temporary file is locked while it
// is written and path (made empty when missing) from stillAsRead through the rename (FileLock).
// On failure returns false with the reason in *error (when given) and leaves path as it was;
// *changed (when given) tells whether stillAsRead refused.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr,
                         const StillAsRead &stillAsRead = nullptr, bool *changed = nullptr);

// Renames from over to in one step and syncs the directory of to.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// An exclusive advisory lock (flock) on a file that several writers, in this process or others,
// append to or rename a new file over; held while the object lives. Whoever changes such a file
// holds it: an append with its sync, a replacement from its last check of the file through the
// rename. A lock on a file that was renamed away guards nothing, so the lock is taken on the file
// the path names once it is granted: when another writer replaced the file meanwhile, the new one
// is opened and locked instead. The kernel drops the lock of a process that dies. A holder keeps
// it only for the I/O of one change, so a wait for it is as short as that I/O.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens path with flags (open(2) flags; O_CREAT makes a missing file) and takes the lock,
    // waiting for its holder when it is taken. False with the reason in *error.
    bool lock(const QString &path, int flags, QString *error = nullptr);
    // The same without waiting: false with *busy set when another holds the lock.
    bool tryLock(const QString &path, int flags, bool *busy, QString *error = nullptr);
    // The open file, while locked (-1 otherwise).
    int handle() const { return m_fd; }
    // Releases the lock and closes the file.
    void unlock();

private:
    bool take(const QString &path, int flags, bool wait, bool *busy, QString *error);
    int m_fd = -1;
};

} // namespace platform
