#pragma once

#include "sensorreadings.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The one place that collects what the device's sensors say: battery and ambient light from
// sysfs, tilt from the IMU, distance from the time-of-flight sensor. Each snapshot goes out as
// readingsUpdated, on every poll tick and after every tilt update.
class SensorManager : public QObject
{
    Q_OBJECT
public:
    class DistanceSensor;
    class TiltEstimator;

    explicit SensorManager(QObject *parent = nullptr);
    ~SensorManager() override;

    // Pitch offset in degrees, distance offset in centimetres; both apply from the next snapshot.
    void setCalibration(int pitchOffsetDeg, int distanceOffsetCm);
    // Starts the IMU, the distance thread and, for intervalMs >= 1, the poll timer.
    void start(int intervalMs);
    // Stops them again; the distance sensor keeps ranging with its bus open.
    void stop();

    SensorReadings collectReadings();
    SensorReadings lastReadings() const { return m_last; }

    DistanceSensor *distanceSensor() const { return m_distance; }
    TiltEstimator *tiltEstimator() const { return m_tilt; }
    const QTimer &pollTimer() const { return m_pollTimer; }

public Q_SLOTS:
    void pollSensors();

Q_SIGNALS:
    void readingsUpdated(const SensorReadings &readings);

private:
    void locateBattery();
    void locateLight();
    static QString readText(const QString &path);
    void fillBattery(SensorReadings &r);
    void fillLight(SensorReadings &r);
    void fillTilt(SensorReadings &r) const;
    void fillDistance(SensorReadings &r) const;

    QString m_batteryStatusPath;
    QString m_batteryCapacityPath;
    QString m_lightPath;
    DistanceSensor *m_distance = nullptr;
    TiltEstimator *m_tilt = nullptr;
    QTimer m_pollTimer;
    SensorReadings m_last;
    int m_pitchOffset = 0;
    int m_distanceOffset = 0;
};
