#pragma once

#include <QString>

// The texts and zone identifiers of the sleep-time and time-zone pages.

// A sleep time in minutes as the time chooser names it (-1 is "Never"), translated.
QString sleepTimeText(int minutes);
// A zone of the settings (tenths of an hour from UTC, 55 for India) as the zone chooser names it,
// translated; a value not in the table is UTC.
QString timezoneDisplayName(int zone);
// The time-zone database identifier of a zone of the settings.
QString timezoneId(int zone);
