// Appends one record to a vision-test result file and prints
// "saved=<0|1> file=<n> directory=<m>": n counts the fsync() calls on that file and m those on its
// directory made while the append ran.
//   visionrecords_appender cvt|acuity|mars PATH [--fail-fsync] [--hold]
// With --fail-fsync every fsync() fails with EIO. With --hold the first fsync() of the file prints
// "holding" and waits for a line on the standard input before it goes on: the record is written
// then, and the append holds the file's lock.
#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
QByteArray watchedFile;
QByteArray watchedDirectory;
int fileSyncs = 0;
int directorySyncs = 0;
bool failSync = false;
bool hold = false;

QByteArray pathOf(int fd)
{
    char link[4096];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

EyeTestRecord eyeRecord()
{
    EyeTestRecord r;
    r.testTime = QStringLiteral("2026-03-15 10:30");
    r.name = QStringLiteral("Ann Lee");
    r.gender = QStringLiteral("Female");
    r.birthDate = QStringLiteral("2020-05-01");
    r.right = { 0, 0.8, 4.9, false };
    r.left = { 1, 0.6, 4.8, false };
    return r;
}

template<typename Record> bool appendEye(const QString &path)
{
    Record r;
    static_cast<EyeTestRecord &>(r) = eyeRecord();
    return EyeTestRecordStore<Record>::append(r, path);
}
} // namespace

// Stands in for the C library's fsync() in this program, the stores' included.
extern "C" int fsync(int fd)
{
    const QByteArray path = pathOf(fd);
    if (!watchedFile.isEmpty() && path == watchedFile) {
        ++fileSyncs;
        if (hold) {
            hold = false;
            static const char holding[] = "holding\n";
            if (::write(STDOUT_FILENO, holding, sizeof holding - 1) < 0)
                return -1;
            for (char c = 0; ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n';) { }
        }
    }
    if (!watchedDirectory.isEmpty() && path == watchedDirectory)
        ++directorySyncs;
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
    if (argc < 3)
        return 2;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        failSync = failSync || std::strcmp(argv[i], "--fail-fsync") == 0;
        hold = hold || std::strcmp(argv[i], "--hold") == 0;
    }
    const QFileInfo info(path);
    watchedFile = QFile::encodeName(info.absoluteFilePath());
    watchedDirectory = QFile::encodeName(info.absolutePath());
    bool saved = false;
    if (kind == QLatin1String("cvt")) {
        CvtRecord r;
        r.name = QStringLiteral("Ann Lee");
        r.gender = QStringLiteral("Female");
        r.birthDate = QStringLiteral("2020-05-01");
        r.testTime = QStringLiteral("2026-03-15 10:30");
        r.conclusion = QStringLiteral("Normal Color Vision");
        r.total = 3;
        r.correct = 3;
        saved = CvtRecordStore::append(r, path);
    } else if (kind == QLatin1String("acuity")) {
        saved = appendEye<AcuityRecord>(path);
    } else {
        saved = appendEye<MarsRecord>(path);
    }
    watchedFile.clear();
    watchedDirectory.clear();
    std::printf("saved=%d file=%d directory=%d\n", saved ? 1 : 0, fileSyncs, directorySyncs);
    return 0;
}
