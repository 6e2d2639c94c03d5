// The engineering tool's command line, run as a program: its help, unknown pages and options,
// the camera test page coming up on the host media kit, and the camera page's test recording
// uploaded to the loopback screening server.
#include "processend.h"
#include "rotorsimulator.h"
#include "screeningserver.h"
#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

class TestCameraTools : public QObject
{
    Q_OBJECT

private:
    // The tool's path comes from the CAMERATOOLS environment variable and is read again on each
    // call. Every test below starts that program as a separate process rather than linking its
    // code.
    static QString program() { return QString::fromLocal8Bit(qgetenv("CAMERATOOLS")); }

private slots:
    // Checks once that the path names an existing file, so a wrong or unset path fails here
    // plainly instead of as a start failure in every test that follows.
    void initTestCase() { QVERIFY(QFile::exists(program())); }

    // Each row gives the arguments, the exit code, a substring the output must contain, and
    // whether the display variables are kept. Rows that expect exit code 0 are matched against
    // standard output, and every other row against standard error, as commandLine reads them.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // standard output for the help, standard error otherwise
        QTest::addColumn<bool>("display"); // false: no display, nor a platform that needs none
        // With display true the child inherits the whole environment, so the window system is
        // whatever the test run itself has.
        QTest::newRow("help") << QStringList { "--help" } << 0 << "--page <name>" << true;
        QTest::newRow("help lists the pages") << QStringList { "-h" } << 0 << "camera-test" << true;
        // The help needs no display.
        QTest::newRow("help without a display") << QStringList { "--help" } << 0 << "--page <name>" << false;
        // Help asked for after a page is chosen still exits 0 with no display, and it lists the
        // camera page's own options.
        QTest::newRow("help of the camera page without a display")
            << QStringList { "--page", "camera", "-h" } << 0 << "  --e2e FORMAT DIR [--quit]" << false;
        // Qt's own -platform option comes before -h and names xcb while the display variables are
        // removed. The help still comes out with code 0, so the option does not keep the tool from
        // reaching its help.
        QTest::newRow("help after Qt's own option without a display")
            << QStringList { "-platform", "xcb", "-h" } << 0 << "camera-test" << false;
        // The fuller help, which the help lists, is help too.
        QTest::newRow("help-all") << QStringList { "--help-all" } << 0 << "--page <name>" << true;
        // Same text as the help-all row above, checked with the display variables removed.
        QTest::newRow("help-all without a display")
            << QStringList { "--help-all" } << 0 << "--page <name>" << false;
        // Qt's own options include those of its window system, which the tool takes.
        QTest::newRow("help-all lists the window system's options")
            << QStringList { "--help-all" } << 0 << "-platform <platformName[:options]>" << true;
        QTest::newRow("help-all lists the window system's options without a display")
            << QStringList { "--help-all" } << 0 << "-platform <platformName[:options]>" << false;
        // The fuller help with a window-system option ahead of it and no display still lists the
        // -platform option.
        QTest::newRow("help-all after Qt's own option without a display")
            << QStringList { "-platform", "xcb", "--help-all" } << 0 << "-platform <platformName[:options]>"
            << false;
        QTest::newRow("help-all of the camera page without a display")
            << QStringList { "--page", "camera", "--help-all" } << 0 << "  --e2e FORMAT DIR [--quit]"
            << false;
        // Usage errors all exit with code 2. For an unknown page the message quotes the name and
        // then lists the pages, one per line with two spaces in front.
        QTest::newRow("unknown page")
            << QStringList { "--page", "nope" } << 2
            << "tessaview-cameratools: unknown page \"nope\"; pages:\n  camera-test" << true;
        QTest::newRow("unknown option")
            << QStringList { "--bogus" } << 2 << "tessaview-cameratools: Unknown option 'bogus'." << true;
        // --page with nothing after it is refused with Qt's own wording for a missing value.
        QTest::newRow("page without a name")
            << QStringList { "--page" } << 2 << "tessaview-cameratools: Missing value after '--page'."
            << true;
        // A bare positional argument is refused even when it is a page's name. The name only
        // counts after --page.
        QTest::newRow("stray argument")
            << QStringList { "camera-test" } << 2
            << "tessaview-cameratools: unexpected argument \"camera-test\"" << true;
        QTest::newRow("help lists the camera page's options")
            << QStringList { "--help" } << 0 << "  --e2e FORMAT DIR [--quit]" << true;
        // --e2e with only a format and no directory is refused, since it needs both.
        QTest::newRow("e2e without its directory")
            << QStringList { "--page", "camera", "--e2e", "avi" } << 2
            << "tessaview-cameratools: --e2e needs FORMAT and DIR" << true;
        // --auto-test takes three values here. The first, "x", is not a count, so the run ends
        // with code 2 and a message that quotes it.
        QTest::newRow("auto-test, bad count")
            << QStringList { "--page", "camera", "--auto-test", "x", "1", "1" } << 2
            << "tessaview-cameratools: --auto-test: \"x\" is not a whole number of 0 or more" << true;
        // --debug without --page camera is refused. The message names all three camera-only
        // options.
        QTest::newRow("camera option on another page")
            << QStringList { "--debug" } << 2
            << "tessaview-cameratools: --e2e, --auto-test and --debug go with --page camera" << true;
    }

    // Starts the tool, waits for it to end, and checks that it ended normally, the exit code, and
    // that the expected text is in the stream chosen by the exit code.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(bool, display);
        QProcess p;
        // Removing QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY leaves the child no display to
        // open, while every other inherited variable stays. A row that still passes shows that its
        // path never needs a window system.
        if (!display) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
                env.remove(QLatin1String(name));
            p.setProcessEnvironment(env);
        }
        p.start(program(), arguments);
        // waitForFinished returns false after 60 s, so a hung child fails the row here instead of
        // blocking the run.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        // Both streams are read only after the child has ended, so nothing it wrote is still
        // buffered. On a mismatch the whole text is printed.
        const QString text
            = QString::fromLocal8Bit(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(text.contains(output), qPrintable(text));
    }

    // Two rows: no arguments, where the default page is expected to be the camera test, and the
    // same page named with --page.
    void cameraTestPageComesUp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("default page") << QStringList();
        QTest::newRow("named") << QStringList { "--page", "camera-test" };
    }

    // Waits for the page's ready line, then sends SIGTERM. It expects exit code 0, the shutdown
    // line and the rotor's enable attribute set back to 0.
    void cameraTestPageComesUp()
    {
        QFETCH(QStringList, arguments);
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        // This rotor directory holds only the enable attribute and is passed as IR_ROTOR_SYSFS.
        // Enable starts at 1, so reading 0 at the end shows the tool itself switched the LEDs off.
        QTemporaryDir rotor;
        QVERIFY(rotor.isValid());
        QFile enable(rotor.filePath("enable"));
        QVERIFY(enable.open(QIODevice::WriteOnly));
        enable.write("1\n");
        enable.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IR_ROTOR_SYSFS", rotor.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program(), arguments);
        QVERIFY(p.waitForStarted(10000));
        QByteArray err;
        // qWaitFor keeps calling the lambda while it processes events. readAllStandardError drains
        // what has arrived so far, which is why err keeps adding to itself. The wait also stops if
        // the child exits, so a crash fails at once at the next check, with its output printed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                err += p.readAllStandardError();
                return err.contains("[CameraTest] MPP Initialized, ready to start")
                    || p.state() == QProcess::NotRunning;
            },
            30000));
        QVERIFY2(p.state() == QProcess::Running, err.constData());
        // SIGTERM ends it in order: the page goes, and with it the camera and the LEDs.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(err.contains("[Signal] Received signal 15 - initiating graceful shutdown"), err.constData());
        // The QFile object is reused from the set-up. Opening it again reads whatever the tool
        // wrote on its way out.
        QVERIFY(enable.open(QIODevice::ReadOnly));
        QCOMPARE(enable.readAll(), QByteArray("0\n"));
    }

    // --e2e ... --quit: the page records one synchronised clip with the rotor simulator strobing,
    // uploads it, shows the answer and ends the program by itself once the upload has ended.
    void cameraPageTestRecordingQuitsWhenUploaded()
    {
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The server is scripted with a single reply. That reply carries the IPD value 62 that the
        // log check at the end looks for.
        ScreeningServer server({ QStringLiteral("200 normal Pass,-1.25,0.25,-0.50,0,62,90,180") });
        QVERIFY(server.isValid());
        // The deployment is written into work, which becomes the child's working directory below.
        writeScreeningDeployment(work.path(), server);
        const QString rotor = work.filePath("rotor");
        // The camera's strobe edge is always just past (--held-edge), so the page meets one
        // however late it looks: here the simulator even gets no time at all (stopped) until the
        // page has armed the LEDs. A missed edge is a fault.
        RotorSimulator sim;
        // sim.start is handed the rotor path before that directory is used as the child's
        // IR_ROTOR_SYSFS.
        QVERIFY(sim.start(rotor, { "--held-edge" }));
        const pid_t simPid = pid_t(sim.processId());
        // SIGSTOP freezes the simulator. The scope guard sends SIGCONT whenever the function
        // returns, including an early return from a failed check, so the simulator is never left
        // frozen when it is stopped.
        QCOMPARE(::kill(simPid, SIGSTOP), 0);
        const auto resumeSim = qScopeGuard([simPid] { ::kill(simPid, SIGCONT); });

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IR_ROTOR_SYSFS", rotor);
        // XDG_CONFIG_HOME points into the temporary directory, so the tool's settings never touch
        // the user's real configuration.
        env.insert("XDG_CONFIG_HOME", work.filePath("xdg")); // the uploader's own store
        const QString clips = root.path("/mnt/UDISK/clips"); // the device directory given below
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(program(), { "--page", "camera", "--e2e", "AVI", "/mnt/UDISK/clips", "--quit" });
        QVERIFY(p.waitForStarted(30000));
        QByteArray err;
        // readUntil waits up to 120 s for a given text in the collected standard error, or for the
        // child to end, whichever comes first.
        const auto readUntil = [&](const QByteArray &line) {
            return QTest::qWaitFor(
                [&] {
                    err += p.readAllStandardError();
                    return err.contains(line) || p.state() == QProcess::NotRunning;
                },
                120000);
        };
        // The critical-section line comes once the page has armed the LEDs. The simulator is still
        // frozen at that point, so the next check shows that the held edge was met without the
        // simulator running.
        QVERIFY2(readUntil("[Sync] Critical section: "), err.constData());
        QVERIFY2(!err.contains("[IR] Timeout waiting for STROBE edge"), err.constData());
        // Only now is the simulator resumed, so it can strobe for the recording.
        QCOMPARE(::kill(simPid, SIGCONT), 0);
        // waitForFinished returns false when the process has already ended, so the state check
        // keeps a child that quit during the reads above from failing here.
        QVERIFY2(p.waitForFinished(120000) || p.state() == QProcess::NotRunning, err.constData());
        err += p.readAllStandardError();
        // The simulator is stopped before the exit status is checked, so a failed check does not
        // leave it running.
        QVERIFY(sim.stop());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, err.constData());
        // Exactly one clip must appear in the directory the tool was given, and its name must
        // match camera_*.avi.
        const QStringList files = QDir(clips).entryList({ "camera_*.avi" });
        QCOMPARE(files.size(), 1);
        for (const char *line : { "[Sync] Critical section: ", "[Recorder] Recording finished: ",
                                  "[VisionScreening] Upload finished successfully",
                                  "[VisionScreening] IPD: 62", "[E2E] Test passed" })
            QVERIFY2(err.contains(line), err.constData());
        QFile clip(clips + "/" + files.first());
        QVERIFY(clip.open(QIODevice::ReadOnly));
        // The request body the server saved must hold the clip's bytes unchanged, which shows that
        // the recorded file itself was uploaded.
        QVERIFY(server.savedRequest(0).contains(clip.readAll()));
    }

    // --e2e ... --quit when the test fails: the program ends by itself with code 1 and a line that
    // says why. No strobe edge (the rotor's attributes hold a stale edge) fails the set-up; an
    // output directory that is a file fails the recording.
    void cameraPageFailedTestEndsTheProgram_data()
    {
        // Each row gives the strobe_elapsed_us value to write, whether the clip path is made into
        // a file, and the failure line to expect.
        QTest::addColumn<QByteArray>("strobeElapsedUs");
        QTest::addColumn<bool>("outputIsAFile");
        QTest::addColumn<QString>("line");
        // The first row's elapsed value is the stale edge the comment above describes, so the
        // set-up times out.
        QTest::newRow("no strobe edge")
            << QByteArray("5000\n") << false
            << "[E2E] Test failed: [IR] Timeout waiting for STROBE edge - exiting with code 1";
        // In this row the set-up gets past the strobe edge, and the recording fails because of the
        // output path instead.
        QTest::newRow("recording fails")
            << QByteArray("120\n") << true << "[E2E] Test failed: the recording failed: ";
    }

    void cameraPageFailedTestEndsTheProgram()
    {
        QFETCH(QByteArray, strobeElapsedUs);
        QFETCH(bool, outputIsAFile);
        QFETCH(QString, line);
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString rotor = work.filePath("rotor");
        QVERIFY(QDir().mkpath(rotor));
        // No simulator runs in this test. These values stay fixed, so the tool sees the same
        // attributes throughout.
        const QList<QPair<const char *, QByteArray>> attributes { { "strobe_elapsed_us", strobeElapsedUs },
                                                                  { "strobe_count", "1000\n" },
                                                                  { "done", "1\n" },
                                                                  { "armed", "0\n" },
                                                                  { "enable", "0\n" },
                                                                  { "mode", "x\n" },
                                                                  { "index", "0\n" },
                                                                  { "rot_hz", "0\n" },
                                                                  { "arm", "0\n" },
                                                                  { "frame_count", "0\n" } };
        for (const auto &attribute : attributes) {
            QFile f(rotor + "/" + attribute.first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(attribute.second);
        }
        // A regular file at the device output path means the clip directory cannot be used.
        if (outputIsAFile)
            QVERIFY(root.write("/mnt/UDISK/clips", "not a directory"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IR_ROTOR_SYSFS", rotor);
        env.insert("XDG_CONFIG_HOME", work.filePath("xdg"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(program(), { "--page", "camera", "--e2e", "avi", "/mnt/UDISK/clips", "--quit" });
        QVERIFY(p.waitForStarted(10000));
        // Standard error is read before endProcess is called for a child that has not ended, so
        // the failure message still shows what it wrote.
        const bool ended = p.waitForFinished(60000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (!ended)
            endProcess(p, 0);
        QVERIFY2(ended, qPrintable(err));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // A failed end-to-end run must end with exit code 1, not the usage code 2.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(line), qPrintable(err));
        // It ended in order: the LEDs off on the way out.
        QFile enable(rotor + "/enable");
        QVERIFY(enable.open(QIODevice::ReadOnly));
        QCOMPARE(enable.readAll(), QByteArray("0\n"));
    }

    // --debug comes before --page here, which shows the options are accepted in that order. The
    // test waits for the preview to report RUNNING, then ends the tool with SIGTERM.
    void cameraPageDebugModeStartsPreview()
    {
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // IR_ROTOR_SYSFS points at a rotor path this test never creates.
        env.insert("IR_ROTOR_SYSFS", work.filePath("rotor"));
        env.insert("XDG_CONFIG_HOME", work.filePath("xdg"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(program(), { "--debug", "--page", "camera" });
        QVERIFY(p.waitForStarted(10000));
        QByteArray err;
        QVERIFY(QTest::qWaitFor(
            [&] {
                err += p.readAllStandardError();
                return err.contains("[UI] Preview is now RUNNING") || p.state() == QProcess::NotRunning;
            },
            30000));
        QVERIFY2(p.state() == QProcess::Running, err.constData());
        QVERIFY(err.contains("[Debug Mode] Starting preview now..."));
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        // Only the exit code is checked after SIGTERM, not the shutdown line or the LEDs.
        QCOMPARE(p.exitCode(), 0);
    }
};

// The test runner itself needs no GUI, because every window belongs to the child processes.
QTEST_GUILESS_MAIN(TestCameraTools)
#include "tst_cameratools.moc"
