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
// calls the saver of the group it changed. Nothing is saved automatically. The values are read as
// the texts the file holds; a file with a value in the form of a stored object ("@Variant(...)" and
// the like, which Qt's reader would decode) is a bad file, kept aside before Qt reads any of it.
class AppConfig : public QObject
{
    Q_OBJECT
public:
    // A settings file larger than this is no settings file of ours (a real one holds less than a
    // kilobyte): it is kept aside unread, and the defaults are used.
    static constexpr qint64 maxFileBytes = 1024 * 1024;
    // A bad settings file (oversized, or failing validation) is kept under the first free name of
    // "<file>.invalid", "<file>.invalid.1", ... "<file>.invalid.<maxKeptFiles - 1>"; no kept file is
    // ever replaced. One that cannot be kept aside (a read-only folder, every name taken) is left as
    // it was: the defaults are in effect for this run and nothing is written over it.
    static constexpr int maxKeptFiles = 100;

    AppConfig(QObject *parent, const QString &filePath);
    ~AppConfig() override;

    // Test seam: the call that gives a bad file its kept name as a second name (link(2) unless
    // set; nullptr sets it back). A file system without hard links fails it with EPERM.
    using LinkCall = int (*)(const char *from, const char *to);
    static void setLinkCall(LinkCall call);

    void load();
    bool validate();

    // Each saver writes its group into the file; true when the file now holds it. When the file
    // cannot be written (read-only, full, not a file, or a bad file left as it was) the file stays as
    // it was and the group's members go back to what it holds (the values last loaded or saved), so
    // that nothing shows a value that the next start would not have.
    bool saveGlobal();
    bool savePower();
    bool saveAlgorithm();
    bool saveTimezone();
    bool savePrinter();
    bool saveVideoExport();
    bool saveSensor();
    bool saveIsp();
    bool saveAll();

    // The factory reset: removes every key from the file and loads the defaults. False, with the
    // file and the members as they were, when the file cannot be written.
    bool clearAll();

    QString dump() const;

    // Stores and saves an empty text or a well-formed address; refuses anything else. False both
    // for a refused address and for one that could not be saved (*notSaved tells the second).
    bool setVideoExportEmail(const QString &email, bool *notSaved = nullptr);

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
    enum Group { Global, Power, Algorithm, Timezone, Printer, VideoExport, Sensor, Isp };
    // The members as the file holds them (last loaded or saved).
    struct Values
    {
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
    };

    AppConfig(QObject *parent, const QString &filePath, bool oversizedLeftAsItWas);
    // Moves an oversized file aside before Qt reads it; true when it is there still.
    static bool setAsideOversized(const QString &filePath);
    // Sets the keys of a group from the members; saveGroups then writes the file once.
    void setKeys(Group group);
    void setWrittenTexts();
    // The members of a group from the saved values (back), or into them.
    void copyGroup(Group group, bool back);
    bool saveGroups(std::initializer_list<Group> groups);
    // Syncs the pending keys to the file; true when the file was written.
    bool writeFile();
    // Gives the file its kept name; with takeItsName it keeps that name only (Qt must not read it).
    // False when it could not.
    bool keepInvalidFile(bool takeItsName);
    void resetToDefaults();

    Values saved;
    // The file as given; the settings object reads another name when an oversized file stays.
    const QString configFile;
    // A bad file that could not be moved aside: nothing more is read of it, and nothing is written
    // over it.
    bool leftAsItWas = false;

    // "group/key" -> the text of a text setting that Qt read as a list (an unquoted comma).
    QHash<QString, QString> writtenTexts;
};
