// Deletes the first record of a vision-test result file again and again (one rewrite each time, as
// the history pages delete)
// until the file is empty or the program is killed:
//   visionrecords_rewriter cvt|acuity|mars PATH [--die-at-rename]
// It prints "rewrite" the moment each rewrite opens its temporary file, and "renamed" with the
// microseconds since then once the file is replaced. The crash test kills it at points spread over a
// rewrite; with --die-at-rename it kills itself the moment the first rewrite is about to replace
// the file.
#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {
bool dieAtRename = false;
timespec tempOpened {};

long long microsecondsSince(const timespec &start)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000000LL + (now.tv_nsec - start.tv_nsec) / 1000;
}

template<typename Store> int deleteUntilEmpty(const QString &path)
{
    for (;;) {
        const auto records = Store::loadAll(path);
        if (records.isEmpty())
            return 0;
        if (!Store::removeRecords({ 0 }, path))
            return 1;
    }
}

} // namespace

// Stands in for the C library's rename() in this program, the stores' included.
extern "C" int rename(const char *from, const char *to) noexcept
{
    if (dieAtRename)
        ::kill(::getpid(), SIGKILL);
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    std::printf("renamed %lld\n", microsecondsSince(tempOpened));
    std::fflush(stdout);
    return result;
}

namespace {
using Open = int (*)(const char *, int, ...);

int openAnnounced(Open real, const char *path, int flags, va_list args)
{
    const unsigned mode = va_arg(args, unsigned);
    const size_t length = std::strlen(path);
    if (length > 4 && std::strcmp(path + length - 4, ".tmp") == 0) {
        clock_gettime(CLOCK_MONOTONIC, &tempOpened);
        std::puts("rewrite");
        std::fflush(stdout);
    }
    return real(path, flags, mode);
}
} // namespace

// Stand in for open() to announce the rewrites.
extern "C" int open(const char *path, int flags, ...)
{
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    const int fd = openAnnounced(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    va_list args;
    va_start(args, flags);
    const int fd = openAnnounced(real, path, flags, args);
    va_end(args);
    return fd;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    dieAtRename = argc > 3 && std::strcmp(argv[3], "--die-at-rename") == 0;
    std::puts("ready");
    std::fflush(stdout);
    if (kind == QLatin1String("cvt"))
        return deleteUntilEmpty<CvtRecordStore>(path);
    if (kind == QLatin1String("acuity"))
        return deleteUntilEmpty<AcuityRecordStore>(path);
    return deleteUntilEmpty<MarsRecordStore>(path);
}
