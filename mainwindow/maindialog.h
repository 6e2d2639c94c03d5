#pragma once

#include "appconfig.h"
#include "boxqueue.h"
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
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

class BluetoothPrinterService;
class BtLinkWarmer;
class HistoryPage;
class MsgDialog;
class QDate;
class PageNavigator;
class PrinterPage;
class ProgressJob;
class QKeyEvent;
class ScreeningPage;
class SensorManager;
class QModelIndex;
class QPushButton;
class QTimer;
class UploadDlg;
class WifiPage;
namespace Ui {
class MainDialog;
}

// The device's one full-screen window: all pages, their navigation, the application-wide event
// filter and the idle timers. The work of each group of pages lives in its own source file:
//   maindialog.cpp            construction, wiring, destruction
//   maindialog_pages.cpp      page preparation, info-input page, page buttons
//   maindialog_events.cpp     event filter, keypads on entry fields, idle timers, dialog scrim
//   maindialog_history.cpp    history and user-detail pages (the logic lives in HistoryPage)
//   maindialog_settings.cpp   settings pages and factory reset
//   maindialog_status.cpp     clock, battery indicator, power-off button
//   maindialog_screening.cpp  screening road, sensor snapshots (the logic lives in ScreeningPage)
//   maindialog_printer.cpp    printer page and printing (the logic lives in PrinterPage)
//   maindialog_wifi.cpp       Wi-Fi page and link status (the logic lives in WifiPage)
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
    bool isUpdateRunning() const;

    PageID currentPage() const;

    // After a screening's record is saved: mails it automatically, 500 ms later, when e-mail
    // reporting is on. A result mail in flight makes it wait its turn: every result gets its mail,
    // one at a time, in order.
    void scheduleAutoMail(const TestRecord &record);

    // Pass/Refer by a referral standard (calculatePassRefer: config.ini's) and the info-input
    // page's birth date: each is the one judgement of judgeScreening().
    int ageInMonths(const QDate &birthDate) const;
    int arnoldPassRefer(const VisionScreeningUploader::VisionResult &result);
    int mattaSilbertPassRefer(const VisionScreeningUploader::VisionResult &result);
    int arthur2PassRefer(const VisionScreeningUploader::VisionResult &result);
    bool calculatePassRefer(const VisionScreeningUploader::VisionResult &result);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // ---- construction and wiring (maindialog.cpp) ----
    void connectPageButtons();
    void onScreenOffTimeout();
    void onPowerOffTimeout();
    void onReturnButtonClicked();
    void onReferralSelected(int profile);
    // What the first picture does not need: the sensors, the software updater and the printer's
    // start-up scan. Runs once, on the first turn of the event loop after the first frame (or at
    // once if the window is not shown), or earlier on the first press.
    void startDeferredWork();
    // Texts that code sets on form widgets; applied again after every retranslateUi.
    void applyRuntimeTexts();
    void wireLaterPages();
    void applyMachineIdTexts();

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

    // ---- the screening road (maindialog_screening.cpp; the logic lives in ScreeningPage) ----
    void initScreeningPage();
    void setupSensors();
    void onSensorReadingsUpdated(const SensorReadings &readings);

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
    void startUpdateJob();
    void closeUpdateProgress(bool success);
    void onUpdateCheckCompleted(bool hasUpdate, const QString &newVersion, const FirmwareVersion &firmware);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, int percentage);
    void onUpgradeCompleted(bool success);
    void onUpgradeError(FirmwareUpgrader::ErrorCode code, const QString &message);
    // A touch on the progress dialog during the update: asks, and cancels a running download.
    void onUpdateCancelRequested();
    // A download that ends while that question is open waits for its answer before installing.
    void onUpdateDownloadCompleted(bool success);

    // ---- e-mail actions (maindialog_mail.cpp) ----
    void setupMail();
    // A box with one button over the window, in its turn among the window's boxes.
    void windowBox(const QString &title, const QString &text);
    void onResultPageEmailClicked();
    void sendCurrentResultEmail(bool isAuto, const TestRecord &record);
    void onResultMailFinished(bool success, const QString &errorMsg, const QPointer<UploadDlg> &progress,
                              bool isAuto, const QString &person);
    // The gathered records of the history's batch mail to the mail service, behind its progress box.
    void sendBatch(const QList<TestRecord> &records, const QString &address,
                   const QPointer<UploadDlg> &progress);
    // Sends the automatic mails whose turn it is; logs those the program ends without.
    void sendQueuedAutoMails();
    void logUnsentAutoMails();

    // Members in construction order (timers and the scrim are Qt children of the window).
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
    // The last sensor snapshot as the sensors gave it (the battery indicator's).
    SensorReadings latestReadings;
    bool isMale = true;
    bool firstFramePainted = false;
    bool deferredWorkStarted = false;
    // The last press counted as activity (it reaches the event filter once per widget it passes).
    ulong lastPressTimestamp = 0;
    QPoint lastPressGlobalPos;
    int runningJobCount = 0;
    // The page of the last preparePage() call (Start before the first).
    PageID preparedPage = PageID::Start;
    // The dialogs behind which the scrim stands now; dialogScrimDepth is their number.
    QSet<QObject *> scrimDialogs;

    HistoryPage *historyPage = nullptr; // the history and user-detail pages
    ScreeningPage *screeningPage = nullptr; // the screening road, camera page to result page

    // Clock and battery.
    bool clockSynchronized = false;
    int displayedBatteryLevel = 0;
    bool lowBatteryWarningArmed = true;
    qint64 lastChargeAnimationMs = 0;
    // Level whose pixmap labelBattery shows now, -1 when it must be set again.
    int shownBatteryLevel = -1;

    SensorManager *sensorManager = nullptr; // for the battery indicator and the camera page

    // Software update.
    FirmwareUpgrader *firmwareUpgrader = nullptr;
    bool updateCheckInProgress = false;
    QTimer *updateCheckDelayTimer = nullptr;
    int updateCheckDelayMs = 450;
    MsgDialog *updateCheckingBox = nullptr;
    QString offeredVersion;
    QPointer<ProgressJob> updateJob; // from the confirmed offer to the update's end
    // Set while a download cancelled by the user winds down: its abort is no failure to show.
    bool updateCancelling = false;
    // The package came while the question was open; the upgrader waits, idle, for the answer.
    bool updateInstallHeld = false;

    // Printer page and printing.
    BluetoothPrinterService *btPrinterService = nullptr;
    BtLinkWarmer *btLinkWarmer = nullptr;
    PrinterPage *printerPage = nullptr;

    QAtomicInt emailSending { 0 }; // 1 while a result e-mail is in flight
    // Automatic result e-mails waiting for their turn, oldest first, and the one in flight.
    QList<TestRecord> queuedAutoMails;
    TestRecord autoMailInFlight;
    bool batchEmailSending = false; // while a batch e-mail is in flight
    int autoMailDelayMs = 500;
    // Every box of the window and its pages, one at a time: the outcomes of mails, prints and
    // uploads, the refusals and the questions.
    BoxQueue outcomeBoxes;
};
