#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <thread>

class TempDeviceRoot;

// A pseudo-terminal pair standing in for the printer's serial link: the code under test opens the
// slave (through a device path linked to it), the test reads the printer's bytes on the master.
// The pair keeps a slave descriptor of its own, so the master never reads end-of-file while the
// code under test opens and closes the slave.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }
    int slaveDescriptor() const { return m_slave; }

    // Makes devicePath (such as "/dev/rfcomm0") inside the device root a link to the slave.
    bool linkAs(const TempDeviceRoot &root, const QString &devicePath) const;

    // Reads until at least size bytes have arrived or timeoutMs has passed, then whatever else is
    // already waiting.
    QByteArray read(int size, int timeoutMs = 10000);
    // Everything that arrives until the link has been quiet for quietMs (bounded by timeoutMs).
    QByteArray readAll(int quietMs = 300, int timeoutMs = 10000);

    // Reads the master continuously from now on, as a printer does; read() then takes from what
    // has been collected. Opening the slave discards bytes still queued on the link, so jobs that
    // follow one another need a reader that keeps up.
    void startReading();
    // With startReading: waits until total bytes have been collected (not taking them), as a
    // stand-in for a drain that a pseudo-terminal does not do.
    bool waitForReceived(int total, int timeoutMs = 10000);
    // With startReading, a printer that stops taking bytes: the reader takes none beyond the first
    // total (counted from the start of reading) until release(). The writer's side then fills up.
    void holdAfter(int total);
    void release();
    // With startReading, a slow printer: the reader takes at most bytes every everyMs.
    void pace(int bytes, int everyMs);

    // Whether the link holds bytes that the printer has not taken yet, as the kernel has them now
    // (a drain's stand-in: a pseudo-terminal's own count of queued output stays 0).
    bool holdsUnread() const;

    // Fills the link's buffers from the slave side until no byte fits, as if the printer had
    // stopped reading. Returns the number of bytes it took.
    int stall();
    // Hangs up the link: the printer has gone.
    void closeMaster();

private:
    void stopReading();
    QByteArray readDirect(int size, int timeoutMs);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::thread m_reader;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_holdAfter { -1 }; // -1: no hold
    std::atomic<int> m_paceBytes { 0 }; // 0: as fast as it comes
    std::atomic<int> m_paceMs { 0 };
    std::atomic<int> m_total { 0 }; // bytes the reader has taken
    QMutex m_mutex;
    QByteArray m_collected;
};
