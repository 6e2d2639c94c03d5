#include "batterylevel.h"

int batteryLevelForPercent(int percent)
{
    if (percent < 20)
        return 0;
    if (percent >= 100)
        return 5;
    return percent / 20;
}
