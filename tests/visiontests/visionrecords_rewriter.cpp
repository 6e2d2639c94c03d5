// Deletes the first record of a vision-test result file, one rewrite at a time, as the history
// pages delete:
//   visionrecords_rewriter cvt|acuity|mars PATH                 until the file is empty or the
//                                                                program is killed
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

namespace {

template<typename Store> int rewrite(const QString &path, const char *mode)
{
    if (mode && std::strcmp(mode, "--stop-at") == 0)
        return Store::removeRecords({ 0 }, path) ? 3 : 1;
    if (mode && std::strcmp(mode, "--measure") == 0) {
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
    for (;;) {
        if (Store::loadAll(path).isEmpty())
            return 0;
        if (!Store::removeRecords({ 0 }, path))
            return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const char *mode = argc > 3 ? argv[3] : nullptr;
    if (mode && std::strcmp(mode, "--stop-at") == 0 && !(argc > 4 && filesteps::printSteps(argv[4])))
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    if (kind == QLatin1String("cvt"))
        return rewrite<CvtRecordStore>(path, mode);
    if (kind == QLatin1String("acuity"))
        return rewrite<AcuityRecordStore>(path, mode);
    return rewrite<MarsRecordStore>(path, mode);
}
