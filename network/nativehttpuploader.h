#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <string>

// Sends one file with a few form fields as a multipart/form-data POST over a plain TCP socket,
// driven with blocking calls on a thread of the global pool, and reads the whole reply. The file is
// streamed in 64 KiB chunks and never held in memory. Never retries by itself.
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

    // Replies longer than this are cut off; a screening answer is one short line.
    static constexpr int MaxReplyBytes = 1024 * 1024;

    explicit NativeHttpUploader(QObject *parent = nullptr);
    ~NativeHttpUploader() override;

    void uploadFileAsync(const QString &url, const QString &filePath, const QString &fileField,
                         const QMap<QString, QString> &fields);
    void cancel();
    void setTimeoutSeconds(int seconds);
    bool isBusy() const { return uploading.load(); }

    static int parseStatusCode(const std::string &reply);
    static std::string extractBody(const std::string &reply);
    // The bytes that precede the file data and the closing after it, as sent.
    static QByteArray buildPreamble(const QString &fileField, const QMap<QString, QString> &fields);
    static QByteArray closing();

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFinished(const NativeHttpUploader::UploadResult &result);
    void uploadFailed(const QString &errorMsg);

private:
    UploadResult uploadFile(const QString &url, const QString &filePath, const QString &fileField,
                            const QMap<QString, QString> &fields);
    bool splitUrl(const QString &url, QString &host, int &port, QString &path);
    int connectSocket(const QString &host, int port, QString &error);
    bool sendAll(int fd, const char *data, qint64 length);
    std::string receiveResponse(int fd);
    std::string recvAll(int fd, const std::function<bool()> &stop);
    void taskEnded();

    std::atomic<bool> uploading { false };
    std::atomic<bool> cancelled { false };
    std::atomic<int> timeoutSeconds { 90 };
    int socketFd = -1;
    QMutex socketMutex;
    // A pool task refers to this object: the destructor waits (bounded) for it to end.
    bool taskRunning = false;
    QMutex taskMutex;
    QWaitCondition taskDone;
};

Q_DECLARE_METATYPE(NativeHttpUploader::UploadResult)
