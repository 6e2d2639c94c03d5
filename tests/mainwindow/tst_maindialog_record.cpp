// The camera page's capture on the host media kit: the photo button's two-phase recording with
// the IR LED rotor (a temporary attribute tree), its timing report, the strobe time-out, the
// space clean-up of /tmp, the capture asked for before the preview runs, the IR lamp button and
// the destructor's steps.
#include "avifile.h"
#include "aviframes.h"
#include "hostmediakit.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

class TestMainDialogRecord : public QObject
{
    Q_OBJECT

private:
    // Once initTestCase exports its path as IR_ROTOR_SYSFS, the code under test reads and writes
    // the rotor's attributes as files in this directory, so put and get see exactly what it wrote.
    QTemporaryDir rotor;
    // The fixture owns the window; w and ui are borrowed from it and are only valid until cleanup
    // resets it.
    std::unique_ptr<MainDialogFixture> fixture;
    MainDialog *w = nullptr;
    Ui::MainDialog *ui = nullptr;

    // Truncating matters: writing "0\n" over "x\n" without it could leave stale bytes. QVERIFY
    // returns from this helper only, so a caller carries on after a failed open.
    void put(const char *name, const QByteArray &value)
    {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }
    // An attribute that cannot be opened reads as an empty array, which matches none of the values
    // the tests expect.
    QByteArray get(const char *name) const
    {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Most tests need a running preview before pressing the photo button. This polls
    // previewRunning for up to 20 s until it equals 1.
    void openCameraWithPreview()
    {
        MainDialogTestAccess::openCameraPage(w);
        QVERIFY(MainDialogTestAccess::recorder(w));
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
    }
    // Regular files only, sorted by name, so the list can be compared with a fixed, ordered
    // expectation.
    QStringList tmpFiles() const
    {
        return QDir(MainDialog::recordingDirectory()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rotor.isValid());
        // This is set once, before any window is built, so every window made in init finds the
        // temporary tree.
        qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
    }

    void init()
    {
        // A driver that always reports a fresh strobe edge and a finished sequence.
        put("strobe_elapsed_us", "120\n");
        put("strobe_count", "1000\n");
        put("done", "1\n");
        put("armed", "0\n");
        // Every attribute the code writes starts as "x\n". That lets a test tell an untouched
        // attribute (still "x") from one set to "0" or "1"; noStrobeEdgeCancels and
        // pressBeforePreviewRecordsInOnePhase rely on this for arm.
        for (const char *name : { "enable", "mode", "index", "rot_hz", "arm", "frame_count" })
            put(name, "x\n");
        // The kit is reset and paced before the window exists, so its channel counts start from
        // zero for each test.
        hostkit::reset();
        hostkit::setPaced(true);
        fixture = std::make_unique<MainDialogFixture>();
        QVERIFY(fixture->isValid());
        w = fixture->create();
        ui = fixture->ui();
        // Captures go into this directory, so it must exist. The probe reports 1 << 32 bytes, far
        // above the 10 MB that triggers the clean-up in lowSpaceCleanupKeepsThisScreenshot.
        QVERIFY(QDir().mkpath(MainDialog::recordingDirectory()));
        w->setTmpSpaceProbe([](const QString &) { return qint64(1) << 32; });
    }

    void cleanup()
    {
        // The window is destroyed first, while the kit still holds its channels, and only then is
        // the kit reset for the next test.
        fixture.reset();
        hostkit::reset();
    }

    void photoButtonRecordsInStepWithTheLeds()
    {
        LogCapture log;
        StderrCapture err;
        openCameraWithPreview();
        VideoRecorder *rec = MainDialogTestAccess::recorder(w);
        QSignalSpy finished(rec, &VideoRecorder::recordingFinished);
        // Phase 1 and the LED arming run inside this click, so the checks below need no waiting.
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);

        // Back from the slot: recording, controls locked, LEDs armed for 90 frames.
        QVERIFY(rec->isRecording());
        QVERIFY(!ui->buttonPhoto->isEnabled() && !ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(w)->state(), ViewfinderOverlay::Recording);
        // The LEDs are armed for a single synchronised sequence of 90 frames.
        QCOMPARE(get("frame_count"), QByteArray("90\n"));
        QCOMPARE(get("mode"), QByteArray("sync_single\n"));
        QCOMPARE(get("enable"), QByteArray("1\n"));
        QCOMPARE(get("arm"), QByteArray("1\n"));
        // The screenshot is taken at full size (1920x1080) into the recording directory, under a
        // screenshot_ prefix with a .jpg ending.
        const QString shot = MainDialogTestAccess::screenshotPath(w);
        QVERIFY(shot.startsWith(MainDialog::recordingDirectory() + "/screenshot_") && shot.endsWith(".jpg"));
        QCOMPARE(QImage(shot).size(), QSize(1920, 1080));
        QVERIFY(log.contains("[Camera] Phase 1: Preparing recording pipeline..."));
        // The timing report.
        const int report = err.indexOf("=== [TIMING + SKIP FRAME] ===");
        QVERIFY(report >= 0);
        QVERIFY(err.lines().value(report + 1).startsWith("Phase 1 (prepare): "));
        QVERIFY(QRegularExpression("^Phase 2: arm=\\d+us, wait=\\d+us, enable=\\d+us \\(phase=\\d+%\\)$")
                    .match(err.lines().value(report + 2))
                    .hasMatch());
        QCOMPARE(err.lines().value(report + 3),
                 QString("Strategy: Skip 1 frame in encoder -> Frame0 = LED0"));
        QCOMPARE(err.lines().value(report + 4), QString("============================="));
        QVERIFY(log.contains("[Sync] Critical section"));

        // Without a Wi-Fi link the finished recording goes no further than a box.
        QString uploadBox;
        // Armed before the wait, so it catches the box shown after the recording finishes: it
        // records the title, then dismisses the box with buttonMiddle1.
        ModalAnswerer answer([&uploadBox](QWidget *box) {
            uploadBox = box->findChild<QLabel *>("labelTitle")->text();
            QTest::mouseClick(box->findChild<QPushButton *>("buttonMiddle1"), Qt::LeftButton);
        });
        // Recording 90 frames on the paced kit can take a while, hence up to 30 s per wait.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        QCOMPARE(uploadBox, QString("Upload Failed"));
        // The first argument of the first recordingFinished emission is the path of the written
        // file.
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.startsWith(MainDialog::recordingDirectory() + "/camera_") && path.endsWith(".avi"));
        QVERIFY(aviFrames(path) > 0);
        QVERIFY(log.contains("[Recorder] Recording finished:"));
        // init writes "1" to done, so the end-of-sequence check must not report a missing done.
        QVERIFY(!log.contains("[IR] LED sync not reported done"));
        QVERIFY(ui->buttonPhoto->isEnabled() && ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(w)->state(), ViewfinderOverlay::RecordingFinished);
        // Once the recording ends, the LEDs are switched off again.
        QCOMPARE(get("enable"), QByteArray("0\n"));
    }

    void noStrobeEdgeCancels()
    {
        // Unlike the 120 µs in init, this elapsed time counts as no fresh strobe edge, so the wait
        // times out inside the click.
        put("strobe_elapsed_us", "5000\n");
        LogCapture log;
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        // The time-out cancels everything: nothing is prepared or recording, the controls unlock,
        // the overlay returns to Standby and enable is written 0.
        QVERIFY(log.contains("[IR] Timeout waiting for STROBE edge"));
        VideoRecorder *rec = MainDialogTestAccess::recorder(w);
        QVERIFY(!rec->isRecording() && !rec->isPrepared());
        QVERIFY(ui->buttonPhoto->isEnabled() && ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(w)->state(), ViewfinderOverlay::Standby);
        QCOMPARE(get("enable"), QByteArray("0\n"));
        // arm still reads "x": the arming step is never reached.
        QCOMPARE(get("arm"), QByteArray("x\n"));
        QCOMPARE(hostkit::openChannelCount(), 3); // the preview's camera pipe, channel and display
    }

    void lowSpaceCleanupKeepsThisScreenshot()
    {
        LogCapture log;
        openCameraWithPreview();
        const QString dir = MainDialog::recordingDirectory();
        // Four of these names carry the camera_ or screenshot_ prefix and are removed by the
        // clean-up; keep.txt has neither prefix and stays.
        for (const char *name : { "camera_20240101_000000.avi", "camera_old.mp4", "screenshot_old.jpg",
                                  "screenshot_old.png", "keep.txt" })
            QVERIFY(QFile(dir + "/" + name).open(QIODevice::WriteOnly));
        // The probe reports 10 MB both before and after the clean-up, so the code logs the
        // clean-up and then that space is still too short.
        w->setTmpSpaceProbe([](const QString &) { return qint64(10) * 1048576; });
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        const QString shot = MainDialogTestAccess::screenshotPath(w);
        QVERIFY(!shot.isEmpty());
        QVERIFY(log.contains("[Camera] Low disk space on /tmp: 10 MB available, cleaning old videos..."));
        QVERIFY(log.contains("[Camera] Removed 4 old file(s)"));
        QVERIFY(log.contains("[Camera] Still insufficient space after cleanup: 10 MB"));
        // Only keep.txt and the screenshot taken by this click remain, in name order; the fresh
        // screenshot is exempt from the clean-up.
        QCOMPARE(tmpFiles(), (QStringList { "keep.txt", QFileInfo(shot).fileName() }));
        // With too little space the recorder is left unprepared and the photo button usable.
        QVERIFY(!MainDialogTestAccess::recorder(w)->isPrepared());
        QVERIFY(ui->buttonPhoto->isEnabled());
    }

    // The button is pressed on the camera page without waiting for the preview. The press is
    // stored as a pending test and started once the preview runs.
    void pressBeforePreviewRecordsInOnePhase()
    {
        LogCapture log;
        MainDialogTestAccess::openCameraPage(w);
        VideoRecorder *rec = MainDialogTestAccess::recorder(w);
        QSignalSpy finished(rec, &VideoRecorder::recordingFinished);
        // Unlike the two-phase path, the recording is already running when this call returns.
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(log.contains("[Camera] Preview not running, starting preview first"));
        QVERIFY(log.contains("[Preview] Starting pending test"));
        // The pending request is cleared once it has been started, so the preview cannot start it
        // twice.
        QCOMPARE(MainDialogTestAccess::pendingTest(w), 0);
        QVERIFY(rec->isRecording());
        QVERIFY(ui->buttonPhoto->isEnabled()); // the one-phase recording locks nothing
        // The one-phase path never arms the LEDs.
        QCOMPARE(get("arm"), QByteArray("x\n"));
        // A second press while it records is refused.
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        // While the recorder records, a press is only logged and has no other effect.
        QVERIFY(log.contains("[Camera] Recorder busy, ignoring"));
        // Dismisses the box shown after the recording finishes, using its buttonMiddle1.
        ModalAnswerer answer(ModalAnswerer::clickButton("buttonMiddle1"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        QVERIFY(aviFrames(finished.at(0).at(0).toString()) > 0);
    }

    void lampButton()
    {
        LogCapture log;
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonFlash, Qt::LeftButton);
        QVERIFY(MainDialogTestAccess::irLampOn(w));
        // The lamp is rotor position 3 in spin3 mode at 0 Hz rotation, and is switched on through
        // enable.
        QCOMPARE(get("mode"), QByteArray("spin3\n"));
        QCOMPARE(get("rot_hz"), QByteArray("0\n"));
        QCOMPARE(get("index"), QByteArray("3\n"));
        QCOMPARE(get("enable"), QByteArray("1\n"));
        QVERIFY(log.contains("[IR] Lamp 3 turned ON"));
        // The lit icon is drawn in cyan.
        const QImage lit = ui->buttonFlash->icon().pixmap(100, 100).toImage();
        QVERIFY(!lit.isNull());
        QCOMPARE(ui->buttonFlash->iconSize(), QSize(100, 100));
        // Finds the first fully opaque pixel, scanning row by row. Its colour stands for the
        // icon's drawn colour; the expected cyan is checked below.
        QColor drawn;
        for (int y = 0; y < lit.height() && !drawn.isValid(); ++y)
            for (int x = 0; x < lit.width() && !drawn.isValid(); ++x)
                if (qAlpha(lit.pixel(x, y)) == 255)
                    drawn = QColor(lit.pixel(x, y));
        QCOMPARE(drawn.name(), QString("#32e3e9"));
        QTest::mouseClick(ui->buttonFlash, Qt::LeftButton);
        QVERIFY(!MainDialogTestAccess::irLampOn(w));
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QVERIFY(log.contains("[IR] Lamp 3 turned OFF"));
        // Leaving the page switches a lit lamp off.
        QTest::mouseClick(ui->buttonFlash, Qt::LeftButton);
        // The third click lights the lamp again, so that stopping the preview can be shown to
        // switch it off.
        QCOMPARE(get("enable"), QByteArray("1\n"));
        // Leaving the page stops the preview, and that turns off a lit lamp and clears irLampOn.
        MainDialogTestAccess::stopCameraPreview(w);
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QVERIFY(!MainDialogTestAccess::irLampOn(w));
    }

    void destructorCancelsAndSwitchesOff()
    {
        LogCapture log;
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(MainDialogTestAccess::recorder(w)->isRecording());
        // enable is forced to "1", so a later "0" can only have been written by the destructor.
        put("enable", "1\n");
        fixture->destroy();
        QVERIFY(log.contains("[Cleanup] Cancelling active recording"));
        QCOMPARE(get("enable"), QByteArray("0\n"));
        // The destructor cancels the recording and closes every kit channel, including the
        // preview's.
        QCOMPARE(hostkit::openChannelCount(), 0);
    }
};

QTEST_MAIN(TestMainDialogRecord)
#include "tst_maindialog_record.moc"
