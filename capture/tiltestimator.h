#pragma once

#include "qmi8658reader.h"
#include "sensormanager.h"

#include <QObject>

// Pitch, roll and tilt of the device, in degrees, from the IMU reader's gravity vector.
class SensorManager::TiltEstimator : public QObject
{
    Q_OBJECT
public:
    explicit TiltEstimator(QObject *parent = nullptr);

    Qmi8658Reader reader;
    double pitch = 0.0;
    double roll = 0.0;
    double tilt = 0.0;
    bool valid = false;

public Q_SLOTS:
    void onSampleReady();

Q_SIGNALS:
    void tiltUpdated();
};
