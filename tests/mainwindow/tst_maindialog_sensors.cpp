// The main window's side of the sensors: the camera page read-outs, the light-source rule, the
// overlay feed, the calibration and the battery icon, also driven end to end by the device
// simulator (sim/device-sim) through the stand-ins of the device tree. (The automatic capture is
// tested on the screening page itself, tst_screeningpage.)
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "processend.h"
#include "sensorstandins.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

namespace {

// Exact style sheet that a read-out and its caption must carry when the row expects the reading to
// be good. It is compared as a whole string, so any change to colour, font, spacing or order in
// the window's style sheet fails the comparisons.
const QString cyan
    = QStringLiteral("QLabel { color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12); }");
// Exact style sheet expected when a reading is out of range, has no valid value or shows "--". It
// differs from cyan only in the text colour.
const QString red
    = QStringLiteral("QLabel { color: rgb(204, 0, 0); font: 30px; background-color: rgb(12, 12, 12); }");

// Every row starts from a reading that is valid and in range, then changes one field. Distance
// 1000 mm shows "100", pitch 1.0 shows "1°" and lux 200 shows "200", all cyan. The battery fields
// keep their defaults.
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

// Compares decoded images rather than pixmaps, because a pixmap freshly loaded from the resource
// never shares the label's cache key. The isNull check keeps a label without a picture from
// matching a resource path that loads nothing.
bool samePixmap(const QLabel *label, const QString &resource)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QPixmap(resource).toImage();
}

// Runs sim/device-sim on a device tree (Debian's python3) and ends it with the test.
class DeviceSim
{
public:
    // initialState is set before the simulator starts, so it never sees the defaults first.
    DeviceSim(const QString &root, const QStringList &runArguments, const QStringList &initialState = {})
        : m_root(root)
    {
        // The set command runs to completion before the run process starts. started() then reports
        // false when that set failed, without waiting on the process.
        m_initialSet = initialState.isEmpty() || set(initialState);
        // The simulator's output goes straight to the test's own output, so nothing builds up
        // unread in this QProcess.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The command line is the script, then --root and the tree, then run, then the caller's
        // arguments, for example --rate 50.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList { script(), QStringLiteral("--root"), root, QStringLiteral("run") }
                            + runArguments);
    }
    // Runs whenever a test function returns, including the early return of a failed QVERIFY, so
    // the simulator is always ended, with a 20 s limit.
    ~DeviceSim() { endProcess(m_process, 20000); }
    bool started() { return m_initialSet && m_process.waitForStarted(20000); }

    // Writes values into the same tree through a separate "set" run of the script. It returns true
    // only if that run finishes within 20 s with exit code 0; the running simulator then picks the
    // values up on its own schedule.
    bool set(const QStringList &values) const
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList { script(), QStringLiteral("--root"), m_root, QStringLiteral("set") } + values);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

private:
    // The script is taken from the source tree, not from the temporary device root it acts on.
    static QString script() { return TempDeviceRoot::sourceDir() + QStringLiteral("/sim/device-sim"); }
    QString m_root;
    bool m_initialSet = false;
    QProcess m_process;
};

} // namespace

class TestMainDialogSensors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void readouts_data();
    void readouts();
    void readoutsOnlyOnTheCameraPage();
    void repeatedReadingsTouchNothing();
    void lightSourceRule_data();
    void lightSourceRule();
    void overlayFeed_data();
    void overlayFeed();
    void calibrationReachesTheSensors();
    void focusFollowsTheSimulator();
    void batteryFollowsTheSimulatedDischarge();

private:
    // Created fresh in init and destroyed in cleanup, so each test function gets its own window
    // and device root.
    std::unique_ptr<MainDialogFixture> fixture;
};

// Both checks must pass before each test: a valid fixture, and the entries createSensorStandIns
// writes under that fixture's device root.
void TestMainDialogSensors::init()
{
    fixture = std::make_unique<MainDialogFixture>();
    QVERIFY(fixture->isValid());
    QVERIFY(createSensorStandIns(fixture->deviceRoot()));
}

void TestMainDialogSensors::cleanup()
{
    // Destroys the window and its device root, so no readings, config or simulator files carry
    // over into the next test.
    fixture.reset();
}

// Rows hold the readings, the configured light source, the camera brightness (-1 for no frame),
// the lamp state, and for each read-out the expected text and whether it should be cyan.
void TestMainDialogSensors::readouts_data()
{
    QTest::addColumn<SensorReadings>("readings");
    QTest::addColumn<int>("lightSource");
    QTest::addColumn<int>("cameraBrightness");
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<bool>("distanceGood");
    QTest::addColumn<QString>("pitch");
    QTest::addColumn<bool>("pitchGood");
    QTest::addColumn<QString>("light");
    QTest::addColumn<bool>("lightGood");

    // Kept as int because the column is int; QFETCH must get the same type as the column.
    const int als = LightSourceForceAls;
    const int camera = LightSourceForceCamera;
    SensorReadings r = inPosition();
    // The distance is shown in centimetres, rounded, and judged in millimetres. 949 shows "95" yet
    // is red, 950 and 1050 are cyan, and 1051 shows "105" and is red.
    r.distanceMm = 949;
    QTest::newRow("949 mm") << r << als << -1 << false << "95" << false << "1°" << true << "200" << true;
    r.distanceMm = 950;
    QTest::newRow("950 mm") << r << als << -1 << false << "95" << true << "1°" << true << "200" << true;
    r.distanceMm = 1050;
    QTest::newRow("1050 mm") << r << als << -1 << false << "105" << true << "1°" << true << "200" << true;
    r.distanceMm = 1051;
    QTest::newRow("1051 mm") << r << als << -1 << false << "105" << false << "1°" << true << "200" << true;

    r = inPosition();
    // The colour follows the raw pitch, not the shown text: 5.4 shows "5°" and is red, while -4.5
    // shows "-4°" and stays cyan.
    r.pitch = 5.4;
    QTest::newRow("pitch 5.4") << r << als << -1 << false << "100" << true << "5°" << false << "200" << true;
    r.pitch = -4.5;
    QTest::newRow("pitch -4.5") << r << als << -1 << false << "100" << true << "-4°" << true << "200" << true;

    r = inPosition();
    // 1000 lux is still good and 1000.5 is not; the next row shows the lamp being on makes the
    // same 1000.5 cyan.
    r.lux = 1000.0;
    QTest::newRow("lux 1000") << r << als << -1 << false << "100" << true << "1°" << true << "1000" << true;
    r.lux = 1000.5;
    QTest::newRow("lux 1000.5") << r << als << -1 << false << "100" << true << "1°" << true << "1000.5"
                                << false;
    QTest::newRow("lux 1000.5, lamp on")
        << r << als << -1 << true << "100" << true << "1°" << true << "1000.5" << true;
    // With the camera forced, the light read-out shows the camera brightness and ignores the 200
    // lux: 19 is cyan, 20 is red, and -1 gives "--".
    QTest::newRow("camera 19") << inPosition() << camera << 19 << false << "100" << true << "1°" << true
                               << "19" << true;
    QTest::newRow("camera 20") << inPosition() << camera << 20 << false << "100" << true << "1°" << true
                               << "20" << false;
    QTest::newRow("camera without a frame")
        << inPosition() << camera << -1 << false << "100" << true << "1°" << true << "--" << false;

    // A default-constructed reading shows "--" in all three read-outs, each in red.
    r = SensorReadings();
    QTest::newRow("nothing valid") << r << als << -1 << false << "--" << false << "--" << false << "--"
                                   << false;
}

void TestMainDialogSensors::readouts()
{
    QFETCH(SensorReadings, readings);
    QFETCH(int, lightSource);
    QFETCH(int, cameraBrightness);
    QFETCH(bool, lamp);
    QFETCH(QString, distance);
    QFETCH(bool, distanceGood);
    QFETCH(QString, pitch);
    QFETCH(bool, pitchGood);
    QFETCH(QString, light);
    QFETCH(bool, lightGood);

    // The config is written before create so the window reads it at start-up. The QCOMPARE after
    // create confirms that the string round-trips to the same source.
    fixture->setConfig(QStringLiteral("global/ambient_light_source"),
                       AppConfig::ambientLightSourceToString(lightSource));
    MainDialog *w = fixture->create();
    QCOMPARE(MainDialogTestAccess::config(w).ambientLightSource, lightSource);
    // The lambda captures the row's value, so every brightness query during the update returns
    // that fixed number.
    MainDialogTestAccess::screeningPage(w)->setCameraBrightnessSource(
        [cameraBrightness] { return cameraBrightness; });
    // The read-outs only change on the camera page (see readoutsOnlyOnTheCameraPage), and the lamp
    // must be set before the update that is judged by it.
    MainDialogTestAccess::openCameraPage(w);
    MainDialogTestAccess::setIrLampOn(w, lamp);
    // The labels are checked straight after this call with no event processing, so they must be
    // set synchronously inside it.
    MainDialogTestAccess::sensorReadingsUpdated(w, readings);

    Ui::MainDialog *ui = fixture->ui();
    QCOMPARE(ui->labelDistanceValue->text(), distance);
    QCOMPARE(ui->labelDistanceValue->styleSheet(), distanceGood ? cyan : red);
    // The caption takes the same colour as its value, so both labels are checked.
    QCOMPARE(ui->labelDistance->styleSheet(), distanceGood ? cyan : red);
    QCOMPARE(ui->labelPitchValue->text(), pitch);
    QCOMPARE(ui->labelPitchValue->styleSheet(), pitchGood ? cyan : red);
    QCOMPARE(ui->labelPitch->styleSheet(), pitchGood ? cyan : red);
    QCOMPARE(ui->labelBrightnessValue->text(), light);
    QCOMPARE(ui->labelBrightnessValue->styleSheet(), lightGood ? cyan : red);
    QCOMPARE(ui->labelBrightness->styleSheet(), lightGood ? cyan : red);
}

void TestMainDialogSensors::readoutsOnlyOnTheCameraPage()
{
    MainDialog *w = fixture->create();
    Ui::MainDialog *ui = fixture->ui();
    // Taken before the update to prove the update leaves this label alone off the camera page.
    const QString before = ui->labelDistanceValue->text();
    SensorReadings r = inPosition();
    r.batteryValid = true;
    r.batteryPercent = 45;
    r.batteryStatus = QStringLiteral("Discharging");
    MainDialogTestAccess::sensorReadingsUpdated(w, r);
    // The battery follows on every page; the camera read-outs and the overlay stay as they were.
    QCOMPARE(MainDialogTestAccess::displayedBatteryLevel(w), 2);
    QVERIFY(samePixmap(ui->labelBattery, QStringLiteral(":/png/history/battery4@2x.png")));
    QCOMPARE(ui->labelDistanceValue->text(), before);
    QCOMPARE(MainDialogTestAccess::overlay(w)->state(), ViewfinderOverlay::Standby);
    // The readings are still stored even though the read-outs were not updated.
    QCOMPARE(MainDialogTestAccess::latestReadings(w).distanceMm, 1000);
}

// Counts style changes and repaint requests of the widgets it watches.
class ChangeCounter : public QObject
{
public:
    // Counts all three kinds of event and returns false, so each event still reaches its label.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::UpdateRequest
            || event->type() == QEvent::Paint)
            ++changes;
        return false;
    }
    int changes = 0;
};

// A run of readings that would look the same on screen must not restyle or repaint any watched
// label or replace the battery pixmap. One visible change must then apply at once.
void TestMainDialogSensors::repeatedReadingsTouchNothing()
{
    MainDialog *w = fixture->create();
    // The camera page without its preview: the video layer's frames would repaint the labels above it.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
    Ui::MainDialog *ui = fixture->ui();
    SensorReadings r = inPosition();
    r.batteryValid = true;
    r.batteryPercent = 64;
    r.batteryStatus = QStringLiteral("Discharging");
    MainDialogTestAccess::sensorReadingsUpdated(w, r);
    // Everything that the first readings changed is painted now, before the counting starts.
    QCoreApplication::sendPostedEvents();
    // repaint paints synchronously, so the paints caused by the first readings happen before the
    // filter is installed.
    w->repaint();

    ChangeCounter counter;
    // labelLineDOF is watched as well, so a guide line moved to the same place again would also
    // count.
    const QList<QWidget *> watched { ui->labelDistanceValue, ui->labelDistance,        ui->labelPitchValue,
                                     ui->labelPitch,         ui->labelBrightnessValue, ui->labelBrightness,
                                     ui->labelBattery,       ui->labelLineDOF };
    for (QWidget *widget : watched)
        widget->installEventFilter(&counter);
    // The cache key changes when a new pixmap is set, even one with the same picture, so an equal
    // key means the pixmap was never replaced.
    const qint64 battery = ui->labelBattery->pixmap(Qt::ReturnByValue).cacheKey();
    // The same picture a hundred times over: no label is set again.
    for (int i = 0; i < 100; ++i) {
        // 1000 to 1003 mm all show "100" and stay inside 950..1050, so both the text and the
        // colour are unchanged.
        r.distanceMm = 1000 + (i % 4); // still "100"
        MainDialogTestAccess::sensorReadingsUpdated(w, r);
    }
    // A label set again would be painted by the pending update.
    QCoreApplication::sendPostedEvents();
    // Delivers any posted UpdateRequest and the paints it would cause, so a label touched in the
    // loop would raise the counter.
    QCoreApplication::processEvents();
    QCOMPARE(counter.changes, 0);
    QCOMPARE(ui->labelBattery->pixmap(Qt::ReturnByValue).cacheKey(), battery);

    // A change that shows is applied at once.
    r.distanceMm = 1100;
    MainDialogTestAccess::sensorReadingsUpdated(w, r);
    QCOMPARE(ui->labelDistanceValue->text(), QStringLiteral("110"));
    QCOMPARE(ui->labelDistanceValue->styleSheet(), red);
    // A non-zero count here also shows the filter sees these events, so the earlier zero is
    // meaningful.
    QVERIFY(counter.changes > 0);
}

// The columns are the configured source, the ALS validity and lux, whether a brightness source is
// installed and what it returns, and the stored result: camera chosen, light valid, and the stored
// camera brightness.
void TestMainDialogSensors::lightSourceRule_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("alsValid");
    QTest::addColumn<double>("lux");
    QTest::addColumn<bool>("withCamera");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<bool>("fromCamera");
    QTest::addColumn<bool>("lightValid");
    QTest::addColumn<int>("cameraBrightness");

    const int autoSource = LightSourceAuto;
    // In auto mode 1.5 lux keeps the ALS but 1.0 lux switches to the camera, so the ALS is kept
    // only above 1.0 lux.
    QTest::newRow("auto, 1.5 lux keeps the ALS")
        << autoSource << true << 1.5 << true << 7 << false << true << -1;
    QTest::newRow("auto, 1.0 lux takes the camera")
        << autoSource << true << 1.0 << true << 7 << true << true << 7;
    QTest::newRow("auto, no ALS takes the camera")
        << autoSource << false << 0.0 << true << 7 << true << true << 7;
    // Without an installed source the camera is still chosen, but the light is invalid and the
    // stored brightness is -1.
    QTest::newRow("auto, no camera pipeline")
        << autoSource << false << 0.0 << false << 0 << true << false << -1;
    // The source returning -1 counts as no frame: the camera is chosen but nothing valid is
    // measured.
    QTest::newRow("auto, no frame measured yet")
        << autoSource << true << 0.5 << true << -1 << true << false << -1;
    QTest::newRow("force ALS, invalid")
        << int(LightSourceForceAls) << false << 0.0 << true << 7 << false << false << -1;
    // A forced source wins over the rule: 500 lux from the ALS is ignored and the camera's 30 is
    // stored.
    QTest::newRow("force camera, bright ALS")
        << int(LightSourceForceCamera) << true << 500.0 << true << 30 << true << true << 30;
}

void TestMainDialogSensors::lightSourceRule()
{
    QFETCH(int, source);
    QFETCH(bool, alsValid);
    QFETCH(double, lux);
    QFETCH(bool, withCamera);
    QFETCH(int, brightness);
    QFETCH(bool, fromCamera);
    QFETCH(bool, lightValid);
    QFETCH(int, cameraBrightness);

    fixture->setConfig(QStringLiteral("global/ambient_light_source"),
                       AppConfig::ambientLightSourceToString(source));
    // The camera page is never opened; only the readings stored after the update are checked.
    MainDialog *w = fixture->create(false);
    if (withCamera)
        MainDialogTestAccess::screeningPage(w)->setCameraBrightnessSource(
            [brightness] { return brightness; });
    SensorReadings r;
    r.lightValid = alsValid;
    r.lux = lux;
    MainDialogTestAccess::sensorReadingsUpdated(w, r);
    const SensorReadings &stored = MainDialogTestAccess::latestReadings(w);
    QCOMPARE(stored.brightnessFromCamera, fromCamera);
    QCOMPARE(stored.lightValid, lightValid);
    QCOMPARE(stored.cameraBrightness, cameraBrightness);
    // The lux passes through unchanged in every row, even when the brightness comes from the
    // camera.
    QCOMPARE(stored.lux, lux);
}

// Rows hold the readings, the camera brightness, the lamp state, the expected overlay state and
// the expected guide-line y, where -1 means the guide must keep its position from before the
// update.
void TestMainDialogSensors::overlayFeed_data()
{
    QTest::addColumn<SensorReadings>("readings");
    QTest::addColumn<int>("cameraBrightness");
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("guideY");

    const int standby = ViewfinderOverlay::Standby;
    const int focused = ViewfinderOverlay::Focused;
    SensorReadings r = inPosition();
    QTest::newRow("in position") << r << -1 << false << focused << 195;
    r.lux = 5000.0;
    QTest::newRow("too bright") << r << -1 << false << standby << 195;
    // The lamp overrides too much light, both here and with no light reading at all.
    QTest::newRow("too bright, lamp on") << r << -1 << true << focused << 195;
    r = inPosition();
    r.lightValid = false;
    // Without the ALS the camera decides: brightness 10 still allows Focused, 40 does not, and no
    // frame gives Standby.
    QTest::newRow("no light reading, dark camera") << r << 10 << false << focused << 195;
    QTest::newRow("no light reading, bright camera") << r << 40 << false << standby << 195;
    QTest::newRow("no light reading at all") << r << -1 << false << standby << 195;
    QTest::newRow("no light reading, lamp on") << r << -1 << true << focused << 195;
    r = inPosition();
    r.tiltValid = false;
    // Without tilt the overlay state stays Standby and the guide line keeps its old y.
    QTest::newRow("no tilt: the overlay is left alone") << r << -1 << false << standby << -1;
    r = inPosition();
    r.distanceValid = false;
    r.pitch = -4.0;
    // The guide moves with the pitch alone: -4.0 puts it at 220 against 195 for pitch 1.0, while
    // the state stays Standby without a distance.
    QTest::newRow("no distance: only the guide moves") << r << -1 << false << standby << 220;
}

void TestMainDialogSensors::overlayFeed()
{
    QFETCH(SensorReadings, readings);
    QFETCH(int, cameraBrightness);
    QFETCH(bool, lamp);
    QFETCH(int, state);
    QFETCH(int, guideY);

    MainDialog *w = fixture->create();
    MainDialogTestAccess::screeningPage(w)->setCameraBrightnessSource(
        [cameraBrightness] { return cameraBrightness; });
    MainDialogTestAccess::openCameraPage(w);
    MainDialogTestAccess::setIrLampOn(w, lamp);
    Ui::MainDialog *ui = fixture->ui();
    // Read before the update, for the rows that expect the guide line not to move.
    const int y = ui->labelLineDOF->y();
    MainDialogTestAccess::sensorReadingsUpdated(w, readings);
    QCOMPARE(int(MainDialogTestAccess::overlay(w)->state()), state);
    QCOMPARE(ui->labelLineDOF->y(), guideY < 0 ? y : guideY);
    // labelLineC1_2 is shown exactly when the overlay is Focused.
    QCOMPARE(ui->labelLineC1_2->isVisible(), state == ViewfinderOverlay::Focused);
}

void TestMainDialogSensors::calibrationReachesTheSensors()
{
    // Both offsets are stored before create, so they reach the sensors during start-up and appear
    // in the first log line.
    fixture->setConfig(QStringLiteral("sensor/pitch"), 4);
    fixture->setConfig(QStringLiteral("sensor/distance"), -3);
    LogCapture log;
    MainDialog *w = fixture->create();
    QVERIFY(log.contains(
        QStringLiteral("SensorManager: Calibration updated: pitch offset = 4 deg, distance offset = -3 cm")));
    Ui::MainDialog *ui = fixture->ui();

    log.clear();
    QTest::mouseClick(ui->buttonParamPitchPlus, Qt::LeftButton);
    QTest::mouseClick(ui->buttonParamDistanceSub, Qt::LeftButton);
    // Each click sends the complete calibration once, stepping its own value by one: pitch 4 to 5,
    // distance -3 to -4.
    QCOMPARE(log.count(QStringLiteral("SensorManager: Calibration updated:")), 2);
    QVERIFY(log.contains(
        QStringLiteral("SensorManager: Calibration updated: pitch offset = 5 deg, distance offset = -4 cm")));

    // After a factory reset the readings follow the calibration the Param page shows: none.
    log.clear();
    // It must exist before the click that opens the confirmation, so it can press buttonLeft1 on
    // that dialog.
    ModalAnswerer yes(ModalAnswerer::clickButton(QStringLiteral("buttonLeft1")));
    QTest::mouseClick(ui->buttonFactory, Qt::LeftButton);
    QVERIFY(yes.answered());
    QVERIFY(log.contains(
        QStringLiteral("SensorManager: Calibration updated: pitch offset = 0 deg, distance offset = 0 cm")));
    // The stored config is reset to zero as well as the offsets sent to the sensors.
    QCOMPARE(MainDialogTestAccess::config(w).sensorPitch, 0);
}

void TestMainDialogSensors::focusFollowsTheSimulator()
{
    // The simulator runs on the fixture's device root; live sensors are only switched on after it
    // has started.
    DeviceSim sim(fixture->deviceRoot().root(), { QStringLiteral("--rate"), QStringLiteral("50") });
    QVERIFY(sim.started());
    fixture->setLiveSensors(true);
    MainDialog *w = fixture->create();
    MainDialogTestAccess::openCameraPage(w);
    Ui::MainDialog *ui = fixture->ui();
    ViewfinderOverlay *overlay = MainDialogTestAccess::overlay(w);

    // Held level at a metre: the IMU, the time-of-flight chip and the light sensor agree on focus.
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ViewfinderOverlay::Focused, 30000);
    QCOMPARE(ui->labelDistanceValue->text(), QStringLiteral("100"));
    QCOMPARE(ui->labelPitchValue->text(), QStringLiteral("0°"));
    QCOMPARE(ui->labelBrightnessValue->text(), QStringLiteral("150"));

    // 1300 mm is out of range: the read-out becomes "130" in red and focus is lost.
    QVERIFY(sim.set({ QStringLiteral("distance=1300") }));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ViewfinderOverlay::Standby, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(ui->labelDistanceValue->text(), QStringLiteral("130"), 30000);
    QCOMPARE(ui->labelDistanceValue->styleSheet(), red);

    QVERIFY(sim.set({ QStringLiteral("distance=1000"), QStringLiteral("pitch=12") }));
    QTRY_COMPARE_WITH_TIMEOUT(ui->labelPitchValue->text(), QStringLiteral("12°"), 30000);
    // A plain compare works here, because the reading that showed 12° has already set the overlay.
    QCOMPARE(overlay->state(), ViewfinderOverlay::Standby);

    QVERIFY(sim.set({ QStringLiteral("pitch=0") }));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->state(), ViewfinderOverlay::Focused, 30000);
}

void TestMainDialogSensors::batteryFollowsTheSimulatedDischarge()
{
    // The window first shows 65 % from the file; the simulator starts discharging from there.
    QVERIFY(fixture->deviceRoot().write(QStringLiteral("/sys/class/power_supply/battery/capacity"), "65\n"));
    fixture->setLiveSensors(true);
    MainDialog *w = fixture->create();
    Ui::MainDialog *ui = fixture->ui();
    QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::displayedBatteryLevel(w), 3, 30000);
    DeviceSim sim(fixture->deviceRoot().root(),
                  { QStringLiteral("--discharge-seconds"), QStringLiteral("0.15"),
                    QStringLiteral("--discharge-to"), QStringLiteral("25"), QStringLiteral("--rate"),
                    QStringLiteral("50") },
                  { QStringLiteral("battery=65") });
    QVERIFY(sim.started());

    QList<int> levels;
    // The lambda runs on every poll and records each change of the displayed level, until level 1
    // is reached or 30 s pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Polls with no valid battery reading yet are skipped, so they neither record a level
            // nor end the wait.
            if (!MainDialogTestAccess::latestReadings(w).batteryValid)
                return false;
            const int level = MainDialogTestAccess::displayedBatteryLevel(w);
            // Only changes are appended, so the strict decrease checked below means no level was
            // ever shown twice or shown again later.
            if (levels.isEmpty() || levels.last() != level)
                levels.append(level);
            return level == 1;
        }(),
        30000);
    // Down through every level, never up.
    for (int i = 1; i < levels.size(); ++i)
        QVERIFY2(levels.at(i) < levels.at(i - 1), qPrintable(QString::number(levels.at(i))));
    // From 65 % (level 3) through 2 down to 1.
    QVERIFY2(levels.first() == 3 && levels.contains(2), qPrintable(QString::number(levels.first())));
    QVERIFY(samePixmap(ui->labelBattery, QStringLiteral(":/png/history/battery2@2x.png")));
    QVERIFY(MainDialogTestAccess::latestReadings(w).batteryValid);
    QCOMPARE(MainDialogTestAccess::latestReadings(w).batteryStatus, QStringLiteral("Discharging"));
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogSensors)
#include "tst_maindialog_sensors.moc"
