#include "programrunner.h"

#include "devicepath.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace platform {

namespace {

QString standInDir()
{
    const QString root = deviceRoot();
    return root.isEmpty() ? QString() : root + QStringLiteral("/bin");
}

// With root "/r" and PATH "/usr/bin" this gives "/r/bin:/usr/bin"; an unset PATH falls back to the
// built-in list.
QString childPath()
{
    const QString base = qEnvironmentVariable("PATH", QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    const QString bin = standInDir();
    return bin.isEmpty() ? base : bin + QLatin1Char(':') + base;
}

} // namespace

bool ProgramRunner::isInterlocked(const QString &program)
{
    static const QStringList guarded = {
        QStringLiteral("poweroff"),
        QStringLiteral("reboot"),
        QStringLiteral("halt"),
        QStringLiteral("shutdown"),
        QStringLiteral("amixer"),
        QStringLiteral("wpa_cli"),
        QStringLiteral("wpa_supplicant"),
        QStringLiteral("udhcpc"),
        QStringLiteral("ifconfig"),
        QStringLiteral("ip"),
        QStringLiteral("iw"),
        QStringLiteral("bluetoothctl"),
        QStringLiteral("rfcomm"),
        QStringLiteral("hciconfig"),
        QStringLiteral("hwclock"),
        QStringLiteral("date"),
        QStringLiteral("ntpd"),
        QStringLiteral("ntpdate"),
        QStringLiteral("killall"),
    };
    // Only the last path component is compared, so "/usr/sbin/reboot" and "reboot" are both
    // guarded.
    return guarded.contains(QFileInfo(program).fileName());
}

QString ProgramRunner::resolve(const QString &program, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (program.isEmpty())
        return fail(QStringLiteral("empty program name"));

    const bool guarded = isHostBuild() && isInterlocked(program);
    const QString bin = standInDir();

    if (program.contains(QLatin1Char('/'))) {
        // An absolute device path maps into the device root like any other.
        const QString path = devicePath(program);
        if (guarded && (bin.isEmpty() || QFileInfo(path).absolutePath() != bin))
            return fail(QStringLiteral("refused on a host build: %1").arg(program));
        if (!QFileInfo(path).isExecutable())
            return fail(QStringLiteral("not executable: %1").arg(path));
        return path;
    }

    // A bare guarded name never reaches the PATH search, so a same-named program elsewhere on PATH
    // cannot be chosen.
    if (guarded) {
        if (bin.isEmpty())
            return fail(QStringLiteral("refused on a host build without OCULANE_ROOT: %1").arg(program));
        const QString standIn = bin + QLatin1Char('/') + program;
        if (!QFileInfo(standIn).isExecutable())
            return fail(QStringLiteral("no stand-in for %1 in %2").arg(program, bin));
        return standIn;
    }

    const QString found
        = QStandardPaths::findExecutable(program, childPath().split(QLatin1Char(':'), Qt::SkipEmptyParts));
    if (found.isEmpty())
        return fail(QStringLiteral("program not found: %1").arg(program));
    return found;
}

bool ProgramRunner::prepare(QProcess &process, const QString &program, const QStringList &arguments,
                            QString *error)
{
    const QString path = resolve(program, error);
    if (path.isEmpty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), childPath());
    process.setProcessEnvironment(env);
    process.setProgram(path);
    process.setArguments(arguments);
    return true;
}

ProgramResult ProgramRunner::run(const QString &program, const QStringList &arguments, int timeoutMs,
                                 const QByteArray &standardInput)
{
    ProgramResult result;
    QProcess process;
    if (!prepare(process, program, arguments, &result.error))
        return result;

    process.start(QIODevice::ReadWrite);
    // A start that is slow on a busy device is waited for within the time-out; a program that
    // cannot run ends the wait at once (FailedToStart).
    const QDeadlineTimer deadline(timeoutMs);
    // A false return while the state is not NotRunning means the process is still starting, so the
    // code goes on and the finish wait uses the remaining time.
    if (!process.waitForStarted(int(deadline.remainingTime())) && process.state() == QProcess::NotRunning) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (!standardInput.isEmpty())
        process.write(standardInput);
    // Closing the channel gives the child end-of-input, so a program that reads stdin to its end
    // can finish.
    process.closeWriteChannel();

    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        result.timedOut = true;
        result.error = QStringLiteral("timed out after %1 ms").arg(timeoutMs);
        process.kill();
        // Waits briefly so the output read below includes what the killed process wrote.
        process.waitForFinished(1000);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral("crashed");
    } else {
        // On a time-out or a crash, `exitCode` keeps -1.
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace platform
