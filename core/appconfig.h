#pragma once

#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <initializer_list>

// Enumerations stored as text in "config.ini". The settings members hold them as plain ints.
enum ServerRegion { RegionAmerica = 0, RegionIndia = 1, RegionChina = 2 };
enum UiLanguage { LanguageEnglish = 0, LanguageChinese = 1, LanguageSpanish = 2 };
enum AmbientLightSource { LightSourceAuto = 0, LightSourceForceAls = 1, LightSourceForceCamera = 2 };
enum ReferralProfile { ProfileArnold = 0, ProfileMattaSilbert = 1, ProfileArthur2 = 2 };
enum PrinterType { PrinterNone = 0, PrinterBT = 1, PrinterWiFi = 2 };

// The device's settings, kept in an INI file ("config.ini" in the working directory).
// The members are the truth while the program runs; the owner changes them directly and then
// calls the saver of the group it changed. Nothing is saved automatically.
class AppConfig : public QObject
{
    Q_OBJECT
public:
    AppConfig(QObject *parent, const QString &filePath);
    ~AppConfig() override;

    void load();
    bool validate();

    void saveGlobal();
    void savePower();
    void saveAlgorithm();
    void saveTimezone();
    void savePrinter();
    void saveVideoExport();
    void saveSensor();
    void saveIsp();
    void saveAll();

    QString dump() const;

    // Stores and saves an empty text or a well-formed address; refuses anything else.
    bool setVideoExportEmail(const QString &email);

    static QString serverRegionToString(int region);
    static int stringToServerRegion(const QString &text);
    static QString languageToString(int language);
    static int stringToLanguage(const QString &text);
    static QString ambientLightSourceToString(int source);
    static int stringToAmbientLightSource(const QString &text);
    static QString profileToString(int profile);
    static int stringToProfile(const QString &text);
    static QString printerTypeToString(int type);
    static int stringToPrinterType(const QString &text);

    QSettings settings;
    int serverRegion = RegionAmerica;
    int language = LanguageEnglish;
    int ambientLightSource = LightSourceAuto;
    int autoTimeoutMin = -1;
    int autoPoweroffMin = -1;
    int profile = ProfileArnold;
    int timezone = 0;
    int printerType = PrinterBT;
    QString btId;
    QString wifiId;
    bool videoExportEnabled = false;
    QString videoExportEmail;
    int sensorPitch = 0;
    int sensorDistance = 0;
    int ispExposure = 13000;
    int ispGain = -1;

private:
    // Each sets the keys of its group from the members; saveGroups then writes the file once.
    void setGlobalKeys();
    void setPowerKeys();
    void setAlgorithmKeys();
    void setTimezoneKeys();
    void setPrinterKeys();
    void setVideoExportKeys();
    void setSensorKeys();
    void setIspKeys();
    void saveGroups(std::initializer_list<void (AppConfig::*)()> setKeys);
    void keepInvalidFile();
    void resetToDefaults();

    // "group/key" -> the text of a text setting that Qt read as a list (an unquoted comma).
    QHash<QString, QString> writtenTexts;
};
