// The real program started on settings files that hold a value in the form of a stored object
// (a corrupted page of flash, a hand edit), which Qt's reader decodes believing the counts inside
// it: it runs and ends in order, a bad config.ini is kept aside byte for byte, and the uploader's
// store and the deployment file give the key its default.
#include "filesteps.h"
#include "processend.h"
#include "settingstext.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using filesteps::readFile;
using filesteps::writeFile;

class TestSettingsFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnAValueThatIsNotText_data();
    void startsOnAValueThatIsNotText();
};

void TestSettingsFiles::startsOnAValueThatIsNotText_data()
{
    QTest::addColumn<QString>("file"); // "config.ini", "store" or "deployment"
    QTest::addColumn<QByteArray>("bytes"); // config.ini and the store: the file; deployment: lines added
    QTest::addColumn<QByteArray>("marker"); // what the log says of it

    const QByteArray keptMarker = "Invalid settings kept in config.ini.invalid";
    QTest::newRow("the reported config.ini")
        << QStringLiteral("config.ini") << QByteArray("[printer]\ntype=@Variant(\\0\\0\\0GGGGG)\n")
        << keptMarker;
    // Each form in a text key, a number key and a flag key.
    const QList<QPair<const char *, QByteArray>> forms = {
        { "@Variant with a count", "@Variant(\\0\\0\\0GGGGG)" },
        { "@Variant of a list with a count", "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)" },
        { "@DateTime", "@DateTime(\\0\\0\\0\\x10GGGG)" },
        { "@ByteArray", "@ByteArray(BT)" },
        { "@Rect", "@Rect(1 2 3 4)" },
        { "@Size", "@Size(1 2)" },
        { "@Point", "@Point(1 2)" },
        { "@Invalid", "@Invalid()" },
    };
    for (const auto &form : forms)
        QTest::addRow("config.ini, %s", form.first) << QStringLiteral("config.ini")
                                                    << "[printer]\ntype=" + form.second
                + "\nbt_id=AA:BB:CC:DD:EE:FF\n[power]\nauto_timeout_min=" + form.second
                + "\n[video_export]\nenabled=" + form.second + "\n"
                                                    << keptMarker;
    QTest::newRow("the uploader's store")
        << QStringLiteral("store") << QByteArray("[VisionScreening]\nvideo_path=@Variant(\\0\\0\\0GGGGG)\n")
        << QByteArray("[VisionScreeningUploader] The stored video_path (line 2 of "
                      "the store) is not text");
    // The update address is read as the window's first frame is out.
    QTest::newRow("the deployment file")
        << QStringLiteral("deployment")
        << QByteArray("[update]\nbase_url=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n")
        << QByteArray("[Deployment] The value of \"update/base_url\"");
}

void TestSettingsFiles::startsOnAValueThatIsNotText()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, marker);
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    QTemporaryDir home; // the uploader's store
    QVERIFY(home.isValid());
    const QString work = root.path(QStringLiteral("/root/app"));
    const QString config = work + QStringLiteral("/config.ini");
    const QString deployment = home.filePath(QStringLiteral("deployment.ini"));
    QByteArray loopback = readFile(TempDeviceRoot::sourceDir() + QStringLiteral("/sim/deployment.ini"));
    QVERIFY(!loopback.isEmpty());
    if (file == QLatin1String("config.ini")) {
        QVERIFY(writeFile(config, bytes));
    } else if (file == QLatin1String("store")) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Oculane"))));
        QVERIFY(writeFile(home.filePath(QStringLiteral("Oculane/Tessaview.conf")), bytes));
    } else {
        // A later line of a key counts.
        loopback += "\n" + bytes;
    }
    QVERIFY(writeFile(deployment, loopback));

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OCULANE_ROOT"), root.root());
    env.insert(QStringLiteral("OCULANE_DEPLOYMENT"), deployment);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // The window's first frame is reported on standard output ("<ns> <peak kB> <resident kB>", then
    // the marks of its steps).
    env.insert(QStringLiteral("OCULANE_FIRST_PAINT_FD"), QStringLiteral("1"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(work);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TESSAVIEW_PATH), QStringList());
    QVERIFY2(app.waitForStarted(30000), qPrintable(app.errorString()));
    const auto end = qScopeGuard([&app] { endProcess(app, 0); });

    // The window is up and the file has been judged; the program still runs.
    QByteArray output;
    const QRegularExpression frameReport(QStringLiteral("(^|\\n)\\d+ \\d+ \\d+[ \\n]"));
    const auto started = [&] {
        return frameReport.match(QString::fromLatin1(output)).hasMatch() && output.contains(marker);
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += app.readAll();
                     return started() || app.state() == QProcess::NotRunning;
                 },
                 120000),
             output.constData());
    QVERIFY2(started(), output.constData());
    QVERIFY2(app.state() == QProcess::Running, output.constData());

    ::kill(app.processId(), SIGTERM);
    QVERIFY(app.waitForFinished(30000));
    output += app.readAll();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(output.contains("[Cleanup] Application exiting with code 0"), output.constData());

    if (file == QLatin1String("config.ini")) {
        // The file as it was, beside the defaults that took its place.
        QCOMPARE(readFile(config + QStringLiteral(".invalid")), bytes);
        const QByteArray now = readFile(config);
        QVERIFY2(now.contains("zone=0") && !firstObjectEntry(readIniEntries(now)), now.constData());
    }
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
