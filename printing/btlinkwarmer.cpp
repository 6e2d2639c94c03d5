#include "btlinkwarmer.h"

#include "devicepath.h"
#include "printinglog.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

BtLinkWarmer::BtLinkWarmer(QObject *parent, const QString &devicePath)
    : BtLinkWarmer(parent, devicePath, Timing())
{
}

BtLinkWarmer::BtLinkWarmer(QObject *parent, const QString &devicePath, const Timing &timing)
    : QObject(parent)
    , devicePath(devicePath)
    , timing(timing)
    , worker([this] { workerLoop(); })
{
}

BtLinkWarmer::~BtLinkWarmer()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    wake();
    if (worker.joinable())
        worker.join();
}

void BtLinkWarmer::enable()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (enabled)
            return;
        enabled = true;
    }
    wake();
}

void BtLinkWarmer::disable()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!enabled)
            return;
        enabled = false;
    }
    wake();
}

void BtLinkWarmer::pause()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (paused)
            return;
        paused = true;
    }
    wake();
}

void BtLinkWarmer::resume()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!paused)
            return;
        paused = false;
    }
    wake();
}

bool BtLinkWarmer::isEnabled() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return enabled;
}

bool BtLinkWarmer::isPaused() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return paused;
}

void BtLinkWarmer::wake()
{
    cond.notify_all();
}

void BtLinkWarmer::workerLoop()
{
    const QByteArray path = QFile::encodeName(platform::devicePath(devicePath));
    int fd = -1;
    int backoffMs = 0;
    for (;;) {
        bool wanted = false;
        bool stop = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const bool wantedNow = enabled && !paused;
            if (fd >= 0)
                cond.wait_for(lock, std::chrono::milliseconds(timing.pollMs));
            else if (wantedNow && backoffMs > 0)
                cond.wait_for(lock, std::chrono::milliseconds(backoffMs));
            else if (!wantedNow)
                cond.wait(lock, [this] { return stopRequested || (enabled && !paused); });
            wanted = enabled && !paused;
            stop = stopRequested;
        }
        if (stop) {
            if (fd >= 0)
                ::close(fd);
            holding = false;
            return;
        }
        if (wanted && fd < 0) {
            fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                backoffMs = backoffMs == 0 ? timing.firstBackoffMs : qMin(backoffMs * 2, timing.maxBackoffMs);
                qCDebug(lcPrinting).noquote()
                    << "[BtLinkWarmer] open failed errno=" << err << "backoff" << backoffMs << "ms";
            } else {
                holding = true;
                qCDebug(lcPrinting).noquote() << "[BtLinkWarmer] holding fd, warming link";
                backoffMs = 0;
            }
        }
        if (wanted && fd >= 0) {
            pollfd p { fd, 0, 0 };
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                qCDebug(lcPrinting).noquote()
                    << QStringLiteral("[BtLinkWarmer] link dropped (revents=%1), will re-warm")
                           .arg(p.revents);
                ::close(fd);
                fd = -1;
                holding = false;
                backoffMs = timing.firstBackoffMs;
            }
        }
        if (!wanted) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
                holding = false;
                qCDebug(lcPrinting).noquote() << "[BtLinkWarmer] released fd";
            }
            backoffMs = 0;
        }
    }
}
