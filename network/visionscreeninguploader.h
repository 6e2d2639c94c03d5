#pragma once

#include "nativehttpuploader.h"
#include "uploaderconfig.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QSettings;
class QTimer;

// Sends a finished screening recording to the regional screening server and turns its answer
// into a VisionResult. The transfer is done by the owned NativeHttpUploader; around it this class
// checks the file, builds the address, retries failed attempts and drops the outcome of a
// cancelled upload. Lives on the GUI thread.
//
// Each accepted upload gets an id that its attempts and their outcomes carry. A cancel ends that
// upload for good: an attempt of it that has not started yet never starts, a pending retry is
// stopped, and whatever it reports later is dropped, so it can never count for the next upload.
class VisionScreeningUploader : public QObject
{
    Q_OBJECT

public:
    struct VisionResult
    {
        bool success = false;
        QString judgement;
        QString displayLeftSphere;
        QString displayRightSphere;
        QString displayLeftCylinder;
        QString displayRightCylinder;
        QString displayLeftAxis;
        QString displayRightAxis;
        QString ipd;
        QString leftSphere;
        QString rightSphere;
        QString leftCylinder;
        QString rightCylinder;
        QString leftAxis;
        QString rightAxis;
        QString rawResponse;
    };

    static constexpr qint64 MaxVideoBytes = 52428800;

    static VisionScreeningUploader *instance();

    // The process uses instance(); tests build their own.
    explicit VisionScreeningUploader(QObject *parent = nullptr);
    ~VisionScreeningUploader() override;

    void uploadVideo(const QString &videoPath);
    bool isUploading() const;
    void cancelUpload();
    void setRegion(int region);
    void updateConfig(const UploaderConfig &config);
    UploaderConfig currentConfig() const;
    bool isRetryPending() const;

    static bool parseResponse(const QString &response, VisionResult &result);
    static void formatDisplayValues(VisionResult &result);
    static QString buildResultText(const VisionResult &result);

    // The settings store: the file of QSettings("Oculane", "Tessaview"), group "VisionScreening".
    static QString storeFile();
    // Reads the record from the store's bytes, each value as the text it is. A value in the form of a
    // stored object ("@Variant(...)" and the like, which Qt's reader would decode) gives that key's
    // default, with a warning.
    static void loadConfig(UploaderConfig &config, const QByteArray &store);
    static void saveConfig(const UploaderConfig &config, QSettings &settings);
    // Writes the record into the store file and syncs it; false when it could not. Qt reads every value
    // of the file before it writes: those in the form of a stored object are taken out of the file
    // first (they are no values), each with a warning.
    static bool writeStore(const UploaderConfig &config, const QString &file);
    // The main settings' ServerRegion (0 America, 1 India, 2 China) as an UploadRegion.
    static int uploadRegionForServerRegion(int serverRegion);

signals:
    void uploadStarted(const QString &videoPath);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFinished(const VisionScreeningUploader::VisionResult &result);
    void uploadFailed(const QString &errorMsg);
    void retrying(int attempt, int maxRetries);

private slots:
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal, quint64 uploadId);
    void onNativeUploadFinished(const NativeHttpUploader::UploadResult &result, quint64 uploadId);
    void onNativeUploadFailed(const QString &errorMsg, quint64 uploadId);

private:
    // The lock and a pointer to this object, shared with the first attempt's pool task, which may
    // run after the object is gone.
    struct Anchor
    {
        QMutex mutex;
        VisionScreeningUploader *owner = nullptr;
    };

    // One attempt of the upload uploadId, with anchor->mutex held.
    void startNativeUpload(const QString &videoPath, quint64 uploadId);
    bool isActive(quint64 uploadId) const;
    QString uploadUrl() const; // with mutex held
    void saveToStore();

    const std::shared_ptr<Anchor> anchor;
    QMutex &mutex; // anchor->mutex
    UploaderConfig config;
    NativeHttpUploader *nativeUploader = nullptr;
    quint64 lastUploadId = 0;
    quint64 activeUploadId = 0; // 0: no upload running (under mutex)
    quint64 retryUploadId = 0; // the upload the retry timer belongs to
    int retryCount = 0;
    // The delay before the next attempt; cancelling stops it.
    QTimer *retryTimer = nullptr;
    QString currentVideoPath;
    std::atomic<bool> uploadCompleteMarked { false };
};

Q_DECLARE_METATYPE(VisionScreeningUploader::VisionResult)
