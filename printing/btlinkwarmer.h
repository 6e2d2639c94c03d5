#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the Bluetooth serial device open on a thread of its own while the link is wanted (enabled
// and not paused), so that the kernel keeps the RFCOMM connection to the printer up before a print
// job opens the device. It never reads, writes or configures the line; once a poll interval it
// checks for a dropped link and reopens with a growing back-off after failures.
class BtLinkWarmer : public QObject
{
public:
    // Intervals of the worker; tests shorten them.
    struct Timing
    {
        int pollMs = 1000; // look at a held device this often
        int firstBackoffMs = 1000; // wait after the first failed open, doubled up to maxBackoffMs
        int maxBackoffMs = 8000;
    };

    explicit BtLinkWarmer(QObject *parent, const QString &devicePath = QStringLiteral("/dev/rfcomm0"));
    BtLinkWarmer(QObject *parent, const QString &devicePath, const Timing &timing);
    ~BtLinkWarmer() override;
    BtLinkWarmer(const BtLinkWarmer &) = delete;
    BtLinkWarmer &operator=(const BtLinkWarmer &) = delete;

    void enable();
    void disable();
    void pause();
    void resume();

    // For tests and diagnostics.
    bool isEnabled() const;
    bool isPaused() const;
    bool isHolding() const { return holding.load(); }

private:
    void wake();
    void workerLoop();

    QString devicePath;
    Timing timing;
    mutable std::mutex mutex;
    std::condition_variable cond;
    bool enabled = false;
    bool paused = false;
    bool stopRequested = false;
    std::atomic<bool> holding { false };
    std::thread worker; // last: starts once every other member is ready
};
