#pragma once

// Writes input event records, as the IMU's kernel driver delivers them (16 bytes: seconds and
// microseconds as 32-bit integers, 16-bit type and code, 32-bit value), into the event FIFO of a
// test's device tree.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

class ImuFeed
{
public:
    explicit ImuFeed(const QString &fifoHostPath)
        : m_fd(::open(QFile::encodeName(fifoHostPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~ImuFeed()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImuFeed(const ImuFeed &) = delete;
    ImuFeed &operator=(const ImuFeed &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    static QByteArray record(qint32 sec, qint32 usec, quint16 type, quint16 code, qint32 value)
    {
        char b[16];
        std::memcpy(b, &sec, 4);
        std::memcpy(b + 4, &usec, 4);
        std::memcpy(b + 8, &type, 2);
        std::memcpy(b + 10, &code, 2);
        std::memcpy(b + 12, &value, 4);
        return QByteArray(b, 16);
    }

    // One sample: acceleration in milli-g, angular rate in degrees per second, then SYN_REPORT at
    // timeUs (no SYN_REPORT when timeUs is negative).
    static QByteArray sample(int ax, int ay, int az, int rx, int ry, int rz, qint64 timeUs)
    {
        QByteArray out;
        const int values[6] = { ax, ay, az, rx, ry, rz };
        for (quint16 code = 0; code < 6; ++code)
            out += record(0, 0, 3, code, values[code]);
        if (timeUs >= 0)
            out += record(qint32(timeUs / 1000000), qint32(timeUs % 1000000), 0, 0, 0);
        return out;
    }

    bool write(const QByteArray &bytes)
    {
        return m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

private:
    int m_fd;
};
