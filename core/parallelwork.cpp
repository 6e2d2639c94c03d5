#include "parallelwork.h"

#include <QCoreApplication>
#include <QThread>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int backgroundNice = 10;

bool keepBehindTheGui()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication") && QThread::currentThread() != app->thread();
}

} // namespace

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

void runInParallel(int count, const std::function<void(int)> &work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    const bool behind = keepBehindTheGui();
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        threads.emplace_back([&work, k, behind] {
            // A thread of its own, so that its priority need not be given back.
            if (behind)
                ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), backgroundNice);
            work(k);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

void adviseLargePages(void *data, long long size)
{
    constexpr quintptr large = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data) + large - 1) & ~(large - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(large - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}
