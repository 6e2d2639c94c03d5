/*
 * Tests the settings side of the main window in two ways: the lookup tables for sleep-time texts
 * and time zones are called as plain functions, and each settings page is driven through real
 * button clicks on a window built by MainDialogFixture, which supplies a config file and a device
 * tree. A window test first seeds config keys with setConfig, then calls create() and prepares and
 * shows the page. Before the click it installs a ModalAnswerer for any modal chooser or box,
 * because these run inside the click. It then presses a named button, which builds every page
 * first. Afterwards it checks the saved config, the in-memory config, labels, timers, log lines
 * and the /etc/localtime link. Check-style buttons are read by comparing their rendered icon with
 * the two check pictures. cleanup() drops the fixture and loads en_US again, so each test starts
 * in English.
 */
#include "historytablemodel.h"
#include "keypaddlg.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "settingstables.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

namespace {

// Resource paths of the checked and unchecked pictures; showsCheck() compares buttons with them as
// rendered images, never as paths.
const QString checkOn = ":/pic/checkon.jpg";
const QString checkOff = ":/pic/checkoff.jpg";

// Renders at one fixed size, so the two sides of every comparison in showsCheck() are rendered the
// same way and can be compared pixel by pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(24, 24)).toImage();
}

// Whether the button shows the check icon (true), the empty box (false); fails on anything else.
bool showsCheck(QAbstractButton *button, bool *ok)
{
    // ok is false for a null icon, meaning no icon is set, and for an icon that matches neither
    // picture; this lets the caller tell "unchecked" apart from "not a check button at all".
    const QImage shown = iconImage(button->icon());
    *ok = !shown.isNull() && (shown == iconImage(QIcon(checkOn)) || shown == iconImage(QIcon(checkOff)));
    return shown == iconImage(QIcon(checkOn));
}

// Returns the names whose button shows the check picture, looking first on the country page and
// then on the param page. A name whose button is missing, or whose icon is neither picture, is
// returned as "name (no check icon)". The QCOMPARE against the expected list then fails and names
// that button, instead of counting it as unchecked. Example: US checked and India not found gives
// {"buttonSelectUS", "buttonSelectIndia (no check icon)"}.
QStringList checkedAmong(Ui::MainDialog *ui, const QStringList &names)
{
    QStringList checked;
    for (const QString &name : names) {
        auto *button = ui->pageCountry->findChild<QAbstractButton *>(name);
        if (!button)
            button = ui->pageParam->findChild<QAbstractButton *>(name);
        // Must start false: when no button is found, showsCheck() is never called, and the name
        // still has to be reported.
        bool ok = false;
        if (button && showsCheck(button, &ok))
            checked << name;
        if (!ok)
            checked << name + " (no check icon)";
    }
    return checked;
}

// These are the buttons that carry the check icons. For regions they are the names without the 2
// suffix, and for languages the names with it. Pressing the partner button, such as
// buttonSelectUS2 or buttonSelectChinese, must check the listed one.
const QStringList regionButtons { "buttonSelectUS", "buttonSelectIndia", "buttonSelectChina" };
const QStringList languageButtons { "buttonSelectEnglish2", "buttonSelectChinese2", "buttonSelectSpanish2" };

// The zone file that /etc/localtime of the device tree links to, relative to the tree's zoneinfo.
QString linkedZone(TempDeviceRoot &root)
{
    // Reads the absolute target of the tree's /etc/localtime link and strips the tree's zoneinfo
    // prefix. For example, "<root>/usr/share/zoneinfo/Asia/Kolkata" becomes "Asia/Kolkata". A
    // target outside that directory is returned whole, so a wrong link shows in full in the
    // failing comparison.
    const QString target = QFileInfo(root.path("/etc/localtime")).symLinkTarget();
    // The trailing slash keeps a sibling directory whose name merely begins with "zoneinfo" from
    // matching the prefix.
    const QString base = QFileInfo(root.path("/usr/share/zoneinfo")).absoluteFilePath() + "/";
    return target.startsWith(base) ? target.mid(base.size()) : target;
}

// Looks the text up in whatever catalogue is loaded at the moment of the call, so expected strings
// follow the language the window has switched to.
QString translated(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

// Each window test gets its own fixture from init(). w and ui point into the window it made, and
// they are meaningful only between create() and cleanup().
class TestMainDialogSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sleepTimeTexts_data();
    void sleepTimeTexts();
    void timezoneTable_data();
    void timezoneTable();

    void sleepTimeChoice_data();
    void sleepTimeChoice();
    void sleepTimeChooserDismissed();
    void timezoneChoice();
    void timezoneThatTheSystemLacks();
    void region_data();
    void region();
    void referral_data();
    void referral();
    void emailReporting();
    void calibrationSteps_data();
    void calibrationSteps();
    void languageSwitchAtRunTime();
    void factoryReset();
    void factoryResetAnsweredNo();
    void settingThatCannotBeWrittenIsShown_data();
    void settingThatCannotBeWrittenIsShown();

private:
    MainDialog *create();
    void press(const QString &buttonName);

    // Stays null for the two lookup-table tests, which init() lets through without a fixture.
    std::unique_ptr<MainDialogFixture> fixture;
    MainDialog *w = nullptr;
    Ui::MainDialog *ui = nullptr;
};

// Any other test gets a fresh fixture with its own config file and device tree. A QVERIFY failure
// here fails the test before its body runs.
void TestMainDialogSettings::init()
{
    // The lookup tables are plain functions: no window, no device tree.
    const QByteArray test = QTest::currentTestFunction();
    if (test == "sleepTimeTexts" || test == "timezoneTable")
        return;
    fixture = std::make_unique<MainDialogFixture>();
    QVERIFY(fixture->isValid());
}

void TestMainDialogSettings::cleanup()
{
    // The fixture goes first, and the raw pointers taken from it are cleared with it, so no later
    // test can use the old window.
    fixture.reset();
    w = nullptr;
    ui = nullptr;
    // Tests such as languageSwitchAtRunTime change the loaded language, so English is loaded again
    // here when a language switch exists; the following test's English expectations depend on it.
    if (LanguageSwitch *s = languageSwitch())
        s->loadLanguage("en_US");
}

// Must come after every setConfig() of the test: the checks right after create() expect the window
// to show the seeded values.
MainDialog *TestMainDialogSettings::create()
{
    w = fixture->create();
    ui = fixture->ui();
    return w;
}

// Clicks the child of the window with the given object name. If none exists, the test fails and
// the message names the missing button.
void TestMainDialogSettings::press(const QString &buttonName)
{
    // Pressed without showing its page first: every page is made.
    ui->buildAll();
    auto *button = w->findChild<QAbstractButton *>(buttonName);
    QVERIFY2(button, qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

// ---- lookup tables ------------------------------------------------------------------------------

void TestMainDialogSettings::sleepTimeTexts_data()
{
    // Only the listed choices have texts, and 1 takes the singular "Minute". The value -1 means
    // never. Any other value, including 0 and a hand-edited 15, reads "Unknown".
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "1 Minute";
    QTest::newRow("5") << 5 << "5 Minutes";
    QTest::newRow("10") << 10 << "10 Minutes";
    QTest::newRow("30") << 30 << "30 Minutes";
    QTest::newRow("60") << 60 << "1 Hour";
    QTest::newRow("never") << -1 << "Never";
    QTest::newRow("edited by hand") << 15 << "Unknown";
    QTest::newRow("zero") << 0 << "Unknown";
}

void TestMainDialogSettings::sleepTimeTexts()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(sleepTimeText(minutes), text);
}

void TestMainDialogSettings::timezoneTable_data()
{
    // Zone codes are tenths of an hour, as the rows show: 55 is "UTC+5.5", 80 is "UTC+08" and -110
    // is "UTC-11". A code that is missing from the table, such as 15, or lies past its end, such
    // as 130, falls back to both the name and the id of UTC.
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::newRow("-110") << -110 << "UTC-11: Midway Islands Time"
                          << "Pacific/Midway";
    QTest::newRow("-40") << -40 << "UTC-04: Virgin Islands Time"
                         << "America/Puerto_Rico";
    QTest::newRow("-10") << -10 << "UTC-01: Central African Time"
                         << "Atlantic/Cape_Verde";
    QTest::newRow("0") << 0 << "UTC+00: Universal Coordinated Time"
                       << "UTC";
    QTest::newRow("55") << 55 << "UTC+5.5: Indian Standard Time"
                        << "Asia/Kolkata";
    QTest::newRow("80") << 80 << "UTC+08: China Standard Time"
                        << "Asia/Shanghai";
    QTest::newRow("120") << 120 << "UTC+12: New Zealand Standard Time"
                         << "Pacific/Auckland";
    QTest::newRow("not in the table") << 15 << "UTC+00: Universal Coordinated Time"
                                      << "UTC";
    QTest::newRow("beyond the table") << 130 << "UTC+00: Universal Coordinated Time"
                                      << "UTC";
}

void TestMainDialogSettings::timezoneTable()
{
    QFETCH(int, zone);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(timezoneDisplayName(zone), name);
    QCOMPARE(timezoneId(zone), id);
    // Every identifier names a zone of the time-zone database.
    QVERIFY(QFileInfo(QString("/usr/share/zoneinfo/") + id).isFile());
}

// ---- sleep-time page ----------------------------------------------------------------------------

void TestMainDialogSettings::sleepTimeChoice_data()
{
    // button opens the chooser and choice is the chooser button clicked. key is the config key
    // written, and minutes is the value it must hold. label must then show text.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("screen off never") << "buttonClockScreen"
                                      << "buttonNever"
                                      << "power/auto_timeout_min" << -1 << "labelClockScreenValue"
                                      << "Never";
    QTest::newRow("screen off 10 minutes") << "buttonClockScreen"
                                           << "button10M"
                                           << "power/auto_timeout_min" << 10 << "labelClockScreenValue"
                                           << "10 Minutes";
    QTest::newRow("power off 1 hour") << "buttonClockShutdown"
                                      << "button1H"
                                      << "power/auto_poweroff_min" << 60 << "labelClockShutdownValue"
                                      << "1 Hour";
    QTest::newRow("power off never") << "buttonClockShutdown"
                                     << "buttonNever"
                                     << "power/auto_poweroff_min" << -1 << "labelClockShutdownValue"
                                     << "Never";
}

void TestMainDialogSettings::sleepTimeChoice()
{
    QFETCH(QString, button);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(int, minutes);
    QFETCH(QString, label);
    QFETCH(QString, text);
    // Both times are seeded to values that no row chooses, so each row's result is a visible
    // change. The untouched timer can then be checked against its own seeded time at the end.
    fixture->setConfig("power/auto_timeout_min", 5);
    fixture->setConfig("power/auto_poweroff_min", 30);
    create();
    // The page is filled from config and made current before the press, so its labels already hold
    // the seeded texts checked next.
    MainDialogTestAccess::preparePage(w, PageID::SleepTime);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::SleepTime);
    QCOMPARE(ui->labelClockScreenValue->text(), QString("5 Minutes"));
    QCOMPARE(ui->labelClockShutdownValue->text(), QString("30 Minutes"));

    QPoint placed;
    QSize size;
    auto *pressed = w->findChild<QPushButton *>(button);
    // Set up before the press: the chooser is modal and runs inside the click. The callback
    // therefore records where the dialog sits and clicks the row's choice before press() returns.
    ModalAnswerer answer([&](QWidget *dialog) {
        placed = dialog->pos();
        size = dialog->size();
        QTest::mouseClick(dialog->findChild<QPushButton *>(choice), Qt::LeftButton);
    });
    // Captures from here on, so the asserted log line must come from this choice.
    LogCapture log;
    press(button);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass(), QString("TimeDlg"));

    // Centred on the window, just below the pressed button.
    const QRect frame = w->frameGeometry();
    // The dialog is centred on the window frame using integer division. For example, frame left 0,
    // right 799 and width 300 give 399 − 150 = 249. Its top must be at the global y of the pressed
    // button's bottom edge.
    QCOMPARE(placed.x(), (frame.left() + frame.right()) / 2 - size.width() / 2);
    QCOMPARE(placed.y(), pressed->mapToGlobal(QPoint(0, pressed->height())).y());

    QCOMPARE(fixture->savedConfig(key).toInt(), minutes);
    QCOMPARE(w->findChild<QLabel *>(label)->text(), text);
    // Only "power/auto_timeout_min" ends this way, so the key tells which of the two timers the
    // row changed.
    const bool screen = key.endsWith("timeout_min");
    QTimer *timer = screen ? MainDialogTestAccess::screenOffTimer(w) : MainDialogTestAccess::powerOffTimer(w);
    // Never (-1) leaves the timer stopped. A positive choice runs it with minutes × 60000 ms; for
    // example, 10 gives 600000.
    QCOMPARE(timer->isActive(), minutes > 0);
    if (minutes > 0)
        QCOMPARE(timer->interval(), minutes * 60000);
    QVERIFY(log.contains(QString(screen ? "Sleep Time set to " : "Poweroff Time set to ") + text));
    // The other timer keeps its own time.
    QTimer *other = screen ? MainDialogTestAccess::powerOffTimer(w) : MainDialogTestAccess::screenOffTimer(w);
    QVERIFY(other->isActive());
    // With the screen row the other timer is the power-off one, still at its seeded 30 minutes;
    // otherwise it is the screen-off timer, still at 5.
    QCOMPARE(other->interval(), (screen ? 30 : 5) * 60000);
}

void TestMainDialogSettings::sleepTimeChooserDismissed()
{
    // Only the screen-off time is seeded, because only its chooser is opened and then rejected.
    // The file, the in-memory config and the label must all keep 5.
    fixture->setConfig("power/auto_timeout_min", 5);
    create();
    MainDialogTestAccess::preparePage(w, PageID::SleepTime);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::SleepTime);

    ModalAnswerer answer(ModalAnswerer::reject());
    press("buttonClockScreen");
    QVERIFY(answer.answered());
    QCOMPARE(fixture->savedConfig("power/auto_timeout_min").toInt(), 5);
    QCOMPARE(MainDialogTestAccess::config(w).autoTimeoutMin, 5);
    QCOMPARE(ui->labelClockScreenValue->text(), QString("5 Minutes"));
}

// ---- time-zone page -----------------------------------------------------------------------------

void TestMainDialogSettings::timezoneChoice()
{
    // With no zone seeded the page shows UTC. The choice must reach four places: the config, the
    // label, the tree's /etc/localtime link and the log. The log must hold the display name and
    // then the database id.
    create();
    MainDialogTestAccess::preparePage(w, PageID::Timezone);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Timezone);
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), QString("UTC+00: Universal Coordinated Time"));

    LogCapture log;
    // The test expects this chooser button to store zone 55.
    ModalAnswerer answer(ModalAnswerer::clickButton("buttonZone24"));
    press("buttonTimeZone");
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass(), QString("ZoneDlg"));

    QCOMPARE(fixture->savedConfig("timezone/zone").toInt(), 55);
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), QString("UTC+5.5: Indian Standard Time"));
    QCOMPARE(linkedZone(fixture->deviceRoot()), QString("Asia/Kolkata"));
    QVERIFY(log.contains("Timezone set to UTC+5.5: Indian Standard Time"));
    QVERIFY(log.contains("System timezone set to Asia/Kolkata"));
}

void TestMainDialogSettings::timezoneThatTheSystemLacks()
{
    create();
    // A device whose time-zone database has no zones at all.
    const QString zoneinfo = fixture->deviceRoot().path("/usr/share/zoneinfo");
    // QFile::remove() does not remove a directory, so this expects the fixture's zoneinfo to be a
    // file or link. An empty directory is then put in its place.
    QVERIFY(QFile::remove(zoneinfo));
    QVERIFY(QDir().mkpath(zoneinfo));
    // The link target is recorded before the press, to show afterwards that the failed zone change
    // left the link alone.
    const QString before = QFileInfo(fixture->deviceRoot().path("/etc/localtime")).symLinkTarget();

    LogCapture log;
    ModalAnswerer answer(ModalAnswerer::clickButton("buttonZone8")); // 80
    press("buttonTimeZone");
    QVERIFY(answer.answered());

    // The choice is kept; the system keeps its previous zone and only the log tells.
    QCOMPARE(fixture->savedConfig("timezone/zone").toInt(), 80);
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), QString("UTC+08: China Standard Time"));
    QCOMPARE(QFileInfo(fixture->deviceRoot().path("/etc/localtime")).symLinkTarget(), before);
    // The failure must be logged as a warning that names the database id.
    QVERIFY(log.contains(QtWarningMsg, "Failed to set system timezone to Asia/Shanghai"));
}

// ---- country page -------------------------------------------------------------------------------

void TestMainDialogSettings::region_data()
{
    // button is the one pressed, region the in-memory index, stored the config text and checked
    // the icon button expected to show the check. Icon and text buttons of a region must give the
    // same result.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("checked");
    QTest::newRow("US") << "buttonSelectUS" << 0 << "America"
                        << "buttonSelectUS";
    QTest::newRow("US text") << "buttonSelectUS2" << 0 << "America"
                             << "buttonSelectUS";
    QTest::newRow("India text") << "buttonSelectIndia2" << 1 << "India"
                                << "buttonSelectIndia";
    QTest::newRow("China") << "buttonSelectChina" << 2 << "China"
                           << "buttonSelectChina";
}

void TestMainDialogSettings::region()
{
    QFETCH(QString, button);
    QFETCH(int, region);
    QFETCH(QString, stored);
    QFETCH(QString, checked);
    // The region is seeded to one the row does not choose (India for the China row, China
    // otherwise), so every press changes it.
    fixture->setConfig("global/server_region", region == 2 ? "India" : "China");
    create();
    MainDialogTestAccess::preparePage(w, PageID::Country);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Country);

    press(button);
    QCOMPARE(MainDialogTestAccess::config(w).serverRegion, region);
    QCOMPARE(fixture->savedConfig("global/server_region").toString(), stored);
    QCOMPARE(checkedAmong(ui, regionButtons), QStringList { checked });
    // The language checks are left as they were.
    QCOMPARE(checkedAmong(ui, languageButtons), QStringList { "buttonSelectEnglish2" });
}

// ---- referral page ------------------------------------------------------------------------------

void TestMainDialogSettings::referral_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("button");
    // Matta is stored as "MattaSilbert" but named "Matta" on the status bar and page; the other
    // profiles use one name for both.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("Arnold to Matta") << "Arnold"
                                     << "buttonArnoldMatta"
                                     << "MattaSilbert"
                                     << "pageMatta"
                                     << "Matta";
    QTest::newRow("Arnold to Arthur2") << "Arnold"
                                       << "buttonArnoldArthur2"
                                       << "Arthur2"
                                       << "pageArthur2"
                                       << "Arthur2";
    QTest::newRow("Matta to Arnold") << "MattaSilbert"
                                     << "buttonMattaArnold"
                                     << "Arnold"
                                     << "pageArnold"
                                     << "Arnold";
    QTest::newRow("Arthur2 to Matta") << "Arthur2"
                                      << "buttonArthur2Matta"
                                      << "MattaSilbert"
                                      << "pageMatta"
                                      << "Matta";
}

void TestMainDialogSettings::referral()
{
    QFETCH(QString, start);
    QFETCH(QString, button);
    QFETCH(QString, stored);
    QFETCH(QString, page);
    QFETCH(QString, name);
    fixture->setConfig("algorithm/profile", start);
    create();
    // The status bar names the stored standard from the start.
    QCOMPARE(ui->labelReferral->text(), start == "MattaSilbert" ? QString("Matta") : start);
    MainDialogTestAccess::preparePage(w, PageID::Referral);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Referral);

    press(button);
    QCOMPARE(fixture->savedConfig("algorithm/profile").toString(), stored);
    QCOMPARE(ui->stackedWidgetReferral->currentWidget()->objectName(), page);
    QCOMPARE(ui->labelReferral->text(), name);
    // Only checks that an index picture is present after the switch, not which picture it is.
    QVERIFY(!ui->labelReferralIndex->pixmap(Qt::ReturnByValue).isNull());
}

// ---- param page ---------------------------------------------------------------------------------

void TestMainDialogSettings::emailReporting()
{
    create();
    MainDialogTestAccess::preparePage(w, PageID::Param);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Param);
    // With the default config the address label shows its prompt, and the reporting toggle is
    // unchecked.
    QCOMPARE(ui->labelParamEmailAddressValue->text(), QString("Please Input Email"));
    QCOMPARE(checkedAmong(ui, { "buttonParamEmailReporting" }), QStringList {});

    // Each press flips video_export/enabled in the file and the toggle's check picture: on, then
    // off again.
    press("buttonParamEmailReporting");
    QCOMPARE(fixture->savedConfig("video_export/enabled").toBool(), true);
    QCOMPARE(checkedAmong(ui, { "buttonParamEmailReporting" }), QStringList { "buttonParamEmailReporting" });
    press("buttonParamEmailReporting");
    QCOMPARE(fixture->savedConfig("video_export/enabled").toBool(), false);
    QCOMPARE(checkedAmong(ui, { "buttonParamEmailReporting" }), QStringList {});

    // A stored address is shown as it is.
    QVERIFY(MainDialogTestAccess::config(w).setVideoExportEmail("nurse@example.org"));
    MainDialogTestAccess::preparePage(w, PageID::Param);
    QCOMPARE(ui->labelParamEmailAddressValue->text(), QString("nurse@example.org"));

    // With reporting off, config.ini may hold any text; it is shown as typed, never as markup.
    MainDialogTestAccess::config(w).videoExportEmail = "<b>x</b><img src=\"/tmp/a.png\">";
    MainDialogTestAccess::preparePage(w, PageID::Param);
    QCOMPARE(ui->labelParamEmailAddressValue->textFormat(), Qt::PlainText);
}

void TestMainDialogSettings::calibrationSteps_data()
{
    // Each press steps by 1. Pitch stops at ±100 and distance at ±1000; for example, pitch 99
    // pressed up three times ends at 100, and distance -999 pressed down four times ends at -1000.
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("pitchAfter");
    QTest::addColumn<int>("distanceAfter");
    QTest::newRow("pitch up twice") << 0 << 7 << "buttonParamPitchPlus" << 2 << 2 << 7;
    QTest::newRow("pitch down") << 3 << 0 << "buttonParamPitchSub" << 1 << 2 << 0;
    QTest::newRow("distance up") << 0 << -5 << "buttonParamDistancePlus" << 3 << 0 << -2;
    QTest::newRow("distance down") << 0 << 0 << "buttonParamDistanceSub" << 1 << 0 << -1;
    // At the bounds that config.ini accepts the buttons stop.
    QTest::newRow("pitch at 100") << 99 << 0 << "buttonParamPitchPlus" << 3 << 100 << 0;
    QTest::newRow("pitch at -100") << -100 << 0 << "buttonParamPitchSub" << 2 << -100 << 0;
    QTest::newRow("distance at 1000") << 0 << 1000 << "buttonParamDistancePlus" << 1 << 0 << 1000;
    QTest::newRow("distance at -1000") << 0 << -999 << "buttonParamDistanceSub" << 4 << 0 << -1000;
}

void TestMainDialogSettings::calibrationSteps()
{
    QFETCH(int, pitch);
    QFETCH(int, distance);
    QFETCH(QString, button);
    QFETCH(int, presses);
    QFETCH(int, pitchAfter);
    QFETCH(int, distanceAfter);
    fixture->setConfig("sensor/pitch", pitch);
    fixture->setConfig("sensor/distance", distance);
    // A non-default language is seeded so the reload at the end can show that the whole file is
    // read back, not only the two edited keys.
    fixture->setConfig("global/language", "Spanish");
    create();
    MainDialogTestAccess::preparePage(w, PageID::Param);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Param);

    for (int i = 0; i < presses; ++i)
        press(button);
    QCOMPARE(ui->valueParamPitch->text(), QString::number(pitchAfter));
    QCOMPARE(ui->valueParamDistance->text(), QString::number(distanceAfter));
    QCOMPARE(fixture->savedConfig("sensor/pitch").toInt(), pitchAfter);
    QCOMPARE(fixture->savedConfig("sensor/distance").toInt(), distanceAfter);

    // The next start loads the file as it is, without falling back to the defaults.
    LogCapture log;
    // Built straight from the saved file, as the next start would build it, under a log capture
    // that must hold no validation failure.
    AppConfig next(nullptr, fixture->configPath());
    QCOMPARE(next.sensorPitch, pitchAfter);
    QCOMPARE(next.sensorDistance, distanceAfter);
    QCOMPARE(next.language, int(LanguageSpanish));
    QVERIFY(!log.contains("Config validation failed"));
}

// ---- language switch and factory reset ----------------------------------------------------------

void TestMainDialogSettings::languageSwitchAtRunTime()
{
    // Never and Arthur2 are seeded so the screen-off and referral labels hold texts set by code,
    // and those texts must follow the switch too.
    fixture->setConfig("power/auto_timeout_min", -1);
    fixture->setConfig("algorithm/profile", "Arthur2");
    create();
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    MainDialogTestAccess::preparePage(w, PageID::Country);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Country);

    LogCapture log;
    press("buttonSelectChinese");
    // Pressing the text button buttonSelectChinese must check its icon partner
    // buttonSelectChinese2.
    QVERIFY(log.contains("Switching language to Chinese"));
    QCOMPARE(MainDialogTestAccess::config(w).language, int(LanguageChinese));
    QCOMPARE(fixture->savedConfig("global/language").toString(), QString("Chinese"));
    QCOMPARE(checkedAmong(ui, languageButtons), QStringList { "buttonSelectChinese2" });

    // The form's own texts, and the values that code puts into the form, are in Chinese now.
    const QString search = translated("MainDialog", "Search");
    // Without the Chinese catalogue, translate() would return the English source text and the
    // comparisons below would pass in English; this check makes that case fail.
    QVERIFY2(search != "Search", "no Chinese catalogue loaded");
    QCOMPARE(ui->buttonSearch->text(), search);
    // Each code-set text is looked up in the context its dialog uses: "Never" under TimeDlg and
    // the zone name under ZoneDlg.
    QCOMPARE(ui->labelReferral->text(), translated("MainDialog", "Arthur2"));
    QCOMPARE(ui->labelClockScreenValue->text(), translated("TimeDlg", "Never"));
    QVERIFY(ui->labelClockScreenValue->text() != "Never");
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), translated("ZoneDlg", "UTC+00: Universal Coordinated Time"));
    // Texts set at run time come back after the form's retranslation.
    QVERIFY(ui->labelMachineIDModel->text().contains("RK52"));
    // The switch must leave the window on the page it was on.
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::Country);

    press("buttonSelectSpanish2");
    QVERIFY(log.contains("Switching language to Spanish"));
    QCOMPARE(checkedAmong(ui, languageButtons), QStringList { "buttonSelectSpanish2" });
    QCOMPARE(ui->buttonSearch->text(), translated("MainDialog", "Search"));
    // The Spanish text must differ from the Chinese one, which shows that the second switch
    // replaced the first catalogue.
    QVERIFY(ui->buttonSearch->text() != search);

    // An untouched name prompt follows the language; a typed birth date is kept.
    QCOMPARE(ui->editName->text(), translated("MainDialog", "Please enter your name"));
    // A typed birth date, which no switch may replace.
    ui->editDate->setText("2015-03-04");

    press("buttonSelectEnglish");
    QCOMPARE(fixture->savedConfig("global/language").toString(), QString("English"));
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    QCOMPARE(ui->labelReferral->text(), QString("Arthur2"));
    QCOMPARE(ui->labelClockScreenValue->text(), QString("Never"));
    QCOMPARE(ui->editName->text(), QString("Please enter your name"));
    // After returning to English the source texts are back and the typed date is unchanged.
    QCOMPARE(ui->editDate->text(), QString("2015-03-04"));

    // A name set here counts as typed, so the next switch must keep it, unlike the untouched
    // prompt above.
    ui->editName->setText("Ann");
    press("buttonSelectChinese");
    QCOMPARE(ui->editName->text(), QString("Ann"));
    QCOMPARE(ui->editDate->text(), QString("2015-03-04"));
}

void TestMainDialogSettings::factoryReset()
{
    // Every setting is seeded away from its default, and both entry fields are filled, so each
    // check after the reset shows a value that went back.
    fixture->setConfig("timezone/zone", 80);
    fixture->setConfig("global/language", "Spanish");
    fixture->setConfig("global/server_region", "China");
    fixture->setConfig("power/auto_timeout_min", 5);
    fixture->setConfig("power/auto_poweroff_min", 10);
    fixture->setConfig("algorithm/profile", "Arthur2");
    create();
    QCOMPARE(linkedZone(fixture->deviceRoot()), QString("Asia/Shanghai"));
    QVERIFY(MainDialogTestAccess::screenOffTimer(w)->isActive());
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Setup);
    ui->editName->setText("Ann");
    ui->editDate->setText("2015-03-04");

    // Asked in the language in effect before the reset.
    const QString restore = translated("MainDialog", "Restore");
    // Confirms that the Spanish catalogue is in effect, so the question's title shows which
    // language the box used.
    QCOMPARE(restore, QString("Restaurar"));
    LogCapture log;
    QString asked;
    // Reads the question's title, then answers with buttonLeft1, the yes answer.
    ModalAnswerer yes([&asked](QWidget *box) {
        asked = box->findChild<QLabel *>("labelTitleMsg")->text();
        QTest::mouseClick(box->findChild<QPushButton *>("buttonLeft1"), Qt::LeftButton);
    });
    press("buttonFactory_2");
    QVERIFY(yes.answered());
    QCOMPARE(asked, restore);

    // Every key is gone from the file; the values in effect are the defaults.
    QSettings file(fixture->configPath(), QSettings::IniFormat);
    // An empty key list shows that the file was emptied, not rewritten with default values.
    QCOMPARE(file.allKeys(), QStringList {});
    const AppConfig &config = MainDialogTestAccess::config(w);
    QCOMPARE(config.language, int(LanguageEnglish));
    QCOMPARE(config.timezone, 0);
    QCOMPARE(config.profile, int(ProfileArnold));
    QVERIFY(log.contains("Settings reset to factory default"));

    // With the defaults in effect both timers are stopped and the zone link points at UTC again.
    QVERIFY(!MainDialogTestAccess::screenOffTimer(w)->isActive());
    QVERIFY(!MainDialogTestAccess::powerOffTimer(w)->isActive());
    QCOMPARE(linkedZone(fixture->deviceRoot()), QString("UTC"));
    QVERIFY(log.contains("Factory reset: system timezone restored to UTC"));
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    QCOMPARE(ui->labelReferral->text(), QString("Arnold"));
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), QString("UTC+00: Universal Coordinated Time"));
    // The reset also returns the window to InfoInput, puts the prompts back in the entry fields
    // and resets the sex choice to male.
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::InfoInput);
    QCOMPARE(ui->editName->text(), QString("Please enter your name"));
    QCOMPARE(ui->editDate->text(), QString("Year-Month-Date"));
    QVERIFY(MainDialogTestAccess::isMale(w));
}

void TestMainDialogSettings::factoryResetAnsweredNo()
{
    fixture->setConfig("timezone/zone", 80);
    fixture->setConfig("global/language", "Spanish");
    fixture->setConfig("power/auto_timeout_min", 5);
    create();
    // The Spanish text is taken from the window itself, so the same label can be compared after
    // both refusals.
    const QString spanish = ui->buttonSearch->text();
    QSettings before(fixture->configPath(), QSettings::IniFormat);
    // Only the key names are snapshotted; the checks after the refusals compare these with the
    // keys the file holds then.
    const QStringList keys = before.allKeys();

    // The first press is answered with buttonRight1, the no answer. The second box is closed by
    // rejecting it. Neither may change anything.
    ModalAnswerer no(ModalAnswerer::clickButton("buttonRight1"));
    press("buttonFactory");
    QVERIFY(no.answered());
    ModalAnswerer closed(ModalAnswerer::reject());
    press("buttonFactory");
    QVERIFY(closed.answered());

    QSettings after(fixture->configPath(), QSettings::IniFormat);
    QCOMPARE(after.allKeys(), keys);
    QCOMPARE(MainDialogTestAccess::config(w).language, int(LanguageSpanish));
    QCOMPARE(ui->buttonSearch->text(), spanish);
    QVERIFY(MainDialogTestAccess::screenOffTimer(w)->isActive());
    QCOMPARE(linkedZone(fixture->deviceRoot()), QString("Asia/Shanghai"));
}

void TestMainDialogSettings::settingThatCannotBeWrittenIsShown_data()
{
    // control is pressed, or clicked if its name starts with "label", which opens the keypad.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice"); // the button of the chooser or box it opens first
    QTest::newRow("region") << "buttonSelectIndia2" << QString();
    QTest::newRow("language") << "buttonSelectChinese" << QString();
    QTest::newRow("referral standard") << "buttonArnoldMatta" << QString();
    QTest::newRow("e-mail reporting") << "buttonParamEmailReporting" << QString();
    QTest::newRow("report address") << "labelParamEmailAddressValue" << QString();
    QTest::newRow("calibration") << "buttonParamPitchPlus" << QString();
    QTest::newRow("screen-off time") << "buttonClockScreen"
                                     << "button10M";
    QTest::newRow("time zone") << "buttonTimeZone"
                               << "buttonZone8";
    QTest::newRow("factory reset") << "buttonFactory"
                                   << "buttonLeft1";
}

void TestMainDialogSettings::settingThatCannotBeWrittenIsShown()
{
    // config.ini cannot be written (here: an immutable file): the operator is told, and every page
    // goes on showing the settings that the file holds, which the next start would load.
    QFETCH(QString, control);
    QFETCH(QString, choice);
    // Seeded away from the defaults, so each page's check after the failed write shows the file's
    // value rather than a default.
    fixture->setConfig("timezone/zone", 80);
    fixture->setConfig("power/auto_timeout_min", 5);
    fixture->setConfig("sensor/pitch", 3);
    fixture->setConfig("video_export/email", "old@example.org");
    create();
    // Every page is built and prepared before the file is locked, so each page already shows the
    // seeded values. The checks at the end then compare against them.
    ui->buildAll();
    for (const PageID page : { PageID::Country, PageID::Referral, PageID::Param, PageID::SleepTime,
                               PageID::Timezone, PageID::Setup })
        MainDialogTestAccess::preparePage(w, page);
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Setup);
    const AppConfig &config = MainDialogTestAccess::config(w);
    // The text form of the whole in-memory config, compared again after the failed write.
    const QString dump = config.dump();
    const QString path = fixture->configPath();
    // The bytes are read before locking. The lock is held by a local object, so it stays in place
    // for the rest of the test. A file system that cannot lock the file skips the row.
    const QByteArray before = ImmutableFile::bytes(path);
    const ImmutableFile locked(path);
    if (!locked.isSet())
        QSKIP("the file system has no immutable files");

    const QString expected = translated(
        "MainDialog", "The settings could not be written. The previous settings stay in effect.");
    QString message;
    std::unique_ptr<ModalAnswerer> box;
    // Installs the answerer for the error box, which reads labelMsg and closes the box with
    // buttonMiddle1. Rows that open a chooser, the keypad or the reset question first arm it from
    // inside that dialog's callback, so it is created only once that dialog is open.
    auto armBox = [&] {
        box = std::make_unique<ModalAnswerer>([&message](QWidget *dialog) {
            message = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        });
    };
    // A chooser, the keypad or the factory reset's question first; the box after it.
    std::unique_ptr<ModalAnswerer> first;
    const bool keypad = control.startsWith(QLatin1String("label"));
    if (!choice.isEmpty() || keypad) {
        first = std::make_unique<ModalAnswerer>([&](QWidget *dialog) {
            armBox();
            // The keypad gets a new address typed in and accepted. Any other first dialog gets the
            // row's choice clicked.
            if (auto *pad = qobject_cast<KeypadDlg *>(dialog)) {
                pad->insertText(QStringLiteral("new@example.org"));
                pad->accept();
            } else {
                QTest::mouseClick(dialog->findChild<QPushButton *>(choice), Qt::LeftButton);
            }
        });
    } else {
        armBox();
    }
    if (keypad) {
        // The address label is not a button, so it is clicked directly on the param page instead
        // of through press().
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Param);
        ui->labelParamEmailAddressValue->setText(QString());
        QTest::mouseClick(ui->labelParamEmailAddressValue, Qt::LeftButton);
    } else {
        press(control);
    }
    if (first)
        QVERIFY(first->answered());
    // The box is polled for rather than checked once, since it may come up after the control's
    // handler returns.
    QVERIFY(waitUntil([&] { return box && box->answered(); }));
    QCOMPARE(message, expected);

    // Nothing changed: not the file, not the values, not what the pages show.
    QCOMPARE(ImmutableFile::bytes(path), before);
    // The in-memory config must still match the file. The checks after it cover every page the
    // controls could have touched.
    QCOMPARE(config.dump(), dump);
    QCOMPARE(checkedAmong(ui, regionButtons), QStringList { "buttonSelectUS" });
    QCOMPARE(checkedAmong(ui, languageButtons), QStringList { "buttonSelectEnglish2" });
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    QCOMPARE(ui->labelReferral->text(), QString("Arnold"));
    QCOMPARE(ui->stackedWidgetReferral->currentWidget()->objectName(), QString("pageArnold"));
    QCOMPARE(checkedAmong(ui, { "buttonParamEmailReporting" }), QStringList {});
    QCOMPARE(ui->labelParamEmailAddressValue->text(), QString("old@example.org"));
    QCOMPARE(ui->valueParamPitch->text(), QString("3"));
    QCOMPARE(ui->labelClockScreenValue->text(), QString("5 Minutes"));
    QCOMPARE(MainDialogTestAccess::screenOffTimer(w)->interval(), 5 * 60000);
    QCOMPARE(ui->labelTimeZoneZoneValue->text(), QString("UTC+08: China Standard Time"));
    QCOMPARE(linkedZone(fixture->deviceRoot()), QString("Asia/Shanghai"));
    // Only the keypad row moved to the param page; every other row must still be on Setup.
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), keypad ? PageID::Param : PageID::Setup);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogSettings)
#include "tst_maindialog_settings.moc"
