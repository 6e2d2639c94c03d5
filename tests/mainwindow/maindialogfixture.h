#pragma once

// Shared by the tests of MainDialog.
//
// MainDialogFixture gives one test its own device tree (OCULANE_ROOT, see TempDeviceRoot), its
// own working directory holding its own "config.ini" (pre-write settings with setConfig() before
// create()), and a MainDialog built there. Everything is undone when the fixture goes out of scope:
// the window is deleted first, then the working directory and OCULANE_ROOT are restored.
//
//     MainDialogFixture f;
//     QVERIFY(f.isValid());
//     f.setConfig("power/auto_timeout_min", 5);
//     MainDialog *w = f.create();
//     QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::InfoInput);
//
// OCULANE_MAINDIALOG_TEST_MAIN(TestClass) is the test executable's main: it creates the Application
// object (so that language switching works), and a device tree that lives for the whole run, in
// which the process-wide HistoryManager keeps its file (HistoryManager::instance()->dataFile()).
// The per-test trees of the fixture are made on top of it.
//
// The window's sensor manager is stopped as soon as the window has started it (after the first frame)
// unless setLiveSensors(true): readings then come only from the test.
//
// A modal dialog that nobody answers fails the running test after a minute and is closed, instead of
// holding the test until CTest kills it (StrayModalGuard).
//
// The Bluetooth stand-ins get ample time before the printer service's watchdog kills them, so that
// a busy machine never sees the start-up bind fail; a test that wants the short product limits
// sets them again.
//
// The process-wide SystemManager remembers whether the screen is on; the fixture switches it on
// before the window is built, so every test starts with a lit screen.
//
// BoxCollector answers every message box with its one button while it lives and keeps what each
// said; unansweredBox() and answerBox() do the same for a test that polls on its own.

#include "application.h"
#include "bluetoothprinterservice.h"
#include "btprintermanager.h"
#include "historymanager.h"
#include "historypage.h"
#include "immutablefile.h"
#include "maindialog.h"
#include "modalanswerer.h"
#include "msgdialog.h"
#include "pagenavigator.h"
#include "printerpage.h"
#include "progressjob.h"
#include "screeningpage.h"
#include "sensormanager.h"
#include "systemmanager.h"
#include "tempdeviceroot.h"
#include "testrecord.h"
#include "ui_maindialog.h"
#include "uploaddlg.h"
#include "videorecorder.h"
#include "viewfinderoverlay.h"
#include "wifipage.h"
#include "wifiprinterservice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

// Reads and drives the private state of a MainDialog (MainDialog declares it a friend). Add an
// accessor here when a test needs one more.
class MainDialogTestAccess
{
public:
    static Ui::MainDialog *ui(MainDialog *w) { return w->ui; }
    static PageNavigator *navigator(MainDialog *w) { return w->navigator; }
    static AppConfig &config(MainDialog *w) { return w->config; }

    static QTimer *statusTimer(MainDialog *w) { return w->statusTimer; }
    static QTimer *screenOffTimer(MainDialog *w) { return w->screenOffTimer; }
    static QTimer *powerOffTimer(MainDialog *w) { return w->powerOffTimer; }
    static QWidget *dialogScrim(MainDialog *w) { return w->dialogScrim; }
    static int dialogScrimDepth(MainDialog *w) { return w->dialogScrimDepth; }
    static bool isMale(MainDialog *w) { return w->isMale; }
    static bool deferredWorkStarted(MainDialog *w) { return w->deferredWorkStarted; }

    static void armPowerTimers(MainDialog *w) { w->armPowerTimers(); }
    static bool hotCornerPressed(MainDialog *w) { return w->screeningPage->hotCornerPressed(); }
    static bool preparePage(MainDialog *w, PageID page) { return w->preparePage(page); }
    static void resetInfoInput(MainDialog *w) { w->resetInfoInput(); }
    static void applyRuntimeTexts(MainDialog *w) { w->applyRuntimeTexts(); }

    // Clock and battery.
    static void periodicUpdate(MainDialog *w) { w->onPeriodicUpdate(); }
    static void setLatestReadings(MainDialog *w, const SensorReadings &r) { w->latestReadings = r; }
    static void updateBatteryIndicator(MainDialog *w, const SensorReadings &r)
    {
        w->updateBatteryIndicator(r);
    }
    static int displayedBatteryLevel(MainDialog *w) { return w->displayedBatteryLevel; }
    static bool lowBatteryWarningArmed(MainDialog *w) { return w->lowBatteryWarningArmed; }
    static bool clockSynchronized(MainDialog *w) { return w->clockSynchronized; }

    // The screening road (ScreeningPage): camera page, sensors, overlay, automatic capture,
    // recording, upload, result page, ISP fields. The accessors take the window or the page on
    // its own.
    static ScreeningPage *screeningPage(MainDialog *w) { return w->screeningPage; }
    static SensorManager *sensorManager(MainDialog *w) { return w->sensorManager; }
    static ViewfinderOverlay *overlay(ScreeningPage *p) { return p->overlay; }
    static ViewfinderOverlay *overlay(MainDialog *w) { return overlay(w->screeningPage); }
    static QTimer *autoCaptureTimer(ScreeningPage *p) { return p->autoCaptureTimer; }
    static bool autoCaptureEnabled(ScreeningPage *p) { return p->autoCaptureEnabled; }
    static void setIrLampOn(ScreeningPage *p, bool on) { p->irLampOn = on; }
    static void setIrLampOn(MainDialog *w, bool on) { setIrLampOn(w->screeningPage, on); }
    // The last snapshot with the light source applied.
    static const SensorReadings &latestReadings(MainDialog *w) { return w->screeningPage->latestReadings(); }
    static void sensorReadingsUpdated(MainDialog *w, const SensorReadings &r)
    {
        w->onSensorReadingsUpdated(r);
    }
    static void focusAchieved(ScreeningPage *p, bool success) { p->onFocusAchieved(success); }
    // Opens the camera page the way a page button does, without the input checks.
    static void openCameraPage(MainDialog *w)
    {
        if (w->preparePage(PageID::Camera))
            w->navigator->navigateTo(PageID::Camera);
    }

    // History and user-detail pages.
    static HistoryPage *historyPage(MainDialog *w) { return w->historyPage; }
    static HistoryTableModel *historyModel(MainDialog *w) { return w->historyPage->historyModel; }
    static UserDetailTableModel *userDetailModel(MainDialog *w) { return w->historyPage->userDetailModel; }
    static bool historyAllSelected(MainDialog *w) { return w->historyPage->allSelected; }
    static void reloadHistoryKeepingChecks(MainDialog *w) { w->reloadHistoryKeepingChecks(); }
    static void historySearch(MainDialog *w) { w->onHistorySearchClicked(); }
    static bool historyListLoading(MainDialog *w) { return historyListLoading(w->historyPage); }
    // The page on its own (driven without a window).
    static HistoryTableModel *historyModel(HistoryPage *page) { return page->historyModel; }
    static UserDetailTableModel *userDetailModel(HistoryPage *page) { return page->userDetailModel; }
    static bool historyListLoading(HistoryPage *page) { return page->listLoadsRunning > 0; }

    // Camera page.
    static MPPVirVi2Vo *mppPreview(MainDialog *w) { return w->screeningPage->mppPreview; }
    static int previewRunning(ScreeningPage *p) { return p->previewRunning.load(); }
    static int previewRunning(MainDialog *w) { return previewRunning(w->screeningPage); }
    static QTimer *previewStartTimer(ScreeningPage *p) { return p->previewStartTimer; }
    static QWidget *videoLayer(MainDialog *w) { return w->screeningPage->videoLayer; }
    static void startCameraPreview(MainDialog *w) { w->screeningPage->startCameraPreview(); }
    static void stopCameraPreview(MainDialog *w) { w->screeningPage->stopCameraPreview(); }
    static VideoRecorder *recorder(ScreeningPage *p) { return p->recorder; }
    static int pendingTest(ScreeningPage *p) { return p->pendingTest.load(); }
    // The viewfinder picture of the capture in hand.
    static QString screenshotPath(ScreeningPage *p) { return p->screenshotPath; }
    static QString screenshotPath(MainDialog *w) { return screenshotPath(w->screeningPage); }
    static bool irLampOn(ScreeningPage *p) { return p->irLampOn; }

    // Wi-Fi page.
    static WiFiManager &wifiManager(MainDialog *w) { return w->wifiManager; }
    static WifiPage *wifiPage(MainDialog *w) { return w->wifiPage; }
    static bool isNetworkReady(MainDialog *w) { return w->isNetworkReady(); }
    static const WiFiNetworkList &wifiNetworks(MainDialog *w) { return w->wifiPage->wifiNetworks; }
    static QString pendingWifiSsid(MainDialog *w) { return w->wifiPage->pendingWifiSsid; }
    static QStandardItemModel *wifiModel(MainDialog *w) { return w->wifiPage->wifiModel; }
    static void setWifiPageTiming(MainDialog *w, int rescanDelayMs, int connectTimeoutMs)
    {
        w->wifiPage->rescanDelayMs = rescanDelayMs;
        w->wifiPage->connectTimeoutMs = connectTimeoutMs;
    }

    // E-mail actions.
    static int emailSending(MainDialog *w) { return w->emailSending.loadAcquire(); }
    static void setAutoMailDelayMs(MainDialog *w, int ms) { w->autoMailDelayMs = ms; }
    static void sendCurrentResultEmail(MainDialog *w, bool isAuto, const TestRecord &record)
    {
        w->sendCurrentResultEmail(isAuto, record);
    }

    // Software update.
    static FirmwareUpgrader *firmwareUpgrader(MainDialog *w) { return w->firmwareUpgrader; }
    // The update's job from the confirmed offer to its end, as the offer's "Yes" starts it.
    static ProgressJob *updateJob(MainDialog *w) { return w->updateJob; }
    static void startUpdateJob(MainDialog *w) { w->startUpdateJob(); }
    static MsgDialog *updateCheckingBox(MainDialog *w) { return w->updateCheckingBox; }
    static bool updateCheckInProgress(MainDialog *w) { return w->updateCheckInProgress; }
    static QString offeredVersion(MainDialog *w) { return w->offeredVersion; }
    static void setUpdateCheckDelayMs(MainDialog *w, int ms) { w->updateCheckDelayMs = ms; }
    static void downloadProgress(MainDialog *w, qint64 received, qint64 total, int percent)
    {
        w->onDownloadProgress(received, total, percent);
    }
    static void upgradeError(MainDialog *w, FirmwareUpgrader::ErrorCode code, const QString &message)
    {
        w->onUpgradeError(code, message);
    }

    // Printer page and printing.
    static BluetoothPrinterService *btPrinterService(MainDialog *w) { return w->btPrinterService; }
    static BtLinkWarmer *btLinkWarmer(MainDialog *w) { return w->btLinkWarmer; }
    static PrinterPage *printerPage(MainDialog *w) { return w->printerPage; }
    static qint64 &lastBtScanFinishedMs(MainDialog *w) { return w->printerPage->lastBtScanFinishedMs; }
    static void updatePrinterPage(MainDialog *w) { w->updatePrinterPage(); }
    static void printTestPage(MainDialog *w) { w->onPrintTestPageClicked(); }
    // The cloud printer client each print makes from now on.
    static void setCloudPrinter(MainDialog *w, std::function<WiFiPrinterService *(QObject *)> make)
    {
        w->printerPage->services.cloudPrinter = std::move(make);
    }
    // The page on its own (driven without a window).
    static void setScanDurationMs(PrinterPage *page, int ms) { page->scanDurationMs = ms; }
    static QList<BtDevice> lastBtDevices(PrinterPage *page)
    {
        QMutexLocker lock(&page->btDevicesMutex);
        return page->lastBtDevices;
    }

    // Upload and result page.
    static void uploadFinished(ScreeningPage *p, const VisionScreeningUploader::VisionResult &r)
    {
        p->onScreeningUploadFinished(r);
    }
    static void uploadFinished(MainDialog *w, const VisionScreeningUploader::VisionResult &r)
    {
        uploadFinished(w->screeningPage, r);
    }
    // The progress box of the job that runs now (the upload, a print, the update) while it is up
    // or set aside under its question; null when there is none.
    static UploadDlg *uploadDlg(MainDialog *w)
    {
        UploadDlg *open = nullptr;
        for (ProgressJob *job : w->findChildren<ProgressJob *>())
            if (job->isRunning() && job->box() && job->box()->isOpen())
                open = job->box();
        return open;
    }
    // A touch on that box as its job takes it: the job asks its question, from inside this call.
    static void uploadDlgCancelRequested(MainDialog *w)
    {
        for (ProgressJob *job : w->findChildren<ProgressJob *>())
            if (job->isRunning() && job->box() && job->box()->isVisible())
                emit job->cancelRequested();
    }
    static void regionSelected(MainDialog *w, int region) { w->onRegionSelected(region); }

    // ISP tuning controls.
    static void toggleIspDebugControls(MainDialog *w) { w->screeningPage->toggleIspDebugControls(); }
    static bool ispControlsVisible(MainDialog *w) { return w->screeningPage->ispControlsVisible; }
    static bool applyIsp(MainDialog *w, int exp, int gain)
    {
        return w->screeningPage->applyIspExposureGain(exp, gain);
    }
    static bool readIsp(MainDialog *w, int &exp, int &gain)
    {
        return w->screeningPage->readIspExposureGain(exp, gain);
    }
};

class MainDialogFixture
{
public:
    MainDialogFixture()
        : previousDir(QDir::currentPath())
    {
        if (!root.isValid() || !work.isValid())
            return;
        valid = QDir::setCurrent(work.path());
        SystemManager::instance().screenOn();
    }

    ~MainDialogFixture()
    {
        destroy();
        QDir::setCurrent(previousDir);
    }

    MainDialogFixture(const MainDialogFixture &) = delete;
    MainDialogFixture &operator=(const MainDialogFixture &) = delete;

    bool isValid() const { return valid; }
    TempDeviceRoot &deviceRoot() { return root; }
    QString workDir() const { return work.path(); }
    QString configPath() const { return work.path() + QStringLiteral("/config.ini"); }

    // Writes "group/key" = value into this test's config.ini (before create(), or to be read back
    // by a later window).
    void setConfig(const QString &key, const QVariant &value)
    {
        QSettings settings(configPath(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    // "group/key" as config.ini holds it now.
    QVariant savedConfig(const QString &key) const
    {
        QSettings settings(configPath(), QSettings::IniFormat);
        return settings.value(key);
    }

    // The window's sensor manager keeps running after create() (off by default: the readings of
    // the device tree would otherwise arrive in the middle of a test that sets them itself).
    void setLiveSensors(bool live) { liveSensors = live; }

    // Builds the window in the working directory (once) and, unless told otherwise, shows it.
    MainDialog *create(bool show = true)
    {
        if (!window) {
            window = std::make_unique<MainDialog>();
            BtPrinterManager::Timing bluetooth;
            bluetooth.pairKillMs = 30000;
            bluetooth.rfcommKillMs = 30000;
            MainDialogTestAccess::btPrinterService(window.get())->manager()->setTiming(bluetooth);
            if (show) {
                window->show();
                if (!QTest::qWaitForWindowExposed(window.get()))
                    qWarning("MainDialogFixture: the window was not exposed");
            }
            // The sensors, the updater and the printer's start-up scan follow the first frame.
            if (!QTest::qWaitFor([this] { return MainDialogTestAccess::deferredWorkStarted(window.get()); },
                                 30000))
                qWarning("MainDialogFixture: the deferred start-up work did not start");
            if (!liveSensors && MainDialogTestAccess::sensorManager(window.get()))
                MainDialogTestAccess::sensorManager(window.get())->stop();
        }
        return window.get();
    }

    MainDialog *dialog() const { return window.get(); }
    Ui::MainDialog *ui() const { return window ? MainDialogTestAccess::ui(window.get()) : nullptr; }

    void destroy() { window.reset(); }

private:
    QString previousDir;
    TempDeviceRoot root;
    QTemporaryDir work;
    bool valid = false;
    bool liveSensors = false;
    StrayModalGuard strayModals;
    std::unique_ptr<MainDialog> window;
};

// The message box that is up now and not yet answered by answerBox(), or null. MainDialog opens
// its boxes on the stack one after another, so a box can come where the one just closed was: an
// answered box is marked, not remembered by its address.
inline MsgDialog *unansweredBox()
{
    auto *box = qobject_cast<MsgDialog *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answeredByTest").toBool())
        return nullptr;
    return box;
}

// The message boxes on the screen now, answered or not.
inline QList<MsgDialog *> boxesOnScreen()
{
    QList<MsgDialog *> boxes;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<MsgDialog *>(top); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Presses the box's one button ("buttonMiddle1") and marks it answered.
inline void answerBox(MsgDialog *box)
{
    box->setProperty("answeredByTest", true);
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
}

// Answers every message box with its one button while it lives, in whatever order they come,
// keeping what read() makes of each.
class BoxCollector
{
public:
    QStringList texts;

    explicit BoxCollector(std::function<QString(MsgDialog *)> read)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, read] {
            if (MsgDialog *box = unansweredBox()) {
                texts << read(box);
                answerBox(box);
            }
        });
        timer.start();
    }

private:
    QTimer timer;
};

// One fixture (and window) for all rows of one data-driven test function whose rows bring the
// window back to where they start. The test class calls dropUnlessCurrent() in init(),
// dropAfterFailure() in cleanup() and drop() in cleanupTestCase(), so no other test sees it.
class RowFixture
{
public:
    MainDialogFixture &get()
    {
        const QByteArray function = QTest::currentTestFunction();
        if (!fixture || function != forFunction) {
            drop();
            fixture = std::make_unique<MainDialogFixture>();
            forFunction = function;
        }
        return *fixture;
    }
    void dropUnlessCurrent()
    {
        if (QByteArray(QTest::currentTestFunction()) != forFunction)
            drop();
    }
    void dropAfterFailure()
    {
        if (QTest::currentTestFailed())
            drop();
    }
    void drop()
    {
        fixture.reset();
        forFunction.clear();
    }

private:
    std::unique_ptr<MainDialogFixture> fixture;
    QByteArray forFunction;
};

// main() of a MainDialog test executable.
#define OCULANE_MAINDIALOG_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        Application app(argc, argv);                                                                         \
        qRegisterMetaType<TestRecord>("TestRecord");                                                         \
        qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");                                           \
        TempDeviceRoot processRoot;                                                                          \
        if (!processRoot.isValid())                                                                          \
            return 1;                                                                                        \
        /* The screening uploader's own settings store stays in the run's tree. */                           \
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, processRoot.root() + "/xdg");      \
        HistoryManager::instance();                                                                          \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int failed = QTest::qExec(&test, argc, argv);                                                  \
        /* The program's own end: what waits for aboutToQuit (the mail thread, the cloud printer's           \
           network objects) goes before main returns and the libraries clean up. */                          \
        QTimer::singleShot(0, &app, &QCoreApplication::quit);                                                \
        app.exec();                                                                                          \
        return failed;                                                                                       \
    }
