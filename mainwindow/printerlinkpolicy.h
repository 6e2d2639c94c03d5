#pragma once

#include "pageid.h"

// When the Bluetooth printer link is kept warm, and what a printer scan's outcome leads to.

enum class BtScanOutcome { Found = 0, NoneFound = 1, Failed = 2 };

bool isPrinterPage(PageID page);
bool shouldWarmBtLink(PageID page, bool printerIsBluetooth);
BtScanOutcome classifyBtScanResult(int deviceCount, bool failed);
bool shouldAutoBindAfterScan(BtScanOutcome outcome, bool autoBindRequested);
