#pragma once

// Runs sim/screening-server (Debian's /usr/bin/python3) on a free loopback port for one test.
// Its answers come from a script (one line per request, the last one repeated; see the server's
// help), and every request it reads is kept in savedRequest(n).

#include "processend.h"
#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class ScreeningServer
{
public:
    explicit ScreeningServer(const QStringList &script = QStringList(), bool save = true)
    {
        QFile file(dir.filePath(QStringLiteral("script")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(script.join(QLatin1Char('\n')).toUtf8() + "\n");
        file.close();
        QStringList args { TempDeviceRoot::sourceDir() + QStringLiteral("/sim/screening-server"),
                           QStringLiteral("--port"), QStringLiteral("0") };
        if (!script.isEmpty())
            args << QStringLiteral("--script") << file.fileName();
        if (save)
            args << QStringLiteral("--save-dir") << dir.path();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process.waitForStarted(10000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 30000)
            process.waitForReadyRead(1000);
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    ~ScreeningServer() { endProcess(process, 0); }

    bool isValid() const { return port > 0; }
    qint64 processId() const { return process.processId(); }
    QString url(const QString &path = QStringLiteral("/upload")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
    // Lets a "hold" answer read on.
    void resume() { ::kill(pid_t(process.processId()), SIGUSR1); }
    QString savedPath(int n) const { return dir.filePath(QStringLiteral("request-%1.bin").arg(n)); }
    QByteArray savedRequest(int n) const
    {
        QFile f(savedPath(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int savedCount() const
    {
        return QDir(dir.path()).entryList({ QStringLiteral("request-*.bin") }, QDir::Files).size();
    }

    int port = 0;

private:
    QTemporaryDir dir;
    QProcess process;
};

// A loopback port where a connection is never answered: its listening socket's queue is full and
// nothing takes from it, so the kernel drops every further SYN and a connect waits until the client
// gives up (as with a server behind a link that went down).
class BlackholeListener
{
public:
    BlackholeListener()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // Fill the queue: connect until one connection stays unanswered.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return;
            fillers.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                continue;
            if (errno != EINPROGRESS)
                return;
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 2000) == 0) {
                port = ntohs(address.sin_port);
                return;
            }
        }
    }
    ~BlackholeListener()
    {
        for (int fd : fillers)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
    }
    BlackholeListener(const BlackholeListener &) = delete;
    BlackholeListener &operator=(const BlackholeListener &) = delete;

    bool isValid() const { return port > 0; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/upload").arg(port); }

    int port = 0;

private:
    int listener = -1;
    std::vector<int> fillers;
};

// A file of n bytes with a repeating pattern, in dir.
inline QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 n)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray block(65536, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 7 + 3) & 0xff);
    qint64 left = n;
    while (left > 0) {
        const qint64 k = qMin<qint64>(left, block.size());
        f.write(block.constData(), k);
        left -= k;
    }
    return path;
}

// A wpa_cli stand-in whose "status" reports a completed association.
inline void connectWifiStandIn(TempDeviceRoot &root)
{
    root.write(QStringLiteral("/bin/wpa_cli"),
               "#!/bin/sh\n"
               "for a in \"$@\"; do\n"
               "  case \"$a\" in\n"
               "    status) printf 'wpa_state=COMPLETED\\nssid=Clinic\\nip_address=10.0.0.2\\n'; exit 0;;\n"
               "    signal_poll) printf 'RSSI=-50\\n'; exit 0;;\n"
               "  esac\n"
               "done\n"
               "exit 0\n");
    QFile::setPermissions(root.path(QStringLiteral("/bin/wpa_cli")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Writes dir/deployment.ini pointing every region's screening server at this port of loopback, and
// names it in OCULANE_DEPLOYMENT.
inline void writeScreeningDeployment(const QString &dir, int port)
{
    const QString path = dir + QStringLiteral("/deployment.ini");
    QSettings d(path, QSettings::IniFormat);
    for (const char *key : { "china_host", "india_host", "philippines_host", "us_host" })
        d.setValue(QStringLiteral("screening/") + QLatin1String(key), QStringLiteral("127.0.0.1"));
    d.setValue(QStringLiteral("screening/port"), port);
    d.sync();
    qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(path));
}

inline void writeScreeningDeployment(const QString &dir, const ScreeningServer &server)
{
    writeScreeningDeployment(dir, server.port);
}
