#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct addrinfo;

// Sends one file with a few form fields as a multipart/form-data POST over a plain TCP socket, on
// a thread of the global pool, and reads the whole reply. The file is streamed in 64 KiB chunks and
// never held in memory. Never retries by itself.
//
// Every wait of a transfer is bounded by the time-out and ends at once on cancel(): the name look-up
// and the connects to every address of the host share one time-out, counted from the start of the
// transfer; a send or the reply fails after a time-out without progress. The reply counts only when
// read to the end its HTTP/1.1 framing gives (Content-Length, chunked, or the close), never in part.
// Until then the connection has a zero linger time: an attempt that ends without a whole reply
// (cancel, time-out, failure, the process's end) resets it, and nothing of it reaches the server later.
// A transfer's state is shared with its pool task, so the object may be destroyed while a task
// still runs; that task then reports nothing.
class NativeHttpUploader : public QObject
{
    Q_OBJECT

public:
    struct UploadResult
    {
        bool success = false;
        int httpStatus = 0;
        QString response;
        QString error;
        qint64 uploadTimeMs = 0;
        double speedKBps = 0;
    };

    // getaddrinfo's shape; the result is released with freeaddrinfo.
    using LookupFunction
        = std::function<int(const char *host, const char *service, const addrinfo *hints, addrinfo **result)>;

    // What tests replace. A stalled transfer wakes every waitSliceMs to look at its deadline (on
    // clockMs) and try again; the time-out itself is setTimeoutSeconds'.
    struct Timing
    {
        std::function<qint64()> clockMs; // monotonic milliseconds; empty: the system's
        int waitSliceMs = 100;
        LookupFunction lookup; // empty: getaddrinfo
    };

    // A reply longer than this is refused, never read in part; a screening answer is one short line.
    static constexpr int MaxReplyBytes = 1024 * 1024;

    // A reply as its HTTP/1.1 framing reads it: whole, not whole (yet, or ever once the bytes have
    // ended), or broken. Interim 1xx replies are skipped: the status and body are the final reply's.
    // A body ends where Content-Length or the chunked framing says, or else when the peer closes;
    // a reply that is not HTTP at all is taken whole once the peer has closed.
    struct Reply
    {
        enum Framing { Partial, Complete, Invalid };
        Framing framing = Partial;
        int status = 0;
        std::string body; // as sent (chunks joined), not trimmed
    };
    // closed: the peer ended the connection after these bytes.
    static Reply parseReply(const std::string &bytes, bool closed);

    // Reads a reply as its bytes arrive, piece by piece: the framing's state is kept between the
    // pieces, so that each byte is looked at about once however the reply is cut, and after every
    // piece the reply reads as parseReply would read all the bytes so far. Once the framing has
    // decided, later bytes are not looked at. More than maxBytes is refused (tooLong), never read.
    class ReplyReader
    {
    public:
        explicit ReplyReader(size_t maxBytes = MaxReplyBytes);
        void feed(const char *data, size_t size);
        // The peer ended the connection after the bytes fed.
        void close();
        // Partial until the framing decides; the body only once Complete.
        const Reply &reply() const { return result; }
        size_t received() const { return total; }
        bool tooLong() const { return overflow; }

    private:
        enum Stage {
            Start,
            Head,
            NotHttp,
            Length,
            UntilClose,
            ChunkSize,
            ChunkData,
            ChunkEnd,
            Trailer,
            Done
        };
        void advance();
        void finalHead(size_t headEnd);
        void decide(Reply::Framing framing);
        void invalid();

        const size_t maxBytes;
        size_t total = 0;
        bool overflow = false;
        Stage stage = Start;
        std::string buffer; // bytes not yet taken; the element being read starts at pos
        size_t pos = 0;
        size_t scan = 0; // where the search for the element's end goes on
        std::uint64_t left = 0; // bytes still to come of the body or of the chunk
        std::string body;
        Reply result;
    };

    explicit NativeHttpUploader(QObject *parent = nullptr);
    ~NativeHttpUploader() override;

    // Starts one transfer; every signal of that transfer, a refusal included, carries uploadId.
    void uploadFileAsync(const QString &url, const QString &filePath, const QString &fileField,
                         const QMap<QString, QString> &fields, quint64 uploadId = 0);
    // Ends the running transfer (it still reports its outcome) and frees the object for the next.
    void cancel();
    void setTimeoutSeconds(int seconds);
    // For the transfers started after the call.
    void setTiming(const Timing &timing);
    bool isBusy() const;

    static int parseStatusCode(const std::string &reply);
    static std::string extractBody(const std::string &reply);
    // The bytes that precede the file data and the closing after it, as sent.
    static QByteArray buildPreamble(const QString &fileField, const QMap<QString, QString> &fields);
    static QByteArray closing();

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal, quint64 uploadId);
    void uploadFinished(const NativeHttpUploader::UploadResult &result, quint64 uploadId);
    void uploadFailed(const QString &errorMsg, quint64 uploadId);

private:
    struct Shared;
    struct Transfer;

    std::shared_ptr<Shared> shared;
};

Q_DECLARE_METATYPE(NativeHttpUploader::UploadResult)
