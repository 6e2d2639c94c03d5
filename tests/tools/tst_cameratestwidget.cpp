// The camera test page on the host media kit (unpaced camera) with the IR LED attributes in a
// temporary tree: button states through preview and recording, a failed pipeline set-up, the IR
// toggle and its LED failures, plain and strobe-synchronised recordings (on a still attribute
// tree and against the IR rotor simulator) with the timing analysis, every failure of the
// synchronised set-up, and destroying the page during a recording.
#include "avifile.h"
#include "aviframes.h"
#include "cameratestwidget.h"
#include "fakeclock.h"
#include "hostmediakit.h"
#include "logcapture.h"
#include "rotorsimulator.h"
#include "stderrcapture.h"
#include "tempdeviceroot.h"
#include "videolayerview.h"
#include "videorecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Finds a button among the page's descendants by object name. findChild returns null when no
// button has that name, and every caller here uses the result at once, so the name must exist on
// the page.
QPushButton *button(QWidget *page, const char *name)
{
    return page->findChild<QPushButton *>(QLatin1String(name));
}

// The object names of the enabled buttons, in the bar's order.
QString enabledButtons(QWidget *page)
{
    // Builds the list in the fixed order of the names below, not the layout's order. For example,
    // with start, record and IR enabled the result is "startButton recordButton irButton"; with
    // none enabled it is an empty string, which the tests compare with QString().
    QStringList out;
    for (const char *name : { "startButton", "stopButton", "recordButton", "irButton" })
        if (button(page, name)->isEnabled())
            out << QLatin1String(name);
    return out.join(QLatin1Char(' '));
}

// QAbstractButton::click does nothing on a disabled button, so clicking a disabled button leaves
// the page as it was.
void click(QWidget *page, const char *name)
{
    // click() emits at once, without running the event loop: a recording cannot end in between.
    button(page, name)->click();
}

} // namespace

// Tests share one temporary device tree for the whole run. Each test gets the IR attribute
// directory reset to a still driver and the recordings removed, and the rotor simulator is stopped
// after each test.
class TestCameraTestWidget : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and kept until the test object goes, so every test's paths lie in
    // the same tree.
    std::unique_ptr<TempDeviceRoot> m_root;
    // The IR attribute directory inside the device tree; the same path is exported as
    // IR_ROTOR_SYSFS, so the page and the tests use the same files.
    QString m_irRoot;
    // Runs only between startSimulator and the next cleanup.
    RotorSimulator m_sim;

    // The name is appended as given, with no checks.
    QString attrPath(const char *name) const { return m_irRoot + QLatin1Char('/') + QLatin1String(name); }
    // QVERIFY in this helper returns only from the helper: the failure is recorded, but the
    // calling test goes on.
    void put(const char *name, const QByteArray &value)
    {
        QFile f(attrPath(name));
        // Truncate makes sure the file ends up holding exactly the given value.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }
    // Any attribute that cannot be opened reads as "<missing>". No real value such as "0\n" equals
    // that marker, so a comparison fails instead of matching by chance.
    QByteArray attr(const char *name) const
    {
        QFile f(attrPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every access to the attribute fails from now on.
    void breakAttribute(const char *name)
    {
        // A directory now stands where the file was, so later opens of it for writing fail. mkdir
        // fails, and so does the check, if the remove left anything behind.
        QFile::remove(attrPath(name));
        QVERIFY(QDir(m_irRoot).mkdir(QLatin1String(name)));
    }
    QStringList recordings() const
    {
        // Only files named camera_*.avi count, sorted by name, so first() is the earliest name.
        return QDir(m_root->path("/mnt/UDISK")).entryList({ "camera_*.avi" }, QDir::Files, QDir::Name);
    }
    // The strobe edge is held (--held-edge): the page meets it however late it looks, so a missed
    // edge is a fault, never the load of the machine.
    void startSimulator()
    {
        // The simulator writes into the same attribute directory the page reads.
        QVERIFY(m_sim.start(m_irRoot, { QStringLiteral("--held-edge") }));
        // The simulator's counter runs from 0; the still tree's reads 41. Past its first edge the
        // counter is above 0, so every edge the page waits for is one the simulator made.
        QTRY_VERIFY_WITH_TIMEOUT(
            attr("strobe_count") != "41\n" && attr("strobe_count").trimmed().toLongLong() > 0, 20000);
    }
    void stopSimulator() { m_sim.stop(); }
    // Waits (without running the event loop) until the attribute holds value.
    bool waitForAttribute(const char *name, const QByteArray &value)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls every 2 ms and gives up after 20 s, returning false. No events run in the
        // meantime, so this thread does no queued page work while it waits.
        while (attr(name) != value) {
            if (timer.elapsed() > 20000)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static bool waitForFinished(const LogCapture &log)
    {
        // qWaitFor runs the event loop while it waits, so the recorder's finish can reach the page
        // and be logged. It waits at most 30 s.
        return QTest::qWaitFor([&] { return log.contains("[CameraTest] Recording finished:"); }, 30000);
    }

private slots:
    // Sets up state that must exist before any page is built: the device tree, the IR directory
    // and the environment variable.
    void initTestCase()
    {
        m_root = std::make_unique<TempDeviceRoot>();
        QVERIFY(m_root->isValid());
        // Maps the device's absolute attribute path into the temporary tree.
        m_irRoot = m_root->path("/sys/devices/platform/ir-rotor");
        QVERIFY(QDir().mkpath(m_irRoot));
        // Read once, by the controller's first use.
        qputenv("IR_ROTOR_SYSFS", QFile::encodeName(m_irRoot));
    }

    void init()
    {
        // Each test starts with a fresh kit and an unpaced camera, so a 270-frame recording ends
        // quickly. Only destroyingThePageReleasesTheKit switches to the real pace.
        hostkit::reset();
        hostkit::setPaced(false);
        // Empties the directory, including the directories breakAttribute made, so that a broken
        // attribute never carries over into the next test.
        QDir dir(m_irRoot);
        for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
            dir.remove(name);
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(dir.filePath(name)).removeRecursively();
        // A still driver: the last strobe edge 100 us ago, the counter at 41.
        const QList<QPair<const char *, QByteArray>> still {
            { "enable", "0\n" },
            { "mode", "spin3\n" },
            { "index", "0\n" },
            { "rot_hz", "0\n" },
            { "direction", "cw\n" },
            { "frame_count", "90\n" },
            { "arm", "0\n" },
            { "armed", "0\n" },
            { "done", "0\n" },
            { "reset", "0\n" },
            { "strobe_elapsed_us", "100\n" },
            { "strobe_count", "41\n" },
        };
        // put records a failure if a file cannot be written, but the loop still writes the rest.
        for (const auto &a : still)
            put(a.first, a.second);
        // Removes the earlier tests' recordings, so that each test's "one recording" checks count
        // only its own file.
        QDir recordingDir(m_root->path("/mnt/UDISK"));
        for (const QString &name : recordings())
            recordingDir.remove(name);
    }

    // Stopping runs after every test, whether or not the test started the simulator or passed.
    void cleanup() { stopSimulator(); }
    void cleanupTestCase() { hostkit::reset(); }

    // Walks through idle, preview, plain recording and stop, checking the enabled buttons at each
    // step.
    void buttonsThroughPreviewAndPlainRecording()
    {
        LogCapture log;
        StderrCapture err;
        // The fixed time is what makes the recording's name "20260314_092653" in the log below.
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        CameraTestWidget page;
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] MPP Initialized, ready to start"));
        QCOMPARE(page.size(), QSize(720, 1280));
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR OFF"));
        QCOMPARE(enabledButtons(&page), QStringLiteral("startButton recordButton irButton"));
        VideoRecorder *recorder = page.findChild<VideoRecorder *>();
        QVERIFY(recorder);
        // 270 frames at 90 fps is a three-second recording.
        QCOMPARE(recorder->settings().fps, 90);
        QCOMPARE(recorder->settings().targetFrames, 270);
        QCOMPARE(recorder->settings().outputDir, m_root->path("/mnt/UDISK"));

        click(&page, "startButton");
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] Preview started successfully (90fps)"));
        QCOMPARE(enabledButtons(&page), QStringLiteral("stopButton recordButton irButton"));
        // The PC's picture of the video layer: where the layer lies on the portrait panel, which
        // the page stands on upright.
        VideoLayerView *layer = page.findChild<VideoLayerView *>();
        QVERIFY(layer);
        // QTRY_ because the layer's picture is only placed once preview frames arrive.
        QTRY_COMPARE_WITH_TIMEOUT(layer->layerRect(), QRect(60, 184, 416, 1088), 20000);
        QCOMPARE(layer->picture().size(), QSize(416, 1088));

        // LEDs someone left on go off for a plain recording.
        put("enable", "1\n");
        click(&page, "recordButton");
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] Recording started: \"20260314_092653\" IR: OFF"));
        QCOMPARE(enabledButtons(&page), QString());
        QVERIFY(recorder->isRecording());

        // While recording: warnings only.
        QVERIFY(QMetaObject::invokeMethod(&page, "onStartRecord"));
        QVERIFY(log.contains(QtWarningMsg, "[CameraTest] Already recording..."));
        QVERIFY(QMetaObject::invokeMethod(&page, "onToggleIR"));
        QVERIFY(log.contains(QtWarningMsg, "[IR] Recording in progress, ignoring toggle request"));
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR OFF"));
        QCOMPARE(attr("enable"), QByteArray("0\n"));

        // After the recording, the buttons return to their preview state.
        QVERIFY(waitForFinished(log));
        QCOMPARE(enabledButtons(&page), QStringLiteral("stopButton recordButton irButton"));
        QCOMPARE(recordings().size(), 1);
        const QFileInfo file(QDir(m_root->path("/mnt/UDISK")).filePath(recordings().first()));
        QCOMPARE(aviFrames(file.filePath()), 270);
        // The size is whole KB: the file's bytes divided by 1024 with the remainder dropped.
        const QString finished = log.texts().at(log.indexOf("[CameraTest] Recording finished:"));
        QCOMPARE(finished,
                 QStringLiteral("[CameraTest] Recording finished: \"%1\" size: %2 KB")
                     .arg(file.fileName())
                     .arg(file.size() / 1024));
        // A plain recording prints no timing analysis, unlike a synchronised one.
        QVERIFY(!err.contains("TIMING ANALYSIS"));

        click(&page, "stopButton");
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] Preview stopped, ret = 0"));
        QCOMPARE(enabledButtons(&page), QStringLiteral("startButton recordButton irButton"));
    }

    // The page is built while one kit call fails, so the pipeline set-up fails.
    void pipelineSetUpFailure()
    {
        hostkit::injectFailure("AW_MPI_VI_CreateVipp", -1, 0, -1);
        LogCapture log;
        // Owned through a pointer so the page can be destroyed in the middle of the test and the
        // released resources checked afterwards.
        auto owner = std::make_unique<CameraTestWidget>();
        CameraTestWidget &page = *owner;
        QVERIFY(log.contains(QtCriticalMsg, "MPP Preview init failed: -1"));
        QVERIFY(!log.contains("ready to start"));
        // A failed set-up makes no recorder, so each record click logs an error.
        QVERIFY(!page.findChild<VideoRecorder *>());
        click(&page, "recordButton");
        click(&page, "recordButton");
        // Each click logs exactly once; two clicks give a count of 2.
        QCOMPARE(log.count("[CameraTest] ERROR: Recorder is null"), 2);
        click(&page, "startButton");
        QVERIFY(log.contains(QtCriticalMsg, "[CameraTest] Preview start FAILED, ret = -1"));
        // A failed start leaves the buttons as they were before the click.
        QCOMPARE(enabledButtons(&page), QStringLiteral("startButton recordButton irButton"));
        // The LEDs still answer.
        click(&page, "irButton");
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR ON"));
        // What the failed set-up got is released with the page.
        owner.reset();
        QCOMPARE(hostkit::openChannelCount(), 0);
        QCOMPARE(hostkit::allocatedBlockCount(), 0);
        QCOMPARE(attr("enable"), QByteArray("0\n"));
    }

    // Switching on writes four attributes, checked together as one string in the order enable,
    // mode, rot_hz, index.
    void irToggle()
    {
        LogCapture log;
        CameraTestWidget page;
        click(&page, "irButton");
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR ON"));
        QVERIFY(button(&page, "irButton")->styleSheet().contains("#FF6600"));
        QCOMPARE(attr("enable") + attr("mode") + attr("rot_hz") + attr("index"),
                 QByteArray("1\nspin3\n0\n0\n"));
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] IR LED toggled: ON"));
        click(&page, "irButton");
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR OFF"));
        QVERIFY(button(&page, "irButton")->styleSheet().contains("#555555"));
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] IR LED toggled: OFF"));
    }

    // Each row breaks the attribute the toggle needs in that direction: index when switching on,
    // enable when switching off.
    void irToggleFailuresKeepTheState_data()
    {
        QTest::addColumn<bool>("switchOnFirst");
        QTest::addColumn<QByteArray>("brokenAttribute");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("buttonText");
        QTest::newRow("switching on")
            << false << QByteArray("index") << "[IR] Failed to start three-lamp fixed mode"
            << "IR OFF";
        QTest::newRow("switching off") << true << QByteArray("enable") << "[IR] Failed to stop IR fixed mode"
                                       << "IR ON";
    }

    // Only the click after the attribute is broken is checked. The log is cleared first, so
    // messages from the optional first click do not count.
    void irToggleFailuresKeepTheState()
    {
        QFETCH(bool, switchOnFirst);
        QFETCH(QByteArray, brokenAttribute);
        QFETCH(QString, message);
        QFETCH(QString, buttonText);
        LogCapture log;
        CameraTestWidget page;
        if (switchOnFirst)
            click(&page, "irButton");
        breakAttribute(brokenAttribute.constData());
        log.clear();
        click(&page, "irButton");
        QVERIFY(log.contains(QtCriticalMsg, message));
        QVERIFY(!log.contains("IR LED toggled"));
        QCOMPARE(button(&page, "irButton")->text(), buttonText);
        // The state is unchanged: the next try does the same again.
        log.clear();
        click(&page, "irButton");
        // One message after the second click shows the same failing path ran again, not the
        // opposite switch.
        QCOMPARE(log.count(message), 1);
    }

    // Starting the preview turns the LEDs off and resets the button. Stopping the preview keeps
    // whatever the user chose.
    void startingThePreviewSwitchesTheLedsOff()
    {
        LogCapture log;
        CameraTestWidget page;
        click(&page, "irButton");
        QCOMPARE(attr("enable"), QByteArray("1\n"));
        click(&page, "startButton");
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR OFF"));
        // Stopping leaves them alone.
        click(&page, "irButton");
        click(&page, "stopButton");
        QCOMPARE(attr("enable"), QByteArray("1\n"));
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR ON"));
    }

    // Whether the driver reports the burst done decides whether the end of the recording warns.
    void synchronisedRecording_data()
    {
        QTest::addColumn<QByteArray>("done");
        QTest::addColumn<bool>("warning");
        QTest::newRow("burst done") << QByteArray("1\n") << false;
        QTest::newRow("burst not done") << QByteArray("0\n") << true;
    }

    void synchronisedRecording()
    {
        QFETCH(QByteArray, done);
        QFETCH(bool, warning);
        LogCapture log;
        StderrCapture err;
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        CameraTestWidget page;
        click(&page, "startButton");
        click(&page, "irButton");
        click(&page, "recordButton");
        QVERIFY(log.contains(QtDebugMsg, "[CameraTest] Recording started: \"20260314_092653\" IR: ON"));
        QCOMPARE(enabledButtons(&page), QString());
        // The recording arms the driver for the recorder's 270 frames in sync_single mode with the
        // LEDs on.
        QCOMPARE(attr("frame_count") + attr("mode") + attr("enable") + attr("arm"),
                 QByteArray("270\nsync_single\n1\n1\n"));

        // The analysis is a block of nine stderr lines starting at the header: the times, offsets,
        // periods, three counter lines, the phase and a closing rule.
        const int first = err.indexOf("=== [TIMING ANALYSIS] ===");
        QVERIFY(first >= 0);
        const QStringList lines = err.lines().mid(first, 9);
        QCOMPARE(lines.size(), 9);
        const QRegularExpressionMatch times
            = QRegularExpression("^Time from t0: waitEdge=(\\d+)us, recordEnd=(\\d+)us, armEnd=(\\d+)us$")
                  .match(lines[1]);
        QVERIFY2(times.hasMatch(), qPrintable(lines[1]));
        const qint64 waitEdge = times.captured(1).toLongLong();
        const qint64 recordEnd = times.captured(2).toLongLong();
        const qint64 armEnd = times.captured(3).toLongLong();
        QVERIFY(waitEdge <= recordEnd);
        QVERIFY(armEnd - recordEnd >= 5000); // the 5 ms before the arming
        QCOMPARE(lines[2],
                 QStringLiteral("Offsets from waitEdge: viEnable~=%1us, arm=%2us (criticalSection)")
                     .arg(recordEnd - waitEdge)
                     .arg(armEnd - waitEdge));
        QVERIFY2(
            QRegularExpression("^STROBE periods \\(16667us\\): viEnable~=\\d+\\.\\d\\d, arm=\\d+\\.\\d\\d$")
                .match(lines[3])
                .hasMatch(),
            qPrintable(lines[3]));
        // On the still tree the counter stays at 41, so every delta is 0 and the predicted skip is
        // 0 + 1 = 1.
        QCOMPARE(lines.mid(4, 3),
                 (QStringList {
                     "strobe_count: wait=41, record=41, arm=41",
                     "strobe_count deltas: duringWait=0, duringRecord=0, duringArm=0, total(wait->arm)=0",
                     "Predicted skip frames: 1 (totalStrobes=0 + 1)" }));
        QVERIFY2(QRegularExpression("^Phase at arm: \\d+us \\(\\d+% into frame period\\)$")
                     .match(lines[7])
                     .hasMatch(),
                 qPrintable(lines[7]));
        QCOMPARE(lines[8], QStringLiteral("========================="));

        // Written only after recording started, so the page sees the value only when the recording
        // finishes.
        put("done", done);
        QVERIFY(waitForFinished(log));
        QCOMPARE(log.contains(QtWarningMsg, "[IR] LED sync not reported done when recording finished"),
                 warning);
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QCOMPARE(enabledButtons(&page), QStringLiteral("stopButton recordButton irButton"));
        QCOMPARE(recordings().size(), 1);
        QCOMPARE(aviFrames(QDir(m_root->path("/mnt/UDISK")).filePath(recordings().first())), 270);
        // IR stays selected: the next recording is synchronised again.
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR ON"));
    }

    // Runs against a counter that really moves, so the counter lines show strobes that passed
    // between the wait and the arming.
    void synchronisedRecordingWithTheRotorSimulator()
    {
        startSimulator();
        LogCapture log;
        StderrCapture err;
        CameraTestWidget page;
        click(&page, "startButton");
        click(&page, "irButton");
        click(&page, "recordButton");
        QVERIFY2(!log.contains("[IR] Timeout waiting for STROBE edge"), qPrintable(log.texts().join('\n')));
        QVERIFY(log.contains("[CameraTest] Recording started:"));
        // The driver took the burst: frame count, mode, and the arming, which it acknowledges.
        QVERIFY(waitForAttribute("armed", "1\n"));
        QCOMPARE(attr("frame_count") + attr("mode"), QByteArray("270\nsync_single\n"));
        QCOMPARE(attr("arm"), QByteArray("0\n"));

        const int first = err.indexOf("=== [TIMING ANALYSIS] ===");
        QVERIFY(first >= 0);
        // The counter line is the fifth line of the block, at header plus 4.
        const QRegularExpressionMatch counts
            = QRegularExpression("^strobe_count: wait=(\\d+), record=(\\d+), arm=(\\d+)$")
                  .match(err.lines().value(first + 4));
        QVERIFY2(counts.hasMatch(), qPrintable(err.lines().value(first + 4)));
        const qint64 wait = counts.captured(1).toLongLong();
        const qint64 arm = counts.captured(3).toLongLong();
        QVERIFY(wait > 0 && arm >= wait);
        // Predicted skips are the strobes between wait and arm plus one. For example, wait=120 and
        // arm=123 give totalStrobes=3 and a prediction of 4.
        QCOMPARE(err.lines().value(first + 6),
                 QStringLiteral("Predicted skip frames: %1 (totalStrobes=%2 + 1)")
                     .arg(arm - wait + 1)
                     .arg(arm - wait));

        QVERIFY(waitForFinished(log));
        // Checks the name's pattern and a size of at least 1 KB, since the time is real here and
        // not fixed.
        QVERIFY(
            QRegularExpression(
                "^\\[CameraTest\\] Recording finished: \"camera_\\d{8}_\\d{6}\\.avi\" size: [1-9]\\d* KB$")
                .match(log.texts().at(log.indexOf("[CameraTest] Recording finished:")))
                .hasMatch());
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QCOMPARE(recordings().size(), 1);
    }

    // Each row names one fault, injected after preview and IR are on. The expected critical
    // messages are listed in order.
    void synchronisedSetUpFailures_data()
    {
        QTest::addColumn<QByteArray>("fault"); // a broken attribute, a still strobe, or a kit call failing
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("frame count") << QByteArray("frame_count")
                                     << QStringList { "[IR] Failed to set frame_count" };
        QTest::newRow("sync mode") << QByteArray("mode") << QStringList { "[IR] Failed to enable sync mode" };
        QTest::newRow("no strobe edge within 50 ms")
            << QByteArray("still") << QStringList { "[IR] Timeout waiting for STROBE edge" };
        QTest::newRow("recording start")
            << QByteArray("kit:AW_MPI_VENC_CreateChn")
            << QStringList { "[CameraTest] Recording FAILED: \"Failed to start recording pipeline\"",
                             "[CameraTest] Recording start FAILED!" };
        QTest::newRow("arming") << QByteArray("arm") << QStringList { "[IR] Failed to arm" };
    }

    void synchronisedSetUpFailures()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QStringList, messages);
        LogCapture log;
        StderrCapture err;
        CameraTestWidget page;
        click(&page, "startButton");
        click(&page, "irButton");
        // "still" leaves the attributes working but puts the last edge 5000 us in the past; "kit:"
        // makes the named kit call fail; any other value breaks that attribute.
        if (fault == "still")
            put("strobe_elapsed_us", "5000\n");
        else if (fault.startsWith("kit:"))
            hostkit::injectFailure(fault.mid(4).toStdString(), -1);
        else
            breakAttribute(fault.constData());
        log.clear();
        click(&page, "recordButton");

        // Only critical messages are compared, in the order they were logged, so extra or
        // reordered errors fail the row.
        QStringList critical;
        for (const LogCapture::Line &l : log.lines())
            if (l.type == QtCriticalMsg)
                critical << l.text;
        QCOMPARE(critical, messages);
        QVERIFY(!log.contains("Recording started"));
        QVERIFY(!err.contains("TIMING ANALYSIS"));
        // The recorder exists because the preview set-up succeeded; only the recording start
        // failed.
        QVERIFY(!page.findChild<VideoRecorder *>()->isRecording());
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QCOMPARE(enabledButtons(&page), QStringLiteral("stopButton recordButton irButton"));
        QCOMPARE(button(&page, "irButton")->text(), QStringLiteral("IR ON"));
    }

    // The size is truncated to whole KB: 1023 bytes give 0 and 3071 bytes give 2, not 3.
    void recordingSizeInKib_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 0 << "[CameraTest] Recording finished: \"camera_x.avi\" size: 0 KB";
        QTest::newRow("1023 bytes") << 1023 << "[CameraTest] Recording finished: \"camera_x.avi\" size: 0 KB";
        QTest::newRow("1024 bytes") << 1024 << "[CameraTest] Recording finished: \"camera_x.avi\" size: 1 KB";
        QTest::newRow("3071 bytes") << 3071 << "[CameraTest] Recording finished: \"camera_x.avi\" size: 2 KB";
    }

    void recordingSizeInKib()
    {
        QFETCH(int, bytes);
        QFETCH(QString, message);
        // The file is written directly and the slot invoked directly, so the size message is
        // checked without any recording being made.
        QVERIFY(m_root->write("/mnt/UDISK/camera_x.avi", QByteArray(bytes, 'x')));
        LogCapture log;
        CameraTestWidget page;
        QVERIFY(QMetaObject::invokeMethod(&page, "onRecordingFinished",
                                          Q_ARG(QString, m_root->path("/mnt/UDISK/camera_x.avi"))));
        QCOMPARE(log.texts().last(), message);
    }

    // Destroys the page in three states: preview only, during a plain recording, and during a
    // synchronised recording.
    void destroyingThePageReleasesTheKit_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("ir");
        QTest::newRow("preview running") << false << false;
        QTest::newRow("plain recording") << true << false;
        QTest::newRow("synchronised recording") << true << true;
    }

    // Success means nothing is left open, held or allocated, the LEDs are off, and no finished or
    // failed message is logged.
    void destroyingThePageReleasesTheKit()
    {
        QFETCH(bool, recording);
        QFETCH(bool, ir);
        LogCapture log;
        // The camera at its real pace: the recording is still being written when the page goes.
        hostkit::setPaced(true);
        auto page = std::make_unique<CameraTestWidget>();
        click(page.get(), "startButton");
        if (ir)
            click(page.get(), "irButton");
        if (recording) {
            click(page.get(), "recordButton");
            QVERIFY(page->findChild<VideoRecorder *>()->isRecording());
            // More than ten encoder stream fetches show the recording is under way before the page
            // goes.
            QVERIFY(QTest::qWaitFor([] { return hostkit::callCount("AW_MPI_VENC_GetStream") > 10; }, 20000));
        }
        // Destroying the page here ends the recording while it is still being written.
        page.reset();
        QCOMPARE(hostkit::openChannelCount(), 0);
        QCOMPARE(hostkit::heldFrameCount(), 0);
        QCOMPARE(hostkit::allocatedBlockCount(), 0);
        QCOMPARE(attr("enable"), QByteArray("0\n"));
        QVERIFY(!log.contains("Recording finished"));
        QVERIFY(!log.contains("Recording FAILED"));
    }
};

// QTEST_MAIN builds a QApplication, which the widget page needs.
QTEST_MAIN(TestCameraTestWidget)
#include "tst_cameratestwidget.moc"
