/*
 * Tests for the platform layer that keeps the application's device access inside a test tree. They
 * cover how device paths map under the directory named by OCULANE_ROOT and how ProgramRunner
 * refuses, stands in for or bounds external programs. They also check how Deployment reads its ini
 * file named by OCULANE_DEPLOYMENT, how FakeClock replaces the clock, and that TempDeviceRoot
 * builds the same tree as the sim/make-root script. Tests share state through environment
 * variables, which ScopedEnv sets or unsets. Once a TempDeviceRoot is built, device paths and
 * program lookups resolve under its tree.
 */
#include "clock.h"
#include "deployment.h"
#include "devicepath.h"
#include "exechold.h"
#include "fakeclock.h"
#include "logcapture.h"
#include "programrunner.h"
#include "scopedenv.h"
#include "tempdeviceroot.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <sys/stat.h>

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void devicePathFollowsRoot();
    void devicePathStaysInsideRoot_data();
    void devicePathStaysInsideRoot();
    void guardedPathRefusedWithoutRoot();
    void interlockedProgramRefusedWithoutRoot();
    void standInRecordsArguments();
    void argumentsNeverReachAShell();
    void ordinaryProgramRunsAndReportsExitCode();
    void runIsBoundedByTimeout();
    void slowStartIsWaitedFor_data();
    void slowStartIsWaitedFor();
    void deploymentFileNamedByEnvironment();
    void deploymentValuesAreTexts_data();
    void deploymentValuesAreTexts();
    void fakeClockReplacesNow();
    void testTreeIsTheSimulatorsTree_data();
    void testTreeIsTheSimulatorsTree();
};

namespace {

// Every entry under root with its kind, permissions and contents (or link target), the root's
// own path written as "ROOT".
QStringList treeListing(const QString &root)
{
    QStringList lines;
    // Hidden and system entries are included so that dotfiles and fifos appear, and Subdirectories
    // makes the walk recursive.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The path is made relative to root, and the permissions are written in hex so that two
        // trees differing only in mode bits still differ.
        QString line = path.mid(root.size()) + QStringLiteral(" %1 ").arg(int(info.permissions()), 0, 16);
        struct stat st;
        // Links are tested first, so a link is listed by its target and never followed into the
        // file it names.
        if (info.isSymLink()) {
            line += QStringLiteral("link ") + info.symLinkTarget();
        } else if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            line += QStringLiteral("fifo"); // opening it would wait for a writer
        } else if (info.isDir()) {
            line += QStringLiteral("dir");
        } else {
            QFile file(path);
            // A file that cannot be opened keeps only its path and permissions, without the "file"
            // word.
            if (file.open(QIODevice::ReadOnly))
                line += QStringLiteral("file ") + QString::fromUtf8(file.readAll());
        }
        // Replacing the root also inside link targets and contents lets two trees built in
        // different temporary directories give equal listings.
        lines << line.replace(root, QStringLiteral("ROOT"));
    }
    // QDirIterator gives no fixed order, so the listing is sorted before it is compared.
    lines.sort();
    return lines;
}

// An executable script in the device tree's bin/, which the runner searches first.
bool writeProgram(TempDeviceRoot &root, const QString &name, const QByteArray &body)
{
    // Fails if either the write or the chmod fails; the program is made readable, writable and
    // executable by the owner only.
    return root.write(QStringLiteral("/bin/") + name, body)
        && QFile::setPermissions(root.path(QStringLiteral("/bin/") + name),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void TestPlatform::devicePathFollowsRoot()
{
    ScopedEnv root("OCULANE_ROOT");
    // With no root set, absolute device paths come back unchanged.
    root.unset();
    QCOMPARE(platform::devicePath(QStringLiteral("/etc/localtime")), QStringLiteral("/etc/localtime"));
    // A root with a final slash gives no doubled slash: "/tmp/x/" joined with "/etc/localtime"
    // gives "/tmp/x/etc/localtime".
    qputenv("OCULANE_ROOT", "/tmp/x/");
    QCOMPARE(platform::devicePath(QStringLiteral("/etc/localtime")), QStringLiteral("/tmp/x/etc/localtime"));
    // The std::string overload maps the same way as the QString one.
    QCOMPARE(platform::devicePath(std::string("/sys/a")), std::string("/tmp/x/sys/a"));
    // Relative paths are not device paths.
    QCOMPARE(platform::devicePath(QStringLiteral("config.ini")), QStringLiteral("config.ini"));
}

void TestPlatform::devicePathStaysInsideRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mapped");
    // ".." is resolved before the root is prefixed, and at the top it stays at "/", so the result
    // never leaves /tmp/x.
    QTest::newRow("climbs out") << "/../../etc/passwd"
                                << "/tmp/x/etc/passwd";
    // Three components, then four steps up: the fourth step is held at "/", leaving "/etc/shadow"
    // under the root.
    QTest::newRow("climbs out half-way") << "/usr/share/zoneinfo/../../../../etc/shadow"
                                         << "/tmp/x/etc/shadow";
    QTest::newRow("climbs inside") << "/usr/share/zoneinfo/Asia/../UTC"
                                   << "/tmp/x/usr/share/zoneinfo/UTC";
    QTest::newRow("dots and doubled slashes") << "/sys//class/./net/wlan0/address"
                                              << "/tmp/x/sys/class/net/wlan0/address";
    // A final slash on the input survives the mapping.
    QTest::newRow("final slash kept") << "/mnt/UDISK/"
                                      << "/tmp/x/mnt/UDISK/";
    // Climbing above "/" leaves just the root with its slash.
    QTest::newRow("only dots") << "/.."
                               << "/tmp/x/";
}

void TestPlatform::devicePathStaysInsideRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, mapped);
    // The root here has no final slash, unlike devicePathFollowsRoot, and the mapped paths still
    // come out with one slash between root and path.
    const ScopedEnv root("OCULANE_ROOT", "/tmp/x");
    QCOMPARE(platform::devicePath(path), mapped);
    // With a root set, the guarded variant maps exactly like devicePath.
    QCOMPARE(platform::guardedDevicePath(path), mapped);
    QCOMPARE(platform::devicePath(path.toStdString()), mapped.toStdString());
}

void TestPlatform::guardedPathRefusedWithoutRoot()
{
    const ScopedEnv noRoot("OCULANE_ROOT");
    noRoot.unset();
    // The refusal below holds on host builds, so the test first checks that it runs in one.
    QVERIFY(platform::isHostBuild());
    // With no root on a host build, a guarded path is refused as an empty string rather than given
    // as the host's real file.
    QVERIFY(platform::guardedDevicePath(QStringLiteral("/etc/localtime")).isEmpty());
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    // Once a TempDeviceRoot exists, guarded paths resolve under its tree.
    QCOMPARE(platform::guardedDevicePath(QStringLiteral("/etc/localtime")), root.path("/etc/localtime"));
}

void TestPlatform::interlockedProgramRefusedWithoutRoot()
{
    const ScopedEnv noRoot("OCULANE_ROOT");
    noRoot.unset();
    for (const char *program :
         { "poweroff", "reboot", "wpa_cli", "ifconfig", "bluetoothctl", "hwclock", "/sbin/poweroff" }) {
        const platform::ProgramResult r = platform::ProgramRunner::run(QString::fromLatin1(program), {});
        QVERIFY2(!r.started, program);
        QVERIFY(r.error.contains(QStringLiteral("refused")));
    }
    // A root without a stand-in does not fall back to the real program either.
    TempDeviceRoot root;
    QVERIFY(QFile::remove(root.path("/bin/poweroff")));
    const platform::ProgramResult r = platform::ProgramRunner::run(QStringLiteral("poweroff"), {});
    QVERIFY(!r.started);
}

void TestPlatform::standInRecordsArguments()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    const platform::ProgramResult r = platform::ProgramRunner::run(
        QStringLiteral("amixer"), { QStringLiteral("set"), QStringLiteral("Master"), QStringLiteral("40%") });
    QVERIFY(r.succeeded());
    // Each recorded call is one line: the program name and its arguments joined by spaces.
    QCOMPARE(root.calls("amixer"), QStringList { QStringLiteral("amixer set Master 40%") });
    const platform::ProgramResult get = platform::ProgramRunner::run(
        QStringLiteral("amixer"), { QStringLiteral("get"), QStringLiteral("Master") });
    QVERIFY(get.standardOutput.contains("[40%]"));
}

void TestPlatform::argumentsNeverReachAShell()
{
    TempDeviceRoot root;
    // The marker lies inside the temporary tree, so a failing test creates nothing on the host.
    const QString marker = root.path("/tmp/pwned");
    const platform::ProgramResult r = platform::ProgramRunner::run(
        QStringLiteral("echo"),
        { QStringLiteral("a; touch ") + marker, QStringLiteral("$(touch ") + marker + QStringLiteral(")") });
    QVERIFY(r.succeeded());
    QVERIFY(!QFile::exists(marker));
    // echo printed the text literally, showing it arrived as a plain argument.
    QVERIFY(r.standardOutput.startsWith("a; touch "));
}

void TestPlatform::ordinaryProgramRunsAndReportsExitCode()
{
    const platform::ProgramResult r = platform::ProgramRunner::run(
        QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("cat; exit 3") }, 5000, "hello");
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.standardOutput, QByteArray("hello"));
    // Starting is not success: a non-zero exit code makes succeeded() false.
    QVERIFY(!r.succeeded());

    const platform::ProgramResult missing
        = platform::ProgramRunner::run(QStringLiteral("no-such-program-here"), {});
    QVERIFY(!missing.started);
    QVERIFY(!missing.error.isEmpty());

    // Found, but it cannot run: told at once, not taken for a slow start.
    TempDeviceRoot root;
    QVERIFY(writeProgram(root, QStringLiteral("broken"), "#!/no/such/interpreter\n"));
    // The time-out is ten minutes, so if an exec failure were waited on as a slow start this case
    // would hang instead of failing at once.
    const platform::ProgramResult broken = platform::ProgramRunner::run(QStringLiteral("broken"), {}, 600000);
    QVERIFY(!broken.started);
    QVERIFY(!broken.timedOut);
    QVERIFY(!broken.error.isEmpty());
}

void TestPlatform::runIsBoundedByTimeout()
{
    const platform::ProgramResult r
        = platform::ProgramRunner::run(QStringLiteral("sleep"), { QStringLiteral("10") }, 200);
    QVERIFY(r.started);
    QVERIFY(r.timedOut);
    QVERIFY(!r.succeeded());
}

void TestPlatform::slowStartIsWaitedFor_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("timedOut");
    // An 8 s hold inside a 60 s time-out finishes normally; a 40 s hold against 1 s is past the
    // time-out.
    QTest::newRow("start within the time-out") << 8000 << 60000 << false;
    QTest::newRow("start past the time-out") << 40000 << 1000 << true;
}

void TestPlatform::slowStartIsWaitedFor()
{
    QFETCH(int, holdMs);
    QFETCH(int, timeoutMs);
    QFETCH(bool, timedOut);
    // On a busy device a program can take seconds to start: the start is waited for within the
    // run's own time-out. Here the program's exec waits in the kernel for holdMs.
    TempDeviceRoot root;
    QVERIFY(writeProgram(root, QStringLiteral("slow-start"), "#!/bin/sh\necho started\n"));
    // ExecHold keeps the exec of this script waiting in the kernel for holdMs, imitating a slow
    // start on a busy device.
    ExecHold hold(root.path(QStringLiteral("/bin/slow-start")), holdMs);
    QVERIFY(hold.isHeld());
    const platform::ProgramResult r
        = platform::ProgramRunner::run(QStringLiteral("slow-start"), {}, timeoutMs);
    // Even the timed-out row counts as started, so a slow start is not reported as a failure to
    // start.
    QVERIFY2(r.started, qPrintable(r.error));
    QCOMPARE(r.timedOut, timedOut);
    QCOMPARE(r.succeeded(), !timedOut);
    // A run that timed out yields no output.
    QCOMPARE(r.standardOutput, timedOut ? QByteArray() : QByteArray("started\n"));
}

void TestPlatform::deploymentFileNamedByEnvironment()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deployment.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[screening]\nus_host=127.0.0.1\n");
    f.close();
    const ScopedEnv deployment("OCULANE_DEPLOYMENT", QFile::encodeName(file));
    // filePath() gives back the file named by OCULANE_DEPLOYMENT.
    QCOMPARE(platform::Deployment::filePath(), file);
    QCOMPARE(platform::Deployment::text(QStringLiteral("screening/us_host")), QStringLiteral("127.0.0.1"));
    // A missing key yields the default passed as the second argument.
    QCOMPARE(platform::Deployment::text(QStringLiteral("screening/missing"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void TestPlatform::deploymentValuesAreTexts_data()
{
    QTest::addColumn<QByteArray>("line"); // in the [mail] group of the file, on line 2
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value"); // what is read of key with the default 7
    QTest::addColumn<bool>("warned");

    // A value that Qt's reader would decode as a stored object (believing a count in it) is none: the
    // default comes, and the log says why.
    QTest::newRow("@Variant with a count in a number")
        << QByteArray("port=@Variant(\\0\\0\\0GGGGG)") << "mail/port" << QVariant(7) << true;
    QTest::newRow("@Variant of a list in a flag")
        << QByteArray("tls=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)") << "mail/tls" << QVariant(7) << true;
    QTest::newRow("@Rect in a text, quoted")
        << QByteArray("ca_file=\"@Rect(1 2 3 4)\"") << "mail/ca_file" << QVariant(7) << true;
    // Written as an escape rather than a literal '@', it must still be caught.
    QTest::newRow("@ByteArray as an escape")
        << QByteArray("password=\\100ByteArray(x)") << "mail/password" << QVariant(7) << true;
    // One such value spoils no other.
    QTest::newRow("another key beside one") << QByteArray("port=@Variant(\\0\\0\\0GGGGG)") << "mail/host"
                                            << QVariant(QStringLiteral("127.0.0.1")) << false;
    // Texts are read as they are written, also those shaped like a stored object's form.
    QTest::newRow("a password shaped like a form") << QByteArray("password=@Secret(2024)") << "mail/password"
                                                   << QVariant(QStringLiteral("@Secret(2024)")) << false;
    QTest::newRow("empty parentheses")
        << QByteArray("mailbox=@Foo()") << "mail/mailbox" << QVariant(QStringLiteral("@Foo()")) << false;
    QTest::newRow("'@' and ')' alone")
        << QByteArray("ca_file=@home)") << "mail/ca_file" << QVariant(QStringLiteral("@home)")) << false;
    QTest::newRow("a form of Qt's with too few numbers") << QByteArray("port=@Point(2465)") << "mail/port"
                                                         << QVariant(QStringLiteral("@Point(2465)")) << false;
    QTest::newRow("a comma") << QByteArray("password=a,b ,c") << "mail/password"
                             << QVariant(QStringLiteral("a,b ,c")) << false;
    // A doubled "@" reads as one "@".
    QTest::newRow("an escaped '@'") << QByteArray("mailbox=@@device") << "mail/mailbox"
                                    << QVariant(QStringLiteral("@device")) << false;
    // Even digits come back as text, not as a number.
    QTest::newRow("a number") << QByteArray("port=2465") << "mail/port" << QVariant(QStringLiteral("2465"))
                              << false;
}

void TestPlatform::deploymentValuesAreTexts()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deployment.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[mail]\n" + line + "\nhost=127.0.0.1\n");
    f.close();
    const ScopedEnv deployment("OCULANE_DEPLOYMENT", QFile::encodeName(file));
    // Collects log messages from here on, so the warning can be looked for below.
    LogCapture log;
    // Rejected values give the default 7, and accepted ones their text.
    QCOMPARE(platform::Deployment::value(key, 7), value);
    const QString warning
        = QStringLiteral("[Deployment] The value of \"%1\" on line 2 of %2 is not text (it has the "
                         "form of a stored object); its default is used")
              .arg(key, file);
    // The warning must appear exactly when the row expects one; on failure every captured message
    // is printed.
    QVERIFY2(log.contains(QtWarningMsg, warning) == warned, qPrintable(log.texts().join('\n')));
}

void TestPlatform::fakeClockReplacesNow()
{
    // The start is the last second of a leap day, so one second later the date moves into the next
    // month.
    const QDateTime start(QDate(2020, 2, 29), QTime(23, 59, 59));
    {
        FakeClock clock(start);
        QCOMPARE(platform::Clock::now(), start);
        clock.advanceMs(1000);
        QCOMPARE(platform::Clock::today(), QDate(2020, 3, 1));
    }
    // Once the FakeClock is gone, the real clock answers again, and its year is past the fake one.
    QVERIFY(platform::Clock::today().year() > 2020);
}

void TestPlatform::testTreeIsTheSimulatorsTree_data()
{
    QTest::addColumn<QString>("mac");
    // An empty address passes only the directory to the script, so its default address is used.
    QTest::newRow("default address") << QString();
    QTest::newRow("given address") << "AA:BB:CC:DD:EE:01";
}

void TestPlatform::testTreeIsTheSimulatorsTree()
{
    // The PC run's tree (sim/make-root) and the tests' tree (built in the test process) are one.
    QFETCH(QString, mac);
    QTemporaryDir simulated;
    QTemporaryDir built;
    QVERIFY(simulated.isValid() && built.isValid());
    QProcess make;
    QStringList arguments { simulated.path() };
    if (!mac.isEmpty())
        arguments << mac;
    // The script builds the tree that a PC run uses in the given directory, with the address if
    // one is given.
    make.start(TempDeviceRoot::sourceDir() + QStringLiteral("/sim/make-root"), arguments);
    // The script is given two minutes to finish.
    QVERIFY(make.waitForFinished(120000));
    QCOMPARE(make.exitCode(), 0);
    // The test's own builder gets the same address, empty or not.
    QVERIFY(TempDeviceRoot::build(built.path(), mac));

    const QStringList expected = treeListing(simulated.path());
    // An entry of each kind, so that two empty listings cannot pass.
    for (const char *entry : { "^/bin/poweroff \\S+ file #!/bin/sh\n", "^/dev/input/event1 \\S+ fifo$",
                               "^/etc/localtime \\S+ link ", "^/mnt/UDISK/CAMCFG \\S+ dir$" })
        QVERIFY2(std::any_of(expected.cbegin(), expected.cend(),
                             [entry](const QString &line) {
                                 return QRegularExpression(QLatin1String(entry)).match(line).hasMatch();
                             }),
                 entry);
    // The two listings must match entry for entry, with kinds, permissions, contents and targets.
    QCOMPARE(treeListing(built.path()), expected);
}

// The tests need no GUI, so a QCoreApplication drives them.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
