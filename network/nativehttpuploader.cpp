#include "nativehttpuploader.h"

#include "networklog.h"
#include "uploadtimer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

const char Boundary[] = "----NativeUploaderBoundary12345";
const int ChunkSize = 65536;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A descriptor that poll() sees readable once it was raised; -1 when none could be made (a wait
// then notices the event at the end of its slice).
int makeEventFd()
{
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void raiseEventFd(int fd)
{
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    const ssize_t written = ::write(fd, &one, sizeof one);
    Q_UNUSED(written) // the counter is already raised, or cannot be: both leave it readable or sliced
}

// One name look-up, run on a helper thread of its own. The transfer may stop waiting for it
// (cancel, time-out); the helper then finishes alone, and the last owner frees the answer.
struct Lookup
{
    QMutex mutex;
    bool done = false;
    int status = 0;
    addrinfo *result = nullptr;
    const int doneFd = makeEventFd();

    ~Lookup()
    {
        if (result)
            ::freeaddrinfo(result);
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

std::string_view trimmed(std::string_view text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A header line "name: value" whose name is a token.
bool isHeaderField(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    for (const char c : text.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c))
            && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    return true;
}

// Where a search for a separator of `width` bytes goes on once the bytes up to `end` held none:
// a separator may start in the last width - 1 of them.
size_t resumeAt(size_t from, size_t end, size_t width)
{
    return end - from >= width ? end - (width - 1) : from;
}

} // namespace

// What the object and its pool tasks share; it lives as long as either holds it.
struct NativeHttpUploader::Shared
{
    QMutex mutex;
    NativeHttpUploader *owner = nullptr; // null once the object is destroyed
    std::shared_ptr<Transfer> current; // the transfer neither ended nor cancelled
    int timeoutSeconds = 90;
    Timing timing;

    // Runs f on the owner's thread, unless the owner is gone by then (a destroyed object's posted
    // calls are dropped with it).
    void post(const std::function<void(NativeHttpUploader *)> &f)
    {
        QMutexLocker lock(&mutex);
        if (!owner)
            return;
        NativeHttpUploader *target = owner;
        QMetaObject::invokeMethod(
            target, [target, f]() { f(target); }, Qt::QueuedConnection);
    }
};

// One transfer. Only its pool task runs it; cancel() may come from any thread.
struct NativeHttpUploader::Transfer
{
    enum Wait { Ready, Idle, Cancelled, TimedOut, Failed };

    Transfer(quint64 id, int timeoutMs, const Timing &timing)
        : uploadId(id)
        , timeoutMs(timeoutMs)
        , timing(timing)
    {
    }
    ~Transfer()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    UploadResult run(Shared &shared, const QString &url, const QString &filePath, const QString &fileField,
                     const QMap<QString, QString> &fields);
    void cancel();

    qint64 now() const { return timing.clockMs ? timing.clockMs() : steadyMs(); }
    // How the read of a reply ended: its framing decided (whole or broken), the peer closed, the
    // read failed or timed out, the transfer was cancelled, or the reply passed MaxReplyBytes.
    enum class ReadEnd { Framed, Closed, Failed, TimedOut, Cancelled, TooLong };

    Wait waitFor(int fd, short events, qint64 deadline);
    bool splitUrl(const QString &url, QString &host, int &port, QByteArray &path);
    // The look-up and the connects share one deadline: the attempt's.
    bool resolveHost(const QString &host, int port, addrinfo **found, QString &error, qint64 deadline);
    int connectSocket(const addrinfo *addresses, QString &error, qint64 deadline);
    int awaitConnection(int fd, qint64 deadline);
    bool sendAll(int fd, const char *data, qint64 length);
    // Gives the reply's bytes to reader as they come; firstBytes keeps the first of them for the log.
    ReadEnd receiveResponse(int fd, ReplyReader &reader, std::string &firstBytes);
    void judgeReply(ReplyReader &reader, ReadEnd end, UploadResult &result);
    static void setResetOnClose(int fd, bool reset);
    void closeSocket();

    const quint64 uploadId;
    const int timeoutMs;
    const Timing timing;
    std::atomic<bool> cancelled { false };
    const int wakeFd = makeEventFd(); // raised by cancel(): every wait ends at once
    QMutex socketMutex;
    int socketFd = -1; // guarded by socketMutex
    qint64 lastProgressMs = 0; // when the socket last took a byte (task only)
    int waitError = 0; // errno of a failed wait (task only)
};

NativeHttpUploader::NativeHttpUploader(QObject *parent)
    : QObject(parent)
    , shared(std::make_shared<Shared>())
{
    qRegisterMetaType<NativeHttpUploader::UploadResult>();
    shared->owner = this;
}

NativeHttpUploader::~NativeHttpUploader()
{
    std::shared_ptr<Transfer> transfer;
    {
        QMutexLocker lock(&shared->mutex);
        shared->owner = nullptr;
        transfer = std::move(shared->current);
        shared->current.reset();
    }
    // The task ends on its own soon after; it holds what it still uses.
    if (transfer)
        transfer->cancel();
}

QByteArray NativeHttpUploader::buildPreamble(const QString &fileField, const QMap<QString, QString> &fields)
{
    QByteArray preamble;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        preamble += "--";
        preamble += Boundary;
        preamble += "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8() + "\"\r\n\r\n";
        preamble += it.value().toUtf8() + "\r\n";
    }
    preamble += "--";
    preamble += Boundary;
    preamble += "\r\nContent-Disposition: form-data; name=\"" + fileField.toUtf8()
        + "\"; filename=\"pupil_video.avi\"\r\nContent-Type: video/mpeg\r\n\r\n";
    return preamble;
}

QByteArray NativeHttpUploader::closing()
{
    return QByteArray("\r\n--") + Boundary + "--\r\n";
}

void NativeHttpUploader::uploadFileAsync(const QString &url, const QString &filePath,
                                         const QString &fileField, const QMap<QString, QString> &fields,
                                         quint64 uploadId)
{
    std::shared_ptr<Transfer> transfer;
    bool busy = false;
    {
        QMutexLocker lock(&shared->mutex);
        if (shared->current) {
            busy = true;
        } else if (QFileInfo(filePath).isFile()) {
            transfer = std::make_shared<Transfer>(uploadId, qMax(1, shared->timeoutSeconds) * 1000,
                                                  shared->timing);
            shared->current = transfer;
        }
    }
    if (busy) {
        qCWarning(lcNetwork) << "[NativeUploader] Upload already in progress";
        emit uploadFailed(QStringLiteral("Upload already in progress"), uploadId);
        return;
    }
    if (!transfer) {
        qCWarning(lcNetwork) << "[NativeUploader] File not found:" << filePath;
        emit uploadFailed(QStringLiteral("File not found"), uploadId);
        return;
    }
    const std::shared_ptr<Shared> state = shared;
    QThreadPool::globalInstance()->start([state, transfer, url, filePath, fileField, fields]() {
        const UploadResult result = transfer->run(*state, url, filePath, fileField, fields);
        {
            QMutexLocker lock(&state->mutex);
            if (state->current == transfer)
                state->current.reset();
        }
        const quint64 id = transfer->uploadId;
        state->post([result, id](NativeHttpUploader *uploader) {
            if (result.success)
                emit uploader->uploadFinished(result, id);
            else
                emit uploader->uploadFailed(result.error, id);
        });
    });
}

void NativeHttpUploader::cancel()
{
    std::shared_ptr<Transfer> transfer;
    {
        QMutexLocker lock(&shared->mutex);
        transfer = std::move(shared->current);
        shared->current.reset();
    }
    if (transfer)
        transfer->cancel();
}

void NativeHttpUploader::setTimeoutSeconds(int seconds)
{
    QMutexLocker lock(&shared->mutex);
    shared->timeoutSeconds = seconds;
}

void NativeHttpUploader::setTiming(const Timing &timing)
{
    QMutexLocker lock(&shared->mutex);
    shared->timing = timing;
}

bool NativeHttpUploader::isBusy() const
{
    QMutexLocker lock(&shared->mutex);
    return shared->current != nullptr;
}

void NativeHttpUploader::Transfer::cancel()
{
    cancelled = true;
    raiseEventFd(wakeFd);
    QMutexLocker lock(&socketMutex);
    if (socketFd >= 0) {
        qCDebug(lcNetwork) << "[NativeUploader] Cancelling upload, closing socket";
        // Only the task closes the descriptor, so its number cannot be reused under it. The FIN
        // this queues waits behind the request's bytes, which that close drops with a reset.
        ::shutdown(socketFd, SHUT_RDWR);
    }
}

NativeHttpUploader::UploadResult NativeHttpUploader::Transfer::run(Shared &shared, const QString &url,
                                                                   const QString &filePath,
                                                                   const QString &fileField,
                                                                   const QMap<QString, QString> &fields)
{
    UploadResult result;
    QElapsedTimer total;
    total.start();
    qCDebug(lcNetwork) << "[NativeUploader] Starting upload to:" << url;
    qCDebug(lcNetwork) << "[NativeUploader] File:" << filePath;

    QString host;
    QByteArray path;
    int port = 80;
    if (!splitUrl(url, host, port, path)) {
        result.error = QStringLiteral("Invalid URL");
        return result;
    }
    qCDebug(lcNetwork) << "[NativeUploader] Host:" << host << "Port:" << port << "Path:" << path.constData();

    // One deadline for the name look-up and the connects to every address of the host.
    const qint64 connectDeadline = now() + timeoutMs;
    addrinfo *found = nullptr;
    if (!resolveHost(host, port, &found, result.error, connectDeadline))
        return result;
    std::unique_ptr<addrinfo, void (*)(addrinfo *)> addresses(found, [](addrinfo *a) { ::freeaddrinfo(a); });

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Failed to open file");
        return result;
    }
    const qint64 fileSize = file.size();
    qCDebug(lcNetwork) << "[NativeUploader] File size:" << fileSize << "bytes";

    const QByteArray preamble = buildPreamble(fileField, fields);
    const QByteArray tail = closing();
    QByteArray header = "POST " + path + " HTTP/1.1\r\nHost: " + host.toUtf8();
    if (port != 80)
        header += ':' + QByteArray::number(port);
    header += "\r\nContent-Type: multipart/form-data; boundary=";
    header += Boundary;
    header += "\r\nContent-Length: " + QByteArray::number(fileSize + preamble.size() + tail.size());
    header += "\r\nConnection: close\r\nUser-Agent: NativeUploader/1.0\r\n\r\n";

    const int fd = connectSocket(addresses.get(), result.error, connectDeadline);
    addresses.reset();
    if (fd < 0)
        return result;
    lastProgressMs = now();
    qCDebug(lcNetwork) << "[NativeUploader] Connected in" << total.elapsed() << "ms";

    auto transfer = [&]() {
        if (!sendAll(fd, header.constData(), header.size())) {
            result.error = QStringLiteral("Failed to send HTTP header");
            return;
        }
        if (!sendAll(fd, preamble.constData(), preamble.size())) {
            result.error = QStringLiteral("Failed to send body start");
            return;
        }
        UploadTimer::instance().mark(UploadTimer::RequestSend,
                                     QStringLiteral("Native socket POST %1").arg(url));

        QElapsedTimer fileTimer;
        fileTimer.start();
        qint64 sent = 0;
        int lastPercent = -1;
        QByteArray buffer(ChunkSize, Qt::Uninitialized);
        while (sent < fileSize) {
            if (cancelled) {
                result.error = QStringLiteral("Upload cancelled");
                return;
            }
            const qint64 n = file.read(buffer.data(), qMin<qint64>(ChunkSize, fileSize - sent));
            if (n <= 0) {
                // The file shrank: what was announced can no longer be sent.
                result.error = QStringLiteral("Failed to read file");
                return;
            }
            if (!sendAll(fd, buffer.constData(), n)) {
                result.error = QStringLiteral("Failed to send file data");
                return;
            }
            sent += n;
            const int percent = int(sent * 100 / fileSize);
            if (percent != lastPercent) {
                UploadTimer::instance().logProgress(sent, fileSize);
                const quint64 id = uploadId;
                shared.post([sent, fileSize, id](NativeHttpUploader *uploader) {
                    emit uploader->uploadProgress(sent, fileSize, id);
                });
                lastPercent = percent;
            }
        }
        result.uploadTimeMs = fileTimer.elapsed();
        if (result.uploadTimeMs >= 1)
            result.speedKBps = (double(fileSize) / 1024.0) / (double(result.uploadTimeMs) / 1000.0);
        qCDebug(lcNetwork) << "[NativeUploader] File data sent in" << result.uploadTimeMs << "ms"
                           << "Speed:" << result.speedKBps << "KB/s";
        UploadTimer::instance().mark(
            UploadTimer::UploadComplete,
            QStringLiteral("All %1 KB sent via native socket").arg(double(fileSize) / 1024.0, 0, 'f', 2));

        if (!sendAll(fd, tail.constData(), tail.size())) {
            result.error = QStringLiteral("Failed to send body end");
            return;
        }
        qCDebug(lcNetwork) << "[NativeUploader] Waiting for response...";
        ReplyReader reader;
        std::string firstBytes;
        const ReadEnd end = receiveResponse(fd, reader, firstBytes);
        UploadTimer::instance().mark(UploadTimer::ResponseReceived,
                                     QStringLiteral("Native socket response received"));
        if (reader.received() == 0) {
            result.error = QStringLiteral("No response from server");
            return;
        }
        qCDebug(lcNetwork) << "[NativeUploader] Response received:"
                           << QString::fromUtf8(firstBytes.data(), int(firstBytes.size()));
        judgeReply(reader, end, result);
        if (reader.reply().framing == Reply::Complete)
            setResetOnClose(fd, false);
    };
    transfer();

    file.close();
    closeSocket();
    qCDebug(lcNetwork) << "[NativeUploader] Total time:" << total.elapsed() << "ms"
                       << "Success:" << (result.success ? "true" : "false");
    return result;
}

// Only a reply read to the end its framing gives counts; a part of one is never taken for it.
void NativeHttpUploader::Transfer::judgeReply(ReplyReader &reader, ReadEnd end, UploadResult &result)
{
    if (end == ReadEnd::TooLong) {
        qCWarning(lcNetwork) << "[NativeUploader] Reply longer than" << MaxReplyBytes << "bytes, refused";
        result.error = QStringLiteral("Incomplete response from server");
        return;
    }
    if (end == ReadEnd::Closed)
        reader.close();
    const Reply &reply = reader.reply();
    if (reply.framing == Reply::Invalid) {
        qCWarning(lcNetwork) << "[NativeUploader] Reply with broken framing refused";
        result.error = QStringLiteral("Invalid response from server");
        return;
    }
    if (reply.framing == Reply::Partial) {
        const char *why = end == ReadEnd::Closed ? "closed"
            : end == ReadEnd::TimedOut           ? "timed out"
            : end == ReadEnd::Cancelled          ? "cancelled"
                                                 : "failed";
        qCWarning(lcNetwork) << "[NativeUploader] Reply cut short: connection" << why << "after"
                             << reader.received() << "bytes";
        result.error = QStringLiteral("Incomplete response from server");
        return;
    }
    result.httpStatus = reply.status;
    const std::string_view body = trimmed(reply.body);
    result.response = QString::fromUtf8(body.data(), int(body.size()));
    result.success = result.httpStatus == 200;
    if (!result.success)
        result.error
            = result.response.isEmpty() ? QStringLiteral("HTTP %1").arg(result.httpStatus) : result.response;
}

NativeHttpUploader::Transfer::Wait NativeHttpUploader::Transfer::waitFor(int fd, short events,
                                                                         qint64 deadline)
{
    for (;;) {
        if (cancelled)
            return Cancelled;
        const qint64 left = deadline - now();
        if (left <= 0)
            return TimedOut;
        pollfd fds[2] = { { fd, events, 0 }, { wakeFd, POLLIN, 0 } };
        const int n = ::poll(fds, 2, int(qMin<qint64>(left, qMax(1, timing.waitSliceMs))));
        if (n < 0) {
            if (errno == EINTR)
                continue; // a signal: the same deadline
            waitError = errno;
            return Failed;
        }
        if (cancelled)
            return Cancelled;
        return fds[0].revents ? Ready : Idle;
    }
}

bool NativeHttpUploader::Transfer::splitUrl(const QString &url, QString &host, int &port, QByteArray &path)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    host = parsed.host(QUrl::FullyDecoded);
    port = parsed.port(80);
    // The request line carries the path as the URL encodes it (controls, blanks and non-ASCII as
    // %XX): decoded, a "%0D%0A" would end the line and start a header of the URL's choosing.
    path = parsed.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    return !host.isEmpty();
}

bool NativeHttpUploader::Transfer::resolveHost(const QString &host, int port, addrinfo **found,
                                               QString &error, qint64 deadline)
{
    const auto lookup = std::make_shared<Lookup>();
    const LookupFunction function = timing.lookup
        ? timing.lookup
        : LookupFunction([](const char *name, const char *service, const addrinfo *hints, addrinfo **result) {
              return ::getaddrinfo(name, service, hints, result);
          });
    const std::string name = host.toStdString();
    const std::string service = std::to_string(port);
    bool started = true;
    try {
        std::thread([lookup, function, name, service]() {
            addrinfo hints;
            std::memset(&hints, 0, sizeof hints);
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *result = nullptr;
            const int status = function(name.c_str(), service.c_str(), &hints, &result);
            QMutexLocker lock(&lookup->mutex);
            lookup->status = status;
            lookup->result = result;
            lookup->done = true;
            raiseEventFd(lookup->doneFd);
        }).detach();
    } catch (const std::system_error &) {
        started = false;
    }

    while (started) {
        {
            QMutexLocker lock(&lookup->mutex);
            if (lookup->done) {
                if (lookup->status != 0 || !lookup->result)
                    break;
                *found = lookup->result;
                lookup->result = nullptr;
                return true;
            }
        }
        const Wait wait = waitFor(lookup->doneFd, POLLIN, deadline);
        if (wait == Cancelled) {
            error = QStringLiteral("Upload cancelled");
            return false;
        }
        if (wait == TimedOut || wait == Failed)
            break;
    }
    qCWarning(lcNetwork) << "[NativeUploader] Failed to resolve host:" << host;
    error = QStringLiteral("Failed to resolve hostname");
    return false;
}

int NativeHttpUploader::Transfer::connectSocket(const addrinfo *addresses, QString &error, qint64 deadline)
{
    int left = 0;
    for (const addrinfo *a = addresses; a; a = a->ai_next)
        ++left;
    for (const addrinfo *a = addresses; a; a = a->ai_next, --left) {
        if (cancelled) {
            error = QStringLiteral("Upload cancelled");
            return -1;
        }
        // Each address gets an equal share of the time left, so that a silent first address leaves
        // the next ones a chance within the attempt's deadline.
        const qint64 start = now();
        if (start >= deadline) {
            error = QStringLiteral("Failed to connect: %1").arg(systemError(ETIMEDOUT));
            return -1;
        }
        const qint64 addressDeadline = left > 1 ? start + (deadline - start) / left : deadline;
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = QStringLiteral("Failed to create socket: %1").arg(systemError(errno));
            continue;
        }
        const int one = 1;
        const int sendBuffer = 262144;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        // Until the whole reply is read, a close (by the task, or the kernel's at the process's end)
        // resets the connection: what the kernel still holds of the request is dropped, never
        // delivered to a server that reads on after the attempt was given up.
        setResetOnClose(fd, true);
        {
            QMutexLocker lock(&socketMutex);
            socketFd = fd;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS || err == EINTR)
                err = awaitConnection(fd, addressDeadline);
        }
        if (err == 0)
            return fd;
        closeSocket();
        if (err == ECANCELED || cancelled) {
            error = QStringLiteral("Upload cancelled");
            return -1;
        }
        error = QStringLiteral("Failed to connect: %1").arg(systemError(err));
    }
    return -1;
}

// The result of a connect() in progress: 0, or the error that ended it.
int NativeHttpUploader::Transfer::awaitConnection(int fd, qint64 deadline)
{
    for (;;) {
        switch (waitFor(fd, POLLOUT, deadline)) {
        case Ready: {
            int err = 0;
            socklen_t length = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
                err = errno;
            return err;
        }
        case Idle:
            break;
        case Cancelled:
            return ECANCELED;
        case TimedOut:
            return ETIMEDOUT;
        case Failed:
            return waitError;
        }
    }
}

bool NativeHttpUploader::Transfer::sendAll(int fd, const char *data, qint64 length)
{
    qint64 position = 0;
    int err = 0;
    while (position < length) {
        if (cancelled)
            return false;
        // MSG_NOSIGNAL: a peer that closed early must not end the process with SIGPIPE.
        const ssize_t n = ::send(fd, data + position, size_t(length - position), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            position += n;
            lastProgressMs = now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // One deadline from the last byte the socket took, whatever woke the wait since.
            const Wait wait = waitFor(fd, POLLOUT, lastProgressMs + timeoutMs);
            if (wait == Ready || wait == Idle)
                continue;
            if (wait == Cancelled)
                return false;
            err = wait == TimedOut ? ETIMEDOUT : waitError;
            break;
        }
        err = n < 0 ? errno : EIO;
        break;
    }
    if (position >= length)
        return true;
    if (cancelled)
        return false;
    qCWarning(lcNetwork) << "[NativeUploader] Send error:" << systemError(err);
    return false;
}

// Reads until the reply's framing is decided, the peer closes, or the read ends otherwise. One
// byte beyond MaxReplyBytes tells a reply of exactly that size from a longer one.
NativeHttpUploader::Transfer::ReadEnd
NativeHttpUploader::Transfer::receiveResponse(int fd, ReplyReader &reader, std::string &firstBytes)
{
    const size_t logged = 200;
    std::string buffer(ChunkSize, '\0');
    qint64 lastByteMs = now();
    for (;;) {
        if (cancelled)
            return ReadEnd::Cancelled;
        const size_t room = qMin(buffer.size(), size_t(MaxReplyBytes) + 1 - reader.received());
        const ssize_t n = ::recv(fd, &buffer[0], room, MSG_DONTWAIT);
        if (n == 0)
            return ReadEnd::Closed;
        if (n > 0) {
            if (firstBytes.size() < logged)
                firstBytes.append(buffer.data(), qMin(size_t(n), logged - firstBytes.size()));
            reader.feed(buffer.data(), size_t(n));
            lastByteMs = now();
            if (reader.tooLong())
                return ReadEnd::TooLong;
            if (reader.reply().framing != Reply::Partial)
                return ReadEnd::Framed;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return ReadEnd::Failed;
        // Nothing for the time-out since the last byte ends the read.
        const Wait wait = waitFor(fd, POLLIN, lastByteMs + timeoutMs);
        if (wait == Ready || wait == Idle)
            continue;
        return wait == Cancelled ? ReadEnd::Cancelled
            : wait == TimedOut   ? ReadEnd::TimedOut
                                 : ReadEnd::Failed;
    }
}

void NativeHttpUploader::Transfer::setResetOnClose(int fd, bool reset)
{
    // A zero linger time: the last close sends a reset and drops the connection's queue.
    const linger option { reset ? 1 : 0, 0 };
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0)
        qCWarning(lcNetwork) << "[NativeUploader] Cannot set how the connection closes:"
                             << systemError(errno);
}

void NativeHttpUploader::Transfer::closeSocket()
{
    QMutexLocker lock(&socketMutex);
    if (socketFd >= 0) {
        ::close(socketFd);
        socketFd = -1;
    }
}

int NativeHttpUploader::parseStatusCode(const std::string &reply)
{
    if (reply.compare(0, 5, "HTTP/") != 0)
        return 0;
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || blank + 1 >= reply.size())
        return 0;
    size_t i = blank + 1;
    if (!std::isdigit(static_cast<unsigned char>(reply[i])))
        return 0;
    long long value = 0;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])) && value < 100000) {
        value = value * 10 + (reply[i] - '0');
        ++i;
    }
    return int(value);
}

std::string NativeHttpUploader::extractBody(const std::string &reply)
{
    const size_t split = reply.find("\r\n\r\n");
    const std::string_view all(reply);
    return std::string(trimmed(split == std::string::npos ? all : all.substr(split + 4)));
}

NativeHttpUploader::Reply NativeHttpUploader::parseReply(const std::string &bytes, bool closed)
{
    ReplyReader reader(std::numeric_limits<size_t>::max());
    reader.feed(bytes.data(), bytes.size());
    if (closed)
        reader.close();
    return reader.reply();
}

NativeHttpUploader::ReplyReader::ReplyReader(size_t maxBytes)
    : maxBytes(maxBytes)
{
}

void NativeHttpUploader::ReplyReader::feed(const char *data, size_t size)
{
    if (overflow || stage == Done || size == 0)
        return;
    if (size > maxBytes - total) {
        total = size > std::numeric_limits<size_t>::max() - total ? std::numeric_limits<size_t>::max()
                                                                  : total + size;
        overflow = true;
        buffer = std::string();
        body = std::string();
        return;
    }
    total += size;
    buffer.append(data, size);
    advance();
    // What has been taken goes; the element still being read stays.
    if (pos > 0) {
        buffer.erase(0, pos);
        scan -= pos;
        pos = 0;
    }
}

// Takes what the bytes in the buffer decide, element by element, and keeps the element that has
// not ended yet for the next piece.
void NativeHttpUploader::ReplyReader::advance()
{
    for (;;) {
        const size_t avail = buffer.size() - pos;
        switch (stage) {
        case Start:
            // A status line, or no HTTP at all (taken whole once the peer has closed).
            if (avail < 5)
                return;
            stage = buffer.compare(pos, 5, "HTTP/") == 0 ? Head : NotHttp;
            scan = pos;
            break;
        case NotHttp:
            return;
        case Head: {
            const size_t end = buffer.find("\r\n\r\n", scan);
            if (end == std::string::npos) {
                scan = resumeAt(pos, buffer.size(), 4);
                return;
            }
            finalHead(end);
            break;
        }
        case Length: {
            const size_t take = size_t(std::min<std::uint64_t>(left, avail));
            body.append(buffer, pos, take);
            pos += take;
            left -= take;
            if (left > 0)
                return;
            decide(Reply::Complete);
            return;
        }
        case UntilClose:
            body.append(buffer, pos, avail);
            pos += avail;
            return;
        case ChunkSize: {
            // chunk-size [; extension] CR LF
            const size_t lineEnd = buffer.find("\r\n", scan);
            if (lineEnd == std::string::npos) {
                scan = resumeAt(pos, buffer.size(), 2);
                return;
            }
            std::uint64_t size = 0;
            size_t i = pos;
            for (; i < lineEnd && std::isxdigit(static_cast<unsigned char>(buffer[i])); ++i) {
                if (i - pos >= 15) {
                    invalid(); // larger than any reply we take
                    return;
                }
                const char c = char(std::tolower(static_cast<unsigned char>(buffer[i])));
                size = size * 16 + std::uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
            }
            if (i == pos) {
                invalid();
                return;
            }
            while (i < lineEnd && (buffer[i] == ' ' || buffer[i] == '\t'))
                ++i;
            if ((i < lineEnd && buffer[i] != ';') || buffer.find_first_of("\r\n", i) < lineEnd) {
                invalid(); // no extension, or a bare CR or LF in it
                return;
            }
            pos = lineEnd + 2;
            scan = pos;
            left = size;
            stage = size == 0 ? Trailer : ChunkData;
            break;
        }
        case ChunkData: {
            const size_t take = size_t(std::min<std::uint64_t>(left, avail));
            body.append(buffer, pos, take);
            pos += take;
            left -= take;
            if (left > 0)
                return;
            stage = ChunkEnd;
            break;
        }
        case ChunkEnd:
            if (avail < 2)
                return;
            if (buffer.compare(pos, 2, "\r\n") != 0) {
                invalid();
                return;
            }
            pos += 2;
            scan = pos;
            stage = ChunkSize;
            break;
        case Trailer: {
            // Trailer fields (not used) up to an empty line.
            const size_t end = buffer.find("\r\n", scan);
            if (end == std::string::npos) {
                scan = resumeAt(pos, buffer.size(), 2);
                return;
            }
            if (end == pos) {
                decide(Reply::Complete);
                return;
            }
            pos = end + 2;
            scan = pos;
            break;
        }
        case Done:
            return;
        }
    }
}

// The header that ends at headEnd (its blank line): an interim reply is skipped; the final one
// says how its body is framed.
void NativeHttpUploader::ReplyReader::finalHead(size_t headEnd)
{
    const std::string head = buffer.substr(pos, headEnd + 2 - pos); // each line with its CR LF
    const int status = parseStatusCode(head);
    pos = headEnd + 4;
    scan = pos;
    if (status >= 100 && status < 200) {
        stage = Start; // an interim reply: the final one follows
        return;
    }
    result.status = status;

    bool hasLength = false;
    std::uint64_t length = 0;
    std::string codings;
    for (size_t line = head.find("\r\n") + 2; line < head.size();) {
        const size_t lineEnd = head.find("\r\n", line);
        const std::string_view field = std::string_view(head).substr(line, lineEnd - line);
        line = lineEnd + 2;
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = lowered(trimmed(field.substr(0, colon)));
        const std::string_view value = trimmed(field.substr(colon + 1));
        if (name == "content-length") {
            if (value.empty() || value.size() > 18
                || value.find_first_not_of("0123456789") != std::string_view::npos) {
                invalid();
                return;
            }
            const std::uint64_t v = std::stoull(std::string(value));
            if (hasLength && v != length) {
                invalid();
                return;
            }
            hasLength = true;
            length = v;
        } else if (name == "transfer-encoding") {
            codings += (codings.empty() ? "" : ",") + lowered(value);
        }
    }
    if (status == 204 || status == 304) {
        decide(Reply::Complete); // no body, whatever the header says
        return;
    }
    if (!codings.empty()) {
        // Only chunked is understood: any other coding would be left in the body.
        std::string only;
        for (size_t i = 0; i <= codings.size();) {
            const size_t comma = std::min(codings.find(',', i), codings.size());
            const std::string_view coding = trimmed(std::string_view(codings).substr(i, comma - i));
            if (!coding.empty()) {
                if (!only.empty()) {
                    invalid();
                    return;
                }
                only = std::string(coding);
            }
            i = comma + 1;
        }
        if (only != "chunked") {
            invalid();
            return;
        }
        stage = ChunkSize;
        return;
    }
    if (hasLength) {
        left = length;
        stage = Length;
        return;
    }
    stage = UntilClose; // the body ends with the connection
}

void NativeHttpUploader::ReplyReader::close()
{
    if (overflow || stage == Done)
        return;
    const std::string_view rest = std::string_view(buffer).substr(pos);
    switch (stage) {
    case Start:
    case NotHttp: {
        // What is no HTTP at all is taken whole, its body after a blank line if it has one.
        if (rest.empty()) {
            decide(Reply::Partial);
            return;
        }
        const size_t split = rest.find("\r\n\r\n");
        body = std::string(split == std::string_view::npos ? rest : rest.substr(split + 4));
        decide(Reply::Complete);
        return;
    }
    case Head: {
        // A header that ended before its blank line, with nothing but header fields after the
        // status line (the last one perhaps cut inside its value), is a reply cut short. Only a
        // line that is no header field, a body sent without the blank line, makes the header its
        // own body.
        bool cutShort = true;
        size_t line = rest.find("\r\n");
        while (cutShort && line != std::string_view::npos) {
            const size_t lineEnd = rest.find("\r\n", line + 2);
            const std::string_view field = lineEnd == std::string_view::npos
                ? rest.substr(line + 2)
                : rest.substr(line + 2, lineEnd - line - 2);
            cutShort = field.empty() || isHeaderField(field);
            line = lineEnd;
        }
        if (cutShort) {
            decide(Reply::Partial);
            return;
        }
        result.status = parseStatusCode(std::string(rest));
        body = std::string(rest);
        decide(Reply::Complete);
        return;
    }
    case UntilClose:
    case Trailer:
        // The body ends with the connection; after the last chunk, the trailer may end with it.
        decide(Reply::Complete);
        return;
    case Length:
    case ChunkSize:
    case ChunkData:
    case ChunkEnd:
    case Done:
        decide(Reply::Partial);
        return;
    }
}

void NativeHttpUploader::ReplyReader::decide(Reply::Framing framing)
{
    result.framing = framing;
    if (framing == Reply::Complete)
        result.body = std::move(body);
    body = std::string();
    buffer = std::string();
    pos = 0;
    scan = 0;
    stage = Done;
}

void NativeHttpUploader::ReplyReader::invalid()
{
    decide(Reply::Invalid);
}
