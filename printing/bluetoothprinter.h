#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class EscPosPrinter;
class JobStop;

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
        // Once a page has begun on the link, a write that the link stops taking goes on while the
        // link takes bytes again within this time; beyond it the job ends, the page incomplete.
        int stalledLinkWaitMs = 15000;
        std::function<qint64()> monotonicMs; // empty: CLOCK_MONOTONIC
        std::function<int(int fd)> outputQueued; // bytes the link still holds; empty: the driver's count
    };

    // How a job ended. A job of which a byte reached the link is never sent again by itself.
    enum class Outcome {
        Printed, // every byte out and drained
        NotSent, // failed before any byte of the page reached the link (after up to three attempts)
        SentNotDrained, // every byte handed to the link, which had not taken them all in time
        StoppedPartWay, // the link stopped taking the page, or failed, part-way
    };

    BluetoothPrinter(const QString &devicePath, int baud);
    BluetoothPrinter(const QString &devicePath, int baud, const Timing &timing);
    // The same printer whose jobs end at once when stop is requested: what the link has not taken
    // is dropped, nothing is sent again, and the job ends as one of which nothing reached the link
    // or as one stopped part-way.
    BluetoothPrinter stoppedBy(std::shared_ptr<const JobStop> stop) const;

    // Each returns an empty text on success, else what the operator is told: the error of the last
    // of three attempts, or, once the page had reached the link, that it was sent or stopped.
    QString printTestPage() const;
    QString printScreeningResult(const ScreeningPayload &payload) const;
    QString printKeepAliveLine(Outcome *outcome = nullptr) const;
    QString runPrintJob(const QString &jobName, const std::function<bool(EscPosPrinter &)> &body,
                        Outcome *outcome = nullptr) const;

private:
    QString devicePath;
    int baud;
    Timing timing;
    std::shared_ptr<const JobStop> stop;
};

Q_DECLARE_METATYPE(BluetoothPrinter::ScreeningPayload)
