/*
 * Ends a test's process in steps and reports when it outlives SIGKILL. endProcess asks for SIGTERM
 * first when grace is given, then SIGKILL, and waits up to a minute. hasEnded also accepts a
 * process whose end was seen before the call.
 */
#include "processend.h"

#include <QProcess>
#include <QtTest>

namespace {

constexpr int killWaitMs = 60000;

bool hasEnded(QProcess &process, int waitMs)
{
    // waitForFinished is false also for a process whose end was seen before the call.
    return process.waitForFinished(waitMs) || process.state() == QProcess::NotRunning;
}

} // namespace

bool endProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    // A graceMs of 0 or less skips SIGTERM and kills at once.
    if (graceMs > 0) {
        process.terminate();
        if (hasEnded(process, graceMs))
            return true;
    }
    process.kill();
    if (hasEnded(process, killWaitMs))
        return true;
    const QByteArray what = QStringLiteral("%1 (pid %2) still runs a minute after a SIGKILL")
                                .arg(process.program())
                                .arg(process.processId())
                                .toLocal8Bit();
    // Inside a test function, the failure is recorded.
    if (QTest::currentTestFunction())
        QTest::qFail(what.constData(), __FILE__, __LINE__);
    else
        qCritical("%s", what.constData());
    return false;
}
