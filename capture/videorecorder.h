#pragma once

#include "avifile.h"
#include "mediakit.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Records H.264 from a second virtual channel of the camera the preview has opened: an MP4/TS
// file through the kit's muxer (ended by a timer), or an AVI file through the recorder's own
// stream thread, in one phase or in two (prepare, then activate on the LED strobe edge).
// Signals are emitted after the recorder's mutex is released.
class VideoRecorder : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        int viDev = 0;
        int viChn = 1;
        int vencChn = 0;
        int muxChn = 0;
        int width = 1920;
        int height = 1080;
        int fps = 60;
        int gop = 120;
        int durationMs = 3000;
        int bitrate = 12582912;
        QString outputDir;
        int targetFrames = 0;
    };

    struct FormatDecision
    {
        int pipelineKind = 1; // 1 muxer, 2 AVI
        int container = 0; // 0 MP4, 1 TS
        QString fileExtension;
    };

    enum AviStreamState : int { Idle = 0, Running = 1, TargetReached = 2, TimedOut = 3 };

    explicit VideoRecorder(QObject *parent = nullptr);
    ~VideoRecorder() override;

    void setSettings(const Settings &settings);
    Settings settings();
    bool isRecording();
    bool isPrepared();

    bool startRecording(const QString &format = QString(), const QString &outputDir = QString());
    bool prepareRecording(const QString &format = QString(), const QString &outputDir = QString());
    qint64 activateRecording();
    bool cancelRecording();

    static FormatDecision decideFormat(const QString &format);
    // The encoder channel record of a pipeline (fixed-QP or constant-bit-rate form).
    static VENC_CHN_ATTR_S encoderRecord(const Settings &settings, bool fixedQp);
    static int effectiveGop(const Settings &settings);

    // The lock time-out of cancel and the auto-stop.
    static constexpr int mutexTimeoutMs = 500;

signals:
    void recordingStarted(const QString &filePath);
    void recordingFinished(const QString &filePath);
    void recordingFailed(const QString &reason);

public slots:
    void handleAutoStop();

private:
    friend class TestVideoRecorder; // holds the mutex to show the bounded cancel

    enum class Pending { Started, Finished, Failed };

    bool outputPath(const QString &outputDir, const QString &extension, QString &path);
    int startMuxPipeline(const QString &path, int container);
    int startAviPipeline(const QString &path);
    int prepareAviPipeline(const QString &path);
    int openAviAndEncoder(const QString &path, bool twoPhase);
    int activateAviPipeline();
    int createEncoder(bool fixedQp, bool correctRc);
    int createCameraChannel();
    bool startStreamThread();
    void aviStreamLoop();
    void finishAviOutput();
    void stopRecording(bool emitFinished);
    void resetRecordingState();
    void registerH264Encoder();
    bool anyStage() const;
    void queue(Pending kind, const QString &text);
    void emitPending();
    unsigned effectiveTargetFrames() const;

    Settings m_settings;
    QString m_currentFile;
    QString m_currentFormat;
    bool m_prepared = false;
    QTimer m_autoStopTimer;
    std::mutex m_mutex;
    bool m_recording = false;
    int m_muxFd = -1;
    bool m_viChnCreated = false;
    bool m_vencCreated = false;
    bool m_muxCreated = false;
    bool m_aviOpen = false;
    bool m_viBoundToVenc = false;
    bool m_vencBoundToMux = false;
    bool m_viEnabled = false;
    bool m_vencReceiving = false;
    bool m_muxStarted = false;
    int m_mode = 0; // 0 none, 1 muxer, 2 AVI
    AviFile *m_avi = nullptr;
    std::thread m_streamThread;
    std::atomic<bool> m_stopRequest { false };
    std::atomic<bool> m_streamRunning { false };
    std::atomic<bool> m_streamError { false };
    QByteArray m_headerBytes;
    std::atomic<unsigned> m_framesWritten { 0 };
    std::atomic<int> m_streamState { Idle };
    std::chrono::steady_clock::time_point m_startTime;
    unsigned m_targetFrames = 0;
    qint64 m_timeoutMs = 0;
    VENC_CHN_ATTR_S m_vencAttr {};
    MUX_CHN_ATTR_S m_muxAttr {};
    std::vector<std::pair<Pending, QString>> m_pending; // signals to emit once unlocked
};
