#include "maindialog.h"

#include "clock.h"
#include "historypage.h"
#include "languageswitch.h"
#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "printerpage.h"
#include "screeningpage.h"
#include "sensormanager.h"
#include "settingsnotwritten.h"
#include "settingstables.h"
#include "startupphases.h"
#include "systemmanager.h"
#include "ui_maindialog.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <QtPlugin>

// The form's file icons are read when they are first shown (lazyiconengine.h).
Q_IMPORT_PLUGIN(LazyIconEnginePlugin)

namespace {

const char productModel[] = "RK52";
constexpr int statusIntervalMs = 1000;
constexpr int wifiStatusIntervalMs = 3000;

} // namespace

MainDialog::MainDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MainDialog)
    , config(this, QStringLiteral("config.ini"))
    , navigator(new PageNavigator(ui))
    , wifiManager(QStringLiteral("wlan0"))
    , outcomeBoxes(this)
{
    platform::markStartupPhase("window.settings");
    // The catalogue goes in before any widget exists, so the form comes up in its language.
    if (LanguageSwitch *language = languageSwitch())
        language->loadLanguage(localeForLanguage(config.language));
    platform::markStartupPhase("window.translation");

    // Before the form: set on a window full of widgets, the flags cost a pass over all of them.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->setupUi(this);
    platform::markStartupPhase("window.form");

    ui->labelMainSignal->hide();
    for (QFrame *frame : { ui->frameName, ui->frameSex, ui->frameDate })
        frame->setAttribute(Qt::WA_StyledBackground);
    wireLaterPages();
    initScreeningPage();
    applyRuntimeTexts();

    initWifiTable();
    initHistoryPage();

    connectPageButtons();
    navigator->initButtonMaps();
    connectWifiSignals();

    // Every press anywhere in the program passes through eventFilter().
    qApp->installEventFilter(this);

    if (config.timezone != 0)
        SystemManager::instance().setTimezone(timezoneId(config.timezone).toStdString());

    statusTimer = new QTimer(this);
    statusTimer->setObjectName(QStringLiteral("statusTimer"));
    connect(statusTimer, &QTimer::timeout, this, &MainDialog::onPeriodicUpdate);
    statusTimer->start(statusIntervalMs);
    onPeriodicUpdate();

    updateReferralPage();
    platform::markStartupPhase("window.wiring");

    navigator->navigateTo(PageID::InfoInput);
    platform::markStartupPhase("window.firstpage");

    screenOffTimer = new QTimer(this);
    screenOffTimer->setObjectName(QStringLiteral("screenOffTimer"));
    screenOffTimer->setSingleShot(true);
    connect(screenOffTimer, &QTimer::timeout, this, &MainDialog::onScreenOffTimeout);
    powerOffTimer = new QTimer(this);
    powerOffTimer->setObjectName(QStringLiteral("powerOffTimer"));
    powerOffTimer->setSingleShot(true);
    connect(powerOffTimer, &QTimer::timeout, this, &MainDialog::onPowerOffTimeout);
    armPowerTimers();

    wifiManager.startStatusTimer(wifiStatusIntervalMs);

    isMale = true;
    setGenderIcons(true);

    setupMail();

    setupBluetoothPrinter();

    // End-to-end runs start with entries that pass the input checks.
    if (qEnvironmentVariableIsSet("OCULANE_UITEST")) {
        ui->editName->setText(QStringLiteral("E2E Test"));
        ui->editDate->setText(QStringLiteral("2000-01-01"));
    }
    platform::markStartupPhase("window.services");

    // A window that is never shown gets its deferred work on the first turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            startDeferredWork();
    });
}

void MainDialog::startDeferredWork()
{
    if (deferredWorkStarted)
        return;
    deferredWorkStarted = true;
    setupSensors();
    setupFirmwareUpgrader();
    printerPage->start();
}

bool MainDialog::event(QEvent *event)
{
    // The window's own paint comes first in a frame and the frame is out when the loop turns.
    if (event->type() == QEvent::Paint && !firstFramePainted) {
        firstFramePainted = true;
        QTimer::singleShot(0, this, &MainDialog::startDeferredWork);
    }
    return QDialog::event(event);
}

MainDialog::~MainDialog()
{
    logUnsentAutoMails();

    // From here on the form goes away: no event may reach the filter any more.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);

    // Everything that holds the form pointer goes before the form; the sensors first, so that no
    // snapshot arrives in between. The screening page cancels a recording, stops the camera and
    // switches the LEDs off.
    delete sensorManager;
    sensorManager = nullptr;
    delete screeningPage;
    screeningPage = nullptr;
    teardownBluetoothPrinter();

    // The updater cancels what it runs when the base class deletes it; nothing of that may reach
    // this half-destroyed window.
    if (firmwareUpgrader)
        firmwareUpgrader->disconnect(this);

    delete historyPage;
    historyPage = nullptr;
    delete printerPage;
    printerPage = nullptr;
    delete navigator;
    navigator = nullptr;
    delete ui;
    ui = nullptr;
    delete statusTimer;
    statusTimer = nullptr;

    // The Qt children left (the boxes still open among them: a job's progress, a question) are
    // deleted by the base class after the members have gone: nothing they send on their way out,
    // a box's `destroyed` for the scrim above all, may reach this window any more.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        disconnect(child, nullptr, this, nullptr);
    scrimDialogs.clear();
}

PageID MainDialog::currentPage() const
{
    return navigator->currentPage();
}

void MainDialog::beginJob()
{
    ++runningJobCount;
}

void MainDialog::endJob()
{
    if (runningJobCount == 0) {
        qCWarning(lcMainWindow) << "endJob() without a running job";
        return;
    }
    --runningJobCount;
}

void MainDialog::connectPageButtons()
{
    // The navigator's tables fill as their pages are made (initButtonMaps follows).
    connect(navigator, &PageNavigator::pageButtonMade, this, [this](QPushButton *button, PageID page) {
        connect(button, &QPushButton::clicked, this,
                [this, button, page] { onPageButtonClicked(button, page); });
    });
    connect(navigator, &PageNavigator::returnButtonMade, this, [this](QPushButton *button) {
        // These three run their own slots instead of the plain way back.
        if (button == ui->buttonHistoryReturn || button == ui->buttonUserDetailReturn
            || button == ui->buttonCameraReturn)
            return;
        connect(button, &QPushButton::clicked, this, &MainDialog::onReturnButtonClicked);
    });

    connect(ui->buttonReboot, &QPushButton::clicked, this, &MainDialog::onPowerOffClicked);

    const auto connectSlot = [this](const auto &member, void (MainDialog::*slot)()) {
        whenMade(member, this,
                 [this, slot](QPushButton *button) { connect(button, &QPushButton::clicked, this, slot); });
    };
    const auto connectInt = [this](const auto &member, void (MainDialog::*slot)(int), int value) {
        whenMade(member, this, [this, slot, value](QPushButton *button) {
            connect(button, &QPushButton::clicked, this, [this, slot, value] { (this->*slot)(value); });
        });
    };
    connectInt(ui->buttonSelectUS, &MainDialog::onRegionSelected, RegionAmerica);
    connectInt(ui->buttonSelectUS2, &MainDialog::onRegionSelected, RegionAmerica);
    connectInt(ui->buttonSelectIndia, &MainDialog::onRegionSelected, RegionIndia);
    connectInt(ui->buttonSelectIndia2, &MainDialog::onRegionSelected, RegionIndia);
    connectInt(ui->buttonSelectChina, &MainDialog::onRegionSelected, RegionChina);
    connectInt(ui->buttonSelectChina2, &MainDialog::onRegionSelected, RegionChina);

    connectInt(ui->buttonSelectEnglish, &MainDialog::onLanguageSelected, LanguageEnglish);
    connectInt(ui->buttonSelectEnglish2, &MainDialog::onLanguageSelected, LanguageEnglish);
    connectInt(ui->buttonSelectChinese, &MainDialog::onLanguageSelected, LanguageChinese);
    connectInt(ui->buttonSelectChinese2, &MainDialog::onLanguageSelected, LanguageChinese);
    connectInt(ui->buttonSelectSpanish, &MainDialog::onLanguageSelected, LanguageSpanish);
    connectInt(ui->buttonSelectSpanish2, &MainDialog::onLanguageSelected, LanguageSpanish);

    connectSlot(ui->buttonFactory, &MainDialog::onFactoryResetClicked);
    connectSlot(ui->buttonFactory_2, &MainDialog::onFactoryResetClicked);
    connectSlot(ui->buttonClockScreen, &MainDialog::onScreenOffTimeClicked);
    connectSlot(ui->buttonClockShutdown, &MainDialog::onPowerOffTimeClicked);

    connectInt(ui->buttonArnoldMatta, &MainDialog::onReferralSelected, ProfileMattaSilbert);
    connectInt(ui->buttonArnoldArthur2, &MainDialog::onReferralSelected, ProfileArthur2);
    connectInt(ui->buttonMattaArnold, &MainDialog::onReferralSelected, ProfileArnold);
    connectInt(ui->buttonMattaArthur2, &MainDialog::onReferralSelected, ProfileArthur2);
    connectInt(ui->buttonArthur2Arnold, &MainDialog::onReferralSelected, ProfileArnold);
    connectInt(ui->buttonArthur2Matta, &MainDialog::onReferralSelected, ProfileMattaSilbert);

    connectSlot(ui->buttonTimeZone, &MainDialog::onTimezoneClicked);

    connectSlot(ui->buttonParamEmailReporting, &MainDialog::onEmailReportingToggled);
    const auto connectStep = [this](const auto &member, int pitch, int distance) {
        whenMade(member, this, [this, pitch, distance](QPushButton *button) {
            connect(button, &QPushButton::clicked, this,
                    [this, pitch, distance] { onCalibrationStep(pitch, distance); });
        });
    };
    connectStep(ui->buttonParamPitchSub, -1, 0);
    connectStep(ui->buttonParamPitchPlus, 1, 0);
    connectStep(ui->buttonParamDistanceSub, 0, -1);
    connectStep(ui->buttonParamDistancePlus, 0, 1);

    connect(ui->buttonMale, &QPushButton::clicked, this, &MainDialog::onButtonMaleClicked);
    connect(ui->buttonFemale, &QPushButton::clicked, this, &MainDialog::onButtonFemaleClicked);

    connectSlot(ui->buttonExtColorVision, &MainDialog::onButtonColorVisionClicked);
    connectSlot(ui->buttonExtColorVisionIcon, &MainDialog::onButtonColorVisionClicked);
    connectSlot(ui->buttonExtAcuity, &MainDialog::onButtonAcuityClicked);
    connectSlot(ui->buttonExtAcuityIcon, &MainDialog::onButtonAcuityClicked);
    connectSlot(ui->buttonExtContrast, &MainDialog::onButtonContrastClicked);
    connectSlot(ui->buttonExtContrastIcon, &MainDialog::onButtonContrastClicked);
}

void MainDialog::onScreenOffTimeout()
{
    qCDebug(lcMainWindow) << "Screen Off triggered";
    SystemManager::instance().screenOff();
}

void MainDialog::onPowerOffTimeout()
{
    // An upload, print, update or mail must not be cut off: wait another full period.
    if (runningJobCount > 0) {
        qCDebug(lcMainWindow) << "Power Off held back:" << runningJobCount << "job(s) running";
        powerOffTimer->start();
        return;
    }
    qCDebug(lcMainWindow) << "Power Off triggered";
    SystemManager::instance().powerOff();
}

void MainDialog::onReturnButtonClicked()
{
    navigator->goBack();
}

void MainDialog::onReferralSelected(int profile)
{
    config.profile = profile;
    const bool saved = config.saveAlgorithm();
    updateReferralPage();
    if (!saved)
        showSettingsNotWritten(outcomeBoxes);
}

void MainDialog::wireLaterPages()
{
    // Pages off screen are made when first shown or used; what they need of the window is set then.
    ui->whenBuilt(Ui::MainDialog::pageParamUnit, this, [this] {
        // Shows what was typed or stored in config.ini, never markup.
        ui->labelParamEmailAddressValue->setTextFormat(Qt::PlainText);
    });
    ui->whenBuilt(Ui::MainDialog::pageMachineIDUnit, this, [this] { applyMachineIdTexts(); });
    ui->whenBuilt(Ui::MainDialog::pageReferralUnit, this, [this] { updateReferralPage(); });
    ui->whenBuilt(Ui::MainDialog::pageTimeZoneUnit, this,
                  [this] { ui->labelTimeZoneTimeValue->setText(ui->labelTime->text()); });
}

void MainDialog::applyMachineIdTexts()
{
    ui->labelMachineIDModel->setText(tr("Product Model: %1").arg(QLatin1String(productModel)));
    ui->labelMachineIDSWVersion->setText(
        tr("Version: %1").arg(QString::fromStdString(SystemManager::instance().firmwareVersion())));
}

void MainDialog::applyRuntimeTexts()
{
    if (ui->isBuilt(Ui::MainDialog::pageMachineIDUnit))
        applyMachineIdTexts();
    // The form's texts empty the clock and the battery icon; show them again at once.
    if (clockSynchronized)
        showClockTexts(platform::Clock::now());
    shownBatteryLevel = -1;
    showBatteryLevel(latestReadings.batteryValid ? displayedBatteryLevel : 0);
    screeningPage->retranslate();
}
