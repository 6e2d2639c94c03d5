/*
 * A loopback HTTP server runs on its own thread and plays scripted answers. The constructor opens
 * two eventfds and a listener on a port the kernel picks, then starts serve(). serve() accepts one
 * connection at a time. serveConnection() reads the request through readRequest(), plays the steps
 * of the chosen answer, and sends FIN and drains unless the answer reset the connection. It then
 * records the Connection. Counters are atomics, while headers and connections are guarded by
 * m_mutex. The destructor sets m_stop and raises m_wake, so that every poll returns, then joins
 * the thread.
 */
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
    // Any status but 200 gets the reason phrase "Status". For example, reply(404, "x") yields
    // "HTTP/1.1 404 Status\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    out += headers;
    // -2 leaves the header out; any other negative length uses the body's size. A positive length
    // different from the body's size lets an answer announce more or fewer bytes than it sends.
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
        // Chunk sizes are in hexadecimal; for example, a 26-byte piece gives "1a\r\n".
        out += QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    }
    return out + "0\r\n\r\n";
}

RawHttpPeer::RawHttpPeer(const std::vector<Answer> &answers, int receiveBuffer)
    : m_answers(answers)
    , m_used(answers.size(), false)
{
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_readOn = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so bind() takes a free port that getsockname()
    // then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure the constructor returns with m_port 0 and no thread, so isValid() is false.
    // The destructor still closes whichever descriptors opened.
    if (m_wake < 0 || m_readOn < 0 || m_listener < 0
        || (receiveBuffer > 0
            && ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RawHttpPeer::~RawHttpPeer()
{
    // m_stop is set before the write, so a poll woken by it already sees the stop.
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        // m_wake is never read, so it stays readable, and every later poll on it returns at once.
        const ssize_t written = ::write(m_wake, &one, sizeof one);
        Q_UNUSED(written)
    }
    // The thread is joined before the descriptors close, so it never polls a closed descriptor.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_readOn >= 0)
        ::close(m_readOn);
}

QByteArray RawHttpPeer::requestHeader(int n) const
{
    QMutexLocker lock(&m_mutex);
    return m_headers.value(n);
}

std::vector<RawHttpPeer::Connection> RawHttpPeer::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void RawHttpPeer::readOn()
{
    const std::uint64_t one = 1;
    // eventfd adds up writes made before a hold, and the hold's read takes the whole count. Two
    // calls before one hold therefore release only that one hold.
    const ssize_t written = ::write(m_readOn, &one, sizeof one);
    Q_UNUSED(written)
}

bool RawHttpPeer::waitReadable(int fd, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The time left is recomputed each round, so EINTR or a wake without data never extends
        // the total wait.
        const qint64 left = timeoutMs - timer.elapsed();
        if (m_stop || left <= 0)
            return false;
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        const int n = ::poll(fds, 2, int(left));
        if (n < 0 && errno != EINTR)
            return false;
        if (m_stop)
            return false;
        // Any event on fd counts as readable, including hang-up or error, so that the next recv()
        // reports a close or reset.
        if (n > 0 && fds[0].revents)
            return true;
    }
}

void RawHttpPeer::serve()
{
    while (!m_stop) {
        // After an hour without a connection, the loop only checks m_stop again.
        if (!waitReadable(m_listener, 3600 * 1000))
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The next accept waits for this connection to finish, so other clients queue in the
        // backlog of 8.
        serveConnection(fd);
    }
}

ssize_t RawHttpPeer::receive(int fd, char *buffer, size_t size, Connection &seen, int flags) const
{
    ssize_t n = -1;
    do {
        n = ::recv(fd, buffer, size, flags);
    } while (n < 0 && errno == EINTR);
    // recv() returning 0 means the client sent FIN; ECONNRESET means a reset. A peek records these
    // as well.
    if (n == 0)
        seen.end = Connection::Closed;
    else if (n < 0 && errno == ECONNRESET)
        seen.end = Connection::Reset;
    return n;
}

bool RawHttpPeer::readRequest(int fd, QByteArray &header, const Answer *&answer, Connection &seen)
{
    char buffer[65536];
    // The header is taken up to its blank line and not a byte further (the bytes are looked at
    // before they are taken), so that the body is counted, and held, from its first byte.
    for (bool ended = false; !ended;) {
        if (!waitReadable(fd, requestMs))
            return false;
        const ssize_t n = receive(fd, buffer, sizeof buffer, seen, MSG_PEEK);
        if (n <= 0)
            return false;
        // The last three header bytes are joined with the peeked data, so a blank line split
        // across reads is still found. For example, if the header ends "\r\n\r" and the peek gives
        // "\nBODY", end is 0 and take = 0+4-3 = 1.
        const int kept = qMin(3, header.size());
        const int end = (header.right(kept) + QByteArray(buffer, int(n))).indexOf("\r\n\r\n");
        ended = end >= 0;
        const ssize_t take = ended ? end + 4 - kept : n;
        // recv() may return fewer bytes than asked, so the taking repeats until all of take is in.
        for (ssize_t taken = 0; taken < take;) {
            const ssize_t got = receive(fd, buffer, size_t(take - taken), seen);
            if (got <= 0)
                return false;
            header.append(buffer, int(got));
            taken += got;
        }
    }
    qint64 length = 0;
    // The name is matched in any case and the last such line wins. When the header is absent, the
    // length stays 0 and no body is read. mid(15) skips "content-length:", and trimmed() drops the
    // "\r".
    for (const QByteArray &line : header.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    seen.announced = length;
    // The path is the request line's second word, without its query; for example, "POST /up?x=1
    // HTTP/1.1" gives "/up".
    const QList<QByteArray> words = header.left(header.indexOf("\r\n")).split(' ');
    QByteArray path = words.value(1);
    path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
    answer = answerFor(path);
    // This is a local copy, set to -1 once used, so each request holds at most once.
    qint64 holdAt = answer ? answer->holdAt : -1;

    // The body is read and dropped: an upload may be large.
    while (seen.bodyBytes < length) {
        if (holdAt >= 0 && seen.bodyBytes >= holdAt) {
            holdAt = -1;
            // Read by isHolding() on the test's thread.
            m_holding = true;
            const bool go = waitReadable(m_readOn, requestMs);
            m_holding = false;
            if (!go)
                return false;
            std::uint64_t count = 0;
            // The read clears the eventfd's count, so the next hold waits for a new readOn().
            const ssize_t taken = ::read(m_readOn, &count, sizeof count);
            Q_UNUSED(taken)
        }
        if (!waitReadable(fd, requestMs))
            return false;
        // Each read stops at the body's end, the buffer's size and the hold point. For example,
        // with holdAt 1000 and a length of 5000, the first reads stop at 1000 bytes.
        qint64 room = qMin<qint64>(length - seen.bodyBytes, qint64(sizeof buffer));
        if (holdAt >= 0)
            room = qMin(room, holdAt - seen.bodyBytes);
        const ssize_t n = receive(fd, buffer, size_t(room), seen);
        if (n <= 0)
            return false;
        seen.bodyBytes += n;
    }
    return true;
}

const RawHttpPeer::Answer *RawHttpPeer::answerFor(const QByteArray &path)
{
    // An empty pathEnd matches every path. The first unused match wins, otherwise the last match
    // is used, and the result is null when nothing matches.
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
    Connection seen;
    // seen is captured by reference, so the state it has at the time of the call is recorded.
    const auto record = [&] {
        QMutexLocker lock(&m_mutex);
        m_connections.push_back(seen);
    };
    QByteArray header;
    const Answer *answer = nullptr;
    if (!readRequest(fd, header, answer, seen)) {
        ::close(fd);
        record();
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_headers << header;
    }
    // Counted after its header is stored, so requestHeader(requests() - 1) is already there.
    ++m_requests;

    bool closed = false;
    if (answer) {
        for (const Step &step : answer->steps) {
            if (m_stop)
                break;
            if (step.kind == Step::Send) {
                qint64 sent = 0;
                while (sent < step.bytes.size()) {
                    // MSG_NOSIGNAL turns a send to a closed client into an error instead of
                    // SIGPIPE.
                    const ssize_t n = ::send(fd, step.bytes.constData() + sent,
                                             size_t(step.bytes.size() - sent), MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR)
                        continue;
                    // Only this step's sending ends; later steps still run.
                    if (n <= 0)
                        break; // the client went away
                    sent += n;
                }
            } else if (step.kind == Step::Pause) {
                // m_wake cuts the pause short when the peer stops.
                pollfd p { m_wake, POLLIN, 0 };
                ::poll(&p, 1, step.ms);
            } else if (step.kind == Step::Reset) {
                // With a linger time of 0, close() sends RST and drops any unsent data.
                const linger abortive { 1, 0 };
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                ::close(fd);
                closed = true;
                break;
            } else {
                // Steps after a Close are not played, and the connection ends through the FIN path
                // below.
                break; // Close, below
            }
        }
    }
    if (!closed) {
        // FIN, then wait for the client to close its side, so that "answered" means the client has
        // seen the end.
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        // Bytes are dropped until the client's FIN or reset, drainMs of silence, or a stop.
        while (waitReadable(fd, drainMs) && receive(fd, buffer, sizeof buffer, seen) > 0) { }
        ::close(fd);
    }
    record();
    // Counted after record(), so connections() already holds this connection once answered()
    // rises.
    ++m_answered;
}
