#include "rawhttppeer.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a request may take to arrive, and the client to close after a FIN.
constexpr int requestMs = 60000;
constexpr int drainMs = 30000;

} // namespace

QByteArray RawHttpPeer::reply(int status, const QByteArray &body, const QByteArray &headers, qint64 length)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    out += headers;
    if (length != -2)
        out += "Content-Length: " + QByteArray::number(length >= 0 ? length : body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

QByteArray RawHttpPeer::chunked(const QStringList &pieces)
{
    QByteArray out;
    for (const QString &piece : pieces) {
        const QByteArray bytes = piece.toUtf8();
        out += QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    }
    return out + "0\r\n\r\n";
}

RawHttpPeer::RawHttpPeer(const std::vector<Answer> &answers)
    : m_answers(answers)
    , m_used(answers.size(), false)
{
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_wake < 0 || m_listener < 0
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RawHttpPeer::~RawHttpPeer()
{
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        const ssize_t written = ::write(m_wake, &one, sizeof one);
        Q_UNUSED(written)
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_wake >= 0)
        ::close(m_wake);
}

QByteArray RawHttpPeer::requestHeader(int n) const
{
    QMutexLocker lock(&m_mutex);
    return m_headers.value(n);
}

bool RawHttpPeer::waitReadable(int fd, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (m_stop || left <= 0)
            return false;
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        const int n = ::poll(fds, 2, int(left));
        if (n < 0 && errno != EINTR)
            return false;
        if (m_stop)
            return false;
        if (n > 0 && fds[0].revents)
            return true;
    }
}

void RawHttpPeer::serve()
{
    while (!m_stop) {
        if (!waitReadable(m_listener, 3600 * 1000))
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serveConnection(fd);
    }
}

bool RawHttpPeer::readRequest(int fd, QByteArray &header)
{
    QByteArray data;
    char buffer[65536];
    int end = -1;
    while ((end = data.indexOf("\r\n\r\n")) < 0) {
        if (!waitReadable(fd, requestMs))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, int(n));
    }
    header = data.left(end + 4);
    qint64 length = 0;
    for (const QByteArray &line : header.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The body is read and dropped: an upload may be large.
    qint64 left = length - (data.size() - header.size());
    while (left > 0) {
        if (!waitReadable(fd, requestMs))
            return false;
        const ssize_t n = ::recv(fd, buffer, size_t(qMin<qint64>(left, qint64(sizeof buffer))), 0);
        if (n <= 0)
            return false;
        left -= n;
    }
    return true;
}

const RawHttpPeer::Answer *RawHttpPeer::answerFor(const QByteArray &path)
{
    const Answer *last = nullptr;
    for (size_t i = 0; i < m_answers.size(); ++i) {
        if (!path.endsWith(m_answers[i].pathEnd))
            continue;
        if (!m_used[i]) {
            m_used[i] = true;
            return &m_answers[i];
        }
        last = &m_answers[i];
    }
    return last;
}

void RawHttpPeer::serveConnection(int fd)
{
    QByteArray header;
    if (!readRequest(fd, header)) {
        ::close(fd);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_headers << header;
    }
    ++m_requests;
    const QList<QByteArray> words = header.left(header.indexOf("\r\n")).split(' ');
    QByteArray path = words.value(1);
    path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
    const Answer *answer = answerFor(path);

    bool closed = false;
    if (answer) {
        for (const Step &step : answer->steps) {
            if (m_stop)
                break;
            if (step.kind == Step::Send) {
                qint64 sent = 0;
                while (sent < step.bytes.size()) {
                    const ssize_t n = ::send(fd, step.bytes.constData() + sent,
                                             size_t(step.bytes.size() - sent), MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break; // the client went away
                    sent += n;
                }
            } else if (step.kind == Step::Pause) {
                pollfd p { m_wake, POLLIN, 0 };
                ::poll(&p, 1, step.ms);
            } else if (step.kind == Step::Reset) {
                const linger abortive { 1, 0 };
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                ::close(fd);
                closed = true;
                break;
            } else {
                break; // Close, below
            }
        }
    }
    if (!closed) {
        // FIN, then wait for the client to close its side, so that "answered" means the client has
        // seen the end.
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (waitReadable(fd, drainMs) && ::recv(fd, buffer, sizeof buffer, 0) > 0) { }
        ::close(fd);
    }
    ++m_answered;
}
