#include "appconfig.h"

#include "atomicfile.h"
#include "corelog.h"
#include "inputchecks.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

} // namespace

AppConfig::AppConfig(QObject *parent, const QString &filePath)
    : QObject(parent)
    , settings(filePath, QSettings::IniFormat)
{
    load();
    if (!QFileInfo::exists(filePath))
        saveAll();
}

AppConfig::~AppConfig() = default;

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
    settings.beginGroup(QStringLiteral("global"));
    serverRegion
        = stringToServerRegion(settings.value(QStringLiteral("server_region"), "America").toString());
    language = stringToLanguage(settings.value(QStringLiteral("language"), "English").toString());
    ambientLightSource = stringToAmbientLightSource(
        settings.value(QStringLiteral("ambient_light_source"), "Auto").toString());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("power"));
    autoTimeoutMin = settings.value(QStringLiteral("auto_timeout_min"), -1).toInt();
    autoPoweroffMin = settings.value(QStringLiteral("auto_poweroff_min"), -1).toInt();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("algorithm"));
    profile = stringToProfile(settings.value(QStringLiteral("profile"), "Arnold").toString());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("timezone"));
    timezone = settings.value(QStringLiteral("zone"), "UTC").toInt();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("printer"));
    printerType = stringToPrinterType(settings.value(QStringLiteral("type"), "BT").toString());
    btId = settings.value(QStringLiteral("bt_id"), QString()).toString();
    wifiId = settings.value(QStringLiteral("wifi_id"), QString()).toString();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("video_export"));
    videoExportEnabled = settings.value(QStringLiteral("enabled"), false).toBool();
    videoExportEmail = settings.value(QStringLiteral("email"), QString()).toString();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("sensor"));
    sensorPitch = settings.value(QStringLiteral("pitch"), 0).toInt();
    sensorDistance = settings.value(QStringLiteral("distance"), 0).toInt();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("isp"));
    ispExposure = settings.value(QStringLiteral("exposure"), 13000).toInt();
    ispGain = settings.value(QStringLiteral("gain"), -1).toInt();
    settings.endGroup();

    if (ispExposure == -1)
        ispExposure = 13000;

    const bool whole = readBackWhole();
    if (!whole || !validate()) {
        qCWarning(lcCore, "Config validation failed, using defaults");
        keepInvalidFile();
        resetToDefaults();
        // What was read of a mangled file is no setting at all (a key may hold the rest of the
        // file): only the defaults are written back.
        if (!whole)
            settings.clear();
        // Write the defaults back so that the file holds what is in effect; otherwise the invalid
        // file would reset every setting again at each start.
        saveAll();
    }

    qCDebug(lcCore).noquote() << dump();
}

bool AppConfig::readBackWhole()
{
    // Qt's INI reader runs a value with an unbalanced quote on to the end of the file and still
    // reports no error: every later key is gone. Compare the keys in the text with those read.
    // Pending changes (a factory reset's clear) go to the file first, so both sides are the same.
    settings.sync();
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();

    // Plain names are read back as they are written; others are escaped and not compared. A group
    // that was swallowed shows as its keys missing.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    QString group;
    bool plainGroup = true;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            plainGroup = plainName.match(group).hasMatch();
            if (group.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                group.clear();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || !plainGroup)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!plainName.match(key).hasMatch())
            continue;
        const QString path = group.isEmpty() ? key : group + QLatin1Char('/') + key;
        if (!settings.contains(path)) {
            qCWarning(lcCore) << "Config file did not read back whole: key" << path << "is missing";
            return false;
        }
    }

    // None of the settings holds a line break; a value that does swallowed lines of the file.
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        const QString text = value.type() == QVariant::StringList
            ? value.toStringList().join(QLatin1Char(','))
            : value.toString();
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            qCWarning(lcCore) << "Config file did not read back whole: the value of" << key
                              << "runs over several lines";
            return false;
        }
    }
    return true;
}

void AppConfig::keepInvalidFile()
{
    // One bad key must not silently erase a bound printer, a report address or a calibration:
    // the file as it was stays beside it.
    const QString path = settings.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    file.close();
    const QString kept = path + QStringLiteral(".invalid");
    QString error;
    if (platform::writeFileAtomically(kept, contents, &error))
        qCWarning(lcCore).noquote() << "Invalid settings kept in" << kept;
    else
        qCWarning(lcCore).noquote() << "Could not keep the invalid settings in" << kept << "Error:" << error;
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

void AppConfig::saveGlobal()
{
    settings.beginGroup(QStringLiteral("global"));
    settings.setValue(QStringLiteral("server_region"), serverRegionToString(serverRegion));
    settings.setValue(QStringLiteral("language"), languageToString(language));
    settings.setValue(QStringLiteral("ambient_light_source"), ambientLightSourceToString(ambientLightSource));
    settings.endGroup();
    settings.sync();
}

void AppConfig::savePower()
{
    settings.beginGroup(QStringLiteral("power"));
    settings.setValue(QStringLiteral("auto_timeout_min"), autoTimeoutMin);
    settings.setValue(QStringLiteral("auto_poweroff_min"), autoPoweroffMin);
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveAlgorithm()
{
    settings.beginGroup(QStringLiteral("algorithm"));
    settings.setValue(QStringLiteral("profile"), profileToString(profile));
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveTimezone()
{
    settings.beginGroup(QStringLiteral("timezone"));
    settings.setValue(QStringLiteral("zone"), timezone);
    settings.endGroup();
    settings.sync();
}

void AppConfig::savePrinter()
{
    settings.beginGroup(QStringLiteral("printer"));
    settings.setValue(QStringLiteral("type"), printerTypeToString(printerType));
    settings.setValue(QStringLiteral("bt_id"), btId);
    settings.setValue(QStringLiteral("wifi_id"), wifiId);
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveVideoExport()
{
    settings.beginGroup(QStringLiteral("video_export"));
    settings.setValue(QStringLiteral("enabled"), videoExportEnabled);
    settings.setValue(QStringLiteral("email"), videoExportEmail);
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveSensor()
{
    settings.beginGroup(QStringLiteral("sensor"));
    settings.setValue(QStringLiteral("pitch"), sensorPitch);
    settings.setValue(QStringLiteral("distance"), sensorDistance);
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveIsp()
{
    settings.beginGroup(QStringLiteral("isp"));
    settings.setValue(QStringLiteral("exposure"), ispExposure);
    settings.setValue(QStringLiteral("gain"), ispGain);
    settings.endGroup();
    settings.sync();
}

void AppConfig::saveAll()
{
    saveGlobal();
    savePower();
    saveAlgorithm();
    saveTimezone();
    savePrinter();
    saveVideoExport();
    saveSensor();
    saveIsp();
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

bool AppConfig::setVideoExportEmail(const QString &email)
{
    if (!email.isEmpty() && !isValidEmail(email))
        return false;
    videoExportEmail = email;
    saveVideoExport();
    return true;
}
