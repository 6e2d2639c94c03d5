#include "nativehttpuploader.h"

#include "networklog.h"
#include "uploadtimer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const char Boundary[] = "----NativeUploaderBoundary12345";
const int ChunkSize = 65536;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

NativeHttpUploader::NativeHttpUploader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<NativeHttpUploader::UploadResult>();
}

NativeHttpUploader::~NativeHttpUploader()
{
    cancel();
    QMutexLocker lock(&taskMutex);
    QElapsedTimer waited;
    waited.start();
    while (taskRunning && waited.elapsed() < 10000)
        taskDone.wait(&taskMutex, 500);
    if (taskRunning)
        qCWarning(lcNetwork) << "[NativeUploader] Transfer still running at destruction";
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
                                         const QString &fileField, const QMap<QString, QString> &fields)
{
    bool expected = false;
    if (!uploading.compare_exchange_strong(expected, true)) {
        qCWarning(lcNetwork) << "[NativeUploader] Upload already in progress";
        emit uploadFailed(QStringLiteral("Upload already in progress"));
        return;
    }
    if (!QFileInfo(filePath).isFile()) {
        uploading = false;
        qCWarning(lcNetwork) << "[NativeUploader] File not found:" << filePath;
        emit uploadFailed(QStringLiteral("File not found"));
        return;
    }
    cancelled = false;
    {
        QMutexLocker lock(&taskMutex);
        taskRunning = true;
    }
    QThreadPool::globalInstance()->start([this, url, filePath, fileField, fields]() {
        const UploadResult result = uploadFile(url, filePath, fileField, fields);
        uploading = false;
        QMetaObject::invokeMethod(
            this,
            [this, result]() {
                if (result.success)
                    emit uploadFinished(result);
                else
                    emit uploadFailed(result.error);
            },
            Qt::QueuedConnection);
        taskEnded();
    });
}

void NativeHttpUploader::taskEnded()
{
    QMutexLocker lock(&taskMutex);
    taskRunning = false;
    taskDone.wakeAll();
}

void NativeHttpUploader::cancel()
{
    cancelled = true;
    QMutexLocker lock(&socketMutex);
    if (socketFd >= 0) {
        qCDebug(lcNetwork) << "[NativeUploader] Cancelling upload, closing socket";
        // Blocked calls return at once; only the worker closes the descriptor, so its number
        // cannot be reused under it.
        ::shutdown(socketFd, SHUT_RDWR);
    }
}

void NativeHttpUploader::setTimeoutSeconds(int seconds)
{
    timeoutSeconds = seconds;
}

NativeHttpUploader::UploadResult NativeHttpUploader::uploadFile(const QString &url, const QString &filePath,
                                                                const QString &fileField,
                                                                const QMap<QString, QString> &fields)
{
    UploadResult result;
    QElapsedTimer total;
    total.start();
    qCDebug(lcNetwork) << "[NativeUploader] Starting upload to:" << url;
    qCDebug(lcNetwork) << "[NativeUploader] File:" << filePath;

    QString host;
    QString path;
    int port = 80;
    if (!splitUrl(url, host, port, path)) {
        result.error = QStringLiteral("Invalid URL");
        return result;
    }
    qCDebug(lcNetwork) << "[NativeUploader] Host:" << host << "Port:" << port << "Path:" << path;

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Failed to open file");
        return result;
    }
    const qint64 fileSize = file.size();
    qCDebug(lcNetwork) << "[NativeUploader] File size:" << fileSize << "bytes";

    const QByteArray preamble = buildPreamble(fileField, fields);
    const QByteArray tail = closing();
    QByteArray header = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: " + host.toUtf8();
    if (port != 80)
        header += ':' + QByteArray::number(port);
    header += "\r\nContent-Type: multipart/form-data; boundary=";
    header += Boundary;
    header += "\r\nContent-Length: " + QByteArray::number(fileSize + preamble.size() + tail.size());
    header += "\r\nConnection: close\r\nUser-Agent: NativeUploader/1.0\r\n\r\n";

    const int fd = connectSocket(host, port, result.error);
    if (fd < 0)
        return result;
    {
        QMutexLocker lock(&socketMutex);
        socketFd = fd;
    }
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
                QMetaObject::invokeMethod(
                    this, [this, sent, fileSize]() { emit uploadProgress(sent, fileSize); },
                    Qt::QueuedConnection);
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
        const std::string reply = receiveResponse(fd);
        UploadTimer::instance().mark(UploadTimer::ResponseReceived,
                                     QStringLiteral("Native socket response received"));
        if (reply.empty()) {
            result.error = QStringLiteral("No response from server");
            return;
        }
        qCDebug(lcNetwork) << "[NativeUploader] Response received:"
                           << QString::fromUtf8(reply.data(), int(qMin<size_t>(reply.size(), 200)));
        result.httpStatus = parseStatusCode(reply);
        const std::string body = extractBody(reply);
        result.response = QString::fromUtf8(body.data(), int(body.size()));
        result.success = result.httpStatus == 200;
        if (!result.success)
            result.error = result.response.isEmpty() ? QStringLiteral("HTTP %1").arg(result.httpStatus)
                                                     : result.response;
    };
    transfer();

    file.close();
    {
        QMutexLocker lock(&socketMutex);
        if (socketFd >= 0) {
            ::close(socketFd);
            socketFd = -1;
        }
    }
    qCDebug(lcNetwork) << "[NativeUploader] Total time:" << total.elapsed() << "ms"
                       << "Success:" << (result.success ? "true" : "false");
    return result;
}

bool NativeHttpUploader::splitUrl(const QString &url, QString &host, int &port, QString &path)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    host = parsed.host(QUrl::FullyDecoded);
    port = parsed.port(80);
    path = parsed.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return !host.isEmpty();
}

int NativeHttpUploader::connectSocket(const QString &host, int port, QString &error)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found) {
        qCWarning(lcNetwork) << "[NativeUploader] Failed to resolve host:" << host;
        error = QStringLiteral("Failed to resolve hostname");
        return -1;
    }

    int fd = -1;
    int lastError = 0;
    for (addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = QStringLiteral("Failed to create socket: %1").arg(systemError(errno));
            continue;
        }
        const int one = 1;
        const int sendBuffer = 262144;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        timeval tv;
        tv.tv_sec = timeoutSeconds.load();
        tv.tv_usec = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        lastError = errno;
        error = QStringLiteral("Failed to connect: %1").arg(systemError(lastError));
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

bool NativeHttpUploader::sendAll(int fd, const char *data, qint64 length)
{
    qint64 position = 0;
    while (position < length) {
        if (cancelled)
            return false;
        // MSG_NOSIGNAL: a peer that closed early must not end the process with SIGPIPE.
        const ssize_t n = ::send(fd, data + position, size_t(length - position), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcNetwork) << "[NativeUploader] Send error:" << systemError(errno);
            return false;
        }
        position += n;
    }
    return true;
}

std::string NativeHttpUploader::receiveResponse(int fd)
{
    return recvAll(fd, [this]() { return cancelled.load(); });
}

std::string NativeHttpUploader::recvAll(int fd, const std::function<bool()> &stop)
{
    std::string reply;
    char buffer[4096];
    while (reply.size() < size_t(MaxReplyBytes)) {
        if (stop && stop())
            break;
        const size_t room = qMin(sizeof buffer, size_t(MaxReplyBytes) - reply.size());
        const ssize_t n = ::recv(fd, buffer, room, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        reply.append(buffer, size_t(n));
    }
    return reply;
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
    const std::string body = split == std::string::npos ? reply : reply.substr(split + 4);
    const char *blanks = " \t\r\n";
    const size_t first = body.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = body.find_last_not_of(blanks);
    return body.substr(first, last - first + 1);
}
