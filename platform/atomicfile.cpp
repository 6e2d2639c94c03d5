#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The new contents go to the temporary file in pieces of this size, each reported as written.
constexpr qint64 pieceBytes = 64 * 1024;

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
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    step(FileStep::Rename, to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    syncDirectory(QFileInfo(to).absolutePath());
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, file.errorString());
        return false;
    }
    QString failure;
    bool ok = true;
    for (qint64 done = 0; ok && done < data.size(); done += pieceBytes) {
        const qint64 size = qMin(pieceBytes, data.size() - done);
        ok = writeToFile(file, QByteArray::fromRawData(data.constData() + done, int(size)), &failure);
    }
    ok = ok && syncFile(file, &failure);
    file.close();
    ok = ok && replaceFile(temporary, path, &failure);
    if (!ok) {
        QFile::remove(temporary);
        setError(error, failure);
        return false;
    }
    return true;
}

} // namespace platform
