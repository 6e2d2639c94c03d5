#pragma once

// Level 0..5 of the battery icon for a charge in percent (below 20 is 0, 100 and more is 5).
int batteryLevelForPercent(int percent);
