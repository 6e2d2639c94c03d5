#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

// A loopback HTTP peer that answers as a broken or hostile server does, byte for byte: it reads
// each request whole (its header and the body its Content-Length announces), then plays the steps
// of an answer: bytes sent, a pause, a close (FIN) or a reset (RST, by SO_LINGER 0). One
// connection at a time, on a thread of its own; everything it started ends with it.
//
//     RawHttpPeer peer({ RawHttpPeer::answer({ RawHttpPeer::send("HTTP/1.1 200 OK\r\n..."),
//                                               RawHttpPeer::reset() }) });
//     uploader.uploadFileAsync(peer.url(), ...);
class RawHttpPeer
{
public:
    struct Step
    {
        enum Kind { Send, Pause, Close, Reset };
        Kind kind = Send;
        QByteArray bytes;
        int ms = 0;
    };
    struct Answer
    {
        QByteArray pathEnd; // the requests it is for: paths ending so; empty: any
        std::vector<Step> steps;
    };

    static Step send(const QByteArray &bytes) { return { Step::Send, bytes, 0 }; }
    static Step pause(int ms) { return { Step::Pause, QByteArray(), ms }; }
    // FIN once everything is sent; the answer ends when the client has closed its side too.
    static Step close() { return { Step::Close, QByteArray(), 0 }; }
    // RST at once, whatever the client has not read yet.
    static Step reset() { return { Step::Reset, QByteArray(), 0 }; }
    static Answer answer(const std::vector<Step> &steps, const QByteArray &pathEnd = QByteArray())
    {
        return { pathEnd, steps };
    }
    // A whole reply: status line, the headers given, Content-Length when length >= 0 (-1: the body's
    // own size, -2: none), "Connection: close", the blank line and the body.
    static QByteArray reply(int status, const QByteArray &body, const QByteArray &headers = QByteArray(),
                            qint64 length = -1);
    // The body in chunked framing, one chunk per piece, then the last chunk and the blank line.
    static QByteArray chunked(const QStringList &pieces);

    // Each request takes the first answer for its path not used yet, or the last one for its path
    // when all are used. A connection ends with a close unless its answer says otherwise.
    explicit RawHttpPeer(const std::vector<Answer> &answers);
    ~RawHttpPeer();
    RawHttpPeer(const RawHttpPeer &) = delete;
    RawHttpPeer &operator=(const RawHttpPeer &) = delete;

    bool isValid() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const QString &path = QStringLiteral("/upload")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    // Requests read whole, and the answers played to their end (the connection closed).
    int requests() const { return m_requests; }
    int answered() const { return m_answered; }
    // The header of request n, as received.
    QByteArray requestHeader(int n) const;

private:
    void serve();
    void serveConnection(int fd);
    bool readRequest(int fd, QByteArray &header);
    // Waits until fd is readable or the peer is stopped; false on stop or after timeoutMs.
    bool waitReadable(int fd, int timeoutMs) const;
    const Answer *answerFor(const QByteArray &path);

    std::vector<Answer> m_answers;
    std::vector<bool> m_used;
    int m_listener = -1;
    int m_wake = -1; // an eventfd raised by the destructor
    int m_port = 0;
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_answered { 0 };
    std::atomic<bool> m_stop { false };
    mutable QMutex m_mutex;
    QList<QByteArray> m_headers; // under m_mutex
    std::thread m_thread;
};
