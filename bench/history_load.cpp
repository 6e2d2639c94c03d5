// The child of history_bench: one history store's first load in a fresh process, as the
// application pays it on its first history page (the file read, parsed and sorted, and the people
// grouped). Prints "records=<n> people=<n> load_ms=<ms> base_kb=<kB> peak_kb=<kB>": the resident
// memory before the load and the peak of the process.
//   history_load RESULT_FILE
#include "historymanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in kB.
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const long baseKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    HistoryManager store(QString::fromLocal8Bit(argv[1]));
    const HistoryRows people = store.uniqueUserRows();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    std::printf("records=%d people=%d load_ms=%.1f base_kb=%ld peak_kb=%ld\n", store.index().size(),
                people.size(), loadMs, baseKb, statusKb("VmHWM:"));
    return 0;
}
