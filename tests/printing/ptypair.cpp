/*
 * Wraps a POSIX pseudo-terminal pair as a printer's serial link. The master is opened
 * non-blocking, and the slave is kept open as well. The printer's bytes are taken off the master
 * either directly, through readDirect and readAll, or by a background thread started with
 * startReading. That thread appends to m_collected under m_mutex, and the test thread can hold it
 * back or slow it through atomics while it runs. read() chooses between the two ways by whether
 * the thread exists. The thread must be joined before the master closes; closeMaster and the
 * destructor do this in that order.
 */
#include "ptypair.h"

#include "tempdeviceroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    // The test's own descriptors stay out of the programs that the code under test starts.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Any failure leaves m_master at -1, and a failed slave open leaves m_slave at -1; either way
    // isValid is false.
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        closeMaster();
        return;
    }
    const char *name = ptsname(m_master);
    if (!name) {
        closeMaster();
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

PtyPair::~PtyPair()
{
    // The reader is joined before the master it polls is closed.
    stopReading();
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::startReading()
{
    if (m_reader.joinable() || m_master < 0)
        return;
    // The thread works on this copy of the descriptor, not on the member.
    const int master = m_master;
    m_reader = std::thread([this, master] {
        char buffer[4096];
        while (!m_stop.load()) {
            int room = int(sizeof buffer);
            const int hold = m_holdAfter.load();
            // With a hold at 16384 and 16000 bytes taken, room is 384. The rest stays in the
            // kernel, so the writer's side fills up. At room 0, the loop sleeps 5 ms and checks
            // m_stop again.
            if (hold >= 0)
                room = qMin(room, hold - m_total.load());
            if (m_paceBytes.load() > 0)
                room = qMin(room, m_paceBytes.load());
            if (room <= 0) {
                QThread::msleep(5);
                continue;
            }
            pollfd p { master, POLLIN, 0 };
            // The 20 ms poll means a stop is seen within about 20 ms.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, size_t(room));
            if (n > 0) {
                {
                    QMutexLocker lock(&m_mutex);
                    m_collected.append(buffer, static_cast<int>(n));
                }
                // m_total counts bytes since reading started and is never lowered by read(), so a
                // hold counts from the start even after m_collected has been emptied.
                m_total.fetch_add(int(n));
                // pace(2048, 150) gives at most 2048 bytes per read, then a 150 ms pause.
                if (m_paceBytes.load() > 0)
                    QThread::msleep(static_cast<unsigned long>(m_paceMs.load()));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or any error other than EAGAIN or EINTR ends the thread.
                return;
            }
        }
    });
}

void PtyPair::holdAfter(int total)
{
    m_holdAfter.store(total);
}

void PtyPair::release()
{
    m_holdAfter.store(-1);
}

void PtyPair::pace(int bytes, int everyMs)
{
    // The pause is stored before the byte count, so a reader that sees the new count also sees its
    // pause.
    m_paceMs.store(everyMs);
    m_paceBytes.store(bytes);
}

void PtyPair::stopReading()
{
    // m_stop stays true afterwards, so a reader started later ends at once.
    m_stop.store(true);
    if (m_reader.joinable())
        m_reader.join();
}

void PtyPair::closeMaster()
{
    stopReading();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool PtyPair::linkAs(const TempDeviceRoot &root, const QString &devicePath) const
{
    const QString link = root.path(devicePath);
    QDir().mkpath(QFileInfo(link).absolutePath());
    // The old link is removed first, so QFile::link, which does not replace an existing file, can
    // succeed.
    QFile::remove(link);
    return QFile::link(m_slavePath, link);
}

QByteArray PtyPair::read(int size, int timeoutMs)
{
    if (!m_reader.joinable())
        return readDirect(size, timeoutMs);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            // Hands over everything collected, possibly more than size, once size is reached.
            // After the timeout it hands over whatever is there, possibly less. read(0, 0) returns
            // what is there at once.
            if (m_collected.size() >= size || timer.elapsed() >= timeoutMs) {
                const QByteArray out = m_collected;
                m_collected.clear();
                return out;
            }
        }
        QThread::msleep(10);
    }
}

bool PtyPair::waitForReceived(int total, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            // Only bytes not yet taken by read() count, so a read() in between lowers the count.
            if (m_collected.size() >= total)
                return true;
        }
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

QByteArray PtyPair::readDirect(int size, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    char buffer[4096];
    // The queue is drained fully before size is checked, so more than size can come back. When
    // size has not been reached, the loop waits up to 50 ms for more.
    while (m_master >= 0) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (out.size() >= size || timer.elapsed() >= timeoutMs)
            break;
        pollfd p { m_master, POLLIN, 0 };
        ::poll(&p, 1, 50);
    }
    return out;
}

QByteArray PtyPair::readAll(int quietMs, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer total;
    total.start();
    while (m_master >= 0 && total.elapsed() < timeoutMs) {
        pollfd p { m_master, POLLIN, 0 };
        // Stops at the first quietMs without input. timeoutMs is checked only between reads.
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<int>(n));
    }
    return out;
}

bool PtyPair::holdsUnread() const
{
    // poll() moves what the slave wrote into the master's queue first; a count read at once
    // (FIONREAD) may miss bytes still on their way there.
    pollfd p { m_master, POLLIN, 0 };
    // m_master is tested first; only then is poll's answer used.
    return m_master >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int PtyPair::stall()
{
    int total = 0;
    // Writes 1 KiB chunks through the pair's own non-blocking slave descriptor until write
    // refuses.
    const QByteArray chunk(1024, 'x');
    for (;;) {
        const ssize_t n = ::write(m_slave, chunk.constData(), static_cast<size_t>(chunk.size()));
        if (n > 0) {
            total += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The master's line discipline takes the bytes in the background; once it stops taking
        // them, the link is full.
        pollfd p { m_slave, POLLOUT, 0 };
        // 200 ms without room counts as full; the return value is what fitted.
        if (::poll(&p, 1, 200) <= 0)
            return total;
    }
}
