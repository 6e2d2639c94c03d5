// The settings pages (country, sleep time, time zone, referral standard, parameters) and the
// factory reset.

#include "maindialog.h"

#include "languageswitch.h"
#include "msgdialog.h"
#include "sensormanager.h"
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

struct ZoneRow
{
    int zone;
    const char *displayName;
    const char *zoneId;
};

// The choices of the zone chooser. Their display names are translated in the chooser's own
// context, whose catalogue carries them.
const ZoneRow zoneRows[] = {
    { -110, "UTC-11: Midway Islands Time", "Pacific/Midway" },
    { -100, "UTC-10: Hawaii Standard Time", "Pacific/Honolulu" },
    { -90, "UTC-09: Alaska Standard Time", "America/Anchorage" },
    { -80, "UTC-08: Pacific Standard Time", "America/Los_Angeles" },
    { -70, "UTC-07: Mountain Standard Time", "America/Denver" },
    { -60, "UTC-06: Central Standard Time", "America/Chicago" },
    { -50, "UTC-05: Eastern Standard Time", "America/New_York" },
    { -40, "UTC-04: Virgin Islands Time", "America/Puerto_Rico" },
    { -30, "UTC-03: Brazil Eastern Time", "America/Sao_Paulo" },
    { -20, "UTC-02: Noronha Standard Time", "America/Noronha" },
    { -10, "UTC-01: Central African Time", "Atlantic/Cape_Verde" },
    { 0, "UTC+00: Universal Coordinated Time", "UTC" },
    { 10, "UTC+01: European Central Time", "Europe/Berlin" },
    { 20, "UTC+02: Eastern European Time", "Europe/Helsinki" },
    { 30, "UTC+03: Eastern African Time", "Africa/Nairobi" },
    { 40, "UTC+04: Near East Time", "Asia/Dubai" },
    { 50, "UTC+05: Pakistan Lahore Time", "Asia/Karachi" },
    { 55, "UTC+5.5: Indian Standard Time", "Asia/Kolkata" },
    { 60, "UTC+06: Bangladesh Standard Time", "Asia/Dhaka" },
    { 70, "UTC+07: Vietnam Standard Time", "Asia/Bangkok" },
    { 80, "UTC+08: China Standard Time", "Asia/Shanghai" },
    { 90, "UTC+09: Japan Standard Time", "Asia/Tokyo" },
    { 100, "UTC+10: Australia Eastern Time", "Australia/Sydney" },
    { 110, "UTC+11: Solomon Standard Time", "Pacific/Guadalcanal" },
    { 120, "UTC+12: New Zealand Standard Time", "Pacific/Auckland" },
};

// A value that is not in the table is shown and applied as UTC.
const ZoneRow &zoneRow(int zone)
{
    const ZoneRow *utc = nullptr;
    for (const ZoneRow &row : zoneRows) {
        if (row.zone == zone)
            return row;
        if (row.zone == 0)
            utc = &row;
    }
    return *utc;
}

void setCheckIcon(QAbstractButton *button, bool checked)
{
    if (button)
        button->setIcon(QIcon(checked ? checkOnIcon : checkOffIcon));
}

void logLanguageSwitch(int language)
{
    switch (language) {
    case LanguageChinese:
        qDebug() << "Switching language to Chinese";
        break;
    case LanguageSpanish:
        qDebug() << "Switching language to Spanish";
        break;
    default:
        qDebug() << "Switching language to English";
        break;
    }
}

void loadLanguage(int language)
{
    logLanguageSwitch(language);
    if (LanguageSwitch *switcher = languageSwitch())
        switcher->loadLanguage(localeForLanguage(language));
    else
        qWarning() << "No language switch available; keeping the current language";
}

} // namespace

QString sleepTimeText(int minutes)
{
    // The same texts as the buttons of the time chooser, translated in its context.
    const char *text = "Unknown";
    switch (minutes) {
    case 1:
        text = "1 Minute";
        break;
    case 5:
        text = "5 Minutes";
        break;
    case 10:
        text = "10 Minutes";
        break;
    case 30:
        text = "30 Minutes";
        break;
    case 60:
        text = "1 Hour";
        break;
    case -1:
        text = "Never";
        break;
    default:
        break;
    }
    return QCoreApplication::translate("TimeDlg", text);
}

QString timezoneDisplayName(int zone)
{
    return QCoreApplication::translate("ZoneDlg", zoneRow(zone).displayName);
}

QString timezoneId(int zone)
{
    return QString::fromLatin1(zoneRow(zone).zoneId);
}

void MainDialog::updateCountryPage()
{
    setCheckIcon(ui->buttonSelectUS, config.serverRegion == RegionAmerica);
    setCheckIcon(ui->buttonSelectIndia, config.serverRegion == RegionIndia);
    setCheckIcon(ui->buttonSelectChina, config.serverRegion == RegionChina);
    setCheckIcon(ui->buttonSelectEnglish2, config.language == LanguageEnglish);
    setCheckIcon(ui->buttonSelectChinese2, config.language == LanguageChinese);
    setCheckIcon(ui->buttonSelectSpanish2, config.language == LanguageSpanish);
}

void MainDialog::onRegionSelected(int region)
{
    config.serverRegion = region;
    config.saveGlobal();
    updateCountryPage();
    VisionScreeningUploader::instance()->setRegion(VisionScreeningUploader::uploadRegionForServerRegion(region));
    qDebug() << "[Config Sync] Server region updated in both AppConfig and VisionScreeningUploader";
}

void MainDialog::onLanguageSelected(int language)
{
    config.language = language;
    config.saveGlobal();

    // The form's retranslation puts the entry prompts back into the name and date fields; keep
    // what the operator has typed (the prompts are compared in the language being left).
    const QString name = ui->editName->text();
    const QString date = ui->editDate->text();
    const bool nameTyped = name != tr("Please enter your name");
    const bool dateTyped = date != tr("Year-Month-Date");

    loadLanguage(language);
    retranslate();

    if (nameTyped)
        ui->editName->setText(name);
    if (dateTyped)
        ui->editDate->setText(date);
}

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
    QPushButton *button = screenOff ? ui->buttonClockScreen : ui->buttonClockShutdown;

    TimeDlg dialog(this);
    dialog.adjustSize();
    const QRect frame = frameGeometry();
    const int x = (frame.left() + frame.right()) / 2 - dialog.width() / 2;
    const int y = button->mapToGlobal(QPoint(0, button->height())).y();
    dialog.move(x, y);
    if (dialog.exec() != 1)
        return;

    const int minutes = dialog.minutes;
    if (minutes >= -1) {
        if (screenOff)
            config.autoTimeoutMin = minutes;
        else
            config.autoPoweroffMin = minutes;
        config.savePower();
    }
    updateSleepTimePage();
    qDebug().nospace().noquote() << (screenOff ? "Sleep Time set to " : "Poweroff Time set to ")
                                 << sleepTimeText(minutes);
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
    config.saveTimezone();
    updateTimezonePage();
    qDebug().nospace().noquote() << "Timezone set to " << timezoneDisplayName(zone);

    const QString id = timezoneId(zone);
    if (SystemManager::instance().setTimezone(id.toUtf8().toStdString()))
        qDebug().nospace().noquote() << "System timezone set to " << id;
    else
        qWarning().nospace().noquote() << "Failed to set system timezone to " << id;
}

void MainDialog::updateReferralPage()
{
    QWidget *page = nullptr;
    QString name;
    QString icon;
    switch (config.profile) {
    case ProfileArnold:
        page = ui->pageArnold;
        name = tr("Arnold");
        icon = QStringLiteral(":/png/history/1@2x.png");
        break;
    case ProfileMattaSilbert:
        page = ui->pageMatta;
        name = tr("Matta");
        icon = QStringLiteral(":/png/history/2@2x.png");
        break;
    case ProfileArthur2:
        page = ui->pageArthur2;
        name = tr("Arthur2");
        icon = QStringLiteral(":/png/history/3@2x.png");
        break;
    default:
        return;
    }
    ui->stackedWidgetReferral->setCurrentWidget(page);
    ui->labelReferral->setText(name);
    ui->labelReferralIndex->setPixmap(QPixmap(icon));
}

void MainDialog::updateParamPage()
{
    setCheckIcon(ui->buttonParamEmailReporting, config.videoExportEnabled);
    ui->labelParamEmailAddressValue->setText(config.videoExportEmail.isEmpty() ? tr("Please Input Email")
                                                                               : config.videoExportEmail);
    ui->valueParamPitch->setText(QString::number(config.sensorPitch));
    ui->valueParamDistance->setText(QString::number(config.sensorDistance));
}

void MainDialog::onEmailReportingToggled()
{
    config.videoExportEnabled = !config.videoExportEnabled;
    config.saveVideoExport();
    updateParamPage();
}

void MainDialog::onCalibrationStep(int pitchDelta, int distanceDelta)
{
    const int pitch = config.sensorPitch + pitchDelta;
    const int distance = config.sensorDistance + distanceDelta;
    if (pitch < -pitchLimit || pitch > pitchLimit || distance < -distanceLimit || distance > distanceLimit) {
        qDebug() << "Calibration stays at its limit: pitch" << config.sensorPitch << "distance"
                 << config.sensorDistance;
        return;
    }
    config.sensorPitch = pitch;
    config.sensorDistance = distance;
    config.saveSensor();
    updateParamPage();
    if (sensorManager)
        sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);
}

void MainDialog::onFactoryResetClicked()
{
    MsgDialog box;
    box.setMessage(tr("Restore"), QString(), tr("Yes"), QString(), tr("No"));
    if (box.exec() != 1 || box.clickedButton != 0)
        return;

    // Every key goes; the defaults are not written back, so the next start loads them again.
    config.settings.clear();
    config.settings.sync();
    config.load();
    qDebug() << "Settings reset to factory default";
    // The readings follow the calibration the Param page now shows.
    if (sensorManager)
        sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);

    armPowerTimers();
    loadLanguage(config.language);
    retranslate();

    const QString id = timezoneId(config.timezone);
    if (SystemManager::instance().setTimezone(id.toUtf8().toStdString()))
        qDebug().noquote() << "Factory reset: system timezone restored to" << id;
    else
        qWarning().noquote() << "Factory reset: failed to restore system timezone to" << id;

    updateReferralPage();
    updateTimezonePage();
    onPeriodicUpdate();
    resetHistoryPage();
    resetInfoInput();
}
