/*
 * Prints jobs on an ESC/POS printer over a serial device, and retries a job only while none of its
 * page has reached the link. Each print method wraps its lines in a body function and passes it to
 * runPrintJob. That function opens a new transport per attempt, sends set-up commands, begins the
 * page and runs the body. It then turns the result into an Outcome plus a text for the operator,
 * which is empty on success. A JobStop attached through stoppedBy is checked before each attempt
 * and after a failed body.
 */
#include "bluetoothprinter.h"

#include "clock.h"
#include "escposprinter.h"
#include "jobstop.h"
#include "posixserialtransport.h"
#include "printabletext.h"
#include "printinglog.h"

#include <QObject>
#include <QStringList>
#include <QTextCodec>
#include <QThread>
#include <memory>

namespace {

// The first attempt counts, which leaves at most two retries, and only attempts that never started
// the page are retried.
const int maxAttempts = 3;

// Control characters are stripped before the emptiness test, so a value made only of them also
// prints as a dash pair.
QString orDash(const QString &value)
{
    const QString clean = withoutControlCharacters(value);
    return clean.isEmpty() ? QStringLiteral("--") : clean;
}

// Sends the lines, then feeds, cuts and drains; stops at the first line or command that fails. A
// drain that runs out of time before the cut is no failure: the cut queues behind the text, and a
// link that has gone fails the cut's write.
bool printLinesAndCut(EscPosPrinter &printer, const QStringList &lines, int flushTimeoutMs)
{
    for (const QString &line : lines)
        if (!printer.writeLine(line))
            return false;
    if (!printer.feed(4))
        return false;
    printer.flush(flushTimeoutMs);
    return printer.cut() && printer.flush(flushTimeoutMs);
}

} // namespace

// Delegates with a default-constructed Timing.
BluetoothPrinter::BluetoothPrinter(const QString &devicePath, int baud)
    : BluetoothPrinter(devicePath, baud, Timing())
{
}

BluetoothPrinter::BluetoothPrinter(const QString &devicePath, int baud, const Timing &timing)
    : devicePath(devicePath)
    , baud(baud)
    , timing(timing)
{
}

// Returns a copy that carries the stop; this printer keeps its own, and copies given the same
// pointer share one stop.
BluetoothPrinter BluetoothPrinter::stoppedBy(std::shared_ptr<const JobStop> stop) const
{
    BluetoothPrinter printer = *this;
    printer.stop = std::move(stop);
    return printer;
}

QString BluetoothPrinter::runPrintJob(const QString &jobName,
                                      const std::function<bool(EscPosPrinter &)> &body,
                                      Outcome *outcome) const
{
    // Built once and reused by the transport of every attempt, each of which also receives the
    // stop.
    PosixSerialTransport::Options options;
    options.writeTimeoutMs = timing.writeTimeoutMs;
    options.settleMs = timing.settleMs;
    options.monotonicMs = timing.monotonicMs;
    options.outputQueued = timing.outputQueued;
    options.stop = stop;
    // Without a stop, the job is never treated as stopped.
    const auto stopped = [this] { return stop && stop->isRequested(); };

    // Sets the outcome only when the caller asked for one, and passes the text through.
    const auto finish = [outcome](Outcome how, const QString &text) {
        if (outcome)
            *outcome = how;
        return text;
    };
    QString error;
    int attempt = 1;
    for (;;) {
        // Checked before every attempt, the first included; on the first the error is still empty,
        // so the generic failure text is given.
        if (stopped()) {
            qCWarning(lcPrinting).noquote()
                << "[BluetoothPrinter]" << jobName << "stopped before it reached the link";
            return finish(Outcome::NotSent,
                          error.isEmpty() ? QObject::tr("Print failed, please retry") : error);
        }
        // Each attempt gets a fresh transport, so a link that failed is opened again from the
        // start.
        auto transport = std::make_unique<PosixSerialTransport>(devicePath, baud, options);
        // An open or readiness failure sends no page, so it falls through to a retry.
        if (!transport->open()) {
            error = QObject::tr("Printer not connected");
            qCWarning(lcPrinting).noquote() << "[BluetoothPrinter]" << error;
        } else {
            EscPosPrinter printer(transport.get());
            if (!printer.isOpen()) {
                transport->close();
                error = QObject::tr("Printer not ready");
                qCWarning(lcPrinting).noquote() << "[BluetoothPrinter]" << error;
            } else {
                // Set-up commands; only the body and the opening decide the outcome.
                printer.writeBytes(QByteArray("\x1B\x40", 2));
                // The codec and the code-table command are sent only if the transport is still
                // open after the first command; GB18030 is preferred, with the locale's codec used
                // when it is absent. The results of the set-up writes are ignored, except that the
                // last one decides whether to flush.
                if (transport->isOpen()) {
                    QTextCodec *codec = QTextCodec::codecForName("GB18030");
                    printer.setCodec(codec ? codec : QTextCodec::codecForLocale());
                    printer.writeBytes(QByteArray("\x1B\x74\x00", 3));
                }
                printer.writeBytes(QByteArray("\x1B\x61\x00", 3));
                if (printer.writeBytes(QByteArray("\x1B\x45\x00", 3)))
                    printer.flush(timing.flushTimeoutMs);

                // The page is begun only after the set-up commands; the decisions below on
                // resending look only at whether that page has started and whether its writes
                // failed.
                printer.beginPage(timing.stalledLinkWaitMs, timing.monotonicMs);
                const bool ok = body(printer);
                // On success the transport closes without a discard, and the job reports Printed
                // with an empty text.
                if (ok) {
                    transport->close();
                    if (attempt > 1)
                        qCDebug(lcPrinting).noquote()
                            << "[BluetoothPrinter]" << jobName << "succeeded on attempt" << attempt;
                    return finish(Outcome::Printed, QString());
                }
                if (stopped()) {
                    // What the link has not taken yet is dropped: it must not come out after the
                    // job has ended, and a close would wait for the link to take it.
                    transport->discardOutput();
                    transport->close();
                    // When the stop came before any page byte reached the link, the job is NotSent
                    // even though the body ran.
                    if (!printer.pageStarted()) {
                        qCWarning(lcPrinting).noquote()
                            << "[BluetoothPrinter]" << jobName << "stopped before it reached the link";
                        return finish(Outcome::NotSent, QObject::tr("Print failed, please retry"));
                    }
                    qCWarning(lcPrinting).noquote()
                        << "[BluetoothPrinter]" << jobName << "stopped after" << printer.pageBytesWritten()
                        << "bytes of the page had reached the link; not sent again";
                    return finish(Outcome::StoppedPartWay,
                                  QObject::tr("Printing stopped part-way; the printout may be incomplete"));
                }
                if (printer.pageStarted() && !printer.pageWriteFailed()) {
                    // Every byte of the page is with the link, which is still taking it: printing
                    // it again would give the operator a second page.
                    transport->close();
                    qCWarning(lcPrinting).noquote() << "[BluetoothPrinter]" << jobName
                                                    << "was sent whole; the printer is still taking it";
                    return finish(Outcome::SentNotDrained,
                                  QObject::tr("Sent to the printer; it may still be printing"));
                }
                // What this attempt left queued is dropped: a close would wait for the link to take
                // it, and it must not come out after the job has ended.
                transport->discardOutput();
                transport->close();
                if (printer.pageStarted()) {
                    // Part of the page may be on the paper: it is not started again.
                    qCWarning(lcPrinting).noquote()
                        << "[BluetoothPrinter]" << jobName << "stopped after" << printer.pageBytesWritten()
                        << "bytes of the page had reached the link; not sent again";
                    return finish(Outcome::StoppedPartWay,
                                  QObject::tr("Printing stopped part-way; the printout may be incomplete"));
                }
                // Nothing of the page reached the link, so this failure permits another attempt.
                error = QObject::tr("Print failed, please retry");
                qCWarning(lcPrinting).noquote() << "[BluetoothPrinter]" << error;
            }
        }
        // The device is released before the pause.
        transport.reset();
        ++attempt;
        // The third failure makes attempt 4, which ends the job as NotSent with the last attempt's
        // error.
        if (attempt > maxAttempts) {
            qCWarning(lcPrinting).noquote()
                << "[BluetoothPrinter]" << jobName << "failed after" << maxAttempts << "attempts";
            return finish(Outcome::NotSent, error);
        }
        qCDebug(lcPrinting).noquote() << "[BluetoothPrinter]" << jobName << "retry attempt" << attempt;
        if (timing.retryPauseMs > 0) {
            if (stop)
                stop->pause(timing.retryPauseMs); // a stop is seen as the next attempt begins
            else
                QThread::msleep(static_cast<unsigned long>(timing.retryPauseMs));
        }
    }
}

// No Outcome is requested; the returned text is empty only when the page printed.
QString BluetoothPrinter::printTestPage() const
{
    const int flushMs = timing.flushTimeoutMs;
    return runPrintJob(QStringLiteral("Print test page"), [flushMs](EscPosPrinter &printer) {
        // The timestamp is taken when the body runs, so each attempt prints its own time.
        const QString now = platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QStringList lines { QStringLiteral("Bluetooth Test Page..."), QString(), QString(),
                            QStringLiteral("        OCULANE"), QStringLiteral("           ") + now };
        for (int i = 0; i < 5; ++i)
            lines << QString();
        return printLinesAndCut(printer, lines, flushMs);
    });
}

// Sends a blank line and one feed, then flushes, without a cut; the outcome is passed through so
// that the caller can tell a line that reached the printer from one that did not.
QString BluetoothPrinter::printKeepAliveLine(Outcome *outcome) const
{
    const int flushMs = timing.flushTimeoutMs;
    return runPrintJob(
        QStringLiteral("Printer connection test"),
        [flushMs](EscPosPrinter &printer) {
            return printer.writeLine(QString()) && printer.feed(1) && printer.flush(flushMs);
        },
        outcome);
}

QString BluetoothPrinter::printScreeningResult(const ScreeningPayload &payload) const
{
    const int flushMs = timing.flushTimeoutMs;
    // The payload is copied into the body, which may run once per attempt.
    return runPrintJob(QStringLiteral("Print screening result"), [payload, flushMs](EscPosPrinter &printer) {
        const QString name = orDash(payload.personName);
        const QString sex = payload.isMale ? QStringLiteral("Male") : QStringLiteral("Female");
        const QString birthday = payload.birthday.isValid()
            ? payload.birthday.toString(QStringLiteral("yyyy-MM-dd"))
            : QStringLiteral("--");
        // An invalid test time prints as the time of printing, not as a dash as the other missing
        // fields do.
        const QDateTime tested = payload.testTime.isValid() ? payload.testTime : platform::Clock::now();
        const QString testTime = tested.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString deviceId = orDash(payload.deviceId);
        // One pass of arg(): a value that looks like "%2" stays as it is.
        const QString rowPattern = QStringLiteral("%1       %2       %3");
        const QString odRow
            = rowPattern.arg(orDash(payload.odSph), orDash(payload.odCyl), orDash(payload.odAxis));
        const QString osRow
            = rowPattern.arg(orDash(payload.osSph), orDash(payload.osCyl), orDash(payload.osAxis));
        const QString rule(32, QLatin1Char('-'));
        const QString heads = QStringLiteral("SPH        CYL       AXIS");

        QStringList lines {
            QStringLiteral("        Eye Test Result"),
            QStringLiteral("Name: ") + name,
            QStringLiteral("Sex: %1").arg(sex),
            QStringLiteral("Birthday: ") + birthday,
            QStringLiteral("ID: ") + deviceId,
            QStringLiteral("Test Time: ") + testTime,
            QString(),
            QStringLiteral("REF.DATA"),
            QStringLiteral("VD: 12.00"),
            rule,
            QStringLiteral("<OD>"),
            heads,
            odRow,
            rule,
            rule,
            QStringLiteral("<OS>"),
            heads,
            osRow,
            rule,
            QString(),
            QStringLiteral("PD: ") + orDash(payload.pd),
            QStringLiteral("Screening result: %1").arg(orDash(payload.screeningResult)),
            QString(),
            QStringLiteral("Note: "),
            QString(),
        };
        // The footer is the print time, kept separate from the test time above.
        lines << QStringLiteral("           ")
                + platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lines << QString() << QString() << QString();
        return printLinesAndCut(printer, lines, flushMs);
    });
}
