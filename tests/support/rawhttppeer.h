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
// of an answer: bytes sent, a pause, a close (FIN) or a reset (RST, by SO_LINGER 0). An answer may
// also stop reading its request part-way until the test lets it read on, as a stalled server does.
// One connection at a time, on a thread of its own; everything it started ends with it. It keeps
// how each connection ended on the client's side.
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
        qint64 holdAt = -1; // reading stops once this many bytes of the body are in, until readOn()
    };
    // One connection as the peer saw it.
    struct Connection
    {
        // How the client ended it: a close (FIN), a reset, or not at all while the peer listened
        // (the peer reset it, gave up waiting, or was stopped).
        enum End { Unseen, Closed, Reset };
        End end = Unseen;
        qint64 announced = -1; // the request's Content-Length; -1 until its header was read
        qint64 bodyBytes = 0; // of the body received
        bool whole() const { return announced >= 0 && bodyBytes >= announced; }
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
    // Reads the request's header and bodyBytes of its body, then nothing until readOn(); then reads
    // on to the request's end and plays steps.
    static Answer holdAfter(qint64 bodyBytes, const std::vector<Step> &steps = {})
    {
        return { QByteArray(), steps, bodyBytes };
    }
    // A whole reply: status line, the headers given, Content-Length when length >= 0 (-1: the body's
    // own size, -2: none), "Connection: close", the blank line and the body.
    static QByteArray reply(int status, const QByteArray &body, const QByteArray &headers = QByteArray(),
                            qint64 length = -1);
    // The body in chunked framing, one chunk per piece, then the last chunk and the blank line.
    static QByteArray chunked(const QStringList &pieces);

    // Each request takes the first answer for its path not used yet, or the last one for its path
    // when all are used. A connection ends with a close unless its answer says otherwise.
    // receiveBuffer > 0: the SO_RCVBUF of the listening socket, set before it listens, so that every
    // connection offers a window of about that size from its start.
    explicit RawHttpPeer(const std::vector<Answer> &answers, int receiveBuffer = 0);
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
    // The connections that have ended, in the order they were accepted.
    std::vector<Connection> connections() const;
    // A request stands at its answer's hold.
    bool isHolding() const { return m_holding; }
    // Lets a held request (the one holding now, or the next one) read on.
    void readOn();

private:
    void serve();
    void serveConnection(int fd);
    // Reads the request whole, its answer chosen once its header is in; false when it ended first.
    bool readRequest(int fd, QByteArray &header, const Answer *&answer, Connection &seen);
    // Waits until fd is readable or the peer is stopped; false on stop or after timeoutMs.
    bool waitReadable(int fd, int timeoutMs) const;
    // recv() into buffer; an end of the client's (FIN, reset) goes into seen.
    ssize_t receive(int fd, char *buffer, size_t size, Connection &seen, int flags = 0) const;
    const Answer *answerFor(const QByteArray &path);

    std::vector<Answer> m_answers;
    std::vector<bool> m_used;
    int m_listener = -1;
    int m_wake = -1; // an eventfd raised by the destructor
    int m_readOn = -1; // an eventfd raised by readOn()
    int m_port = 0;
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_answered { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_holding { false };
    mutable QMutex m_mutex;
    QList<QByteArray> m_headers; // under m_mutex
    std::vector<Connection> m_connections; // under m_mutex
    std::thread m_thread;
};
