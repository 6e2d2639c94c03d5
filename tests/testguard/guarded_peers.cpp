// Starts loopback peers and stand-ins the way the test fixtures do, prints "peer <name> <pid>" for
// each, "helper <pid>" and "started"; once a line comes on standard input it ends as MODE says:
//   guarded_peers abort|crash|exit|pass|end|linger|wait
// abort: abort(); crash: a SIGSEGV; exit: _exit(3), so that no destructor runs; pass: _exit(0),
// stopping none of them either; end: a SIGKILL to each peer, then _exit(0) at once, without
// waiting for them; linger: as end, leaving a helper that ends by itself a second after this
// program's end has closed its input (as the sanitizers' symbolizer does); wait: until killed.
#include "cloudprinterpeer.h"
#include "mailpeer.h"
#include "programrunner.h"
#include "rotorsimulator.h"
#include "screeningserver.h"
#include "tempdeviceroot.h"
#include "updateserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QVector>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QVector<pid_t> peers;

void print(const char *name, qint64 pid)
{
    peers << pid_t(pid);
    std::printf("peer %s %lld\n", name, static_cast<long long>(pid));
    std::fflush(stdout);
}

// Ends the program, saying what did not start, so that a test failing here shows why.
int notStarted(const char *what)
{
    std::fprintf(stderr, "guarded_peers: %s did not start\n", what);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QByteArray mode = argv[1];
    TempDeviceRoot root;
    if (!root.isValid())
        return notStarted("the device tree");

    UpdateServer update;
    ScreeningServer screening;
    QTemporaryDir rotorDir;
    RotorSimulator rotor;
    MailPeer mail;
    CloudPrinterPeer cloud(QStringLiteral("key"), QStringLiteral("member"));
    if (!update.isValid())
        return notStarted("the update server");
    if (!screening.isValid())
        return notStarted("the screening server");
    if (!rotor.start(rotorDir.path()))
        return notStarted("the IR rotor");
    if (!mail.start())
        return notStarted("the mail peer");
    if (!cloud.isValid())
        return notStarted("the cloud printer");
    print("update-server", update.processId());
    print("screening-server", screening.processId());
    print("ir-rotor", rotor.processId());
    print("mail-peer", mail.processId());
    print("cloud-printer", cloud.processId());

    // The printer link as the printer service binds it: sim/rfcomm leaves the printer's end of the
    // link running on its own, in a session of its own.
    if (!platform::ProgramRunner::run(QStringLiteral("rfcomm"),
                                      { QStringLiteral("bind"), QStringLiteral("0"),
                                        QStringLiteral("02:0C:43:00:00:02"), QStringLiteral("1") })
             .succeeded())
        return notStarted("rfcomm bind");
    QFile pidFile(root.root() + QStringLiteral("/bt/rfcomm0.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return notStarted("the printer's end of the link");
    print("rfcomm-pty", pidFile.readAll().trimmed().toLongLong());

    // A stand-in that hangs, started as the program starts one.
    if (!root.write(QStringLiteral("/bt/bind"), "hang\n"))
        return notStarted("the hanging stand-in");
    QProcess hanging;
    if (!platform::ProgramRunner::prepare(hanging, QStringLiteral("rfcomm"),
                                          { QStringLiteral("bind"), QStringLiteral("1"),
                                            QStringLiteral("02:0C:43:00:00:02"), QStringLiteral("1") }))
        return notStarted("the hanging stand-in");
    hanging.start();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(hanging.processId()));
    const auto hangs = [&] {
        const bool read = comm.open(QIODevice::ReadOnly);
        const QByteArray name = read ? comm.readAll() : QByteArray();
        comm.close();
        return name == "sleep\n";
    };
    if (!hanging.waitForStarted(30000) || !QTest::qWaitFor(hangs, 30000))
        return notStarted("the hanging stand-in");
    print("hanging-rfcomm", hanging.processId());

    std::printf("helper %lld\nstarted\n", static_cast<long long>(::getpid()));
    std::fflush(stdout);
    // The test sees them all running first, then says "end" (or ends this program itself).
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    if (mode == "abort")
        std::abort();
    if (mode == "crash")
        ::raise(SIGSEGV);
    if (mode == "exit")
        ::_exit(3);
    if (mode == "pass")
        ::_exit(0);
    if (mode == "end" || mode == "linger") {
        for (const pid_t peer : qAsConst(peers))
            ::kill(peer, SIGKILL);
        int input[2];
        if (mode == "linger" && ::pipe2(input, O_CLOEXEC) == 0 && ::fork() == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::execlp("sh", "sh", "-c", "cat >/dev/null; sleep 1", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    for (;;)
        ::pause();
}
