#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

// The steps of replacing a file, in the order the functions below take them.
enum class FileStep {
    Written, // a piece of the new contents is in the temporary file (bytes: its size now)
    SyncFile, // the temporary file is about to be flushed to the disk
    Rename, // the temporary file is about to be renamed over the file
    SyncDirectory, // the directory is about to be flushed to the disk (after a rename, a new file)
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

// Writes data to "<path>.tmp", flushes it to the disk and renames it over path, then syncs the
// directory: afterwards path holds either its old contents or all of data, never a part.
// On failure returns false with the reason in *error (when given) and leaves path as it was.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Renames from over to in one step and syncs the directory of to.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform
