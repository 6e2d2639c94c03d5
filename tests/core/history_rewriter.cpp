// Rewrites the history given on the command line again and again (one record fewer each time)
// until it is killed. The crash test kills it at random points; with --die-at-rename it kills
// itself the moment the first rewrite is about to replace the file. With --measure it rewrites
// twice, prints "measured <first> <second>" (microseconds each) and ends.
#include "historymanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
bool dieAtRename = false;
}

// Stands in for the C library's rename() in this program, the store's included.
extern "C" int rename(const char *from, const char *to) noexcept
{
    if (dieAtRename)
        ::kill(::getpid(), SIGKILL);
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    HistoryManager store(QString::fromLocal8Bit(argv[1]));
    dieAtRename = argc > 2 && std::strcmp(argv[2], "--die-at-rename") == 0;
    std::puts("ready");
    std::fflush(stdout);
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
