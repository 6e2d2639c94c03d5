/*
 * Polls the sensors once a second, swaps in camera brightness for the ambient light sensor when
 * the configuration asks for it or the sensor reads dark, and on the camera page shows pitch,
 * distance and brightness, each coloured by whether it is in range. The same readings feed the
 * viewfinder overlay. Its focusAchieved signal starts a one-second single-shot debounce, and when
 * that fires the startCapture hook runs only if the overlay is still Focused and no capture is
 * busy. The brightness and capture hooks are set from outside through setCameraBrightnessSource
 * and setCaptureHooks; while either is empty, no camera brightness is read or no capture starts.
 * The AUTO button toggles auto capture.
 */
#include "maindialog.h"

#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "sensormanager.h"
#include "ui_maindialog.h"
#include "viewfinderoverlay.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

const QString inRangeStyle
    = QStringLiteral("QLabel { color: rgb(50, 227, 233); font: 30px; background-color: rgb(12, 12, 12); }");
const QString outOfRangeStyle
    = QStringLiteral("QLabel { color: rgb(204, 0, 0); font: 30px; background-color: rgb(12, 12, 12); }");
const QString autoOnStyle
    = QStringLiteral("color: rgb(50, 227, 233); font: 30px; border: none; background-color: transparent;");
const QString autoOffStyle
    = QStringLiteral("color: rgb(136, 138, 133); font: 30px; border: none; background-color: transparent;");
const QString notAvailable = QStringLiteral("--");
constexpr int sensorPollMs = 1000;
// Focus must hold this long before auto capture fires.
constexpr int autoCaptureDelayMs = 1000;

// Snapshots arrive about 100 times a second: a label is touched only when what it shows changes
// (a new style sheet re-polishes the widget even when it is the same).
void showReadout(QLabel *value, QLabel *caption, const QString &text, bool inRange)
{
    // Binds a reference to one of the two static strings, so nothing is copied per snapshot.
    const QString &style = inRange ? inRangeStyle : outOfRangeStyle;
    if (value) {
        if (value->text() != text)
            value->setText(text);
        if (value->styleSheet() != style)
            value->setStyleSheet(style);
    }
    // The caption only takes the colour; its text never changes here.
    if (caption && caption->styleSheet() != style)
        caption->setStyleSheet(style);
}

} // namespace

void MainDialog::setupSensors()
{
    sensorManager = new SensorManager(this);
    connect(sensorManager, &SensorManager::readingsUpdated, this, &MainDialog::onSensorReadingsUpdated);
    sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);
    sensorManager->start(sensorPollMs);
}

void MainDialog::setupOverlay()
{
    overlay = new ViewfinderOverlay(ui, this);

    autoCaptureTimer = new QTimer(this);
    autoCaptureTimer->setObjectName(QStringLiteral("autoCaptureTimer"));
    autoCaptureTimer->setSingleShot(true);
    autoCaptureTimer->setInterval(autoCaptureDelayMs);
    connect(autoCaptureTimer, &QTimer::timeout, this, &MainDialog::onAutoCaptureDelayElapsed);

    // When the form lacks the button, auto capture cannot be toggled and keeps its initial state.
    if (!ui->buttonFocusAuto) {
        qCWarning(lcMainWindow) << "buttonFocusAuto not found in UI";
    } else {
        updateAutoCaptureButton();
        connect(ui->buttonFocusAuto, &QPushButton::clicked, this, &MainDialog::onAutoCaptureToggled);
    }
    connect(overlay, &ViewfinderOverlay::focusAchieved, this, &MainDialog::onFocusAchieved);
}

void MainDialog::setCameraBrightnessSource(std::function<int()> source)
{
    cameraBrightnessSource = std::move(source);
}

void MainDialog::setCaptureHooks(std::function<bool()> busy, std::function<void()> start)
{
    captureBusy = std::move(busy);
    startCapture = std::move(start);
}

void MainDialog::prepareCameraSensors()
{
    // Each camera session starts with the IR lamp flag off, so brightness is judged from the light
    // values alone until the flag is set again.
    irLampOn = false;
    updateAutoCaptureButton();
    if (overlay)
        overlay->reset();
}

// ForceAls always keeps the sensor value; Auto keeps it only when valid and above 1 lux; in every
// other case camera brightness replaces it. For example, Auto with a sensor reading of 0.5 lux
// switches to the camera, and a negative camera value or a missing source marks the light invalid.
void MainDialog::applyAmbientLightSource(SensorReadings &readings)
{
    if (config.ambientLightSource == LightSourceForceAls)
        return;
    if (config.ambientLightSource == LightSourceAuto && readings.lightValid && readings.lux > 1.0)
        return;
    readings.brightnessFromCamera = true;
    if (cameraBrightnessSource) {
        readings.cameraBrightness = cameraBrightnessSource();
        readings.lightValid = readings.cameraBrightness >= 0;
    } else {
        readings.cameraBrightness = -1;
        readings.lightValid = false;
    }
}

void MainDialog::onSensorReadingsUpdated(const SensorReadings &readings)
{
    // Only the stored copy is altered; the battery indicator still gets the readings exactly as
    // the sensor sent them.
    latestReadings = readings;
    applyAmbientLightSource(latestReadings);
    updateBatteryIndicator(readings);
    // The stored snapshot and battery indicator update on every page, but the readouts and overlay
    // only on the camera page.
    if (navigator->currentPage() != PageID::Camera)
        return;

    const SensorReadings &r = latestReadings;
    // Pitch is rounded to whole degrees with a degree sign and counts as in range within plus or
    // minus 5 degrees.
    showReadout(ui->labelPitchValue, ui->labelPitch,
                r.tiltValid ? QString::number(qRound(r.pitch)) + QChar(0x00B0) : notAvailable,
                r.tiltValid && std::fabs(r.pitch) <= 5.0);
    // Millimetres become centimetres rounded half up: 1004 shows 100 and 1005 shows 101; in range
    // means 950 to 1050 mm.
    showReadout(ui->labelDistanceValue, ui->labelDistance,
                r.distanceValid ? QString::number((r.distanceMm + 5) / 10) : notAvailable,
                r.distanceValid && r.distanceMm >= 950 && r.distanceMm <= 1050);

    QString brightness = notAvailable;
    if (r.lightValid)
        brightness
            = r.brightnessFromCamera ? QString::number(r.cameraBrightness) : QString::number(r.lux, 'g', 6);
    // Good light means camera brightness below 20, or sensor lux at most 1000; an IR lamp that is
    // on makes it good regardless.
    const bool lightGood = (r.brightnessFromCamera && r.lightValid && r.cameraBrightness < 20)
        || (!r.brightnessFromCamera && r.lightValid && r.lux <= 1000.0) || irLampOn;
    showReadout(ui->labelBrightnessValue, ui->labelBrightness, brightness, lightGood);

    // Without a valid tilt the overlay gets nothing, not even the pitch guide.
    if (!overlay || !r.tiltValid)
        return;
    overlay->updatePitchGuide(r.pitch);
    if (r.distanceValid && (r.lightValid || irLampOn)) {
        // The overlay takes lux, so camera brightness is mapped to 0 when good or 1001 when not,
        // just across the 1000 lux limit used above.
        const double lux = r.brightnessFromCamera ? (lightGood ? 0.0 : 1001.0) : r.lux;
        overlay->onSensorUpdate(r.distanceMm, irLampOn, r.pitch, lux);
    }
}

void MainDialog::onFocusAchieved(bool success)
{
    // Ignored while auto capture is off, off the camera page, or during a capture; an unset
    // captureBusy counts as not busy.
    if (!autoCaptureEnabled || navigator->currentPage() != PageID::Camera || (captureBusy && captureBusy()))
        return;
    // Further success signals while the timer runs do not restart it, so the delay counts from the
    // first one.
    if (success && !autoCaptureTimer->isActive()) {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus achieved, starting debounce timer (1s)";
        autoCaptureTimer->start(autoCaptureDelayMs);
    } else if (!success && autoCaptureTimer->isActive()) {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus lost, timer stopped";
        autoCaptureTimer->stop();
    }
}

void MainDialog::onAutoCaptureDelayElapsed()
{
    // Busy state and focus are checked again because either may have changed during the delay.
    if (captureBusy && captureBusy())
        return;
    if (overlay && overlay->state() == ViewfinderOverlay::Focused) {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus confirmed after delay, triggering capture";
        if (startCapture)
            startCapture();
        else
            qCWarning(lcMainWindow) << "[AutoCapture] No capture sequence to start";
    } else {
        qCDebug(lcMainWindow) << "[AutoCapture] Focus lost during delay, capture cancelled";
    }
}

void MainDialog::onAutoCaptureToggled()
{
    autoCaptureEnabled = !autoCaptureEnabled;
    updateAutoCaptureButton();
    qCDebug(lcMainWindow) << "[AutoCapture] Toggled to:" << (autoCaptureEnabled ? "ON" : "OFF");
    // Turning auto capture off also drops a capture already waiting on the timer.
    if (!autoCaptureEnabled && autoCaptureTimer->isActive())
        autoCaptureTimer->stop();
}

void MainDialog::updateAutoCaptureButton()
{
    if (!ui->buttonFocusAuto)
        return;
    ui->buttonFocusAuto->setText(autoCaptureEnabled ? tr("AUTO ON") : tr("AUTO OFF"));
    ui->buttonFocusAuto->setStyleSheet(autoCaptureEnabled ? autoOnStyle : autoOffStyle);
}
