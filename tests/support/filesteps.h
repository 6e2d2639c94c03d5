#pragma once

// The steps of a file replacement (platform/atomicfile.h) as the crash tests' helper programs print
// them, one a line: "written <bytes>", "sync-file", "rename", "sync-directory" (and "lock-busy" for
// a wait for another writer's lock).

#include "atomicfile.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace filesteps {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray withoutFirstLine(const QByteArray &lines)
{
    return lines.mid(lines.indexOf('\n') + 1);
}

// Complete means: a tail of the original that starts at a line.
inline bool isCompleteTail(const QByteArray &original, const QByteArray &now)
{
    return !now.isEmpty() && original.endsWith(now)
        && (now.size() == original.size() || original.at(original.size() - now.size() - 1) == '\n');
}

inline const char *name(platform::FileStep step)
{
    switch (step) {
    case platform::FileStep::Written:
        return "written";
    case platform::FileStep::SyncFile:
        return "sync-file";
    case platform::FileStep::Rename:
        return "rename";
    case platform::FileStep::SyncDirectory:
        return "sync-directory";
    case platform::FileStep::LockBusy:
        return "lock-busy";
    }
    return "?";
}

namespace detail {
inline char stopAt[32];

inline void printAndMaybeStop(platform::FileStep step, const QString &, qint64 bytes)
{
    QByteArray line = name(step);
    if (step == platform::FileStep::Written)
        line += ' ' + QByteArray::number(bytes);
    line += '\n';
    // Straight to the descriptor: nothing may wait in a buffer when the process is killed.
    for (qint64 done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, size_t(line.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    if (std::strcmp(stopAt, name(step)) == 0)
        ::kill(::getpid(), SIGKILL);
}
} // namespace detail

// In a helper program: prints every step from now on and, when stopAt names one, dies by SIGKILL at
// its first occurrence, right after printing it (before the step is taken; "written" after the
// first piece). False for a name that is no step.
inline bool printSteps(const char *stopAt = nullptr)
{
    if (stopAt) {
        const bool known = std::strcmp(stopAt, "written") == 0 || std::strcmp(stopAt, "sync-file") == 0
            || std::strcmp(stopAt, "rename") == 0 || std::strcmp(stopAt, "sync-directory") == 0;
        if (!known)
            return false;
        std::strncpy(detail::stopAt, stopAt, sizeof detail::stopAt - 1);
    }
    platform::setFileStepObserver(detail::printAndMaybeStop);
    return true;
}

// In a test: the step names in a helper's output, each run of "written" lines as one.
inline QStringList stepsIn(const QByteArray &output)
{
    QStringList steps;
    for (const QByteArray &line : output.split('\n')) {
        const QString step = QString::fromLatin1(line.split(' ').constFirst());
        if (step != QLatin1String("written") && step != QLatin1String("sync-file")
            && step != QLatin1String("rename") && step != QLatin1String("sync-directory"))
            continue;
        if (steps.isEmpty() || steps.last() != step || step != QLatin1String("written"))
            steps << step;
    }
    return steps;
}

// In a test: runs a helper program told (by its arguments) to stop at a step. Empty when it died
// there after exactly the steps seen, else what went wrong.
inline QString runToStop(const QString &program, const QStringList &arguments, const QStringList &seen)
{
    QProcess helper;
    helper.start(program, arguments);
    if (!helper.waitForFinished(60000))
        return QStringLiteral("%1 did not end").arg(program);
    const QByteArray output = helper.readAllStandardOutput();
    if (helper.exitStatus() != QProcess::CrashExit)
        return QStringLiteral("not stopped (exit code %1); it printed:\n%2")
            .arg(helper.exitCode())
            .arg(QString::fromLatin1(output));
    const QString steps = stepsIn(output).join(QLatin1Char(' '));
    if (steps != seen.join(QLatin1Char(' ')))
        return QStringLiteral("steps \"%1\", expected \"%2\"").arg(steps, seen.join(QLatin1Char(' ')));
    return QString();
}

// In a test, after a helper stopped at step: the file is whole, the original or, once replaced,
// the rewritten bytes; before that the unfinished new file lies beside it, a part of the rewritten
// bytes after "written" and all of them later. Empty when so, else what is wrong.
inline QString checkStoppedFiles(const QString &path, const QString &temporary, const QString &step,
                                 bool replaced, const QByteArray &original, const QByteArray &rewritten)
{
    const QByteArray now = readFile(path);
    if (now != (replaced ? rewritten : original))
        return QStringLiteral("the file holds %1 bytes, neither whole old (%2) nor whole new (%3)")
            .arg(now.size())
            .arg(original.size())
            .arg(rewritten.size());
    if (replaced)
        return QFile::exists(temporary) ? QStringLiteral("the new file is still beside it") : QString();
    const QByteArray written = readFile(temporary);
    if (step == QLatin1String("written")) {
        if (written.isEmpty() || written.size() >= rewritten.size() || !rewritten.startsWith(written))
            return QStringLiteral("%1 bytes of %2 beside it").arg(written.size()).arg(rewritten.size());
    } else if (written != rewritten) {
        return QStringLiteral("the new file beside it is not whole (%1 bytes of %2)")
            .arg(written.size())
            .arg(rewritten.size());
    }
    return QString();
}

} // namespace filesteps
