/*
 * Opens a serial device non-blocking in raw 8N1 mode and writes to it with poll() deadlines, so a
 * JobStop can end any wait early. open() resets the byte count and the stall flag, sets up the
 * line and drops stale data. writeTimed() records whether a failure was only a timeout. flush()
 * waits for the driver queue to empty before calling tcdrain(). The descriptor is atomic, and
 * close() swaps it out so that it is closed only once.
 */
#include "posixserialtransport.h"

#include "devicepath.h"
#include "jobstop.h"
#include "printinglog.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Any rate not listed, such as 4800, falls back to B9600.
speed_t speedCode(int baud)
{
    switch (baud) {
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B9600;
    }
}

} // namespace

PosixSerialTransport::PosixSerialTransport(const QString &devicePath, int baud)
    : PosixSerialTransport(devicePath, baud, Options())
{
}

PosixSerialTransport::PosixSerialTransport(const QString &devicePath, int baud, const Options &options)
    : devicePath(devicePath)
    , baud(baud)
    , options(options)
{
}

PosixSerialTransport::~PosixSerialTransport()
{
    // The qualified call runs this class's close() without virtual dispatch.
    PosixSerialTransport::close();
}

bool PosixSerialTransport::isOpen() const
{
    return fd.load() >= 0;
}

bool PosixSerialTransport::stopRequested() const
{
    // Each call that finds the stop logs the warning again.
    if (!options.stop || !options.stop->isRequested())
        return false;
    qCWarning(lcPrinting).noquote() << "[SerialTransport] Stopped on request while waiting for the link";
    return true;
}

qint64 PosixSerialTransport::nowMs() const
{
    // When options.monotonicMs is set, it replaces CLOCK_MONOTONIC for every deadline in this
    // class.
    if (options.monotonicMs)
        return options.monotonicMs();
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool PosixSerialTransport::open()
{
    if (isOpen())
        return true;

    // A host build without OCULANE_ROOT gets no path, so it never reaches a real Bluetooth device.
    const QByteArray path = QFile::encodeName(platform::guardedDevicePath(devicePath));
    // O_NONBLOCK keeps open and write from blocking, so writes wait in poll() with a deadline.
    // O_NOCTTY keeps the port from becoming the controlling terminal.
    const int opened = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        QString message;
        switch (error) {
        case EACCES:
            message = QStringLiteral("Permission denied: %1 (add user to dialout group)").arg(devicePath);
            break;
        case EBUSY:
            message = QStringLiteral("Device busy: %1 (already opened?)").arg(devicePath);
            break;
        case ENOENT:
            message = QStringLiteral("Device not found: %1 (run rfcomm bind first)").arg(devicePath);
            break;
        default:
            message = QStringLiteral("Cannot open %1: %2 (errno=%3)")
                          .arg(devicePath, systemError(error))
                          .arg(error);
            break;
        }
        qCWarning(lcPrinting).noquote() << "[SerialTransport]" << message;
        return false;
    }

    // A new descriptor starts with no bytes handed over and no stall recorded.
    fd.store(opened);
    handedOver = 0;
    stalled = false;
    if (!configure()) {
        close();
        return false;
    }
    // Drops data queued in either direction before this open, then waits settleMs if it is set.
    tcflush(opened, TCIOFLUSH);
    if (options.settleMs > 0)
        QThread::msleep(static_cast<unsigned long>(options.settleMs));
    return true;
}

bool PosixSerialTransport::configure()
{
    const int handle = fd.load();
    if (handle < 0)
        return false;

    termios tio {};
    if (tcgetattr(handle, &tio) != 0) {
        qCWarning(lcPrinting).noquote() << "[SerialTransport] tcgetattr failed:" << systemError(errno);
        return false;
    }
    // cfmakeraw, then clearing every input, output and local flag, gives an unaltered byte path.
    // CLOCAL ignores the modem status lines.
    cfmakeraw(&tio);
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VTIME] = 5;
    tio.c_cc[VMIN] = 0;
    const speed_t speed = speedCode(baud);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(handle, TCSANOW, &tio) != 0) {
        qCWarning(lcPrinting).noquote() << "[SerialTransport] tcsetattr failed:" << systemError(errno);
        return false;
    }

    // Raises DTR and RTS when the driver reports modem bits; if it cannot, this is not an error.
    int bits = 0;
    if (ioctl(handle, TIOCMGET, &bits) == 0) {
        bits |= TIOCM_DTR | TIOCM_RTS;
        ioctl(handle, TIOCMSET, &bits);
    }
    return true;
}

void PosixSerialTransport::close()
{
    // exchange makes a second or concurrent close see -1 and leave the descriptor alone.
    const int previous = fd.exchange(-1);
    if (previous >= 0)
        ::close(previous);
}

bool PosixSerialTransport::write(const char *data, int length)
{
    return writeTimed(data, length, options.writeTimeoutMs);
}

bool PosixSerialTransport::writeTimed(const char *data, int length, int timeoutMs)
{
    // Cleared first, so only a timeout in this call leaves it set; success and lasting errors
    // leave it false.
    stalled = false;
    if (!isOpen()) {
        qCWarning(lcPrinting).noquote() << "[SerialTransport] write failed: port not open";
        return false;
    }
    const int handle = fd.load();
    if (handle < 0)
        return false;

    const qint64 start = nowMs();
    // An empty write succeeds without touching the port.
    if (length < 1)
        return true;

    const char *next = data;
    int remaining = length;
    // The stop's descriptor wakes the wait; without one the wait looks at the request in short steps.
    const int stopFd = options.stop ? options.stop->descriptor() : -1;
    // For example, with a stop that has no descriptor and timeoutMs 1000, poll runs in 20 ms steps
    // so the flag is seen within about 20 ms. Otherwise one poll covers all the time left.
    const qint64 stepMs = options.stop && stopFd < 0 ? 20 : timeoutMs;
    for (;;) {
        if (stopRequested())
            return false;
        qint64 elapsed = nowMs() - start;
        if (elapsed > timeoutMs) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] write timeout after" << elapsed << "ms,"
                                            << remaining << "bytes remaining";
            stalled = true;
            return false;
        }

        const qint64 left = timeoutMs - elapsed;
        pollfd waits[2] = { { handle, POLLOUT, 0 }, { stopFd, POLLIN, 0 } };
        // The stop descriptor is in the set only when it exists. It wakes poll, and the
        // stopRequested() check after poll ends the write.
        const int ready = ::poll(waits, stopFd >= 0 ? 2 : 1, int(std::min(left, stepMs)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcPrinting).noquote() << "[SerialTransport] poll failed:" << systemError(errno);
            return false;
        }
        if (stopRequested())
            return false;
        if (ready == 0) {
            // A step ran out but time remains, so poll again. Only a timeout in the last stretch
            // counts as a stall.
            if (left > stepMs)
                continue;
            qCWarning(lcPrinting).noquote() << "[SerialTransport] write select timeout";
            stalled = true;
            return false;
        }

        const ssize_t written = ::write(handle, next, static_cast<size_t>(remaining));
        if (written < 0) {
            // EAGAIN means poll reported the port writable but the driver took nothing yet, so
            // retry within the same deadline.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            qCWarning(lcPrinting).noquote() << "[SerialTransport] write failed:" << systemError(errno);
            return false;
        }
        if (written == 0) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] write returned 0, connection closed?";
            return false;
        }

        next += written;
        remaining -= static_cast<int>(written);
        // Counts the bytes accepted since open(), including those of a write that fails later.
        handedOver += written;
        // Every byte delivered is a success even past the deadline: failing here would make the
        // caller print the whole receipt a second time.
        if (remaining == 0)
            return true;
        elapsed = nowMs() - start;
        // A partial write past the deadline counts as a stall: the port stays usable and the rest
        // may be written later.
        if (elapsed > timeoutMs) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] write timeout after transfer, elapsed"
                                            << elapsed << "ms," << remaining << "bytes remaining";
            stalled = true;
            return false;
        }
    }
}

void PosixSerialTransport::discardOutput()
{
    const int handle = fd.load();
    // Drops output still queued in the driver without sending it.
    if (handle >= 0)
        tcflush(handle, TCOFLUSH);
}

bool PosixSerialTransport::flush(int timeoutMs)
{
    if (!isOpen())
        return false;
    const int handle = fd.load();
    if (handle < 0)
        return false;

    // tcdrain() has no time limit: wait for the queue to empty with a deadline, and drain only
    // once nothing is left to send.
    const qint64 start = nowMs();
    for (;;) {
        int queued = 0;
        // When options.outputQueued is set, it replaces the TIOCOUTQ query.
        if (options.outputQueued) {
            queued = options.outputQueued(handle);
        } else if (::ioctl(handle, TIOCOUTQ, &queued) != 0) {
            queued = 0; // the driver cannot tell: drain as the line allows
        }
        if (queued <= 0)
            break;
        if (stopRequested())
            return false;
        if (nowMs() - start > timeoutMs) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] flush timeout after" << timeoutMs << "ms,"
                                            << queued << "bytes still queued";
            return false;
        }
        // Checks the queue every 5 ms until it is empty, a stop is requested or the deadline
        // passes.
        QThread::msleep(5);
    }
    for (;;) {
        if (tcdrain(handle) == 0)
            return true;
        // Only EINTR leads to a retry, and still within the same deadline.
        if (errno != EINTR) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] tcdrain failed:" << systemError(errno);
            return false;
        }
        if (nowMs() - start > timeoutMs) {
            qCWarning(lcPrinting).noquote() << "[SerialTransport] flush timeout after" << timeoutMs << "ms";
            return false;
        }
    }
}
