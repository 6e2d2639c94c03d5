/*
 * Writes the files and FIFOs that stand in for the battery, ambient-light, motion and distance
 * sensors under a device tree, each device path appended to the root. Most files are kept when
 * they already exist, so a test or an earlier build can set its own values first. The input-device
 * list and the bus file are rewritten every time, and the two event paths are made FIFOs unless
 * they already are.
 */
#include "sensorstandins.h"

#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Two of its three entries are the devices whose sysfs input3 and input4 folders and event1 and
// event2 handlers createSensorStandIns makes.
const char inputDevices[] = "I: Bus=0019 Vendor=0001 Product=0001 Version=0100\n"
                            "N: Name=\"gpio-keys\"\n"
                            "P: Phys=gpio-keys/input0\n"
                            "S: Sysfs=/devices/platform/gpio-keys/input/input0\n"
                            "U: Uniq=\n"
                            "H: Handlers=kbd event0\n"
                            "B: PROP=0\n"
                            "B: EV=3\n"
                            "\n"
                            "I: Bus=0018 Vendor=0000 Product=0000 Version=0000\n"
                            "N: Name=\"qmi8658_acc\"\n"
                            "P: Phys=\n"
                            "S: Sysfs=/devices/virtual/input/input3\n"
                            "U: Uniq=\n"
                            "H: Handlers=event1\n"
                            "B: PROP=0\n"
                            "B: EV=9\n"
                            "B: ABS=7\n"
                            "\n"
                            "I: Bus=0018 Vendor=0000 Product=0000 Version=0000\n"
                            "N: Name=\"qmi8658_gyr\"\n"
                            "P: Phys=\n"
                            "S: Sysfs=/devices/virtual/input/input4\n"
                            "U: Uniq=\n"
                            "H: Handlers=event2\n"
                            "B: PROP=0\n"
                            "B: EV=9\n"
                            "B: ABS=38\n";

// Parent folders are made first, an existing file is truncated, and a short write counts as
// failure.
bool write(const QString &root, const QString &devicePath, const QByteArray &contents)
{
    const QString path = root + devicePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

// An existing file is left as it is, whatever it holds.
bool keepOrWrite(const QString &root, const QString &devicePath, const QByteArray &contents)
{
    return QFileInfo::exists(root + devicePath) || write(root, devicePath, contents);
}

// A FIFO already at the path is kept. Anything else there is removed first, since mkfifo fails on
// a name that exists.
bool fifo(const QString &root, const QString &devicePath)
{
    const QString path = root + devicePath;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return true;
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

} // namespace

bool createSensorStandIns(const TempDeviceRoot &root)
{
    return createSensorStandIns(root.root());
}

bool createSensorStandIns(const QString &root)
{
    // Every step runs even after one fails, because &= does not short-circuit; the result is false
    // if any step failed.
    bool ok = keepOrWrite(root, QStringLiteral("/sys/class/power_supply/battery/status"), "Discharging\n");
    ok &= keepOrWrite(root, QStringLiteral("/sys/class/power_supply/battery/capacity"), "80\n");
    ok &= keepOrWrite(root, QStringLiteral("/sys/bus/iio/devices/iio:device0/in_illuminance0_input"),
                      "150\n");
    ok &= write(root, QStringLiteral("/proc/bus/input/devices"), inputDevices);
    // The enable and delay files of both motion devices start empty unless they are already
    // present.
    for (const char *dir : { "/sys/devices/virtual/input/input3", "/sys/devices/virtual/input/input4" }) {
        ok &= keepOrWrite(root, QLatin1String(dir) + QStringLiteral("/enable"), QByteArray());
        ok &= keepOrWrite(root, QLatin1String(dir) + QStringLiteral("/delay"), QByteArray());
    }
    ok &= fifo(root, QStringLiteral("/dev/input/event1"));
    ok &= fifo(root, QStringLiteral("/dev/input/event2"));
    ok &= write(root, QStringLiteral("/dev/i2c-3"), "0x29 vl53l1x\n");
    ok &= keepOrWrite(root, QStringLiteral("/sim/tof"), "distance_mm=1000\n");
    return ok;
}
