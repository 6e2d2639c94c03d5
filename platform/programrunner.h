#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace platform {

struct ProgramResult
{
    bool started = false; // false when refused, not found or not startable
    bool timedOut = false; // killed after the time-out
    int exitCode = -1; // valid when started and not timed out
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // why it did not start or finish

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs system programs with an argument list, never through a shell with outside text in it.
//
// With OCULANE_ROOT set, $OCULANE_ROOT/bin comes first in the child's PATH (the host stand-ins live
// there). On a host build the programs that change the machine (power, clock, network, Bluetooth,
// audio) are refused unless they resolve inside $OCULANE_ROOT/bin.
class ProgramRunner
{
public:
    // Configures process to run program (searched as described above) with arguments.
    // Returns false, with the reason in *error, when the program is refused or not found.
    static bool prepare(QProcess &process, const QString &program, const QStringList &arguments,
                        QString *error = nullptr);

    // Runs the program to completion, bounded by timeoutMs (its start included).
    static ProgramResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
                             const QByteArray &standardInput = QByteArray());

    // Whether a host build refuses program outside OCULANE_ROOT.
    static bool isInterlocked(const QString &program);

    // Full path of program as the runner would start it, or empty when refused or not found.
    static QString resolve(const QString &program, QString *error = nullptr);
};

} // namespace platform
