#include "rfcommpeer.h"

#include "processend.h"
#include "tempdeviceroot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

// Ends the printer end that the pid file at path names, if it runs; false when it outlived timeoutMs.
bool endPeer(const QString &path, int timeoutMs)
{
    QFile pidFile(path);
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

} // namespace

bool RfcommPeerGuard::startAhead()
{
    QProcess starter;
    starter.setProcessChannelMode(QProcess::ForwardedChannels);
    starter.setStandardInputFile(QProcess::nullDevice());
    // Returns once the printer end waits for the bind.
    starter.start(QStringLiteral("/usr/bin/python3"),
                  { QStringLiteral("-S"), root.path(QStringLiteral("/bin/rfcomm-pty")),
                    QStringLiteral("--detach"), QStringLiteral("--ahead"), root.root() });
    if (!starter.waitForFinished(60000)) {
        endProcess(starter, 0);
        return false;
    }
    return starter.exitStatus() == QProcess::NormalExit && starter.exitCode() == 0;
}

bool RfcommPeerGuard::end(int timeoutMs)
{
    // One taken by a bind names itself in the pid file of the link; one still waiting, in its own.
    const bool bound = endPeer(root.path(QStringLiteral("/bt/rfcomm0.pid")), timeoutMs);
    return endPeer(root.path(QStringLiteral("/bt/rfcomm0.ahead")), timeoutMs) && bound;
}
