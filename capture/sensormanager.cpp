#include "sensormanager.h"

#include "capturelog.h"
#include "clock.h"
#include "devicepath.h"
#include "distancesensor.h"
#include "tiltestimator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char batteryDir[] = "/sys/class/power_supply/battery";
const char iioDir[] = "/sys/bus/iio/devices";

} // namespace

SensorManager::SensorManager(QObject *parent)
    : QObject(parent)
{
    SensorReadings::registerMetaType();
    locateBattery();
    locateLight();
    m_distance = new DistanceSensor(3, 0x29);
    m_tilt = new TiltEstimator;
    connect(&m_tilt->reader, &Qmi8658Reader::sampleReady, m_tilt, &TiltEstimator::onSampleReady);
    connect(m_tilt, &TiltEstimator::tiltUpdated, this, &SensorManager::pollSensors);
}

SensorManager::~SensorManager()
{
    stop();
    delete m_distance;
    m_distance = nullptr;
    delete m_tilt;
    m_tilt = nullptr;
}

void SensorManager::setCalibration(int pitchOffsetDeg, int distanceOffsetCm)
{
    m_pitchOffset = pitchOffsetDeg;
    m_distanceOffset = distanceOffsetCm;
    qCDebug(lcCapture) << "SensorManager: Calibration updated:"
                       << "pitch offset =" << m_pitchOffset << "deg,"
                       << "distance offset =" << m_distanceOffset << "cm";
}

void SensorManager::start(int intervalMs)
{
    m_tilt->reader.start();
    m_distance->startThread();
    if (intervalMs >= 1) {
        m_pollTimer.setInterval(intervalMs);
        connect(&m_pollTimer, &QTimer::timeout, this, &SensorManager::pollSensors, Qt::UniqueConnection);
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
    }
}

void SensorManager::stop()
{
    m_tilt->reader.stop();
    m_distance->stopThread();
    if (m_pollTimer.isActive())
        m_pollTimer.stop();
}

void SensorManager::pollSensors()
{
    m_last = collectReadings();
    emit readingsUpdated(m_last);
}

SensorReadings SensorManager::collectReadings()
{
    SensorReadings r;
    r.timestamp = platform::Clock::now();
    fillBattery(r);
    fillLight(r);
    fillTilt(r);
    fillDistance(r);
    return r;
}

void SensorManager::locateBattery()
{
    const QString dir = platform::devicePath(QLatin1String(batteryDir));
    const QString status = dir + QStringLiteral("/status");
    const QString capacity = dir + QStringLiteral("/capacity");
    if (QFileInfo(dir).isDir() && QFileInfo::exists(status) && QFileInfo::exists(capacity)) {
        m_batteryStatusPath = status;
        m_batteryCapacityPath = capacity;
    } else {
        m_batteryStatusPath.clear();
        m_batteryCapacityPath.clear();
    }
}

void SensorManager::locateLight()
{
    m_lightPath.clear();
    const QDir dir(platform::devicePath(QLatin1String(iioDir)));
    if (!dir.exists())
        return;
    const QStringList devices
        = dir.entryList({ QStringLiteral("iio:device*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &device : devices) {
        const QString file = dir.filePath(device + QStringLiteral("/in_illuminance0_input"));
        if (QFileInfo::exists(file)) {
            m_lightPath = file;
            return;
        }
    }
}

QString SensorManager::readText(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

void SensorManager::fillBattery(SensorReadings &r)
{
    if (m_batteryStatusPath.isEmpty())
        locateBattery();
    const QString status = readText(m_batteryStatusPath);
    bool ok = false;
    const int percent = readText(m_batteryCapacityPath).toInt(&ok, 10);
    if (!status.isEmpty() && ok) {
        r.batteryValid = true;
        r.batteryPercent = percent;
        r.batteryStatus = status;
    } else {
        r.batteryValid = false;
        r.batteryPercent = -1;
        r.batteryStatus.clear();
    }
}

void SensorManager::fillLight(SensorReadings &r)
{
    if (m_lightPath.isEmpty())
        locateLight();
    bool ok = false;
    const double lux = readText(m_lightPath).toDouble(&ok);
    r.lightValid = ok;
    r.lux = ok ? lux : 0.0;
}

void SensorManager::fillTilt(SensorReadings &r) const
{
    if (!m_tilt->valid)
        return;
    r.tiltValid = true;
    r.pitch = m_tilt->pitch + m_pitchOffset;
    r.roll = m_tilt->roll;
    r.tilt = m_tilt->tilt + m_pitchOffset;
}

void SensorManager::fillDistance(SensorReadings &r) const
{
    const std::pair<int, bool> pair = m_distance->latest();
    if (pair.first >= 0 && pair.second) {
        r.distanceValid = true;
        r.distanceMm = pair.first + 10 * m_distanceOffset;
    } else {
        r.distanceValid = false;
        r.distanceMm = -1;
    }
}
