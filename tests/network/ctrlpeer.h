/*
 * Binds a Unix datagram socket at a path and runs loop() on its own thread. That thread records
 * each datagram it receives as a command, remembers the sender of the latest "ATTACH" as the
 * monitor, and sends whatever the handler returns back to the sender of that command. The mutex
 * guards the recorded commands and the monitor address, which that thread shares with callers of
 * commands() and sendToMonitor(); the handler runs outside it.
 */
#pragma once

// A control socket peer in the test process: a Unix datagram socket bound to a path, answered from
// a thread of its own by a handler that maps each received command to the datagrams sent back.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

class CtrlPeer
{
public:
    using Handler = std::function<QList<QByteArray>(const QByteArray &command)>;

    CtrlPeer(const QString &path, Handler handler)
        : path(path.toLocal8Bit())
        , handler(std::move(handler))
    {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        // Using >= keeps room for the terminating NUL that memcpy copies, so a path as long as
        // sun_path is refused and the peer stays invalid, with no thread.
        if (fd < 0 || size_t(this->path.size()) >= sizeof(a.sun_path))
            return;
        memcpy(a.sun_path, this->path.constData(), size_t(this->path.size()) + 1);
        // A socket file left at the path would make bind fail.
        unlink(a.sun_path);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) < 0)
            return;
        valid = true;
        // Started last, so loop() only ever reads a bound descriptor.
        thread = std::thread([this] { loop(); });
    }

    ~CtrlPeer()
    {
        // loop() sees stop within one 50 ms select timeout, so join returns soon after.
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            close(fd);
        unlink(path.constData());
    }

    bool isValid() const { return valid; }

    // Sends data to the client that sent "ATTACH" last.
    bool sendToMonitor(const QByteArray &data)
    {
        QMutexLocker lock(&mutex);
        if (!hasMonitor)
            return false;
        return sendto(fd, data.constData(), size_t(data.size()), 0, reinterpret_cast<sockaddr *>(&monitor),
                      monitorLength)
            == data.size();
    }

    QList<QByteArray> commands() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }

private:
    void loop()
    {
        while (!stop) {
            // Set anew on each pass, as select may change the timeout it is given.
            timeval tv { 0, 50000 };
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0)
                continue;
            char buffer[8192];
            sockaddr_un from {};
            socklen_t fromLength = sizeof(from);
            const ssize_t n
                = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (n < 0)
                continue;
            const QByteArray command(buffer, int(n));
            {
                QMutexLocker lock(&mutex);
                received.append(command);
                if (command == "ATTACH") {
                    monitor = from;
                    monitorLength = fromLength;
                    hasMonitor = true;
                }
            }
            // Called without the mutex, so the handler may itself call commands() or
            // sendToMonitor(); failures to send replies are ignored.
            for (const QByteArray &reply : handler(command))
                sendto(fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from),
                       fromLength);
        }
    }

    QByteArray path;
    Handler handler;
    int fd = -1;
    bool valid = false;
    std::atomic<bool> stop { false };
    std::thread thread;
    mutable QMutex mutex;
    QList<QByteArray> received;
    sockaddr_un monitor {};
    socklen_t monitorLength = 0;
    bool hasMonitor = false;
};
