#include "cvtrecordstore.h"
#include "eyetestrecordstore.h"
#include "filesteps.h"
#include "processend.h"
#include "recordfiles.h"
#include "visionrecordqueries.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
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

// Deletes the first record of the file as the history pages delete.
bool removeFirst(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("cvt"))
        return CvtRecordStore::removeRecords({ 0 }, path);
    if (kind == QLatin1String("acuity"))
        return AcuityRecordStore::removeRecords({ 0 }, path);
    return MarsRecordStore::removeRecords({ 0 }, path);
}

// Appends the record of the line as the test dialogs do.
bool appendLine(const QString &kind, const QString &path, const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (kind == QLatin1String("cvt")) {
        CvtRecord r;
        return CvtRecord::fromLine(text, &r) && CvtRecordStore::append(r, path);
    }
    if (kind == QLatin1String("acuity")) {
        AcuityRecord r;
        return AcuityRecord::fromLine(text, &r) && AcuityRecordStore::append(r, path);
    }
    MarsRecord r;
    return MarsRecord::fromLine(text, &r) && MarsRecordStore::append(r, path);
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "cvt", "acuity", "mars" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

} // namespace

using filesteps::isCompleteTail;
using filesteps::readFile;
using filesteps::withoutFirstLine;
using filesteps::writeFile;

class TestVisionRecordCrash : public QObject
{
    Q_OBJECT
private slots:
    void stopAtEachStepOfARewrite_data();
    void stopAtEachStepOfARewrite();
    void killsAtRandomKeepACompleteFile_data() { addKinds(); }
    void killsAtRandomKeepACompleteFile();
    void savedResultIsOnTheDisk_data();
    void savedResultIsOnTheDisk();
    void failedAppendLeavesAnotherWritersResult_data();
    void failedAppendLeavesAnotherWritersResult();
};

void TestVisionRecordCrash::stopAtEachStepOfARewrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("stepsSeen");
    QTest::addColumn<bool>("replaced");
    // Each step is seen in this order or the rewrite is not safe: the new file is on the disk
    // before it is renamed over the old one, and the rename before the directory is synced.
    const QStringList all { "written", "sync-file", "rename", "sync-directory" };
    for (const char *kind : { "cvt", "acuity", "mars" }) {
        QTest::addRow("%s, after part of the new file", kind)
            << kind << all[0] << QStringList(all.mid(0, 1)) << false;
        QTest::addRow("%s, before its sync", kind) << kind << all[1] << QStringList(all.mid(0, 2)) << false;
        QTest::addRow("%s, before the rename", kind) << kind << all[2] << QStringList(all.mid(0, 3)) << false;
        QTest::addRow("%s, before the directory's sync", kind) << kind << all[3] << all << true;
    }
}

void TestVisionRecordCrash::stopAtEachStepOfARewrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(QStringList, stepsSeen);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    // Some 200 KB: the rewrite writes it in more than one piece.
    const QByteArray original = resultFile(kind, 2000);
    const QByteArray rewritten = withoutFirstLine(original);
    QVERIFY(writeFile(path, original));

    // The rewriter deletes the first record and kills itself at the step.
    const QString stopped = filesteps::runToStop(
        QStringLiteral(VISIONRECORDS_REWRITER), { kind, path, QStringLiteral("--stop-at"), step }, stepsSeen);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));

    // The file is whole, old or new; an unfinished new one lies beside it.
    const QString files = filesteps::checkStoppedFiles(path, temporary, step, replaced, original, rewritten);
    QVERIFY2(files.isEmpty(), qPrintable(files));

    // Next: the store reads every record and takes no notice of an unfinished file; a delete
    // replaces it, and an append adds to the complete file.
    const QByteArray now = replaced ? rewritten : original;
    QCOMPARE(loadedCount(kind, path), now.count('\n'));
    QVERIFY(removeFirst(kind, path));
    const QByteArray afterDelete = withoutFirstLine(now);
    QCOMPARE(readFile(path), afterDelete);
    QVERIFY(!QFile::exists(temporary));
    const QByteArray added = resultFile(kind, 1);
    QVERIFY(appendLine(kind, path, added));
    QCOMPARE(readFile(path), afterDelete + added);
    QCOMPARE(loadedCount(kind, path), now.count('\n'));
}

void TestVisionRecordCrash::killsAtRandomKeepACompleteFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray original = resultFile(kind, 10000);

    // How long the first two rewrites take on this machine now, measured on a copy.
    const QString copy = dir.filePath(QStringLiteral("measured.txt"));
    QVERIFY(writeFile(copy, original));
    QProcess measure;
    measure.start(QStringLiteral(VISIONRECORDS_REWRITER), { kind, copy, QStringLiteral("--measure") });
    QVERIFY(measure.waitForFinished(60000));
    QCOMPARE(measure.exitCode(), 0);
    const QList<QByteArray> measured = measure.readAllStandardOutput().split('\n').value(1).split(' ');
    QCOMPARE(measured.size(), 3);
    const qint64 spanUs = measured[1].toLongLong() + measured[2].toLongLong();
    QVERIFY(spanUs > 0);
    QVERIFY(writeFile(path, original));

    // Kills at random points of those two rewrites, beside the chosen steps above: wherever they
    // land, the file is complete. How many land inside a rewrite depends on the machine's load.
    // Each kill ends a child process that the rewriter forks to delete records.
    QProcess rewriter;
    rewriter.start(QStringLiteral(VISIONRECORDS_REWRITER), { kind, path, QStringLiteral("--children") });
    pid_t child = 0; // until its end is seen; not reaped before the next one starts
    const auto end = qScopeGuard([&] {
        if (child > 0)
            ::kill(child, SIGKILL);
        endProcess(rewriter, 0);
    });
    const auto readLine = [&rewriter] {
        while (!rewriter.canReadLine())
            if (!rewriter.waitForReadyRead(30000))
                return QByteArray();
        return rewriter.readLine();
    };
    QCOMPARE(readLine(), QByteArray("ready\n"));
    QRandomGenerator random(20240309);
    const int kills = 30;
    int killedMidRewrite = 0;
    QByteArray counted;
    for (int i = 0; i < kills; ++i) {
        rewriter.write("\n");
        const QByteArray started = readLine();
        QVERIFY2(started.startsWith("started "), started.constData());
        child = pid_t(started.mid(8).trimmed().toInt());
        QVERIFY(child > 0);
        QThread::usleep(static_cast<unsigned long>(random.bounded(double(spanUs))));
        QCOMPARE(::kill(child, SIGKILL), 0);
        QCOMPARE(readLine(), QByteArray("killed 9\n"));
        child = 0;
        if (QFile::exists(temporary))
            ++killedMidRewrite;

        const QByteArray now = readFile(path);
        QVERIFY2(isCompleteTail(original, now),
                 qPrintable(QStringLiteral("torn file after kill %1: %2 bytes").arg(i).arg(now.size())));
        // The store reads every record of each file a kill leaves (not again the same file).
        if (now != counted) {
            QCOMPARE(loadedCount(kind, path), now.count('\n'));
            counted = now;
        }
    }
    rewriter.closeWriteChannel();
    QVERIFY(rewriter.waitForFinished(30000));
    QCOMPARE(rewriter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(rewriter.exitCode(), 0);
    qInfo("%s: two rewrites took %lld us; %d kills, %d of them during a rewrite, %d records left",
          qPrintable(kind), spanUs, kills, killedMidRewrite, loadedCount(kind, path));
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

void TestVisionRecordCrash::failedAppendLeavesAnotherWritersResult_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("locking");
    for (const char *kind : { "cvt", "acuity" }) {
        QTest::addRow("%s, another append of this program", kind) << kind << true;
        QTest::addRow("%s, a writer that takes no lock", kind) << kind << false;
    }
}

void TestVisionRecordCrash::failedAppendLeavesAnotherWritersResult()
{
    // A helper process's append has written its line and fails its sync; meanwhile another writer
    // appends a line. The failed append takes back its own line and never the other one.
    QFETCH(QString, kind);
    QFETCH(bool, locking);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral("_result.txt"));
    const QByteArray before = resultFile(kind, 2);
    QVERIFY(writeFile(path, before));
    const QByteArray other = resultFile(kind, 3).mid(before.size()); // a third record

    QProcess appender;
    appender.start(QStringLiteral(VISIONRECORDS_APPENDER),
                   { kind, path, QStringLiteral("--fail-fsync"), QStringLiteral("--hold") });
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            appender.waitForReadyRead(100);
            output += appender.readAllStandardOutput();
            return output.contains("holding\n") || appender.state() == QProcess::NotRunning;
        },
        30000));
    QCOMPARE(output, QByteArray("holding\n"));
    const QByteArray helperLine = readFile(path).mid(before.size());
    QVERIFY(!helperLine.isEmpty());

    std::unique_ptr<QThread> writer;
    std::atomic<bool> written { false };
    static std::atomic<bool> waited;
    waited = false;
    static QSemaphore *waitingOrDone = nullptr;
    QSemaphore signal;
    waitingOrDone = &signal;
    platform::setFileStepObserver([](platform::FileStep step, const QString &, qint64) {
        if (step == platform::FileStep::LockBusy) {
            waited = true;
            waitingOrDone->release();
        }
    });
    const auto cleanUp = qScopeGuard([&] {
        endProcess(appender, 0);
        if (writer)
            writer->wait(60000);
        platform::setFileStepObserver(nullptr);
    });
    if (locking) {
        // The line through the program's own append (the helper's record file functions).
        writer.reset(QThread::create([&] {
            QString error;
            written = appendRecordLine(path, QString::fromUtf8(other.chopped(1)), &error);
            signal.release();
        }));
        writer->start();
        // The append either waits for the helper's lock or is done.
        QVERIFY(signal.tryAcquire(1, 30000));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(other), qint64(other.size()));
        written = true;
    }
    appender.write("\n");
    QVERIFY(appender.waitForFinished(30000));
    QCOMPARE(appender.readAllStandardOutput(), QByteArray("saved=0 file=1 directory=0\n"));
    if (writer)
        QVERIFY(writer->wait(30000));
    QVERIFY(written);

    const QByteArray now = readFile(path);
    QVERIFY2(now.startsWith(before) && now.contains(other), now.constData());
    if (locking) {
        QCOMPARE(now, before + other);
        QVERIFY(waited);
    } else {
        // The failed append's line stays whole rather than cutting the other writer's line.
        QCOMPARE(now, before + helperLine + other);
    }
}

QTEST_GUILESS_MAIN(TestVisionRecordCrash)
#include "tst_visionrecordcrash.moc"
