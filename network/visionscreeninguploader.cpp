/*
 * Runs the screening upload. It loads its settings from its own store when built and accepts an
 * upload only after checking the file. The first attempt starts on a pool thread through a shared
 * Anchor, so that task can outlive the object. NativeHttpUploader's signals come back queued to
 * the three private slots, which keep only outcomes whose id equals activeUploadId; failures spend
 * the retry budget through retryTimer before uploadFailed is sent. A reply is parsed by
 * parseResponse into a VisionResult with display texts, and buildResultText renders that record as
 * text. The mutex guards config, the ids and the retry counters, and every signal here is emitted
 * outside it.
 */
#include "visionscreeninguploader.h"

#include "appconfig.h"
#include "atomicfile.h"
#include "devicepath.h"
#include "displaytexts.h"
#include "networklog.h"
#include "resultreply.h"
#include "serverurls.h"
#include "settingstext.h"
#include "systemmanager.h"
#include "uploadtimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

// Every key of the store lives under this group.
const QString Group = QStringLiteral("VisionScreening");
// Indexed by config.region; index 0 is the text that loadConfig and saveConfig fall back to.
const char *const RegionTexts[4] = { "china", "india", "philip", "us" };

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

VisionScreeningUploader *VisionScreeningUploader::instance()
{
    // A function-local static, so it is built on the first call; the lambda-initialised static
    // below runs once, so the quit hook is connected only once.
    static VisionScreeningUploader uploader;
    static const bool hooked = [] {
        // A transfer in flight would hold the program's end in the thread pool until its time-out.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &uploader,
                             [] { uploader.cancelUpload(); });
        return true;
    }();
    Q_UNUSED(hooked)
    return &uploader;
}

// America maps to UploadUs and India to UploadIndia; every other value, unknown ones included,
// maps to UploadChina.
int VisionScreeningUploader::uploadRegionForServerRegion(int serverRegion)
{
    switch (serverRegion) {
    case RegionAmerica:
        return UploadUs;
    case RegionIndia:
        return UploadIndia;
    default:
        return UploadChina;
    }
}

VisionScreeningUploader::VisionScreeningUploader(QObject *parent)
    : QObject(parent)
    , anchor(std::make_shared<Anchor>())
    , mutex(anchor->mutex)
{
    qRegisterMetaType<VisionScreeningUploader::VisionResult>();
    // Lets pool tasks reach this object until the destructor clears it under the same lock.
    anchor->owner = this;
    nativeUploader = new NativeHttpUploader(this);
    retryTimer = new QTimer(this);
    retryTimer->setSingleShot(true);
    // Runs on this object's thread with the id that onNativeUploadFailed saved. If a cancel came
    // first, activeUploadId is 0, and startNativeUpload reports "Upload cancelled", which the slot
    // then drops.
    connect(retryTimer, &QTimer::timeout, this, [this]() {
        QMutexLocker lock(&mutex);
        startNativeUpload(currentVideoPath, retryUploadId);
    });

    int mainRegion = 0;
    {
        // Scoped so the main settings object is gone as soon as the region is read.
        AppConfig appConfig(nullptr, QStringLiteral("config.ini"));
        mainRegion = appConfig.serverRegion;
    }
    config.region = uploadRegionForServerRegion(mainRegion);
    loadConfig(config, fileBytes(storeFile()));
    // loadConfig sets region from the store's text; assigning it again lets the main settings'
    // ServerRegion decide.
    config.region = uploadRegionForServerRegion(mainRegion);

    // Queued: an attempt starts the transport with the lock held, and a refusal is reported at once.
    connect(nativeUploader, &NativeHttpUploader::uploadProgress, this,
            &VisionScreeningUploader::onUploadProgress, Qt::QueuedConnection);
    connect(nativeUploader, &NativeHttpUploader::uploadFinished, this,
            &VisionScreeningUploader::onNativeUploadFinished, Qt::QueuedConnection);
    connect(nativeUploader, &NativeHttpUploader::uploadFailed, this,
            &VisionScreeningUploader::onNativeUploadFailed, Qt::QueuedConnection);
    // The transport gets the time-out from the loaded config.
    nativeUploader->setTimeoutSeconds(config.timeoutSeconds);

    qCDebug(lcNetwork) << "[VisionScreeningUploader] Initialized with config:";
    qCDebug(lcNetwork) << "  MAC:" << config.macAddress;
    qCDebug(lcNetwork) << "  Video path:" << config.videoPath;
    qCDebug(lcNetwork) << "  Region:" << config.region << "(synced from AppConfig:" << mainRegion << ")";
    qCDebug(lcNetwork) << "  Using: Native Socket Uploader (high-speed)";
}

VisionScreeningUploader::~VisionScreeningUploader()
{
    {
        QMutexLocker lock(&mutex);
        anchor->owner = nullptr; // a first attempt still queued finds nobody
        activeUploadId = 0;
    }
    // Done after activeUploadId is cleared, so outcomes already queued fail isActive.
    retryTimer->stop();
    nativeUploader->cancel();
}

QString VisionScreeningUploader::storeFile()
{
    // Made only for its name: Qt reads the file's bytes here, but decodes none of its values.
    return QSettings(QStringLiteral("Oculane"), QStringLiteral("Tessaview")).fileName();
}

void VisionScreeningUploader::loadConfig(UploaderConfig &config, const QByteArray &store)
{
    // The store's mac_address is never read. The device's wlan0 address is used, or the built-in
    // fallback when none is found.
    const QString mac = QString::fromStdString(SystemManager::instance().macAddress("wlan0"));
    if (!mac.isEmpty()) {
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Using real wlan0 MAC (ARM):" << mac;
        config.macAddress = mac;
    } else {
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Failed to get wlan0 MAC on ARM, using default";
        config.macAddress = QStringLiteral("78:22:88:55:1C:3B");
    }
    qCDebug(lcNetwork) << "[VisionScreeningUploader] ARM platform - using real MAC:" << config.macAddress;

    // The store is outside input: its values are read as texts, converted as Qt converts a text.
    QHash<QString, IniEntry> values;
    // Keeps only keys under "VisionScreening/", stored by the rest of their path, so
    // "VisionScreening/region" becomes "region". A later line with the same key replaces an
    // earlier one.
    const QString prefix = Group + QLatin1Char('/');
    for (const IniEntry &entry : readIniEntries(store))
        if (entry.path.startsWith(prefix))
            values.insert(entry.path.mid(prefix.size()), entry);
    // A missing key or one in object form gives the fallback; any other value is returned as
    // stored.
    const auto text = [&values](const char *key, const QString &fallback) {
        const auto found = values.constFind(QLatin1String(key));
        if (found == values.cend())
            return fallback;
        if (found->object) {
            qCWarning(lcNetwork).noquote()
                << QStringLiteral(
                       "[VisionScreeningUploader] The stored %1 (line %2 of the store) is not text (it "
                       "has the form of a stored object); its default is used")
                       .arg(QLatin1String(key))
                       .arg(found->line);
            return fallback;
        }
        return found->text;
    };

    config.videoPath = text("video_path", QStringLiteral("/tmp/pupil_video.avi"));
    // Lower-cased, so "US" matches "us". An unknown text such as "europe" leaves region at 0; the
    // loop starts at 1 because 0 is already the fallback.
    const QString region = text("region", QStringLiteral("china")).toLower();
    config.region = 0;
    for (int i = 1; i < 4; ++i) {
        if (region == QLatin1String(RegionTexts[i]))
            config.region = i;
    }
    // A time-out outside 1..600 s would leave the socket unbounded or the operator waiting for ever.
    bool ok = false;
    // "abc" sets ok to false, and "0" or "900" fall outside 1..600; each of these gives 92.
    const int timeout = QVariant(text("timeout_seconds", QStringLiteral("92"))).toInt(&ok);
    config.timeoutSeconds = ok && timeout > 0 && timeout <= 600 ? timeout : 92;
    // Not range-checked: a non-number gives 0, and 0 or a negative count means the first failure
    // is final.
    config.maxRetries = QVariant(text("max_retries", QStringLiteral("3"))).toInt();
    // A negative delay is clamped to 0 when a retry is scheduled.
    config.retryDelayMs = QVariant(text("retry_delay_ms", QStringLiteral("2000"))).toInt();
}

void VisionScreeningUploader::saveConfig(const UploaderConfig &config, QSettings &settings)
{
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("mac_address"), config.macAddress);
    settings.setValue(QStringLiteral("video_path"), config.videoPath);
    // Any region outside 1..3 is written as the index 0 text, which keeps the array index in
    // range.
    const int region = config.region >= 1 && config.region <= 3 ? config.region : 0;
    settings.setValue(QStringLiteral("region"), QLatin1String(RegionTexts[region]));
    settings.setValue(QStringLiteral("timeout_seconds"), config.timeoutSeconds);
    settings.setValue(QStringLiteral("max_retries"), config.maxRetries);
    settings.setValue(QStringLiteral("retry_delay_ms"), config.retryDelayMs);
    settings.endGroup();
}

bool VisionScreeningUploader::writeStore(const UploaderConfig &config, const QString &file)
{
    const QByteArray bytes = fileBytes(file);
    const QVector<IniEntry> entries = readIniEntries(bytes);
    // These point into entries, which must stay alive while withoutEntries uses them.
    QVector<const IniEntry *> objects;
    for (const IniEntry &entry : entries)
        if (entry.object)
            objects.append(&entry);
    if (!objects.isEmpty()) {
        for (const IniEntry *object : qAsConst(objects)) {
            qCWarning(lcNetwork).noquote()
                << QStringLiteral(
                       "[VisionScreeningUploader] %1 on line %2 of %3 is not text (it has the form of a "
                       "stored object); it is taken out of the store")
                       .arg(object->path)
                       .arg(object->line)
                       .arg(file);
        }
        const QByteArray kept = withoutEntries(bytes, objects);
        QString error;
        // The kept bytes are read again; if an object-form entry is still found, or the atomic
        // write fails, nothing is saved.
        if (firstObjectEntry(readIniEntries(kept)) || !platform::writeFileAtomically(file, kept, &error)) {
            qCWarning(lcNetwork).noquote()
                << "[VisionScreeningUploader] Could not write the store" << file << error;
            return false;
        }
    }
    // Opened only once the file holds no object-form entries.
    QSettings store(file, QSettings::NativeFormat);
    saveConfig(config, store);
    store.sync();
    // A line Qt cannot read is a format error, not a failed write.
    return store.status() != QSettings::AccessError;
}

void VisionScreeningUploader::saveToStore()
{
    // Called with the mutex held from setRegion and updateConfig; a failed write is only logged by
    // writeStore.
    writeStore(config, storeFile());
}

void VisionScreeningUploader::uploadVideo(const QString &videoPath)
{
    QString failure;
    QString started;
    quint64 id = 0;
    {
        QMutexLocker lock(&mutex);
        // The timer marks are reset even for a call that is refused below.
        UploadTimer::instance().mark(UploadTimer::UploadStart, QStringLiteral("uploadVideo() called"));
        UploadTimer::instance().resetProgress();
        uploadCompleteMarked = false;

        // One upload at a time: a second call is refused and does not touch the running upload.
        if (activeUploadId != 0) {
            qCWarning(lcNetwork) << "[VisionScreeningUploader] Upload already in progress";
            failure = QStringLiteral("Upload already in progress");
        } else {
            // Exactly the recording given; an empty argument means the configured file.
            currentVideoPath = videoPath.isEmpty() ? platform::devicePath(config.videoPath) : videoPath;
            const QFileInfo info(currentVideoPath);
            if (!info.isFile()) {
                qCWarning(lcNetwork) << "[VisionScreeningUploader] Video file not found:" << currentVideoPath;
                failure = QStringLiteral("Video file not found");
            } else if (info.size() == 0) {
                qCWarning(lcNetwork) << "[VisionScreeningUploader] Video file is empty:" << currentVideoPath;
                failure = QStringLiteral("Video file is empty");
            } else if (info.size() > MaxVideoBytes) {
                qCWarning(lcNetwork) << "[VisionScreeningUploader] Video file too large:" << info.size()
                                     << "bytes (max:" << MaxVideoBytes << "bytes)";
                failure = QStringLiteral("Video file too large (%1 MB, limit 50 MB)")
                              .arg(double(info.size()) / 1048576.0, 0, 'f', 2);
            } else {
                qCDebug(lcNetwork) << "[VisionScreeningUploader] Starting upload:" << currentVideoPath;
                qCDebug(lcNetwork) << "  File size:" << info.size() << "bytes";
                // Ids count up from 1, so 0 always means no upload.
                id = ++lastUploadId;
                activeUploadId = id;
                // Each upload gets a fresh retry budget.
                retryCount = 0;
                started = currentVideoPath;
            }
        }
    }
    // Emitted without the lock: a slot may ask isUploading() or cancel at once.
    if (!failure.isEmpty()) {
        emit uploadFailed(failure);
        return;
    }
    emit uploadStarted(started);
    // The task holds the anchor, not this object. It checks owner under the lock, so it does
    // nothing once the destructor has run. A cancel before it runs leaves activeUploadId unequal
    // to id, which startNativeUpload reports as cancelled.
    const std::shared_ptr<Anchor> shared = anchor;
    QThreadPool::globalInstance()->start([shared, started, id]() {
        QMutexLocker lock(&shared->mutex);
        if (shared->owner)
            shared->owner->startNativeUpload(started, id);
    });
}

void VisionScreeningUploader::startNativeUpload(const QString &videoPath, quint64 uploadId)
{
    // Sends the failure to this object's thread as onNativeUploadFailed with this id, which drops
    // it if the upload is no longer active.
    auto report = [this, uploadId](const QString &error) {
        QMetaObject::invokeMethod(
            this, [this, uploadId, error]() { onNativeUploadFailed(error, uploadId); }, Qt::QueuedConnection);
    };
    if (uploadId == 0 || uploadId != activeUploadId) {
        // Cancelled before this attempt began: it never starts, and its end is dropped like any
        // outcome of an ended upload.
        report(QStringLiteral("Upload cancelled"));
        return;
    }
    UploadTimer::instance().mark(UploadTimer::FileReadStart, QStringLiteral("Preparing native upload"));
    const QFileInfo info(videoPath);
    // The file may vanish between uploadVideo's check and this attempt. That ends the upload at
    // once, with no retry.
    if (!info.isFile()) {
        qCWarning(lcNetwork) << "[VisionScreeningUploader] File not found:" << videoPath;
        QMetaObject::invokeMethod(
            this,
            [this, uploadId]() {
                // Checked again on the GUI thread, because a cancel may come in between.
                if (!isActive(uploadId))
                    return;
                {
                    QMutexLocker lock(&mutex);
                    activeUploadId = 0;
                }
                emit uploadFailed(QStringLiteral("Video file not found"));
            },
            Qt::QueuedConnection);
        return;
    }
    UploadTimer::instance().mark(
        UploadTimer::FileReadEnd,
        QStringLiteral("File ready, size: %1 KB").arg(double(info.size()) / 1024.0, 0, 'f', 2));
    UploadTimer::instance().setVideoInfo(videoPath, info.size());
    // Read under the lock that the caller holds.
    const QString url = uploadUrl();
    qCDebug(lcNetwork) << "[VisionScreeningUploader] Using Native Socket Uploader";
    qCDebug(lcNetwork) << "[VisionScreeningUploader] URL:" << url;
    qCDebug(lcNetwork) << "[VisionScreeningUploader] File:" << videoPath << "Size:" << info.size();
    QMap<QString, QString> fields;
    // Every upload sends the same fixed student_info value.
    fields.insert(QStringLiteral("student_info"), QStringLiteral("0__0__0__0"));
    // The id goes with the transfer so that each of its signals carries it back to the slots.
    nativeUploader->uploadFileAsync(url, videoPath, QStringLiteral("pupil_video"), fields, uploadId);
}

QString VisionScreeningUploader::uploadUrl() const
{
    return serverEndpointUrl(config.region, config.macAddress);
}

bool VisionScreeningUploader::isActive(quint64 uploadId) const
{
    QMutexLocker lock(&mutex);
    // Id 0 never matches, even when no upload is running.
    return uploadId != 0 && uploadId == activeUploadId;
}

bool VisionScreeningUploader::isUploading() const
{
    QMutexLocker lock(&mutex);
    return activeUploadId != 0;
}

void VisionScreeningUploader::cancelUpload()
{
    QMutexLocker lock(&mutex);
    if (activeUploadId != 0)
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Canceling upload";
    // Cleared even when nothing runs; the timer and the transport are stopped either way.
    activeUploadId = 0;
    retryTimer->stop(); // a pending retry does not start
    // Wakes a transfer's waits at once, whatever upload it belonged to.
    nativeUploader->cancel();
}

void VisionScreeningUploader::setRegion(int region)
{
    QMutexLocker lock(&mutex);
    // An unchanged region writes nothing. There is no range check: the raw value stays in config
    // for uploadUrl, while the store gets the fallback text for values outside 1..3.
    if (region == config.region)
        return;
    config.region = region;
    saveToStore();
    qCDebug(lcNetwork) << "[VisionScreeningUploader] Region changed to:" << region;
}

void VisionScreeningUploader::updateConfig(const UploaderConfig &newConfig)
{
    QMutexLocker lock(&mutex);
    // Replaces the whole record, MAC included, and writes it to the store.
    config = newConfig;
    saveToStore();
    qCDebug(lcNetwork) << "[VisionScreeningUploader] Config updated";
}

bool VisionScreeningUploader::isRetryPending() const
{
    // Read without the lock; the timer belongs to this object's thread.
    return retryTimer->isActive();
}

UploaderConfig VisionScreeningUploader::currentConfig() const
{
    QMutexLocker lock(&mutex);
    return config;
}

void VisionScreeningUploader::onUploadProgress(qint64 bytesSent, qint64 bytesTotal, quint64 uploadId)
{
    // Reports with no known total, or from an ended upload, are dropped.
    if (bytesTotal <= 0 || !isActive(uploadId))
        return;
    UploadTimer::instance().logProgress(bytesSent, bytesTotal);
    // exchange makes the UploadComplete mark happen once per upload even if the final progress
    // report repeats; uploadVideo resets the flag.
    if (bytesSent == bytesTotal && !uploadCompleteMarked.exchange(true)) {
        UploadTimer::instance().mark(
            UploadTimer::UploadComplete,
            QStringLiteral("All %1 KB sent, waiting for server").arg(double(bytesTotal) / 1024.0, 0, 'f', 2));
    }
    emit uploadProgress(bytesSent, bytesTotal);
}

void VisionScreeningUploader::onNativeUploadFinished(const NativeHttpUploader::UploadResult &result,
                                                     quint64 uploadId)
{
    if (!isActive(uploadId)) {
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Upload was cancelled, ignoring result";
        return;
    }
    qCDebug(lcNetwork) << "[VisionScreeningUploader] Native upload finished";
    qCDebug(lcNetwork) << "  HTTP Status:" << result.httpStatus;
    qCDebug(lcNetwork) << "  Upload Time:" << result.uploadTimeMs << "ms";
    qCDebug(lcNetwork) << "  Upload Speed:" << result.speedKBps << "KB/s";
    qCDebug(lcNetwork) << "  Response:" << printableReplyText(result.response);

    VisionResult vision;
    vision.rawResponse = printableReplyText(result.response);
    // Parsed before the id is cleared and outside the lock; parseResponse is static and touches no
    // member.
    const bool parsed = parseResponse(result.response, vision);
    {
        QMutexLocker lock(&mutex);
        // The upload ends whichever way the parse went; an error reply from the server is not
        // retried.
        activeUploadId = 0;
    }
    if (parsed) {
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Upload successful (Native)";
        emit uploadFinished(vision);
    } else {
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Server returned error:"
                             << printableReplyText(result.response);
        emit uploadFailed(printableReplyText(result.response));
    }
}

void VisionScreeningUploader::onNativeUploadFailed(const QString &errorMsg, quint64 uploadId)
{
    if (!isActive(uploadId)) {
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Upload was cancelled, ignoring failure";
        return;
    }
    qCWarning(lcNetwork) << "[VisionScreeningUploader] Native upload failed:" << printableReplyText(errorMsg);
    int attempt = 0;
    int maxRetries = 0;
    int delayMs = 0;
    {
        QMutexLocker lock(&mutex);
        maxRetries = config.maxRetries;
        delayMs = qMax(0, config.retryDelayMs);
        // With maxRetries 3, failures 1 to 3 schedule attempts 1 to 3, and the fourth failure ends
        // the upload.
        if (retryCount >= maxRetries) {
            activeUploadId = 0;
        } else {
            attempt = ++retryCount;
            // Lets the timer restart the same upload id, so a cancel in between still drops the
            // retry.
            retryUploadId = uploadId;
        }
    }
    if (attempt == 0) {
        // The text may be the server's reply body.
        emit uploadFailed(printableReplyText(errorMsg));
        return;
    }
    qCDebug(lcNetwork) << "[VisionScreeningUploader] Retrying" << attempt << "/" << maxRetries;
    // Started outside the lock; cancelUpload stops it again.
    retryTimer->start(delayMs);
    emit retrying(attempt, maxRetries);
}

bool VisionScreeningUploader::parseResponse(const QString &response, VisionResult &result)
{
    // For "Pass,-1.25,-0.50,-0.75,0,90,0" there are 7 fields: the judgement, the sphere and
    // cylinder for the left and right eye, then the two axes.
    if (response.isEmpty()) {
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Parse error: Empty server response";
        return false;
    }
    const QStringList parts = response.split(QLatin1Char(','));
    if (parts.size() < 7) {
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Parse error: Invalid field count" << parts.size()
                             << "(expected ≥7)";
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Response:" << printableReplyText(response);
        return false;
    }
    // A server's text of any length stays out of the record: a judgement that is none of the three
    // is kept as a malformed field reads.
    result.judgement = replyFieldValue(parts.at(0).trimmed());
    // Only "success", "Pass" or "Refer" are accepted, compared with case.
    if (result.judgement != QLatin1String("success") && result.judgement != QLatin1String("Pass")
        && result.judgement != QLatin1String("Refer")) {
        result.success = false;
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Parse error: Invalid judgement field"
                             << result.judgement << "(expected: success/Pass/Refer)";
        return false;
    }
    result.success = true;
    // A field holding bytes that are no text, or more of them than any value has, is a malformed
    // value ("ERR"): it never reaches a page, a record or a report.
    const auto value = [&parts](int index) {
        const QString field = parts.at(index).trimmed();
        if (!isMalformedReplyField(field))
            return field;
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Validation warning: Malformed field" << index
                             << printableReplyText(field) << "of" << field.size() << "characters";
        return replyFieldValue(field);
    };
    result.leftSphere = value(1);
    result.rightSphere = value(2);
    result.leftCylinder = value(3);
    result.rightCylinder = value(4);
    // With exactly 7 fields, ipd is "0". With 8 or more, field 5 is the IPD, and fields after
    // index 7 are ignored.
    if (parts.size() == 7) {
        result.ipd = QStringLiteral("0");
        result.leftAxis = value(5);
        result.rightAxis = value(6);
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Parsed 7-field format (no IPD)";
    } else {
        result.ipd = value(5);
        result.leftAxis = value(6);
        result.rightAxis = value(7);
        qCDebug(lcNetwork) << "[VisionScreeningUploader] Parsed 8-field format (with IPD)";
    }
    bool ok = false;
    // These checks only warn: the values stay as received, and parsing still succeeds.
    parts.at(1).toDouble(&ok);
    if (!ok)
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Validation warning: Invalid left sphere value"
                             << printableReplyText(parts.at(1));
    parts.at(2).toDouble(&ok);
    if (!ok)
        qCWarning(lcNetwork) << "[VisionScreeningUploader] Validation warning: Invalid right sphere value"
                             << printableReplyText(parts.at(2));

    qCDebug(lcNetwork) << "[VisionScreeningUploader] Successfully parsed response:";
    qCDebug(lcNetwork) << "  Judgement:" << result.judgement;
    qCDebug(lcNetwork) << "  LS=" << result.leftSphere << "RS=" << result.rightSphere;
    qCDebug(lcNetwork) << "  LC=" << result.leftCylinder << "RC=" << result.rightCylinder;
    qCDebug(lcNetwork) << "  AxisL=" << result.leftAxis << "AxisR=" << result.rightAxis;
    qCDebug(lcNetwork) << "  IPD=" << result.ipd;
    // The display texts are filled only for a reply that passed the checks above.
    formatDisplayValues(result);
    UploadTimer::instance().mark(UploadTimer::ParseComplete,
                                 QStringLiteral("Judgement: %1").arg(result.judgement));
    return true;
}

void VisionScreeningUploader::formatDisplayValues(VisionResult &result)
{
    result.displayLeftSphere = formatDiopter(result.leftSphere);
    result.displayRightSphere = formatDiopter(result.rightSphere);
    result.displayLeftCylinder = formatDiopter(result.leftCylinder);
    result.displayRightCylinder = formatDiopter(result.rightCylinder);
    // The axis text is chosen by displayAxis from both the cylinder and the axis of that eye.
    result.displayLeftAxis = displayAxis(result.leftCylinder, result.leftAxis);
    result.displayRightAxis = displayAxis(result.rightCylinder, result.rightAxis);
}

QString VisionScreeningUploader::buildResultText(const VisionResult &result)
{
    // A record that failed to parse gets only this line, whatever its fields hold.
    if (!result.success)
        return QStringLiteral("Vision screening failed");
    QString text
        = QStringLiteral("[Detection Status]\n")
        + QStringLiteral(
              "✓ Vision screening completed - Successfully detected binocular refraction parameters\n\n")
        + QStringLiteral("[Detailed Parameters]\n") + QStringLiteral("Left Eye Data:\n")
        + QStringLiteral("  Sphere:   %1 Diopter\n").arg(result.displayLeftSphere)
        + QStringLiteral("  Cylinder: %1 Diopter\n").arg(result.displayLeftCylinder)
        + QStringLiteral("  Axis:     %1 degrees\n").arg(result.displayLeftAxis)
        + QStringLiteral("\nRight Eye Data:\n")
        + QStringLiteral("  Sphere:   %1 Diopter\n").arg(result.displayRightSphere)
        + QStringLiteral("  Cylinder: %1 Diopter\n").arg(result.displayRightCylinder)
        + QStringLiteral("  Axis:     %1 degrees\n").arg(result.displayRightAxis);
    // The IPD line is left out when ipd is empty or "0", which is what the 7-field reply stores.
    if (!result.ipd.isEmpty() && result.ipd != QLatin1String("0"))
        text += QStringLiteral("\nIPD: %1 mm\n").arg(result.ipd);
    return text;
}
