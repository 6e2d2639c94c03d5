// The settings pages (country, sleep time, time zone, referral standard, parameters) and the
// factory reset.

#include "maindialog.h"

#include "formpictures.h"
#include "languageswitch.h"
#include "mainwindowlog.h"
#include "sensormanager.h"
#include "settingsnotwritten.h"
#include "settingstables.h"
#include "systemmanager.h"
#include "timedlg.h"
#include "ui_maindialog.h"
#include "zonedlg.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QPixmap>

namespace {

const QString checkOnIcon = QStringLiteral(":/pic/checkon.jpg");
const QString checkOffIcon = QStringLiteral(":/pic/checkoff.jpg");

// The bounds that "config.ini" accepts when it is loaded; a value outside them would make the next
// start fall back to the defaults of every setting.
constexpr int pitchLimit = 100;
constexpr int distanceLimit = 1000;

// A null button is skipped.
void setCheckIcon(QAbstractButton *button, bool checked)
{
    if (button)
        button->setIcon(QIcon(checked ? checkOnIcon : checkOffIcon));
}

void logLanguageSwitch(int language)
{
    switch (language) {
    case LanguageChinese:
        qCDebug(lcMainWindow) << "Switching language to Chinese";
        break;
    case LanguageSpanish:
        qCDebug(lcMainWindow) << "Switching language to Spanish";
        break;
    default:
        qCDebug(lcMainWindow) << "Switching language to English";
        break;
    }
}

// If no language switch exists, config.language has already changed but the interface stays in its
// current language.
void loadLanguage(int language)
{
    logLanguageSwitch(language);
    if (LanguageSwitch *switcher = languageSwitch())
        switcher->loadLanguage(localeForLanguage(language));
    else
        qCWarning(lcMainWindow) << "No language switch available; keeping the current language";
}

} // namespace

// Each group ticks the one button matching the config value; a value outside the listed ones
// leaves the whole group unticked.
void MainDialog::updateCountryPage()
{
    setCheckIcon(ui->buttonSelectUS, config.serverRegion == RegionAmerica);
    setCheckIcon(ui->buttonSelectIndia, config.serverRegion == RegionIndia);
    setCheckIcon(ui->buttonSelectChina, config.serverRegion == RegionChina);
    setCheckIcon(ui->buttonSelectEnglish2, config.language == LanguageEnglish);
    setCheckIcon(ui->buttonSelectChinese2, config.language == LanguageChinese);
    setCheckIcon(ui->buttonSelectSpanish2, config.language == LanguageSpanish);
}

// The region changes in memory first; when saving fails the page still shows the new region, but
// the uploader keeps its old one.
void MainDialog::onRegionSelected(int region)
{
    config.serverRegion = region;
    if (!config.saveGlobal()) {
        updateCountryPage();
        showSettingsNotWritten(outcomeBoxes);
        return;
    }
    updateCountryPage();
    VisionScreeningUploader::instance()->setRegion(
        VisionScreeningUploader::uploadRegionForServerRegion(region));
    qCDebug(lcMainWindow)
        << "[Config Sync] Server region updated in both AppConfig and VisionScreeningUploader";
}

void MainDialog::onLanguageSelected(int language)
{
    config.language = language;
    // On a failed save the new language stays in config but is not loaded.
    if (!config.saveGlobal()) {
        updateCountryPage();
        showSettingsNotWritten(outcomeBoxes);
        return;
    }

    // The form's retranslation puts the entry prompts back into the name and date fields; keep
    // what the operator has typed (the prompts are compared in the language being left).
    const QString name = ui->editName->text();
    const QString date = ui->editDate->text();
    const bool nameTyped = name != tr("Please enter your name");
    const bool dateTyped = date != tr("Year-Month-Date");

    loadLanguage(language);
    // Retranslation runs after loading so that tr() yields the new language.
    retranslate();

    if (nameTyped)
        ui->editName->setText(name);
    if (dateTyped)
        ui->editDate->setText(date);
}

// retranslateUi resets every form text, so the texts set at run time and each settings page are
// then redrawn from config.
void MainDialog::retranslate()
{
    ui->retranslateUi(this);
    applyRuntimeTexts();
    updateCountryPage();
    updateSleepTimePage();
    updateTimezonePage();
    updateReferralPage();
    updateParamPage();
}

void MainDialog::updateSleepTimePage()
{
    ui->labelClockScreenValue->setText(sleepTimeText(config.autoTimeoutMin));
    ui->labelClockShutdownValue->setText(sleepTimeText(config.autoPoweroffMin));
}

void MainDialog::onScreenOffTimeClicked()
{
    chooseSleepTime(true);
}

void MainDialog::onPowerOffTimeClicked()
{
    chooseSleepTime(false);
}

void MainDialog::chooseSleepTime(bool screenOff)
{
    // The button only positions the dialog.
    QPushButton *button = screenOff ? ui->buttonClockScreen : ui->buttonClockShutdown;

    TimeDlg dialog(this);
    dialog.adjustSize();
    const QRect frame = frameGeometry();
    // Centres the dialog horizontally on the frame with its top at the button's lower edge: a
    // frame from 0 to 799 and a dialog 400 wide give x = 399 - 200 = 199.
    const int x = (frame.left() + frame.right()) / 2 - dialog.width() / 2;
    const int y = button->mapToGlobal(QPoint(0, button->height())).y();
    dialog.move(x, y);
    // Any result other than 1, the QDialog::Accepted value, leaves the settings alone.
    if (dialog.exec() != 1)
        return;

    const int minutes = dialog.minutes;
    // A value below -1 is neither stored nor saved, yet the page redraw, the log line and the
    // timer re-arm still run.
    if (minutes >= -1) {
        if (screenOff)
            config.autoTimeoutMin = minutes;
        else
            config.autoPoweroffMin = minutes;
        if (!config.savePower()) {
            updateSleepTimePage();
            showSettingsNotWritten(outcomeBoxes);
            return;
        }
    }
    updateSleepTimePage();
    qCDebug(lcMainWindow).nospace().noquote()
        << (screenOff ? "Sleep Time set to " : "Poweroff Time set to ") << sleepTimeText(minutes);
    // Power timers are re-armed so the new durations take effect at once.
    armPowerTimers();
}

void MainDialog::updateTimezonePage()
{
    ui->labelTimeZoneZoneValue->setText(timezoneDisplayName(config.timezone));
}

void MainDialog::onTimezoneClicked()
{
    ZoneDlg dialog(this);
    dialog.adjustSize();
    const QRect frame = frameGeometry();
    dialog.move((frame.left() + frame.right()) / 2 - dialog.width() / 2,
                (frame.top() + frame.bottom()) / 2 - dialog.height() / 2);
    if (dialog.exec() != 1)
        return;

    const int zone = dialog.offset;
    config.timezone = zone;
    if (!config.saveTimezone()) {
        // The system keeps the zone the settings keep.
        updateTimezonePage();
        showSettingsNotWritten(outcomeBoxes);
        return;
    }
    updateTimezonePage();
    qCDebug(lcMainWindow).nospace().noquote() << "Timezone set to " << timezoneDisplayName(zone);

    const QString id = timezoneId(zone);
    // setTimezone takes a std::string; a failure is only logged, and the saved setting keeps the
    // new zone.
    if (SystemManager::instance().setTimezone(id.toUtf8().toStdString()))
        qCDebug(lcMainWindow).nospace().noquote() << "System timezone set to " << id;
    else
        qCWarning(lcMainWindow).nospace().noquote() << "Failed to set system timezone to " << id;
}

void MainDialog::updateReferralPage()
{
    // An unknown profile returns before any label changes.
    const FormMember<QWidget> *page = nullptr;
    QString name;
    QString icon;
    switch (config.profile) {
    case ProfileArnold:
        page = &ui->pageArnold;
        name = tr("Arnold");
        icon = QStringLiteral(":/png/history/1@2x.png");
        break;
    case ProfileMattaSilbert:
        page = &ui->pageMatta;
        name = tr("Matta");
        icon = QStringLiteral(":/png/history/2@2x.png");
        break;
    case ProfileArthur2:
        page = &ui->pageArthur2;
        name = tr("Arthur2");
        icon = QStringLiteral(":/png/history/3@2x.png");
        break;
    default:
        return;
    }
    // A referral page not made yet shows the profile when it is made (see wireLaterPages).
    if (ui->isBuilt(Ui::MainDialog::pageReferralUnit))
        ui->stackedWidgetReferral->setCurrentWidget(*page);
    ui->labelReferral->setText(name);
    ui->labelReferralIndex->setPixmap(formPixmap(icon));
}

void MainDialog::updateParamPage()
{
    setCheckIcon(ui->buttonParamEmailReporting, config.videoExportEnabled);
    // An empty address shows the input prompt instead.
    ui->labelParamEmailAddressValue->setText(config.videoExportEmail.isEmpty() ? tr("Please Input Email")
                                                                               : config.videoExportEmail);
    ui->valueParamPitch->setText(QString::number(config.sensorPitch));
    ui->valueParamDistance->setText(QString::number(config.sensorDistance));
}

void MainDialog::onEmailReportingToggled()
{
    // The toggled value stays in memory and on the page even when saving fails.
    config.videoExportEnabled = !config.videoExportEnabled;
    const bool saved = config.saveVideoExport();
    updateParamPage();
    if (!saved)
        showSettingsNotWritten(outcomeBoxes);
}

// Both deltas are applied together, and if either result leaves its bound both stay unchanged:
// pitch 99 with a step of +2 gives 101, over 100, so the distance step is dropped too.
void MainDialog::onCalibrationStep(int pitchDelta, int distanceDelta)
{
    const int pitch = config.sensorPitch + pitchDelta;
    const int distance = config.sensorDistance + distanceDelta;
    if (pitch < -pitchLimit || pitch > pitchLimit || distance < -distanceLimit || distance > distanceLimit) {
        qCDebug(lcMainWindow) << "Calibration stays at its limit: pitch" << config.sensorPitch << "distance"
                              << config.sensorDistance;
        return;
    }
    config.sensorPitch = pitch;
    config.sensorDistance = distance;
    if (!config.saveSensor()) {
        updateParamPage();
        showSettingsNotWritten(outcomeBoxes);
        return;
    }
    updateParamPage();
    // The sensor manager only takes the calibration after a successful save, and only once it
    // exists.
    if (sensorManager)
        sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);
}

void MainDialog::onFactoryResetClicked()
{
    // Only a return of 0 continues; any other answer leaves every setting untouched.
    if (outcomeBoxes.ask(tr("Restore"), QString(), tr("Yes"), QString(), tr("No")) != 0)
        return;

    // Every key goes; the defaults are not written back, so the next start loads them again.
    if (!config.clearAll()) {
        showSettingsNotWritten(outcomeBoxes);
        return;
    }
    qCDebug(lcMainWindow) << "Settings reset to factory default";
    // The readings follow the calibration the Param page now shows.
    if (sensorManager)
        sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);

    // The language is loaded before retranslate so the redrawn pages use it; the system timezone
    // is restored afterwards.
    armPowerTimers();
    loadLanguage(config.language);
    retranslate();

    const QString id = timezoneId(config.timezone);
    if (SystemManager::instance().setTimezone(id.toUtf8().toStdString()))
        qCDebug(lcMainWindow).noquote() << "Factory reset: system timezone restored to" << id;
    else
        qCWarning(lcMainWindow).noquote() << "Factory reset: failed to restore system timezone to" << id;

    updateReferralPage();
    updateTimezonePage();
    onPeriodicUpdate();
    resetHistoryPage();
    resetInfoInput();
}
