// The screening road's page on its own (no MainDialog): the bare form, a navigator, settings and
// the few things it asks of the window, on the host media kit with an IR rotor attribute tree.
// The photo button's two-phase recording in step with the LEDs and its timing report, the strobe
// time-out, the clean-up of /tmp, a capture asked for before the preview runs, the lamp button,
// the automatic capture, the result made from an answer and its files, and the destructor.
#include "aviframes.h"
#include "fakeclock.h"
#include "hostmediakit.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "mediakit.h"
#include "modalanswerer.h"
#include "stderrcapture.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

SensorReadings inPosition()
{
    SensorReadings r;
    r.timestamp = QDateTime::currentDateTime();
    r.tiltValid = true;
    r.pitch = 1.0;
    r.distanceValid = true;
    r.distanceMm = 1000;
    r.lightValid = true;
    r.lux = 200.0;
    return r;
}

} // namespace

class TestScreeningPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir rotor;
    std::unique_ptr<TempDeviceRoot> root;
    QTemporaryDir work;
    std::unique_ptr<QDialog> host;
    std::unique_ptr<Ui::MainDialog> ui;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<PageNavigator> navigator;
    std::unique_ptr<BoxQueue> boxes;
    std::unique_ptr<ScreeningPage> page;
    ScreeningPerson person { QStringLiteral("Ann Page"), false, QStringLiteral("2019-05-01") };
    bool networkUp = false;

    void put(const char *name, const QByteArray &value)
    {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }
    QByteArray get(const char *name) const
    {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The camera page as the window opens it: prepared, then shown.
    void openCamera()
    {
        QVERIFY(page->prepareCameraPage());
        navigator->navigateTo(PageID::Camera);
    }
    void openCameraWithPreview()
    {
        openCamera();
        QVERIFY(MainDialogTestAccess::recorder(page.get()));
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(page.get()), 1, 20000);
    }
    QStringList tmpFiles() const
    {
        return QDir(ScreeningPage::recordingDirectory()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rotor.isValid());
        QVERIFY(work.isValid());
        qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
        // The screening uploader reads the settings file in the working directory, as the
        // program does: this test's own, not the build tree's.
        QVERIFY(QDir::setCurrent(work.path()));
    }

    void init()
    {
        // A driver that always reports a fresh strobe edge and a finished sequence.
        put("strobe_elapsed_us", "120\n");
        put("strobe_count", "1000\n");
        put("done", "1\n");
        put("armed", "0\n");
        for (const char *name : { "enable", "mode", "index", "rot_hz", "arm", "frame_count" })
            put(name, "x\n");
        hostkit::reset();
        hostkit::setPaced(true);
        root = std::make_unique<TempDeviceRoot>();
        QVERIFY(root->isValid());
        QVERIFY(QDir().mkpath(ScreeningPage::recordingDirectory()));

        host = std::make_unique<QDialog>();
        ui = std::make_unique<Ui::MainDialog>();
        ui->setupUi(host.get());
        config = std::make_unique<AppConfig>(nullptr, work.filePath(QStringLiteral("config.ini")));
        navigator = std::make_unique<PageNavigator>(ui.get());
        navigator->navigateTo(PageID::InfoInput);
        ScreeningPage::Window window;
        window.widget = host.get();
        window.person = [this] { return person; };
        window.networkConnected = [this] { return networkUp; };
        boxes = std::make_unique<BoxQueue>(host.get());
        window.boxes = boxes.get();
        page = std::make_unique<ScreeningPage>(ui.get(), *config, navigator.get(), window);
        page->setTmpSpaceProbe([](const QString &) { return qint64(1) << 32; });
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    void cleanup()
    {
        // The page holds the form, the settings, the navigator and the boxes: it goes first.
        page.reset();
        boxes.reset();
        navigator.reset();
        config.reset();
        ui.reset();
        host.reset();
        root.reset();
        hostkit::reset();
    }

    void photoButtonRecordsInStepWithTheLeds()
    {
        LogCapture log;
        StderrCapture err;
        FakeMonotonicClock clock;
        openCameraWithPreview();
        VideoRecorder *rec = MainDialogTestAccess::recorder(page.get());
        QSignalSpy finished(rec, &VideoRecorder::recordingFinished);
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);

        // Back from the slot: recording, controls locked, LEDs armed for 90 frames.
        QVERIFY(rec->isRecording());
        QVERIFY(!ui->buttonPhoto->isEnabled() && !ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(page.get())->state(), ViewfinderOverlay::Recording);
        QCOMPARE(get("frame_count"), QByteArray("90\n"));
        QCOMPARE(get("mode"), QByteArray("sync_single\n"));
        QCOMPARE(get("enable"), QByteArray("1\n"));
        QCOMPARE(get("arm"), QByteArray("1\n"));
        const QString shot = MainDialogTestAccess::screenshotPath(page.get());
        QVERIFY(shot.startsWith(ScreeningPage::recordingDirectory() + "/screenshot_")
                && shot.endsWith(".jpg"));
        QCOMPARE(QImage(shot).size(), QSize(1920, 1080));
        QVERIFY(log.contains("[Camera] Phase 1: Preparing recording pipeline..."));
        // The timing report: the recording activated 15,167 us after the edge, the arming and the
        // activation together within their budget.
        const int report = err.indexOf("=== [TIMING + SKIP FRAME] ===");
        QVERIFY(report >= 0);
        QCOMPARE(err.lines().mid(report + 1, 4),
                 QStringList({ "Phase 1 (prepare): 0us",
                               "Phase 2: arm=0us, wait=15167us, enable=15167us (phase=91%)",
                               "Strategy: Skip 1 frame in encoder -> Frame0 = LED0",
                               "=============================" }));
        // Written in one piece, so that another thread's line cannot split it.
        QCOMPARE(err.writes().filter("=== [TIMING + SKIP FRAME] ===").value(0).count(QLatin1Char('\n')), 7);
        QVERIFY(log.contains(QtDebugMsg, "[Sync] Critical section: 0 us - LED0/Frame0 should be aligned"));
        QVERIFY(!log.contains("sync may be off"));

        // Without a Wi-Fi link the finished recording goes no further than a box.
        QString uploadBox;
        ModalAnswerer answer([&uploadBox](QWidget *box) {
            uploadBox = box->findChild<QLabel *>("labelTitle")->text();
            QTest::mouseClick(box->findChild<QPushButton *>("buttonMiddle1"), Qt::LeftButton);
        });
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        QCOMPARE(uploadBox, QString("Upload Failed"));
        const QString path = finished.at(0).at(0).toString();
        QVERIFY(path.startsWith(ScreeningPage::recordingDirectory() + "/camera_") && path.endsWith(".avi"));
        QVERIFY(aviFrames(path) > 0);
        QVERIFY(log.contains("[Recorder] Recording finished:"));
        QVERIFY(!log.contains("[IR] LED sync not reported done"));
        QVERIFY(ui->buttonPhoto->isEnabled() && ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(page.get())->state(), ViewfinderOverlay::RecordingFinished);
        QCOMPARE(get("enable"), QByteArray("0\n"));
    }

    void slowArmingIsReported()
    {
        // Every step between two time points takes 3 ms: the arming and the activation together
        // take 6 ms, over their 5 ms budget, and the activation still comes at its point after
        // the edge when that has not passed.
        LogCapture log;
        StderrCapture err;
        FakeMonotonicClock clock(3000);
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(MainDialogTestAccess::recorder(page.get())->isRecording());
        const int report = err.indexOf("=== [TIMING + SKIP FRAME] ===");
        QVERIFY(report >= 0);
        QCOMPARE(err.lines().mid(report + 1, 2),
                 QStringList({ "Phase 1 (prepare): 3000us",
                               "Phase 2: arm=6000us, wait=12167us, enable=21167us (phase=8%)" }));
        QVERIFY(log.contains(QtWarningMsg, "[Sync] Critical section took 6000 us (>5ms), sync may be off"));
        QVERIFY(!log.contains("should be aligned"));
    }

    void noStrobeEdgeCancels()
    {
        put("strobe_elapsed_us", "5000\n");
        LogCapture log;
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(log.contains("[IR] Timeout waiting for STROBE edge"));
        VideoRecorder *rec = MainDialogTestAccess::recorder(page.get());
        QVERIFY(!rec->isRecording() && !rec->isPrepared());
        QVERIFY(ui->buttonPhoto->isEnabled() && ui->buttonFlash->isEnabled());
        QCOMPARE(MainDialogTestAccess::overlay(page.get())->state(), ViewfinderOverlay::Standby);
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QCOMPARE(get("arm"), QByteArray("x\n"));
        QCOMPARE(hostkit::openChannelCount(), 3); // the preview's camera pipe, channel and display
    }

    void lowSpaceCleanupKeepsThisScreenshot()
    {
        LogCapture log;
        openCameraWithPreview();
        const QString dir = ScreeningPage::recordingDirectory();
        for (const char *name : { "camera_20240101_000000.avi", "camera_old.mp4", "screenshot_old.jpg",
                                  "screenshot_old.png", "keep.txt" })
            QVERIFY(QFile(dir + "/" + name).open(QIODevice::WriteOnly));
        page->setTmpSpaceProbe([](const QString &) { return qint64(10) * 1048576; });
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        const QString shot = MainDialogTestAccess::screenshotPath(page.get());
        QVERIFY(!shot.isEmpty());
        QVERIFY(log.contains("[Camera] Low disk space on /tmp: 10 MB available, cleaning old videos..."));
        QVERIFY(log.contains("[Camera] Removed 4 old file(s)"));
        QVERIFY(log.contains("[Camera] Still insufficient space after cleanup: 10 MB"));
        QCOMPARE(tmpFiles(), (QStringList { "keep.txt", QFileInfo(shot).fileName() }));
        QVERIFY(!MainDialogTestAccess::recorder(page.get())->isPrepared());
        QVERIFY(ui->buttonPhoto->isEnabled());
    }

    void pressBeforePreviewRecordsInOnePhase()
    {
        LogCapture log;
        openCamera();
        VideoRecorder *rec = MainDialogTestAccess::recorder(page.get());
        QSignalSpy finished(rec, &VideoRecorder::recordingFinished);
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(log.contains("[Camera] Preview not running, starting preview first"));
        QVERIFY(log.contains("[Preview] Starting pending test"));
        QCOMPARE(MainDialogTestAccess::pendingTest(page.get()), 0);
        QVERIFY(rec->isRecording());
        QVERIFY(ui->buttonPhoto->isEnabled()); // the one-phase recording locks nothing
        QCOMPARE(get("arm"), QByteArray("x\n"));
        // No viewfinder picture is taken for it.
        QVERIFY(MainDialogTestAccess::screenshotPath(page.get()).isEmpty());
        // A second press while it records is refused.
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(log.contains("[Camera] Recorder busy, ignoring"));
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
        QVERIFY(MainDialogTestAccess::irLampOn(page.get()));
        QCOMPARE(get("mode"), QByteArray("spin3\n"));
        QCOMPARE(get("rot_hz"), QByteArray("0\n"));
        QCOMPARE(get("index"), QByteArray("3\n"));
        QCOMPARE(get("enable"), QByteArray("1\n"));
        QVERIFY(log.contains("[IR] Lamp 3 turned ON"));
        // The lit icon is drawn in cyan.
        const QImage lit = ui->buttonFlash->icon().pixmap(100, 100).toImage();
        QVERIFY(!lit.isNull());
        QCOMPARE(ui->buttonFlash->iconSize(), QSize(100, 100));
        QColor drawn;
        for (int y = 0; y < lit.height() && !drawn.isValid(); ++y)
            for (int x = 0; x < lit.width() && !drawn.isValid(); ++x)
                if (qAlpha(lit.pixel(x, y)) == 255)
                    drawn = QColor(lit.pixel(x, y));
        QCOMPARE(drawn.name(), QString("#32e3e9"));
        QTest::mouseClick(ui->buttonFlash, Qt::LeftButton);
        QVERIFY(!MainDialogTestAccess::irLampOn(page.get()));
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QVERIFY(log.contains("[IR] Lamp 3 turned OFF"));
        // Leaving the page switches a lit lamp off.
        QTest::mouseClick(ui->buttonFlash, Qt::LeftButton);
        QCOMPARE(get("enable"), QByteArray("1\n"));
        page->stopCameraPreview();
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QVERIFY(!MainDialogTestAccess::irLampOn(page.get()));
    }

    void automaticCapture()
    {
        int captures = 0;
        bool busy = false;
        page->setCaptureHooks([&busy] { return busy; }, [&captures] { ++captures; });
        QTimer *timer = MainDialogTestAccess::autoCaptureTimer(page.get());
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(ui->buttonFocusAuto->text(), QStringLiteral("AUTO OFF"));

        openCamera();
        SensorReadings far = inPosition();
        far.distanceMm = 1300;

        // Off: focus starts nothing.
        page->onSensorReadingsUpdated(inPosition());
        QCOMPARE(MainDialogTestAccess::overlay(page.get())->state(), ViewfinderOverlay::Focused);
        QVERIFY(!timer->isActive());
        page->onSensorReadingsUpdated(far);

        QTest::mouseClick(ui->buttonFocusAuto, Qt::LeftButton);
        QVERIFY(MainDialogTestAccess::autoCaptureEnabled(page.get()));
        QCOMPARE(ui->buttonFocusAuto->text(), QStringLiteral("AUTO ON"));
        QCOMPARE(ui->buttonFocusAuto->styleSheet(),
                 QStringLiteral(
                     "color: rgb(50, 227, 233); font: 30px; border: none; background-color: transparent;"));

        LogCapture log;
        page->onSensorReadingsUpdated(inPosition());
        QVERIFY(timer->isActive());
        QVERIFY(log.contains(QStringLiteral("[AutoCapture] Focus achieved, starting debounce timer (1s)")));
        // Focus lost within the second stops it; regained starts a fresh second.
        page->onSensorReadingsUpdated(far);
        QVERIFY(!timer->isActive());
        QVERIFY(log.contains(QStringLiteral("[AutoCapture] Focus lost, timer stopped")));
        page->onSensorReadingsUpdated(inPosition());
        QVERIFY(timer->isActive());
        // The second ends with focus held: one capture.
        QTRY_COMPARE_WITH_TIMEOUT(captures, 1, 20000);
        QVERIFY(
            log.contains(QStringLiteral("[AutoCapture] Focus confirmed after delay, triggering capture")));

        // At the expiry the overlay's state decides, not the last signal.
        MainDialogTestAccess::overlay(page.get())->reset();
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(captures, 1);
        QVERIFY(log.contains(QStringLiteral("[AutoCapture] Focus lost during delay, capture cancelled")));

        // A busy capture sequence keeps the timer off.
        busy = true;
        MainDialogTestAccess::focusAchieved(page.get(), true);
        QVERIFY(!timer->isActive());
        busy = false;

        // Switching off while the second runs cancels it.
        MainDialogTestAccess::focusAchieved(page.get(), true);
        QVERIFY(timer->isActive());
        QTest::mouseClick(ui->buttonFocusAuto, Qt::LeftButton);
        QVERIFY(!timer->isActive());
        QCOMPARE(ui->buttonFocusAuto->text(), QStringLiteral("AUTO OFF"));

        // Away from the camera page focus starts nothing.
        QTest::mouseClick(ui->buttonFocusAuto, Qt::LeftButton);
        navigator->navigateTo(PageID::Setup);
        MainDialogTestAccess::focusAchieved(page.get(), true);
        QVERIFY(!timer->isActive());
        // The switch survives the visit; the camera page shows it again.
        openCamera();
        QCOMPARE(ui->buttonFocusAuto->text(), QStringLiteral("AUTO ON"));
        QCOMPARE(captures, 1);
    }

    // Focus that already holds when AUTO ON is pressed: one second later the capture starts.
    void focusHeldWhenSwitchedOnCaptures()
    {
        int captures = 0;
        page->setCaptureHooks([] { return false; }, [&captures] { ++captures; });
        openCamera();
        page->onSensorReadingsUpdated(inPosition());
        QCOMPARE(MainDialogTestAccess::overlay(page.get())->state(), ViewfinderOverlay::Focused);
        QTimer *timer = MainDialogTestAccess::autoCaptureTimer(page.get());
        QVERIFY(!timer->isActive());

        LogCapture log;
        QTest::mouseClick(ui->buttonFocusAuto, Qt::LeftButton);
        // Readings keep coming with the focus unchanged: the overlay reports nothing new.
        page->onSensorReadingsUpdated(inPosition());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(log.contains(QStringLiteral("[AutoCapture] Focus achieved, starting debounce timer (1s)")));
        // The second runs out (driven here, not waited for) with the focus held.
        timer->stop();
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(captures, 1);
    }

    // With AUTO ON, the box of a failed recording holds the automatic capture back: the sensors run
    // on behind it, and focus held there for well over a second starts no capture (none under the
    // box, none inside the failed capture still on the stack). Once the box has closed, focus that
    // holds captures again.
    void boxOfTheRoadHoldsAutomaticCaptureBack()
    {
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonFocusAuto, Qt::LeftButton);
        QTimer *timer = MainDialogTestAccess::autoCaptureTimer(page.get());
        VideoRecorder *rec = MainDialogTestAccess::recorder(page.get());
        hostkit::injectFailure("AW_MPI_VENC_CreateChn", mppErrorCode(MppModuleVenc, MppErrNoMemory));
        LogCapture log;
        QString title;
        bool heldBack = false;
        bool timerBehindBox = true;
        int capturesBehindBox = -1;
        ModalAnswerer box([&](QWidget *dialog) {
            title = dialog->findChild<QLabel *>("labelTitle")->text();
            page->onSensorReadingsUpdated(inPosition());
            heldBack = log.contains("[AutoCapture] A box is open: no capture until it has closed");
            timerBehindBox = timer->isActive();
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 2500) {
                page->onSensorReadingsUpdated(inPosition());
                QTest::qWait(50);
            }
            capturesBehindBox = log.count("[Camera] Test button clicked") - 1;
            QTest::mouseClick(dialog->findChild<QPushButton *>("buttonMiddle1"), Qt::LeftButton);
        });
        // The capture whose recording cannot be prepared: its box comes from inside the sequence.
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(box.answered());
        QCOMPARE(title, QStringLiteral("Recording Error"));
        QVERIFY(heldBack);
        QVERIFY(!timerBehindBox);
        QCOMPARE(capturesBehindBox, 0);
        QVERIFY(!rec->isRecording());

        // The box has closed: focus still held starts a fresh second, then a capture that records.
        page->onSensorReadingsUpdated(inPosition());
        QVERIFY(timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(rec->isRecording(), 20000);
        QVERIFY(log.contains("[AutoCapture] Focus confirmed after delay, triggering capture"));
        QCOMPARE(log.count("[Camera] Test button clicked"), 2);
    }

    // The result is made once from the answer: the person, the values and the one judgement, the
    // time, and the files of the capture in hand, the screenshot among them.
    void resultCarriesTheCapturesFiles()
    {
        FakeClock clock(QDateTime(QDate(2026, 2, 3), QTime(9, 41, 30)));
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        const QString shot = MainDialogTestAccess::screenshotPath(page.get());
        QVERIFY(QFile::exists(shot));
        // The uploader takes the recording (here: announces it) and answers.
        emit VisionScreeningUploader::instance()->uploadStarted(QStringLiteral("/tmp/camera_x.avi"));
        VisionScreeningUploader::VisionResult answer;
        QVERIFY(VisionScreeningUploader::parseResponse(QStringLiteral("Pass,0.25,0.50,-3.00,-0.25,62,90,180"),
                                                       answer));
        QSignalSpy saved(page.get(), &ScreeningPage::resultSaved);
        MainDialogTestAccess::uploadFinished(page.get(), answer);

        QCOMPARE(navigator->currentPage(), PageID::Result);
        QCOMPARE(ui->labelUserName->text(), QStringLiteral("Ann Page"));
        QVERIFY(ui->labelResultRefer->isVisibleTo(ui->pageResult)); // cylinder -3.00
        const ScreeningResult *result = page->result();
        QVERIFY(result);
        QCOMPARE(result->pass, false);
        QCOMPARE(result->screenshotPath, shot);
        QCOMPARE(result->videoPath, QStringLiteral("/tmp/camera_x.avi"));
        QCOMPARE(result->time, clock.now());
        QCOMPARE(saved.count(), 1);
        const TestRecord record = saved.at(0).at(0).value<ScreeningResult>().record();
        QCOMPARE(record.screenshotPath, shot);
        QCOMPARE(record.gender, QStringLiteral("Female"));
        QCOMPARE(record.testTime, QStringLiteral("2026-02-03 09:41"));
        QCOMPARE(record.judgement, QStringLiteral("Refer"));
        TestRecord stored;
        for (const TestRecord &r : HistoryManager::instance()->allRecords())
            if (r.userName == QLatin1String("Ann Page"))
                stored = r;
        QCOMPARE(stored, record);
    }

    void destructorCancelsAndSwitchesOff()
    {
        LogCapture log;
        openCameraWithPreview();
        QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
        QVERIFY(MainDialogTestAccess::recorder(page.get())->isRecording());
        put("enable", "1\n");
        page.reset();
        QVERIFY(log.contains("[Cleanup] Cancelling active recording"));
        QVERIFY(log.contains("[Cleanup] Stopping MPP preview"));
        QCOMPARE(get("enable"), QByteArray("0\n"));
        QCOMPARE(hostkit::openChannelCount(), 0);
    }
};

OCULANE_MAINDIALOG_TEST_MAIN(TestScreeningPage)
#include "tst_screeningpage.moc"
