#include "systemmanager.h"

#include "atomicfile.h"
#include "devicepath.h"
#include "programrunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char dispdbgDir[] = "/sys/kernel/debug/dispdbg/";
const int backlightOnPercent = 80;

// Writes one command word to a file of the display debug interface (one write, then close).
bool writeDispdbg(const char *file, const QByteArray &data)
{
    const QString path = platform::guardedDevicePath(QString::fromLatin1(dispdbgDir) + QLatin1String(file));
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    f.write(data);
    f.close();
    return true;
}

bool isSafeInterfaceName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool isSafeZoneId(const std::string &zoneId)
{
    return !zoneId.empty() && zoneId[0] != '/' && zoneId.find("..") == std::string::npos;
}

} // namespace

SystemManager &SystemManager::instance()
{
    static SystemManager manager;
    return manager;
}

bool SystemManager::setBacklight(int percent)
{
    if (percent < 0 || percent > 100)
        return false;
    const int level = 255 * percent / 100;
    return writeDispdbg("name", "lcd0\n") && writeDispdbg("command", "setbl\n")
        && writeDispdbg("param", QByteArray::number(level) + '\n') && writeDispdbg("start", "1\n");
}

int SystemManager::getBacklight()
{
    if (!writeDispdbg("name", "lcd0\n") || !writeDispdbg("command", "getbl\n")
        || !writeDispdbg("start", "1\n"))
        return -1;
    QFile result(platform::devicePath(QString::fromLatin1(dispdbgDir) + QLatin1String("result")));
    if (!result.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = result.read(64);
    int value = 0;
    if (std::sscanf(text.constData(), "%d", &value) != 1)
        value = 0;
    return 100 * value / 255;
}

bool SystemManager::screenOn()
{
    if (screenOnFlag)
        return true;
    screenOnFlag = true;
    return setBacklight(backlightOnPercent);
}

bool SystemManager::screenOff()
{
    if (!screenOnFlag)
        return true;
    screenOnFlag = false;
    return setBacklight(0);
}

bool SystemManager::powerOff()
{
    return platform::ProgramRunner::run(QStringLiteral("poweroff"), {}).succeeded();
}

bool SystemManager::setTimezone(const std::string &zoneId)
{
    // The id becomes part of a path: no absolute names and no way out of the database.
    if (!isSafeZoneId(zoneId))
        return false;

    const QString localtime = platform::guardedDevicePath(QStringLiteral("/etc/localtime"));
    if (localtime.isEmpty())
        return false;

    const QString zoneFile
        = platform::devicePath(QStringLiteral("/usr/share/zoneinfo/") + QString::fromStdString(zoneId));
    const QFileInfo zoneInfo(zoneFile);
    if (!zoneInfo.exists() || zoneInfo.isDir())
        return false;

    // Build the new link beside the old one and rename it over it: the switch is atomic, and an
    // old link whose target has gone does not stand in the way.
    const QByteArray linkPath = QFile::encodeName(localtime);
    const QByteArray tempPath = linkPath + ".new";
    ::unlink(tempPath.constData());
    if (::symlink(QFile::encodeName(zoneFile).constData(), tempPath.constData()) != 0)
        return false;
    if (!platform::replaceFile(QFile::decodeName(tempPath), localtime)) {
        ::unlink(tempPath.constData());
        return false;
    }

    // Under Qt's environment lock: other threads read the clock (and so TZ) meanwhile.
    if (!qputenv("TZ", QByteArray::fromStdString(zoneId)))
        return false;
    ::tzset();
    return true;
}

std::string SystemManager::macAddress(const std::string &interfaceName)
{
    if (!isSafeInterfaceName(interfaceName))
        return std::string();
    QFile file(platform::devicePath(QStringLiteral("/sys/class/net/") + QString::fromStdString(interfaceName)
                                    + QStringLiteral("/address")));
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    QByteArray line = file.readLine(32); // at most 31 characters
    line.replace('\n', QByteArray()).replace('\r', QByteArray());
    return line.toUpper().toStdString();
}

std::string SystemManager::wlanMacAddress()
{
    return macAddress("wlan0");
}

std::string SystemManager::firmwareVersion() const
{
    return "v1.0.7-Ext";
}

int SystemManager::getVolume()
{
    const platform::ProgramResult r = platform::ProgramRunner::run(
        QStringLiteral("amixer"), { QStringLiteral("get"), QStringLiteral("Master") });
    if (!r.started || r.timedOut)
        return -1;
    static const QRegularExpression level(QStringLiteral("(\\d+)%"));
    // All of the output: QString::fromLocal8Bit(QByteArray) would end it at a NUL.
    const QRegularExpressionMatch m
        = level.match(QString::fromLocal8Bit(r.standardOutput.constData(), r.standardOutput.size()));
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int percent = m.captured(1).toInt(&ok);
    return ok ? percent : -1;
}

bool SystemManager::setVolume(int percent)
{
    if (percent < 0 || percent > 100)
        return false;
    return platform::ProgramRunner::run(QStringLiteral("amixer"),
                                        { QStringLiteral("set"), QStringLiteral("Master"),
                                          QString::number(percent) + QLatin1Char('%') })
        .succeeded();
}

bool SystemManager::mute()
{
    return platform::ProgramRunner::run(
               QStringLiteral("amixer"),
               { QStringLiteral("set"), QStringLiteral("Master"), QStringLiteral("mute") })
        .succeeded();
}
