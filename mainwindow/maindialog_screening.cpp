// The screening road from the camera page to the result page (the logic lives in ScreeningPage),
// the sensor snapshots it shares with the battery indicator, and the Pass/Refer judgement.
#include "maindialog.h"

#include "criteria.h"
#include "screeningpage.h"
#include "sensormanager.h"
#include "ui_maindialog.h"

#include <QDate>

namespace {

// Poll period in milliseconds handed to SensorManager::start.
constexpr int sensorPollMs = 1000;

// Parses only the "yyyy-MM-dd" form: "2019-03-07" gives 7 March 2019, while any other text, such
// as the untouched entry prompt, gives an invalid QDate that is still passed on as the birth date.
QDate dateOf(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void MainDialog::initScreeningPage()
{
    ScreeningPage::Window window;
    window.widget = this;
    // The lambda reads the name field, date field and isMale each time the page calls it, so the
    // page sees the current entry and not the values at setup.
    window.person = [this] { return ScreeningPerson { ui->editName->text(), isMale, ui->editDate->text() }; };
    window.networkConnected = [this] { return wifiManager.isConnected(); };
    window.boxes = &outcomeBoxes;
    screeningPage = new ScreeningPage(ui, config, navigator, window, this);
    connect(screeningPage, &ScreeningPage::uploadJobStarted, this, &MainDialog::beginJob);
    connect(screeningPage, &ScreeningPage::uploadJobEnded, this, &MainDialog::endJob);
    // Every result the page saves schedules an automatic mail of its record.
    connect(screeningPage, &ScreeningPage::resultSaved, this,
            [this](const ScreeningResult &result) { scheduleAutoMail(result.record()); });
    connect(&wifiManager, &WiFiManager::connectionLost, screeningPage, &ScreeningPage::onWifiConnectionLost);
}

void MainDialog::setupSensors()
{
    sensorManager = new SensorManager(this);
    connect(sensorManager, &SensorManager::readingsUpdated, this, &MainDialog::onSensorReadingsUpdated);
    sensorManager->setCalibration(config.sensorPitch, config.sensorDistance);
    sensorManager->start(sensorPollMs);
}

void MainDialog::onSensorReadingsUpdated(const SensorReadings &readings)
{
    // The snapshot is stored before the indicator and page run, so anything they call that reads
    // latestReadings already sees this update.
    latestReadings = readings;
    updateBatteryIndicator(readings);
    screeningPage->onSensorReadingsUpdated(readings);
}

int MainDialog::ageInMonths(const QDate &birthDate) const
{
    return ::ageInMonths(birthDate);
}

// These three judge with a fixed profile whatever config.profile holds; calculatePassRefer below
// is the one that follows the configured profile.
int MainDialog::arnoldPassRefer(const VisionScreeningUploader::VisionResult &result)
{
    return judgeScreening(ProfileArnold, ScreeningPage::refractionOf(result), dateOf(ui->editDate->text()));
}

int MainDialog::mattaSilbertPassRefer(const VisionScreeningUploader::VisionResult &result)
{
    return judgeScreening(ProfileMattaSilbert, ScreeningPage::refractionOf(result),
                          dateOf(ui->editDate->text()));
}

int MainDialog::arthur2PassRefer(const VisionScreeningUploader::VisionResult &result)
{
    return judgeScreening(ProfileArthur2, ScreeningPage::refractionOf(result), dateOf(ui->editDate->text()));
}

bool MainDialog::calculatePassRefer(const VisionScreeningUploader::VisionResult &result)
{
    // Any positive judgement becomes true; zero or a negative value becomes false.
    return judgeScreening(config.profile, ScreeningPage::refractionOf(result), dateOf(ui->editDate->text()))
        > 0;
}
