#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"
#include "visionrecordqueries.h"

#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

// count records of the kind; the first line is the one the rewriter deletes first, so every
// complete state of the file is a tail of this one.
QByteArray resultFile(const QString &kind, int count)
{
    QByteArray out;
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Person %1, \\n|%2").arg(i).arg(i % 7);
        const QString time = start.addSecs(60LL * i).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        QString line;
        if (kind == QLatin1String("cvt")) {
            CvtRecord r;
            r.name = name;
            r.gender = QStringLiteral("Male");
            r.birthDate = QStringLiteral("2017-03-04");
            r.testTime = time;
            r.conclusion = QStringLiteral("Color Vision Deficiency");
            r.total = 12;
            r.correct = 8;
            r.wrong = 4;
            r.wrongIds = QStringLiteral("2 5 9 11");
            line = CvtRecord::toLine(r);
        } else {
            AcuityRecord r;
            r.testTime = time;
            r.name = name;
            r.gender = QStringLiteral("Female");
            r.birthDate = QStringLiteral("2016-05-06");
            r.right = { 0, 0.8, 4.9, false };
            r.left = { 1, 0.6, 4.8, false };
            if (kind == QLatin1String("acuity")) {
                line = r.toLine();
            } else {
                MarsRecord m;
                static_cast<EyeTestRecord &>(m) = r;
                line = m.toLine();
            }
        }
        out += line.toUtf8() + '\n';
    }
    return out;
}

int loadedCount(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("cvt"))
        return CvtRecordStore::count(path);
    if (kind == QLatin1String("acuity"))
        return AcuityRecordStore::loadAll(path).size();
    return MarsRecordStore::loadAll(path).size();
}

// How long the rewriter's temporary file lives in one rewrite (from its opening to the rename), in
// microseconds, as the rewriter itself measures it over a few rewrites.
qint64 rewriteWindowUs(const QString &kind, const QString &path)
{
    QProcess rewriter;
    rewriter.start(QStringLiteral(VISIONRECORDS_REWRITER), { kind, path });
    QList<qint64> windows;
    QByteArray output;
    while (windows.size() < 5 && rewriter.waitForReadyRead(10000)) {
        output += rewriter.readAll();
        int end;
        while ((end = output.indexOf('\n')) >= 0) {
            const QByteArray line = output.left(end);
            output.remove(0, end + 1);
            if (line.startsWith("renamed "))
                windows << line.mid(8).toLongLong();
        }
    }
    rewriter.kill();
    rewriter.waitForFinished(10000);
    if (windows.isEmpty())
        return -1;
    std::sort(windows.begin(), windows.end());
    return windows.at(windows.size() / 2);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "cvt", "acuity", "mars" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

} // namespace

class TestVisionRecordCrash : public QObject
{
    Q_OBJECT
private slots:
    void killAtTheRenameKeepsTheOldFile_data() { addKinds(); }
    void killAtTheRenameKeepsTheOldFile();
    void killDuringRewriteKeepsACompleteFile_data() { addKinds(); }
    void killDuringRewriteKeepsACompleteFile();
    void savedResultIsOnTheDisk_data();
    void savedResultIsOnTheDisk();
};

void TestVisionRecordCrash::killAtTheRenameKeepsTheOldFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QByteArray original = resultFile(kind, 500);
    QVERIFY(writeFile(path, original));
    QProcess rewriter;
    rewriter.start(QStringLiteral(VISIONRECORDS_REWRITER), { kind, path, QStringLiteral("--die-at-rename") });
    QVERIFY(rewriter.waitForFinished(30000));
    QCOMPARE(rewriter.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(path), original);
    QCOMPARE(readFile(path + QStringLiteral(".tmp")), original.mid(original.indexOf('\n') + 1));
    QCOMPARE(loadedCount(kind, path), 500);
}

void TestVisionRecordCrash::killDuringRewriteKeepsACompleteFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray original = resultFile(kind, 10000);

    // How long a rewrite keeps its temporary file here, so that the kills can be spread over it.
    QVERIFY(writeFile(path, original));
    const qint64 rewriteUs = rewriteWindowUs(kind, path);
    QVERIFY(rewriteUs >= 0);
    QVERIFY(writeFile(path, original));

    const int minimumKills = 30;
    const int minimumMidRewrite = 20;
    int kills = 0;
    int killedMidRewrite = 0;
    QElapsedTimer budget;
    budget.start();
    while ((kills < minimumKills || killedMidRewrite < minimumMidRewrite) && kills < 300
           && budget.elapsed() < 60000) {
        const int i = kills++;
        QProcess rewriter;
        rewriter.start(QStringLiteral(VISIONRECORDS_REWRITER), { kind, path });
        QVERIFY(rewriter.waitForStarted(10000));
        QVERIFY(rewriter.waitForReadyRead(10000));
        while (!rewriter.readAll().contains("rewrite"))
            QVERIFY(rewriter.waitForReadyRead(10000));
        // Kill points walk evenly from the opening of the temporary file to its measured rename.
        QThread::usleep(static_cast<unsigned long>(rewriteUs * (i % 25) / 25));
        QCOMPARE(::kill(pid_t(rewriter.processId()), SIGKILL), 0);
        QVERIFY(rewriter.waitForFinished(10000));
        QCOMPARE(rewriter.exitStatus(), QProcess::CrashExit);
        if (QFile::exists(temporary))
            ++killedMidRewrite;

        const QByteArray now = readFile(path);
        QVERIFY2(
            !now.isEmpty() && original.endsWith(now)
                && (now.size() == original.size() || original.at(original.size() - now.size() - 1) == '\n'),
            qPrintable(QStringLiteral("torn file after kill %1: %2 bytes").arg(i).arg(now.size())));
        QCOMPARE(loadedCount(kind, path), now.count('\n'));
    }
    qInfo("%s: one rewrite %lld us, %d kills, %d of them during a rewrite, %d records left", qPrintable(kind),
          rewriteUs, kills, killedMidRewrite, loadedCount(kind, path));
    QVERIFY2(killedMidRewrite >= minimumMidRewrite, qPrintable(QString::number(killedMidRewrite)));
}

void TestVisionRecordCrash::savedResultIsOnTheDisk_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("failSync");
    QTest::addColumn<QByteArray>("printed");
    for (const char *kind : { "cvt", "acuity", "mars" }) {
        // The first line of a new file also syncs the directory that now names the file.
        QTest::addRow("%s, new file", kind)
            << kind << false << false << QByteArray("saved=1 file=1 directory=1\n");
        QTest::addRow("%s, appended", kind)
            << kind << true << false << QByteArray("saved=1 file=1 directory=0\n");
        QTest::addRow("%s, sync fails", kind)
            << kind << true << true << QByteArray("saved=0 file=1 directory=0\n");
    }
}

void TestVisionRecordCrash::savedResultIsOnTheDisk()
{
    QFETCH(QString, kind);
    QFETCH(bool, existing);
    QFETCH(bool, failSync);
    QFETCH(QByteArray, printed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QByteArray before = existing ? resultFile(kind, 3) : QByteArray();
    if (existing)
        QVERIFY(writeFile(path, before));
    QProcess appender;
    QStringList arguments { kind, path };
    if (failSync)
        arguments << QStringLiteral("--fail-fsync");
    appender.start(QStringLiteral(VISIONRECORDS_APPENDER), arguments);
    QVERIFY(appender.waitForFinished(30000));
    QCOMPARE(appender.exitStatus(), QProcess::NormalExit);
    QCOMPARE(appender.readAllStandardOutput(), printed);
    // A result that could not be synced is not reported saved, and leaves no part of its line.
    if (failSync)
        QCOMPARE(readFile(path), before);
    else
        QCOMPARE(loadedCount(kind, path), existing ? 4 : 1);
}

QTEST_GUILESS_MAIN(TestVisionRecordCrash)
#include "tst_visionrecordcrash.moc"
