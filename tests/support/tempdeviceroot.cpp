#include "tempdeviceroot.h"

#include "sensorstandins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char defaultMac[] = "02:0c:43:5a:7e:19";

bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions extra = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    // An empty extra set skips the permission change; otherwise the permissions are added after
    // closing.
    return !extra || f.setPermissions(f.permissions() | extra);
}

// A program that records "name arg1 arg2 ..." in calls/name.log, runs body and succeeds.
QByteArray standIn(const QByteArray &root, const QByteArray &name, const QByteArray &body = QByteArray())
{
    // Each call appends one line, so reboot -f logs reboot -f. The root is fixed into the script,
    // so logging reaches this tree wherever the program runs from.
    const QByteArray log = "\"$root/calls/" + name + ".log\"";
    return "#!/bin/sh\n"
           "root=\""
        + root + "\"\n" + "printf '%s' \"" + name + "\" >> " + log + "\n"
        + "for a in \"$@\"; do printf ' %s' \"$a\" >> " + log + "; done\n" + "printf '\\n' >> " + log + "\n"
        + body + "\nexit 0\n";
}

// amixer keeps a master level so that "get" reports what "set" stored.
const char amixerBody[] = "\n"
                          "state=\"$root/calls/amixer.level\"\n"
                          "if [ \"$1\" = set ] && [ \"$2\" = Master ]; then\n"
                          "  case \"$3\" in\n"
                          "    mute) : ;;\n"
                          "    *%) echo \"${3%\\%}\" > \"$state\" ;;\n"
                          "  esac\n"
                          "elif [ \"$1\" = get ] && [ \"$2\" = Master ]; then\n"
                          "  level=$(cat \"$state\" 2>/dev/null || echo 75)\n"
                          "  echo \"Simple mixer control 'Master',0\"\n"
                          "  echo \"  Mono: Playback 48 [$level%] [on]\"\n"
                          "fi";

} // namespace

bool TempDeviceRoot::build(const QString &dir, const QString &mac)
{
    // The same tree as sim/make-root makes (a test compares the two), without a shell per test.
    const QString root = QFileInfo(dir).absoluteFilePath();
    // The root is made absolute so that the links and the scripts' root value hold from any
    // working directory.
    QDir top;
    for (const char *sub : { "bin", "calls", "tmp", "etc", "root/app", "dev", "sys/kernel/debug/dispdbg",
                             "sys/class/net/wlan0", "sys/class/disp/disp/attr", "mnt/UDISK/CAMCFG",
                             "usr/share", "var/run/wpa_supplicant", "etc/wpa_supplicant" }) {
        if (!top.mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            return false;
    }
    const QString dispdbg = root + QStringLiteral("/sys/kernel/debug/dispdbg/");
    for (const char *name : { "name", "command", "param", "start" }) {
        if (!writeFile(dispdbg + QLatin1String(name), QByteArray()))
            return false;
    }
    const QString attr = root + QStringLiteral("/sys/class/disp/disp/attr/");
    if (!writeFile(dispdbg + QStringLiteral("result"), "204\n")
        || !writeFile(attr + QStringLiteral("xres"), "600\n")
        || !writeFile(attr + QStringLiteral("yres"), "1024\n")
        || !writeFile(root + QStringLiteral("/dev/g2d"), QByteArray())
        || !writeFile(root + QStringLiteral("/sys/class/net/wlan0/address"),
                      (mac.isEmpty() ? QByteArray(defaultMac) : mac.toUtf8()) + '\n'))
        return false;
    // QFile::link fails when the name exists, and so does QFile::copy below, so build needs a
    // folder the tree was not already built in. etc/localtime reaches the host's UTC zone through
    // the tree's own zoneinfo link.
    if (!QFile::link(QStringLiteral("/usr/share/zoneinfo"), root + QStringLiteral("/usr/share/zoneinfo"))
        || !QFile::link(root + QStringLiteral("/usr/share/zoneinfo/UTC"),
                        root + QStringLiteral("/etc/localtime")))
        return false;
    // Like every step here, a failure returns false at once and leaves what was made so far.
    if (!createSensorStandIns(root))
        return false;

    const QByteArray rootBytes = QFile::encodeName(root);
    const QFile::Permissions executable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    for (const char *program : { "poweroff", "reboot", "halt", "wpa_cli", "udhcpc", "ifconfig", "hwclock" }) {
        if (!writeFile(root + QStringLiteral("/bin/") + QLatin1String(program), standIn(rootBytes, program),
                       executable))
            return false;
    }
    // Bluetooth: the simulator's bluetoothctl and rfcomm with the receipt printer "POS-58" in reach.
    for (const char *program : { "bluetoothctl", "rfcomm", "rfcomm-pty" }) {
        // These programs are copied from the source tree's sim folder rather than generated.
        const QString target = root + QStringLiteral("/bin/") + QLatin1String(program);
        if (!QFile::copy(sourceDir() + QStringLiteral("/sim/") + QLatin1String(program), target)
            || !QFile(target).setPermissions(QFile(target).permissions() | executable))
            return false;
    }
    if (!top.mkpath(root + QStringLiteral("/bt"))
        || !writeFile(root + QStringLiteral("/bt/devices"),
                      "66:22:5A:10:0E:58 -58 POS-58\n4C:87:5D:21:9A:03 -71 Headset\n"))
        return false;
    return writeFile(root + QStringLiteral("/bin/amixer"), standIn(rootBytes, "amixer", amixerBody),
                     executable);
}

TempDeviceRoot::TempDeviceRoot(const QString &mac)
    : m_previous(qgetenv("OCULANE_ROOT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("OCULANE_ROOT"))
{
    // On failure, the environment is left unchanged and isValid() stays false.
    if (!m_dir.isValid())
        return;
    if (!build(m_dir.path(), mac)) {
        qWarning("TempDeviceRoot: could not build the device tree in %s", qPrintable(m_dir.path()));
        return;
    }
    qputenv("OCULANE_ROOT", QFile::encodeName(m_dir.path()));
    m_valid = true;
}

TempDeviceRoot::~TempDeviceRoot()
{
    // This runs before the members are destroyed, so the variable is restored before QTemporaryDir
    // removes the folder.
    if (m_hadPrevious)
        qputenv("OCULANE_ROOT", m_previous);
    else
        qunsetenv("OCULANE_ROOT");
}

QString TempDeviceRoot::sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("OCULANE_SOURCE_DIR");
    // An empty OCULANE_SOURCE_DIR counts as unset.
    return fromEnv.isEmpty() ? QStringLiteral(OCULANE_SOURCE_DIR) : fromEnv;
}

QString TempDeviceRoot::path(const QString &devicePath) const
{
    // The paths are simply joined, so devicePath must start with /; /dev/g2d gives the root
    // followed by /dev/g2d.
    return m_dir.path() + devicePath;
}

QByteArray TempDeviceRoot::read(const QString &devicePath) const
{
    QFile f(path(devicePath));
    // A missing file reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool TempDeviceRoot::write(const QString &devicePath, const QByteArray &data) const
{
    const QString p = path(devicePath);
    // Unlike build's writeFile, this makes the parent folders first.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

QStringList TempDeviceRoot::calls(const QString &program) const
{
    const QString text
        = QString::fromUtf8(read(QStringLiteral("/calls/") + program + QStringLiteral(".log")));
    // A program that was never called has no log, so it gives an empty list.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
