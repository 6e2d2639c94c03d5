// Deletes the first record of a vision-test result file, one rewrite at a time, as the history
// pages delete:
//   visionrecords_rewriter cvt|acuity|mars PATH --children      for each line on its standard
//                                                                input, a child process that prints
//                                                                "started <pid>" and deletes until
//                                                                the file is empty or the child is
//                                                                killed; then it prints
//                                                                "killed <signal>" or
//                                                                "exited <code>"
//   visionrecords_rewriter cvt|acuity|mars PATH --measure       twice; prints
//                                                                "measured <first> <second>"
//                                                                (microseconds)
//   visionrecords_rewriter cvt|acuity|mars PATH --stop-at STEP  once, printing the steps of the
//                                                                rewrite as they come
//                                                                (tests/support/filesteps.h) and
//                                                                killing itself with SIGKILL at
//                                                                STEP; exits 3 when it never came
// It prints "ready" before the first rewrite.
#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"
#include "filesteps.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void printLine(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

template<typename Store> int deleteUntilEmpty(const QString &path)
{
    // One rewrite after another, with nothing between them: a kill lands in one.
    while (QFileInfo(path).size() > 0) {
        if (!Store::removeRecords({ 0 }, path))
            return 1;
    }
    return 0;
}

// A child forked for each kill of the test costs a good deal less than a program started for it
// (no libraries loaded and linked again), which counts on a busy machine.
template<typename Store> int deleteInChildren(const QString &path)
{
    pid_t child = 0;
    for (;;) {
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') { }
        // Reaped only now: until the test has asked for the next one, the ended child's pid names
        // no other process.
        if (child > 0 && ::waitpid(child, nullptr, 0) != child)
            return 1;
        if (n != 1)
            return 0;
        child = ::fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            printLine("started " + QByteArray::number(::getpid()));
            ::_exit(deleteUntilEmpty<Store>(path));
        }
        siginfo_t info {};
        if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) != 0)
            return 1;
        printLine((info.si_code == CLD_EXITED ? "exited " : "killed ") + QByteArray::number(info.si_status));
    }
}

template<typename Store> int rewrite(const QString &path, const char *mode)
{
    if (std::strcmp(mode, "--stop-at") == 0)
        return Store::removeRecords({ 0 }, path) ? 3 : 1;
    if (std::strcmp(mode, "--measure") == 0) {
        QElapsedTimer timer;
        timer.start();
        const bool first = Store::removeRecords({ 0 }, path);
        const qint64 firstUs = timer.nsecsElapsed() / 1000;
        timer.restart();
        const bool second = Store::removeRecords({ 0 }, path);
        const qint64 secondUs = timer.nsecsElapsed() / 1000;
        std::printf("measured %lld %lld\n", static_cast<long long>(firstUs),
                    static_cast<long long>(secondUs));
        return first && second ? 0 : 1;
    }
    return deleteInChildren<Store>(path);
}

} // namespace

// No application object: none is needed.
int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const char *mode = argv[3];
    if (std::strcmp(mode, "--stop-at") == 0 && !(argc > 4 && filesteps::printSteps(argv[4])))
        return 2;
    if (std::strcmp(mode, "--stop-at") != 0 && std::strcmp(mode, "--measure") != 0
        && std::strcmp(mode, "--children") != 0)
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    if (kind == QLatin1String("cvt"))
        return rewrite<CvtRecordStore>(path, mode);
    if (kind == QLatin1String("acuity"))
        return rewrite<AcuityRecordStore>(path, mode);
    return rewrite<MarsRecordStore>(path, mode);
}
