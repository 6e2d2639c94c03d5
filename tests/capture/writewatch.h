#pragma once

#include <QFile>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

// The attribute files of one directory closed after writing, in order. Files whose names start
// with a dot are the rotor simulator's temporary files and are left out. The kernel merges two
// identical events in a row, so a name written twice in a row counts once.
class WriteWatch
{
public:
    explicit WriteWatch(const QString &dir)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_CLOSE_WRITE);
    }
    ~WriteWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    // Every name seen since the watch began.
    QStringList names()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = QString::fromLocal8Bit(e->name);
                if (e->len && !name.startsWith(QLatin1Char('.'))
                    && (m_names.isEmpty() || m_names.last() != name))
                    m_names << name;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return m_names;
    }

private:
    int m_fd = -1;
    QStringList m_names;
};
