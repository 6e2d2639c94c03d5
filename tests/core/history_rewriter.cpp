// Deletes the newest record of the history given on the command line, one rewrite at a time:
//   history_rewriter PATH                 again and again until it is killed (the random kills)
//   history_rewriter PATH --measure       twice; prints "measured <first> <second>" (microseconds)
//   history_rewriter PATH --stop-at STEP  once, printing the steps of the rewrite as they come
//                                          (tests/support/filesteps.h) and killing itself with
//                                          SIGKILL at STEP: written, sync-file, rename or
//                                          sync-directory; exits 3 when the step never came
// It prints "ready" once the store is open.
#include "filesteps.h"
#include "historymanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    HistoryManager store(QString::fromLocal8Bit(argv[1]));
    const bool stop = argc > 3 && std::strcmp(argv[2], "--stop-at") == 0;
    if (stop && !filesteps::printSteps(argv[3]))
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    if (stop)
        return store.deleteRecords({ 0 }) ? 3 : 1;
    if (argc > 2 && std::strcmp(argv[2], "--measure") == 0) {
        QElapsedTimer timer;
        timer.start();
        const bool first = store.deleteRecords({ 0 });
        const qint64 firstUs = timer.nsecsElapsed() / 1000;
        timer.restart();
        const bool second = store.deleteRecords({ 0 });
        const qint64 secondUs = timer.nsecsElapsed() / 1000;
        std::printf("measured %lld %lld\n", static_cast<long long>(firstUs),
                    static_cast<long long>(secondUs));
        return first && second ? 0 : 1;
    }
    while (store.deleteRecords({ 0 })) { }
    return 1;
}
