#pragma once

#include "appconfig.h"
#include "firmwareupgrader.h"
#include "infoinputcheck.h"
#include "pageid.h"
#include "sensorreadings.h"
#include "testrecord.h"
#include "visionscreeninguploader.h"
#include "wifimanager.h"

#include <QAtomicInt>
#include <QDialog>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>

class BluetoothPrinterService;
class BtLinkWarmer;
class HistoryPage;
class MPPVirVi2Vo;
class MsgDialog;
class QDate;
class PageNavigator;
class PrinterPage;
class QKeyEvent;
class SensorManager;
class ViewfinderOverlay;
class QModelIndex;
class QPushButton;
class QTimer;
class UploadDlg;
class VideoRecorder;
class WifiPage;
namespace Ui {
class MainDialog;
}

// The texts of the screening result shown on the result page, as the printing actions read them.
struct ScreeningResultTexts
{
    bool present = false; // false until a result has been shown
    bool pass = false; // the pass/refer verdict of the result
    QString rightSphere;
    QString rightCylinder;
    QString rightAxis;
    QString leftSphere;
    QString leftCylinder;
    QString leftAxis;
    QString ipd;
};

// The device's one full-screen window: all pages, their navigation, the application-wide event
// filter and the idle timers. The work of each group of pages lives in its own source file:
//   maindialog.cpp            construction, wiring, destruction
//   maindialog_pages.cpp      page preparation, info-input page, page buttons
//   maindialog_events.cpp     event filter, keypads on entry fields, idle timers, dialog scrim
//   maindialog_history.cpp    history and user-detail pages (the logic lives in HistoryPage)
//   maindialog_settings.cpp   settings pages and factory reset
//   maindialog_status.cpp     clock, battery indicator, power-off button
//   maindialog_camera.cpp     camera page: pipeline, preview start and stop, return button
//   maindialog_printer.cpp    printer page and printing (the logic lives in PrinterPage)
//   maindialog_sensors.cpp    sensor read-outs, viewfinder overlay, automatic capture
//   maindialog_wifi.cpp       Wi-Fi page and link status (the logic lives in WifiPage)
//   maindialog_isp.cpp        hidden ISP exposure and gain controls of the camera page
//   maindialog_result.cpp     upload after a recording, result page, history record, Pass/Refer
//   maindialog_visiontests.cpp  the vision-test buttons of the extended page
//   maindialog_update.cpp     software update
//   maindialog_mail.cpp       e-mail of the current result and of history records
class MainDialog : public QDialog
{
    Q_OBJECT
    // The tests' window onto private state (tests/mainwindow/maindialogfixture.h).
    friend class MainDialogTestAccess;

public:
    explicit MainDialog(QWidget *parent = nullptr);
    ~MainDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Long jobs (upload, print, update, mail) hold the idle power-off back while they run: each
    // calls beginJob() when it starts and endJob() when it ends, on the GUI thread.
    void beginJob();
    void endJob();
    int runningJobs() const { return runningJobCount; }

    // True while an update downloads or installs: its modal progress dialog is up, and no
    // screening, print or mail may start.
    bool isUpdateRunning() const { return updateJobRunning; }

    PageID currentPage() const;

    // The camera's latest mean brightness (0..255), -1 without a pipeline or before its first
    // measurement; read for the light check of the sensor read-outs.
    int latestCameraBrightness() const;

    // The result page's record of the last screening: its values, judgement, recording and
    // screenshot. The result mail takes them from here; who and when come from the screen.
    void setCurrentResultRecord(const TestRecord &record) { currentResultRecord = record; }
    // After a screening's record is saved: mails it automatically, 500 ms later, when e-mail
    // reporting is on.
    void scheduleAutoMail(const TestRecord &record);

    // The camera preview's latest mean brightness (0..255, -1 before the first measured frame),
    // set once the camera pipeline exists; without it the light judged from the camera is invalid.
    void setCameraBrightnessSource(std::function<int()> source);
    // The capture sequence as the automatic capture sees it: whether a recording, a pending test
    // or an upload keeps it busy, and how a capture is started (the photo button's sequence).
    void setCaptureHooks(std::function<bool()> busy, std::function<void()> start);
    // Free bytes of the recording directory ("/tmp"); replaced in tests.
    void setTmpSpaceProbe(std::function<qint64(const QString &)> probe);
    // "/tmp" (under OCULANE_ROOT on a PC): the recordings and the screenshots.
    static QString recordingDirectory();

    // Pass/Refer of a screening result by the referral standard in config.ini; Refer when a
    // sphere or cylinder is missing or no number.
    int ageInMonths(const QDate &birthDate) const;
    int arnoldPassRefer(const VisionScreeningUploader::VisionResult &result);
    int mattaSilbertPassRefer(const VisionScreeningUploader::VisionResult &result);
    int arthur2PassRefer(const VisionScreeningUploader::VisionResult &result);
    bool calculatePassRefer(const VisionScreeningUploader::VisionResult &result);

    // The result that the result page shows now; its print button prints it.
    void setResultForPrinting(const ScreeningResultTexts &result) { lastResult = result; }

public slots:
    // A recording has ended with this file: upload it when still on the camera page.
    void onRecordingFinished(const QString &filePath);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // ---- construction and wiring (maindialog.cpp) ----
    void connectPageButtons();
    void onScreenOffTimeout();
    void onPowerOffTimeout();
    void onReturnButtonClicked();
    void onReferralSelected(int profile);
    // Texts that code sets on form widgets; applied again after every retranslateUi.
    void applyRuntimeTexts();
    // The one progress dialog of uploads, printing and the update, created on first use.
    void ensureUploadDlg();

    // ---- page preparation, info-input page, page buttons (maindialog_pages.cpp) ----
    void onPageButtonClicked(QPushButton *button, PageID page);
    bool preparePage(PageID page);
    void resetInfoInput();
    void showInfoInputError(InfoInputCheck check);
    void onButtonMaleClicked();
    void onButtonFemaleClicked();
    void setGenderIcons(bool male);
    // Whether the network is up for a screening: the connected flag of the last Wi-Fi status.
    bool isNetworkReady() const;

    // ---- event filter, idle timers, scrim (maindialog_events.cpp) ----
    void armPowerTimers();
    void ensureDialogScrim();
    void setDialogScrimVisible(QObject *watched, bool show);
    void editNameClicked();
    void editDateClicked();
    void editPrinterIdClicked();
    void emailLabelClicked();
    void editSearchClicked();
    // Counts a press on the hidden corner of the camera page; true when it completes a double
    // press (two presses at most 600 ms apart by platform::Clock).
    bool hotCornerPressed();
    void showMessage(const QString &title, const QString &text);

    // ---- history and user-detail pages (maindialog_history.cpp; the logic lives in HistoryPage) ----
    void initHistoryPage();
    void reloadHistoryKeepingChecks();
    void onHistorySearchClicked();
    void onHistorySelectAllClicked();
    void onHistoryRecordClicked(const QModelIndex &index);
    void onHistoryDeleteClicked();
    void onHistoryPhotoClicked();
    // The quick test of a history entry: its person on the info-input page, then the camera page.
    void startQuickTest(const TestRecord &person, bool male);
    void onHistoryBatchEmailClicked();
    void onHistoryReturnClicked();
    void resetHistoryPage();
    void onUserDetailReturnClicked();

    // ---- settings pages (maindialog_settings.cpp) ----
    void updateCountryPage();
    void onRegionSelected(int region);
    void onLanguageSelected(int language);
    void updateSleepTimePage();
    void onScreenOffTimeClicked();
    void onPowerOffTimeClicked();
    void chooseSleepTime(bool screenOff);
    void updateTimezonePage();
    void onTimezoneClicked();
    void updateReferralPage();
    void updateParamPage();
    void onEmailReportingToggled();
    void onCalibrationStep(int pitchDelta, int distanceDelta);
    void onFactoryResetClicked();
    void retranslate();

    // ---- camera page (maindialog_camera.cpp) ----
    // First visit: creates and initialises the pipeline (false when that fails: the error was
    // shown and the info-input page is current). Every visit: translucency, texts, and the
    // preview 500 ms later.
    bool prepareCameraPage();
    void startCameraPreview();
    void stopCameraPreview();
    void onCameraReturnClicked();
    // Destructor step: stops and deletes the pipeline.
    void releaseCameraPipeline();

    // ---- capture sequence, recorder and IR lamp (maindialog_record.cpp) ----
    void connectRecordControls();
    void setupRecorder();
    void releaseRecorder();
    void switchIrOffAtExit();
    QString captureScreenshot();
    qint64 tmpAvailableBytes();
    bool ensureTmpSpace();
    void onRecordTestClicked();
    void restoreCaptureControls();
    void turnOffIrAfterRecording();
    void onRecordingStarted(const QString &filePath);
    void onRecordingFailed(const QString &reason);
    void updateFlashIcon();
    void onIrToggleClicked();

    // ---- printer page and printing (maindialog_printer.cpp; the logic lives in PrinterPage) ----
    void setupBluetoothPrinter();
    void updateBtWarmerForPage(PageID page);
    void updatePrinterPage();
    void onPrinterTypeClicked();
    void onScanPrinterClicked();
    void onPrinterSelectClicked();
    void onPrintTestPageClicked();
    // Stores a printer ID typed on the keypad (Bluetooth or cloud, by the printer type).
    void applyTypedPrinterId(const QString &id);
    void startBtPrintResult();
    void onUploadDlgCancelRequested();
    void teardownBluetoothPrinter();

    // ---- Wi-Fi page and link status (maindialog_wifi.cpp) ----
    void initWifiTable();
    void connectWifiSignals();
    void startWifiScanFromPageButton();
    void showWifiNetworkDialog(const QModelIndex &index);
    void onWifiScanCompleted();
    void onWifiStatusChanged(const WiFiStatus &status);
    void onWifiConnectAsyncFinished(bool success, const QString &ssid, const QString &errorMsg);
    // ---- vision-test buttons (maindialog_visiontests.cpp) ----
    // Whether name and birth date allow a test; otherwise shows why not.
    bool visionTestEntriesValid();
    void onButtonAcuityClicked();
    void onButtonContrastClicked();
    void onButtonColorVisionClicked();

    // ---- clock, battery, power-off (maindialog_status.cpp) ----
    void onPeriodicUpdate();
    void showClockTexts(const QDateTime &now);
    void updateBatteryIndicator(const SensorReadings &readings);
    void showBatteryLevel(int level);
    void onPowerOffClicked();

    // ---- software update (maindialog_update.cpp) ----
    void setupFirmwareUpgrader();
    void onCheckUpdateClicked();
    void showUpdateCheckingBox();
    void endUpdateCheck();
    void showUpdateBox(const QString &text);
    void closeUpdateProgress();
    void onUpdateCheckCompleted(bool hasUpdate, const QString &newVersion, const FirmwareVersion &firmware);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, int percentage);
    void onUpgradeCompleted(bool success);
    void onUpgradeError(FirmwareUpgrader::ErrorCode code, const QString &message);
    // A touch on the progress dialog during the update: asks, and cancels a running download.
    void onUpdateCancelRequested();

    // ---- e-mail actions (maindialog_mail.cpp) ----
    void setupMail();
    void mailBox(const QString &title, const QString &text);
    TestRecord resultRecordFromScreen() const;
    void onResultPageEmailClicked();
    void sendCurrentResultEmail(bool isAuto, const TestRecord &record);
    void onAutoSendFinished(bool success, const QString &errorMsg, const QPointer<UploadDlg> &progress,
                            bool isAuto);
    void onBatchEmailFinished(int successCount, int failCount, const QStringList &failedNames,
                              const QPointer<UploadDlg> &progress);

    // ---- sensor read-outs, overlay, automatic capture (maindialog_sensors.cpp) ----
    void setupSensors();
    void setupOverlay();
    void prepareCameraSensors();
    void onSensorReadingsUpdated(const SensorReadings &readings);
    void applyAmbientLightSource(SensorReadings &readings);
    void onFocusAchieved(bool success);
    void onAutoCaptureDelayElapsed();
    void onAutoCaptureToggled();
    void updateAutoCaptureButton();

    // ---- ISP tuning controls of the camera page (maindialog_isp.cpp) ----
    bool applyIspExposureGain(int expQ4, int gainQ8);
    bool readIspExposureGain(int &expQ4, int &gainQ8);
    void setupIspHotCorner();
    void toggleIspDebugControls();
    void onIspExposureInputClicked();
    void onIspGainInputClicked();
    void editIspField(bool exposure);
    // Writes the saved exposure and gain once the preview runs and shows what the ISP holds.
    void applySavedIspValues();

    // ---- upload, result page, history record (maindialog_result.cpp) ----
    void connectScreeningUploader();
    void showUploadDlg();
    void holdUploadJob(bool hold);
    // The camera page's return button during an upload: asks, and cancels on "Cancel".
    bool confirmUploadCancelOnReturn();
    void onScreeningUploadStarted(const QString &videoPath);
    void onScreeningRetrying(int attempt, int maxRetries);
    void onWifiConnectionLost();
    void onScreeningUploadFailed(const QString &errorMsg);
    void onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &result);
    void populateResultPage(const VisionScreeningUploader::VisionResult &result);
    // The history record of a result (name untrimmed, time now, the uploaded recording).
    TestRecord resultRecord(const VisionScreeningUploader::VisionResult &result, bool pass) const;

    // Members in construction order (timers and the scrim are Qt children of the window).
    QTimer *autoCaptureTimer = nullptr;
    QTimer *statusTimer = nullptr;
    QTimer *screenOffTimer = nullptr;
    QTimer *powerOffTimer = nullptr;
    QWidget *dialogScrim = nullptr;
    int dialogScrimDepth = 0;
    Ui::MainDialog *ui = nullptr;
    AppConfig config;
    PageNavigator *navigator = nullptr;
    // Wi-Fi station control on "wlan0"; the Wi-Fi page's state and logic.
    WiFiManager wifiManager;
    WifiPage *wifiPage = nullptr;
    SensorReadings latestReadings;
    bool isMale = true;
    QWidget *ispCornerHotspot = nullptr;
    bool ispControlsVisible = false;
    qint64 lastHotCornerPressMs = 0;
    // The last press counted as activity (it reaches the event filter once per widget it passes).
    ulong lastPressTimestamp = 0;
    QPoint lastPressGlobalPos;
    int runningJobCount = 0;
    // The page of the last preparePage() call (Start before the first).
    PageID preparedPage = PageID::Start;
    // The dialogs behind which the scrim stands now; dialogScrimDepth is their number.
    QSet<QObject *> scrimDialogs;

    // History and user-detail pages: their state and logic.
    HistoryPage *historyPage = nullptr;

    // Camera page.
    MPPVirVi2Vo *mppPreview = nullptr;
    // 1 once the preview started, 0 after a successful stop.
    std::atomic<int> previewRunning { 0 };
    // On a PC: the picture of the media kit's video layer under the camera page.
    QWidget *videoLayer = nullptr;

    // Clock and battery.
    bool clockSynchronized = false;
    int displayedBatteryLevel = 0;
    bool lowBatteryWarningArmed = true;
    qint64 lastChargeAnimationMs = 0;
    // Level whose pixmap labelBattery shows now, -1 when it must be set again.
    int shownBatteryLevel = -1;

    // Sensors, overlay and automatic capture.
    SensorManager *sensorManager = nullptr;
    ViewfinderOverlay *overlay = nullptr;
    bool autoCaptureEnabled = false;
    // The fixed IR lamp (LED 3 held on by the lamp button); relaxes the light check.
    bool irLampOn = false;
    std::function<int()> cameraBrightnessSource;
    std::function<bool()> captureBusy;
    std::function<void()> startCapture;

    // Recording.
    VideoRecorder *recorder = nullptr;
    // A capture asked for while the preview was stopped: the next preview start records.
    std::atomic<int> pendingTest { 0 };
    QMutex irStateMutex;
    QString screenshotPath;
    std::function<qint64(const QString &)> tmpSpaceProbe;

    // Progress dialog shared by uploads, printing and the update.
    UploadDlg *uploadDlg = nullptr;

    // Software update.
    FirmwareUpgrader *firmwareUpgrader = nullptr;
    bool updateCheckInProgress = false;
    QTimer *updateCheckDelayTimer = nullptr;
    int updateCheckDelayMs = 450;
    MsgDialog *updateCheckingBox = nullptr;
    QString offeredVersion;
    bool updateJobRunning = false;
    // Set while a download cancelled by the user winds down: its abort is no failure to show.
    bool updateCancelling = false;

    // Printer page and printing.
    BluetoothPrinterService *btPrinterService = nullptr;
    BtLinkWarmer *btLinkWarmer = nullptr;
    PrinterPage *printerPage = nullptr;
    MsgDialog *uploadCancelDlg = nullptr;
    ScreeningResultTexts lastResult;

    // Screening upload and result page.
    bool uploadCancelledByUser = false;
    QString currentVideoPath;
    VisionScreeningUploader::VisionResult lastScreeningResult;
    // The one judgement of lastScreeningResult, made when it arrived (also in lastResult).
    bool lastResultPass = false;
    // The running upload holds the idle power-off back.
    bool uploadJobHeld = false;

    // E-mail: 1 while a result e-mail is in flight.
    QAtomicInt emailSending { 0 };
    // True while a batch e-mail is in flight.
    bool batchEmailSending = false;
    TestRecord currentResultRecord;
    int autoMailDelayMs = 500;
};
