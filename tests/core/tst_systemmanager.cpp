/*
 * Unit tests for the SystemManager singleton. Each test builds a TempDeviceRoot, makes one
 * SystemManager call, then checks what that call left under the root: dispdbg files, the
 * /etc/localtime link, TZ, /sys/class/net address reads, or the programs it ran. The manager is
 * one shared instance, so its screen flag carries across tests. screenOnAtStartWritesNothing is
 * declared first so QtTest runs it before anything changes that flag, and later screen tests call
 * screenOn to set it to a known state. cleanup restores TZ after every test.
 */
#include "systemmanager.h"
#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <ctime>
#include <unistd.h>

namespace {

// Absolute device path, always passed through the root's path, read or write helpers so it
// resolves inside the temporary root.
const QString dispdbg = QStringLiteral("/sys/kernel/debug/dispdbg/");

void clearDispdbg(const TempDeviceRoot &root)
{
    // Empties each file the backlight code writes, so the next check sees only what the following
    // call wrote; result is left alone because the tests only ever have the manager read it.
    for (const char *f : { "name", "command", "param", "start" })
        root.write(dispdbg + QLatin1String(f), QByteArray());
}

QByteArray dispdbgFile(const TempDeviceRoot &root, const char *file)
{
    return root.read(dispdbg + QLatin1String(file));
}

// Replaces a stand-in program with a script of our own.
bool replaceProgram(const TempDeviceRoot &root, const QString &name, const QByteArray &script)
{
    // The old file is removed first so the script goes into a fresh file; the shebang makes
    // /bin/sh run it.
    const QString path = root.path(QStringLiteral("/bin/") + name);
    QFile::remove(path);
    if (!root.write(QStringLiteral("/bin/") + name, "#!/bin/sh\n" + script + "\n"))
        return false;
    // Owner execute permission is needed for the manager to run the script at all.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What a symbolic link holds, unresolved.
QString linkText(const QString &path)
{
    char buf[4096];
    // readlink adds no terminating NUL, so exactly n bytes are taken; a missing path or one that
    // is not a link gives -1 and so an empty string.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, int(n)));
}

} // namespace

class TestSystemManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void screenOnAtStartWritesNothing();
    void setBacklightWritesLevel_data();
    void setBacklightWritesLevel();
    void setBacklightStopsAtFirstUnopenableFile();
    void backlightRefusedWithoutDeviceRoot();
    void getBacklight_data();
    void getBacklight();
    void screenOffAndOnFollowTheFlag();
    void failedScreenOffIsNotRetried();

    void powerOffRunsTheProgram();
    void powerOffReportsFailure();

    void setTimezoneLinksZone();
    void setTimezoneUnknownZoneChangesNothing();
    void setTimezoneReplacesDanglingLink();
    void setTimezoneRefusesUnsafeIds_data();
    void setTimezoneRefusesUnsafeIds();
    void setTimezoneRefusedWithoutDeviceRoot();

    void macAddress_data();
    void macAddress();
    void macAddressStaysInsideTheNetDirectory_data();
    void macAddressStaysInsideTheNetDirectory();
    void firmwareVersion();

    void volume();
    void volumeAfterANul();
    void volumeWithoutOutput();

private:
    // TZ as it was before any test, plus whether it was set at all, since an unset TZ and an empty
    // one are treated differently.
    QByteArray m_tz;
    bool m_hadTz = false;
};

void TestSystemManager::initTestCase()
{
    // Every device path of these tests lies in a root of their own, or nowhere.
    qunsetenv("OCULANE_ROOT");
    m_hadTz = qEnvironmentVariableIsSet("TZ");
    m_tz = qgetenv("TZ");
}

void TestSystemManager::cleanup()
{
    if (m_hadTz)
        qputenv("TZ", m_tz);
    else
        qunsetenv("TZ");
    // Makes the C library re-read TZ, so a zone set by one test does not carry into the next
    // test's local time.
    tzset();
}

void TestSystemManager::screenOnAtStartWritesNothing()
{
    // Runs first: the flag starts as "on".
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // Turning on a screen that is already on returns true and writes nothing.
    QVERIFY(SystemManager::instance().screenOn());
    QVERIFY(dispdbgFile(root, "param").isEmpty());
    QVERIFY(dispdbgFile(root, "command").isEmpty());
}

void TestSystemManager::setBacklightWritesLevel_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("param");

    // Level is percent*255/100 with the fraction dropped: 80 gives 204, and 1 gives 2.55, which
    // becomes 2.
    QTest::newRow("100") << 100 << true << QByteArray("255\n");
    QTest::newRow("80") << 80 << true << QByteArray("204\n");
    QTest::newRow("1") << 1 << true << QByteArray("2\n");
    QTest::newRow("0") << 0 << true << QByteArray("0\n");
    // Out-of-range percentages fail before any dispdbg file is written.
    QTest::newRow("101") << 101 << false << QByteArray();
    QTest::newRow("-1") << -1 << false << QByteArray();
}

void TestSystemManager::setBacklightWritesLevel()
{
    QFETCH(int, percent);
    QFETCH(bool, ok);
    QFETCH(QByteArray, param);

    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QCOMPARE(SystemManager::instance().setBacklight(percent), ok);
    QCOMPARE(dispdbgFile(root, "param"), param);
    // A successful set selects lcd0, issues setbl with the level as param, and writes 1 to start.
    QCOMPARE(dispdbgFile(root, "name"), ok ? QByteArray("lcd0\n") : QByteArray());
    QCOMPARE(dispdbgFile(root, "command"), ok ? QByteArray("setbl\n") : QByteArray());
    QCOMPARE(dispdbgFile(root, "start"), ok ? QByteArray("1\n") : QByteArray());
}

void TestSystemManager::setBacklightStopsAtFirstUnopenableFile()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // A directory in place of the command file cannot be opened for writing.
    QVERIFY(QFile::remove(root.path(dispdbg + "command")));
    // The file has to be removed first because mkpath does not replace an existing file.
    QVERIFY(QDir().mkpath(root.path(dispdbg + "command")));

    QVERIFY(!SystemManager::instance().setBacklight(50));
    // name was written before command failed, and nothing was written after the failure.
    QCOMPARE(dispdbgFile(root, "name"), QByteArray("lcd0\n"));
    QVERIFY(dispdbgFile(root, "param").isEmpty());
    QVERIFY(dispdbgFile(root, "start").isEmpty());
}

void TestSystemManager::backlightRefusedWithoutDeviceRoot()
{
    QVERIFY(!qEnvironmentVariableIsSet("OCULANE_ROOT"));
    // Without a device root, set returns false and get returns -1.
    QVERIFY(!SystemManager::instance().setBacklight(50));
    QCOMPARE(SystemManager::instance().getBacklight(), -1);
}

void TestSystemManager::getBacklight_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("percent");

    // Reading maps back as level*100/255, truncated: 204 gives 80 and 2 gives 0.78, so 0. Text
    // with no number reads as 0, not as a failure, and the trailing line feed is optional.
    QTest::newRow("204") << QByteArray("204\n") << 80;
    QTest::newRow("255") << QByteArray("255") << 100;
    QTest::newRow("2") << QByteArray("2\n") << 0;
    QTest::newRow("no number") << QByteArray("busy\n") << 0;
}

void TestSystemManager::getBacklight()
{
    QFETCH(QByteArray, result);
    QFETCH(int, percent);

    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.write(dispdbg + "result", result));
    QCOMPARE(SystemManager::instance().getBacklight(), percent);
    QCOMPARE(dispdbgFile(root, "name"), QByteArray("lcd0\n"));
    QCOMPARE(dispdbgFile(root, "command"), QByteArray("getbl\n"));
    QCOMPARE(dispdbgFile(root, "start"), QByteArray("1\n"));
    QVERIFY(dispdbgFile(root, "param").isEmpty());

    // With no result file the read fails and returns -1.
    QVERIFY(QFile::remove(root.path(dispdbg + "result")));
    QCOMPARE(SystemManager::instance().getBacklight(), -1);
}

void TestSystemManager::screenOffAndOnFollowTheFlag()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    SystemManager &sm = SystemManager::instance();
    // Forces the shared flag on, whatever earlier tests left, then clears whatever this call
    // wrote.
    sm.screenOn();
    clearDispdbg(root);

    // Turning the screen off writes level 0.
    QVERIFY(sm.screenOff());
    QCOMPARE(dispdbgFile(root, "param"), QByteArray("0\n"));
    clearDispdbg(root);
    QVERIFY(sm.screenOff()); // already off: nothing written
    QVERIFY(dispdbgFile(root, "param").isEmpty());
    QVERIFY(dispdbgFile(root, "name").isEmpty());

    // A level set directly is not restored: the screen always comes back at 80 %.
    QVERIFY(sm.setBacklight(30));
    QVERIFY(sm.screenOn());
    // 204 is the 80 % level, not the 30 % set just before.
    QCOMPARE(dispdbgFile(root, "param"), QByteArray("204\n"));
    clearDispdbg(root);
    QVERIFY(sm.screenOn());
    QVERIFY(dispdbgFile(root, "param").isEmpty());
}

void TestSystemManager::failedScreenOffIsNotRetried()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    SystemManager &sm = SystemManager::instance();
    sm.screenOn();
    QVERIFY(QFile::remove(root.path(dispdbg + "name")));
    QVERIFY(QDir().mkpath(root.path(dispdbg + "name")));

    // name is now a directory, so the first write fails.
    QVERIFY(!sm.screenOff());
    // The flag moved anyway, so the same direction again writes nothing and succeeds.
    QVERIFY(sm.screenOff());
    QVERIFY(dispdbgFile(root, "param").isEmpty());
    QVERIFY(!sm.screenOn()); // the other direction tries, and fails on the same file
    // The flag is back on, so this call writes nothing and succeeds.
    QVERIFY(sm.screenOn());
}

void TestSystemManager::powerOffRunsTheProgram()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(SystemManager::instance().powerOff());
    // The root records each run of a program in its /bin, with its arguments; here there is
    // exactly one call, with no arguments.
    QCOMPARE(root.calls(QStringLiteral("poweroff")), QStringList { QStringLiteral("poweroff") });
}

void TestSystemManager::powerOffReportsFailure()
{
    {
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        // A non-zero exit status is reported as failure.
        QVERIFY(replaceProgram(root, QStringLiteral("poweroff"), "exit 1"));
        QVERIFY(!SystemManager::instance().powerOff());
    }
    // A host build without a device root never powers the machine off.
    QVERIFY(!qEnvironmentVariableIsSet("OCULANE_ROOT"));
    // This relies on the root having unset the variable again when it went out of scope.
    QVERIFY(!SystemManager::instance().powerOff());
}

void TestSystemManager::setTimezoneLinksZone()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QString link = root.path(QStringLiteral("/etc/localtime"));
    // Left over from an interrupted change: must not get in the way.
    QVERIFY(root.write(QStringLiteral("/etc/localtime.new"), "stale"));

    // On success the link holds the zone file's full path inside the root, TZ holds the id, and no
    // localtime.new is left behind.
    QVERIFY(SystemManager::instance().setTimezone("Asia/Kolkata"));
    QCOMPARE(linkText(link), root.path(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata")));
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));
    QVERIFY(!QFileInfo::exists(root.path(QStringLiteral("/etc/localtime.new"))));

    // The process follows the new zone (India has no daylight saving time).
    QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), 19800);

    // A second change replaces the existing link.
    QVERIFY(SystemManager::instance().setTimezone("Pacific/Midway"));
    QCOMPARE(linkText(link), root.path(QStringLiteral("/usr/share/zoneinfo/Pacific/Midway")));
    QCOMPARE(qgetenv("TZ"), QByteArray("Pacific/Midway"));
}

void TestSystemManager::setTimezoneUnknownZoneChangesNothing()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QString link = root.path(QStringLiteral("/etc/localtime"));
    const QString before = linkText(link);
    qputenv("TZ", "Europe/Paris");

    // An id with no zone file fails and leaves both the link and TZ as they were.
    QVERIFY(!SystemManager::instance().setTimezone("Atlantis/Capital"));
    QCOMPARE(linkText(link), before);
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Paris"));
}

void TestSystemManager::setTimezoneReplacesDanglingLink()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QByteArray link = QFile::encodeName(root.path(QStringLiteral("/etc/localtime")));
    // Turns the link into one pointing nowhere; QFileInfo::exists follows links, so it reports
    // false.
    QVERIFY(::unlink(link.constData()) == 0);
    QVERIFY(::symlink("/nonexistent/zone", link.constData()) == 0);
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(link)));

    // A dangling link is still replaced.
    QVERIFY(SystemManager::instance().setTimezone("Europe/Madrid"));
    QCOMPARE(linkText(QString::fromLocal8Bit(link)),
             root.path(QStringLiteral("/usr/share/zoneinfo/Europe/Madrid")));
}

void TestSystemManager::setTimezoneRefusesUnsafeIds_data()
{
    QTest::addColumn<QString>("zoneId");
    // Rejected ids: any '..' component, even one that resolves inside zoneinfo, an absolute path,
    // an empty id, and a name that is a directory rather than a zone file.
    QTest::newRow("climbs out") << "../../../etc/passwd";
    QTest::newRow("climbs inside") << "Asia/../Europe/Paris";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("empty") << "";
    QTest::newRow("directory") << "Asia";
}

void TestSystemManager::setTimezoneRefusesUnsafeIds()
{
    QFETCH(QString, zoneId);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const QString link = root.path(QStringLiteral("/etc/localtime"));
    const QString before = linkText(link);
    // Setting TZ beforehand shows that a refused id leaves it untouched.
    qputenv("TZ", "UTC");

    QVERIFY(!SystemManager::instance().setTimezone(zoneId.toStdString()));
    QCOMPARE(linkText(link), before);
    QCOMPARE(qgetenv("TZ"), QByteArray("UTC"));
}

void TestSystemManager::setTimezoneRefusedWithoutDeviceRoot()
{
    QVERIFY(!qEnvironmentVariableIsSet("OCULANE_ROOT"));
    qputenv("TZ", "UTC");
    // Without a device root the call fails even for a valid zone, and TZ stays as it was.
    QVERIFY(!SystemManager::instance().setTimezone("Asia/Kolkata"));
    QCOMPARE(qgetenv("TZ"), QByteArray("UTC"));
}

void TestSystemManager::macAddress_data()
{
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The value is upper-cased and cut at the first line feed. It is also capped at 31 characters:
    // the 32-character hex prefix loses its last character, and XYZ never appears. br-lan_1.2
    // shows that hyphen, underscore and dot are accepted.
    QTest::newRow("lower case") << "eth0" << QByteArray("0a:1b:2c:3d:4e:5f\n") << "0A:1B:2C:3D:4E:5F";
    QTest::newRow("no line feed") << "usb0" << QByteArray("de:ad:be:ef:00:01") << "DE:AD:BE:EF:00:01";
    QTest::newRow("first line only") << "br-lan_1.2" << QByteArray("aa:bb\ncc:dd\n") << "AA:BB";
    QTest::newRow("at most 31 characters")
        << "p2p0" << QByteArray("0123456789abcdef0123456789abcdefXYZ\n") << "0123456789ABCDEF0123456789ABCDE";
    // Empty content means no file is written, so the read fails and returns an empty string.
    QTest::newRow("missing interface") << "eth9" << QByteArray() << "";
}

void TestSystemManager::macAddress()
{
    QFETCH(QString, interfaceName);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    TempDeviceRoot root;
    QVERIFY(root.isValid());
    if (!content.isEmpty())
        QVERIFY(root.write(QStringLiteral("/sys/class/net/") + interfaceName + QStringLiteral("/address"),
                           content));
    QCOMPARE(QString::fromStdString(SystemManager::instance().macAddress(interfaceName.toStdString())),
             expected);
}

void TestSystemManager::macAddressStaysInsideTheNetDirectory_data()
{
    QTest::addColumn<QString>("interfaceName");
    // Names that are . or .., contain / or a blank or ;, or are empty, all return an empty string.
    QTest::newRow("parent") << "..";
    QTest::newRow("self") << ".";
    QTest::newRow("path") << "wlan0/../..";
    QTest::newRow("blank") << "wlan0 x";
    QTest::newRow("shell text") << "wlan0;reboot";
    QTest::newRow("empty") << "";
}

void TestSystemManager::macAddressStaysInsideTheNetDirectory()
{
    QFETCH(QString, interfaceName);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // Files that a name climbing out of /sys/class/net would reach.
    QVERIFY(root.write(QStringLiteral("/sys/class/address"), "secret\n"));
    // Each file holds text that would show up in a non-empty result if the name escaped.
    QVERIFY(root.write(QStringLiteral("/sys/class/net/address"), "secret\n"));
    QVERIFY(root.write(QStringLiteral("/sys/address"), "secret\n"));
    QCOMPARE(SystemManager::instance().macAddress(interfaceName.toStdString()), std::string());
}

void TestSystemManager::firmwareVersion()
{
    // The root is given the wlan address; wlanMacAddress returns it upper-cased.
    TempDeviceRoot root(QStringLiteral("02:0c:43:5a:7e:19"));
    QVERIFY(root.isValid());
    QCOMPARE(SystemManager::instance().wlanMacAddress(), std::string("02:0C:43:5A:7E:19"));
    QCOMPARE(SystemManager::instance().firmwareVersion(), std::string("v1.0.7-Ext"));
}

void TestSystemManager::volume()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    SystemManager &sm = SystemManager::instance();
    // getVolume runs "amixer get Master" and parses the level. The root's amixer starts at 75 and
    // reports the last level set.
    QCOMPARE(sm.getVolume(), 75);
    QVERIFY(sm.setVolume(40));
    QCOMPARE(sm.getVolume(), 40);
    // Out-of-range values fail without running amixer, as the recorded calls show.
    QVERIFY(!sm.setVolume(101));
    QVERIFY(!sm.setVolume(-1));
    QVERIFY(sm.mute());
    QCOMPARE(root.calls(QStringLiteral("amixer")),
             QStringList({ "amixer get Master", "amixer set Master 40%", "amixer get Master",
                           "amixer set Master mute" }));
}

void TestSystemManager::volumeAfterANul()
{
    // The level is read from all of the mixer's output, also past a NUL.
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(replaceProgram(root, QStringLiteral("amixer"),
                           "printf 'Simple mixer control Master\\000\\n  Mono: Playback 45 [45%%] [on]\\n'"));
    QCOMPARE(SystemManager::instance().getVolume(), 45);
}

void TestSystemManager::volumeWithoutOutput()
{
    {
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        // A failing amixer makes getVolume return -1 and mute return false, even though it printed
        // output.
        QVERIFY(replaceProgram(root, QStringLiteral("amixer"), "echo 'no mixer here'; exit 1"));
        QCOMPARE(SystemManager::instance().getVolume(), -1);
        QVERIFY(!SystemManager::instance().mute());
    }
    QVERIFY(!qEnvironmentVariableIsSet("OCULANE_ROOT"));
    QCOMPARE(SystemManager::instance().getVolume(), -1);
}

// Builds main around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSystemManager)
#include "tst_systemmanager.moc"
