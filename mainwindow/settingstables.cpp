/*
 * Maps settings values to the texts and identifiers that the sleep-time and time-zone pages show.
 * A sleep time goes through a switch to a marked source text. A zone is looked up in a table whose
 * rows pair a zone value with a display name and a time-zone database identifier. Both display
 * texts are translated only when asked for, in the contexts of the chooser dialogs, so the pages
 * and the choosers share one set of translations.
 */
#include "settingstables.h"

#include <QCoreApplication>

namespace {

// One choice of the zone chooser: the zone value in tenths of an hour from UTC as the settings
// hold it (55 is UTC+5.5), the untranslated display name and the database identifier.
struct ZoneRow
{
    int zone;
    const char *displayName;
    const char *zoneId;
};

// The choices of the zone chooser. Their display names are translated in the chooser's own
// context, marked here so that the catalogue of this folder carries them too.
const ZoneRow zoneRows[] = {
    { -110, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-11: Midway Islands Time"), "Pacific/Midway" },
    { -100, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-10: Hawaii Standard Time"), "Pacific/Honolulu" },
    { -90, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-09: Alaska Standard Time"), "America/Anchorage" },
    { -80, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-08: Pacific Standard Time"), "America/Los_Angeles" },
    { -70, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-07: Mountain Standard Time"), "America/Denver" },
    { -60, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-06: Central Standard Time"), "America/Chicago" },
    { -50, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-05: Eastern Standard Time"), "America/New_York" },
    { -40, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-04: Virgin Islands Time"), "America/Puerto_Rico" },
    { -30, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-03: Brazil Eastern Time"), "America/Sao_Paulo" },
    { -20, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-02: Noronha Standard Time"), "America/Noronha" },
    { -10, QT_TRANSLATE_NOOP("ZoneDlg", "UTC-01: Central African Time"), "Atlantic/Cape_Verde" },
    { 0, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+00: Universal Coordinated Time"), "UTC" },
    { 10, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+01: European Central Time"), "Europe/Berlin" },
    { 20, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+02: Eastern European Time"), "Europe/Helsinki" },
    { 30, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+03: Eastern African Time"), "Africa/Nairobi" },
    { 40, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+04: Near East Time"), "Asia/Dubai" },
    { 50, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+05: Pakistan Lahore Time"), "Asia/Karachi" },
    { 55, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+5.5: Indian Standard Time"), "Asia/Kolkata" },
    { 60, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+06: Bangladesh Standard Time"), "Asia/Dhaka" },
    { 70, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+07: Vietnam Standard Time"), "Asia/Bangkok" },
    { 80, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+08: China Standard Time"), "Asia/Shanghai" },
    { 90, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+09: Japan Standard Time"), "Asia/Tokyo" },
    { 100, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+10: Australia Eastern Time"), "Australia/Sydney" },
    { 110, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+11: Solomon Standard Time"), "Pacific/Guadalcanal" },
    { 120, QT_TRANSLATE_NOOP("ZoneDlg", "UTC+12: New Zealand Standard Time"), "Pacific/Auckland" },
};

// A value that is not in the table is shown and applied as UTC.
const ZoneRow &zoneRow(int zone)
{
    // The 0 row is remembered on the way, so the loop ends with either the match or UTC. The table
    // has a 0 row, so utc is set whenever the loop finishes without a match. Example: 15 matches
    // nothing and yields the UTC+00 row with the id "UTC".
    const ZoneRow *utc = nullptr;
    for (const ZoneRow &row : zoneRows) {
        if (row.zone == zone)
            return row;
        if (row.zone == 0)
            utc = &row;
    }
    return *utc;
}

} // namespace

QString sleepTimeText(int minutes)
{
    // The same texts as the buttons of the time chooser, translated in its context; a time the
    // chooser does not offer is "Unknown".
    const char *text = QT_TRANSLATE_NOOP("TimeDlg", "Unknown");
    switch (minutes) {
    case 1:
        text = QT_TRANSLATE_NOOP("TimeDlg", "1 Minute");
        break;
    case 5:
        text = QT_TRANSLATE_NOOP("TimeDlg", "5 Minutes");
        break;
    case 10:
        text = QT_TRANSLATE_NOOP("TimeDlg", "10 Minutes");
        break;
    case 30:
        text = QT_TRANSLATE_NOOP("TimeDlg", "30 Minutes");
        break;
    case 60:
        text = QT_TRANSLATE_NOOP("TimeDlg", "1 Hour");
        break;
    case -1:
        text = QT_TRANSLATE_NOOP("TimeDlg", "Never");
        break;
    default:
        break;
    }
    // The marked text is only a lookup key until here, and translate finds it in the TimeDlg
    // context. So 45 gives the translated "Unknown" and 60 gives the translated "1 Hour".
    return QCoreApplication::translate("TimeDlg", text);
}

QString timezoneDisplayName(int zone)
{
    return QCoreApplication::translate("ZoneDlg", zoneRow(zone).displayName);
}

QString timezoneId(int zone)
{
    // The identifiers in the table are plain ASCII, so Latin-1 decoding keeps them unchanged.
    return QString::fromLatin1(zoneRow(zone).zoneId);
}
