#include "printerlinkpolicy.h"

bool isPrinterPage(PageID page)
{
    return page == PageID::MachineID || page == PageID::Result;
}

bool shouldWarmBtLink(PageID page, bool printerIsBluetooth)
{
    return printerIsBluetooth && isPrinterPage(page);
}

BtScanOutcome classifyBtScanResult(int deviceCount, bool failed)
{
    if (failed)
        return BtScanOutcome::Failed;
    return deviceCount < 1 ? BtScanOutcome::NoneFound : BtScanOutcome::Found;
}

bool shouldAutoBindAfterScan(BtScanOutcome outcome, bool autoBindRequested)
{
    return outcome == BtScanOutcome::Found && autoBindRequested;
}
