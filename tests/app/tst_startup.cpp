#include "pagenavigator.h"
#include "processend.h"
#include "tempdeviceroot.h"
#include "testlimits.h"
#include "ui_maindialog.h"

#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

// Reads the program's output until it contains marker or timeoutMs pass.
bool readUntil(QProcess &app, QByteArray &output, const QByteArray &marker, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(marker) && timer.elapsed() < timeoutMs) {
        app.waitForReadyRead(100);
        output += app.readAll();
    }
    return output.contains(marker);
}

// Runs xdotool on the given display; its standard output.
QByteArray xdotool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return QByteArray();
    return tool.readAllStandardOutput();
}

int visibleWindows(const QString &display)
{
    const QByteArray ids = xdotool(display,
                                   { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--class"), QStringLiteral("tessaview") });
    return ids.trimmed().isEmpty() ? 0 : ids.trimmed().split('\n').size();
}

// Centre of the power-off button of the side menu, in the coordinates of the full-screen window.
QPoint powerOffButtonCentre()
{
    QDialog window;
    Ui::MainDialog ui;
    ui.setupUi(&window);
    PageNavigator navigator(&ui);
    navigator.navigateTo(PageID::InfoInput);
    window.resize(1024, 600);
    window.show();
    QCoreApplication::processEvents();
    return ui.buttonReboot->mapTo(&window, ui.buttonReboot->rect().center());
}

// Shows the end of the output of a program that ended with a failure code: a sanitizer's report
// is its last lines, which a failed check's message (cut at 1 kB) would not reach.
void showEndOfFailedRun(const QProcess &app, const QByteArray &output)
{
    if (app.exitCode() != 0)
        qWarning("%s", output.right(16000).constData());
}

} // namespace

// Runs the real program on the host stand-ins and ends it with a signal.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalEndsApplicationCleanly_data();
    void signalEndsApplicationCleanly();
    void interruptWhileMessageBoxIsOpen();
};

void TestStartup::signalEndsApplicationCleanly_data()
{
    QTest::addColumn<int>("signum");
    // Whether the signal comes only once the Wi-Fi manager's pool has run its first status check,
    // so that the window's end waits for that pool and ends its idle thread.
    QTest::addColumn<bool>("afterWifiCheck");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGINT after a Wi-Fi check") << int(SIGINT) << true;
}

void TestStartup::signalEndsApplicationCleanly()
{
    QFETCH(int, signum);
    QFETCH(bool, afterWifiCheck);
    TempDeviceRoot root;
    QVERIFY(root.isValid());

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OCULANE_ROOT"), root.root());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    // The window's first frame is reported on standard output ("<ns> <peak kB> <resident kB>" and
    // the marks of the start-up's steps, "<step>:<ns>"): the event loop runs from then on.
    env.insert(QStringLiteral("OCULANE_FIRST_PAINT_FD"), QStringLiteral("1"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(root.path("/root/app"));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TESSAVIEW_PATH), QStringList());
    QVERIFY2(app.waitForStarted(scaledMs(30000)), qPrintable(app.errorString()));

    QByteArray output;
    const QRegularExpression frameReport(QStringLiteral("(^|\\n)(\\d+) \\d+ \\d+((?: [a-z.]+:\\d+)*)\\n"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += app.readAll();
                     return frameReport.match(QString::fromLatin1(output)).hasMatch()
                         || app.state() == QProcess::NotRunning;
                 },
                 scaledMs(120000)),
             output.constData());
    const QRegularExpressionMatch report = frameReport.match(QString::fromLatin1(output));
    QVERIFY2(report.hasMatch(), output.constData());
    // Each step of the start is marked once, in the order the steps ran, before the frame.
    QStringList steps;
    qint64 previous = 0;
    for (const QString &mark : report.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        steps << mark.section(QLatin1Char(':'), 0, 0);
        const qint64 ns = mark.section(QLatin1Char(':'), 1).toLongLong();
        QVERIFY2(ns >= previous, qPrintable(report.captured(0)));
        previous = ns;
    }
    QVERIFY2(report.captured(2).toLongLong() >= previous, qPrintable(report.captured(0)));
    const QStringList expectedSteps {
        "loaded",      "main",          "application",      "pictures",
        "fonts.ahead", "fonts",         "window.settings",  "window.translation",
        "window.form", "window.wiring", "window.firstpage", "window.services",
        "window",      "shown",         "painting"
    };
    QCOMPARE(steps, expectedSteps);
    QVERIFY2(output.contains("[Signal] Registered handlers for SIGTERM and SIGINT"), output.constData());
    // The lines read as they always have: no category in front.
    QVERIFY2(output.contains("\n[Signal] Registered handlers for SIGTERM and SIGINT\n"), output.constData());
    QVERIFY2(output.contains("Launching MainDialog"), output.constData());
    // Every attribute was set while it still counted.
    QVERIFY2(!output.contains("must be set before QCoreApplication is created"), output.constData());

    if (afterWifiCheck) {
        // The check asks the supplicant stand-in on a thread of the manager's pool, which then
        // waits idle in the pool: the window's end waits for the pool and ends that thread.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         output += app.readAll();
                         return root.calls(QStringLiteral("wpa_cli"))
                                    .contains(QStringLiteral("wpa_cli -i wlan0 status"))
                             || app.state() == QProcess::NotRunning;
                     },
                     scaledMs(60000)),
                 output.constData());
        QCOMPARE(app.state(), QProcess::Running);
    }

    ::kill(app.processId(), signum);
    QVERIFY(app.waitForFinished(scaledMs(20000)));
    output += app.readAll();

    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    showEndOfFailedRun(app, output);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("[Signal] Received signal %1 - initiating graceful shutdown")
                                 .arg(signum)
                                 .toUtf8()),
             output.constData());
    QVERIFY2(output.contains("[Cleanup] Application exiting with code 0"), output.constData());
}

void TestStartup::interruptWhileMessageBoxIsOpen()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/install-deps)");
    TempDeviceRoot root;
    QVERIFY(root.isValid());

    // An X server of its own; it names the display it took.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1024x600x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp") });
    QVERIFY(xvfb.waitForStarted(10000));
    QByteArray number;
    QVERIFY(readUntil(xvfb, number, "\n", 20000));
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // Under X, two threads of Qt's run beside the window's: the xcb platform's event reader, whose
    // events the window's thread frees, and Qt's D-Bus thread, which Qt 5.15's accessibility bridge
    // starts with the first widget whatever the environment holds, and which fills Qt's type
    // registry beside the window's thread. Both hand over under Qt's own locks, which
    // ThreadSanitizer cannot see, and race in C library calls that Qt's core makes on both sides
    // (allocations, copies, comparisons of type names) under no name a suppression could take;
    // leaving out only the calls of Qt's libraries would lose the waits Qt makes through the C
    // library too (QThread::wait). So this run leaves out the memory that any C library call
    // touches, and on Linux that includes our own code's calls: it sees our code's plain reads and
    // writes and the order of locks and waits, but no race one side of which is an allocation, a
    // free, a copy or a comparison, ours or Qt's (a `delete`, a `memcpy`, the `memset` the compiler
    // makes of a loop). A worker writing a buffer of ours while the window's thread copies it into
    // a QByteArray, or reading an object that the window's thread deletes, goes unreported here;
    // the run offscreen above, with the tests' own options, reports both.
    if (env.contains(QStringLiteral("TSAN_OPTIONS")))
        env.insert(QStringLiteral("TSAN_OPTIONS"),
                   env.value(QStringLiteral("TSAN_OPTIONS"))
                       + QStringLiteral(" ignore_noninstrumented_modules=1"));
    env.insert(QStringLiteral("OCULANE_ROOT"), root.root());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(root.path("/root/app"));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TESSAVIEW_PATH), QStringList());
    QVERIFY2(app.waitForStarted(scaledMs(10000)), qPrintable(app.errorString()));

    QByteArray output;
    QVERIFY2(readUntil(app, output, "Navigated to PageID: 110", scaledMs(20000)), output.constData());
    QVERIFY2(QTest::qWaitFor([&] { return visibleWindows(display) == 1; }, scaledMs(10000)),
             output.constData());

    // "Power Off" asks first, in a modal box of its own.
    const QPoint button = powerOffButtonCentre();
    xdotool(display,
            { QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
              QStringLiteral("click"), QStringLiteral("1") });
    QVERIFY2(QTest::qWaitFor([&] { return visibleWindows(display) == 2; }, scaledMs(10000)),
             output.constData());

    ::kill(app.processId(), SIGINT);
    QVERIFY(app.waitForFinished(scaledMs(20000)));
    output += app.readAll();
    QVERIFY(endProcess(xvfb));

    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    showEndOfFailedRun(app, output);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(output.contains("[Signal] Received signal 2 - initiating graceful shutdown"),
             output.constData());
    QVERIFY2(output.contains("[Cleanup] Application exiting with code 0"), output.constData());
    // The box ended without an answer: nothing was switched off.
    QVERIFY(!output.contains("System shutting down..."));
    QVERIFY(root.calls(QStringLiteral("poweroff")).isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
