// The camera page's options of tessaview-cameratools.
#include "camerawidgetmode.h"

#include <QtTest>

class TestCameraWidgetMode : public QObject
{
    Q_OBJECT

private slots:
    // Each row feeds takeCameraWidgetMode one argument list; the kind shows as a number, 0 for
    // none, 1 for --e2e, 2 for --auto-test and 3 for --debug, as the expected strings show.
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result"); // kind format dir quit cycles start stop | rest, or the error
        // With no mode option, format and dir are empty, so the expected string has three spaces
        // between the kind and the quit flag.
        QTest::newRow("nothing") << QStringList { "t" } << true << "0   0 0 0 0 | t";
        QTest::newRow("e2e") << QStringList { "t", "--e2e", "AVI", "/mnt/UDISK" } << true
                             << "1 AVI /mnt/UDISK 0 0 0 0 | t";
        // Option order does not matter: --quit before --e2e still sets the quit flag, and options
        // the parser does not know, such as --page camera, stay in the list.
        QTest::newRow("e2e quit, other options stay")
            << QStringList { "t", "--quit", "--page", "camera", "--e2e", "mp4", "/tmp/x" } << true
            << "1 mp4 /tmp/x 1 0 0 0 | t --page camera";
        // Empty strings count as values here, unlike a following option.
        QTest::newRow("e2e empty values kept")
            << QStringList { "t", "--e2e", "", "" } << true << "1   0 0 0 0 | t";
        QTest::newRow("auto-test") << QStringList { "t", "--auto-test", "5", "3000", "2000" } << true
                                   << "2   0 5 3000 2000 | t";
        QTest::newRow("auto-test 0 cycles")
            << QStringList { "t", "--auto-test", "0", "0", "0" } << true << "2   0 0 0 0 | t";
        QTest::newRow("debug") << QStringList { "t", "--debug", "--page", "camera" } << true
                               << "3   0 0 0 0 | t --page camera";
        QTest::newRow("e2e one value")
            << QStringList { "t", "--e2e", "avi" } << false << "--e2e needs FORMAT and DIR";
        // Two arguments follow --e2e, but one is an option, so it is not taken as DIR and parsing
        // fails.
        QTest::newRow("e2e option as value")
            << QStringList { "t", "--e2e", "avi", "--quit" } << false << "--e2e needs FORMAT and DIR";
        QTest::newRow("auto-test short") << QStringList { "t", "--auto-test", "5", "10" } << false
                                         << "--auto-test needs CYCLES START_MS STOP_MS";
        // The error names the first bad value in quotes; a minus sign makes a value invalid, not
        // just short.
        QTest::newRow("auto-test negative") << QStringList { "t", "--auto-test", "5", "-1", "10" } << false
                                            << "--auto-test: \"-1\" is not a whole number of 0 or more";
        QTest::newRow("auto-test word") << QStringList { "t", "--auto-test", "five", "1", "10" } << false
                                        << "--auto-test: \"five\" is not a whole number of 0 or more";
        // Any two mode options together fail, whatever their own values.
        QTest::newRow("two modes") << QStringList { "t", "--debug", "--auto-test", "1", "1", "1" } << false
                                   << "--e2e, --auto-test and --debug exclude one another";
        // --quit is an error unless --e2e is also given.
        QTest::newRow("quit alone") << QStringList { "t", "--quit" } << false << "--quit goes with --e2e";
        QTest::newRow("quit with debug")
            << QStringList { "t", "--debug", "--quit" } << false << "--quit goes with --e2e";
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        CameraWidgetMode mode;
        QString error;
        QCOMPARE(takeCameraWidgetMode(args, mode, error), ok);
        // On failure only the error text is compared; mode and the remaining args are not checked.
        if (!ok) {
            QCOMPARE(error, result);
            return;
        }
        // The two-argument arg fills %2 and %3 in one call, and the joined args show what the
        // parser left in the list after taking its options.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 | %8")
                     .arg(int(mode.kind))
                     .arg(mode.format, mode.outputDir)
                     .arg(int(mode.quitWhenDone))
                     .arg(mode.cycles)
                     .arg(mode.startDelayMs)
                     .arg(mode.stopDelayMs)
                     .arg(args.join(QLatin1Char(' '))),
                 result);
    }
};

// QTEST_GUILESS_MAIN gives the test a main that runs without a GUI application.
QTEST_GUILESS_MAIN(TestCameraWidgetMode)
#include "tst_camerawidgetmode.moc"
