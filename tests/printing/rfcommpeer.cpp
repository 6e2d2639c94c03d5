#include "rfcommpeer.h"

#include "tempdeviceroot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace {

// Whether pid is a live process (a zombie has ended) running sim/rfcomm-pty.
bool runsPeer(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0 || line.mid(close + 2, 1) == "Z")
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    return std::any_of(args.begin() + 1, args.end(),
                       [](const QByteArray &arg) { return arg.endsWith("rfcomm-pty"); });
}

} // namespace

bool RfcommPeerGuard::end(int timeoutMs)
{
    QFile pidFile(root.path(QStringLiteral("/bt/rfcomm0.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || !runsPeer(pid))
        return true;
    ::kill(pid_t(pid), SIGTERM);
    // The program is not our child (its starter exited), so it cannot be waited for: watch it go.
    QElapsedTimer timer;
    timer.start();
    while (runsPeer(pid)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}
