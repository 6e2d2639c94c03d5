#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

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

void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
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
    if (file.write(data) != data.size() || !file.flush())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0)
        failure = errnoText(errno);
    file.close();
    if (failure.isEmpty() && !replaceFile(temporary, path, &failure)) {
        // fall through to the clean-up below
    }
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        setError(error, failure);
        return false;
    }
    return true;
}

} // namespace platform
