// The video recorder on the host media kit (unpaced camera) fed with a real H.264 stream made by
// ffmpeg: two-phase and one-phase AVI recordings checked with ffprobe, the muxer recording, the
// time-outs, cancel, late activation and every failure signal.
#include "avifile.h"
#include "aviframes.h"
#include "h264fixture.h"
#include "hostmediakit.h"
#include "stderrcapture.h"
#include "videorecorder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

// Each test builds a VideoRecorder on the host media kit, which init() resets, leaves unpaced and
// feeds with the fixture's H.264 pictures before it opens camera pipe 0. The tests watch the
// recorder through Qt signal spies and through StderrCapture, whose text must match the recorder's
// log lines exactly. The temporary directory and the fixture are made once in initTestCase and
// shared by every test, and every recording lands under that directory. Most tests end by checking
// that the kit has one open channel left, the camera pipe that preview owns. So every start,
// failure, cancel and destruction path must release what the recorder opened.
class TestVideoRecorder : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case. It holds the fixture's stream and every recording, and is
    // removed together with the test object.
    QTemporaryDir m_dir;
    // Built once in initTestCase with 32 pictures. init() hands these pictures to the host kit as
    // the encoder's output.
    H264Fixture m_h264;

    // Settings shared by most tests: a key-frame period of 1, a fixed bitrate, and a target of 90
    // frames written under the "rec" subdirectory. durationMs sets the recorder's time-out, which
    // is longer than the duration: 20000 gives the 23000 ms seen in the log, and 100 gives 150 ms.
    VideoRecorder::Settings screeningSettings(int durationMs = 20000) const
    {
        VideoRecorder::Settings s;
        s.gop = 1;
        s.durationMs = durationMs;
        s.bitrate = 16777216;
        s.outputDir = m_dir.filePath("rec");
        s.targetFrames = 90;
        return s;
    }

    // Sets up the system and camera pipe 0 at 1920x1080 NV21 and 60 fps. A failing QCOMPARE
    // returns only from this helper, so the calling test carries on but is already marked failed.
    // With enablePipe false the pipe is configured but never enabled, so it delivers no frames.
    static void openCamera(bool enablePipe = true)
    {
        MppSysConf conf {};
        conf.alignment = 32;
        QCOMPARE(AW_MPI_SYS_SetConf(&conf), 0);
        QCOMPARE(AW_MPI_SYS_Init(), 0);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0);
        ViAttr attr {};
        attr.width = 1920;
        attr.height = 1080;
        attr.pixelFormat = mppFourcc('N', 'V', '2', '1');
        attr.fps = 60;
        QCOMPARE(AW_MPI_VI_SetVippAttr(0, &attr), 0);
        if (enablePipe)
            QCOMPARE(AW_MPI_VI_EnableVipp(0), 0);
    }

private slots:
    void initTestCase()
    {
        // Every later path is built from this directory, so the case stops here if the directory
        // could not be made.
        QVERIFY(m_dir.isValid());
        m_h264 = H264Fixture::make(m_dir.path(), 32);
        // The fixture carries its own error text, and printing it tells why the stream could not
        // be made.
        QVERIFY2(m_h264.ok(), qPrintable(m_h264.error));
    }

    void init()
    {
        // Every test starts from a reset kit. With pacing off, frames come as fast as they are
        // asked for rather than at the camera's rate.
        hostkit::reset();
        hostkit::setPaced(false);
        std::vector<uint8_t> sets;
        // Collects the parameter sets from the first picture. NAL types 7 and 8 are the H.264
        // sequence and picture parameter sets. Each one gets a four-byte start code so the kit can
        // hand them out as one buffer.
        for (const H264Fixture::Nal &n : m_h264.pictures.front()) {
            if (n.type == 7 || n.type == 8) {
                sets.insert(sets.end(), { 0, 0, 0, 1 });
                sets.insert(sets.end(), n.bytes.begin(), n.bytes.end());
            }
        }
        hostkit::setH264ParameterSets(sets);
        // Captured by value, so the source stays valid after init() returns and the lambda is kept
        // by the kit.
        const auto pictures = m_h264.pictures;
        // Frame numbers wrap round the fixture. With 32 pictures, frame 40 gets picture 8, so the
        // stream never runs out however many frames a test asks for.
        hostkit::setH264PacketSource([pictures](uint64_t frame) {
            std::vector<hostkit::H264Nal> out;
            for (const H264Fixture::Nal &n : pictures[frame % pictures.size()])
                out.push_back({ n.type, std::vector<uint8_t>(n.bytes.begin(), n.bytes.end()) });
            return out;
        });
        openCamera();
    }

    // Leaves the kit reset so nothing from the last test outlives the case.
    void cleanupTestCase() { hostkit::reset(); }

    // Checks the words of the encoder record in both forms. true gives the fixed-QP form; false
    // gives the constant-bitrate form, with the bitrate in word 33. A gop of 0 is resolved by
    // effectiveGop to 120, and the record carries that value in word 51.
    void encoderRecordForms()
    {
        VideoRecorder::Settings s;
        s.gop = 1;
        s.bitrate = 16777216;
        const VENC_CHN_ATTR_S fixed = VideoRecorder::encoderRecord(s, true);
        QCOMPARE(fixed.words[3], 3110400u);
        QCOMPARE(fixed.words[4], 0u); // Baseline
        QCOMPARE(fixed.words[11], 1u);
        QCOMPARE(fixed.words[15], 1u); // key-frame period
        QCOMPARE(fixed.words[28], 4u); // fixed QP
        QCOMPARE(fixed.words[32], 20u); // I QP
        QCOMPARE(fixed.words[33], 28u); // P QP
        const VENC_CHN_ATTR_S cbr = VideoRecorder::encoderRecord(s, false);
        QCOMPARE(cbr.words[4], 1u); // Main
        QCOMPARE(cbr.words[28], 1u);
        QCOMPARE(cbr.words[29], 1u);
        QCOMPARE(cbr.words[30], 2u);
        QCOMPARE(cbr.words[33], 16777216u);
        s.gop = 0;
        QCOMPARE(VideoRecorder::effectiveGop(s), 120);
        QCOMPARE(VideoRecorder::encoderRecord(s, false).words[51], 120u);
    }

    void twoPhaseRecording()
    {
        // Captures stderr for the whole test, and every log line checked below must appear in it.
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy started(&rec, &VideoRecorder::recordingStarted);
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        // A slot that asks the recorder back while handling a signal must not deadlock.
        QList<bool> recordingSeen;
        connect(&rec, &VideoRecorder::recordingStarted, this, [&] { recordingSeen << rec.isRecording(); });
        connect(&rec, &VideoRecorder::recordingFinished, this, [&] { recordingSeen << rec.isRecording(); });

        // Preparing opens the AVI file and the pipeline but delivers no frames yet, so
        // recordingStarted has not fired.
        QVERIFY(rec.prepareRecording("AVI", QString()));
        QVERIFY(rec.isPrepared());
        QCOMPARE(started.count(), 0);
        // No directory was passed to prepareRecording, so the file is named camera_* under the
        // settings' outputDir.
        const QString path
            = QDir(screeningSettings().outputDir).entryInfoList({ "camera_*.avi" }).value(0).filePath();
        QVERIFY(!path.isEmpty());
        // The file already holds 2048 bytes, the AVI header, before any frame is written.
        // writeFailuresStillTimeOut relies on this size.
        QCOMPARE(QFileInfo(path).size(), qint64(2048));
        // Settings stay while prepared.
        rec.setSettings(VideoRecorder::Settings());
        // The setter refuses and logs, so the earlier target of 90 stays.
        QVERIFY(err.contains("[Recorder] Cannot change settings while recording is active"));
        QCOMPARE(rec.settings().targetFrames, 90);

        // The log is cleared here so that the check below sees only the calls made by activation.
        hostkit::clearCallLog();
        // A non-negative result means success; -1 marks failure, as the later tests show.
        const qint64 us = rec.activateRecording();
        QVERIFY(us >= 0);
        // Activation makes exactly one kit call, enabling the virtual channel, because prepare
        // already set up everything else.
        QCOMPARE(hostkit::callLog(), std::vector<std::string> { "AW_MPI_VI_EnableVirChn" });
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), path);
        // Unpaced, the 90 frames arrive quickly; 30 s is only a ceiling for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toString(), path);
        QCOMPARE(failed.count(), 0);
        // The start handler sees true and the finish handler sees false. So isRecording is already
        // cleared when recordingFinished is emitted, and neither call from inside a handler
        // blocked.
        QCOMPARE(recordingSeen, (QList<bool> { true, false }));
        QVERIFY(!rec.isRecording());
        // Frame 1 is skipped, yet the file still holds 90 frames, because capture runs until the
        // target count is written.
        QVERIFY(err.contains("[Recorder] Skipping frame 1 (LED sync compensation)"));
        QVERIFY(err.contains("[Recorder] Target reached: 90 frames in "));
        QVERIFY(err.contains("[Recorder] AVI frames captured: 90 (target=90)"));
        QCOMPARE(hostkit::openChannelCount(), 1); // the camera pipe stays the preview's

        // Three separate counts must agree: the AVI index, ffprobe, and a full decode that must
        // report no errors.
        QCOMPARE(aviFrames(path), 90);
        QCOMPARE(H264Fixture::probeFrameCount(path), 90);
        QVERIFY(H264Fixture::decodesCleanly(path));
        // Frame 0 starts with the parameter sets.
        AviFile *avi = AVI_open_input_file(path.toLocal8Bit().constData());
        QVERIFY(avi);
        QByteArray first(int(AVI_frame_size(avi, 0)), '\0');
        int key = 0;
        QVERIFY(AVI_read_frame(avi, 0, first.data(), first.size(), &key) > 0);
        AVI_close(avi);
        // 00 00 00 01 is the start code, and 0x67 is a NAL header whose low five bits give type 7,
        // the sequence parameter set. key must come back as 1, marking the frame as a key frame.
        QCOMPARE(first.left(5), QByteArray("\0\0\0\1\x67", 5));
        QCOMPARE(key, 1);
    }

    // One call both prepares and starts, so the recorder is recording at once. The lower-case
    // "avi" is accepted, and the directory argument takes the place of the settings' outputDir.
    void onePhaseRecording()
    {
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QVERIFY(rec.startRecording("avi", m_dir.filePath("one")));
        QVERIFY(rec.isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.startsWith(m_dir.filePath("one/camera_")));
        QCOMPARE(H264Fixture::probeFrameCount(path), 90);
        QVERIFY(H264Fixture::decodesCleanly(path));
        // A duration of 20000 ms shows up in the log as a 23000 ms time-out.
        QVERIFY(err.contains("[Recorder] Frame-accurate mode: target=90 frames, timeout=23000ms"));
        QVERIFY(err.contains("[Recorder] Recording started (avi): "));
    }

    // An unknown format falls back to mp4, and the result is a .mp4 file rather than an AVI. The
    // 200 ms duration keeps the run short.
    void muxerRecording()
    {
        StderrCapture err;
        VideoRecorder rec;
        VideoRecorder::Settings s = screeningSettings(200);
        rec.setSettings(s);
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QVERIFY(rec.startRecording("mkv", QString()));
        QVERIFY(err.contains("[Recorder] Unknown format 'mkv', defaulting to mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.endsWith(".mp4"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must begin with the start code and the parameter-set header byte, just as the
        // AVI's frame 0 does.
        QCOMPARE(f.read(5), QByteArray("\0\0\0\1\x67", 5));
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    // Prepared but never activated, the recorder gets no frames. Its time-out fires with Got=0 and
    // the AVI thread ends.
    void timeoutWhilePreparedThenLateActivation()
    {
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings(100)); // time-out 150 ms
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        QVERIFY(rec.prepareRecording(QString(), QString()));
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("[Recorder] TIMEOUT (no frame)! Target=90, Got=0"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("[Recorder] AVI thread finished, triggering auto-stop"), 30000);
        // Lets the queued auto-stop run before the state is checked.
        QCoreApplication::processEvents();
        QVERIFY(rec.isPrepared()); // the auto-stop leaves a prepared pipeline alone
        // The late activation fails, emits recordingFailed exactly once and drops the prepared
        // state.
        QCOMPARE(rec.activateRecording(), -1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QString("Failed to activate recording pipeline"));
        QVERIFY(!rec.isPrepared());
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    // init() already enabled the pipe, so the kit is reset again and the camera reopened with the
    // pipe left disabled.
    void recordingWithoutFramesFails()
    {
        hostkit::reset();
        hostkit::setPaced(false);
        openCamera(false); // the camera pipe delivers nothing
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings(100));
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        QVERIFY(rec.startRecording("avi", QString()));
        // When no frame arrives before the time-out, the recorder reports a failure instead of
        // recordingFinished.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(failed.at(0).at(0).toString(), QString("Recording wrote no frames"));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!rec.isRecording());
    }

    void encoderErrorEndsRecording()
    {
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        // Makes GetStream return a not-permitted Venc error. The recorder logs the code in hex and
        // reports an encoder error.
        hostkit::injectFailure("AW_MPI_VENC_GetStream", mppErrorCode(MppModuleVenc, MppErrNotPermitted), 20,
                               -1);
        QVERIFY(rec.startRecording("avi", QString()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(failed.at(0).at(0).toString(), QString("Encoder error during recording"));
        QVERIFY(err.contains("[Recorder] AW_MPI_VENC_GetStream error: 0xa0088009"));
        QVERIFY(!rec.isRecording());
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    void writeFailuresStillTimeOut()
    {
        StderrCapture err;
        VideoRecorder rec;
        // Time-out 3 s, well past the first frames on a busy machine; at the camera's pace the 90
        // frames would be written long before it.
        hostkit::setPaced(true);
        rec.setSettings(screeningSettings(2000));
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        // Files may not grow past the AVI header: every frame write fails.
        struct rlimit old
        {
        };
        // The old limit is saved so it can be put back after the run.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // 2048 bytes is the header size seen in twoPhaseRecording, so the header fits and every
        // frame write fails.
        limited.rlim_cur = 2048;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool started = rec.startRecording("avi", QString());
        // qWaitFor is used here instead of a QTRY macro, because no check may return before the
        // limits below are restored.
        const bool ended = QTest::qWaitFor([&] { return failed.count() > 0; }, 30000);
        // Restored before any QVERIFY. A failed check returns from the test and would leave the
        // later tests writing under the limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(started);
        QVERIFY(ended);
        QCOMPARE(failed.count(), 1);
        // Got=0 at the time-out becomes the "wrote no frames" failure, even though every write
        // failed before it.
        QCOMPARE(failed.at(0).at(0).toString(), QString("Recording wrote no frames"));
        QVERIFY(err.contains("[Recorder] AVI_write_frame failed"));
        QVERIFY(err.contains("Target=90, Got=0, Elapsed="));
    }

    // Each row names a scenario, the exact failure text and a log line to look for; an empty
    // logLine skips the log check. The %1 in the directory row is filled with the temporary
    // directory's path inside the test.
    void failureSignals_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("prepare twice") << "prepareTwice"
                                       << "Recorder is already running or prepared"
                                       << "";
        QTest::newRow("prepare mp4") << "prepareMp4"
                                     << "Two-phase recording only supports AVI format"
                                     << "";
        QTest::newRow("activate unprepared") << "activate"
                                             << "Recording not prepared, call prepareRecording first"
                                             << "";
        QTest::newRow("start twice") << "startTwice"
                                     << "Recorder is already running"
                                     << "";
        QTest::newRow("directory") << "directory"
                                   << "Failed to create output directory: %1/blocked/sub"
                                   << "";
        QTest::newRow("prepare encoder") << "prepareEncoder"
                                         << "Failed to prepare recording pipeline"
                                         << "[Recorder] AW_MPI_VENC_CreateChn failed: 0xa008800c";
        QTest::newRow("start encoder") << "startEncoder"
                                       << "Failed to start recording pipeline"
                                       << "[Recorder] AW_MPI_VENC_CreateChn failed: 0xa008800c";
        QTest::newRow("start bind") << "startBind"
                                    << "Failed to start recording pipeline"
                                    << "[Recorder] AW_MPI_SYS_Bind VI->VENC failed: 0xa002800c";
        QTest::newRow("activate enable") << "activateEnable"
                                         << "Failed to activate recording pipeline"
                                         << "[Recorder] AW_MPI_VI_EnableVirChn failed: 0xa010800c";
    }

    // Every scenario must emit recordingFailed exactly once with the row's text. Afterwards
    // cancelRecording must still succeed and clear both states, leaving only the preview channel.
    void failureSignals()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, reason);
        QFETCH(QString, logLine);
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        if (scenario == "prepareTwice") {
            QVERIFY(rec.prepareRecording("avi", QString()));
            QVERIFY(!rec.prepareRecording("avi", QString()));
        } else if (scenario == "prepareMp4") {
            QVERIFY(!rec.prepareRecording("mp4", QString()));
        } else if (scenario == "activate") {
            QCOMPARE(rec.activateRecording(), -1);
        } else if (scenario == "startTwice") {
            QVERIFY(rec.startRecording("avi", QString()));
            QVERIFY(!rec.startRecording("avi", QString()));
        } else if (scenario == "directory") {
            // A plain file named "blocked" sits where a directory is needed, so blocked/sub cannot
            // be created.
            QFile blocker(m_dir.filePath("blocked"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            reason = reason.arg(m_dir.path());
            QVERIFY(!rec.prepareRecording("avi", m_dir.filePath("blocked/sub")));
        } else if (scenario == "prepareEncoder") {
            hostkit::injectFailure("AW_MPI_VENC_CreateChn", mppErrorCode(MppModuleVenc, MppErrNoMemory));
            QVERIFY(!rec.prepareRecording("avi", QString()));
        } else if (scenario == "startEncoder") {
            hostkit::injectFailure("AW_MPI_VENC_CreateChn", mppErrorCode(MppModuleVenc, MppErrNoMemory));
            QVERIFY(!rec.startRecording("avi", QString()));
        } else if (scenario == "startBind") {
            hostkit::injectFailure("AW_MPI_SYS_Bind", mppErrorCode(MppModuleSys, MppErrNoMemory));
            QVERIFY(!rec.startRecording("ts", QString()));
        } else if (scenario == "activateEnable") {
            QVERIFY(rec.prepareRecording("avi", QString()));
            hostkit::injectFailure("AW_MPI_VI_EnableVirChn", mppErrorCode(MppModuleVi, MppErrNoMemory));
            QCOMPARE(rec.activateRecording(), -1);
        }
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        if (!logLine.isEmpty())
            QVERIFY2(err.contains(logLine), qPrintable(err.lines().join('|')));
        // Cancel must succeed after every failure path, including those where nothing was left
        // prepared.
        QVERIFY(rec.cancelRecording());
        QVERIFY(!rec.isRecording() && !rec.isPrepared());
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    void cancelGivesUpAfter500ms()
    {
        StderrCapture err;
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QVERIFY(rec.prepareRecording("avi", QString()));
        std::atomic<bool> locked { false };
        std::atomic<bool> release { false };
        // A second thread holds the recorder's mutex, so cancelRecording cannot take it and must
        // time out.
        std::thread holder([&] {
            rec.m_mutex.lock();
            locked = true;
            while (!release)
                std::this_thread::yield();
            rec.m_mutex.unlock();
        });
        // Spins until the holder owns the mutex, so the timing below starts only once the lock is
        // held.
        while (!locked)
            std::this_thread::yield();
        QElapsedTimer t;
        t.start();
        const bool cancelled = rec.cancelRecording();
        const qint64 waited = t.elapsed();
        // Released only after cancel has returned, so the whole wait ran against a held lock.
        release = true;
        holder.join();
        QVERIFY(!cancelled);
        // Cancel waits at least 500 ms for the mutex and then gives up, returning false and
        // leaving the recording prepared.
        QVERIFY(waited >= 500);
        QVERIFY(err.contains("[Recorder] cancelRecording: mutex timeout after 500ms, skipping"));
        QVERIFY(rec.isPrepared());
        // Once the mutex is free, the same call succeeds.
        QVERIFY(rec.cancelRecording());
        QVERIFY(!rec.isPrepared());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    void cancelledRecordingEmitsNoFinish()
    {
        VideoRecorder rec;
        rec.setSettings(screeningSettings());
        QSignalSpy finished(&rec, &VideoRecorder::recordingFinished);
        QSignalSpy failed(&rec, &VideoRecorder::recordingFailed);
        QVERIFY(rec.prepareRecording("avi", QString()));
        QVERIFY(rec.activateRecording() >= 0);
        QVERIFY(rec.cancelRecording());
        QVERIFY(!rec.isRecording());
        // Delivers anything queued before the spies are counted, so a late recordingFinished or
        // recordingFailed would still be caught.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(hostkit::openChannelCount(), 1);
    }

    // Destroying a prepared recorder must release its channels, leaving only the preview's.
    void destructorStopsARunningRecording()
    {
        {
            VideoRecorder rec;
            rec.setSettings(screeningSettings());
            QVERIFY(rec.prepareRecording("avi", QString()));
        }
        QCOMPARE(hostkit::openChannelCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestVideoRecorder)
#include "tst_videorecorder.moc"
