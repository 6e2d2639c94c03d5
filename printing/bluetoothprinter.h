#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <functional>

class EscPosPrinter;

// Print jobs on an ESC/POS receipt printer behind a serial device node. Every call blocks for up to
// several seconds: run it on a pool thread, one job at a time per device.
class BluetoothPrinter
{
public:
    // One screening result as the receipt shows it.
    struct ScreeningPayload
    {
        QString personName;
        bool isMale = true;
        QDate birthday;
        QDateTime testTime;
        QString odSph;
        QString odCyl;
        QString odAxis;
        QString osSph;
        QString osCyl;
        QString osAxis;
        QString pd;
        QString screeningResult; // "Pass" or "Refer"
        QString deviceId; // Wi-Fi MAC address, upper case
    };

    // Time limits and pauses of a job; tests shorten them.
    struct Timing
    {
        int writeTimeoutMs = 5000;
        int flushTimeoutMs = 3000;
        int settleMs = 100;
        int retryPauseMs = 500;
        std::function<qint64()> monotonicMs; // empty: CLOCK_MONOTONIC
        std::function<int(int fd)> outputQueued; // bytes the link still holds; empty: the driver's count
    };

    BluetoothPrinter(const QString &devicePath, int baud);
    BluetoothPrinter(const QString &devicePath, int baud, const Timing &timing);

    // Each returns an empty text on success, else the error of the last of three attempts.
    QString printTestPage() const;
    QString printScreeningResult(const ScreeningPayload &payload) const;
    QString printKeepAliveLine() const;
    QString runPrintJob(const QString &jobName, const std::function<bool(EscPosPrinter &)> &body) const;

private:
    QString devicePath;
    int baud;
    Timing timing;
};

Q_DECLARE_METATYPE(BluetoothPrinter::ScreeningPayload)
