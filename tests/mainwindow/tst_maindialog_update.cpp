// The software update as the operator meets it on the setup page, against a real loopback update
// server (sim/update-server) named by this test's deployment file, with the real tar and sh.
#include "languageswitch.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "updateserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

namespace {

// The upgrade script of a good package. With set -e, any failing step ends it with a non-zero
// status. It copies the package's VERSION by a relative path, so it must run in the directory that
// holds the unpacked package. The copy lands at /root/app/VERSION under the device root, and tests
// read that file back to tell whether an install ran.
const QByteArray goodScript = "#!/bin/sh\nset -e\nmkdir -p \"$OCULANE_ROOT/root/app\"\ncp VERSION "
                              "\"$OCULANE_ROOT/root/app/VERSION\"\n";

// Answers every message box that opens, in order: the offer of a new version with Yes or No, every
// other box with its one button. Each box is recorded as "title|text".
class BoxAnswerer : public QObject
{
public:
    // acceptOffer decides every two-button box: Yes (left) when true, No (right) when false.
    // beforeAccepting runs only when accepting, just before Yes is clicked, so a test can change
    // the server before the download can start. Polling starts at once, so create the answerer
    // before the call that opens a box.
    explicit BoxAnswerer(bool acceptOffer, std::function<void()> beforeAccepting = {})
        : acceptOffer(acceptOffer)
        , beforeAccepting(std::move(beforeAccepting))
    {
        // Qt timers also fire inside nested modal event loops, which is how this reaches boxes
        // shown with exec while the test itself is blocked.
        connect(&poll, &QTimer::timeout, this, [this] { answer(); });
        poll.start(10);
    }

    // One "title|text" entry per box, in the order the boxes appeared. A title-only box records as
    // "title|", with nothing after the bar.
    QStringList boxes;
    // The captions of each two-button box, as "left|right".
    QStringList captions;

private:
    // Takes the current modal widget and ignores anything that is not a visible MsgDialog. A box
    // already recorded is skipped, because it can still be visible at the next 10 ms tick after
    // its click.
    void answer()
    {
        auto *box = qobject_cast<MsgDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answered.contains(box))
            return;
        // Recorded before clicking, so a box that reappears in the same loop is not answered
        // twice.
        answered << box;
        const auto label
            = [box](const char *name) { return box->findChild<QLabel *>(QLatin1String(name))->text(); };
        // A box without text shows its title alone, in a label of its own.
        if (box->findChild<QLabel *>(QStringLiteral("labelMsg"))->isHidden())
            boxes << label("labelTitleMsg") + QLatin1Char('|');
        else
            boxes << label("labelTitle") + QLatin1Char('|') + label("labelMsg");
        // A one-button box is closed with its middle button.
        QString button = QStringLiteral("buttonMiddle1");
        // The offer (and a cancel question) are the boxes with two buttons.
        if (!box->findChild<QPushButton *>(QStringLiteral("buttonLeft1"))->isHidden()) {
            captions << box->findChild<QPushButton *>(QStringLiteral("buttonLeft1"))->text()
                    + QLatin1Char('|')
                    + box->findChild<QPushButton *>(QStringLiteral("buttonRight1"))->text();
            // Runs before the click, so a server hold set here is in place before the accepted
            // offer can request the package.
            if (acceptOffer && beforeAccepting)
                beforeAccepting();
            button = acceptOffer ? QStringLiteral("buttonLeft1") : QStringLiteral("buttonRight1");
        }
        // The click goes to the button chosen above: middle for one-button boxes, left or right
        // for two-button boxes.
        QTest::mouseClick(box->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    bool acceptOffer;
    std::function<void()> beforeAccepting;
    // QPointer entries become null when a box is deleted, so a later dialog never matches a stale
    // pointer to a freed box.
    QList<QPointer<MsgDialog>> answered;
    // Owned by the answerer. Answering stops when the answerer goes out of scope, so each answerer
    // covers only its test's boxes.
    QTimer poll;
};

} // namespace

// Every slot gets its own fixture, update server and deployment file from init, and cleanup drops
// them again.
class TestMainDialogUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void upgraderIsConfigured();
    void quickAnswerShowsNoCheckingBox();
    void slowCheckShowsCheckingBoxAndOffer();
    void offerShowsTheVersionAsServerText();
    void updateRunsModalAndHoldsPowerOff();
    void failureBoxes_data();
    void failureBoxes();
    void errorCodeChoosesTheText_data();
    void errorCodeChoosesTheText();
    void progressIsLogged();
    void cancelledDownload_data();
    void cancelledDownload();
    void questionHoldsTheInstall_data();
    void questionHoldsTheInstall();
    void boxesSpeakTheLanguage_data();
    void boxesSpeakTheLanguage();

private:
    MainDialog *createWindow();
    void publishGood();
    // Presses the update button and waits until the check, and every box it opened, has ended.
    void checkAndWait(MainDialog *w);

    std::unique_ptr<MainDialogFixture> fixture;
    std::unique_ptr<UpdateServer> server;
    // Lives as long as the test object. init rewrites deployment.ini in it for each test, so each
    // window sees that test's server URL.
    QTemporaryDir deploymentDir;
};

// The server must exist before the ini is written, because base_url comes from it. The variable is
// set before any window is created; upgraderIsConfigured shows the upgrader then takes its base
// URL from this file.
void TestMainDialogUpdate::init()
{
    fixture = std::make_unique<MainDialogFixture>();
    QVERIFY(fixture->isValid());
    server = std::make_unique<UpdateServer>();
    QVERIFY(server->isValid());
    const QString ini = deploymentDir.filePath(QStringLiteral("deployment.ini"));
    QFile f(ini);
    // Truncate drops the previous test's URL, so a shorter new URL cannot leave old bytes behind.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[update]\nbase_url=" + server->baseUrl().toUtf8() + "\n");
    f.close();
    qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(ini));
}

// The fixture and its window go first, then the server. Unsetting the variable keeps later code
// from reading this test's deployment file.
void TestMainDialogUpdate::cleanup()
{
    fixture.reset();
    server.reset();
    qunsetenv("OCULANE_DEPLOYMENT");
}

// Clicking the setup button brings up the page that holds the update buttons. upgraderIsConfigured
// calls fixture->create directly because it presses nothing.
MainDialog *TestMainDialogUpdate::createWindow()
{
    MainDialog *w = fixture->create();
    fixture->ui()->buttonSetup->click();
    return w;
}

// Publishes version 1.0.8 as a tar holding the good script and a VERSION file. The version line
// has the form "version;file;size;md5", for example "1.0.8;tessaview-1.0.8.tar;<size>;<md5>". The
// size is read back from the server, so it matches the tar the server built.
void TestMainDialogUpdate::publishGood()
{
    UpdateServer::Package good;
    good.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" } };
    const QString md5 = server->addPackage(QStringLiteral("tessaview-1.0.8.tar"), good);
    QVERIFY(!md5.isEmpty());
    QVERIFY(server->writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                         .arg(server->fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                         .arg(md5)
                                         .toUtf8()));
}

// Allows up to 20 s for the check to end.
void TestMainDialogUpdate::checkAndWait(MainDialog *w)
{
    fixture->ui()->buttonUpdate->click();
    QVERIFY(waitUntil([w] { return !MainDialogTestAccess::updateCheckInProgress(w); }, 20000));
}

// The region setting and the log capture must both exist before create: the test reads the
// upgrader's settings and its initialization log right after construction. The setting "China" is
// expected to reach the upgrader as "cn".
void TestMainDialogUpdate::upgraderIsConfigured()
{
    fixture->setConfig(QStringLiteral("global/server_region"), QStringLiteral("China"));
    LogCapture log;
    MainDialog *w = fixture->create();
    FirmwareUpgrader *u = MainDialogTestAccess::firmwareUpgrader(w);
    QVERIFY(u);
    QCOMPARE(u->parent(), w);
    QCOMPARE(u->productModel(), QStringLiteral("RK52"));
    QCOMPARE(u->region(), QStringLiteral("cn"));
    QCOMPARE(u->baseUrl(), server->baseUrl());
    // Both folders are expected inside the fixture's device root, not the real file system.
    QCOMPARE(u->downloadDir(), fixture->deviceRoot().path(QStringLiteral("/tmp/ota")));
    QCOMPARE(u->appDir(), fixture->deviceRoot().path(QStringLiteral("/root/app")));
    QVERIFY(
        log.contains(QStringLiteral("[OTA] FirmwareUpgrader initialized: Product Model: RK52 Region: \"cn\" "
                                    "Base URL: \"%1\"")
                         .arg(server->baseUrl())));
}

// Serving 1.0.6 leads to the up-to-date box and no offer, so the made-up package fields
// "fw.tar;1;abc" are never fetched.
void TestMainDialogUpdate::quickAnswerShowsNoCheckingBox()
{
    QVERIFY(server->writeVersionFile("1.0.6;fw.tar;1;abc\n"));
    MainDialog *w = createWindow();
    // However slow this machine, the answer comes before the delay ends.
    MainDialogTestAccess::setUpdateCheckDelayMs(w, 600000);
    BoxAnswerer boxes(false);
    checkAndWait(w);
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }));
    QCOMPARE(boxes.boxes, QStringList { "System Update|Current version is up to date" });
    QVERIFY(!MainDialogTestAccess::updateCheckingBox(w));
    // The delay timer must be stopped by the answer, otherwise it could later open a checking box
    // for a check that has ended.
    QVERIFY(!w->findChild<QTimer *>(QStringLiteral("updateCheckDelayTimer"))->isActive());
    QVERIFY(!w->findChild<MsgDialog *>(QStringLiteral("updateCheckingBox")));
}

// While the server holds, the check cannot finish, so the checking box must appear once the delay
// has passed. The assertion right after the click shows the box is not shown at once.
void TestMainDialogUpdate::slowCheckShowsCheckingBoxAndOffer()
{
    publishGood();
    QVERIFY(server->hold(true));
    MainDialog *w = createWindow();
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    fixture->ui()->buttonUpdate->click();
    QVERIFY(!MainDialogTestAccess::updateCheckingBox(w));
    QVERIFY(waitUntil([w] {
        MsgDialog *box = MainDialogTestAccess::updateCheckingBox(w);
        return box && box->isVisible();
    }));
    QVERIFY(clock.elapsed() >= 400); // 450 ms, within the coarse timers' margin
    MsgDialog *checking = MainDialogTestAccess::updateCheckingBox(w);
    QCOMPARE(checking->findChild<QLabel *>(QStringLiteral("labelTitle"))->text(),
             QStringLiteral("System Update"));
    QCOMPARE(checking->findChild<QLabel *>(QStringLiteral("labelMsg"))->text(),
             QStringLiteral("Checking for updates..."));
    // The box is neither modal nor given a button caption, so BoxAnswerer never picks it up. The
    // dialog must remove it itself, which the guard below detects.
    QVERIFY(!checking->isModal());
    QVERIFY(checking->findChild<QPushButton *>(QStringLiteral("buttonMiddle1"))->text().isEmpty());

    // A second press during the check only logs.
    fixture->ui()->buttonUpdate_2->click();
    QVERIFY(log.contains(QStringLiteral("[OTA] Check already in progress, ignoring click")));
    // Both presses log the click and only the second also logs the ignore, giving two click lines
    // and one ignore line.
    QCOMPARE(log.count(QStringLiteral("[OTA] Check update button clicked")), 2);

    // The QPointer turns null once the checking box is deleted, which the test waits for after the
    // offer.
    QPointer<MsgDialog> guard(checking);
    // Created before the hold is released, so it is already polling when the offer opens.
    BoxAnswerer boxes(false);
    QVERIFY(server->hold(false));
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 20000));
    QCOMPARE(boxes.boxes, QStringList { "System Update|New version: 1.0.8\nUpdate now?" });
    QVERIFY(waitUntil([&] { return guard.isNull(); }));
    // The offered version is kept after No.
    QCOMPARE(MainDialogTestAccess::offeredVersion(w), QStringLiteral("1.0.8"));
    QVERIFY(log.contains(QStringLiteral("[OTA] User cancelled upgrade")));
    // "No" starts nothing.
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::Idle);
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    QVERIFY(!QFile::exists(fixture->deviceRoot().path(QStringLiteral("/tmp/ota/tessaview-1.0.8.tar"))));
    QCOMPARE(w->runningJobs(), 0);
}

// QByteArrayLiteral keeps the bytes after the embedded NUL; a plain char pointer would end the
// data at the NUL.
void TestMainDialogUpdate::offerShowsTheVersionAsServerText()
{
    // The version file's name of a version is a server's text: in the box, a NUL and the other
    // control characters show as U+FFFD, and what follows a NUL shows too.
    QVERIFY(server->writeVersionFile(QByteArrayLiteral("1.0.8\0rc\a2;fw.tar;1;abc\n")));
    MainDialog *w = createWindow();
    BoxAnswerer boxes(false);
    checkAndWait(w);
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 20000));
    QCOMPARE(boxes.boxes,
             QStringList { QStringLiteral("System Update|New version: 1.0.8\uFFFDrc\uFFFD2\nUpdate now?") });
    // Only the box text is cleaned: the stored version keeps the NUL and the bell character
    // exactly as the server sent them.
    QCOMPARE(MainDialogTestAccess::offeredVersion(w),
             QStringLiteral("1.0.8") + QChar(0) + QStringLiteral("rc\a2"));
}

// Runs a real update end to end, with the idle power-off configured at 3 minutes, to show that
// power-off waits for the running job.
void TestMainDialogUpdate::updateRunsModalAndHoldsPowerOff()
{
    publishGood();
    fixture->setConfig(QStringLiteral("power/auto_poweroff_min"), 3);
    MainDialog *w = createWindow();
    LogCapture log;

    // The server keeps the package back until the running update has been looked at.
    BoxAnswerer boxes(true, [this] { server->hold(true); });
    fixture->ui()->buttonUpdate->click();
    // The progress dialog exists and the update counts as running while the server holds the
    // package.
    QVERIFY(waitUntil([w] { return MainDialogTestAccess::uploadDlg(w) && w->isUpdateRunning(); }, 20000));
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    QVERIFY(progress->isVisible());
    QVERIFY(progress->isModal());
    QCOMPARE(progress->type, int(UploadDlg::VersionDownload));
    QCOMPARE(QApplication::activeModalWidget(), progress);
    QCOMPARE(w->runningJobs(), 1);
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::DownloadingFirmware);
    QVERIFY(log.contains(QStringLiteral("[OTA] User confirmed upgrade to \"1.0.8\"")));

    // The idle power-off waits for it.
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);
    // Emits the timer's timeout at once instead of waiting three minutes; the direct connection
    // runs the connected slots before the call returns.
    QVERIFY(QMetaObject::invokeMethod(power, "timeout", Qt::DirectConnection));
    QVERIFY(log.contains(QStringLiteral("Power Off held back: 1 job(s) running")));
    // The device root recorded no poweroff call.
    QVERIFY(fixture->deviceRoot().calls(QStringLiteral("poweroff")).isEmpty());

    // Let it finish: the success box, then the application's event loop (here this one) is asked to
    // quit one second after the box has been closed.
    // QCoreApplication::exec, not a local loop: the quit must not stay pending for later dialogs.
    QTimer bound;
    // If nothing quits within 60 s, exec returns 7 and the QCOMPARE below fails instead of
    // hanging.
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(60000);
    // Posted with zero delay, so the hold is released only once exec is running. The success box
    // and the requested quit then happen inside this loop, and a normal quit returns 0.
    QTimer::singleShot(0, [this] { server->hold(false); });
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(boxes.boxes,
             QStringList({ "System Update|New version: 1.0.8\nUpdate now?",
                           "System Update|Update complete, restarting..." }));
    // The progress dialog may already be deleted, which the QPointer shows as null.
    QVERIFY(!progress || !progress->isVisible());
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(!w->isUpdateRunning());
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::Completed);
    // The script wrote VERSION, so the package really installed.
    QCOMPARE(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
    QVERIFY(log.contains(QStringLiteral("[OTA] Upgrade successful, application will exit for restart")));
}

// Each row names how the server is set up and the boxes expected in order. Since BoxAnswerer
// accepts, an offer is followed by the outcome.
void TestMainDialogUpdate::failureBoxes_data()
{
    QTest::addColumn<QString>("serverState");
    QTest::addColumn<QStringList>("boxes");

    const QString offer = QStringLiteral("System Update|New version: 1.0.8\nUpdate now?");
    const QString failed = QStringLiteral("System Update|Update failed, please try again later");
    // With no version file the check fails at once with a network error, and no offer appears.
    QTest::newRow("no version file") << "no version file" << QStringList { "System Update|Network error" };
    QTest::newRow("unreadable version file") << "unreadable version file" << QStringList { failed };
    // The version line names a tar that is no longer there, so fetching it after Yes fails as a
    // network error.
    QTest::newRow("package missing") << "package missing"
                                     << QStringList { offer, "System Update|Network error" };
    // The download succeeds but its digest does not match, which leads to the generic failure
    // text.
    QTest::newRow("wrong digest") << "wrong digest" << QStringList { offer, failed };
    // The updater reports the failed script as an error and then as a failed completion.
    QTest::newRow("script fails") << "script fails" << QStringList { offer, failed, failed };
}

// Each row gets a fresh server and window; the row's name picks the version file and the package.
void TestMainDialogUpdate::failureBoxes()
{
    QFETCH(QString, serverState);
    QFETCH(QStringList, boxes);

    UpdateServer::Package package;
    package.files
        = { { "upgrade.sh", serverState == QLatin1String("script fails") ? "exit 1\n" : goodScript } };
    const QString md5 = server->addPackage(QStringLiteral("fw.tar"), package);
    QVERIFY(!md5.isEmpty());
    // The HTML body is not in the "version;file;size;md5" form, which leads to the generic failure
    // box.
    if (serverState == QLatin1String("unreadable version file"))
        QVERIFY(server->writeVersionFile("<html>Not here</html>\n"));
    else if (serverState != QLatin1String("no version file"))
        QVERIFY(server->writeVersionFile(QStringLiteral("1.0.8;fw.tar;%1;%2\n")
                                             .arg(server->fileSize(QStringLiteral("fw.tar")))
                                             .arg(serverState == QLatin1String("wrong digest")
                                                      ? QStringLiteral("0123456789abcdef0123456789abcdef")
                                                      : md5)
                                             .toUtf8()));
    // Removed after the version line was written, so that line still carries the real size and
    // digest.
    if (serverState == QLatin1String("package missing"))
        QVERIFY(server->removeFile(QStringLiteral("fw.tar")));

    MainDialog *w = createWindow();
    BoxAnswerer answerer(true);
    fixture->ui()->buttonUpdate->click();
    // Waits for exactly the expected number of boxes and no modal widget left, so a missing box
    // and an extra box both fail.
    QVERIFY(waitUntil(
        [&] { return answerer.boxes.size() == boxes.size() && !QApplication::activeModalWidget(); }, 30000));
    QCOMPARE(answerer.boxes, boxes);
    QVERIFY(!MainDialogTestAccess::updateCheckInProgress(w));
    QVERIFY(!MainDialogTestAccess::updateCheckingBox(w));
    QVERIFY(!MainDialogTestAccess::uploadDlg(w));
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(!w->isUpdateRunning());
    // Every row leaves VERSION absent or empty: nothing was installed.
    QVERIFY(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")).isEmpty());
}

// Only NetworkError has its own text. Every other code shares the generic failure text.
void TestMainDialogUpdate::errorCodeChoosesTheText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("NetworkError") << int(FirmwareUpgrader::NetworkError) << "Network error";
    QTest::newRow("ParseError") << int(FirmwareUpgrader::ParseError)
                                << "Update failed, please try again later";
    QTest::newRow("FileError") << int(FirmwareUpgrader::FileError) << "Update failed, please try again later";
    QTest::newRow("ChecksumError") << int(FirmwareUpgrader::ChecksumError)
                                   << "Update failed, please try again later";
    QTest::newRow("ProcessError") << int(FirmwareUpgrader::ProcessError)
                                  << "Update failed, please try again later";
}

// Calls the error handler directly, with no server. The answerer must exist before the call,
// because the box is modal and blocks inside it. The boxes are compared as soon as the call
// returns.
void TestMainDialogUpdate::errorCodeChoosesTheText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    MainDialog *w = createWindow();
    LogCapture log;
    BoxAnswerer boxes(false);
    // The details carry HTML tags: they must appear word for word in the warning log, while the
    // box shows only the code's text.
    MainDialogTestAccess::upgradeError(w, FirmwareUpgrader::ErrorCode(code),
                                       QStringLiteral("details <b>x</b>"));
    QCOMPARE(boxes.boxes, QStringList { "System Update|" + text });
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[OTA] Upgrade error: \"%1\" \"details <b>x</b>\"")
                             .arg(FirmwareUpgrader::errorCodeName(FirmwareUpgrader::ErrorCode(code)))));
}

// Before startUpdateJob there is no progress dialog, so progress is not logged. 524288 of 1048576
// bytes is 512 of 1024 KB, logged as 50 %.
void TestMainDialogUpdate::progressIsLogged()
{
    MainDialog *w = createWindow();
    LogCapture log;
    // Only while the progress dialog shows.
    MainDialogTestAccess::downloadProgress(w, 524288, 1048576, 50);
    QVERIFY(!log.contains(QStringLiteral("[OTA] Download progress:")));

    MainDialogTestAccess::startUpdateJob(w);
    QVERIFY(MainDialogTestAccess::uploadDlg(w));
    MainDialogTestAccess::downloadProgress(w, 524288, 1048576, 50);
    QVERIFY(log.contains(QStringLiteral("[OTA] Download progress: 50 % ( 512 / 1024 KB)")));
}

// Expected order per locale: the offer, the title-only cancel question, then the cancelled box.
// Captions cover the two two-button boxes: the offer and the question.
void TestMainDialogUpdate::cancelledDownload_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("en_US") << "en_US"
                           << QStringList { "System Update|New version: 1.0.8\nUpdate now?",
                                            "Cancel Download?|", "System Update|Download cancelled" }
                           << QStringList { "Yes|No", "Confirm|Continue" };
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringList { "系统更新|新版本：1.0.8\n立即更新？", "取消下载？|",
                                            "系统更新|下载已取消" }
                           << QStringList { "是|否", "确认|继续" };
    QTest::newRow("es_ES") << "es_ES"
                           << QStringList { "Actualización|Nueva versión: 1.0.8\n¿Actualizar ahora?",
                                            "¿Cancelar descarga?|", "Actualización|Descarga cancelada" }
                           << QStringList { "Sí|No", "Confirmar|Continuar" };
}

// 512 KB at 32 KB a second takes about sixteen seconds, long enough to press cancel while part of
// the package is on disk.
void TestMainDialogUpdate::cancelledDownload()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, captions);
    // A package that takes a while over a slow link (32 KB a second).
    UpdateServer::Package big;
    QByteArray payload(512 * 1024, '\0');
    // Fills the payload with varying bytes computed from each index.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((qint64(i) * 7919) % 251);
    big.files = { { "upgrade.sh", goodScript }, { "VERSION", "1.0.8\n" }, { "payload", payload } };
    const QString md5 = server->addPackage(QStringLiteral("tessaview-1.0.8.tar"), big);
    QVERIFY(!md5.isEmpty());
    QVERIFY(server->writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                         .arg(server->fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                         .arg(md5)
                                         .toUtf8()));
    QVERIFY(server->setPackageRate(32 * 1024));
    MainDialog *w = createWindow();
    // Switched after the window exists; the expected texts show the boxes follow the newly loaded
    // language.
    languageSwitch()->loadLanguage(locale);
    LogCapture log;

    // Yes to the offer, then (once part of the package has come) Confirm to the cancel question.
    BoxAnswerer answerer(true);
    fixture->ui()->buttonUpdate->click();
    const QString partial = fixture->deviceRoot().path(QStringLiteral("/tmp/ota/tessaview-1.0.8.tar"));
    // A partial file that has grown shows the download is under way.
    const bool downloading = waitUntil([&] { return QFileInfo(partial).size() > 0; }, 30000);
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    const bool boxShown = progress && progress->isVisible();
    // Clicking the progress dialog asks to cancel and opens the "Cancel Download?" question. The
    // click happens only when there is something to click.
    if (downloading && boxShown)
        QTest::mouseClick(progress, Qt::LeftButton);
    const bool ended = waitUntil(
        [&] { return answerer.boxes.size() == boxes.size() && !QApplication::activeModalWidget(); }, 30000);
    // The language is restored before any check, because a failing QVERIFY returns from the test
    // and would leave the locale set for later rows and tests.
    languageSwitch()->loadLanguage(QStringLiteral("en_US"));
    QVERIFY(downloading && boxShown);
    QVERIFY(ended);
    QCOMPARE(answerer.boxes, boxes);
    QCOMPARE(answerer.captions, captions);

    // The download has ended and its partial package is gone; nothing was installed.
    QCOMPARE(MainDialogTestAccess::firmwareUpgrader(w)->state(), FirmwareUpgrader::Idle);
    // Cancelling deleted the partial package.
    QVERIFY(!QFile::exists(partial));
    QVERIFY(!progress || !progress->isVisible());
    QCOMPARE(w->runningJobs(), 0);
    QVERIFY(!w->isUpdateRunning());
    QVERIFY(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("[OTA] User cancelled the download")));
}

// The button to press on the question and whether the package should then be installed. An empty
// name means the question is ended without a press.
void TestMainDialogUpdate::questionHoldsTheInstall_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("installs");
    QTest::newRow("Confirm") << "buttonLeft1" << false;
    QTest::newRow("Continue") << "buttonRight1" << true;
    // SIGTERM: the program's loops end, the question's with them.
    QTest::newRow("no answer") << "" << false;
}

// The package comes in full while the operator is still asked "Cancel Download?": nothing is
// installed until the answer. "Confirm" cancels; "Continue" installs then. The progress box is hidden
// while the question shows and comes back after "Continue". A question whose loop ends without a
// press (the program ending) is no answer: nothing is installed, cancelled or shown again.
void TestMainDialogUpdate::questionHoldsTheInstall()
{
    QFETCH(QString, button);
    QFETCH(bool, installs);
    publishGood();
    MainDialog *w = createWindow();
    LogCapture log;
    // A title-only box shows its title in labelTitleMsg and hides the usual title label, so this
    // picks whichever label is visible.
    const auto title = [](QWidget *box) {
        auto *alone = box->findChild<QLabel *>(QStringLiteral("labelTitleMsg"));
        return alone->isVisible() ? alone->text()
                                  : box->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
    };
    const auto press = [](QWidget *box, const QString &name) {
        QTest::mouseClick(box->findChild<QPushButton *>(name), Qt::LeftButton);
    };

    // Yes to the offer; the server keeps the package back until the question is open.
    ModalAnswerer offer([&](QWidget *box) {
        server->hold(true);
        press(box, QStringLiteral("buttonLeft1"));
    });
    fixture->ui()->buttonUpdate->click();
    // Allows 20 s for the offer to be answered and the update to start.
    QVERIFY(waitUntil([&] { return offer.answered() && w->isUpdateRunning(); }, 20000));
    const QPointer<UploadDlg> progress = MainDialogTestAccess::uploadDlg(w);
    FirmwareUpgrader *upgrader = MainDialogTestAccess::firmwareUpgrader(w);
    QCOMPARE(upgrader->state(), FirmwareUpgrader::DownloadingFirmware);
    // The spy is attached before the server is released, so the completion signal cannot be
    // missed.
    QSignalSpy downloaded(upgrader, &FirmwareUpgrader::downloadCompleted);

    QStringList endBoxes;
    // The filter lets through only boxes titled "System Update", so the cancel question is left to
    // the question answerer. The middle button closes each box, and its text is recorded.
    ModalAnswerer end(
        [&](QWidget *box) {
            endBoxes << box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            press(box, QStringLiteral("buttonMiddle1"));
        },
        120000, [&](QWidget *box) { return title(box) == QLatin1String("System Update"); });
    bool progressHidden = false;
    bool came = false;
    // Both start at values the later checks reject, so a question handler that never ran makes
    // those checks fail.
    FirmwareUpgrader::State stateAfterDownload = FirmwareUpgrader::ExecutingUpgrade;
    QByteArray installedWhileAsked = "?";
    ModalAnswerer question(
        [&](QWidget *box) {
            // While the question shows, the progress dialog is expected to be hidden but still
            // open.
            progressHidden = !progress->isVisible() && progress->isOpen();
            // Released inside the question's handler, so the whole package arrives while the
            // question is still unanswered. The state and the installed file are read before any
            // answer is given.
            server->hold(false);
            came = waitUntil([&] { return downloaded.count() == 1; }, 30000);
            stateAfterDownload = upgrader->state();
            installedWhileAsked = fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION"));
            // With no button, quitting the application's loop ends the question without a press.
            if (button.isEmpty())
                QCoreApplication::quit();
            else
                press(box, button);
        },
        60000, [&](QWidget *box) { return title(box) == QLatin1String("Cancel Download?"); });
    if (button.isEmpty()) {
        // The program's own loop (the application's here) around the question's. What the
        // question's end left is noted before the program goes on ending.
        bool boxBack = true;
        bool stillRunning = false;
        // Posted to the window and run once exec below is running, so the question's loop nests
        // inside the application's loop.
        QTimer::singleShot(0, w, [&] {
            MainDialogTestAccess::uploadDlgCancelRequested(w);
            boxBack = progress && progress->isVisible();
            stillRunning = w->isUpdateRunning() && w->runningJobs() == 1;
        });
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        bound.start(60000);
        // A normal quit returns 0; the 60 s bound returns 7.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(question.answered());
        QVERIFY(came);
        // Even with no answer, the finished download leaves the upgrader idle rather than
        // installing.
        QCOMPARE(stateAfterDownload, FirmwareUpgrader::Idle);
        QVERIFY(!boxBack);
        QVERIFY(stillRunning);
        QVERIFY(!log.contains(QStringLiteral("[OTA] Installing the package")));
        QVERIFY(!log.contains(QStringLiteral("[OTA] User cancelled the download")));
        QVERIFY(endBoxes.isEmpty());
        QVERIFY(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")).isEmpty());
        return;
    }
    // This click opens the question; its handler releases the server and answers from inside the
    // question's loop.
    QTest::mouseClick(progress, Qt::LeftButton);
    // Allows up to 60 s for the question to be answered.
    QTRY_VERIFY_WITH_TIMEOUT(question.answered(), 60000);
    QVERIFY(came);
    // The first argument of downloadCompleted is true, reporting a successful download.
    QCOMPARE(downloaded.at(0).at(0).toBool(), true);
    QVERIFY(progressHidden);
    QCOMPARE(stateAfterDownload, FirmwareUpgrader::Idle);
    // VERSION was still empty while the question was open, so the install waited for the answer.
    QCOMPARE(installedWhileAsked, QByteArray());
    QVERIFY(log.contains(QStringLiteral(
        "[OTA] Download finished while the cancel question is open; the installation waits for the answer")));
    // Waiting is no failure of the updater.
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("FirmwareUpgrader error")));
    QVERIFY(!log.contains(QStringLiteral("[OTA] Upgrade error")));

    // Confirm: the download-cancelled box, an idle upgrader, no running job and nothing installed.
    if (!installs) {
        QVERIFY(end.answered());
        QCOMPARE(endBoxes, QStringList { "Download cancelled" });
        QCOMPARE(upgrader->state(), FirmwareUpgrader::Idle);
        QVERIFY(!progress || !progress->isOpen());
        QCOMPARE(w->runningJobs(), 0);
        QVERIFY(!w->isUpdateRunning());
        QVERIFY(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")).isEmpty());
        return;
    }
    // The progress box is back while the package installs; then the application is asked to end one
    // second after the success box (this loop stands for its event loop).
    QVERIFY(progress->isVisible());
    QVERIFY(w->isUpdateRunning());
    // Same bound as before: the install and the quit after the success box must happen inside this
    // exec.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(endBoxes, QStringList { "Update complete, restarting..." });
    QCOMPARE(upgrader->state(), FirmwareUpgrader::Completed);
    QCOMPARE(fixture->deviceRoot().read(QStringLiteral("/root/app/VERSION")), QByteArray("1.0.8\n"));
    QVERIFY(!progress || !progress->isOpen());
    QCOMPARE(w->runningJobs(), 0);
}

// Accepting leads to a missing package, so each locale shows the offer and then its network-error
// text.
void TestMainDialogUpdate::boxesSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringList { "系统更新|新版本：1.0.8\n立即更新？", "系统更新|网络错误" };
    QTest::newRow("es_ES") << "es_ES"
                           << QStringList { "Actualización|Nueva versión: 1.0.8\n¿Actualizar ahora?",
                                            "Actualización|Error de red" };
}

void TestMainDialogUpdate::boxesSpeakTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, boxes);
    // The named fw.tar was never published, so fetching it after Yes fails.
    QVERIFY(server->writeVersionFile("1.0.8;fw.tar;1;abc\n")); // no such package: a network error
    MainDialog *w = createWindow();
    languageSwitch()->loadLanguage(locale);
    BoxAnswerer answerer(true);
    fixture->ui()->buttonUpdate->click();
    const bool ended = waitUntil(
        [&] { return answerer.boxes.size() == boxes.size() && !QApplication::activeModalWidget(); }, 30000);
    // Restored before the checks, for the same reason as in cancelledDownload.
    languageSwitch()->loadLanguage(QStringLiteral("en_US"));
    QVERIFY(ended);
    QCOMPARE(answerer.boxes, boxes);
    // The window is needed only for the buttons and boxes it shows. Q_UNUSED keeps the compiler
    // quiet about the pointer.
    Q_UNUSED(w);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogUpdate)
#include "tst_maindialog_update.moc"
