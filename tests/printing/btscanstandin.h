#pragma once

#include "btprintermanager.h"
#include "logcapture.h"

#include <QMetaObject>
#include <QStringList>
#include <QTest>

// A scan against the bluetoothctl stand-in is started with a duration far beyond any wait of the
// test and ended by the test once the stand-in's discovery output has been read: for every address
// the RSSI line that follows its new-device line, or, with no address, the start of discovery. So
// the scan's end never races the stand-in on a busy machine. Returns whether that output came.
inline bool endScanOnceSeen(BtPrinterManager *manager, const LogCapture &log, const QStringList &addresses,
                            int timeoutMs = 30000)
{
    const bool seen = QTest::qWaitFor(
        [&] {
            if (addresses.isEmpty())
                return log.contains(QStringLiteral("Discovering: yes"));
            for (const QString &address : addresses)
                if (!log.contains(QStringLiteral("Device %1 RSSI:").arg(address)))
                    return false;
            return true;
        },
        timeoutMs);
    // What the scan timer does when it fires.
    QMetaObject::invokeMethod(manager, "onScanTimeout");
    return seen;
}

// Long enough that the scan timer never ends a scan that endScanOnceSeen ends.
constexpr int heldScanMs = 10 * 60 * 1000;
