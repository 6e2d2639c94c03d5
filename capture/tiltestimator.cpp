#include "tiltestimator.h"

#include <QtMath>
#include <cmath>

namespace {
constexpr double degreesPerRadian = 57.29577951308232;
}

SensorManager::TiltEstimator::TiltEstimator(QObject *parent)
    : QObject(parent)
{
}

void SensorManager::TiltEstimator::onSampleReady()
{
    if (!reader.hasSample()) {
        valid = false;
        return;
    }
    const Qmi8658Reader::Vector g = reader.gravity();
    const double gx = g.x, gy = g.y, gz = g.z;
    const double length2 = gx * gx + gy * gy + gz * gz;
    if (length2 <= 1e-6) {
        valid = false;
        return;
    }
    const double length = std::sqrt(length2);
    const double nx = gx / length, ny = gy / length, nz = gz / length;
    pitch = -degreesPerRadian * std::atan2(nz, ny);
    roll = degreesPerRadian * std::atan2(nx, ny);
    tilt = degreesPerRadian * std::acos(qBound(-1.0, ny, 1.0));
    if (nz < 0)
        tilt = -tilt;
    valid = true;
    emit tiltUpdated();
}
