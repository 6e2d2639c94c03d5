#include "videorecorder.h"

#include "stderrlog.h"

#include <QDateTime>
#include <QDir>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

using platform::stderrLog;

namespace {

constexpr int kViNoPacket = MPP_ERR_VENC_NO_PACKET;

qint64 msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

qint64 usSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// Appends one NAL unit in Annex B form (the host encoder hands them out without a start code).
void appendNal(QByteArray &out, const uint8_t *data, uint32_t length)
{
    if (!data || !length)
        return;
    const bool hasStartCode = (length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
        || (length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1);
    if (!hasStartCode)
        out.append("\0\0\0\1", 4);
    out.append(reinterpret_cast<const char *>(data), int(length));
}

// Takes the lock if it comes free within ms. Polled with try-locks, which ThreadSanitizer follows,
// where the C library's timed lock on the monotonic clock is one it does not know.
bool lockWithin(std::mutex &mutex, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

VideoRecorder::VideoRecorder(QObject *parent)
    : QObject(parent)
{
    m_settings.outputDir = QDir::currentPath();
    m_autoStopTimer.setSingleShot(true);
    connect(&m_autoStopTimer, &QTimer::timeout, this, &VideoRecorder::handleAutoStop);
}

VideoRecorder::~VideoRecorder()
{
    if (!cancelRecording()) {
        // Another operation kept the mutex: wait for it, then stop the stream thread regardless.
        m_stopRequest = true;
        const std::lock_guard<std::mutex> lock(m_mutex);
        stopRecording(false);
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        resetRecordingState();
        if (m_streamThread.joinable())
            m_streamThread.join();
        m_pending.clear();
    }
}

void VideoRecorder::queue(Pending kind, const QString &text)
{
    m_pending.emplace_back(kind, text);
}

void VideoRecorder::emitPending()
{
    std::vector<std::pair<Pending, QString>> pending;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_pending);
    }
    for (const auto &p : pending) {
        switch (p.first) {
        case Pending::Started:
            emit recordingStarted(p.second);
            break;
        case Pending::Finished:
            emit recordingFinished(p.second);
            break;
        case Pending::Failed:
            emit recordingFailed(p.second);
            break;
        }
    }
}

void VideoRecorder::setSettings(const Settings &settings)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recording || m_prepared) {
        stderrLog("[Recorder] Cannot change settings while recording is active\n");
        return;
    }
    m_settings = settings;
    if (m_settings.outputDir.isEmpty())
        m_settings.outputDir = QDir::currentPath();
}

VideoRecorder::Settings VideoRecorder::settings()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

bool VideoRecorder::isRecording()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_recording;
}

bool VideoRecorder::isPrepared()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_prepared;
}

VideoRecorder::FormatDecision VideoRecorder::decideFormat(const QString &format)
{
    const QString f = format.toLower();
    if (f == QLatin1String("mp4"))
        return { 1, 0, QStringLiteral("mp4") };
    if (f == QLatin1String("avi"))
        return { 2, 0, QStringLiteral("avi") };
    if (f == QLatin1String("ts"))
        return { 1, 1, QStringLiteral("ts") };
    stderrLog("[Recorder] Unknown format '%s', defaulting to mp4\n", format.toLocal8Bit().constData());
    return { 1, 0, QStringLiteral("mp4") };
}

int VideoRecorder::effectiveGop(const Settings &s)
{
    return s.gop < 1 ? 2 * s.fps : s.gop;
}

VENC_CHN_ATTR_S VideoRecorder::encoderRecord(const Settings &s, bool fixedQp)
{
    VENC_CHN_ATTR_S r {};
    const uint32_t w = uint32_t(s.width);
    const uint32_t h = uint32_t(s.height);
    const uint32_t gop = uint32_t(effectiveGop(s));
    r.words[0] = 96;
    r.words[1] = w;
    r.words[2] = h;
    r.words[3] = w * h * 3 / 2;
    r.words[4] = fixedQp ? 0 : 1;
    r.words[5] = 1;
    r.words[6] = w;
    r.words[7] = h;
    r.words[9] = 1;
    r.words[10] = 41;
    r.words[11] = fixedQp ? 1 : 0;
    r.words[13] = 1;
    r.words[15] = gop;
    r.words[16] = w;
    r.words[17] = h;
    r.words[18] = 4;
    r.words[19] = 23;
    r.words[20] = 1;
    r.words[21] = 7;
    r.words[28] = fixedQp ? 4 : 1;
    r.words[29] = fixedQp ? 1 : gop;
    r.words[30] = fixedQp ? uint32_t(s.fps) : 2;
    r.words[31] = uint32_t(s.fps);
    r.words[32] = fixedQp ? 20 : uint32_t(s.fps);
    r.words[33] = fixedQp ? 28 : uint32_t(s.bitrate);
    r.words[51] = gop;
    return r;
}

unsigned VideoRecorder::effectiveTargetFrames() const
{
    if (m_settings.targetFrames > 0)
        return unsigned(m_settings.targetFrames);
    return unsigned(qMax(0, m_settings.fps * m_settings.durationMs / 1000));
}

bool VideoRecorder::outputPath(const QString &outputDir, const QString &extension, QString &path)
{
    QString dir = !outputDir.isEmpty()    ? outputDir
        : !m_settings.outputDir.isEmpty() ? m_settings.outputDir
                                          : QDir::currentPath();
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        queue(Pending::Failed, QStringLiteral("Failed to create output directory: %1").arg(dir));
        return false;
    }
    const QString name = QStringLiteral("camera_%1.%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
                                  extension.isEmpty() ? QStringLiteral("mp4") : extension);
    path = QDir(dir).filePath(name);
    return true;
}

bool VideoRecorder::startRecording(const QString &format, const QString &outputDir)
{
    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_recording) {
            queue(Pending::Failed, QStringLiteral("Recorder is already running"));
        } else {
            const QString text = format.isEmpty() ? QStringLiteral("mp4") : format.toLower();
            const FormatDecision d = decideFormat(text);
            QString path;
            if (outputPath(outputDir, d.fileExtension, path)) {
                m_framesWritten = 0;
                m_headerBytes.clear();
                m_streamState = Idle;
                const int rc
                    = d.pipelineKind == 2 ? startAviPipeline(path) : startMuxPipeline(path, d.container);
                if (rc != 0) {
                    resetRecordingState();
                    queue(Pending::Failed, QStringLiteral("Failed to start recording pipeline"));
                } else {
                    m_mode = d.pipelineKind;
                    m_currentFile = path;
                    m_currentFormat = text;
                    m_recording = true;
                    if (m_mode == 1)
                        m_autoStopTimer.start(m_settings.durationMs < 1 ? 3000 : m_settings.durationMs);
                    queue(Pending::Started, path);
                    ok = true;
                }
            }
        }
    }
    emitPending();
    return ok;
}

bool VideoRecorder::prepareRecording(const QString &format, const QString &outputDir)
{
    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_recording || m_prepared) {
            queue(Pending::Failed, QStringLiteral("Recorder is already running or prepared"));
        } else {
            const QString text = format.isEmpty() ? QStringLiteral("avi") : format.toLower();
            const FormatDecision d = decideFormat(text);
            QString path;
            if (d.pipelineKind != 2) {
                queue(Pending::Failed, QStringLiteral("Two-phase recording only supports AVI format"));
            } else if (outputPath(outputDir, d.fileExtension, path)) {
                m_framesWritten = 0;
                m_headerBytes.clear();
                m_streamState = Idle;
                if (prepareAviPipeline(path) == 0) {
                    m_mode = 2;
                    m_currentFile = path;
                    m_currentFormat = text;
                    m_prepared = true;
                    stderrLog("[Recorder] Recording prepared (phase 1 complete): %s\n",
                              path.toLocal8Bit().constData());
                    ok = true;
                } else {
                    resetRecordingState();
                    queue(Pending::Failed, QStringLiteral("Failed to prepare recording pipeline"));
                }
            }
        }
    }
    emitPending();
    return ok;
}

qint64 VideoRecorder::activateRecording()
{
    qint64 result = -1;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_prepared) {
            queue(Pending::Failed, QStringLiteral("Recording not prepared, call prepareRecording first"));
        } else if (m_recording) {
            queue(Pending::Failed, QStringLiteral("Recording already active"));
        } else {
            const int us = activateAviPipeline();
            if (us >= 0) {
                m_prepared = false;
                m_recording = true;
                stderrLog("[Recorder] Recording activated (phase 2 complete): VI_Enable took %lldus\n",
                          static_cast<long long>(us));
                queue(Pending::Started, m_currentFile);
                result = us;
            } else {
                resetRecordingState();
                m_prepared = false;
                queue(Pending::Failed, QStringLiteral("Failed to activate recording pipeline"));
            }
        }
    }
    emitPending();
    return result;
}

bool VideoRecorder::cancelRecording()
{
    if (!lockWithin(m_mutex, mutexTimeoutMs)) {
        stderrLog("[Recorder] cancelRecording: mutex timeout after %dms, skipping\n", mutexTimeoutMs);
        return false;
    }
    if (m_recording)
        stopRecording(false);
    else
        resetRecordingState();
    m_mutex.unlock();
    emitPending();
    return true;
}

void VideoRecorder::handleAutoStop()
{
    if (!lockWithin(m_mutex, mutexTimeoutMs)) {
        stderrLog("[Recorder] handleAutoStop: mutex timeout after %dms, skipping\n", mutexTimeoutMs);
        return;
    }
    if (m_recording)
        stopRecording(true);
    m_mutex.unlock();
    emitPending();
}

void VideoRecorder::registerH264Encoder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CedarPluginVENCInit_h264();
        stderrLog("[Recorder] CedarPluginVENCInit_h264 registered (static link)\n");
    });
}

int VideoRecorder::createEncoder(bool fixedQp, bool correctRc)
{
    registerH264Encoder();
    m_vencAttr = encoderRecord(m_settings, fixedQp);
    int rc = AW_MPI_VENC_CreateChn(m_settings.vencChn, &m_vencAttr);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VENC_CreateChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_vencCreated = true;
    if (correctRc) {
        VencRcParam p {};
        if (AW_MPI_VENC_GetRcParam(m_settings.vencChn, &p) == 0) {
            uint32_t &maxQp = p.words[108 / 4];
            uint32_t &minQp = p.words[112 / 4];
            uint32_t &lower = p.words[128 / 4];
            uint32_t &maxPQp = p.words[132 / 4];
            uint32_t &minPQp = p.words[136 / 4];
            uint32_t &initQp = p.words[140 / 4];
            if (minQp == 0)
                minQp = 1;
            if (maxQp > 51 || maxQp < minQp)
                maxQp = 51;
            if (lower < minQp)
                lower = minQp;
            if (minPQp < minQp)
                minPQp = minQp;
            if (maxPQp < minPQp || maxPQp > 51)
                maxPQp = 51;
            if (initQp < 1 || initQp > maxQp)
                initQp = 30;
            if (AW_MPI_VENC_SetRcParam(m_settings.vencChn, &p) != 0)
                stderrLog("[Recorder] Warning: failed to set RC parameters\n");
        }
    }
    const VencFrameRate rate { m_settings.fps, m_settings.fps };
    rc = AW_MPI_VENC_SetFrameRate(m_settings.vencChn, &rate);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VENC_SetFrameRate failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    return 0;
}

int VideoRecorder::createCameraChannel()
{
    ViChnAttr attr {};
    int rc = AW_MPI_VI_CreateVirChn(m_settings.viDev, m_settings.viChn, &attr);
    if (rc == MPP_ERR_VI_EXIST) {
        AW_MPI_VI_DestroyVirChn(m_settings.viDev, m_settings.viChn);
        rc = AW_MPI_VI_CreateVirChn(m_settings.viDev, m_settings.viChn, &attr);
    }
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VI_CreateVirChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viChnCreated = true;
    return 0;
}

int VideoRecorder::startMuxPipeline(const QString &path, int container)
{
    resetRecordingState();
    m_muxFd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_muxFd < 0) {
        stderrLog("[Recorder] open(%s) failed: %s\n", path.toLocal8Bit().constData(), std::strerror(errno));
        return -1;
    }
    const int gop = effectiveGop(m_settings);
    m_muxAttr = MUX_CHN_ATTR_S {};
    m_muxAttr.words[0] = 1;
    m_muxAttr.words[1] = uint32_t(m_settings.height);
    m_muxAttr.words[2] = uint32_t(m_settings.width);
    m_muxAttr.words[3] = uint32_t(m_settings.fps) * 1000;
    m_muxAttr.words[5] = uint32_t(gop);
    m_muxAttr.words[6] = 96;
    m_muxAttr.words[8] = uint32_t(m_settings.vencChn);
    m_muxAttr.words[56] = uint32_t(container);
    m_muxAttr.words[63] = 1;
    m_muxAttr.words[64] = 65536;
    m_muxAttr.words[65] = 1;
    int rc = AW_MPI_MUX_CreateChn(m_settings.muxChn, &m_muxAttr, m_muxFd, 0);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_MUX_CreateChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_muxCreated = true;
    m_aviOpen = false;
    if (createEncoder(gop<2, gop> 1) != 0 || createCameraChannel() != 0)
        return -1;
    VencH264SpsPpsInfo info {};
    rc = AW_MPI_VENC_GetH264SpsPpsInfo(m_settings.vencChn, &info);
    if (rc == 0)
        AW_MPI_MUX_SetH264SpsPpsInfo(m_settings.muxChn, m_settings.vencChn, &info);
    else
        stderrLog("[Recorder] AW_MPI_VENC_GetH264SpsPpsInfo failed: 0x%x\n", unsigned(rc));
    const MppChannel vi { MppBindVi, m_settings.viDev, m_settings.viChn };
    const MppChannel venc { MppBindVenc, 0, m_settings.vencChn };
    const MppChannel mux { MppBindMux, 0, m_settings.muxChn };
    if ((rc = AW_MPI_SYS_Bind(&vi, &venc)) != 0) {
        stderrLog("[Recorder] AW_MPI_SYS_Bind VI->VENC failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viBoundToVenc = true;
    if ((rc = AW_MPI_SYS_Bind(&venc, &mux)) != 0) {
        stderrLog("[Recorder] AW_MPI_SYS_Bind VENC->MUX failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_vencBoundToMux = true;
    if ((rc = AW_MPI_VI_EnableVirChn(m_settings.viDev, m_settings.viChn)) != 0) {
        stderrLog("[Recorder] AW_MPI_VI_EnableVirChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viEnabled = true;
    if ((rc = AW_MPI_VENC_StartRecvPic(m_settings.vencChn)) != 0) {
        stderrLog("[Recorder] AW_MPI_VENC_StartRecvPic failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_vencReceiving = true;
    if ((rc = AW_MPI_MUX_StartChn(m_settings.muxChn)) != 0) {
        stderrLog("[Recorder] AW_MPI_MUX_StartChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_muxStarted = true;
    stderrLog("[Recorder] Recording started (mp4/ts): %s\n", path.toLocal8Bit().constData());
    return 0;
}

int VideoRecorder::openAviAndEncoder(const QString &path, bool twoPhase)
{
    resetRecordingState();
    m_avi = AVI_open_output_file(path.toLocal8Bit().constData());
    if (!m_avi) {
        stderrLog("[Recorder] AVI_open_output_file failed for %s\n", path.toLocal8Bit().constData());
        return -1;
    }
    AVI_set_video(m_avi, m_settings.width, m_settings.height, double(m_settings.fps), "H264");
    m_aviOpen = true;
    m_muxFd = -1;
    m_muxCreated = m_vencBoundToMux = m_muxStarted = false;
    m_headerBytes.clear();
    m_targetFrames = effectiveTargetFrames();
    m_timeoutMs = qMin<qint64>(qint64(m_settings.durationMs * 1.5), qint64(m_settings.durationMs) + 3000);
    m_streamState = Running;
    m_startTime = std::chrono::steady_clock::now();
    stderrLog(twoPhase ? "[Recorder] Phase 1: Frame-accurate mode: target=%u frames, timeout=%lldms\n"
                       : "[Recorder] Frame-accurate mode: target=%u frames, timeout=%lldms\n",
              m_targetFrames, static_cast<long long>(m_timeoutMs));
    const int gop = effectiveGop(m_settings);
    if (createEncoder(twoPhase && gop < 2, twoPhase ? gop > 1 : true) != 0 || createCameraChannel() != 0)
        return -1;
    const MppChannel vi { MppBindVi, m_settings.viDev, m_settings.viChn };
    const MppChannel venc { MppBindVenc, 0, m_settings.vencChn };
    const int rc = AW_MPI_SYS_Bind(&vi, &venc);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_SYS_Bind VI->VENC failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viBoundToVenc = true;
    return 0;
}

bool VideoRecorder::startStreamThread()
{
    VencH264SpsPpsInfo info {};
    if (AW_MPI_VENC_GetH264SpsPpsInfo(m_settings.vencChn, &info) == 0 && info.size > 0
        && info.size <= sizeof info.data)
        m_headerBytes.append(reinterpret_cast<const char *>(info.data), int(info.size));
    m_stopRequest = false;
    m_streamError = false;
    m_streamRunning = true;
    try {
        m_streamThread = std::thread(&VideoRecorder::aviStreamLoop, this);
    } catch (const std::system_error &e) {
        stderrLog("[Recorder] Failed to start AVI stream thread: %s\n", e.what());
        m_streamRunning = false;
        return false;
    }
    return true;
}

int VideoRecorder::prepareAviPipeline(const QString &path)
{
    if (openAviAndEncoder(path, true) != 0)
        return -1;
    const int rc = AW_MPI_VENC_StartRecvPic(m_settings.vencChn);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VENC_StartRecvPic failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_vencReceiving = true;
    if (!startStreamThread())
        return -1;
    stderrLog("[Recorder] Phase 1 complete: pipeline prepared, waiting for VI activation\n");
    return 0;
}

int VideoRecorder::startAviPipeline(const QString &path)
{
    if (openAviAndEncoder(path, false) != 0)
        return -1;
    const auto t0 = std::chrono::steady_clock::now();
    int rc = AW_MPI_VI_EnableVirChn(m_settings.viDev, m_settings.viChn);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VI_EnableVirChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viEnabled = true;
    const qint64 viUs = usSince(t0);
    const auto t1 = std::chrono::steady_clock::now();
    rc = AW_MPI_VENC_StartRecvPic(m_settings.vencChn);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VENC_StartRecvPic failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_vencReceiving = true;
    stderrLog("[Recorder] DEBUG: VI_Enable=%lldus, VENC_Start=%lldus\n", static_cast<long long>(viUs),
              static_cast<long long>(usSince(t1)));
    if (!startStreamThread())
        return -1;
    stderrLog("[Recorder] DEBUG: startAviPipeline completed, total setup time=%ldus\n",
              static_cast<long>(usSince(m_startTime)));
    stderrLog("[Recorder] Recording started (avi): %s\n", path.toLocal8Bit().constData());
    return 0;
}

int VideoRecorder::activateAviPipeline()
{
    if (!m_viChnCreated || !m_vencReceiving) {
        stderrLog("[Recorder] activateAviPipeline: pipeline not properly prepared\n");
        return -1;
    }
    // Too late once the stream thread has given up waiting (time-out or encoder error).
    if (!m_streamRunning || m_streamState != Running) {
        stderrLog("[Recorder] activateAviPipeline: stream thread no longer waiting\n");
        return -1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = AW_MPI_VI_EnableVirChn(m_settings.viDev, m_settings.viChn);
    const qint64 us = usSince(t0);
    if (rc != 0) {
        stderrLog("[Recorder] AW_MPI_VI_EnableVirChn failed: 0x%x\n", unsigned(rc));
        return -1;
    }
    m_viEnabled = true;
    stderrLog("[Recorder] Phase 2 complete: VI enabled in %lldus\n", static_cast<long long>(us));
    return int(qMin<qint64>(us, 0x7fffffff));
}

void VideoRecorder::aviStreamLoop()
{
    const Settings s = m_settings;
    const unsigned target = m_targetFrames;
    const qint64 timeoutMs = m_timeoutMs;
    QByteArray frame;
    frame.reserve(s.width * s.height / 4);
    bool firstPacketSeen = false;
    bool firstPictureDropped = false;
    const auto threadStart = std::chrono::steady_clock::now();
    VencPacket packet {};
    VENC_STREAM_S stream {};
    stream.packets = &packet;

    auto timedOut = [&]() { return m_streamState == Running && msSince(m_startTime) > timeoutMs; };
    auto logRate = [&](unsigned n) {
        const qint64 elapsed = qMax<qint64>(1, msSince(m_startTime));
        stderrLog("[Recorder] Effective FPS: %.1f (nominal %d)\n", double(n) * 1000.0 / double(elapsed),
                  s.fps);
    };

    for (;;) {
        if (m_stopRequest)
            break;
        stream.packetCount = 1;
        const int rc = AW_MPI_VENC_GetStream(s.vencChn, &stream, 1000);
        if (rc == kViNoPacket) {
            if (timedOut()) {
                stderrLog("[Recorder] TIMEOUT (no frame)! Target=%u, Got=%u, Elapsed=%lldms\n", target,
                          m_framesWritten.load(), static_cast<long long>(msSince(m_startTime)));
                m_streamState = TimedOut;
                break;
            }
            continue;
        }
        if (rc != 0) {
            if (!m_stopRequest)
                stderrLog("[Recorder] AW_MPI_VENC_GetStream error: 0x%x\n", unsigned(rc));
            if (rc == MPP_ERR_VENC_RETRY && !timedOut())
                continue;
            if (rc == MPP_ERR_VENC_RETRY) {
                m_streamState = TimedOut;
                break;
            }
            if (!m_stopRequest)
                m_streamError = true;
            break;
        }
        if (!firstPacketSeen) {
            firstPacketSeen = true;
            stderrLog("[Recorder] DEBUG: FirstFrame thread_wait=%lldus, since_start=%lldus, pts=%lld\n",
                      static_cast<long long>(usSince(threadStart)),
                      static_cast<long long>(usSince(m_startTime)), static_cast<long long>(packet.pts));
        }
        auto release = [&] {
            const int r = AW_MPI_VENC_ReleaseStream(s.vencChn, &stream);
            if (r != 0)
                stderrLog("[Recorder] AW_MPI_VENC_ReleaseStream warning: 0x%x\n", unsigned(r));
        };
        const int type = packet.nalType;
        if (type == 6 || type == 7 || type == 8) {
            for (int i = 0; i < 3; ++i)
                appendNal(m_headerBytes, packet.addr[i], packet.length[i]);
            release();
            if (m_streamState != Running)
                break;
            if (timedOut()) {
                stderrLog("[Recorder] TIMEOUT (no frame)! Target=%u, Got=%u, Elapsed=%lldms\n", target,
                          m_framesWritten.load(), static_cast<long long>(msSince(m_startTime)));
                m_streamState = TimedOut;
                break;
            }
            continue;
        }
        if (m_streamState != Running) {
            release();
            break;
        }
        if (!m_avi) {
            release();
            continue;
        }
        if (!firstPictureDropped) {
            firstPictureDropped = true;
            stderrLog("[Recorder] Skipping frame %u (LED sync compensation)\n", 1u);
            release();
            continue;
        }
        frame.clear();
        frame.append(m_headerBytes);
        m_headerBytes.clear();
        for (int i = 0; i < 3; ++i)
            appendNal(frame, packet.addr[i], packet.length[i]);
        bool written = false;
        if (!frame.isEmpty()) {
            const bool key = type == 5 || type == 9;
            written = AVI_write_frame(m_avi, frame.constData(), frame.size(), key ? 1 : 0) == 0;
            if (!written)
                stderrLog("[Recorder] AVI_write_frame failed\n");
        }
        const unsigned n = written ? ++m_framesWritten : m_framesWritten.load();
        if (written && n >= target) {
            const qint64 elapsed = msSince(m_startTime);
            stderrLog("[Recorder] Target reached: %u frames in %lldms\n", n, static_cast<long long>(elapsed));
            logRate(n);
            stderrLog("[Recorder] Frame accuracy: %.1f%% (%u/%u)\n",
                      target ? double(n) * 100.0 / double(target) : 100.0, n, target);
            m_streamState = TargetReached;
            release();
            break;
        }
        if (timedOut()) {
            stderrLog("[Recorder] TIMEOUT! Target=%u, Got=%u, Elapsed=%lldms (expected %d)\n", target, n,
                      static_cast<long long>(msSince(m_startTime)), s.durationMs);
            logRate(n);
            stderrLog("[Recorder] Possible causes: encoder bottleneck / sensor drop / storage slow\n");
            m_streamState = TimedOut;
            release();
            break;
        }
        release();
    }
    m_streamRunning = false;
    const int state = m_streamState;
    if (state == TargetReached || state == TimedOut || m_streamError) {
        stderrLog("[Recorder] AVI thread finished, triggering auto-stop\n");
        QMetaObject::invokeMethod(this, "handleAutoStop", Qt::QueuedConnection);
    }
}

void VideoRecorder::finishAviOutput()
{
    if (!m_aviOpen) {
        if (m_streamThread.joinable())
            m_streamThread.join();
        m_streamRunning = false;
        return;
    }
    if (m_streamThread.joinable()) {
        try {
            m_streamThread.join();
        } catch (const std::system_error &e) {
            stderrLog("[Recorder] Failed to join AVI thread: %s\n", e.what());
        }
    }
    m_streamRunning = false;
    if (AVI_close(m_avi) != 0)
        stderrLog("[Recorder] AVI_close reported an error\n");
    m_avi = nullptr;
    m_aviOpen = false;
    m_stopRequest = false;
    m_headerBytes.clear();
}

bool VideoRecorder::anyStage() const
{
    return m_viChnCreated || m_vencCreated || m_muxCreated || m_aviOpen || m_viBoundToVenc || m_vencBoundToMux
        || m_viEnabled || m_vencReceiving || m_muxStarted;
}

void VideoRecorder::stopRecording(bool emitFinished)
{
    if (!m_recording && !m_viChnCreated && !m_vencCreated && !m_muxCreated && !m_aviOpen
        && !m_streamThread.joinable()) {
        resetRecordingState();
        return;
    }
    const int mode = m_mode;
    if (m_autoStopTimer.isActive())
        m_autoStopTimer.stop();
    int rc;
    if (m_viEnabled) {
        if ((rc = AW_MPI_VI_DisableVirChn(m_settings.viDev, m_settings.viChn)) != 0)
            stderrLog("[Recorder] AW_MPI_VI_DisableVirChn warning: 0x%x\n", unsigned(rc));
        m_viEnabled = false;
    }
    if (mode == 2 || m_aviOpen)
        m_stopRequest = true;
    if (m_vencReceiving) {
        if ((rc = AW_MPI_VENC_StopRecvPic(m_settings.vencChn)) != 0)
            stderrLog("[Recorder] AW_MPI_VENC_StopRecvPic warning: 0x%x\n", unsigned(rc));
        m_vencReceiving = false;
    }
    unsigned frames = 0;
    const bool streamError = m_streamError;
    if (mode == 2 || m_aviOpen || m_streamThread.joinable()) {
        finishAviOutput();
        frames = m_framesWritten;
    }
    if (m_muxStarted) {
        if ((rc = AW_MPI_MUX_StopChn(m_settings.muxChn, 0)) != 0)
            stderrLog("[Recorder] AW_MPI_MUX_StopChn warning: 0x%x\n", unsigned(rc));
        m_muxStarted = false;
    }
    const MppChannel vi { MppBindVi, m_settings.viDev, m_settings.viChn };
    const MppChannel venc { MppBindVenc, 0, m_settings.vencChn };
    const MppChannel mux { MppBindMux, 0, m_settings.muxChn };
    if (m_vencBoundToMux) {
        AW_MPI_SYS_UnBind(&venc, &mux);
        m_vencBoundToMux = false;
    }
    if (m_viBoundToVenc) {
        AW_MPI_SYS_UnBind(&vi, &venc);
        m_viBoundToVenc = false;
    }
    if (m_muxCreated) {
        AW_MPI_MUX_DestroyChn(m_settings.muxChn);
        m_muxCreated = false;
    }
    if (m_vencCreated) {
        AW_MPI_VENC_DestroyChn(m_settings.vencChn);
        m_vencCreated = false;
    }
    if (m_viChnCreated) {
        AW_MPI_VI_DestroyVirChn(m_settings.viDev, m_settings.viChn);
        m_viChnCreated = false;
    }
    if (m_muxFd >= 0) {
        ::close(m_muxFd);
        m_muxFd = -1;
    }
    const QString path = m_currentFile;
    m_currentFile.clear();
    const bool wasRecording = m_recording;
    m_recording = false;
    m_streamState = Idle;
    m_streamError = false;
    if (mode == 2)
        stderrLog("[Recorder] AVI frames captured: %u (target=%u)\n", frames, m_targetFrames);
    if (emitFinished && wasRecording) {
        if (mode == 2 && streamError)
            queue(Pending::Failed, QStringLiteral("Encoder error during recording"));
        else if (mode == 2 && frames == 0)
            queue(Pending::Failed, QStringLiteral("Recording wrote no frames"));
        else
            queue(Pending::Finished, path);
    }
}

void VideoRecorder::resetRecordingState()
{
    m_autoStopTimer.stop();
    if (anyStage() || m_muxFd >= 0 || m_aviOpen || m_streamThread.joinable()) {
        m_stopRequest = true;
        stopRecording(false);
    }
    m_recording = false;
    m_prepared = false;
    m_currentFile.clear();
    m_mode = 0;
    m_stopRequest = false;
    m_headerBytes.clear();
    m_streamState = Idle;
}
