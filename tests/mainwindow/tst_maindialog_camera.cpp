// The camera page of the main window on the host media kit: the pipeline made on the first visit,
// the see-through page, the preview 500 ms later, its failures, the return button, the quick test,
// the brightness read-out and the destructor's clean-up. The fixture's device tree has a portrait
// panel (600 x 1024), as the device.
#include "historytablemodel.h"
#include "hostmediakit.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "mppvirvi2vo.h"
#include "videolayerview.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Returns "title / message" when the box shows its separate message label, and otherwise the
// single combined label, so one-line and two-line boxes both compare as one string; the failure
// tests expect "Camera Error / Failed to initialize camera system" in the first form.
QString boxText(QWidget *box)
{
    auto *msg = box->findChild<QLabel *>("labelMsg");
    if (msg && msg->isVisibleTo(box))
        return box->findChild<QLabel *>("labelTitle")->text() + " / " + msg->text();
    return box->findChild<QLabel *>("labelTitleMsg")->text();
}

// Holds the text of the next modal box and closes that box with its middle button. Construct it
// before the step that raises the box, so the answerer is already waiting when the box opens.
struct BoxReader
{
    QString text;
    std::unique_ptr<ModalAnswerer> answerer;

    BoxReader()
    {
        // The lambda captures this, so a BoxReader must stay in place while its answerer lives;
        // the unique_ptr member ties the two lifetimes together.
        answerer = std::make_unique<ModalAnswerer>(
            [this](QWidget *dialog) {
                text = boxText(dialog);
                QTest::mouseClick(dialog->findChild<QPushButton *>("buttonMiddle1"), Qt::LeftButton);
            },
            20000);
    }
    bool answered() const { return answerer->answered(); }
};

// Builds a history record where only the name and birth date vary; every other field has a fixed
// value, so a saved record differs between tests only in those two fields.
TestRecord makeRecord(const QString &name, const QString &birth)
{
    TestRecord r;
    r.userName = name;
    r.gender = "Female";
    r.birthDate = birth;
    r.testTime = "2024-01-01 10:00";
    r.rightSphere = r.leftSphere = "+0.50";
    r.rightCylinder = r.leftCylinder = "-0.25";
    r.rightAxis = r.leftAxis = "90";
    r.ipd = "58";
    r.judgement = "Pass";
    return r;
}

} // namespace

class TestMainDialogCamera : public QObject
{
    Q_OBJECT

private slots:
    // Resets the host media kit before each test, so no call counts or injected failures carry
    // over from an earlier test. Then it builds a fresh fixture and window and caches the window
    // and its ui.
    void init()
    {
        hostkit::reset();
        hostkit::setPaced(true);
        fixture = std::make_unique<MainDialogFixture>();
        QVERIFY(fixture->isValid());
        w = fixture->create();
        ui = fixture->ui();
    }

    // The fixture is released first, so the window's destructor still runs against the current
    // host kit state; only after that is the kit reset.
    void cleanup()
    {
        fixture.reset();
        hostkit::reset();
    }

    void firstVisitShowsTheLivePicture()
    {
        LogCapture log;
        ui->editName->setText("<b>Ann</b>");
        // The value -1 means no camera brightness has been measured yet.
        QCOMPARE(MainDialogTestAccess::screeningPage(w)->latestCameraBrightness(), -1);
        openCamera();
        QVERIFY(MainDialogTestAccess::mppPreview(w));
        QVERIFY(log.contains("[Camera] MPP initialized successfully"));
        QVERIFY(log.contains("[Camera] Page loaded, preview will start in 0.5 second"));
        // The window, the stack and the page must all be translucent, because the video layer is
        // drawn beneath them and shows through the transparent frame and photo label.
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(ui->stackedWidgetBase->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(ui->pageCamera->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(ui->frameCamera->styleSheet(),
                 QString("QFrame { background-color: transparent; border: none; }"));
        QCOMPARE(ui->labelPhoto->styleSheet(), QString("background-color: transparent;"));
        QCOMPARE(ui->labelBrightnessValue->styleSheet(),
                 QString("color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12);"));
        // The markup comes back unchanged and the label is set to plain text, so the name appears
        // as typed instead of being rendered as HTML.
        QCOMPARE(ui->labelNameValue->text(), QString("<b>Ann</b>"));
        QCOMPARE(ui->labelNameValue->textFormat(), Qt::PlainText);
        QVERIFY(ui->buttonPhoto->isEnabled() && ui->buttonFlash->isEnabled()
                && ui->buttonCameraReturn->isEnabled());

        // Half a second later the preview runs.
        QCOMPARE(MainDialogTestAccess::previewRunning(w), 0);
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
        QVERIFY(log.contains("[Preview] Started successfully"));

        // The frames of the display layer appear under the page, at the layer's rectangle turned
        // from the portrait panel into the window: the face with its bright pupils.
        auto *layer = qobject_cast<VideoLayerView *>(MainDialogTestAccess::videoLayer(w));
        QVERIFY(layer);
        // The pupils sit at (624, 288) and (1104, 288) of the 1728 x 656 frame, scaled here to
        // 1088 x 416. (The two black frames that open every start come first.)
        QTRY_VERIFY_WITH_TIMEOUT(!layer->picture().isNull() && qGray(layer->picture().pixel(393, 183)) >= 215,
                                 20000);
        // Worked scale: 1088/1728 ≈ 0.63 and 416/656 ≈ 0.63. The pupil at (624, 288) lands near
        // (393, 183) and the one at (1104, 288) lands near (695, 183), which are the sampled
        // points.
        QCOMPARE(layer->layerRect(), QRect(184, 124, 1088, 416));
        QCOMPARE(layer->picture().size(), QSize(1088, 416));
        QVERIFY(qGray(layer->picture().pixel(695, 183)) >= 215);
        // A corner pixel stays dark, and the forehead below is mid-grey; together they show the
        // frame is drawn as it is, not flooded white.
        QVERIFY(qGray(layer->picture().pixel(5, 5)) < 30);
        QVERIFY(qGray(layer->picture().pixel(544, 100)) > 60); // the forehead
        QVERIFY(layer->isVisible());

        // A second visit starts nothing new.
        QVERIFY(MainDialogTestAccess::preparePage(w, PageID::Camera));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("[Preview] Already running, ignoring"), 20000);
        QCOMPARE(hostkit::callCount("AW_MPI_SYS_Init"), 1);
        QCOMPARE(hostkit::callCount("AW_MPI_VO_StartChn"), 1);
    }

    void landscapePanelShowsTheFrameUnturned()
    {
        fixture->destroy();
        // Rewriting the panel resolution before the window is rebuilt makes the new window read a
        // 1024 x 600 landscape panel.
        QVERIFY(fixture->deviceRoot().write("/sys/class/disp/disp/attr/xres", "1024\n"));
        QVERIFY(fixture->deviceRoot().write("/sys/class/disp/disp/attr/yres", "600\n"));
        w = fixture->create();
        ui = fixture->ui();
        openCamera();
        auto *layer = qobject_cast<VideoLayerView *>(MainDialogTestAccess::videoLayer(w));
        QVERIFY(layer);
        // Pupils at (624, 288) and (1104, 288) of the frame, scaled to 880 x 336.
        QTRY_VERIFY_WITH_TIMEOUT(!layer->picture().isNull() && qGray(layer->picture().pixel(318, 148)) >= 215,
                                 20000);
        // Worked scale: 880/1728 ≈ 0.51 and 336/656 ≈ 0.51. The pupils at (624, 288) and (1104,
        // 288) land near (318, 148) and (562, 148).
        QCOMPARE(layer->layerRect(), QRect(140, 192, 880, 336));
        QCOMPARE(layer->picture().size(), QSize(880, 336));
        QVERIFY(qGray(layer->picture().pixel(562, 148)) >= 215);
    }

    // The light read-out taken from the camera: the pipeline's mean brightness.
    void brightnessReadOut()
    {
        fixture->destroy();
        // Forces the camera to be the ambient light source, so the brightness label follows the
        // camera's measurement.
        fixture->setConfig("global/ambient_light_source",
                           AppConfig::ambientLightSourceToString(LightSourceForceCamera));
        w = fixture->create();
        ui = fixture->ui();
        // A readings update before the camera opens still leaves the label showing "--".
        MainDialogTestAccess::sensorReadingsUpdated(w, SensorReadings());
        // Every pixel has luma 42, so the pipeline's mean brightness must also be 42.
        hostkit::setCameraLuma([](int, int) -> uint8_t { return 42; });
        openCamera();
        MainDialogTestAccess::sensorReadingsUpdated(w, SensorReadings());
        QCOMPARE(ui->labelBrightnessValue->text(), QString("--")); // nothing measured yet
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::screeningPage(w)->latestCameraBrightness(), 42,
                                  20000);
        // The label only changes on a readings update, so this update is needed for the label to
        // pick up the measured 42.
        MainDialogTestAccess::sensorReadingsUpdated(w, SensorReadings());
        QCOMPARE(ui->labelBrightnessValue->text(), QString("42"));
    }

    void returnStopsThePreviewAndGoesBack()
    {
        openCamera();
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
        // The log capture starts after the preview runs, so the checks below only see what the
        // return button and the later steps write.
        LogCapture log;
        QTest::mouseClick(ui->buttonCameraReturn, Qt::LeftButton);
        QCOMPARE(MainDialogTestAccess::previewRunning(w), 0);
        QVERIFY(log.contains("[Preview] Stopped successfully"));
        QCOMPARE(w->currentPage(), PageID::Result);
        // Returning releases every held frame and closes the display layer.
        QCOMPARE(hostkit::heldFrameCount(), 0);
        QVERIFY(!hostkit::displaySnapshot().layerOpen);
        // The pipeline stays for the next visit, which starts it again.
        QVERIFY(MainDialogTestAccess::mppPreview(w));
        openCamera();
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
        // Restarting after a return reuses the pipeline, so the system is initialised only once in
        // all.
        QCOMPARE(hostkit::callCount("AW_MPI_SYS_Init"), 1);
        // Stopping twice is harmless.
        MainDialogTestAccess::stopCameraPreview(w);
        MainDialogTestAccess::stopCameraPreview(w);
        QVERIFY(log.contains("[Preview] Already stopped, ignoring"));
    }

    // Back out within the half second before the preview starts: no preview (camera and display
    // threads) behind the next page.
    void leavingBeforeThePreviewStartsStartsNone()
    {
        LogCapture log;
        openCamera();
        // The start timer holds the pending half-second delay, and it is still running when the
        // page is left.
        QTimer *start = MainDialogTestAccess::previewStartTimer(MainDialogTestAccess::screeningPage(w));
        QVERIFY(start->isActive());
        QTest::mouseClick(ui->buttonCameraReturn, Qt::LeftButton);
        QCOMPARE(w->currentPage(), PageID::Result);
        // The timer fires after the page has changed; the preview then sees the camera page is no
        // longer shown and does not start.
        QTRY_VERIFY_WITH_TIMEOUT(!start->isActive(), 20000);
        QVERIFY(log.contains("[Preview] Camera page no longer shown, preview not started"));
        QCOMPARE(MainDialogTestAccess::previewRunning(w), 0);
        QVERIFY(!log.contains("[Preview] Starting MPP preview..."));
        QCOMPARE(hostkit::callCount("AW_MPI_VO_StartChn"), 0);
        // The next visit starts it as usual.
        openCamera();
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
    }

    void failedInitialisationStaysOnInfoInput()
    {
        // Channel creation fails with an out-of-memory code, so initialisation fails before a
        // preview can exist.
        hostkit::injectFailure("AW_MPI_VO_CreateChn", mppErrorCode(MppModuleVo, MppErrNoMemory));
        LogCapture log;
        BoxReader box;
        // preparePage returns false, so the navigation never happens; the error box is raised and
        // answered inside this same call.
        QVERIFY(!MainDialogTestAccess::preparePage(w, PageID::Camera));
        QVERIFY(box.answered());
        QCOMPARE(box.text, QString("Camera Error / Failed to initialize camera system"));
        QVERIFY(log.contains("[ERROR] MPP initialization failed: -1"));
        QVERIFY(!MainDialogTestAccess::mppPreview(w));
        QCOMPARE(w->currentPage(), PageID::InfoInput);
        // The failed initialisation leaves no channel open behind it.
        QCOMPARE(hostkit::openChannelCount(), 0);

        // The next press tries again.
        openCamera();
        // The second attempt succeeds, so the injected failure is not in effect for it.
        QVERIFY(MainDialogTestAccess::mppPreview(w));
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
    }

    void failedStartShowsAPreviewError()
    {
        // Initialisation succeeds here; only the delayed start of the channel fails, so the error
        // comes from the timer, and the test waits for the box.
        hostkit::injectFailure("AW_MPI_VO_StartChn", mppErrorCode(MppModuleVo, MppErrNotReady));
        BoxReader box;
        openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 20000);
        QCOMPARE(box.text, QString("Preview Error / Failed to start camera preview"));
        QCOMPARE(MainDialogTestAccess::previewRunning(w), 0);
        // A later start works.
        MainDialogTestAccess::startCameraPreview(w);
        QCOMPARE(MainDialogTestAccess::previewRunning(w), 1);
    }

    void quickTestOpensTheCamera()
    {
        // Clearing the history first makes the saved record the only row; it is cleared again at
        // the end so later tests start empty.
        HistoryManager::instance()->clearAll();
        QVERIFY(HistoryManager::instance()->saveRecord(makeRecord("Eve", "2015-03-04")));
        QVERIFY(MainDialogTestAccess::preparePage(w, PageID::History));
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
        HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
        // The list loads on the thread pool.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 20000);
        // Checking the first row selects the record that the quick-test button uses.
        model->setData(model->index(0, 0), true, Qt::CheckStateRole);
        LogCapture log;
        QTest::mouseClick(ui->buttonHistoryPhoto, Qt::LeftButton);
        QCOMPARE(w->currentPage(), PageID::Camera);
        QVERIFY(log.contains("[History] Quick test: Starting camera for \"Eve\""));
        // The camera page takes its name from the selected record, not from the info-input entry.
        QCOMPARE(ui->labelNameValue->text(), QString("Eve"));
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
        HistoryManager::instance()->clearAll();
    }

    void closingTheWindowReleasesTheCamera()
    {
        openCamera();
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 20000);
        QVERIFY(hostkit::openChannelCount() > 0);
        LogCapture log;
        // Destroying the fixture runs the window's destructor while the preview is still running;
        // that destructor must stop the preview and release every channel, frame and block.
        fixture->destroy();
        QVERIFY(log.contains("[Cleanup] Stopping MPP preview"));
        QCOMPARE(hostkit::openChannelCount(), 0);
        QCOMPARE(hostkit::heldFrameCount(), 0);
        QCOMPARE(hostkit::allocatedBlockCount(), 0);
    }

private:
    // From the result page the camera button opens the camera without the info-input checks.
    void openCamera()
    {
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
        QTest::mouseClick(ui->buttonCamera, Qt::LeftButton);
        // The page switch happens within the click itself, so it is checked without waiting.
        QCOMPARE(w->currentPage(), PageID::Camera);
    }

    // w and ui belong to the window the fixture creates; each test that rebuilds the window must
    // take both again from the fixture.
    std::unique_ptr<MainDialogFixture> fixture;
    MainDialog *w = nullptr;
    Ui::MainDialog *ui = nullptr;
};

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogCamera)
#include "tst_maindialog_camera.moc"
