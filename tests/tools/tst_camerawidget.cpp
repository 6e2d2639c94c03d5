// The engineering camera page on the host media kit (unpaced where the test allows), the IR rotor
// simulator (sim/ir-rotor) and the loopback screening server: preview banners and states, the IR
// lamp, the strobe-synchronised test recording through to its upload and the result dialog, the
// set-up failures, auto test, debug mode and quitting when done.
#include "avifile.h"
#include "aviframes.h"
#include "camerawidget.h"
#include "hostmediakit.h"
#include "mediakit.h"
#include "rotorsimulator.h"
#include "screeningserver.h"
#include "stderrcapture.h"
#include "stderrlog.h"
#include "tempdeviceroot.h"
#include "videorecorder.h"
#include "visionresultdialog.h"
#include "writewatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using Result = VisionScreeningUploader::VisionResult;

class TestCameraWidget : public QObject
{
    Q_OBJECT

private:
    // The working directory, and the root of the settings store set in initTestCase.
    QTemporaryDir work;
    // The rotor's attribute directory. It is given as IR_ROTOR_SYSFS, shared by every test and
    // emptied again in init.
    QTemporaryDir rotor;
    // Created in initTestCase and destroyed in cleanupTestCase, so one device root covers every
    // test.
    std::unique_ptr<TempDeviceRoot> root;
    QString previousDir;
    // Started by the tests that need strobe edges. cleanup stops it after each test.
    RotorSimulator sim;
    // Counted by the quitApplication hook that makeWidget installs. init sets both counters back.
    int quitCalls = 0;
    int quitCode = -1; // the exit code of the last quit

    QString attr(const char *name) const { return rotor.filePath(QString::fromLatin1(name)); }
    // QVERIFY inside a void helper returns only from the helper. The calling test goes on, and a
    // write that failed shows up in its later checks.
    void put(const char *name, const QByteArray &value)
    {
        QFile f(attr(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }
    // Trimming lets a stored "1\n" compare equal to "1". An attribute that is missing or cannot be
    // read gives "<missing>", which matches no expected value.
    QByteArray get(const char *name) const
    {
        QFile f(attr(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<missing>");
    }
    // An attribute that cannot be written or read.
    void breakAttribute(const char *name)
    {
        QFile::remove(attr(name));
        QVERIFY(QDir(rotor.path()).mkdir(QString::fromLatin1(name)));
    }
    // By default the strobe edge is held (--held-edge): the page meets it however late it looks,
    // so a missed edge is a fault, never the load of the machine.
    void startSimulator(const QStringList &extra = { QStringLiteral("--held-edge") })
    {
        QVERIFY(sim.start(rotor.path(), extra));
    }
    void stopSimulator() { sim.stop(); }
    // A page whose quitting is counted instead of ending the test.
    std::unique_ptr<CameraWidget> makeWidget()
    {
        auto w = std::make_unique<CameraWidget>();
        w->quitApplication = [this](int code) {
            ++quitCalls;
            quitCode = code;
        };
        return w;
    }
    static VisionResultDialog *dialog(CameraWidget &w) { return w.resultDialog; }
    // Looks up a dialog child by object name. The dialog helpers below read the title, the status
    // and the number of table rows this way.
    template<typename T> static T *part(CameraWidget &w, const char *name)
    {
        return w.resultDialog->findChild<T *>(QString::fromLatin1(name));
    }
    static QString dialogTitle(CameraWidget &w) { return part<QLabel>(w, "labelTitle")->text(); }
    static QString dialogStatus(CameraWidget &w) { return part<QLabel>(w, "labelStatus")->text(); }
    static int dialogRows(CameraWidget &w) { return part<QTableWidget>(w, "tableResults")->rowCount(); }
    QString udisk() const { return root->path(QStringLiteral("/mnt/UDISK")); }
    void useScreeningServer(const ScreeningServer &server) { writeScreeningDeployment(work.path(), server); }
    // Starts the end-to-end test directly and fails at once if the strobe timeout was logged. The
    // tests where that timeout is the expected result call runE2ETest without this check.
    void startTest(CameraWidget &w, const StderrCapture &err, bool quit, const QString &format = QString(),
                   const QString &dir = QString())
    {
        w.runE2ETest(format, dir, quit);
        QVERIFY2(!err.contains(QStringLiteral("[IR] Timeout waiting for STROBE edge")),
                 qPrintable(err.lines().join(QString())));
    }
    // Waits until the uploader is idle again (an earlier test's upload must not run into the next).
    static bool uploaderIdle()
    {
        return QTest::qWaitFor([] { return !VisionScreeningUploader::instance()->isUploading(); }, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(rotor.isValid());
        // Set before any widget exists, so every page in this run reads the rotor attributes from
        // the temporary directory.
        qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
        // Settings are redirected into work before the uploader's store is written below.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           work.filePath(QStringLiteral("xdg")));
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // The device root is made after the working directory changes, and the display attributes
        // below give a 1024x600 screen.
        root = std::make_unique<TempDeviceRoot>(QStringLiteral("02:11:22:33:44:55"));
        QVERIFY(root->isValid());
        QVERIFY(root->write(QStringLiteral("/sys/class/disp/disp/attr/xres"), "1024\n"));
        QVERIFY(root->write(QStringLiteral("/sys/class/disp/disp/attr/yres"), "600\n"));
        // The uploader's store before its first use: a stalled reply gives up after one second,
        // one retry 10 ms later.
        QSettings store(QStringLiteral("Oculane"), QStringLiteral("Tessaview"));
        store.setValue(QStringLiteral("VisionScreening/timeout_seconds"), 1);
        store.sync();
        VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
        UploaderConfig c = uploader->currentConfig();
        c.maxRetries = 1;
        c.retryDelayMs = 10;
        uploader->updateConfig(c);
    }

    // Tears down in order: the simulator, the host kit, the device root, and then the working
    // directory is restored.
    void cleanupTestCase()
    {
        stopSimulator();
        hostkit::reset();
        root.reset();
        QDir::setCurrent(previousDir);
    }

    // Every test starts with the uploader idle, the host kit reset and unpaced, and the quit
    // counters back at zero. The rotor directory is cleared and refilled.
    void init()
    {
        QVERIFY(uploaderIdle());
        hostkit::reset();
        hostkit::setPaced(false);
        quitCalls = 0;
        quitCode = -1;
        QDir dir(rotor.path());
        for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
            dir.remove(name);
        // Removes the directories that breakAttribute left in place of attributes.
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(dir.filePath(name)).removeRecursively();
        // Eight attributes start at 0. Any others, such as strobe_elapsed_us, come only from the
        // simulator or from a test.
        for (const char *name :
             { "enable", "mode", "index", "rot_hz", "direction", "reset", "arm", "frame_count" })
            put(name, "0\n");
        // An empty UDISK means any clip a test finds there was made by that test.
        QDir(udisk()).removeRecursively();
    }

    void cleanup() { stopSimulator(); }

    // Checks the page's fixed geometry and window flags, the button labels and their order, the
    // layout and the recorder settings.
    void construction()
    {
        StderrCapture err;
        auto w = makeWidget();
        QVERIFY(err.contains(QStringLiteral("[CameraWidget] Initializing MPP...")));
        QVERIFY(err.contains(QStringLiteral("[CameraWidget] MPP initialized successfully")));
        QCOMPARE(w->size(), QSize(720, 1280));
        QCOMPARE(w->minimumSize(), QSize(720, 1280));
        QCOMPARE(w->maximumSize(), QSize(720, 1280));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(w->objectName(), QStringLiteral("CameraWidget"));
        QCOMPARE(QStringList({ w->startPreviewButton->text(), w->stopPreviewButton->text(),
                               w->testButton->text(), w->irButton->text() }),
                 QStringList({ "Start Preview", "Stop Preview", "Test", "IR OFF" }));
        // Left to right in the 200-pixel bar below the 720x1088 video area.
        QWidget *bar = w->startPreviewButton->parentWidget();
        QCOMPARE(bar->height(), 200);
        QCOMPARE(bar->layout()->indexOf(w->startPreviewButton), 0);
        QCOMPARE(bar->layout()->indexOf(w->stopPreviewButton), 1);
        QCOMPARE(bar->layout()->indexOf(w->testButton), 2);
        QCOMPARE(bar->layout()->indexOf(w->irButton), 3);
        QCOMPARE(w->layout()->itemAt(0)->widget()->size(), QSize(720, 1088));
        QCOMPARE(w->layout()->itemAt(1)->widget(), bar);
        // The recorder settings fit together: 90 target frames at 60 fps take 1500 ms, which is
        // durationMs.
        const VideoRecorder::Settings s = w->recorder->settings();
        QCOMPARE(s.gop, 1);
        QCOMPARE(s.durationMs, 1500);
        QCOMPARE(s.bitrate, 16777216);
        QCOMPARE(s.targetFrames, 90);
        QCOMPARE(s.fps, 60);
        QCOMPARE(s.viChn, 1);
        QCOMPARE(s.outputDir, udisk());
        QCOMPARE(w->activeOutputDir, udisk());
        QVERIFY(dialog(*w)->parent() == w.get());
        QVERIFY(!dialog(*w)->isVisible());
    }

    void initFailureKeepsPageUsable()
    {
        // The page logs the failure as -1, not the injected -5.
        hostkit::injectFailure("AW_MPI_SYS_Init", -5, 0, -1);
        StderrCapture err;
        auto w = makeWidget();
        QVERIFY(err.contains(QStringLiteral("[ERROR] MPP initialization failed: -1")));
        QCOMPARE(w->irButton->text(), QStringLiteral("IR OFF"));
        err.clear();
        // Start is still handled after the failed initialisation. It fails with ret=-1 and leaves
        // the preview stopped.
        QTest::mouseClick(w->startPreviewButton, Qt::LeftButton);
        QVERIFY(err.contains(QStringLiteral("[UI] ❌ START FAILED (ret=-1)")));
        QVERIFY(!w->previewRunning);
        // The IR lamp still works.
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR ON"));
        QCOMPARE(get("enable"), QByteArray("1"));
    }

    void startStopBanners()
    {
        auto w = makeWidget();
        StderrCapture err;
        w->onStartPreview();
        const QStringList start { "",
                                  "========================================",
                                  "[UI EVENT] START BUTTON TOUCHED",
                                  "========================================",
                                  "[UI] Timestamp: ",
                                  "[UI] Button: Start Preview (Green)",
                                  "[UI] Button Position: Top-left control area",
                                  "[UI] Current Preview State: STOPPED",
                                  "[UI] MPP Object Initialized: YES",
                                  "[UI] Auto-Test Mode: DISABLED",
                                  "----------------------------------------",
                                  "[UI] Calling mppPreview->start()...",
                                  "[UI] ✓ START SUCCESSFUL",
                                  "[UI] Preview is now RUNNING",
                                  "[UI] Video should be visible on display",
                                  "========================================" };
        // One entry per line written, without its line break ("" for the empty line).
        const QStringList seen = err.lines();
        QVERIFY2(seen.size() >= start.size(), qPrintable(seen.join('\n')));
        // The capture threads write their own lines; the page's own come in this order.
        int at = 0;
        for (const QString &line : start) {
            while (at < seen.size() && !(line.isEmpty() ? seen[at].isEmpty() : seen[at].startsWith(line)))
                ++at;
            QVERIFY2(at < seen.size(), qPrintable(QStringLiteral("missing: ") + line));
            ++at;
        }
        // The first Timestamp line must carry a full date and a time with milliseconds.
        QVERIFY(
            QRegularExpression(
                QStringLiteral("^\\[UI\\] Timestamp: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(seen[seen.indexOf(QRegularExpression(QStringLiteral("^\\[UI\\] Timestamp.*")))])
                .hasMatch());
        QVERIFY(w->previewRunning);
        // At least three frames must reach the display, which shows the preview really runs, not
        // only that it logged success.
        QVERIFY(QTest::qWaitFor([] { return hostkit::framesShown() >= 3; }, 20000));

        err.clear();
        // A second start while running logs the banner and the refusal, but makes no start call.
        // The banner still closes with its rule line.
        w->onStartPreview();
        QVERIFY(err.contains(QStringLiteral("[UI] Current Preview State: RUNNING")));
        QVERIFY(
            err.contains(QStringLiteral("[UI] ⚠️  Preview is already RUNNING, ignoring Start request")));
        QVERIFY(!err.contains(QStringLiteral("[UI] Calling mppPreview->start()...")));
        QCOMPARE(err.lines().last(), QStringLiteral("========================================"));

        err.clear();
        QTest::mouseClick(w->stopPreviewButton, Qt::LeftButton);
        for (const char *line :
             { "[UI EVENT] STOP BUTTON TOUCHED", "[UI] Button: Stop Preview (Red)",
               "[UI] Button Position: Top-right control area", "[UI] Current Preview State: RUNNING",
               "[UI] Calling mppPreview->stop()...", "[UI] ✓ STOP SUCCESSFUL", "[UI] Preview is now STOPPED",
               "[UI] Video display should be black" })
            QVERIFY2(err.contains(QString::fromUtf8(line)), line);
        QVERIFY(!w->previewRunning);
        QCOMPARE(hostkit::openChannelCount(), 2); // the camera pipe and the display stay set up

        err.clear();
        w->onStopPreview();
        QVERIFY(
            err.contains(QStringLiteral("[UI] ⚠️  Preview is already STOPPED, ignoring Stop request")));
        QVERIFY(!err.contains(QStringLiteral("[UI] Calling mppPreview->stop()...")));
    }

    // The exact text, line breaks included, of a refused stop (no capture thread writes beside it).
    void refusedStopExactText()
    {
        // The observer collects the raw text the log writes, with its line breaks. It is removed
        // before the function returns, because the lambda holds a reference to the local text.
        auto w = makeWidget();
        QString text;
        platform::setStderrLogObserver([&](const std::string &t) { text += QString::fromStdString(t); });
        w->onStopPreview();
        platform::setStderrLogObserver(nullptr);
        // The regex is anchored at both ends. It requires a leading empty line, the warning sign
        // followed by two spaces, and a trailing blank line.
        const QRegularExpression expected(
            QStringLiteral("^\\n========================================\\n"
                           "\\[UI EVENT\\] STOP BUTTON TOUCHED\\n"
                           "========================================\\n"
                           "\\[UI\\] Timestamp: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\n"
                           "\\[UI\\] Button: Stop Preview \\(Red\\)\\n"
                           "\\[UI\\] Button Position: Top-right control area\\n"
                           "\\[UI\\] Current Preview State: STOPPED\\n"
                           "\\[UI\\] MPP Object Initialized: YES\\n"
                           "\\[UI\\] Auto-Test Mode: DISABLED\\n"
                           "----------------------------------------\\n"
                           "\\[UI\\] \u26A0\uFE0F  Preview is already STOPPED, ignoring Stop request\\n"
                           "========================================\\n\\n$"));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    // An empty string in a row means that check is skipped. Breaking index or enable makes
    // switching on fail, and the button stays at IR OFF.
    void irToggle_data()
    {
        QTest::addColumn<QString>("broken"); // attribute that fails
        QTest::addColumn<QString>("onLine"); // written when switching on
        QTest::addColumn<QString>("textAfterOn");
        QTest::addColumn<QString>("offLine"); // written when switching off
        QTest::addColumn<QString>("textAfterOff");
        QTest::newRow("works") << ""
                               << ""
                               << "IR ON"
                               << ""
                               << "IR OFF";
        QTest::newRow("index fails") << "index"
                                     << "[IR] Failed to start three-lamp fixed mode"
                                     << "IR OFF"
                                     << ""
                                     << "IR OFF";
        QTest::newRow("enable fails") << "enable"
                                      << "[IR] Failed to start three-lamp fixed mode"
                                      << "IR OFF"
                                      << ""
                                      << "IR OFF";
    }
    void irToggle()
    {
        QFETCH(QString, broken);
        QFETCH(QString, onLine);
        QFETCH(QString, textAfterOn);
        QFETCH(QString, offLine);
        QFETCH(QString, textAfterOff);
        auto w = makeWidget();
        if (!broken.isEmpty())
            breakAttribute(broken.toLatin1().constData());
        StderrCapture err;
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QCOMPARE(w->irButton->text(), textAfterOn);
        // The page's irOn flag must agree with the button text after every click.
        QCOMPARE(w->irOn, textAfterOn == QLatin1String("IR ON"));
        if (!onLine.isEmpty())
            QVERIFY(err.contains(onLine));
        // Switching on writes enable 1, mode spin3, rot_hz 0 and index 0. These values are checked
        // only when no attribute is broken.
        if (broken.isEmpty()) {
            QCOMPARE(get("enable"), QByteArray("1"));
            QCOMPARE(get("mode"), QByteArray("spin3"));
            QCOMPARE(get("rot_hz"), QByteArray("0"));
            QCOMPARE(get("index"), QByteArray("0"));
        }
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QCOMPARE(w->irButton->text(), textAfterOff);
        if (broken.isEmpty())
            QCOMPARE(get("enable"), QByteArray("0"));
        if (!offLine.isEmpty())
            QVERIFY(err.contains(offLine));
    }

    // The lamp is switched on first. enable is broken only after that, so only the later steps
    // fail.
    void ledFailuresOutsideATest()
    {
        auto w = makeWidget();
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QVERIFY(w->irOn);
        breakAttribute("enable");
        StderrCapture err;
        // Switching off fails: the lamp stays on as far as the page knows.
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QVERIFY(err.contains(QStringLiteral("[IR] Failed to stop IR fixed mode")));
        QVERIFY(w->irOn);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR ON"));
        // A preview start and stop go on, and force the state off.
        w->onStartPreview();
        QVERIFY(err.contains(QStringLiteral("[IR] Failed to ensure IR off after preview start")));
        QVERIFY(err.contains(QStringLiteral("[UI] ✓ START SUCCESSFUL")));
        QVERIFY(w->previewRunning);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR OFF"));
        w->onStopPreview();
        QVERIFY(err.contains(QStringLiteral("[IR] Failed to ensure IR off after preview stop")));
        QVERIFY(err.contains(QStringLiteral("[UI] ✓ STOP SUCCESSFUL")));
        QVERIFY(!w->previewRunning);
    }

    // "Test" with the preview stopped: the start fails once, the test waits, and the next
    // successful start runs the strobe-synchronised recording, which goes up to the server.
    void pendingTestRecordsAndUploads()
    {
        ScreeningServer server({ QStringLiteral("200 normal Pass,-1.25,0.25,-0.50,0,62,90,180") });
        QVERIFY(server.isValid());
        useScreeningServer(server);
        startSimulator();
        auto w = makeWidget();
        // The lamp is on before the test, and is on again after it.
        QTest::mouseClick(w->irButton, Qt::LeftButton);
        QVERIFY(w->irOn);
        hostkit::injectFailure("AW_MPI_VI_EnableVipp", -7);
        StderrCapture err;
        // The spy is made before the click, so the finished signal cannot be missed.
        QSignalSpy finished(w->recorder, &VideoRecorder::recordingFinished);
        QTest::mouseClick(w->testButton, Qt::LeftButton);
        QVERIFY(err.contains(QStringLiteral("[UI] Test button clicked")));
        QVERIFY(err.contains(QStringLiteral("[Recorder] Preview stopped, starting preview before test")));
        QVERIFY(err.contains(QStringLiteral("[UI] ❌ START FAILED (ret=-1)")));
        QVERIFY(w->testPending);
        QVERIFY(!w->recorder->isRecording());
        // The lamp is untouched while the test waits. It is saved and switched off only when the
        // pending test actually starts.
        QVERIFY(w->irOn);

        // WriteWatch records the order of writes to rotor attributes from here on. The check below
        // looks only at the last five.
        WriteWatch watch(rotor.path());
        w->onStartPreview();
        QVERIFY2(!err.contains(QStringLiteral("[IR] Timeout waiting for STROBE edge")),
                 qPrintable(err.lines().join(QString())));
        QVERIFY(err.contains(QStringLiteral("[Recorder] Preview ready, starting pending test (avi)")));
        QVERIFY(
            err.contains(QStringLiteral("[IR] Saved IR state before test: OFF"))); // the start forced it off
        // The recording must have started before the critical section is logged. The recording
        // comes first and the LEDs are armed after it.
        const int startedAt
            = err.indexOf(QStringLiteral("[Recorder] Recording started: ") + udisk() + "/camera_");
        const int syncAt = err.indexOf(QStringLiteral("[Sync] Critical section: "));
        QVERIFY2(startedAt >= 0 && syncAt > startedAt, qPrintable(err.lines().join(QString())));
        // The critical section holds the 5 ms sleep, logged as a whole number of microseconds.
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("^\\[Sync\\] Critical section: (\\d+) us \\(record->arm\\)$"))
                  .match(err.lines().at(syncAt));
        QVERIFY2(m.hasMatch(), qPrintable(err.lines().at(syncAt)));
        // The 5 ms sleep gives at least 5000 us. The upper bound of 60000000 us is 60 s.
        QVERIFY(m.captured(1).toLongLong() >= 5000);
        QVERIFY(m.captured(1).toLongLong() < 60000000);
        QVERIFY(!w->testPending);
        QVERIFY(!w->testButton->isEnabled());
        QCOMPARE(w->testButton->text(), QStringLiteral("Testing..."));
        QVERIFY(!w->irButton->isEnabled());
        QCOMPARE(w->irButton->text(), QStringLiteral("IR OFF"));
        // Prepared for one synchronised burst of 90 flashes, armed after the recording started.
        QCOMPARE(get("frame_count"), QByteArray("90"));
        QCOMPARE(get("mode"), QByteArray("sync_single"));
        const QStringList writes = watch.names();
        // Arm is written last, after frame_count 90 and mode sync_single, and after the recording
        // has started.
        QCOMPARE(writes.mid(writes.size() - 5),
                 (QStringList { "enable", "frame_count", "mode", "enable", "arm" }));

        // Busy: Test and the lamp are refused while recording.
        // (The recording ends through the event loop, which has not run yet.)
        QVERIFY(w->recorder->isRecording());
        // These slots are called directly because both buttons are disabled, and a click on a
        // disabled button does nothing. Calling them tests the busy guards themselves.
        w->onTestClicked();
        w->onIrToggleClicked();
        QVERIFY(err.contains(QStringLiteral("[UI] Recorder busy, ignoring test request")));
        QVERIFY(err.contains(QStringLiteral("[IR] Recording in progress, ignoring toggle request")));
        QVERIFY(!w->irOn);

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.startsWith(udisk() + "/camera_") && path.endsWith(".avi"));
        // The finished clip has exactly the 90 frames the recorder was set to.
        QCOMPARE(aviFrames(path), 90);
        QVERIFY(err.contains(QStringLiteral("[Recorder] Recording finished: ") + path));
        QVERIFY(err.contains(QStringLiteral("[IR] Restoring IR state after test: OFF")));
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Starting automatic upload for: ") + path));
        QVERIFY(w->testButton->isEnabled());
        QCOMPARE(w->testButton->text(), QStringLiteral("Test"));
        QVERIFY(w->irButton->isEnabled());
        QCOMPARE(get("enable"), QByteArray("0"));

        QTRY_VERIFY_WITH_TIMEOUT(
            err.contains(QStringLiteral("[VisionScreening] Upload finished successfully")), 120000);
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Upload started: ") + path));
        // The eye and IPD values the page logs come from the scripted reply.
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Left eye: -1.25 -0.50 10")));
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Right eye: +0.25 -0.00 5")));
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] IPD: 62")));
        QVERIFY(dialog(*w)->isVisible());
        QCOMPARE(dialogTitle(*w), QStringLiteral("Vision Screening - Success"));
        QCOMPARE(dialogStatus(*w), QStringLiteral("✓ Pass"));
        // Three result rows. In uploadOutcomes, a reply whose IPD field is 0 gives two rows and no
        // IPD line.
        QCOMPARE(dialogRows(*w), 3);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(server.savedRequest(0).contains(file.readAll()));
        // A test started with the button never quits.
        QCOMPARE(quitCalls, 0);
        w->onStopPreview();
    }

    // With the lamp on during a running preview, the saved state comes back after the recording.
    void lampOnBeforeTestIsRestored()
    {
        startSimulator();
        auto w = makeWidget();
        w->onStartPreview();
        w->onIrToggleClicked();
        QVERIFY(w->irOn);
        StderrCapture err;
        QSignalSpy finished(w->recorder, &VideoRecorder::recordingFinished);
        // "AVI" is stored as "avi". The directory given replaces the recorder's output directory
        // for this and later tests.
        startTest(*w, err, false, QStringLiteral("AVI"), work.filePath(QStringLiteral("clips")));
        QVERIFY(err.contains(QStringLiteral("[IR] Saved IR state before test: ON")));
        QCOMPARE(w->testFormat, QStringLiteral("avi"));
        QCOMPARE(w->testOutputDir, work.filePath(QStringLiteral("clips")));
        QCOMPARE(w->recorder->settings().outputDir, work.filePath(QStringLiteral("clips")));
        QVERIFY(!w->irOn);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QVERIFY(finished.at(0).at(0).toString().startsWith(work.filePath(QStringLiteral("clips/camera_"))));
        QVERIFY(err.contains(QStringLiteral("[IR] Restoring IR state after test: ON")));
        QVERIFY(w->irOn);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR ON"));
        QCOMPARE(get("enable"), QByteArray("1"));
        QCOMPARE(get("mode"), QByteArray("spin3"));
        // Empty format and directory keep the previous ones.
        w->setRecordingOptions(QString(), QString());
        QCOMPARE(w->testFormat, QStringLiteral("avi"));
        QCOMPARE(w->testOutputDir, work.filePath(QStringLiteral("clips")));
        // Waits for the upload of this recording to end before stopping the preview.
        QVERIFY(uploaderIdle());
        w->onStopPreview();
    }

    void setupFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        // "nostrobe" runs the simulator with --no-strobe and "recorder" makes the encoder channel
        // fail to create. Every other row breaks the attribute of the same name.
        QTest::newRow("no strobe edge") << "nostrobe"
                                        << "[IR] Timeout waiting for STROBE edge";
        QTest::newRow("frame_count") << "frame_count"
                                     << "[IR] Failed to set frame_count";
        QTest::newRow("sync_single") << "mode"
                                     << "[IR] Failed to enable sync_single mode";
        QTest::newRow("arm") << "arm"
                             << "[IR] Failed to arm sync_single";
        QTest::newRow("recorder") << "recorder"
                                  << "[Recorder] Failed to start recording";
    }
    void setupFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, line);
        if (failure == QLatin1String("nostrobe"))
            startSimulator({ QStringLiteral("--no-strobe") });
        else
            startSimulator();
        // The wait lasts up to 20 s.
        if (failure == QLatin1String("nostrobe")) // past the simulator's own start
            QTRY_VERIFY_WITH_TIMEOUT(get("strobe_elapsed_us").toInt() > 10000, 20000);
        auto w = makeWidget();
        w->onStartPreview();
        // The lamp is switched on here, so every row can check that the saved state comes back
        // after the failure.
        w->onIrToggleClicked();
        QVERIFY(w->irOn);
        if (failure == QLatin1String("recorder"))
            hostkit::injectFailure("AW_MPI_VENC_CreateChn", -3);
        else if (failure != QLatin1String("nostrobe"))
            breakAttribute(failure.toLatin1().constData());
        StderrCapture err;
        QSignalSpy started(w->recorder, &VideoRecorder::recordingStarted);
        QSignalSpy finished(w->recorder, &VideoRecorder::recordingFinished);
        // The arm and recorder failures come after the edge, so startTest's no-timeout check holds
        // for them. The rows that fail earlier, including the timeout itself, call runE2ETest
        // without that check.
        if (failure == QLatin1String("arm") || failure == QLatin1String("recorder"))
            startTest(*w, err, true); // these come after the strobe edge
        else
            w->runE2ETest(QString(), QString(), true);
        QVERIFY2(err.contains(line), qPrintable(err.lines().join(QString())));
        QVERIFY(!err.contains(QStringLiteral("[Sync] Critical section")));
        QVERIFY(!w->recorder->isRecording());
        // When arming fails, the recording has already started, because arm is the last write. So
        // the started signal is counted only for the other rows.
        if (failure != QLatin1String("arm"))
            QCOMPARE(started.count(), 0);
        // The saved lamp state comes back (the mode attribute cannot take spin3 when broken).
        QVERIFY(err.contains(QStringLiteral("[IR] Restoring IR state after test: ON")));
        QVERIFY(w->irOn);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR ON"));
        QVERIFY(w->testButton->isEnabled());
        QCOMPARE(w->testButton->text(), QStringLiteral("Test"));
        QVERIFY(w->irButton->isEnabled());
        QVERIFY(!w->testPending);
        // The quit flag is cleared at once, but the quit itself comes later through the event
        // loop. That is why the count below is polled.
        QVERIFY(!w->quitAfterTest);
        QVERIFY(w->previewRunning);
        QCOMPARE(finished.count(), 0);
        // The run was to end the program by itself: it ends it now, as failed, saying why.
        QVERIFY2(err.contains(QStringLiteral("[E2E] Test failed: ")),
                 qPrintable(err.lines().join(QString())));
        QVERIFY(err.contains(QStringLiteral(" - exiting with code 1")));
        if (failure != QLatin1String("recorder")) // that one ends with the recorder's own reason
            QVERIFY(err.contains(QStringLiteral("[E2E] Test failed: ") + line));
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
        QCOMPARE(quitCode, 1);
        w->onStopPreview();
    }

    // A run that is to end the program by itself also ends it when the test fails after the
    // set-up: the preview does not start (no one presses Start again), or the recording fails.
    void quitWhenDoneEndsAFailedRun_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("preview")
            << "preview"
            << "[E2E] Test failed: the preview did not start (ret=-1) - exiting with code 1";
        QTest::newRow("recording") << "recording"
                                   << "[E2E] Test failed: the recording failed: Encoder error during "
                                      "recording - exiting with code 1";
    }
    // quitDelayMs 0 removes the delay before quitting, though the quit still arrives through the
    // event loop.
    void quitWhenDoneEndsAFailedRun()
    {
        QFETCH(QString, failure);
        QFETCH(QString, line);
        startSimulator();
        auto w = makeWidget();
        w->quitDelayMs = 0;
        StderrCapture err;
        if (failure == QLatin1String("preview")) {
            hostkit::injectFailure("AW_MPI_VI_EnableVipp", -7);
            // With VIPP enabling failing, the test waits for a preview that never starts. The run
            // ends as failed and quits with code 1.
            w->runE2ETest(QString(), QString(), true);
        } else {
            w->onStartPreview();
            // The encoder fails from its first packet on. The recorder looks at its time limit
            // (counted from the set-up) only after a packet came, so however slow the set-up on a
            // busy machine, this is the failure that ends the recording.
            hostkit::injectFailure("AW_MPI_VENC_GetStream", mppErrorCode(MppModuleVenc, MppErrNotPermitted),
                                   0, -1);
            startTest(*w, err, true);
            QVERIFY(w->recorder->isRecording());
        }
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
        QCOMPARE(quitCode, 1);
        QVERIFY2(err.contains(line), qPrintable(err.lines().join(QString())));
        // Both flags are cleared after the failed run, so no later event restarts or quits the
        // test.
        QVERIFY(!w->quitAfterTest);
        QVERIFY(!w->testPending);
        // In the preview row the preview never started, so it is stopped only when it is running.
        if (w->previewRunning)
            w->onStopPreview();
    }

    // Paced camera: the burst runs 1.5 s, long enough to stop the preview in the middle of it.
    void stopDuringRecordingCancels()
    {
        // Pacing makes the 1.5 s burst take real time, so the stop below lands inside the
        // recording.
        hostkit::setPaced(true);
        startSimulator();
        auto w = makeWidget();
        w->onStartPreview();
        StderrCapture err;
        QSignalSpy finished(w->recorder, &VideoRecorder::recordingFinished);
        startTest(*w, err, true);
        QVERIFY(err.contains(QStringLiteral("[Sync] Critical section")));
        QVERIFY(w->recorder->isRecording());
        // Stopping cancels the recording first. The lamp goes off, both buttons are back, and the
        // cancelled recording never reports finished.
        w->onStopPreview();
        QVERIFY(err.contains(QStringLiteral("[UI] Recorder active, cancelling before stopping preview")));
        QVERIFY(!w->recorder->isRecording());
        QVERIFY(!w->irOn);
        QCOMPARE(w->irButton->text(), QStringLiteral("IR OFF"));
        QVERIFY(w->testButton->isEnabled());
        QCOMPARE(w->testButton->text(), QStringLiteral("Test"));
        QVERIFY(w->irButton->isEnabled());
        QVERIFY(!w->quitAfterTest);
        QCOMPARE(get("enable"), QByteArray("0"));
        QVERIFY(err.contains(QStringLiteral("[UI] ✓ STOP SUCCESSFUL")));
        QCOMPARE(finished.count(), 0);
    }

    // The widget hands a finished recording to the uploader and shows its outcome.
    void uploadOutcomes_data()
    {
        // Each row gives the server script, then the dialog's title, status and row count, and the
        // log lines to expect.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("success without IPD")
            << QStringList { "200 normal Refer,-1.25,0.25,-0.50,0,0,90,180" } << "Vision Screening - Success"
            << "✓ Refer" << 2 << QStringList { "[VisionScreening] Upload finished successfully" };
        // With maxRetries 1 from initTestCase, a 500 reply is tried twice, the second time after
        // "Retrying: 1/1", before it fails.
        QTest::newRow("retried, then failed")
            << QStringList { "500 normal boom" } << "Vision Screening - Failed"
            << "✗ Timeout" << 0
            << QStringList { "[VisionScreening] Retrying: 1/1", "[VisionScreening] Upload failed: boom" };
        QTest::newRow("unparsable reply fails at once")
            << QStringList { "200 normal Busy" } << "Vision Screening - Failed"
            << "✗ Timeout" << 0 << QStringList { "[VisionScreening] Upload failed: Busy" };
    }
    void uploadOutcomes()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(int, rows);
        QFETCH(QStringList, lines);
        ScreeningServer server(script);
        QVERIFY(server.isValid());
        useScreeningServer(server);
        auto w = makeWidget();
        // A 100 KiB file is handed straight to the finished-recording slot, with no camera
        // involved.
        const QString video = makeFile(work, QStringLiteral("clip.avi"), 100 * 1024);
        StderrCapture err;
        w->onRecordingFinished(video);
        // The dialog is visible as soon as the file is handed over, before the outcome arrives.
        // The title is then polled until it shows the expected result.
        QVERIFY(dialog(*w)->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(*w), title, 120000);
        QCOMPARE(dialogStatus(*w), status);
        QCOMPARE(dialogRows(*w), rows);
        for (const QString &line : lines)
            QVERIFY2(err.contains(line), qPrintable(line));
        // None of these rows may log an IPD line.
        QCOMPARE(err.contains(QStringLiteral("[VisionScreening] IPD:")), false);
        QCOMPARE(quitCalls, 0);
    }

    // A finished result that did not pass the checks, and a refusal of the file.
    void formatErrorAndRefusal()
    {
        auto w = makeWidget();
        StderrCapture err;
        Result bad;
        // A result holding only a raw response the page does not accept gives the format-error
        // title.
        bad.rawResponse = QStringLiteral("Error,bad request");
        w->onScreeningUploadFinished(bad);
        QCOMPARE(dialogTitle(*w), QStringLiteral("Vision Screening - Response Format Error"));
        QCOMPARE(dialogStatus(*w), QStringLiteral("✗ Error"));
        // 512 of 2048 bytes is one quarter, so the bar shows 25.
        w->onScreeningUploadProgress(512, 2048); // forwarded without a line
        QCOMPARE(part<QProgressBar>(*w, "progressBar")->value(), 25);
        // A file that does not exist is refused at once, and the dialog shows Failed.
        w->onRecordingFinished(work.filePath(QStringLiteral("missing.avi")));
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Upload failed: Video file not found")));
        QCOMPARE(dialogTitle(*w), QStringLiteral("Vision Screening - Failed"));
    }

    // Quitting when done waits for the upload of the test recording: the first attempt stalls
    // until the one-second time-out, then the retry succeeds.
    void quitWhenDoneWaitsForUpload()
    {
        ScreeningServer server(
            { QStringLiteral("200 stall"), QStringLiteral("200 normal Pass,0,0,0,0,64,90,90") });
        QVERIFY(server.isValid());
        useScreeningServer(server);
        startSimulator();
        auto w = makeWidget();
        w->onStartPreview();
        QSignalSpy retrying(VisionScreeningUploader::instance(), &VisionScreeningUploader::retrying);
        QSignalSpy uploaded(VisionScreeningUploader::instance(), &VisionScreeningUploader::uploadFinished);
        QList<int> order; // 1 upload finished, 2 quit
        // This hook replaces the counting one from makeWidget, so quitCalls stays 0. order records
        // when the upload finished and when the quit came.
        w->quitApplication = [&](int code) {
            order << 2;
            quitCode = code;
        };
        connect(VisionScreeningUploader::instance(), &VisionScreeningUploader::uploadFinished, w.get(),
                [&] { order << 1; });
        QElapsedTimer sinceRecording;
        // The clock starts when the recording finishes. The retry time below is measured from that
        // moment.
        connect(w->recorder, &VideoRecorder::recordingFinished, this, [&] { sinceRecording.start(); });
        // What holds when the retry comes, a second after the recording: by then the
        // half-second quit would long have run.
        qint64 retryAfterMs = -1;
        QList<int> orderAtRetry { -1 };
        connect(VisionScreeningUploader::instance(), &VisionScreeningUploader::retrying, w.get(), [&] {
            retryAfterMs = sinceRecording.isValid() ? sinceRecording.elapsed() : -1;
            orderAtRetry = order;
        });
        StderrCapture err;
        startTest(*w, err, true);
        QVERIFY(w->quitAfterTest);
        QTRY_COMPARE_WITH_TIMEOUT(retrying.count(), 1, 120000);
        // The first attempt gives up only at the one-second time-out, so the retry cannot come
        // sooner than about 900 ms after the recording.
        QVERIFY2(retryAfterMs >= 900, qPrintable(QString::number(retryAfterMs)));
        // An empty order means neither the upload nor the quit had finished when the retry came.
        QCOMPARE(orderAtRetry, QList<int>());
        // The upload must finish before the quit, and the passed test quits with code 0.
        QTRY_COMPARE_WITH_TIMEOUT(order, (QList<int> { 1, 2 }), 120000);
        QCOMPARE(quitCode, 0);
        QVERIFY(err.contains(QStringLiteral("[E2E] Test passed")));
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(dialogTitle(*w), QStringLiteral("Vision Screening - Success"));
        w->onStopPreview();
    }

    void quitWhenDoneAfterRefusedUpload()
    {
        auto w = makeWidget();
        // A quit is asked for without a recording having run. The delay of 0 lets the test see the
        // quit as soon as events run.
        w->quitAfterTest = true;
        w->quitDelayMs = 0;
        w->onRecordingFinished(work.filePath(QStringLiteral("missing.avi")));
        // The refusal clears the flag at once, and the quit that follows reports failure.
        QVERIFY(!w->quitAfterTest);
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
        QCOMPARE(quitCode, 1); // the test failed
        // Another caller's upload outcome does not quit again.
        w->onScreeningUploadFailed(QStringLiteral("x"));
        // Runs any queued events, so a second quit would show up in the count before it is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(quitCalls, 1);
    }

    // The uploader is busy with another caller's upload: the recording is refused, and the
    // program quits without waiting for the other upload.
    void quitWhenDoneAfterBusyRefusal()
    {
        ScreeningServer server(
            { QStringLiteral("200 stall"), QStringLiteral("200 normal Pass,0,0,0,0,64,90,90") });
        QVERIFY(server.isValid());
        useScreeningServer(server);
        VisionScreeningUploader *uploader = VisionScreeningUploader::instance();
        // Another caller starts an upload directly. The first reply stalls, so the uploader stays
        // busy for about a second.
        uploader->uploadVideo(makeFile(work, QStringLiteral("other.avi"), 1000));
        QVERIFY(uploader->isUploading());
        auto w = makeWidget();
        bool uploadingAtQuit = false;
        w->quitApplication = [&](int code) {
            ++quitCalls;
            quitCode = code;
            uploadingAtQuit = uploader->isUploading();
        };
        w->quitAfterTest = true;
        w->quitDelayMs = 0;
        StderrCapture err;
        w->onRecordingFinished(makeFile(work, QStringLiteral("mine.avi"), 1000));
        QVERIFY(err.contains(QStringLiteral("[VisionScreening] Upload failed: Upload already in progress")));
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
        // The quit came while the other upload was still running, so the program did not wait for
        // it.
        QVERIFY(uploadingAtQuit); // the other upload's stalled first attempt lasts a second
        QCOMPARE(quitCode, 1);
        // The other upload is allowed to end here, so it does not run into the next test. The
        // count stays at one after it ends.
        QVERIFY(uploaderIdle());
        QCOMPARE(quitCalls, 1);
    }

    void autoTest_data()
    {
        QTest::addColumn<int>("cycles");
        QTest::newRow("0 cycles") << 0;
        QTest::newRow("2 cycles") << 2;
    }
    void autoTest()
    {
        QFETCH(int, cycles);
        auto w = makeWidget();
        // Only the delay is shortened. The log still says 30 seconds.
        w->autoTestExitDelayMs = 0;
        StderrCapture err;
        // Asks for the given cycles with a start delay of 20 ms and a stop delay of 10 ms. The
        // first tick is set 1000 ms away on a repeating timer.
        w->startAutoTest(cycles, 20, 10);
        for (const char *line : { "[AutoTest] Starting auto test", "[AutoTest] Start delay: 20 ms",
                                  "[AutoTest] Stop delay: 10 ms" })
            QVERIFY(err.contains(QString::fromLatin1(line)));
        QVERIFY(err.contains(QStringLiteral("[AutoTest] Cycles: %1").arg(cycles)));
        QVERIFY(w->autoTestTimer->isActive());
        QCOMPARE(w->autoTestTimer->interval(), 1000);
        QVERIFY(!w->autoTestTimer->isSingleShot());
        // The ticks, without waiting for them.
        for (int i = 0; i < cycles; ++i) {
            w->onAutoTestTimeout();
            QVERIFY(
                err.contains(QStringLiteral("========== [AutoTest] Cycle %1: START ==========").arg(i + 1)));
            // The cycle number is logged before it is counted. The first START of two cycles logs
            // "Cycle 1" and "Auto-Test Cycle: 0/2".
            QVERIFY(err.contains(QStringLiteral("[UI] Auto-Test Cycle: %1/%2").arg(i).arg(cycles)));
            QVERIFY(w->previewRunning);
            QCOMPARE(w->autoTestTimer->interval(), 20);
            w->onAutoTestTimeout();
            QVERIFY(
                err.contains(QStringLiteral("========== [AutoTest] Cycle %1: STOP ==========").arg(i + 1)));
            QVERIFY(!w->previewRunning);
            QCOMPARE(w->autoTestCycle, i + 1);
            QCOMPARE(w->autoTestTimer->interval(), 10);
        }
        QCOMPARE(quitCalls, 0);
        // The tick after the last cycle reports completion and stops the timer. The quit follows
        // with the delay of 0. With 0 cycles, this is the first tick.
        w->onAutoTestTimeout();
        QVERIFY(err.contains(QStringLiteral("[AutoTest] Completed %1 cycles").arg(cycles)));
        QVERIFY(err.contains(QStringLiteral("[AutoTest] All tests passed!")));
        QVERIFY(err.contains(QStringLiteral("[AutoTest] Exiting in 30 seconds...")));
        QVERIFY(!w->autoTestTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
    }

    void autoTestRunsOnItsTimer()
    {
        auto w = makeWidget();
        w->autoTestFirstTickMs = 1;
        w->autoTestExitDelayMs = 0;
        StderrCapture err;
        w->startAutoTest(1, 1, 1);
        // Starting again keeps a single direct QTimer child. The run still makes exactly one START
        // and one STOP for cycle 1.
        w->startAutoTest(1, 1, 1); // again: still one timer
        QCOMPARE(w->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(quitCalls, 1, 120000);
        QCOMPARE(err.count(QStringLiteral("========== [AutoTest] Cycle 1: START ==========")), 1);
        QCOMPARE(err.count(QStringLiteral("========== [AutoTest] Cycle 1: STOP ==========")), 1);
        QVERIFY(err.contains(QStringLiteral("[AutoTest] Completed 1 cycles")));
    }

    void debugModeStartsPreview()
    {
        auto w = makeWidget();
        // Only the delay is shortened. The log still says one second.
        w->debugStartDelayMs = 1;
        StderrCapture err;
        w->startDebugMode();
        QVERIFY(err.contains(QStringLiteral("[Debug Mode] Auto-starting preview")));
        QVERIFY(err.contains(QStringLiteral("[Debug Mode] Preview will start in 1 second")));
        QTRY_VERIFY_WITH_TIMEOUT(w->previewRunning, 120000);
        QVERIFY(err.contains(QStringLiteral("[Debug Mode] Starting preview now...")));
        w->onStopPreview();
    }

    // Tear-down: LEDs off, a recording cancelled, the pipeline released.
    void destructorReleasesEverything()
    {
        // Pacing keeps the recording running while the page is destroyed.
        hostkit::setPaced(true);
        startSimulator();
        auto w = makeWidget();
        w->onStartPreview();
        StderrCapture err;
        startTest(*w, err, false);
        QVERIFY(w->recorder->isRecording());
        // Destroying the page while it records must switch the LEDs off, close every channel and
        // release every held frame. After a plain stop, by contrast, two channels stay open.
        w.reset();
        QCOMPARE(get("enable"), QByteArray("0"));
        QCOMPARE(hostkit::openChannelCount(), 0);
        QCOMPARE(hostkit::heldFrameCount(), 0);
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestCameraWidget)
#include "tst_camerawidget.moc"
