#include "firstpaintprobe.h"

#include "startupphases.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QEvent::Type reportEvent = QEvent::Type(QEvent::User + 311);

long statusField(const QByteArray &status, const char *name)
{
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QWidget *window, int fd)
        : QObject(window)
        , m_fd(fd)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's own paint event comes first in a frame; its children paint and the frame is
        // flushed in the same call, so a posted event runs once the frame is out. It goes ahead of
        // any work the window itself posts from that frame.
        if (event->type() == QEvent::Paint && !m_posted) {
            m_posted = true;
            platform::markStartupPhase("painting");
            watched->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(reportEvent), Qt::HighEventPriority + 100);
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != reportEvent)
            return QObject::event(event);
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QFile file(QStringLiteral("/proc/self/status"));
        QByteArray status;
        if (file.open(QIODevice::ReadOnly))
            status = file.readAll();
        QByteArray line = QByteArray::number(qint64(now.tv_sec) * 1000000000LL + now.tv_nsec) + ' '
            + QByteArray::number(qint64(statusField(status, "VmHWM"))) + ' '
            + QByteArray::number(qint64(statusField(status, "VmRSS")));
        const QByteArray phases = platform::startupPhases();
        if (!phases.isEmpty())
            line += ' ' + phases;
        line += '\n';
        const char *data = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            data += n;
            left -= n;
        }
        ::close(m_fd);
        deleteLater();
        return true;
    }

private:
    int m_fd;
    bool m_posted = false;
};

} // namespace

void watchFirstPaint(QWidget *window)
{
    const QByteArray fd = qgetenv("OCULANE_FIRST_PAINT_FD");
    if (fd.isEmpty() || !window)
        return;
    bool ok = false;
    const int number = fd.toInt(&ok);
    if (!ok || number < 0)
        return;
    // The programs the window starts do not inherit it.
    ::fcntl(number, F_SETFD, FD_CLOEXEC);
    new FirstPaintProbe(window, number);
}
