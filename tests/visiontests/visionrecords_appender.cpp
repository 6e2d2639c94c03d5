// Appends one record to a vision-test result file and prints
// "saved=<0|1> file=<n> directory=<m>": n counts the fsync() calls on that file and m those on its
// directory made while the append ran.
//   visionrecords_appender cvt|acuity|mars PATH [--fail-fsync]
// With --fail-fsync every fsync() fails with EIO.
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
    if (!watchedFile.isEmpty() && path == watchedFile)
        ++fileSyncs;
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
    failSync = argc > 3 && std::strcmp(argv[3], "--fail-fsync") == 0;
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
