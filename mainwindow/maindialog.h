#pragma once

#include "appconfig.h"
#include "firmwareupgrader.h"
#include "pageid.h"
#include "sensorreadings.h"
#include "wifimanager.h"

#include <QDialog>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>

class HistoryTableModel;
class MPPVirVi2Vo;
class MsgDialog;
class PageNavigator;
class SensorManager;
class ViewfinderOverlay;
class QModelIndex;
class QPushButton;
class QTimer;
class TestRecord;
class UploadDlg;
class UserDetailTableModel;
class VideoRecorder;
class WifiPage;
namespace Ui {
class MainDialog;
}

// ---- Info-input checks --------------------------------------------------------------------------

enum class InfoInputCheck { Ok = 0, NameMissing = 1, NetworkNotReady = 2, DateInvalid = 3 };

InfoInputCheck validateInfoInput(const QString &name, const QString &placeholder, bool networkReady,
                                 const QString &birthDate);

// Level 0..5 of the battery icon for a charge in percent (below 20 is 0, 100 and more is 5).
int batteryLevelForPercent(int percent);

// ---- Bluetooth link-warmer policy and scan outcome ---------------------------------------------

enum class BtScanOutcome { Found = 0, NoneFound = 1, Failed = 2 };

bool isPrinterPage(PageID page);
bool shouldWarmBtLink(PageID page, bool printerIsBluetooth);
BtScanOutcome classifyBtScanResult(int deviceCount, bool failed);
bool shouldAutoBindAfterScan(BtScanOutcome outcome, bool autoBindRequested);

// ---- Settings tables ----------------------------------------------------------------------------

QString sleepTimeText(int minutes);
QString timezoneDisplayName(int zone);
QString timezoneId(int zone);

// ---- History delete task ------------------------------------------------------------------------

// Deletes every history record of the given people (matched by userName and birthDate) in one hold
// of the history store's lock. Runs on a pool thread; the result is (store accepted, records matched).
QPair<bool, int> deleteSelectedUsers(const QList<TestRecord> &selected);

// The device's one full-screen window: all pages, their navigation, the application-wide event
// filter and the idle timers. The work of each group of pages lives in its own source file:
//   maindialog.cpp            construction, wiring, destruction
//   maindialog_pages.cpp      page preparation, info-input page, page buttons
//   maindialog_events.cpp     event filter, keypads on entry fields, idle timers, dialog scrim
//   maindialog_history.cpp    history and user-detail pages
//   maindialog_settings.cpp   settings pages and factory reset
//   maindialog_status.cpp     clock, battery indicator, power-off button
//   maindialog_camera.cpp     camera page: pipeline, preview start and stop, return button
//   maindialog_sensors.cpp    sensor read-outs, viewfinder overlay, automatic capture
//   maindialog_wifi.cpp       Wi-Fi page and link status (the logic lives in WifiPage)
//   maindialog_visiontests.cpp  the vision-test buttons of the extended page
//   maindialog_update.cpp     software update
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
    void placeAtBottomCentre(QWidget *keypad) const;
    void editNameClicked();
    void editDateClicked();
    void editPrinterIdClicked();
    void emailLabelClicked();
    void editSearchClicked();
    // Counts a press on the hidden corner of the camera page; true when it completes a double
    // press (two presses at most 600 ms apart by platform::Clock).
    bool hotCornerPressed();
    void showMessage(const QString &title, const QString &text);

    // ---- history and user-detail pages (maindialog_history.cpp) ----
    void initHistoryPage();
    void reloadHistoryKeepingChecks();
    void setHistoryAllSelected(bool selected);
    void onHistorySearchClicked();
    void onHistorySelectAllClicked();
    void onHistoryRecordClicked(const QModelIndex &index);
    void onHistoryDeleteClicked();
    void onHistoryPhotoClicked();
    void onHistoryBatchEmailClicked();
    void onHistoryReturnClicked();
    void resetHistoryPage();
    void initUserDetailPage();
    void openUserDetail(int row);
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
    // The end of a recording: LEDs off, controls back; the file then goes to the upload.
    void onRecordingFinished(const QString &filePath);
    void onRecordingFailed(const QString &reason);
    void updateFlashIcon();
    void onIrToggleClicked();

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
    qint64 lastHotCornerPressMs = 0;
    int runningJobCount = 0;
    // The page of the last preparePage() call (Start before the first).
    PageID preparedPage = PageID::Start;
    // The dialogs behind which the scrim stands now; dialogScrimDepth is their number.
    QSet<QObject *> scrimDialogs;

    // History and user-detail pages.
    HistoryTableModel *historyModel = nullptr;
    bool historyAllSelected = false;
    UserDetailTableModel *userDetailModel = nullptr;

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
};
