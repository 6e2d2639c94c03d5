// Every process a test starts ends with the test, however the test ends (tests/support/testguard).
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

bool isGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class TestTestGuard : public QObject
{
    Q_OBJECT
private slots:
    void peersEndWithTheTest_data();
    void peersEndWithTheTest();
};

void TestTestGuard::peersEndWithTheTest_data()
{
    // mode: how the helper ends by itself; then: what is done to it from outside; leftovers: the
    // guard had to end the peers (and names them).
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("leftovers");
    QTest::newRow("the test aborts") << "abort"
                                     << "" << true << 0 << true;
    QTest::newRow("the test crashes") << "crash"
                                      << "" << true << 0 << true;
    QTest::newRow("the test fails without stopping them") << "exit"
                                                          << "" << false << 3 << true;
    // A test that passes but leaves its peers running fails.
    QTest::newRow("the test passes without stopping them") << "pass"
                                                           << "" << false << 1 << true;
    // Killed by the test just before it ended, still dying when the guard looks: no leftovers.
    QTest::newRow("the test kills them and passes") << "end"
                                                    << "" << false << 0 << false;
    // A helper that ends by itself once the test's end has closed its input is not left running.
    QTest::newRow("the test leaves a helper that ends by itself") << "linger"
                                                                  << "" << false << 0 << false;
    QTest::newRow("the test is killed") << "wait"
                                        << "kill the test" << true << 0 << true;
    QTest::newRow("the guard is told to stop") << "wait"
                                               << "stop the guard" << true << 0 << true;
}

void TestTestGuard::peersEndWithTheTest()
{
    QFETCH(QString, mode);
    QFETCH(QString, then);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    QFETCH(bool, leftovers);
    // The helper and its peers are killed: their temporary directories are left, inside this one.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    QProcess guard;
    // The peers meant to be left need not be given the guard's usual time to end by themselves.
    if (leftovers)
        env.insert(QStringLiteral("TESTGUARD_GRACE_MS"), QStringLiteral("200"));
    guard.setProcessEnvironment(env);
    guard.start(QStringLiteral(TESTGUARD), { QStringLiteral(GUARDED_PEERS), mode });
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            output += guard.readAllStandardOutput();
            return output.contains("started\n") || guard.state() == QProcess::NotRunning;
        },
        120000));
    QVERIFY2(output.contains("started\n"), (output + guard.readAllStandardError()).constData());

    QMap<QString, qint64> peers;
    qint64 helper = 0;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "peer")
            peers.insert(QString::fromLatin1(words[1]), words[2].toLongLong());
        else if (words.size() == 2 && words[0] == "helper")
            helper = words[1].toLongLong();
    }
    QCOMPARE(peers.keys(),
             QStringList({ "cloud-printer", "hanging-rfcomm", "ir-rotor", "mail-peer", "rfcomm-pty",
                           "screening-server", "update-server" }));
    // All of them run while the test does.
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        QVERIFY2(it.value() > 0 && !isGone(it.value()), qPrintable(it.key()));

    if (then.isEmpty())
        QVERIFY(guard.write("end\n") == 4 && guard.waitForBytesWritten(30000));
    else if (then == QLatin1String("kill the test"))
        QCOMPARE(::kill(pid_t(helper), SIGKILL), 0);
    else if (then == QLatin1String("stop the guard"))
        guard.terminate();
    QVERIFY(guard.waitForFinished(120000));
    const QByteArray said = guard.readAllStandardError();
    // The guard ends as the test did, so that CTest reports the test's own end.
    QCOMPARE(guard.exitStatus(), crashed ? QProcess::CrashExit : QProcess::NormalExit);
    if (!crashed)
        QCOMPARE(guard.exitCode(), exitCode);
    // Each peer it ended is named; only a passing test's leftovers turn it into a failure.
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        QVERIFY2(said.contains(QStringLiteral("testguard: killing process %1 (").arg(it.value()).toUtf8())
                     == leftovers,
                 said.constData());
    QCOMPARE(said.contains("testguard: FAIL: the test passed but left "), mode == QLatin1String("pass"));
    if (mode == QLatin1String("pass"))
        QVERIFY2(said.contains("testguard: FAIL: the test passed but left 7 processes running; a test "
                               "ends what it started\n"),
                 said.constData());

    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        QTRY_VERIFY2_WITH_TIMEOUT(isGone(it.value()),
                                  qPrintable(it.key() + QStringLiteral(" is still running")), 30000);
}

QTEST_GUILESS_MAIN(TestTestGuard)
#include "tst_testguard.moc"
