// The real program started on settings files that hold a value in the form of a stored object
// (a corrupted page of flash, a hand edit), which Qt's reader decodes believing the counts inside
// it: it runs and ends in order, a bad config.ini is kept aside byte for byte, and the uploader's
// store and the deployment file give the key its default. A hand-written text that only looks like
// such a form is read as written.
#include "filesteps.h"
#include "processend.h"
#include "settingstext.h"
#include "tempdeviceroot.h"
#include "testlimits.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

using filesteps::readFile;
using filesteps::writeFile;

namespace {

// The files of one start of the program: its device tree with config.ini, a home with the
// uploader's store, and the loopback deployment file.
struct ProgramFiles
{
    TempDeviceRoot root;
    QTemporaryDir home;
    QString config;
    QString store;
    QString deployment;

    ProgramFiles()
        : config(root.path(QStringLiteral("/root/app")) + QStringLiteral("/config.ini"))
        , store(home.filePath(QStringLiteral("Oculane/Tessaview.conf")))
        , deployment(home.filePath(QStringLiteral("deployment.ini")))
    {
    }
    bool isValid() const { return root.isValid() && home.isValid(); }
    // The loopback deployment file with lines added (a later line of a key counts).
    bool writeDeployment(const QByteArray &added)
    {
        QByteArray loopback = readFile(TempDeviceRoot::sourceDir() + QStringLiteral("/sim/deployment.ini"));
        return !loopback.isEmpty() && writeFile(deployment, loopback + "\n" + added);
    }
    bool writeStore(const QByteArray &bytes)
    {
        return QDir().mkpath(QFileInfo(store).absolutePath()) && writeFile(store, bytes);
    }
};

// Starts the program on files, waits until its window is up and its output holds every marker (or
// it ended), then ends it with SIGTERM; its output, or a failure of the test.
void runProgram(ProgramFiles &files, const QList<QByteArray> &markers, QByteArray &output)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OCULANE_ROOT"), files.root.root());
    env.insert(QStringLiteral("OCULANE_DEPLOYMENT"), files.deployment);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), files.home.path());
    // The window's first frame is reported on standard output ("<ns> <peak kB> <resident kB>", then
    // the marks of its steps).
    env.insert(QStringLiteral("OCULANE_FIRST_PAINT_FD"), QStringLiteral("1"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(QFileInfo(files.config).absolutePath());
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TESSAVIEW_PATH), QStringList());
    QVERIFY2(app.waitForStarted(scaledMs(30000)), qPrintable(app.errorString()));
    const auto end = qScopeGuard([&app] { endProcess(app, 0); });

    // The window is up and the files have been judged; the program still runs.
    const QRegularExpression frameReport(QStringLiteral("(^|\\n)\\d+ \\d+ \\d+[ \\n]"));
    const auto started = [&] {
        return frameReport.match(QString::fromLatin1(output)).hasMatch()
            && std::all_of(markers.cbegin(), markers.cend(),
                           [&](const QByteArray &marker) { return output.contains(marker); });
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += app.readAll();
                     return started() || app.state() == QProcess::NotRunning;
                 },
                 scaledMs(120000)),
             output.constData());
    QVERIFY2(started(), output.constData());
    QVERIFY2(app.state() == QProcess::Running, output.constData());

    ::kill(app.processId(), SIGTERM);
    QVERIFY(app.waitForFinished(scaledMs(30000)));
    output += app.readAll();
    // What the program wrote tells why it ended otherwise (a sanitizer's report, say).
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("[Cleanup] Application exiting with code 0"), output.constData());
}

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnAValueThatIsNotText_data();
    void startsOnAValueThatIsNotText();
    void handWrittenTextsShapedLikeObjects_data();
    void handWrittenTextsShapedLikeObjects();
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
    ProgramFiles files;
    QVERIFY(files.isValid());
    if (file == QLatin1String("config.ini"))
        QVERIFY(writeFile(files.config, bytes));
    else if (file == QLatin1String("store"))
        QVERIFY(files.writeStore(bytes));
    QVERIFY(files.writeDeployment(file == QLatin1String("deployment") ? bytes : QByteArray()));

    QByteArray output;
    runProgram(files, { marker }, output);
    if (QTest::currentTestFailed())
        return;

    if (file == QLatin1String("config.ini")) {
        // The file as it was, beside the defaults that took its place.
        QCOMPARE(readFile(files.config + QStringLiteral(".invalid")), bytes);
        const QByteArray now = readFile(files.config);
        QVERIFY2(now.contains("zone=0") && !firstObjectEntry(readIniEntries(now)), now.constData());
    }
}

void TestSettingsFiles::handWrittenTextsShapedLikeObjects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a word and a number") << QByteArray("@Lab(2)");
    QTest::newRow("a password") << QByteArray("@Secret(2024)");
    QTest::newRow("empty parentheses") << QByteArray("@Foo()");
    QTest::newRow("'@' and ')' alone") << QByteArray("@home)");
    QTest::newRow("a form of Qt's with too few numbers") << QByteArray("@Rect(1 2)");
}

void TestSettingsFiles::handWrittenTextsShapedLikeObjects()
{
    // A value written by hand that only looks like a stored object's form is the text Qt's reader
    // makes of it, in each of the three files: config.ini is a good file, and each is read as written.
    QFETCH(QByteArray, text);
    ProgramFiles files;
    QVERIFY(files.isValid());
    const QByteArray config = "[printer]\ntype=BT\nbt_id=" + text + "\n[timezone]\nzone=55\n";
    QVERIFY(writeFile(files.config, config));
    QVERIFY(files.writeStore("[VisionScreening]\nvideo_path=" + text + "\n"));
    QVERIFY(files.writeDeployment("[update]\nbase_url=" + text + "\n"));

    QByteArray output;
    runProgram(files, { "bt_id=" + text, "Video path: \"" + text + "\"", "Base URL: \"" + text + "/\"" },
               output);
    if (QTest::currentTestFailed())
        return;
    for (const char *refusal : { "not text", "Invalid settings", "[Deployment]", "validation failed" })
        QVERIFY2(!output.contains(refusal), output.constData());
    QVERIFY(!QFile::exists(files.config + QStringLiteral(".invalid")));
    QVERIFY2(readFile(files.config).contains("\nbt_id=" + text + "\n"), readFile(files.config).constData());
    const QVector<IniEntry> store = readIniEntries(readFile(files.store));
    const auto videoPath = std::find_if(store.cbegin(), store.cend(), [](const IniEntry &entry) {
        return entry.path == QLatin1String("VisionScreening/video_path");
    });
    QVERIFY(videoPath != store.cend());
    QVERIFY(!videoPath->object);
    QCOMPARE(videoPath->text, QString::fromLatin1(text));
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
