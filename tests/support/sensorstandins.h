#pragma once

#include <QString>

class TempDeviceRoot;

// Puts the sensor stand-ins into a test's device tree, as sim/make-root does, keeping whatever is
// there already: the battery and ambient-light files, the input-device list with the IMU's two
// devices (event1 and event2, sysfs input3 and input4), the accelerometer's event FIFO, the bus
// file of the time-of-flight chip ("/dev/i2c-3", simulated at 0x29) and the chip's scene file.
bool createSensorStandIns(const TempDeviceRoot &root);
// The same in the tree at rootDir (TempDeviceRoot::build makes the whole tree of sim/make-root).
bool createSensorStandIns(const QString &rootDir);
