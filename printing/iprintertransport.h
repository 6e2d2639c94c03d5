#pragma once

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
};
