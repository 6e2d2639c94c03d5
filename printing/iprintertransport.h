#pragma once

#include <QtGlobal>

// A byte channel to a receipt printer. Every call blocks; none may run on the GUI thread.
// Failures are a false result and a warning in the log.
class IPrinterTransport
{
public:
    virtual ~IPrinterTransport() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // True when every byte was handed to the device.
    virtual bool write(const char *data, int length) = 0;
    // True when the output has drained.
    virtual bool flush(int timeoutMs) = 0;
    // Bytes handed to the device since open(), those of a write that failed afterwards included.
    virtual qint64 bytesWritten() const = 0;
    // Whether the last write failed only because the device took no more in time: the port is still
    // usable and a later write may go on. False after a write that failed for good (or succeeded).
    virtual bool lastWriteStalled() const = 0;
};
