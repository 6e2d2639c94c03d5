#include "appconfig.h"
#include "corelog.h"
#include "immutablefile.h"
#include "logcapture.h"
#include "settingstext.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes an INI file from "group/key=value" entries; later entries replace earlier ones.
bool writeIni(const QString &path, const QStringList &entries)
{
    // QMap sorts its keys, so the groups come out in alphabetical order, and the keys within each
    // group too, whatever the order of the entries; a later entry for the same group and key
    // overwrites the earlier one in the map.
    QMap<QString, QMap<QString, QString>> groups;
    for (const QString &entry : entries) {
        const int slash = entry.indexOf(QLatin1Char('/'));
        const int eq = entry.indexOf(QLatin1Char('='));
        // For "power/auto_timeout_min=5" slash is 5 and eq is 22, giving the group "power", the
        // key "auto_timeout_min" (22 - 5 - 1 = 16 characters) and the value "5"; the first '='
        // ends the key, so a value may hold further '=' signs.
        groups[entry.left(slash)][entry.mid(slash + 1, eq - slash - 1)] = entry.mid(eq + 1);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        f.write("[" + g.key().toUtf8() + "]\n");
        for (auto k = g->cbegin(); k != g->cend(); ++k)
            f.write(k.key().toUtf8() + "=" + k.value().toUtf8() + "\n");
    }
    // The individual writes are not checked; the file is closed when f goes out of scope.
    return true;
}

QString readText(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty string, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the open succeeds and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The keys the program reads; the dump shows their values.
const QStringList readKeys = {
    "global/server_region",
    "global/language",
    "global/ambient_light_source",
    "power/auto_timeout_min",
    "power/auto_poweroff_min",
    "algorithm/profile",
    "timezone/zone",
    "printer/type",
    "printer/bt_id",
    "printer/wifi_id",
    "video_export/enabled",
    "video_export/email",
    "sensor/pitch",
    "sensor/distance",
    "isp/exposure",
    "isp/gain",
};

// Every other key of the file with its value, as a UTF-8 reader sees it.
QVariantMap otherValues(const QString &path)
{
    // A new QSettings on a path this process has already read is served from Qt's cache, so
    // callers pass a fresh copy.
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QVariantMap values;
    // allKeys gives "group/key" names, the form readKeys uses, so only the keys the program does
    // not read remain in the map.
    for (const QString &key : settings.allKeys())
        if (!readKeys.contains(key))
            values.insert(key, settings.value(key));
    return values;
}

// Non-default values in groups that the tested key does not touch, to see whether they survive.
const QStringList baseEntries = {
    QStringLiteral("global/language=Spanish"),
    QStringLiteral("global/ambient_light_source=ForceCamera"),
    QStringLiteral("printer/bt_id=AA:BB:CC:DD:EE:FF"),
    QStringLiteral("algorithm/profile=Arthur2"),
};

// The exact dump of a start with no settings; dumpWith derives every other expected dump from it.
const QString defaultDump = QStringLiteral("=== AppConfig Dump ===\n"
                                           "[global]\n"
                                           "server_region=America\n"
                                           "language=English\n"
                                           "ambient_light_source=Auto\n"
                                           "[power]\n"
                                           "auto_timeout_min=-1\n"
                                           "auto_poweroff_min=-1\n"
                                           "[algorithm]\n"
                                           "profile=Arnold\n"
                                           "[timezone]\n"
                                           "zone=0\n"
                                           "[printer]\n"
                                           "type=BT\n"
                                           "bt_id=\n"
                                           "wifi_id=\n"
                                           "[video_export]\n"
                                           "enabled=false\n"
                                           "email=\n"
                                           "[sensor]\n"
                                           "pitch=0\n"
                                           "distance=0\n"
                                           "[isp]\n"
                                           "exposure=13000\n"
                                           "gain=-1\n"
                                           "=== End Dump ===\n");

// The dump of the defaults with the given "key=value" lines in place of theirs.
QString dumpWith(const QStringList &values)
{
    QString dump = defaultDump;
    for (const QString &value : values) {
        // The key keeps its '=' and is searched right after a line feed, so "zone=55" finds the
        // line "zone=0", and a key cannot match the tail of a longer one, as "id=" would inside
        // "bt_id=". Each line's key must be one of the dump's keys.
        const QString key = value.left(value.indexOf(QLatin1Char('=')) + 1);
        const int at = dump.indexOf(QLatin1Char('\n') + key) + 1;
        const int end = dump.indexOf(QLatin1Char('\n'), at);
        // The old line is replaced whole, from its start up to its line feed: "zone=0" becomes
        // "zone=55".
        dump.replace(at, end - at, value);
    }
    return dump;
}

// Fills the file system of dir until no byte is left.
bool fillUp(const QString &dir)
{
    QFile filler(dir + QStringLiteral("/filler"));
    // Unbuffered makes each write reach the file system at once, so the loops stop at the first
    // failed write instead of filling a buffer.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    // Whole 4096-byte blocks first, then single bytes until a write fails, so the space smaller
    // than a block is used up as well.
    while (filler.write(block) > 0) { }
    for (char c = 'x'; filler.write(&c, 1) == 1;) { }
    return true;
}

// What this process has read so far, in bytes, from any file: a file read whole shows in it.
qint64 bytesReadSoFar()
{
    // rchar counts every byte the process received from read calls, whether from the disk or the
    // page cache, so the difference taken around a start shows whether a large file was read.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    // -1 when the counter cannot be found; callers check for it.
    return -1;
}

// The names a bad settings file is kept under, in the order they are taken.
QString keptName(const QString &path, int index)
{
    // Index 0 gives "config.ini.invalid", index 2 gives "config.ini.invalid.2".
    return path + (index == 0 ? QStringLiteral(".invalid") : QStringLiteral(".invalid.%1").arg(index));
}

// A settings file with a bound printer and a valid zone, made bad as kind says: "invalid" (a zone
// out of range), "not UTF-8", "object form" (a value that Qt's reader would decode as a stored
// object, believing a count in it) or "oversized" (a comment that runs over the bound). mark tells
// the files apart.
QByteArray badSettings(const QString &kind, int mark)
{
    // The mark goes into bt_id so that files made for different starts differ byte for byte and
    // each kept file can be matched to its start.
    QByteArray bytes = "[printer]\nbt_id=AA:BB:CC:DD:EE:0" + QByteArray::number(mark) + "\n";
    if (kind == QLatin1String("invalid"))
        return bytes + "[timezone]\nzone=45\n";
    if (kind == QLatin1String("object form"))
        return bytes + "[timezone]\nzone=55\n[printer]\ntype=@Variant(\\0\\0\\0GGGGG)\n";
    if (kind == QLatin1String("not UTF-8"))
        return bytes + "[timezone]\nzone=55\n[video_export]\nemail=\xD1\n";
    bytes += "[timezone]\nzone=55\n";
    // The file ends two bytes over the bound: its header lines, a ';', maxFileBytes minus the
    // header's size in 'c' bytes, and a line feed.
    return bytes + ";" + QByteArray(int(AppConfig::maxFileBytes - bytes.size()), 'c') + "\n";
}

// What a start says of a bad file of the kind (and size) it kept under the name kept.
QString keptWarning(const QString &kind, qint64 size, const QString &kept)
{
    // Oversized files get a message of their own that carries the size; every other kind shares
    // the kept-in message.
    if (kind == QLatin1String("oversized"))
        return QStringLiteral(
                   "Config file is too large: %1 bytes (at most 1048576 are read); kept as %2 unread, "
                   "using defaults")
            .arg(size)
            .arg(kept);
    return QStringLiteral("Invalid settings kept in ") + kept;
}

// A file system without hard links (vfat, exFAT) refuses every link().
int refuseLink(const char *, const char *)
{
    // errno is set as link() sets it on such a file system, so AppConfig takes the path it would
    // take there.
    errno = EPERM;
    return -1;
}

} // namespace

class TestAppConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void missingFileWritesDefaults();
    void validationBounds_data();
    void validationBounds();
    void failedValidationRewritesDefaults();
    void validFileKeepsEveryValue_data();
    void validFileKeepsEveryValue();
    void fileThatDidNotReadBackWholeIsKept_data();
    void fileThatDidNotReadBackWholeIsKept();
    void valueThatIsNotTextMakesABadFile_data();
    void valueThatIsNotTextMakesABadFile();
    void fileThatTurnedBadIsLeftAsItWasBySaves_data();
    void fileThatTurnedBadIsLeftAsItWasBySaves();
    void enumerationTexts_data();
    void enumerationTexts();
    void enumerationWrittenAsText();
    void roundTrip();
    void saverWritesOnlyItsGroup();
    void setVideoExportEmail_data();
    void setVideoExportEmail();
    void factoryReset();
    void componentLogCanBeQuieted();
    void saveThatCannotBeWrittenFails_data();
    void saveThatCannotBeWrittenFails();
    void oversizedFileIsKeptAsideUnread_data();
    void oversizedFileIsKeptAsideUnread();
    void keptFilesAreNeverReplaced_data();
    void keptFilesAreNeverReplaced();
    void badFileThatCannotBeKeptAsideIsLeftAsItWas_data();
    void badFileThatCannotBeKeptAsideIsLeftAsItWas();
    void withoutHardLinksTheFileIsKeptByACopy_data();
    void withoutHardLinksTheFileIsKeptByACopy();
    void startsThatCannotWriteTheDefaultsKeepTheFileOnce();

private:
    QString configPath() const { return m_dir->filePath(QStringLiteral("config.ini")); }
    // A copy of the file under a name of its own: Qt keeps a file it has read in a cache of the
    // process, and would not read it afresh.
    QString freshCopy()
    {
        // The counter gives every copy a name Qt cannot have cached, and QFile::copy would not
        // write over an existing name; an empty path comes back when the copy fails.
        const QString copy = m_dir->filePath(QStringLiteral("copy-%1.ini").arg(++m_copies));
        return QFile::copy(configPath(), copy) ? copy : QString();
    }
    QScopedPointer<QTemporaryDir> m_dir;
    // init does not reset it, so it keeps counting across tests; the names stay unique in each new
    // directory all the same.
    int m_copies = 0;
};

void TestAppConfig::init()
{
    // Resetting deletes the previous test's directory with its files, so no test sees another's
    // settings or kept files.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestAppConfig::missingFileWritesDefaults()
{
    LogCapture log;
    AppConfig config(nullptr, configPath());
    // With no file at the path, the start writes the defaults.
    QVERIFY(QFile::exists(configPath()));
    QCOMPARE(config.dump(), defaultDump);
    // The dump is logged as one unquoted debug message.
    QVERIFY(log.texts().contains(defaultDump));
    QVERIFY(!log.contains(QStringLiteral("Config validation failed")));

    const QString text = readText(configPath());
    const QStringList expected = {
        "server_region=America",
        "language=English",
        "ambient_light_source=Auto",
        "auto_timeout_min=-1",
        "auto_poweroff_min=-1",
        "profile=Arnold",
        "zone=0",
        "type=BT",
        "bt_id=",
        "wifi_id=",
        "enabled=false",
        "email=",
        "pitch=0",
        "distance=0",
        "exposure=13000",
        "gain=-1",
    };
    // Each line must begin the text or follow a line feed and end at a line end, CR allowed, so
    // "bt_id=" passes only for an empty value and "zone=0" cannot match a longer value such as
    // "zone=05".
    for (const QString &line : expected)
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\n)") + QRegularExpression::escape(line)
                                                  + QStringLiteral("\\r?\\n"))),
                 qPrintable(line));
    for (const char *group : { "[global]", "[power]", "[algorithm]", "[timezone]", "[printer]",
                               "[video_export]", "[sensor]", "[isp]" })
        QVERIFY2(text.contains(QLatin1String(group)), group);
}

void TestAppConfig::validationBounds_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("warning");

    // An empty warning means the row checks only whether validation failed, not the message.
    auto row = [](const char *name, QStringList entries, bool valid, const QString &warning = QString()) {
        QTest::newRow(name) << entries << valid << warning;
    };
    const QString tzText = QStringLiteral("(valid values: multiples of 10 between -110 and 120, or 55)");
    row("zone 55", { "timezone/zone=55" }, true);
    row("zone -110", { "timezone/zone=-110" }, true);
    row("zone 120", { "timezone/zone=120" }, true);
    row("zone -30", { "timezone/zone=-30" }, true);
    // A zone that is no number passes validation, as does a file with no zone at all in the next
    // row.
    row("zone UTC", { "timezone/zone=UTC" }, true);
    row("zone absent", { "timezone/other=1" }, true);
    row("zone 45", { "timezone/zone=45" }, false, "Invalid timezone: 45 " + tzText);
    row("zone 125", { "timezone/zone=125" }, false, "Invalid timezone: 125 " + tzText);
    row("zone -120", { "timezone/zone=-120" }, false, "Invalid timezone: -120 " + tzText);
    row("zone 5", { "timezone/zone=5" }, false, "Invalid timezone: 5 " + tzText);

    row("timeout -1", { "power/auto_timeout_min=-1" }, true);
    row("timeout 0", { "power/auto_timeout_min=0" }, true);
    row("timeout 120", { "power/auto_timeout_min=120" }, true);
    row("timeout -2", { "power/auto_timeout_min=-2" }, false,
        "Invalid auto_timeout_min: -2 (valid range: -1 or 0-120)");
    row("timeout 121", { "power/auto_timeout_min=121" }, false,
        "Invalid auto_timeout_min: 121 (valid range: -1 or 0-120)");
    row("poweroff 120", { "power/auto_poweroff_min=120" }, true);
    row("poweroff 121", { "power/auto_poweroff_min=121" }, false,
        "Invalid auto_poweroff_min: 121 (valid range: -1 or 0-120)");
    // Unlike the gain below, a text passes here: read as 0, as the gain's comment says, it falls
    // inside 0-120.
    row("timeout not a number", { "power/auto_timeout_min=soon" }, true);

    row("exposure -1", { "isp/exposure=-1" }, true);
    row("exposure 16", { "isp/exposure=16" }, true);
    row("exposure 22000", { "isp/exposure=22000" }, true);
    // Exposure accepts -1 and 16 through 22000; the values just outside, 15 and 22001, fail.
    row("exposure 15", { "isp/exposure=15" }, false, "Invalid isp exposure: 15");
    row("exposure 22001", { "isp/exposure=22001" }, false, "Invalid isp exposure: 22001");
    row("gain -1", { "isp/gain=-1" }, true);
    row("gain 256", { "isp/gain=256" }, true);
    row("gain 3968", { "isp/gain=3968" }, true);
    // Gain accepts -1 and 256 through 3968; 255 and 3969 fail.
    row("gain 255", { "isp/gain=255" }, false, "Invalid isp gain: 255");
    row("gain 3969", { "isp/gain=3969" }, false, "Invalid isp gain: 3969");
    // A text that is no number reads as 0, which is no gain.
    row("gain not a number", { "isp/gain=high" }, false, "Invalid isp gain: 0");

    row("pitch 100", { "sensor/pitch=100" }, true);
    row("pitch -100", { "sensor/pitch=-100" }, true);
    row("pitch 101", { "sensor/pitch=101" }, false, "Invalid sensor pitch: 101 (valid range: -100 to +100)");
    row("distance 1000", { "sensor/distance=1000" }, true);
    row("distance 1001", { "sensor/distance=1001" }, false,
        "Invalid sensor distance: 1001 (valid range: -1000 to +1000)");
    row("distance -1001", { "sensor/distance=-1001" }, false,
        "Invalid sensor distance: -1001 (valid range: -1000 to +1000)");

    // A two-letter top-level domain is enough; a one-letter one is refused.
    row("email two-letter tld", { "video_export/enabled=true", "video_export/email=a.b@mail.example.co" },
        true);
    row("email one-letter tld", { "video_export/enabled=true", "video_export/email=a@mail.c" }, false,
        "Invalid email format: \"a@mail.c\"");
    // With export disabled the address is not checked at all, and an empty address passes even
    // when export is enabled.
    row("email disabled, any text", { "video_export/enabled=false", "video_export/email=not an address" },
        true);
    row("email enabled, empty", { "video_export/enabled=true", "video_export/email=" }, true);
}

void TestAppConfig::validationBounds()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, valid);
    QFETCH(QString, warning);

    // The base entries sit in other groups with valid values, so the row's own entries alone
    // decide validity.
    QVERIFY(writeIni(configPath(), baseEntries + entries));
    LogCapture log;
    AppConfig config(nullptr, configPath());

    // The warning appears exactly when the row is invalid.
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("Config validation failed, using defaults")), !valid);
    if (!warning.isEmpty())
        QVERIFY2(log.texts().contains(warning), qPrintable(log.texts().join(QLatin1Char('\n'))));

    // ambient_light_source is kept either way; everything else falls back on failure.
    QCOMPARE(config.ambientLightSource, int(LightSourceForceCamera));
    // A valid file puts the base entries' values in effect; an invalid one resets every field but
    // the light source to its default.
    if (valid) {
        QCOMPARE(config.language, int(LanguageSpanish));
        QCOMPARE(config.profile, int(ProfileArthur2));
        QCOMPARE(config.btId, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    } else {
        QCOMPARE(config.language, int(LanguageEnglish));
        QCOMPARE(config.profile, int(ProfileArnold));
        QVERIFY(config.btId.isEmpty());
        QCOMPARE(config.timezone, 0);
        QCOMPARE(config.autoTimeoutMin, -1);
        QCOMPARE(config.autoPoweroffMin, -1);
        QCOMPARE(config.videoExportEnabled, false);
        QVERIFY(config.videoExportEmail.isEmpty());
        QCOMPARE(config.sensorPitch, 0);
        QCOMPARE(config.sensorDistance, 0);
        QCOMPARE(config.ispExposure, 13000);
        QCOMPARE(config.ispGain, -1);
    }
}

void TestAppConfig::failedValidationRewritesDefaults()
{
    QVERIFY(writeIni(configPath(),
                     baseEntries + QStringList { "timezone/zone=45", "power/auto_poweroff_min=30" }));
    // A file kept earlier stays; the newest invalid one gets the next name.
    const QByteArray earlier = "[timezone]\nzone=7\n";
    // ".invalid" is already taken, so the new bad file must go to ".invalid.1".
    QVERIFY(writeBytes(configPath() + QStringLiteral(".invalid"), earlier));
    const QString invalidPath = configPath() + QStringLiteral(".invalid.1");
    // writeIni sorted the groups and the keys within them, hence this order; the check below
    // confirms the file holds these exact bytes before the start, so the kept copy can be compared
    // with them.
    const QString invalidText
        = QStringLiteral("[algorithm]\nprofile=Arthur2\n"
                         "[global]\nambient_light_source=ForceCamera\nlanguage=Spanish\n"
                         "[power]\nauto_poweroff_min=30\n"
                         "[printer]\nbt_id=AA:BB:CC:DD:EE:FF\n"
                         "[timezone]\nzone=45\n");
    QCOMPARE(readText(configPath()), invalidText);
    {
        LogCapture log;
        AppConfig config(nullptr, configPath());
        QVERIFY(log.contains(QStringLiteral("Config validation failed, using defaults")));
        QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("Invalid settings kept in ") + invalidPath),
                 qPrintable(log.texts().join(QLatin1Char('\n'))));
    }
    // The file as it was, bound printer and all, stays beside the defaults.
    QCOMPARE(readText(invalidPath), invalidText);
    QCOMPARE(readBytes(configPath() + QStringLiteral(".invalid")), earlier);
    // No temporary file is left beside the kept name.
    QVERIFY(!QFile::exists(invalidPath + QStringLiteral(".tmp")));
    // The file now holds what was in effect: defaults, with the light source that was read.
    const QString text = readText(configPath());
    QVERIFY(text.contains(QStringLiteral("zone=0")));
    QVERIFY(text.contains(QStringLiteral("auto_poweroff_min=-1")));
    QVERIFY(text.contains(QStringLiteral("language=English")));
    QVERIFY(text.contains(QStringLiteral("ambient_light_source=ForceCamera")));

    // The next start finds a valid file, and a setting saved in between stays.
    {
        // Second start: the file rewritten by the first now validates, and the object is destroyed
        // at the end of the block, before the third start.
        AppConfig config(nullptr, configPath());
        config.autoPoweroffMin = 15;
        config.savePower();
    }
    // Third start: no validation failure, and the poweroff value saved by the second start is what
    // it reads.
    LogCapture log;
    AppConfig again(nullptr, configPath());
    QVERIFY(!log.contains(QStringLiteral("Config validation failed")));
    QCOMPARE(again.autoPoweroffMin, 15);
    QCOMPARE(again.ambientLightSource, int(LightSourceForceCamera));
}

void TestAppConfig::validFileKeepsEveryValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("values"); // dump lines that differ from the defaults

    auto row = [](const char *name, const QByteArray &file, const QStringList &values) {
        QTest::newRow(name) << file << values;
    };
    // A comment after a group header does not hide the header or its keys.
    row("comment after a group header",
        "[global] ; region and language\nserver_region=India\nlanguage=Spanish\n"
        "[printer]   ; the hall's printer\nbt_id=AA:BB:CC:DD:EE:FF\n",
        { "server_region=India", "language=Spanish", "bt_id=AA:BB:CC:DD:EE:FF" });
    // Backslashes in a group the program does not read leave the other groups' values intact.
    row("backslashes in a group not read",
        "[reports]\ndir=D:\\new\\reports\n[global]\nlanguage=Chinese\n"
        "[video_export]\nenabled=true\nemail=ops@example.org\n[power]\nauto_poweroff_min=30\n",
        { "language=Chinese", "enabled=true", "email=ops@example.org", "auto_poweroff_min=30" });
    row("raw UTF-8", "[printer]\ntype=WiFi\nwifi_id=打印机-Ñ\n", { "type=WiFi", "wifi_id=打印机-Ñ" });
    row("raw UTF-8 beyond the first plane, and in a group not read",
        "[notes]\nwho=Ana \xF0\x9F\x98\x80\n[printer]\nwifi_id=PRN \xF0\x9F\x98\x80\n",
        { "wifi_id=PRN \xF0\x9F\x98\x80" });
    row("raw UTF-8 in the names of a group not read", "[备注]\n名字=张三\n[global]\nlanguage=Chinese\n",
        { "language=Chinese" });
    // Escapes of the form \x followed by hex are read as the characters they name, and the dump
    // shows those characters.
    row("escapes as earlier versions wrote them", "[printer]\nwifi_id=\\x6253\\x5370\\x673a-\\xd1\n",
        { "wifi_id=打印机-Ñ" });
    row("escaped backslashes", "[printer]\nwifi_id=C:\\\\printers\\\\hall\n",
        { "wifi_id=C:\\printers\\hall" });
    // A comma does not split the value into a list.
    row("unquoted comma", "[printer]\nwifi_id=PRN,12\n", { "wifi_id=PRN,12" });
    row("blanks around a comma", "[printer]\nwifi_id=PRN , 12\nbt_id=AA:BB:CC:DD:EE:FF\n",
        { "wifi_id=PRN , 12", "bt_id=AA:BB:CC:DD:EE:FF" });
    // The quotes are removed, and a ';' inside them starts no comment.
    row("quoted values",
        "[printer]\nwifi_id=\"PRN;12, hall\"\n[video_export]\nemail=\"ops@example.org\"\nenabled=true\n",
        { "wifi_id=PRN;12, hall", "email=ops@example.org", "enabled=true" });
    row("quoted value keeps its blanks", "[printer]\nwifi_id=\"  PRN 12  \"\n", { "wifi_id=  PRN 12  " });
    row("CRLF line ends", "[timezone]\r\nzone=55\r\n[printer]\r\nbt_id=AA:BB:CC:DD:EE:FF\r\n",
        { "zone=55", "bt_id=AA:BB:CC:DD:EE:FF" });
    row("byte order mark", "\xEF\xBB\xBF[global]\nlanguage=Spanish\n", { "language=Spanish" });
    // Empty texts leave type, the ids and the email at their defaults, while the empty timeout
    // reads as 0, which differs from the default -1 and so shows in the dump.
    row("empty values",
        "[printer]\ntype=\nbt_id=\nwifi_id=\n[video_export]\nenabled=true\nemail=\n[power]\nauto_timeout_min="
        "\n",
        { "enabled=true", "auto_timeout_min=0" });
    row("groups and keys not read",
        "[wifi]\nssid=Clinic "
        "3\npsk=\"a;b=c\"\n[global]\ntheme=dark\nlanguage=Spanish\n[General]\nversion=3\n",
        { "language=Spanish" });
    row("groups and keys in another order",
        "[isp]\ngain=512\nexposure=800\n[video_export]\nemail=a@b.co\nenabled=true\n"
        "[global]\nambient_light_source=ForceAls\nserver_region=China\n",
        { "gain=512", "exposure=800", "email=a@b.co", "enabled=true", "ambient_light_source=ForceAls",
          "server_region=China" });
    row("a group twice",
        "[printer]\nbt_id=AA:BB:CC:DD:EE:FF\n[power]\nauto_timeout_min=5\n[printer]\nwifi_id=cloud-7\n",
        { "bt_id=AA:BB:CC:DD:EE:FF", "auto_timeout_min=5", "wifi_id=cloud-7" });
    // Written by hand in the shape of a stored object's form, which Qt's reader takes as text.
    row("texts shaped like a stored object",
        "[printer]\nbt_id=@Lab(2)\nwifi_id=@home)\n[video_export]\nemail=@Foo()\n[notes]\n"
        "text=@Secret(2024)\nsize=@Rect(1 2)\n",
        { "bt_id=@Lab(2)", "wifi_id=@home)", "email=@Foo()" });
    row("a key twice, the last counts", "[timezone]\nzone=45\nzone=55\n", { "zone=55" });
    // Keys are case-sensitive: "Zone=45" is another key, so its invalid value does not make the
    // file invalid.
    row("a key in other case is another key", "[timezone]\nZone=45\nzone=55\n", { "zone=55" });
    row("blanks around '='", "[timezone]\nzone = 55\n[global]\nlanguage =   Spanish   \n",
        { "zone=55", "language=Spanish" });
    row("tabs and indented lines", "[sensor]\n\tpitch\t=\t-7\n  distance = 250\n",
        { "pitch=-7", "distance=250" });
    row("blanks inside the brackets", "[ timezone ]\nzone=-30\n", { "zone=-30" });
    row("comment lines", "; settings of clinic 3\n[timezone]\n; India\nzone=55\n;zone=45\n", { "zone=55" });
    row("comment after a value", "[timezone]\nzone=55 ; India\n[printer]\nbt_id=AA:BB:CC:DD:EE:FF ; hall\n",
        { "zone=55", "bt_id=AA:BB:CC:DD:EE:FF" });
    // A quote after ';' belongs to the comment and opens no quoted value.
    row("a quote inside a comment", "[timezone] ; India \"IST\nzone=55\n; the \"old\" zone was 45\n",
        { "zone=55" });
    row("hash lines and a line without '='",
        "# written by hand\n#zone=45\n[timezone]\nzone=55\nnot a setting\n", { "zone=55" });
    row("blank lines and trailing blanks", "\n\n[isp]   \nexposure=16   \n\n\ngain=3968\n\n\n",
        { "exposure=16", "gain=3968" });
    row("no line feed at the end", "[isp]\ngain=256", { "gain=256" });
    // Language and printer type accept any case and show in the dump in their own spelling.
    row("texts in other case", "[global]\nlanguage=spanish\n[printer]\ntype=wifi\n",
        { "language=Spanish", "type=WiFi" });
    // A file in the shape this program saves, including a quoted value with a comma, keeps every
    // one of its values.
    row("as this program writes it",
        "[global]\nserver_region=China\nlanguage=Chinese\nambient_light_source=ForceAls\n\n"
        "[power]\nauto_timeout_min=5\nauto_poweroff_min=120\n\n[algorithm]\nprofile=MattaSilbert\n\n"
        "[timezone]\nzone=55\n\n[printer]\ntype=WiFi\nbt_id=11:22:33:44:55:66\nwifi_id=\"PRN,12\"\n\n"
        "[video_export]\nenabled=true\nemail=clinic+reports@example.org\n\n"
        "[sensor]\npitch=-7\ndistance=250\n\n[isp]\nexposure=16\ngain=3968\n",
        { "server_region=China", "language=Chinese", "ambient_light_source=ForceAls", "auto_timeout_min=5",
          "auto_poweroff_min=120", "profile=MattaSilbert", "zone=55", "type=WiFi", "bt_id=11:22:33:44:55:66",
          "wifi_id=PRN,12", "enabled=true", "email=clinic+reports@example.org", "pitch=-7", "distance=250",
          "exposure=16", "gain=3968" });
}

void TestAppConfig::validFileKeepsEveryValue()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, values);
    // The bytes go to disk as they are, not through writeIni, so spacing, comments and encodings
    // reach the reader unchanged.
    QVERIFY(writeBytes(configPath(), file));
    {
        LogCapture log;
        AppConfig config(nullptr, configPath());
        // Every warning the settings code gives holds "Config", so none appeared.
        QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("Config")), qPrintable(log.texts().join('\n')));
        QCOMPARE(config.dump(), dumpWith(values));
    }
    // Nothing was saved: the file is as it was, byte for byte, and nothing was kept aside.
    QCOMPARE(readBytes(configPath()), file);
    QVERIFY(!QFile::exists(configPath() + QStringLiteral(".invalid")));

    // Saving one group keeps every value, those the program reads and those of the groups and keys
    // it does not read; so does saving a group as it was read. Each reading is of the file itself,
    // past the settings cache of this process.
    const QVariantMap others = otherValues(freshCopy());
    {
        // Before this save, the values of the keys the program does not read were taken from a
        // copy Qt had not cached; the save then changes one value of one group.
        AppConfig config(nullptr, configPath());
        config.autoTimeoutMin = 7;
        config.savePower();
    }
    const QString expected = dumpWith(values + QStringList { "auto_timeout_min=7" });
    // Round 0 checks the file after the power save; each round then saves the printer group
    // unchanged on the real file, which round 1 checks; the save made in round 1 is not checked
    // again.
    for (int round = 0; round < 2; ++round) {
        const QString copy = freshCopy();
        LogCapture log;
        AppConfig again(nullptr, copy);
        QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("Config")), qPrintable(log.texts().join('\n')));
        QCOMPARE(again.dump(), expected);
        // The keys the program does not read are still there, with the same values.
        QCOMPARE(otherValues(copy), others);
        // A temporary object: it loads the real file, saves its printer group as it was read, and
        // is destroyed at once.
        AppConfig(nullptr, configPath()).savePrinter();
    }
}

void TestAppConfig::fileThatDidNotReadBackWholeIsKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // Qt's reader runs a value with an unbalanced quote on to the end of the file, with no error.
    QTest::newRow("stray quote swallows later keys")
        << QByteArray("[global]\nlanguage=Spanish\n"
                      "[printer]\nbt_id=\"AA:BB:CC:DD:EE:FF\nwifi_id=cloud-7\n"
                      "[timezone]\nzone=55\n"
                      "[video_export]\nenabled=true\nemail=ops@example.org\n")
        << QStringLiteral(
               "Config file did not read back whole: the value of \"printer/bt_id\" runs over several "
               "lines");
    // A quote that opens the last value is caught as well, although nothing after it is swallowed
    // but a blank line.
    QTest::newRow("stray quote in the last value")
        << QByteArray("[timezone]\nzone=55\n[printer]\nbt_id=\"AA:BB:CC:DD:EE:FF\n\n")
        << QStringLiteral(
               "Config file did not read back whole: the value of \"printer/bt_id\" runs over several "
               "lines");
    // A quote in the header hides the group and its keys; the check reports the first key it
    // expected and cannot find.
    QTest::newRow("stray quote in a group header")
        << QByteArray("[glo\"bal]\nlanguage=Spanish\n[timezone]\nzone=55\n")
        << QStringLiteral("Config file did not read back whole: key \"timezone/zone\" is missing");
    QTest::newRow("stray quote after a group header")
        << QByteArray("[printer] \"hall\nbt_id=AA:BB:CC:DD:EE:FF\n[timezone]\nzone=55\n")
        << QStringLiteral("Config file did not read back whole: key \"printer/bt_id\" is missing");
    QTest::newRow("stray quote in a group not read")
        << QByteArray("[notes]\ntext=\"it's late\n[timezone]\nzone=55\n")
        << QStringLiteral("Config file did not read back whole: key \"timezone/zone\" is missing");

    // The same file saved as UTF-16, with and without its byte order mark, and in Latin-1.
    const QString text = QStringLiteral("[global]\nlanguage=Spanish\n[printer]\nwifi_id=Impresora Ñ\n");
    // The string's 16-bit units as they lie in memory, two bytes each.
    QByteArray utf16LE(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // 0xFF can never occur in UTF-8, so byte 0 is the one reported.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE", 2) + utf16LE
                            << QStringLiteral("Config file is not UTF-8 text: byte 0 is not part of a UTF-8 "
                                              "character");
    QTest::newRow("UTF-16 without a byte order mark")
        << utf16LE << QStringLiteral("Config file is not UTF-8 text: byte 1 is a NUL");
    const QByteArray latin1 = text.toLatin1();
    // In Latin-1 Ñ is the single byte 0xD1; it is followed by a line feed and not by a
    // continuation byte, so it is no UTF-8 character, and its offset is the one reported.
    QTest::newRow("Latin-1") << latin1
                             << QStringLiteral(
                                    "Config file is not UTF-8 text: byte %1 is not part of a UTF-8 "
                                    "character")
                                    .arg(latin1.indexOf('\xD1'));
}

void TestAppConfig::fileThatDidNotReadBackWholeIsKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QVERIFY(writeBytes(configPath(), file));
    const QString invalidPath = configPath() + QStringLiteral(".invalid");
    {
        LogCapture log;
        AppConfig config(nullptr, configPath());
        // The specific reason, the general failure and the kept name each appear as a warning.
        QVERIFY2(log.contains(QtWarningMsg, reason), qPrintable(log.texts().join(QLatin1Char('\n'))));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Config validation failed, using defaults")));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Invalid settings kept in ") + invalidPath));
        QCOMPARE(config.dump(), defaultDump);
        // A save afterwards does not reach the kept file.
        config.timezone = 10;
        // A save after the bad start goes to the file that now holds the defaults, not to the kept
        // copy.
        config.saveTimezone();
    }
    // Every setting of the file survives beside it, byte for byte.
    QCOMPARE(readBytes(invalidPath), file);
    // What Qt read of the mangled file is not written back: the file holds the defaults and no
    // junk keys, and the next start reads it whole.
    const QString now = readText(configPath());
    // No quote and no \x0 escape from Qt's reading of the mangled file was written back.
    QVERIFY2(!now.contains(QLatin1Char('"')) && !now.contains(QStringLiteral("\\x0")), qPrintable(now));
    QVERIFY(now.contains(QStringLiteral("zone=10")));
    const QString copy = freshCopy();
    // A fresh copy holds exactly the 16 keys the program reads, none of the junk keys Qt made of
    // the mangled file.
    QCOMPARE(QSettings(copy, QSettings::IniFormat).allKeys().size(), readKeys.size());
    LogCapture log;
    AppConfig again(nullptr, copy);
    QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("Config")), qPrintable(log.texts().join('\n')));
    // The zone saved after the bad start is what the next start reads.
    QCOMPARE(again.timezone, 10);
}

void TestAppConfig::valueThatIsNotTextMakesABadFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("line");

    // Around the value: a bound printer and a valid zone, so that the file would load but for it.
    const QByteArray around = "[printer]\nbt_id=AA:BB:CC:DD:EE:FF\n[timezone]\nzone=55\n";
    const auto row
        = [&around](const QByteArray &name, const char *key, const QByteArray &value, int line = 6) {
              const QByteArray path(key);
              const int slash = path.indexOf('/');
              QTest::newRow(name.constData())
                  << around + "[" + path.left(slash) + "]\n" + path.mid(slash + 1) + "=" + value + "\n"
                  << QString::fromLatin1(key) << line;
          };
    // Each form Qt's reader decodes as a stored object, in a text key, a number key and a flag key.
    const QList<QPair<QByteArray, QByteArray>> forms = {
        { "@Variant with a count", "@Variant(\\0\\0\\0GGGGG)" },
        { "@Variant of a list with a count", "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)" },
        { "@DateTime", "@DateTime(\\0\\0\\0\\x10GGGG)" },
        { "@ByteArray", "@ByteArray(BT)" },
        { "@Rect", "@Rect(1 2 3 4)" },
        { "@Size", "@Size(1 2)" },
        { "@Point", "@Point(1 2)" },
        { "@Invalid", "@Invalid()" },
    };
    // Each of the 8 forms is tried in three keys of different types, 24 rows.
    for (const auto &form : forms) {
        row(form.first + " in a text key", "printer/type", form.second);
        row(form.first + " in a number key", "power/auto_timeout_min", form.second);
        row(form.first + " in a flag key", "video_export/enabled", form.second);
    }
    row("a list count in the language", "global/language", "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)");
    row("@Variant in the report address", "video_export/email", "@Variant(\\0\\0\\0GGGGG)");
    // However the file writes it, and wherever: Qt's saves read every group.
    row("in a group not read", "notes/text", "@Variant(\\0\\0\\0GGGGG)");
    // Quotes around the value do not stop it from counting as a stored object.
    row("in quotes", "isp/gain", "\"@Rect(1 2 3 4)\"");
    // '@' written as the escape \x40 counts as well.
    row("'@' as an escape", "sensor/pitch", "\\x40Size(1 2)");
    // A form that is an element after a comma counts as well.
    row("an element of a list", "printer/wifi_id", "PRN, @Point(1 2)");
    row("in quotes over two lines", "video_export/email", "\"@ByteArray(a\nb)\"");
    // The file starts with a line that has no key name, so the key reported is empty and the line
    // is 1; the byte 0xD1 after it is no UTF-8, and the stored-object warning is still expected.
    QTest::newRow("a key without a name, with no UTF-8 after it")
        << "=@Variant(\\0\\0\\0GGGGG), \xD1\n" + around << QString() << 1;
}

void TestAppConfig::valueThatIsNotTextMakesABadFile()
{
    // Qt's reader would decode the value as a stored object (believing the counts inside it, which
    // took gigabytes at every start) as soon as anything reads its group or writes the file. The
    // file is a bad file before Qt reads any of it: kept aside byte for byte, the defaults in its
    // place, and saves go on.
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(int, line);
    QVERIFY(writeBytes(configPath(), file));
    // In a new directory the first kept name is free.
    const QString kept = keptName(configPath(), 0);
    {
        LogCapture log;
        AppConfig config(nullptr, configPath());
        const QStringList expected = {
            QStringLiteral(
                "Config file holds a value that is not text: the value of \"%1\" on line %2 has the "
                "form of a stored object")
                .arg(key)
                .arg(line),
            QStringLiteral("Config validation failed, using defaults"),
            QStringLiteral("Invalid settings kept in ") + kept,
        };
        for (const QString &warning : expected)
            QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
        QCOMPARE(config.dump(), defaultDump);
        config.timezone = 10;
        // The save succeeds: the bad file was kept aside, so the defaults file can be written
        // over.
        QVERIFY(config.saveTimezone());
    }
    QCOMPARE(readBytes(kept), file);
    // The file holds the defaults and the saved zone, read whole by the next start.
    const QString copy = freshCopy();
    // The scanner from settingstext.h finds no stored-object value in what was written.
    QVERIFY(!readSettingsText(readBytes(copy), readKeys).object.object);
    LogCapture log;
    AppConfig again(nullptr, copy);
    QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("Config")), qPrintable(log.texts().join('\n')));
    // Only the zone differs from the defaults.
    QCOMPARE(again.dump(), dumpWith({ QStringLiteral("zone=10") }));
}

void TestAppConfig::fileThatTurnedBadIsLeftAsItWasBySaves_data()
{
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a stored object in a group not read")
        << QByteArray("[notes]\ntext=@Variant(\\0\\0\\0GGGGG)\n[power]\nauto_timeout_min=5\n")
        << QStringLiteral("the value of \"notes/text\" on line 2 has the form of a stored object");
    QTest::newRow("a stored object in a key read")
        << QByteArray("[power]\nauto_timeout_min=@Rect(1 2 3 4)\n")
        << QStringLiteral(
               "the value of \"power/auto_timeout_min\" on line 2 has the form of a stored object");
    // The header lines and the ';' put this file over the bound by more than the 'c' bytes alone;
    // the reason gives its exact size.
    const QByteArray large = "[power]\nauto_timeout_min=5\n;" + QByteArray(int(AppConfig::maxFileBytes), 'c');
    QTest::newRow("grown over the bound")
        << large << QStringLiteral("it is too large (%1 bytes)").arg(large.size());
}

void TestAppConfig::fileThatTurnedBadIsLeftAsItWasBySaves()
{
    // A file edited by hand while the program runs is read by no save: Qt would read every group of
    // it first. It is left as it was, the save fails as one that cannot write, and the next start
    // keeps it aside.
    QFETCH(QByteArray, edit);
    QFETCH(QString, reason);
    // The file is valid at the start, with poweroff at 30 and the base entries in effect.
    QVERIFY(writeIni(configPath(), baseEntries + QStringList { "power/auto_poweroff_min=30" }));
    AppConfig config(nullptr, configPath());
    QCOMPARE(config.autoPoweroffMin, 30);
    // The file is replaced while the object is alive and holds the values it read.
    QVERIFY(writeBytes(configPath(), edit));

    LogCapture log;
    config.autoPoweroffMin = 45;
    // The save refuses to touch the edited file, and the field goes back to 30, the value last
    // read.
    QVERIFY(!config.savePower());
    QCOMPARE(config.autoPoweroffMin, 30);
    // The clear is refused too, and language keeps the Spanish read at the start instead of
    // falling to English.
    QVERIFY(!config.clearAll());
    QCOMPARE(config.language, int(LanguageSpanish));
    // One warning per refused call, each ending with the reason from the data row.
    for (const char *what : { "write", "clear" }) {
        const QString warning
            = QStringLiteral("Could not %1 the settings file %2 - %3 - it is left as it was; the "
                             "previous values stay in effect")
                  .arg(QLatin1String(what), configPath(), reason);
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
    }
    QVERIFY(readBytes(configPath()) == edit);
    // Saves do not keep the file aside; that is left to the next start.
    QVERIFY(!QFile::exists(keptName(configPath(), 0)));
}

void TestAppConfig::enumerationTexts_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("serverRegion");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("ambient");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("printerType");

    // The columns hold the values read; printerType is 1 in rows that do not set it, the value a
    // file with no type reads as.
    QTest::newRow("region India") << "global/server_region=India" << 1 << 0 << 0 << 0 << 1;
    QTest::newRow("region china") << "global/server_region=China" << 2 << 0 << 0 << 0 << 1;
    // Region texts match only in their exact case, "india" reading as 0 while "India" gives 1;
    // language accepts any case, as the next rows show.
    QTest::newRow("region lower case") << "global/server_region=india" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("language spanish") << "global/language=spanish" << 0 << 2 << 0 << 0 << 1;
    QTest::newRow("language CHINESE") << "global/language=CHINESE" << 0 << 1 << 0 << 0 << 1;
    QTest::newRow("language unknown") << "global/language=Klingon" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("light ForceAls") << "global/ambient_light_source=ForceAls" << 0 << 0 << 1 << 0 << 1;
    // The light source also needs its exact case.
    QTest::newRow("light lower case") << "global/ambient_light_source=forcecamera" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("profile MattaSilbert") << "algorithm/profile=MattaSilbert" << 0 << 0 << 0 << 1 << 1;
    // The profile too: "mattasilbert" reads as 0, and "arnold" gives 0 either way.
    QTest::newRow("profile arnold") << "algorithm/profile=arnold" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("profile mattasilbert") << "algorithm/profile=mattasilbert" << 0 << 0 << 0 << 0 << 1;
    // "None" reads as 1, the same as "bt", so no text here yields 0; "wifi" and "WiFi" both give
    // 2.
    QTest::newRow("type None") << "printer/type=None" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("type bt") << "printer/type=bt" << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("type wifi") << "printer/type=wifi" << 0 << 0 << 0 << 0 << 2;
    QTest::newRow("type WiFi") << "printer/type=WiFi" << 0 << 0 << 0 << 0 << 2;
}

void TestAppConfig::enumerationTexts()
{
    QFETCH(QString, entry);
    // A file with the single entry, so every other column shows its default.
    QVERIFY(writeIni(configPath(), { entry }));
    AppConfig config(nullptr, configPath());
    QTEST(config.serverRegion, "serverRegion");
    QTEST(config.language, "language");
    QTEST(config.ambientLightSource, "ambient");
    QTEST(config.profile, "profile");
    QTEST(config.printerType, "printerType");
}

void TestAppConfig::enumerationWrittenAsText()
{
    QCOMPARE(AppConfig::serverRegionToString(2), QStringLiteral("China"));
    QCOMPARE(AppConfig::languageToString(1), QStringLiteral("Chinese"));
    QCOMPARE(AppConfig::ambientLightSourceToString(2), QStringLiteral("ForceCamera"));
    QCOMPARE(AppConfig::profileToString(1), QStringLiteral("MattaSilbert"));
    QCOMPARE(AppConfig::printerTypeToString(0), QStringLiteral("None"));
    QCOMPARE(AppConfig::printerTypeToString(2), QStringLiteral("WiFi"));
    // Out of range writes the text of 0.
    QCOMPARE(AppConfig::serverRegionToString(3), QStringLiteral("America"));
    QCOMPARE(AppConfig::languageToString(-1), QStringLiteral("English"));
    QCOMPARE(AppConfig::profileToString(5), QStringLiteral("Arnold"));
    QCOMPARE(AppConfig::printerTypeToString(7), QStringLiteral("None"));
}

void TestAppConfig::roundTrip()
{
    {
        AppConfig config(nullptr, configPath());
        config.serverRegion = RegionChina;
        config.language = LanguageChinese;
        config.ambientLightSource = LightSourceForceAls;
        config.autoTimeoutMin = 5;
        config.autoPoweroffMin = 120;
        config.profile = ProfileMattaSilbert;
        config.timezone = 55;
        config.printerType = PrinterWiFi;
        config.btId = QStringLiteral("11:22:33:44:55:66");
        config.wifiId = QStringLiteral("PRN123456");
        config.videoExportEnabled = true;
        config.videoExportEmail = QStringLiteral("clinic+reports@example.org");
        config.sensorPitch = -7;
        config.sensorDistance = 250;
        config.ispExposure = 16;
        config.ispGain = 3968;
        // One call writes every group; the object is gone before the file is read again.
        config.saveAll();
    }
    const QString written = readText(configPath());
    QVERIFY(written.contains(QStringLiteral("zone=55")));
    QVERIFY(written.contains(QStringLiteral("type=WiFi")));
    QVERIFY(written.contains(QStringLiteral("enabled=true")));

    AppConfig config(nullptr, configPath());
    QCOMPARE(config.serverRegion, 2);
    QCOMPARE(config.language, 1);
    QCOMPARE(config.ambientLightSource, 1);
    QCOMPARE(config.autoTimeoutMin, 5);
    QCOMPARE(config.autoPoweroffMin, 120);
    QCOMPARE(config.profile, 1);
    QCOMPARE(config.timezone, 55);
    QCOMPARE(config.printerType, 2);
    QCOMPARE(config.btId, QStringLiteral("11:22:33:44:55:66"));
    QCOMPARE(config.wifiId, QStringLiteral("PRN123456"));
    QCOMPARE(config.videoExportEnabled, true);
    QCOMPARE(config.videoExportEmail, QStringLiteral("clinic+reports@example.org"));
    QCOMPARE(config.sensorPitch, -7);
    QCOMPARE(config.sensorDistance, 250);
    QCOMPARE(config.ispExposure, 16);
    QCOMPARE(config.ispGain, 3968);
    // The dump lists the printer keys in this order, with the values that were set.
    QVERIFY(config.dump().contains(
        QStringLiteral("[printer]\ntype=WiFi\nbt_id=11:22:33:44:55:66\nwifi_id=PRN123456\n")));
}

void TestAppConfig::saverWritesOnlyItsGroup()
{
    {
        AppConfig config(nullptr, configPath());
        config.autoTimeoutMin = 10;
        config.sensorPitch = 12; // changed but its group is not saved
        // Changed before savePower but part of the printer group: it reaches the file through the
        // later savePrinter, which writes the printer fields as held in memory.
        config.btId = QStringLiteral("AA:AA:AA:AA:AA:AA");
        config.savePower();
        config.printerType = PrinterNone; // stored as "None", read back as BT
        config.savePrinter();
    }
    AppConfig config(nullptr, configPath());
    QCOMPARE(config.autoTimeoutMin, 10);
    QCOMPARE(config.sensorPitch, 0);
    QCOMPARE(config.btId, QStringLiteral("AA:AA:AA:AA:AA:AA"));
    QVERIFY(readText(configPath()).contains(QStringLiteral("type=None")));
    QCOMPARE(config.printerType, int(PrinterBT));
}

void TestAppConfig::setVideoExportEmail_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("valid") << "nurse@clinic.example.com" << true;
    QTest::newRow("empty clears") << "" << true;
    // A leading blank, a trailing line feed or an embedded CR LF followed by a header line is
    // refused.
    QTest::newRow("leading blank") << " nurse@clinic.com" << false;
    QTest::newRow("one-letter tld") << "nurse@clinic.c" << false;
    QTest::newRow("no at sign") << "nurse.clinic.com" << false;
    QTest::newRow("trailing line feed") << "nurse@clinic.com\n" << false;
    QTest::newRow("header injection") << "nurse@clinic.com\r\nBcc: x@y.com" << false;
}

void TestAppConfig::setVideoExportEmail()
{
    QFETCH(QString, email);
    QFETCH(bool, accepted);

    const QString before = QStringLiteral("old@example.com");
    {
        AppConfig config(nullptr, configPath());
        // A known address first, so a refused call can be seen to leave it in place.
        QVERIFY(config.setVideoExportEmail(before));
        QCOMPARE(config.setVideoExportEmail(email), accepted);
        // A refused address changes neither the field nor, as the reread shows, the file.
        QCOMPARE(config.videoExportEmail, accepted ? email : before);
    }
    // What the file holds matches what the object holds.
    AppConfig reread(nullptr, configPath());
    QCOMPARE(reread.videoExportEmail, accepted ? email : before);
}

void TestAppConfig::factoryReset()
{
    QVERIFY(writeIni(configPath(), baseEntries + QStringList { "timezone/zone=55", "isp/gain=512" }));
    AppConfig config(nullptr, configPath());
    QCOMPARE(config.timezone, 55);
    QVERIFY(config.clearAll());
    QCOMPARE(config.dump(), defaultDump);
    // clearAll empties the file, not just the values in memory.
    QVERIFY(readText(configPath()).trimmed().isEmpty());
    // A file with nothing left to clear: again at once, and after a restart.
    QVERIFY(config.clearAll());
    // Clearing a file that is already empty succeeds again, at once and, below, after a restart.
    AppConfig restarted(nullptr, configPath());
    QVERIFY(restarted.clearAll());
    QCOMPARE(restarted.dump(), defaultDump);
}

void TestAppConfig::componentLogCanBeQuieted()
{
    // The logging category whose debug output the test switches off.
    QCOMPARE(lcCore().categoryName(), "oculane.core");
    QVERIFY(writeIni(configPath(), { QStringLiteral("timezone/zone=45") }));
    QLoggingCategory::setFilterRules(QStringLiteral("oculane.core.debug=false"));
    // The guard restores the rules on every exit, so later tests get their debug messages back.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    LogCapture log;
    AppConfig config(nullptr, configPath());
    // The dump (debug) is quiet; the warnings still come.
    QVERIFY(!log.contains(QStringLiteral("=== AppConfig Dump ===")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Config validation failed, using defaults")));
}

void TestAppConfig::saveThatCannotBeWrittenFails_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("read-only file system") << "read-only mount";
    QTest::newRow("immutable file") << "immutable";
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("file size limit") << "size limit";
    QTest::newRow("a directory in its place") << "directory";
    QTest::newRow("a link into a missing folder") << "dangling link";
}

void TestAppConfig::saveThatCannotBeWrittenFails()
{
    // A setting that cannot be written says so, leaves the file whole, and is not held in memory
    // as if it were saved: it would be gone at the next start.
    QFETCH(QString, obstacle);
    const QString dir = m_dir->filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/config.ini");
    // Each obstacle installs its own undo; the guard runs the undo and then the unmount on every
    // exit, a skip or failed check included.
    std::function<void()> removeObstacle = [] {};
    std::function<void()> unmount = [] {};
    const auto cleanUp = qScopeGuard([&] {
        removeObstacle();
        unmount();
    });

    const QString oldPrinter = QStringLiteral("AA:BB:CC:DD:EE:01");
    const QString oldAddress = QStringLiteral("old@example.org");
    // With a directory or a dangling link at the path there is no file to read, so the start uses
    // the defaults.
    const bool fileHeld
        = obstacle != QLatin1String("directory") && obstacle != QLatin1String("dangling link");
    // A 64 KiB tmpfs over the directory, mounted before the file is written so that the file lives
    // on it; mounting needs privileges, hence the skip.
    if (obstacle == QLatin1String("full disk")) {
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here");
        unmount = [dir] { ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH); };
    }
    if (fileHeld) {
        QVERIFY(writeIni(path,
                         { "printer/bt_id=" + oldPrinter, "video_export/enabled=true",
                           "video_export/email=" + oldAddress, "power/auto_timeout_min=5" }));
    } else if (obstacle == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // QFile::link makes a symbolic link whose target's folder does not exist.
        QVERIFY(QFile::link(dir + QStringLiteral("/missing/config.ini"), path));
    }
    AppConfig config(nullptr, path);
    const QString printer = fileHeld ? oldPrinter : QString();
    const QString address = fileHeld ? oldAddress : QString();
    QCOMPARE(config.btId, printer);
    QCOMPARE(config.videoExportEmail, address);
    // For a directory or a dangling link this reads as empty, and the check after the saves
    // expects the same.
    const QByteArray before = readBytes(path);

    std::unique_ptr<struct rlimit> limit;
    void (*handler)(int) = nullptr;
    if (obstacle == QLatin1String("read-only mount")) {
        const QByteArray name = QFile::encodeName(dir);
        // The kernel ignores MS_RDONLY on the bind itself, so the bind is made first and then
        // remounted read-only.
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no bind mount can be made here");
        removeObstacle = [name] { ::umount2(name.constData(), MNT_DETACH); };
        QVERIFY(::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    } else if (obstacle == QLatin1String("immutable")) {
        // std::function needs a copyable callable, hence a shared_ptr; resetting it destroys the
        // ImmutableFile.
        auto locked = std::make_shared<ImmutableFile>(path);
        if (!locked->isSet())
            QSKIP("the file system has no immutable files");
        removeObstacle = [locked]() mutable { locked.reset(); };
    } else if (obstacle == QLatin1String("full disk")) {
        // The file is already written, so only the new writes of a save meet the full disk.
        QVERIFY(fillUp(dir));
        removeObstacle = [dir] { QFile::remove(dir + QStringLiteral("/filler")); };
    } else if (obstacle == QLatin1String("size limit")) {
        // Writes of the new file beyond its first bytes fail with EFBIG.
        limit.reset(new struct rlimit);
        ::getrlimit(RLIMIT_FSIZE, limit.get());
        // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG instead of ending the
        // process.
        handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = *limit;
        // 16 bytes: the settings file a save writes runs past that.
        small.rlim_cur = 16;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        removeObstacle = [&limit, handler] {
            ::setrlimit(RLIMIT_FSIZE, limit.get());
            std::signal(SIGXFSZ, handler);
        };
    }

    LogCapture log;
    config.btId = QStringLiteral("AA:BB:CC:DD:EE:02");
    // A failed save returns false and puts the field back to the value last read, empty when no
    // file was held.
    QVERIFY(!config.savePrinter());
    QCOMPARE(config.btId, printer);
    bool notSaved = false;
    // The out flag tells a refused address from a valid one that could not be saved, as here.
    QVERIFY(!config.setVideoExportEmail(QStringLiteral("new@example.org"), &notSaved));
    QVERIFY(notSaved);
    QCOMPARE(config.videoExportEmail, address);
    config.autoTimeoutMin = 30;
    QVERIFY(!config.saveAll());
    // Back to 5 from the held file, or the default -1 when there was none.
    QCOMPARE(config.autoTimeoutMin, fileHeld ? 5 : -1);
    // The dump shows the restored value, not the attempted one.
    QVERIFY(config.dump().contains("bt_id=" + printer + "\n"));
    QVERIFY(!config.clearAll());
    QCOMPARE(config.btId, printer);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Could not write the settings file")));
    // The file is as it was.
    QCOMPARE(readBytes(path), before);
    if (obstacle == QLatin1String("directory"))
        QVERIFY(QFileInfo(path).isDir());
    if (obstacle == QLatin1String("dangling link"))
        QVERIFY(QFileInfo(path).isSymLink() && !QFileInfo::exists(path));

    // Once the file can be written again, the next save writes its group and keeps the values
    // that failed out of the file.
    removeObstacle();
    // The obstacle was removed just above; a no-op now keeps the guard from undoing it a second
    // time.
    removeObstacle = [] {};
    // The directory or link is cleared so the next save can create the file.
    if (!fileHeld) {
        QVERIFY(obstacle == QLatin1String("directory") ? QDir(path).removeRecursively()
                                                       : QFile::remove(path));
    }
    config.sensorPitch = 3;
    QVERIFY(config.saveSensor());
    const QString text = readText(path);
    QVERIFY2(text.contains(QStringLiteral("pitch=3")), qPrintable(text));
    // The values of the failed saves are not in the file: the later saves write only what was in
    // effect.
    QVERIFY2(!text.contains(QStringLiteral("EE:02")) && !text.contains(QStringLiteral("new@example.org"))
                 && !text.contains(QStringLiteral("auto_timeout_min=30")),
             qPrintable(text));
    config.btId = QStringLiteral("AA:BB:CC:DD:EE:03");
    QVERIFY(config.savePrinter());
    QVERIFY(readText(path).contains(QStringLiteral("bt_id=AA:BB:CC:DD:EE:03")));
}

void TestAppConfig::oversizedFileIsKeptAsideUnread_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<bool>("read");
    // A file exactly at the bound is still read; one byte more is not.
    QTest::newRow("at the bound") << AppConfig::maxFileBytes << false << true;
    QTest::newRow("just over the bound") << AppConfig::maxFileBytes + 1 << false << false;
    // A sparse 50 MiB file costs no disk space but would take 50 MiB of reading.
    QTest::newRow("sparse, 50 MiB") << qint64(50) * 1024 * 1024 << true << false;
}

void TestAppConfig::oversizedFileIsKeptAsideUnread()
{
    // A settings file far larger than any real one is no settings file: it is kept aside, unread,
    // and the defaults are used and written.
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(bool, read);
    QVERIFY(writeIni(configPath(), { "printer/bt_id=AA:BB:CC:DD:EE:01", "timezone/zone=55" }));
    {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::Append));
        if (sparse) {
            // resize extends the file past the two entries with a hole.
            QVERIFY(file.resize(size));
        } else {
            // A comment that runs to the size.
            QByteArray comment = ";" + QByteArray(int(size - file.size() - 2), 'c') + "\n";
            // The ';' and the line feed take two bytes, so the comment ends the file exactly at
            // size.
            QCOMPARE(file.write(comment), qint64(comment.size()));
        }
    }
    QCOMPARE(QFileInfo(configPath()).size(), size);
    // The sparse file is not read into memory for the comparison; only its size is checked.
    const QByteArray original = sparse ? QByteArray() : readBytes(configPath());
    const QString kept = configPath() + QStringLiteral(".invalid");

    LogCapture log;
    const qint64 readBefore = bytesReadSoFar();
    QVERIFY(readBefore >= 0);
    AppConfig config(nullptr, configPath());
    const qint64 readNow = bytesReadSoFar() - readBefore;
    if (read) {
        // At the bound the whole file was read, so the counter rose by at least its size.
        QVERIFY(readNow >= size);
        QCOMPARE(config.btId, QStringLiteral("AA:BB:CC:DD:EE:01"));
        QCOMPARE(config.timezone, 55);
        QVERIFY(!QFile::exists(kept));
        QVERIFY(!log.contains(QStringLiteral("too large")));
        return;
    }
    QCOMPARE(config.dump(), defaultDump);
    // Over the bound, less than half the bound was read, so the file was not read through.
    QVERIFY2(readNow < AppConfig::maxFileBytes / 2, qPrintable(QString::number(readNow)));
    QVERIFY2(log.contains(
                 QtWarningMsg,
                 QStringLiteral("Config file is too large: %1 bytes (at most 1048576 are read); kept as %2 "
                                "unread, using defaults")
                     .arg(size)
                     .arg(kept)),
             qPrintable(log.texts().join('\n')));
    // Kept whole: the size matches and, when not sparse, the bytes too.
    QCOMPARE(QFileInfo(kept).size(), size);
    if (!sparse)
        QCOMPARE(readBytes(kept), original);
    // The defaults are in a new file of their own.
    QVERIFY(QFileInfo(configPath()).size() < 1024);
    QVERIFY(readText(configPath()).contains(QStringLiteral("zone=0")));
}

void TestAppConfig::keptFilesAreNeverReplaced_data()
{
    QTest::addColumn<QStringList>("taken"); // kept names in use before the first start
    QTest::addColumn<QStringList>("kinds"); // the bad file of each start
    QTest::addColumn<QStringList>("names"); // the name each is kept under

    // Two bad starts in a row take the first two names.
    QTest::newRow("two invalid") << QStringList() << QStringList { "invalid", "invalid" }
                                 << QStringList { ".invalid", ".invalid.1" };
    QTest::newRow("two oversized") << QStringList() << QStringList { "oversized", "oversized" }
                                   << QStringList { ".invalid", ".invalid.1" };
    QTest::newRow("oversized, invalid, not UTF-8")
        << QStringList() << QStringList { "oversized", "invalid", "not UTF-8" }
        << QStringList { ".invalid", ".invalid.1", ".invalid.2" };
    QTest::newRow("invalid, oversized") << QStringList() << QStringList { "invalid", "oversized" }
                                        << QStringList { ".invalid", ".invalid.1" };
    // With .invalid and .invalid.2 taken, the three bad files take the free names in order:
    // .invalid.1, then .invalid.3 and .invalid.4.
    QTest::newRow("free names between taken ones")
        << QStringList { ".invalid", ".invalid.2" } << QStringList { "oversized", "invalid", "invalid" }
        << QStringList { ".invalid.1", ".invalid.3", ".invalid.4" };
    QTest::newRow("object form, invalid, object form")
        << QStringList { ".invalid" } << QStringList { "object form", "invalid", "object form" }
        << QStringList { ".invalid.1", ".invalid.2", ".invalid.3" };
}

void TestAppConfig::keptFilesAreNeverReplaced()
{
    // Each bad file met at a start is kept under a name of its own, named in the warning; no file
    // kept earlier is replaced.
    QFETCH(QStringList, taken);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, names);
    // Marker text in each taken name, checked at the end to prove that none was overwritten.
    for (const QString &name : taken)
        QVERIFY(writeBytes(configPath() + name, "kept before: " + name.toUtf8()));

    QList<QByteArray> files;
    for (int start = 0; start < kinds.size(); ++start) {
        // The mark start + 1 makes each start's bad file distinct.
        files.append(badSettings(kinds.at(start), start + 1));
        QVERIFY(writeBytes(configPath(), files.last()));
        const QString kept = configPath() + names.at(start);
        LogCapture log;
        AppConfig config(nullptr, configPath());
        QCOMPARE(config.dump(), defaultDump);
        // The warning names the exact kept file.
        const QString warning = keptWarning(kinds.at(start), files.last().size(), kept);
        QVERIFY2(log.texts().contains(warning), qPrintable(log.texts().join('\n')));
        // The defaults are in the file now.
        QVERIFY(readText(configPath()).contains(QStringLiteral("zone=0")));
    }
    for (int start = 0; start < kinds.size(); ++start)
        QVERIFY2(readBytes(configPath() + names.at(start)) == files.at(start), qPrintable(names.at(start)));
    for (const QString &name : taken)
        QCOMPARE(readBytes(configPath() + name), "kept before: " + name.toUtf8());
    QDir dir(m_dir->path());
    // The pattern leaves out config.ini itself, so the count shows no stray temporary or extra
    // kept files.
    QCOMPARE(dir.entryList({ QStringLiteral("config.ini.*") }, QDir::Files).size(),
             taken.size() + kinds.size());
}

void TestAppConfig::badFileThatCannotBeKeptAsideIsLeftAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("obstacle");
    // Three kinds times three obstacles, nine rows.
    for (const char *kind : { "oversized", "invalid", "object form" })
        for (const char *obstacle : { "read-only folder", "immutable file", "every name taken" })
            QTest::addRow("%s, %s", kind, obstacle)
                << QString::fromLatin1(kind) << QString::fromLatin1(obstacle);
}

void TestAppConfig::badFileThatCannotBeKeptAsideIsLeftAsItWas()
{
    // A bad file that cannot be kept aside is not read (when oversized), not written over, and
    // not replaced by a save: the defaults are in effect for this run, and the next start that can
    // keep it aside does.
    QFETCH(QString, kind);
    QFETCH(QString, obstacle);
    const QString dir = m_dir->filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/config.ini");
    const QByteArray file = badSettings(kind, 1);
    QVERIFY(writeBytes(path, file));
    // The highest index a kept name may take.
    const int lastName = AppConfig::maxKeptFiles - 1;

    std::function<void()> removeObstacle = [] {};
    const auto cleanUp = qScopeGuard([&] { removeObstacle(); });
    if (obstacle == QLatin1String("read-only folder")) {
        const QByteArray name = QFile::encodeName(dir);
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no bind mount can be made here");
        removeObstacle = [name] { ::umount2(name.constData(), MNT_DETACH); };
        QVERIFY(::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    } else if (obstacle == QLatin1String("immutable file")) {
        auto locked = std::make_shared<ImmutableFile>(path);
        if (!locked->isSet())
            QSKIP("the file system has no immutable files");
        removeObstacle = [locked]() mutable { locked.reset(); };
    } else {
        // Every kept name from index 0 to the last is filled with its own index, so none is free.
        for (int index = 0; index <= lastName; ++index)
            QVERIFY(writeBytes(keptName(path, index), QByteArray::number(index)));
        // Frees the name at index 57, the one the start after the obstacles expects to take.
        removeObstacle = [path] { QFile::remove(keptName(path, 57)); };
    }

    {
        LogCapture log;
        const qint64 readBefore = bytesReadSoFar();
        QVERIFY(readBefore >= 0);
        AppConfig config(nullptr, path);
        const qint64 readNow = bytesReadSoFar() - readBefore;
        QCOMPARE(config.dump(), defaultDump);
        // The first two reasons are the system's texts for EROFS and EPERM; the third names the
        // range of taken names.
        const QString reason = obstacle == QLatin1String("read-only folder")
            ? QStringLiteral("Read-only file system")
            : obstacle == QLatin1String("immutable file")
            ? QStringLiteral("Operation not permitted")
            : QStringLiteral("%1 to %2 are all taken").arg(keptName(path, 0), keptName(path, lastName));
        const QString warning = kind == QLatin1String("oversized")
            ? QStringLiteral(
                  "Config file is too large: %1 bytes (at most 1048576 are read), and could not be kept "
                  "aside: %2 - it is left as it was, unread, and the defaults are in effect")
                  .arg(file.size())
                  .arg(reason)
            : QStringLiteral("Invalid settings could not be kept aside: %1 - %2 is left as it was, and the "
                             "defaults are in effect")
                  .arg(reason, path);
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
        if (kind == QLatin1String("oversized"))
            QVERIFY2(readNow < AppConfig::maxFileBytes / 2, qPrintable(QString::number(readNow)));

        // A save would replace the file that is kept nowhere else: it fails, as one that cannot write.
        config.btId = QStringLiteral("AA:BB:CC:DD:EE:02");
        // The save fails and bt_id falls back to its default, empty, since the defaults were in
        // effect.
        QVERIFY(!config.savePrinter());
        QVERIFY(config.btId.isEmpty());
        QVERIFY(!config.clearAll());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Could not write the settings file ") + path));
        QCOMPARE(config.dump(), defaultDump);
    }
    // The bad file is untouched.
    QVERIFY(readBytes(path) == file);
    if (obstacle == QLatin1String("every name taken")) {
        for (int index = 0; index <= lastName; ++index)
            QCOMPARE(readBytes(keptName(path, index)), QByteArray::number(index));
    } else {
        // Nothing else was created in the folder, hidden files included.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList { QStringLiteral("config.ini") });
    }

    // Once it can, the next start keeps the file aside and writes the defaults.
    removeObstacle();
    removeObstacle = [] {};
    // The freed index 57 when every name was taken, otherwise the first name.
    const QString kept = keptName(path, obstacle == QLatin1String("every name taken") ? 57 : 0);
    LogCapture log;
    AppConfig config(nullptr, path);
    QCOMPARE(config.dump(), defaultDump);
    const QString warning = keptWarning(kind, file.size(), kept);
    QVERIFY2(log.texts().contains(warning), qPrintable(log.texts().join('\n')));
    QVERIFY(readBytes(kept) == file);
    QVERIFY(readText(path).contains(QStringLiteral("zone=0")));
}

void TestAppConfig::withoutHardLinksTheFileIsKeptByACopy_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "invalid", "not UTF-8", "object form", "oversized" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestAppConfig::withoutHardLinksTheFileIsKeptByACopy()
{
    // Where link() is refused (vfat, exFAT), the bad file is copied to the first free kept name,
    // never over a file kept earlier; a start that meets the same bytes again finds them kept.
    QFETCH(QString, kind);
    // Every link() AppConfig makes now fails with EPERM.
    AppConfig::setLinkCall(refuseLink);
    // The guard installs nullptr again on every exit.
    const auto linkBack = qScopeGuard([] { AppConfig::setLinkCall(nullptr); });
    const QByteArray earlier = "kept before";
    // Name 0 is taken, so the copy must go to name 1.
    QVERIFY(writeBytes(keptName(configPath(), 0), earlier));
    const QByteArray file = badSettings(kind, 1);
    const QString kept = keptName(configPath(), 1);
    const QString warning = keptWarning(kind, file.size(), kept);

    // Both starts give the same kept name: the second finds the same bytes already kept there and
    // makes no new copy.
    for (int start = 0; start < 2; ++start) {
        // The second time as if the defaults had not been written: the same bad file again.
        QVERIFY(writeBytes(configPath(), file));
        LogCapture log;
        AppConfig config(nullptr, configPath());
        QCOMPARE(config.dump(), defaultDump);
        QVERIFY2(log.texts().contains(warning), qPrintable(log.texts().join('\n')));
        config.btId = QStringLiteral("AA:BB:CC:DD:EE:09");
        // With the file kept by a copy, the save goes through.
        QVERIFY(config.savePrinter());
        QVERIFY(readText(configPath()).contains(QStringLiteral("AA:BB:CC:DD:EE:09")));
    }
    QVERIFY(readBytes(kept) == file);
    QCOMPARE(readBytes(keptName(configPath(), 0)), earlier);
    // Only the earlier file and the one copy exist.
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("config.ini.*") }, QDir::Files).size(), 2);
}

void TestAppConfig::startsThatCannotWriteTheDefaultsKeepTheFileOnce()
{
    // A bad file kept by a hard link whose defaults cannot be written (writes beyond 16 bytes fail)
    // is the kept file still at the next start: it takes no second name. Each start is a process of
    // its own, as the program's are (Qt would give a second settings object here what the first
    // left in its cache).
    const QByteArray file = badSettings(QStringLiteral("invalid"), 1);
    QVERIFY(writeBytes(configPath(), file));
    const QString path = configPath();
    for (int start = 0; start < 3; ++start) {
        // A child per start, so each start's AppConfig begins with an empty settings cache.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Ignored so that a write past 16 bytes fails with EFBIG instead of killing the child.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small;
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 16;
            ::setrlimit(RLIMIT_FSIZE, &small);
            LogCapture log;
            {
                // Destroyed before the log is read, so all its warnings are in.
                AppConfig config(nullptr, path);
            }
            const bool kept
                = log.texts().contains(QStringLiteral("Invalid settings kept in ") + keptName(path, 0));
            // The child leaves through _exit, which skips the atexit handlers and stdio flushes it
            // inherited from the test process, and its exit code carries the result.
            const bool notWritten
                = log.contains(QtWarningMsg, QStringLiteral("The defaults could not be written to ") + path);
            ::_exit(kept && notWritten ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(QStringLiteral("start %1").arg(start + 1)));
    }
    // After three starts the file still holds the bad bytes, since no defaults could be written.
    QCOMPARE(readBytes(configPath()), file);
    // One kept name after three starts: the hard link made by the first is recognised by the later
    // ones.
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("config.ini.*") }, QDir::Files),
             QStringList { QStringLiteral("config.ini.invalid") });
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
