#pragma once

#include "appconfig.h"
#include "pageid.h"
#include "sensorreadings.h"
#include "visionscreeninguploader.h"
#include "wifimanager.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>

class HistoryTableModel;
class MsgDialog;
class QDate;
class UploadDlg;
class PageNavigator;
class SensorManager;
class ViewfinderOverlay;
class QModelIndex;
class QPushButton;
class QTimer;
class TestRecord;
class UserDetailTableModel;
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
//   maindialog_sensors.cpp    sensor read-outs, viewfinder overlay, automatic capture
//   maindialog_wifi.cpp       Wi-Fi page and link status (the logic lives in WifiPage)
//   maindialog_result.cpp     upload after a recording, result page, history record, Pass/Refer
//   maindialog_visiontests.cpp  the vision-test buttons of the extended page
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

    PageID currentPage() const;

    // The camera preview's latest mean brightness (0..255, -1 before the first measured frame),
    // set once the camera pipeline exists; without it the light judged from the camera is invalid.
    void setCameraBrightnessSource(std::function<int()> source);
    // The capture sequence as the automatic capture sees it: whether a recording, a pending test
    // or an upload keeps it busy, and how a capture is started (the photo button's sequence).
    void setCaptureHooks(std::function<bool()> busy, std::function<void()> start);

    // Pass/Refer of a screening result by the referral standard in config.ini; Refer when a
    // sphere or cylinder is missing or no number.
    int ageInMonths(const QDate &birthDate) const;
    int arnoldPassRefer(const VisionScreeningUploader::VisionResult &result);
    int mattaSilbertPassRefer(const VisionScreeningUploader::VisionResult &result);
    int arthur2PassRefer(const VisionScreeningUploader::VisionResult &result);
    bool calculatePassRefer(const VisionScreeningUploader::VisionResult &result);

public slots:
    // A recording has ended with this file: upload it when still on the camera page.
    void onRecordingFinished(const QString &filePath);

private:
    // ---- construction and wiring (maindialog.cpp) ----
    void connectPageButtons();
    void onScreenOffTimeout();
    void onPowerOffTimeout();
    void onReturnButtonClicked();
    void onReferralSelected(int profile);
    // Texts that code sets on form widgets; applied again after every retranslateUi.
    void applyRuntimeTexts();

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

    // ---- clock, battery, power-off (maindialog_status.cpp) ----
    void onPeriodicUpdate();
    void showClockTexts(const QDateTime &now);
    void updateBatteryIndicator(const SensorReadings &readings);
    void showBatteryLevel(int level);
    void onPowerOffClicked();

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

    // ---- upload, result page, history record (maindialog_result.cpp) ----
    void connectScreeningUploader();
    void ensureUploadDlg();
    void showUploadDlg();
    void holdUploadJob(bool hold);
    void onScreeningUploadStarted(const QString &videoPath);
    void onScreeningRetrying(int attempt, int maxRetries);
    void onUploadDlgCancelRequested();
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

    // Upload and result page.
    UploadDlg *uploadDlg = nullptr;
    MsgDialog *uploadCancelDlg = nullptr;
    bool uploadCancelledByUser = false;
    bool printCancelledByUser = false;
    QString currentVideoPath;
    VisionScreeningUploader::VisionResult lastResult;
    // The one judgement of lastResult, made when it arrived.
    bool lastResultPass = false;
    // The running upload holds the idle power-off back.
    bool uploadJobHeld = false;
};
