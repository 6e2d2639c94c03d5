#pragma once

#include "iprintertransport.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

class JobStop;

// A serial device node driven through termios: 8N1, raw, receiver on, modem status ignored.
// The path is a device path ("/dev/rfcomm0"); a PC run finds it under OCULANE_ROOT.
class PosixSerialTransport : public IPrinterTransport
{
public:
    struct Options
    {
        int writeTimeoutMs = 5000; // one deadline for each write() call
        int settleMs = 100; // pause after the queues are discarded on open
        // Monotonic milliseconds for the write deadline; empty uses CLOCK_MONOTONIC.
        std::function<qint64()> monotonicMs;
        // Bytes still queued for the line on the descriptor; empty asks the driver (TIOCOUTQ).
        std::function<int(int fd)> outputQueued;
        // Once requested, a write or a drain that waits for the link ends at once and fails (not
        // as a stall: nothing waits on after it).
        std::shared_ptr<const JobStop> stop;
    };

    PosixSerialTransport(const QString &devicePath, int baud);
    PosixSerialTransport(const QString &devicePath, int baud, const Options &options);
    ~PosixSerialTransport() override;
    PosixSerialTransport(const PosixSerialTransport &) = delete;
    PosixSerialTransport &operator=(const PosixSerialTransport &) = delete;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const char *data, int length) override;
    bool flush(int timeoutMs) override;
    qint64 bytesWritten() const override { return handedOver; }
    bool lastWriteStalled() const override { return stalled; }
    // Drops the bytes still queued for the line (a failed attempt's); a flush that runs out of time
    // leaves them to the caller.
    void discardOutput();

    // The descriptor, for tests; -1 while closed.
    int descriptor() const { return fd.load(); }

private:
    bool configure();
    bool writeTimed(const char *data, int length, int timeoutMs);
    bool stopRequested() const;
    qint64 nowMs() const;

    QString devicePath;
    int baud;
    std::atomic<int> fd { -1 };
    Options options;
    qint64 handedOver = 0; // bytes written since open()
    bool stalled = false; // the last write ran out of time
};
