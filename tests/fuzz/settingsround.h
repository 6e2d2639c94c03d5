// What the fuzzers of the settings files share: a folder of this process for a round's files, a
// round's file written with a time stamp of its own, and no flush to the disk.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// Memory-backed when available. The folder is made and removed each round, since libFuzzer may end
// the process without running destructors.
inline QString roundFolder(const char *fuzzer)
{
    return (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/%1-%2").arg(QLatin1String(fuzzer)).arg(::getpid());
}

// Qt keeps a settings file it has read by name, size and time stamp: each round's file gets a time
// stamp of its own (round), so that it is read afresh.
inline QDateTime roundStamp(quint64 round)
{
    return QDateTime::fromSecsSinceEpoch(1000000000 + qint64(round), Qt::UTC);
}

inline bool writeRoundFile(const QString &path, const QByteArray &bytes, quint64 round)
{
    QFile file(path);
    // Flushed first: the time stamp would not outlive a write at the close.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush() && file.setFileTime(roundStamp(round), QFileDevice::FileModificationTime);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) { }
