#include "appconfig.h"

#include "atomicfile.h"
#include "corelog.h"
#include "inputchecks.h"
#include "settingstext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString enumText(const char *const names[3], int value)
{
    return QString::fromLatin1(names[(value >= 0 && value <= 2) ? value : 0]);
}

int enumValue(const char *const names[3], const QString &text, Qt::CaseSensitivity cs, int fallback)
{
    for (int i = 0; i < 3; ++i) {
        if (text.compare(QLatin1String(names[i]), cs) == 0)
            return i;
    }
    return fallback;
}

const char *const serverRegionNames[3] = { "America", "India", "China" };
const char *const languageNames[3] = { "English", "Chinese", "Spanish" };
const char *const ambientLightSourceNames[3] = { "Auto", "ForceAls", "ForceCamera" };
const char *const profileNames[3] = { "Arnold", "MattaSilbert", "Arthur2" };
const char *const printerTypeNames[3] = { "None", "BT", "WiFi" };

// The keys this program reads, as "group/key".
const QStringList &readKeys()
{
    static const QStringList keys = {
        QStringLiteral("global/server_region"),
        QStringLiteral("global/language"),
        QStringLiteral("global/ambient_light_source"),
        QStringLiteral("power/auto_timeout_min"),
        QStringLiteral("power/auto_poweroff_min"),
        QStringLiteral("algorithm/profile"),
        QStringLiteral("timezone/zone"),
        QStringLiteral("printer/type"),
        QStringLiteral("printer/bt_id"),
        QStringLiteral("printer/wifi_id"),
        QStringLiteral("video_export/enabled"),
        QStringLiteral("video_export/email"),
        QStringLiteral("sensor/pitch"),
        QStringLiteral("sensor/distance"),
        QStringLiteral("isp/exposure"),
        QStringLiteral("isp/gain"),
    };
    return keys;
}

bool isList(const QVariant &value)
{
    return value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Whether Qt's reading kept every key this program reads as the file's lines show it. Qt's INI
// reader runs a value with an unbalanced quote on over the following lines, to the next quote or
// the end of the file, and reports no error: the keys there are gone, and the value holds lines of
// the file. Groups and keys that the program does not read are not its business.
bool readBackWhole(const SettingsText &text)
{
    for (const QString &key : text.keys) {
        const QString written = text.values.value(key);
        const auto read = text.read.constFind(key);
        if (read == text.read.cend()) {
            qCWarning(lcCore) << "Config file did not read back whole: key" << key << "is missing";
            return false;
        }
        const QVariant &value = read->value;
        const QString joined = isList(value) ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        if (hasLineBreak(joined) && !hasLineBreak(written)) {
            qCWarning(lcCore) << "Config file did not read back whole: the value of" << key
                              << "runs over several lines";
            return false;
        }
    }
    return true;
}

// What makes a value no text, for the log.
QString objectFormProblem(const IniEntry &entry)
{
    return QStringLiteral("the value of \"%1\" on line %2 has the form of a stored object")
        .arg(entry.path)
        .arg(entry.line);
}

// Why Qt's reader must not read the file at name as it is now (empty when it may): a value that it
// would decode as a stored object, or more bytes than a settings file has. A save reads the whole
// file through it first.
QString unfitForQt(const QString &name)
{
    struct stat st;
    if (::stat(QFile::encodeName(name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    if (st.st_size > AppConfig::maxFileBytes)
        return QStringLiteral("it is too large (%1 bytes)").arg(qint64(st.st_size));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QVector<IniEntry> entries = readIniEntries(file.readAll());
    const IniEntry *object = firstObjectEntry(entries);
    return object ? objectFormProblem(*object) : QString();
}

QString keptSettingsName(const QString &path, int index)
{
    const QString first = path + QStringLiteral(".invalid");
    return index == 0 ? first : first + QLatin1Char('.') + QString::number(index);
}

AppConfig::LinkCall linkCall = ::link;

// True when the two open files hold the same bytes.
bool sameBytes(int a, int b)
{
    char left[65536];
    char right[sizeof left];
    for (;;) {
        const ssize_t got = ::read(a, left, sizeof left);
        if (got < 0)
            return false;
        ssize_t matched = 0;
        while (matched < got) {
            const ssize_t more = ::read(b, right + matched, size_t(got - matched));
            if (more <= 0)
                return false;
            matched += more;
        }
        if (std::memcmp(left, right, size_t(got)) != 0)
            return false;
        if (got == 0)
            return ::read(b, right, 1) == 0;
    }
}

// True when the kept name already holds the file: the same file (a start that could not write the
// defaults after keeping it), or a copy of the same bytes (where the folder has no hard links).
bool alreadyKept(const struct stat &file, const QByteArray &path, const QByteArray &kept)
{
    struct stat st;
    if (::stat(kept.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino)
        return true;
    if (st.st_size != file.st_size)
        return false;
    const int a = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(kept.constData(), O_RDONLY | O_CLOEXEC);
    const bool same = a >= 0 && b >= 0 && sameBytes(a, b);
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

// True when the file may be neither linked nor moved (chattr +i or +a): then a refused link says
// nothing of the file system, and the file cannot lose its name either.
bool immutableFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return got && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Copies the file to a new file under the kept name, never over one that exists; 0 or an errno
// (EEXIST when the name is taken).
int copyToNewFile(const QByteArray &path, const struct stat &file, const QByteArray &kept)
{
    const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(kept.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + written, size_t(got - written));
            if (put < 0)
                error = errno;
            else
                written += put;
        }
        if (error != 0)
            break;
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0)
        ::unlink(kept.constData());
    return error;
}

// Gives the file the first free one of its kept names and returns that name (*made false when a kept
// name held it already); an empty one, with the reason in *error, when it could not. A hard link refuses a
// name that exists (a rename would replace it), so no file kept earlier is ever lost; where the file system
// has no hard links (vfat, exFAT) the file is copied to a new file under that name instead, which is refused
// the same way.
QString linkKeptName(const QString &path, QString *error, bool *made = nullptr)
{
    if (made)
        *made = false;
    const QByteArray from = QFile::encodeName(path);
    struct stat file;
    if (::stat(from.constData(), &file) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    for (int index = 0; index < AppConfig::maxKeptFiles; ++index) {
        const QString kept = keptSettingsName(path, index);
        if (alreadyKept(file, from, QFile::encodeName(kept)))
            return kept;
    }
    bool copy = false;
    for (int index = 0; index < AppConfig::maxKeptFiles; ++index) {
        const QString kept = keptSettingsName(path, index);
        const QByteArray to = QFile::encodeName(kept);
        int result = 0;
        if (!copy) {
            result = linkCall(from.constData(), to.constData()) == 0 ? 0 : errno;
            // EPERM is what vfat answers; the others say the same of other file systems.
            copy = (result == EPERM || result == EOPNOTSUPP || result == EMLINK || result == ENOSYS)
                && !immutableFile(from);
        }
        if (copy)
            result = copyToNewFile(from, file, to);
        if (result == 0) {
            if (made)
                *made = true;
            return kept;
        }
        if (result != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(result));
            return QString();
        }
    }
    *error = QStringLiteral("%1 to %2 are all taken")
                 .arg(keptSettingsName(path, 0), keptSettingsName(path, AppConfig::maxKeptFiles - 1));
    return QString();
}

} // namespace

AppConfig::AppConfig(QObject *parent, const QString &filePath)
    : AppConfig(parent, filePath, setAsideOversized(filePath))
{
}

// An oversized file left where it was is not read at all: the settings object gets a name beneath
// it, which holds no file while the file is there, and so reads nothing and starts empty.
AppConfig::AppConfig(QObject *parent, const QString &filePath, bool oversizedLeftAsItWas)
    : QObject(parent)
    , settings(oversizedLeftAsItWas ? filePath + QStringLiteral("/unread") : filePath, QSettings::IniFormat)
    , configFile(filePath)
    , leftAsItWas(oversizedLeftAsItWas)
{
    // Editors write UTF-8; escapes (\x6253) read the same either way.
    settings.setIniCodec("UTF-8");
    load();
    if (!QFileInfo::exists(filePath))
        saveAll();
}

AppConfig::~AppConfig() = default;

void AppConfig::setLinkCall(LinkCall call)
{
    linkCall = call ? call : ::link;
}

bool AppConfig::setAsideOversized(const QString &filePath)
{
    // Qt reads the whole file as soon as the settings object is made: a file of tens of megabytes
    // would take seconds and hundreds of megabytes at every start. Its size is all that is needed.
    struct stat st;
    if (::stat(QFile::encodeName(filePath).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_size <= maxFileBytes)
        return false;
    QString error;
    bool made = false;
    QString kept = linkKeptName(filePath, &error, &made);
    // Under its kept name only, so that Qt finds no file.
    if (!kept.isEmpty() && ::unlink(QFile::encodeName(filePath).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        if (made)
            ::unlink(QFile::encodeName(kept).constData());
        kept.clear();
    }
    if (kept.isEmpty()) {
        qCWarning(lcCore).noquote() << "Config file is too large:" << qint64(st.st_size) << "bytes (at most"
                                    << maxFileBytes << "are read), and could not be kept aside:" << error
                                    << "- it is left as it was, unread, and the defaults are in effect";
        return true;
    }
    platform::syncDirectory(QFileInfo(filePath).absolutePath());
    qCWarning(lcCore).noquote() << "Config file is too large:" << qint64(st.st_size) << "bytes (at most"
                                << maxFileBytes << "are read); kept as" << kept << "unread, using defaults";
    return false;
}

QString AppConfig::serverRegionToString(int region)
{
    return enumText(serverRegionNames, region);
}

int AppConfig::stringToServerRegion(const QString &text)
{
    return enumValue(serverRegionNames, text, Qt::CaseSensitive, RegionAmerica);
}

QString AppConfig::languageToString(int language)
{
    return enumText(languageNames, language);
}

int AppConfig::stringToLanguage(const QString &text)
{
    return enumValue(languageNames, text, Qt::CaseInsensitive, LanguageEnglish);
}

QString AppConfig::ambientLightSourceToString(int source)
{
    return enumText(ambientLightSourceNames, source);
}

int AppConfig::stringToAmbientLightSource(const QString &text)
{
    return enumValue(ambientLightSourceNames, text, Qt::CaseSensitive, LightSourceAuto);
}

QString AppConfig::profileToString(int profile)
{
    return enumText(profileNames, profile);
}

int AppConfig::stringToProfile(const QString &text)
{
    return enumValue(profileNames, text, Qt::CaseSensitive, ProfileArnold);
}

QString AppConfig::printerTypeToString(int type)
{
    return enumText(printerTypeNames, type);
}

int AppConfig::stringToPrinterType(const QString &text)
{
    // "None" is deliberately not read back: the settings pages only offer BT and WiFi.
    if (text.compare(QLatin1String("WiFi"), Qt::CaseInsensitive) == 0)
        return PrinterWiFi;
    return PrinterBT;
}

void AppConfig::load()
{
    // Pending changes (a factory reset's clear) go to the file first, so that the file and the
    // reading are the same. Qt only reads the file's bytes here; it decodes none of its values.
    settings.sync();
    SettingsText text;
    {
        QFile file(settings.fileName());
        if (file.open(QIODevice::ReadOnly))
            text = readSettingsText(file.readAll(), readKeys());
    }

    // Every value is the text the file holds, never a value Qt's reader decodes; integers and flags
    // are converted from it as Qt converts a text. A text setting that Qt would read as a list (an
    // unquoted comma) is the text as the file writes it, and stays so when another group is saved.
    writtenTexts.clear();
    const auto entry = [&text](const QString &key) -> const IniEntry * {
        const auto found = text.read.constFind(key);
        return found == text.read.cend() || found->object ? nullptr : &*found;
    };
    const auto textValue = [this, &entry](const QString &key, const QString &fallback) {
        const IniEntry *read = entry(key);
        if (!read)
            return fallback;
        if (isList(read->value))
            writtenTexts.insert(key, read->text);
        return read->text;
    };
    const auto intValue = [&entry](const QString &key, int fallback) {
        const IniEntry *read = entry(key);
        return read ? read->value.toInt() : fallback;
    };
    const auto boolValue = [&entry](const QString &key, bool fallback) {
        const IniEntry *read = entry(key);
        return read ? read->value.toBool() : fallback;
    };

    serverRegion = stringToServerRegion(textValue(QStringLiteral("global/server_region"), "America"));
    language = stringToLanguage(textValue(QStringLiteral("global/language"), "English"));
    ambientLightSource
        = stringToAmbientLightSource(textValue(QStringLiteral("global/ambient_light_source"), "Auto"));

    autoTimeoutMin = intValue(QStringLiteral("power/auto_timeout_min"), -1);
    autoPoweroffMin = intValue(QStringLiteral("power/auto_poweroff_min"), -1);

    profile = stringToProfile(textValue(QStringLiteral("algorithm/profile"), "Arnold"));

    timezone = textValue(QStringLiteral("timezone/zone"), "UTC").toInt();

    printerType = stringToPrinterType(textValue(QStringLiteral("printer/type"), "BT"));
    btId = textValue(QStringLiteral("printer/bt_id"), QString());
    wifiId = textValue(QStringLiteral("printer/wifi_id"), QString());

    videoExportEnabled = boolValue(QStringLiteral("video_export/enabled"), false);
    videoExportEmail = textValue(QStringLiteral("video_export/email"), QString());

    sensorPitch = intValue(QStringLiteral("sensor/pitch"), 0);
    sensorDistance = intValue(QStringLiteral("sensor/distance"), 0);

    ispExposure = intValue(QStringLiteral("isp/exposure"), 13000);
    ispGain = intValue(QStringLiteral("isp/gain"), -1);

    if (ispExposure == -1)
        ispExposure = 13000;

    // A value in the form of a stored object, in any group, makes the whole file a bad one: Qt's
    // reader would decode it (a count inside it is believed) as soon as anything reads or writes
    // that group, and every write reads them all.
    const bool textOnly = !text.object.object;
    if (!textOnly)
        qCWarning(lcCore).noquote() << "Config file holds a value that is not text:"
                                    << objectFormProblem(text.object);
    else if (!text.problem.isEmpty())
        qCWarning(lcCore).noquote() << "Config file is not UTF-8 text:" << text.problem;
    const bool whole = textOnly && text.problem.isEmpty() && readBackWhole(text);
    if (!whole || !validate()) {
        qCWarning(lcCore, "Config validation failed, using defaults");
        resetToDefaults();
        // A file that Qt must not read goes from its name, so that Qt forgets what it read of it.
        if (!keepInvalidFile(!textOnly)) {
            // Nothing is written over a file that is not kept elsewhere.
            leftAsItWas = true;
        } else {
            // What was read of a mangled file is no setting at all (a key may hold the rest of the
            // file, or junk of a file in another encoding): only the defaults are written back.
            if (!whole) {
                if (textOnly)
                    settings.clear();
                writtenTexts.clear();
            }
            // Write the defaults back so that the file holds what is in effect; otherwise the invalid
            // file would reset every setting again at each start.
            for (const Group group :
                 { Global, Power, Algorithm, Timezone, Printer, VideoExport, Sensor, Isp })
                copyGroup(group, false);
            if (!saveAll())
                qCWarning(lcCore).noquote() << "The defaults could not be written to" << configFile;
        }
    }
    for (const Group group : { Global, Power, Algorithm, Timezone, Printer, VideoExport, Sensor, Isp })
        copyGroup(group, false);

    qCDebug(lcCore).noquote() << dump();
}

bool AppConfig::keepInvalidFile(bool takeItsName)
{
    // One bad key must not silently erase a bound printer, a report address or a calibration:
    // the file as it was stays under a name of its own when Qt puts the defaults in its place.
    QString error;
    bool made = false;
    QString kept = linkKeptName(configFile, &error, &made);
    if (!kept.isEmpty() && takeItsName) {
        // Under its kept name only; the settings object, which read its bytes, reads them no more.
        if (::unlink(QFile::encodeName(configFile).constData()) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            if (made)
                ::unlink(QFile::encodeName(kept).constData());
            kept.clear();
        } else {
            settings.sync();
        }
    }
    if (!kept.isEmpty()) {
        platform::syncDirectory(QFileInfo(configFile).absolutePath());
        qCWarning(lcCore).noquote() << "Invalid settings kept in" << kept;
        return true;
    }
    qCWarning(lcCore).noquote() << "Invalid settings could not be kept aside:" << error << "-" << configFile
                                << "is left as it was, and the defaults are in effect";
    return false;
}

void AppConfig::resetToDefaults()
{
    // ambientLightSource keeps the value read from the file.
    serverRegion = RegionAmerica;
    language = LanguageEnglish;
    profile = ProfileArnold;
    autoTimeoutMin = -1;
    autoPoweroffMin = -1;
    timezone = 0;
    printerType = PrinterBT;
    btId.clear();
    wifiId.clear();
    videoExportEmail.clear();
    videoExportEnabled = false;
    sensorPitch = 0;
    sensorDistance = 0;
    ispExposure = 13000;
    ispGain = -1;
}

bool AppConfig::validate()
{
    if (autoTimeoutMin < -1 || autoTimeoutMin > 120) {
        qCWarning(lcCore) << "Invalid auto_timeout_min:" << autoTimeoutMin << "(valid range: -1 or 0-120)";
        return false;
    }
    if (autoPoweroffMin < -1 || autoPoweroffMin > 120) {
        qCWarning(lcCore) << "Invalid auto_poweroff_min:" << autoPoweroffMin << "(valid range: -1 or 0-120)";
        return false;
    }
    if (timezone < -110 || timezone > 120 || (timezone != 55 && timezone % 10 != 0)) {
        qCWarning(lcCore) << "Invalid timezone:" << timezone
                          << "(valid values: multiples of 10 between -110 and 120, or 55)";
        return false;
    }
    if (videoExportEnabled && !videoExportEmail.isEmpty() && !isValidEmail(videoExportEmail)) {
        qCWarning(lcCore) << "Invalid email format:" << videoExportEmail;
        return false;
    }
    if (sensorPitch < -100 || sensorPitch > 100) {
        qCWarning(lcCore) << "Invalid sensor pitch:" << sensorPitch << "(valid range: -100 to +100)";
        return false;
    }
    if (sensorDistance < -1000 || sensorDistance > 1000) {
        qCWarning(lcCore) << "Invalid sensor distance:" << sensorDistance << "(valid range: -1000 to +1000)";
        return false;
    }
    if (ispExposure != -1 && (ispExposure < 16 || ispExposure > 22000)) {
        qCWarning(lcCore) << "Invalid isp exposure:" << ispExposure;
        return false;
    }
    if (ispGain != -1 && (ispGain < 256 || ispGain > 3968)) {
        qCWarning(lcCore) << "Invalid isp gain:" << ispGain;
        return false;
    }
    return true;
}

void AppConfig::setKeys(Group group)
{
    switch (group) {
    case Global:
        settings.beginGroup(QStringLiteral("global"));
        settings.setValue(QStringLiteral("server_region"), serverRegionToString(serverRegion));
        settings.setValue(QStringLiteral("language"), languageToString(language));
        settings.setValue(QStringLiteral("ambient_light_source"),
                          ambientLightSourceToString(ambientLightSource));
        break;
    case Power:
        settings.beginGroup(QStringLiteral("power"));
        settings.setValue(QStringLiteral("auto_timeout_min"), autoTimeoutMin);
        settings.setValue(QStringLiteral("auto_poweroff_min"), autoPoweroffMin);
        break;
    case Algorithm:
        settings.beginGroup(QStringLiteral("algorithm"));
        settings.setValue(QStringLiteral("profile"), profileToString(profile));
        break;
    case Timezone:
        settings.beginGroup(QStringLiteral("timezone"));
        settings.setValue(QStringLiteral("zone"), timezone);
        break;
    case Printer:
        settings.beginGroup(QStringLiteral("printer"));
        settings.setValue(QStringLiteral("type"), printerTypeToString(printerType));
        settings.setValue(QStringLiteral("bt_id"), btId);
        settings.setValue(QStringLiteral("wifi_id"), wifiId);
        break;
    case VideoExport:
        settings.beginGroup(QStringLiteral("video_export"));
        settings.setValue(QStringLiteral("enabled"), videoExportEnabled);
        settings.setValue(QStringLiteral("email"), videoExportEmail);
        break;
    case Sensor:
        settings.beginGroup(QStringLiteral("sensor"));
        settings.setValue(QStringLiteral("pitch"), sensorPitch);
        settings.setValue(QStringLiteral("distance"), sensorDistance);
        break;
    case Isp:
        settings.beginGroup(QStringLiteral("isp"));
        settings.setValue(QStringLiteral("exposure"), ispExposure);
        settings.setValue(QStringLiteral("gain"), ispGain);
        break;
    }
    settings.endGroup();
}

void AppConfig::setWrittenTexts()
{
    for (auto text = writtenTexts.cbegin(); text != writtenTexts.cend(); ++text)
        if (isList(settings.value(text.key())))
            settings.setValue(text.key(), text.value());
}

void AppConfig::copyGroup(Group group, bool back)
{
    const auto copy = [back](auto &member, auto &value) {
        if (back)
            member = value;
        else
            value = member;
    };
    switch (group) {
    case Global:
        copy(serverRegion, saved.serverRegion);
        copy(language, saved.language);
        copy(ambientLightSource, saved.ambientLightSource);
        break;
    case Power:
        copy(autoTimeoutMin, saved.autoTimeoutMin);
        copy(autoPoweroffMin, saved.autoPoweroffMin);
        break;
    case Algorithm:
        copy(profile, saved.profile);
        break;
    case Timezone:
        copy(timezone, saved.timezone);
        break;
    case Printer:
        copy(printerType, saved.printerType);
        copy(btId, saved.btId);
        copy(wifiId, saved.wifiId);
        break;
    case VideoExport:
        copy(videoExportEnabled, saved.videoExportEnabled);
        copy(videoExportEmail, saved.videoExportEmail);
        break;
    case Sensor:
        copy(sensorPitch, saved.sensorPitch);
        copy(sensorDistance, saved.sensorDistance);
        break;
    case Isp:
        copy(ispExposure, saved.ispExposure);
        copy(ispGain, saved.ispGain);
        break;
    }
}

bool AppConfig::writeFile()
{
    // Qt's status of a settings object, once an error, stays one: a write is told by the file,
    // which Qt replaces by a new one on every successful write (and leaves alone on a failed one).
    const QByteArray name = QFile::encodeName(settings.fileName());
    struct stat before;
    const bool existed = ::stat(name.constData(), &before) == 0;
    const bool fine = settings.status() == QSettings::NoError;
    // Qt's UTF-8 writer encodes one UTF-16 unit at a time and so drops every character beyond the
    // first Unicode plane; without a codec it writes each character that is not ASCII as an escape,
    // which the UTF-8 reading decodes alike.
    settings.setIniCodec(static_cast<QTextCodec *>(nullptr));
    settings.sync();
    settings.setIniCodec("UTF-8");
    struct stat after;
    if (::stat(name.constData(), &after) != 0 || !S_ISREG(after.st_mode))
        return false;
    const bool replaced = !existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev;
    return replaced && (!fine || settings.status() == QSettings::NoError);
}

bool AppConfig::saveGroups(std::initializer_list<Group> groups)
{
    if (leftAsItWas) {
        qCWarning(lcCore).noquote()
            << "Could not write the settings file" << configFile
            << "- it could not be kept aside and is left as it was; the previous values stay in effect";
        for (const Group group : groups)
            copyGroup(group, true);
        return false;
    }
    // Qt reads every group of the file before it writes: one that has turned bad since it was read
    // (a hand edit meanwhile) is left as it was, for the next start to keep aside.
    const QString unfit = unfitForQt(settings.fileName());
    if (!unfit.isEmpty()) {
        qCWarning(lcCore).noquote() << "Could not write the settings file" << configFile << "-" << unfit
                                    << "- it is left as it was; the previous values stay in effect";
        for (const Group group : groups)
            copyGroup(group, true);
        return false;
    }
    // The file afresh if it changed since it was read (nothing of this object is pending), every
    // group of it parsed as UTF-8 before the codec changes below.
    settings.sync();
    settings.allKeys();
    for (const Group group : groups)
        setKeys(group);
    setWrittenTexts();
    if (writeFile()) {
        for (const Group group : groups)
            copyGroup(group, false);
        return true;
    }
    // Qt keeps the keys it could not write and would write them with the next group that is saved:
    // they go back to what the file holds, and so do the members.
    qCWarning(lcCore).noquote() << "Could not write the settings file" << settings.fileName()
                                << "- the previous values stay in effect";
    for (const Group group : groups) {
        copyGroup(group, true);
        setKeys(group);
    }
    setWrittenTexts();
    return false;
}

bool AppConfig::saveGlobal()
{
    return saveGroups({ Global });
}

bool AppConfig::savePower()
{
    return saveGroups({ Power });
}

bool AppConfig::saveAlgorithm()
{
    return saveGroups({ Algorithm });
}

bool AppConfig::saveTimezone()
{
    return saveGroups({ Timezone });
}

bool AppConfig::savePrinter()
{
    return saveGroups({ Printer });
}

bool AppConfig::saveVideoExport()
{
    return saveGroups({ VideoExport });
}

bool AppConfig::saveSensor()
{
    return saveGroups({ Sensor });
}

bool AppConfig::saveIsp()
{
    return saveGroups({ Isp });
}

bool AppConfig::saveAll()
{
    // One write of the whole file instead of eight.
    return saveGroups({ Global, Power, Algorithm, Timezone, Printer, VideoExport, Sensor, Isp });
}

bool AppConfig::clearAll()
{
    if (leftAsItWas) {
        qCWarning(lcCore).noquote()
            << "Could not clear the settings file" << configFile
            << "- it could not be kept aside and is left as it was; the previous values stay in effect";
        return false;
    }
    const QString unfit = unfitForQt(settings.fileName());
    if (!unfit.isEmpty()) {
        qCWarning(lcCore).noquote() << "Could not clear the settings file" << configFile << "-" << unfit
                                    << "- it is left as it was; the previous values stay in effect";
        return false;
    }
    settings.sync();
    QHash<QString, QVariant> before;
    for (const QString &key : settings.allKeys())
        before.insert(key, settings.value(key));
    if (before.isEmpty()) {
        // Nothing to clear (a second reset): Qt writes nothing, and nothing needs writing.
        load();
        return true;
    }
    settings.clear();
    if (!writeFile()) {
        qCWarning(lcCore).noquote() << "Could not clear the settings file" << settings.fileName()
                                    << "- the previous values stay in effect";
        // Qt would remove the keys with the next group that is saved: they are put back.
        for (auto key = before.cbegin(); key != before.cend(); ++key)
            settings.setValue(key.key(), key.value());
        setWrittenTexts();
        return false;
    }
    load();
    return true;
}

QString AppConfig::dump() const
{
    QString text;
    auto line = [&text](const QString &s) {
        text += s;
        text += QLatin1Char('\n');
    };
    line(QStringLiteral("=== AppConfig Dump ==="));
    line(QStringLiteral("[global]"));
    line(QStringLiteral("server_region=") + serverRegionToString(serverRegion));
    line(QStringLiteral("language=") + languageToString(language));
    line(QStringLiteral("ambient_light_source=") + ambientLightSourceToString(ambientLightSource));
    line(QStringLiteral("[power]"));
    line(QStringLiteral("auto_timeout_min=") + QString::number(autoTimeoutMin));
    line(QStringLiteral("auto_poweroff_min=") + QString::number(autoPoweroffMin));
    line(QStringLiteral("[algorithm]"));
    line(QStringLiteral("profile=") + profileToString(profile));
    line(QStringLiteral("[timezone]"));
    line(QStringLiteral("zone=") + QString::number(timezone));
    line(QStringLiteral("[printer]"));
    line(QStringLiteral("type=") + printerTypeToString(printerType));
    line(QStringLiteral("bt_id=") + btId);
    line(QStringLiteral("wifi_id=") + wifiId);
    line(QStringLiteral("[video_export]"));
    line(QStringLiteral("enabled=")
         + (videoExportEnabled ? QStringLiteral("true") : QStringLiteral("false")));
    line(QStringLiteral("email=") + videoExportEmail);
    line(QStringLiteral("[sensor]"));
    line(QStringLiteral("pitch=") + QString::number(sensorPitch));
    line(QStringLiteral("distance=") + QString::number(sensorDistance));
    line(QStringLiteral("[isp]"));
    line(QStringLiteral("exposure=") + QString::number(ispExposure));
    line(QStringLiteral("gain=") + QString::number(ispGain));
    line(QStringLiteral("=== End Dump ==="));
    return text;
}

bool AppConfig::setVideoExportEmail(const QString &email, bool *notSaved)
{
    if (notSaved)
        *notSaved = false;
    if (!email.isEmpty() && !isValidEmail(email))
        return false;
    videoExportEmail = email;
    if (saveVideoExport())
        return true;
    if (notSaved)
        *notSaved = true;
    return false;
}
