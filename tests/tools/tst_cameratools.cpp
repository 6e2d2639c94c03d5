// The engineering tool's command line, run as a program: its help, unknown pages and options,
// and the camera test page coming up on the host media kit.
#include "tempdeviceroot.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCameraTools : public QObject
{
    Q_OBJECT

private:
    static QString program() { return QString::fromLocal8Bit(qgetenv("CAMERATOOLS")); }

private slots:
    void initTestCase() { QVERIFY(QFile::exists(program())); }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // standard output for the help, standard error otherwise
        QTest::newRow("help") << QStringList { "--help" } << 0 << "--page <name>";
        QTest::newRow("help lists the pages") << QStringList { "-h" } << 0 << "camera-test";
        QTest::newRow("unknown page")
            << QStringList { "--page", "nope" } << 2
            << "tessaview-cameratools: unknown page \"nope\"; pages:\n  camera-test";
        QTest::newRow("unknown option") << QStringList { "--bogus" } << 2
                                        << "tessaview-cameratools: Unknown option 'bogus'.";
        QTest::newRow("page without a name") << QStringList { "--page" } << 2
                                             << "tessaview-cameratools: Missing value after '--page'.";
        QTest::newRow("stray argument") << QStringList { "camera-test" } << 2
                                        << "tessaview-cameratools: unexpected argument \"camera-test\"";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        p.start(program(), arguments);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString text = QString::fromLocal8Bit(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(text.contains(output), qPrintable(text));
    }

    void cameraTestPageComesUp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("default page") << QStringList();
        QTest::newRow("named") << QStringList { "--page", "camera-test" };
    }

    void cameraTestPageComesUp()
    {
        QFETCH(QStringList, arguments);
        TempDeviceRoot root;
        QVERIFY(root.isValid());
        QTemporaryDir rotor;
        QVERIFY(rotor.isValid());
        QFile enable(rotor.filePath("enable"));
        QVERIFY(enable.open(QIODevice::WriteOnly));
        enable.write("1\n");
        enable.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IR_ROTOR_SYSFS", rotor.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program(), arguments);
        QVERIFY(p.waitForStarted(10000));
        QByteArray err;
        QVERIFY(QTest::qWaitFor(
            [&] {
                err += p.readAllStandardError();
                return err.contains("[CameraTest] MPP Initialized, ready to start") || p.state() == QProcess::NotRunning;
            },
            30000));
        QVERIFY2(p.state() == QProcess::Running, err.constData());
        // SIGTERM ends it in order: the page goes, and with it the camera and the LEDs.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(err.contains("[Signal] Received signal 15 - initiating graceful shutdown"), err.constData());
        QVERIFY(enable.open(QIODevice::ReadOnly));
        QCOMPARE(enable.readAll(), QByteArray("0\n"));
    }
};

QTEST_GUILESS_MAIN(TestCameraTools)
#include "tst_cameratools.moc"
