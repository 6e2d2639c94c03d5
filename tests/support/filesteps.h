#pragma once

// The steps of a file replacement (platform/atomicfile.h) as the crash tests' helper programs print
// them, one a line: "written <bytes>", "sync-file", "rename", "sync-directory".

#include "atomicfile.h"

#include <QByteArray>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace filesteps {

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

} // namespace filesteps
