#include "maindialog.h"

#include "batterylevel.h"
#include "clock.h"
#include "formpictures.h"
#include "mainwindowlog.h"
#include "systemmanager.h"
#include "ui_maindialog.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>

namespace {

// The clock is shown once the system time is plausible, i.e. set by some time source.
constexpr int lastImplausibleYear = 2023;
constexpr qint64 chargeStepMs = 600;
constexpr int fullLevel = 5;

const char *const batteryPixmaps[] = {
    ":/png/history/battery0@2x.png", ":/png/history/battery2@2x.png", ":/png/history/battery4@2x.png",
    ":/png/history/battery6@2x.png", ":/png/history/battery8@2x.png", ":/png/history/battery@2x.png",
};

} // namespace

void MainDialog::onPeriodicUpdate()
{
    const QDateTime now = platform::Clock::now();
    if (!clockSynchronized && now.date().year() > lastImplausibleYear) {
        clockSynchronized = true;
        qCDebug(lcMainWindow).noquote()
            << "[NTP] Time synchronized:" << now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (clockSynchronized) {
        showClockTexts(now);
    } else {
        ui->labelTime->clear();
        if (ui->isBuilt(Ui::MainDialog::pageTimeZoneUnit))
            ui->labelTimeZoneTimeValue->clear();
    }
    updateBatteryIndicator(latestReadings);
}

void MainDialog::showClockTexts(const QDateTime &now)
{
    const QString text = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    ui->labelTime->setText(text);
    // The time-zone page shows the same clock; it copies it when it is made.
    if (ui->isBuilt(Ui::MainDialog::pageTimeZoneUnit))
        ui->labelTimeZoneTimeValue->setText(text);
}

void MainDialog::updateBatteryIndicator(const SensorReadings &readings)
{
    if (!ui || !ui->labelBattery)
        return;
    if (!readings.batteryValid) {
        showBatteryLevel(0);
        return;
    }

    const int percent = readings.batteryPercent;
    const int level = batteryLevelForPercent(percent);
    const QString status = readings.batteryStatus.trimmed().toLower();

    if (status == QLatin1String("charging")) {
        // Climb from the true level to full, one step at least every 600 ms, and start again.
        const qint64 now = platform::Clock::now().toMSecsSinceEpoch();
        if (lastChargeAnimationMs == 0 || now - lastChargeAnimationMs >= chargeStepMs
            || now < lastChargeAnimationMs) {
            const int step = (displayedBatteryLevel + 1) % (fullLevel + 1);
            displayedBatteryLevel = level == fullLevel ? fullLevel : qMax(step, level);
            lastChargeAnimationMs = now;
        }
        lowBatteryWarningArmed = true;
    } else {
        displayedBatteryLevel = level;
        if (status == QLatin1String("not charging") || status == QLatin1String("full"))
            lowBatteryWarningArmed = true;
        lastChargeAnimationMs = 0;
    }

    if (displayedBatteryLevel < 1)
        displayedBatteryLevel = 0;
    showBatteryLevel(displayedBatteryLevel);

    const bool draining = status.isEmpty() || status == QLatin1String("discharging");
    if (!draining || percent < 0)
        return;
    if (percent > 30) {
        lowBatteryWarningArmed = true;
    } else if (percent < 20 && lowBatteryWarningArmed) {
        // Disarmed before the box runs: readings that arrive while it is open open no second one.
        lowBatteryWarningArmed = false;
        qCDebug(lcMainWindow) << "Low battery warning 1";
        outcomeBoxes.tell(tr("Low Battery"), tr("20% battery remaining"));
        qCDebug(lcMainWindow) << "Low battery warning 2";
    }
}

void MainDialog::showBatteryLevel(int level)
{
    // Readings come about 100 times a second; the pixmap is loaded only when the level changes.
    level = qBound(0, level, fullLevel);
    if (level == shownBatteryLevel)
        return;
    shownBatteryLevel = level;
    ui->labelBattery->setPixmap(formPixmap(QLatin1String(batteryPixmaps[level])));
}

void MainDialog::onPowerOffClicked()
{
    if (outcomeBoxes.ask(tr("Power Off"), QString(), tr("Yes"), QString(), tr("No")) == 0) {
        qCDebug(lcMainWindow) << "System shutting down...";
        SystemManager::instance().powerOff();
    }
}
