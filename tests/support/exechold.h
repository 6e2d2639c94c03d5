#pragma once

// Holds back every start of one program for a while, as a busy device can hold a start: a helper
// (Debian's python3) takes a write lease on the program's file, so that an exec of it waits in the
// kernel until the helper lets go after holdMs (at most the kernel's lease break time, 45 s). The
// program must be a file of the test's own that nothing holds open.
//
//     ExecHold hold(path, 6000);
//     QVERIFY(hold.isHeld());
//     ... start the program: it runs once 6 s have passed; hold.waitForWaitingStart() is true
//     as soon as its start waits ...

#include "processend.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

class ExecHold
{
public:
    ExecHold(const QString &program, int holdMs)
    {
        static const char script[] = R"(
import fcntl, os, signal, sys, time
signal.signal(signal.SIGIO, lambda *_: print("waiting", flush=True))  # an exec waits
fd = os.open(sys.argv[1], os.O_WRONLY)
fcntl.fcntl(fd, 1024, fcntl.F_WRLCK)  # F_SETLEASE
print("held", flush=True)
time.sleep(float(sys.argv[2]))
os.close(fd)
)";
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
            QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), QString::fromLatin1(script), program, QString::number(holdMs / 1000.0) });
        while (process.state() != QProcess::NotRunning && !process.canReadLine()) {
            if (!process.waitForReadyRead(60000))
                return;
        }
        held = process.readLine().trimmed() == "held";
    }

    ~ExecHold() { endProcess(process, 0); }

    ExecHold(const ExecHold &) = delete;
    ExecHold &operator=(const ExecHold &) = delete;

    bool isHeld() const { return held; }

    // True once a start of the program waits for the hold.
    bool waitForWaitingStart(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == "waiting")
                    return true;
            }
            if (process.state() == QProcess::NotRunning || deadline.hasExpired()
                || !process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
    }

    // Whether the hold still stands (the helper has not let go).
    bool stillHolds() const { return process.state() == QProcess::Running; }

private:
    QProcess process;
    bool held = false;
};
