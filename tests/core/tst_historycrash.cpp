#include "filesteps.h"
#include "historymanager.h"
#include "processend.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

// A history whose lines are already in the order the store writes them, newest first, so that
// every complete state is a tail of the original file.
QByteArray largeHistory(int count)
{
    QByteArray out;
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = count - 1; i >= 0; --i) {
        TestRecord r;
        r.userName = QStringLiteral("Person %1, Jr.").arg(i % 500);
        r.gender = i % 2 ? QStringLiteral("Male") : QStringLiteral("Female");
        r.birthDate = QStringLiteral("2015-%1-%2")
                          .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                          .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        r.testTime = start.addSecs(60LL * i).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        r.rightSphere = QStringLiteral("+1.25");
        r.rightCylinder = QStringLiteral("-0.50");
        r.rightAxis = QStringLiteral("95");
        r.leftSphere = QStringLiteral("+1.00");
        r.leftCylinder = QStringLiteral("-0.75");
        r.leftAxis = QStringLiteral("175");
        r.ipd = QStringLiteral("54");
        r.judgement = i % 3 ? QStringLiteral("Pass") : QStringLiteral("Refer");
        r.videoPath = QStringLiteral("/tmp/camera_%1.avi").arg(i);
        out += r.toLine().toUtf8() + '\n';
    }
    return out;
}

TestRecord newRecord()
{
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
    return r;
}

} // namespace

using filesteps::isCompleteTail;
using filesteps::readFile;
using filesteps::withoutFirstLine;
using filesteps::writeFile;

class TestHistoryCrash : public QObject
{
    Q_OBJECT
private slots:
    void stopAtEachStepOfARewrite_data();
    void stopAtEachStepOfARewrite();
    void killsAtRandomKeepACompleteHistory();
    void savedRecordIsOnTheDisk_data();
    void savedRecordIsOnTheDisk();
    void failedSaveLeavesAnotherWritersRecord_data();
    void failedSaveLeavesAnotherWritersRecord();
};

void TestHistoryCrash::stopAtEachStepOfARewrite_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("stepsSeen");
    QTest::addColumn<bool>("replaced");
    // Each step is seen in this order or the rewrite is not safe: the new history is on the disk
    // before it is renamed over the old one, and the rename before the directory is synced.
    QTest::newRow("after part of the new file") << "written" << QStringList { "written" } << false;
    QTest::newRow("before its sync") << "sync-file" << QStringList { "written", "sync-file" } << false;
    QTest::newRow("before the rename")
        << "rename" << QStringList { "written", "sync-file", "rename" } << false;
    QTest::newRow("before the directory's sync")
        << "sync-directory" << QStringList { "written", "sync-file", "rename", "sync-directory" } << true;
}

void TestHistoryCrash::stopAtEachStepOfARewrite()
{
    QFETCH(QString, step);
    QFETCH(QStringList, stepsSeen);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    // About 1.3 MB: the rewrite writes it in more than one piece.
    const QByteArray original = largeHistory(10000);
    const QByteArray rewritten = withoutFirstLine(original);
    QVERIFY(writeFile(path, original));

    // The rewriter deletes the newest record and kills itself at the step.
    const QString stopped = filesteps::runToStop(QStringLiteral(HISTORY_REWRITER),
                                                 { path, QStringLiteral("--stop-at"), step }, stepsSeen);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));

    // The history is whole, old or new; an unfinished new one lies beside it.
    const QString files = filesteps::checkStoppedFiles(path, temporary, step, replaced, original, rewritten);
    QVERIFY2(files.isEmpty(), qPrintable(files));

    // The next start drops the unfinished file, reads every record, and deletes and saves again.
    const QByteArray now = replaced ? rewritten : original;
    HistoryManager store(path);
    QVERIFY(!QFile::exists(temporary));
    QCOMPARE(store.recordCount(), now.count('\n'));
    QVERIFY(store.deleteRecords({ 0 }));
    QCOMPARE(readFile(path), withoutFirstLine(now));
    QVERIFY(!QFile::exists(temporary));
    const TestRecord record = newRecord();
    QVERIFY(store.saveRecord(record));
    QCOMPARE(readFile(path), withoutFirstLine(now) + record.toLine().toUtf8() + '\n');
    QCOMPARE(store.recordCount(), now.count('\n'));
}

void TestHistoryCrash::killsAtRandomKeepACompleteHistory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray original = largeHistory(10000);
    QVERIFY(writeFile(path, original));

    // How long the first two rewrites take on this machine now, measured on a copy.
    const QString copy = dir.filePath(QStringLiteral("measured.txt"));
    QVERIFY(QFile::copy(path, copy));
    QProcess measure;
    measure.start(QStringLiteral(HISTORY_REWRITER), { copy, QStringLiteral("--measure") });
    QVERIFY(measure.waitForFinished(60000));
    QCOMPARE(measure.exitCode(), 0);
    const QList<QByteArray> measured = measure.readAllStandardOutput().split('\n').value(1).split(' ');
    QCOMPARE(measured.size(), 3);
    const qint64 spanUs = measured[1].toLongLong() + measured[2].toLongLong();
    QVERIFY(spanUs > 0);

    // Kills at random points of those two rewrites, beside the chosen steps above: wherever they
    // land, the history is complete. How many land inside a rewrite depends on the machine's load.
    QRandomGenerator random(20240308);
    const int kills = 30;
    int killedMidRewrite = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess rewriter;
        rewriter.start(QStringLiteral(HISTORY_REWRITER), { path });
        QVERIFY(rewriter.waitForStarted(10000));
        QVERIFY(rewriter.waitForReadyRead(10000));
        QThread::usleep(static_cast<unsigned long>(random.bounded(double(spanUs))));
        QCOMPARE(::kill(pid_t(rewriter.processId()), SIGKILL), 0);
        QVERIFY(rewriter.waitForFinished(10000));
        QCOMPARE(rewriter.exitStatus(), QProcess::CrashExit);
        if (QFile::exists(temporary))
            ++killedMidRewrite;

        const QByteArray now = readFile(path);
        QVERIFY2(isCompleteTail(original, now),
                 qPrintable(QStringLiteral("torn history after kill %1: %2 bytes").arg(i).arg(now.size())));
        // The next start cleans up after the interrupted rewrite and reads every record.
        HistoryManager store(path);
        QVERIFY(!QFile::exists(temporary));
        QCOMPARE(store.recordCount(), now.count('\n'));
    }
    qInfo("two rewrites took %lld us; %d kills, %d of them during a rewrite, history now %d records", spanUs,
          kills, killedMidRewrite, HistoryManager(path).recordCount());
}

void TestHistoryCrash::savedRecordIsOnTheDisk_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("failSync");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QByteArray>("after");

    const QByteArray old
        = "Bo Chen,Male,2019-01-02|2026-03-14 09:00,+0.25,-0.25,10,+0.50,-0.25,170,52,Pass,N/A,N/A,N/A\n";
    const QByteArray line
        = "Ann Lee,Female,2020-05-01|2026-03-15 10:30,+1.25,-0.50,95,+1.00,-0.75,175,54,Pass,N/A,N/A,N/A\n";
    QTest::newRow("new history") << QByteArray() << false << QByteArray("saved=1 synced=1\n") << line;
    QTest::newRow("appended") << old << false << QByteArray("saved=1 synced=1\n") << old + line;
    QTest::newRow("sync fails") << old << true << QByteArray("saved=0 synced=1\n") << old;
}

void TestHistoryCrash::savedRecordIsOnTheDisk()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, failSync);
    QFETCH(QByteArray, printed);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    if (!before.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
    }
    QProcess appender;
    QStringList arguments { path };
    if (failSync)
        arguments << QStringLiteral("--fail-fsync");
    appender.start(QStringLiteral(HISTORY_APPENDER), arguments);
    QVERIFY(appender.waitForFinished(30000));
    QCOMPARE(appender.exitStatus(), QProcess::NormalExit);
    QCOMPARE(appender.readAllStandardOutput(), printed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
}

void TestHistoryCrash::failedSaveLeavesAnotherWritersRecord_data()
{
    QTest::addColumn<bool>("locking");
    QTest::newRow("another store's save") << true;
    QTest::newRow("a writer that takes no lock") << false;
}

void TestHistoryCrash::failedSaveLeavesAnotherWritersRecord()
{
    // A helper process's save has written its record and fails its sync; meanwhile another writer
    // appends a record. The failed save takes back its own line and never the other one.
    QFETCH(bool, locking);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QByteArray old
        = "Bo Chen,Male,2019-01-02|2026-03-14 09:00,+0.25,-0.25,10,+0.50,-0.25,170,52,Pass,N/A,N/A,N/A\n";
    const QByteArray helperLine
        = "Ann Lee,Female,2020-05-01|2026-03-15 10:30,+1.25,-0.50,95,+1.00,-0.75,175,54,Pass,N/A,N/A,N/A\n";
    QVERIFY(writeFile(path, old));

    QProcess appender;
    appender.start(QStringLiteral(HISTORY_APPENDER),
                   { path, QStringLiteral("--fail-fsync"), QStringLiteral("--hold") });
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            appender.waitForReadyRead(100);
            output += appender.readAllStandardOutput();
            return output.contains("holding\n") || appender.state() == QProcess::NotRunning;
        },
        30000));
    QCOMPARE(output, QByteArray("holding\n"));

    TestRecord dan = newRecord();
    dan.userName = QStringLiteral("Dan");
    dan.testTime = QStringLiteral("2026-03-16 08:00");
    const QByteArray danLine = dan.toLine().toUtf8() + '\n';
    std::unique_ptr<QThread> saver;
    std::atomic<bool> saved { false };
    static std::atomic<bool> waitedForTheLock;
    waitedForTheLock = false;
    static QSemaphore *waitingOrSaved = nullptr;
    QSemaphore signal;
    waitingOrSaved = &signal;
    platform::setFileStepObserver([](platform::FileStep step, const QString &, qint64) {
        if (step == platform::FileStep::LockBusy) {
            waitedForTheLock = true;
            waitingOrSaved->release();
        }
    });
    const auto cleanUp = qScopeGuard([&] {
        endProcess(appender, 0);
        if (saver)
            saver->wait(60000);
        platform::setFileStepObserver(nullptr);
    });
    HistoryManager other(path);
    if (locking) {
        saver.reset(QThread::create([&] {
            saved = other.saveRecord(dan);
            signal.release();
        }));
        saver->start();
        // The save either waits for the helper's lock or is done.
        QVERIFY(signal.tryAcquire(1, 30000));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(danLine), qint64(danLine.size()));
        saved = true;
    }
    appender.write("\n");
    QVERIFY(appender.waitForFinished(30000));
    QCOMPARE(appender.readAllStandardOutput(), QByteArray("saved=0 synced=1\n"));
    if (saver)
        QVERIFY(saver->wait(30000));
    QVERIFY(saved);

    const QByteArray now = readFile(path);
    QVERIFY2(now.startsWith(old) && now.contains(danLine), now.constData());
    if (locking) {
        // After the failed save, which took back its line, came the other save.
        QCOMPARE(now, old + danLine);
        QVERIFY(waitedForTheLock);
    } else {
        // The failed save's line stays whole rather than cutting the other writer's record.
        QCOMPARE(now, old + helperLine + danLine);
    }
}

QTEST_GUILESS_MAIN(TestHistoryCrash)
#include "tst_historycrash.moc"
