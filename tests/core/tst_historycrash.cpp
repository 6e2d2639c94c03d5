#include "historymanager.h"

#include <QtTest>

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

} // namespace

class TestHistoryCrash : public QObject
{
    Q_OBJECT
private slots:
    void killAtTheRenameKeepsTheOldHistory();
    void killDuringRewriteKeepsACompleteHistory();
    void savedRecordIsOnTheDisk_data();
    void savedRecordIsOnTheDisk();
};

void TestHistoryCrash::killAtTheRenameKeepsTheOldHistory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray original = largeHistory(2000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }
    QProcess rewriter;
    rewriter.start(QStringLiteral(HISTORY_REWRITER), { path, QStringLiteral("--die-at-rename") });
    QVERIFY(rewriter.waitForFinished(30000));
    QCOMPARE(rewriter.exitStatus(), QProcess::CrashExit);

    // Killed with the new history written in full beside the old one: the old one is untouched.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    QFile written(temporary);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), original.mid(original.indexOf('\n') + 1));
    written.close();

    HistoryManager store(path);
    QVERIFY(!QFile::exists(temporary));
    QCOMPARE(store.recordCount(), 2000);
}

void TestHistoryCrash::killDuringRewriteKeepsACompleteHistory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    const QString temporary = path + QStringLiteral(".tmp");
    // About 1.3 MB: the rewrite writes it in more than one chunk.
    const QByteArray original = largeHistory(10000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }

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
    qInfo("two rewrites took %lld us", spanUs);

    // Kill points spread over those two rewrites: at least 30 kills, and at least 20 of them
    // inside a rewrite, or the test proves nothing.
    QRandomGenerator random(20240308);
    const int minimumKills = 30;
    const int minimumMidRewrite = 20;
    int kills = 0;
    int killedMidRewrite = 0;
    QElapsedTimer budget;
    budget.start();
    while ((kills < minimumKills || killedMidRewrite < minimumMidRewrite) && kills < 500
           && budget.elapsed() < 90000) {
        const int i = kills++;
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

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly),
                 qPrintable(QStringLiteral("no history after kill %1").arg(i)));
        const QByteArray now = file.readAll();
        file.close();
        // Complete means: a tail of the original that starts at a line.
        QVERIFY2(
            !now.isEmpty() && original.endsWith(now)
                && (now.size() == original.size() || original.at(original.size() - now.size() - 1) == '\n'),
            qPrintable(QStringLiteral("torn history after kill %1: %2 bytes").arg(i).arg(now.size())));

        // The next start cleans up after the interrupted rewrite and reads every record.
        HistoryManager store(path);
        QVERIFY(!QFile::exists(temporary));
        QCOMPARE(store.recordCount(), now.count('\n'));
    }
    qInfo("%d kills, %d of them during a rewrite, history now %d records", kills, killedMidRewrite,
          HistoryManager(path).recordCount());
    QVERIFY2(killedMidRewrite >= minimumMidRewrite, qPrintable(QString::number(killedMidRewrite)));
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

QTEST_GUILESS_MAIN(TestHistoryCrash)
#include "tst_historycrash.moc"
