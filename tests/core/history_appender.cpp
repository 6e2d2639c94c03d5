// Saves one record to the history given on the command line and prints "saved=<0|1> synced=<n>":
// n counts the fsync() calls on that history made while saveRecord ran. With --fail-fsync every
// fsync() fails with EIO. With --hold the first fsync() of the history prints "holding" and waits
// for a line on the standard input before it goes on: the record is written then, and the save
// holds the history's lock.
#include "historymanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
QByteArray watched;
int syncs = 0;
bool failSync = false;
bool hold = false;

QByteArray pathOf(int fd)
{
    char link[4096];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}
} // namespace

// Stands in for the C library's fsync() in this program, the store's included.
extern "C" int fsync(int fd)
{
    if (!watched.isEmpty() && pathOf(fd) == watched) {
        ++syncs;
        if (hold) {
            hold = false;
            static const char holding[] = "holding\n";
            if (::write(STDOUT_FILENO, holding, sizeof holding - 1) < 0)
                return -1;
            for (char c = 0; ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n';) { }
        }
    }
    if (failSync) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString path = QString::fromLocal8Bit(argv[1]);
    HistoryManager store(path);
    TestRecord r;
    r.userName = QStringLiteral("Ann Lee");
    r.gender = QStringLiteral("Female");
    r.birthDate = QStringLiteral("2020-05-01");
    r.testTime = QStringLiteral("2026-03-15 10:30");
    r.rightSphere = QStringLiteral("+1.25");
    r.rightCylinder = QStringLiteral("-0.50");
    r.rightAxis = QStringLiteral("95");
    r.leftSphere = QStringLiteral("+1.00");
    r.leftCylinder = QStringLiteral("-0.75");
    r.leftAxis = QStringLiteral("175");
    r.ipd = QStringLiteral("54");
    r.judgement = QStringLiteral("Pass");
    for (int i = 2; i < argc; ++i) {
        failSync = failSync || std::strcmp(argv[i], "--fail-fsync") == 0;
        hold = hold || std::strcmp(argv[i], "--hold") == 0;
    }
    watched = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const bool saved = store.saveRecord(r);
    watched.clear();
    std::printf("saved=%d synced=%d\n", saved ? 1 : 0, syncs);
    return 0;
}
