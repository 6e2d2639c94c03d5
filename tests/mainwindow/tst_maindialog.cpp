// The main window as a whole: what its constructor sets up and in which order, the first page, the
// info-input checks of the camera button, the page buttons and return buttons, the texts set at run
// time, and its end, also in the middle of a job.
#include "emailsender.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "printerlinkpolicy.h"
#include "scopedenv.h"
#include "screeningserver.h"
#include "updateserver.h"
#include "wifiprinterservice.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <ctime>

namespace {

// Reads the texts of a MsgDialog from inside its exec().
struct BoxSeen
{
    // Title label text, or an empty string when the box has no child named labelTitle.
    QString title;
    QString text;
    // The box's parent widget, which the tests compare with the window to learn whose box it was.
    QWidget *parent = nullptr;
};

// Builds an action for ModalAnswerer. It copies the title and message labels of the box it is
// handed into *seen, records the box's parent, then clicks the box's buttonMiddle1. The caller
// owns seen and must keep it alive until the box has been answered.
ModalAnswerer::Action readAndClose(BoxSeen *seen)
{
    return [seen](QWidget *dialog) {
        const auto *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitle"));
        const auto *message = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"));
        seen->title = title ? title->text() : QString();
        seen->text = message ? message->text() : QString();
        seen->parent = dialog->parentWidget();
        // In every test that uses this action, the click on buttonMiddle1 is what ends the box.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    };
}

// Both sides of sameIcon are drawn in this one mode, so a difference of mode cannot make equal
// icons look different.
QIcon::Mode iconMode = QIcon::Normal;

// Compares by drawing rather than by QIcon identity: the button's icon and a fresh icon made from
// path are each rendered at 70x60, and the images are compared pixel for pixel. A null expected
// image, as when path names no loadable file, gives false, so two empty pictures never count as a
// match.
bool sameIcon(const QIcon &icon, const QString &path)
{
    const QSize size(70, 60);
    const QImage shown = icon.pixmap(size, iconMode).toImage();
    const QImage expected = QIcon(path).pixmap(size, iconMode).toImage();
    return !expected.isNull() && shown == expected;
}

// The boxes a job shows while it runs, and the questions a touch on them asks.
enum class JobBox {
    // Each value picks what startJob starts and which box it waits for; the values ending in
    // Question also have askAboutJob open a question over that box.
    UpdateCheck,
    Download,
    DownloadQuestion,
    Upload,
    UploadQuestion,
    // The same upload as Upload, but its question is asked through the camera page's return button
    // instead of through the box.
    UploadReturnQuestion,
    Print,
    PrintQuestion,
    Mail
};

// A cloud printer that takes a request and answers it only when told.
class HeldPrinter : public QTcpServer
{
public:
    // Listens on the loopback address with no port given, so the system picks a free one and url()
    // reads it back. Each incoming socket is kept in held and rechecked on every readyRead. The
    // whole batch is also checked at once, in case its data arrived together with the connection.
    HeldPrinter()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this] { answerRequests(); });
                held << socket;
            }
            answerRequests();
        });
        listen(QHostAddress::LocalHost);
    }
    // serverPort() is 0 unless listen() succeeded; the tests check isListening() before using this
    // URL.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/apisc/sendMsg").arg(serverPort()); }
    // Answers every request, those still to come too, once it has been read whole.
    void answer()
    {
        // The flag also makes readyRead of sockets that come later answer, not only the sockets
        // held now.
        answering = true;
        answerRequests();
    }
    // True from the first connection on, even before the request is complete.
    bool hasRequest() const { return !held.isEmpty(); }
    // Requests have come, and the client has closed every connection it made.
    bool clientsGone() const
    {
        // With no requests yet this reports false, so a wait on it cannot pass before the client
        // has connected at all.
        if (held.isEmpty())
            return false;
        for (QTcpSocket *socket : held)
            if (socket->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }

private:
    // Does nothing until answer() has been called. For each held socket not yet answered, it peeks
    // at the buffered bytes and leaves them unread. It answers only when the header end and a
    // Content-Length header are present and the body is complete. A request without Content-Length
    // is left waiting.
    void answerRequests()
    {
        if (!answering)
            return;
        for (QTcpSocket *socket : qAsConst(held)) {
            // The property keeps a socket from being answered a second time when more data arrives
            // after the reply.
            if (socket->property("answered").toBool())
                continue;
            const QByteArray request = socket->peek(socket->bytesAvailable());
            const int headerEnd = request.indexOf("\r\n\r\n");
            // The search runs in a lowered copy so any spelling of the header name matches.
            // Lowering ASCII keeps every byte in place, so lengthAt is valid in request as well.
            const int lengthAt = request.toLower().indexOf("content-length:");
            if (headerEnd < 0 || lengthAt < 0)
                continue;
            // 15 is the length of "content-length:". For "Content-Length: 10\r\n" the slice is "
            // 10", which is trimmed and read as 10.
            const int length = request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                   .trimmed()
                                   .toInt();
            // The request is complete once the header, the 4-byte blank line and the body are all
            // buffered. For example, with headerEnd 120 and length 10, at least 134 bytes are
            // needed.
            if (request.size() < headerEnd + 4 + length)
                continue;
            socket->setProperty("answered", true);
            // The body {"code":0} is exactly 10 bytes, matching the Content-Length sent.
            // Connection: close lets the client end the connection, which clientsGone() then sees.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10\r\n"
                          "Connection: close\r\n\r\n{\"code\":0}");
        }
    }

    // Sockets from nextPendingConnection() are children of this server and go with it; the list
    // only points at them.
    QList<QTcpSocket *> held;
    bool answering = false;
};

// Peers that keep every job running: a port that never answers (the upload, the mail), a printer
// that holds its request and, for the download, an update server that sends the package slowly.
struct JobPeers
{
    // Stands in for the screening host, the mail host and the default update URL, so those jobs
    // wait with no answer.
    BlackholeListener silent;
    HeldPrinter printer;
    // Set only for the two download jobs and left empty for the others.
    std::unique_ptr<UpdateServer> updates;
    // Holds the environment variable that points the program at the deployment file written by
    // startJob.
    std::unique_ptr<ScopedEnv> deployment;
    // Holds the recording handed to the upload job.
    QTemporaryDir videos;
};

// Makes the window of f with its peers and starts job; box: the box the job shows.
void startJob(JobBox job, MainDialogFixture &f, JobPeers &peers, QPointer<QWidget> &box)
{
    // Writes a deployment file that points every peer at peers, sets the printer and video export
    // settings, makes the window and runs the steps that leave job's box on screen; box receives
    // that box. A failed QVERIFY returns from this helper only, so callers must check
    // QTest::currentTestFailed().
    const bool download = job == JobBox::Download || job == JobBox::DownloadQuestion;
    const bool upload
        = job == JobBox::Upload || job == JobBox::UploadQuestion || job == JobBox::UploadReturnQuestion;
    BlackholeListener &silent = peers.silent;
    QVERIFY(silent.isValid());
    QVERIFY(peers.printer.isListening());
    // Default update URL: the silent port, so an update check hangs. The download jobs replace it
    // with the update server's URL below.
    QString updateUrl = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port);
    if (download) {
        peers.updates = std::make_unique<UpdateServer>();
        UpdateServer *updates = peers.updates.get();
        QVERIFY(updates->isValid());
        // The package holds an upgrade script and a VERSION file; the returned MD5 goes into the
        // version file.
        const QString md5 = updates->addPackage(QStringLiteral("tessaview-1.0.8.tar"),
                                                { { "upgrade.sh", "exit 0\n" }, { "VERSION", "1.0.8\n" } });
        QVERIFY(!md5.isEmpty());
        // The version line is separated by semicolons: version, package file name, its size in
        // bytes and its MD5, in that order, as formatted here.
        QVERIFY(updates->writeVersionFile(QStringLiteral("1.0.8;tessaview-1.0.8.tar;%1;%2\n")
                                              .arg(updates->fileSize(QStringLiteral("tessaview-1.0.8.tar")))
                                              .arg(md5)
                                              .toUtf8()));
        // Slows the package transfer so the download is still running when the test acts on its
        // box.
        QVERIFY(updates->setPackageRate(16));
        updateUrl = updates->baseUrl();
    }
    const QString deploymentPath = f.workDir() + QStringLiteral("/deployment.ini");
    {
        QSettings d(deploymentPath, QSettings::IniFormat);
        // All four region hosts point at loopback, so whichever region the window picks, the
        // screening upload reaches the silent port.
        for (const char *key : { "china_host", "india_host", "philippines_host", "us_host" })
            d.setValue(QStringLiteral("screening/") + QLatin1String(key), QStringLiteral("127.0.0.1"));
        d.setValue(QStringLiteral("screening/port"), silent.port);
        d.setValue(QStringLiteral("cloud_printer/url"), peers.printer.url());
        d.setValue(QStringLiteral("cloud_printer/api_key"), QStringLiteral("KEY"));
        d.setValue(QStringLiteral("cloud_printer/member_code"), QStringLiteral("0123456789abcdef"));
        d.setValue(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
        d.setValue(QStringLiteral("mail/port"), silent.port);
        d.setValue(QStringLiteral("mail/mailbox"), QStringLiteral("device@oculane.test"));
        d.setValue(QStringLiteral("mail/password"), QStringLiteral("loopback"));
        d.setValue(QStringLiteral("update/base_url"), updateUrl);
    }
    // Must be set before create() below, so that the window reads this file.
    peers.deployment = std::make_unique<ScopedEnv>("OCULANE_DEPLOYMENT", QFile::encodeName(deploymentPath));
    f.setConfig(QStringLiteral("printer/type"), QStringLiteral("WiFi"));
    f.setConfig(QStringLiteral("printer/wifi_id"), QStringLiteral("ABC123456"));
    f.setConfig(QStringLiteral("video_export/enabled"), true);
    f.setConfig(QStringLiteral("video_export/email"), QStringLiteral("clinic@oculane.test"));
    if (upload)
        connectWifiStandIn(f.deviceRoot());

    MainDialog *w = f.create();
    switch (job) {
    case JobBox::UpdateCheck:
        // A zero delay lets the checking box appear at once instead of after the window's usual
        // wait.
        MainDialogTestAccess::setUpdateCheckDelayMs(w, 0);
        f.ui()->buttonSetup->click();
        f.ui()->buttonUpdate->click();
        QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::updateCheckingBox(w)
                                     && MainDialogTestAccess::updateCheckingBox(w)->isVisible(),
                                 30000);
        box = MainDialogTestAccess::updateCheckingBox(w);
        break;
    case JobBox::Download:
    case JobBox::DownloadQuestion: {
        // Clicks buttonLeft1 on the first box that the update button opens, which leads to the
        // download. The answerer is local to this case and goes out of scope after it.
        ModalAnswerer yes(ModalAnswerer::clickButton(QStringLiteral("buttonLeft1")));
        f.ui()->buttonSetup->click();
        f.ui()->buttonUpdate->click();
        QTRY_VERIFY_WITH_TIMEOUT(yes.answered(), 30000);
        // Waiting for DownloadingFirmware ensures the box taken is that of a transfer in progress,
        // not that of the check before it.
        QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::firmwareUpgrader(w)->state(),
                                  FirmwareUpgrader::DownloadingFirmware, 30000);
        box = MainDialogTestAccess::uploadDlg(w);
        break;
    }
    case JobBox::Upload:
    case JobBox::UploadQuestion:
    case JobBox::UploadReturnQuestion:
        QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::wifiManager(w).isConnected(), 30000);
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Camera);
        // A 1 MiB (1,048,576-byte) recording is handed in as if the camera had just finished; with
        // the silent peer the upload does not complete.
        MainDialogTestAccess::screeningPage(w)->onRecordingFinished(
            makeFile(peers.videos, QStringLiteral("r.avi"), 1024 * 1024));
        QVERIFY(VisionScreeningUploader::instance()->isUploading());
        box = MainDialogTestAccess::uploadDlg(w);
        break;
    case JobBox::Print:
    case JobBox::PrintQuestion:
        // The print is started directly. The printer holds its request unanswered because no test
        // here calls answer().
        MainDialogTestAccess::printTestPage(w);
        box = MainDialogTestAccess::uploadDlg(w);
        // The request is in the printer's hands.
        QTRY_VERIFY_WITH_TIMEOUT(peers.printer.hasRequest(), 30000);
        break;
    case JobBox::Mail:
        // Of the window's UploadDlg children, the last visible one found becomes the mail's box.
        MainDialogTestAccess::sendCurrentResultEmail(w, false, TestRecord());
        for (UploadDlg *dialog : w->findChildren<UploadDlg *>())
            if (dialog->isVisible())
                box = dialog;
        break;
    }
    // The common check: every case must end with a box on screen.
    QVERIFY(box && box->isVisible());
}

// The touch on the job's box that asks its question (for the upload on the camera page, also its
// return button); the question runs its loop inside this call.
void askAboutJob(JobBox job, MainDialog *w)
{
    // Both calls open a MsgDialog question and block in its loop, so whatever a ModalAnswerer does
    // to the question happens before this returns.
    if (job == JobBox::UploadReturnQuestion)
        MainDialogTestAccess::screeningPage(w)->onCameraReturnClicked();
    else
        MainDialogTestAccess::uploadDlgCancelRequested(w);
}
} // namespace

// Lets JobBox be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(JobBox)

class TestMainDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();

    void constructionOrder();
    void startState();
    void languageComesBeforeTheForm();
    void timezoneAtStart_data();
    void timezoneAtStart();
    void uiTestPrefill_data();
    void uiTestPrefill();
    void startWorkFollowsTheFirstFrame();
    void hiddenWindowStartsWorkAtOnce();
    void pressStartsWorkAtOnce();
    void offScreenIconsWaitForTheirPage();

    void validateInfoInputChecks_data();
    void validateInfoInputChecks();
    void cameraButtonChecksEntries_data();
    void cameraButtonChecksEntries();
    void homeButtonResetsEntries();
    void genderButtons();

    void pageButtonsPrepareAndNavigate_data();
    void pageButtonsPrepareAndNavigate();
    void returnButtonsGoBack();
    void referralButtonsStoreProfile_data();
    void referralButtonsStoreProfile();

    void printerLinkPolicy_data();
    void printerLinkPolicy();
    void bluetoothScanOutcome_data();
    void bluetoothScanOutcome();

    void runtimeTextsSurviveRetranslation_data();
    void runtimeTextsSurviveRetranslation();
    void formOutlivesWhatHoldsIt();
    void deletedWindowStopsFiltering();
    void windowGoesWhileABoxShows_data();
    void windowGoesWhileABoxShows();
    void questionEndedWithoutAnAnswer_data();
    void questionEndedWithoutAnAnswer();

private:
    // One fixture shared across the data rows of a test. pageButtonsPrepareAndNavigate uses it so
    // that its rows reuse one window.
    RowFixture rows;
};

// Checks the order of the constructor's steps by the positions of their log lines. The idle times
// are set to 5 and 10 minutes so that both timers arm and log.
void TestMainDialog::constructionOrder()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("power/auto_timeout_min"), 5);
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), 10);

    LogCapture log;
    MainDialog *w = f.create(false);
    QVERIFY(w);

    // Settings, then the language, then the form, the first page and the idle timers.
    const int dump = log.indexOf(QStringLiteral("=== AppConfig Dump ==="));
    const int language = log.indexOf(QStringLiteral("Switched language to locale: \"en_US\""));
    const int firstPage = log.indexOf(QStringLiteral("Navigated to PageID: 110 (InfoInput)"));
    const int screenOff = log.indexOf(QStringLiteral("Screen Off timer armed for 5 minutes"));
    const int powerOff = log.indexOf(QStringLiteral("Power Off timer armed for 10 minutes"));
    const int male = log.indexOf(QStringLiteral("Gender selected: Male"));
    // indexOf gives -1 for a missing line. Each index must be above the one before, and the dump's
    // index must be at least 0, so all five lines must be present. On failure the whole log is
    // printed.
    QVERIFY2(dump >= 0 && language > dump, qPrintable(log.texts().join('\n')));
    QVERIFY(firstPage > language);
    QVERIFY(screenOff > firstPage);
    QVERIFY(powerOff > screenOff);
    // The start state of the gender is set without the button's log line.
    QCOMPARE(male, -1);
    // The first page is shown without preparation.
    QVERIFY(!log.contains(QStringLiteral("Populating items for PageID")));
}

void TestMainDialog::startState()
{
    // Checks the window right after construction: page, history, flags, labels, default entries
    // and timers.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create(false);
    Ui::MainDialog *ui = f.ui();

    QCOMPARE(w->metaObject()->className(), "MainDialog");
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QVERIFY(MainDialogTestAccess::navigator(w)->history().isEmpty());
    // Masking with both flags and comparing with both checks that each flag is set, whatever other
    // flags the window has.
    QCOMPARE(w->windowFlags() & (Qt::Window | Qt::FramelessWindowHint), Qt::Window | Qt::FramelessWindowHint);
    QVERIFY(ui->labelMainSignal->isHidden());
    // The casts make the initializer list a list of QWidget pointers.
    for (QWidget *frame : { static_cast<QWidget *>(ui->frameName), static_cast<QWidget *>(ui->frameSex),
                            static_cast<QWidget *>(ui->frameDate) })
        QVERIFY(frame->testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(ui->labelMachineIDModel->text(), QStringLiteral("Product Model: RK52"));
    QCOMPARE(ui->labelMachineIDSWVersion->text(), QStringLiteral("Version: v1.0.7-Ext"));

    QCOMPARE(ui->editName->text(), QStringLiteral("Please enter your name"));
    QCOMPARE(ui->editDate->text(), QStringLiteral("Year-Month-Date"));
    QVERIFY(MainDialogTestAccess::isMale(w));
    // The selected gender shows the plain icon and the other gender shows the "1" variant.
    QVERIFY(sameIcon(ui->buttonMale->icon(), QStringLiteral(":/png/mainpage/male@2x.png")));
    QVERIFY(sameIcon(ui->buttonFemale->icon(), QStringLiteral(":/png/mainpage/female1@2x.png")));

    // A repeating timer with a one-second interval.
    QTimer *status = MainDialogTestAccess::statusTimer(w);
    QVERIFY(status && status->isActive());
    QCOMPARE(status->interval(), 1000);
    QVERIFY(!status->isSingleShot());
    // Defaults: "never" for both idle times.
    QVERIFY(MainDialogTestAccess::screenOffTimer(w)->isSingleShot());
    QVERIFY(MainDialogTestAccess::powerOffTimer(w)->isSingleShot());
    QVERIFY(!MainDialogTestAccess::screenOffTimer(w)->isActive());
    QVERIFY(!MainDialogTestAccess::powerOffTimer(w)->isActive());
    // No job is running right after start.
    QCOMPARE(w->runningJobs(), 0);
}

void TestMainDialog::init()
{
    // Runs before each test function and before each of its data rows.
    rows.dropUnlessCurrent();
}

void TestMainDialog::cleanupTestCase()
{
    // Runs once, after the last test.
    rows.drop();
}

void TestMainDialog::cleanup()
{
    // Runs after each row, whether it failed or not.
    rows.dropAfterFailure();
    // A test that failed half-way must not leave the next one in another language.
    if (LanguageSwitch *s = languageSwitch())
        s->loadLanguage(QStringLiteral("en_US"));
}

void TestMainDialog::languageComesBeforeTheForm()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The language is set in the config before create(), so the form is built with translated
    // texts.
    f.setConfig(QStringLiteral("global/language"), QStringLiteral("Chinese"));
    MainDialog *w = f.create(false);
    Ui::MainDialog *ui = f.ui();

    QCOMPARE(ui->labelBirthday->text(), QStringLiteral("生日"));
    QCOMPARE(ui->editName->text(), QStringLiteral("请输入你的名字"));
    QCOMPARE(ui->labelMachineIDModel->text(), QStringLiteral("产品型号： RK52"));
    QCOMPARE(ui->labelMachineIDSWVersion->text(), QStringLiteral("版本：v1.0.7-Ext"));
    // The translated placeholder counts as no name.
    BoxSeen seen;
    // readAndClose records the box's text and closes the box, so the click returns.
    ModalAnswerer box(readAndClose(&seen));
    QTest::mouseClick(ui->buttonCamera, Qt::LeftButton);
    QVERIFY(box.answered());
    QCOMPARE(seen.text, QStringLiteral("用户名不能为空！"));
    // w is made only for the effects of its construction.
    Q_UNUSED(w)
    languageSwitch()->loadLanguage(QStringLiteral("en_US"));
}

void TestMainDialog::timezoneAtStart_data()
{
    // zone is the config value; linkTarget is the zoneinfo name that the localtime link must end
    // with.
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("linkTarget");
    // For 0 the target column is not used: the link must stay as it was.
    QTest::newRow("0 leaves the system zone") << 0 << QStringLiteral("UTC");
    QTest::newRow("55 is India") << 55 << QStringLiteral("Asia/Kolkata");
    QTest::newRow("80 is China") << 80 << QStringLiteral("Asia/Shanghai");
}

void TestMainDialog::timezoneAtStart()
{
    QFETCH(int, zone);
    QFETCH(QString, linkTarget);
    // TZ is saved here and put back at the end, whether or not it was set, so later tests see the
    // same zone.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousTz = qgetenv("TZ");
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("timezone/zone"), zone);
    // The link lives under the fixture's device root, not under the real /etc.
    const QString localtime = f.deviceRoot().path(QStringLiteral("/etc/localtime"));
    const QString before = QFileInfo(localtime).symLinkTarget();
    f.create(false);

    const QString after = QFileInfo(localtime).symLinkTarget();
    // For example, zone 55 must leave the link ending in /zoneinfo/Asia/Kolkata.
    if (zone == 0)
        QCOMPARE(after, before);
    else
        QVERIFY2(after.endsWith(QStringLiteral("/zoneinfo/") + linkTarget), qPrintable(after));

    if (hadTz)
        qputenv("TZ", previousTz);
    else
        qunsetenv("TZ");
    // tzset() makes the C library reread TZ after it has been put back.
    tzset();
}

void TestMainDialog::uiTestPrefill_data()
{
    // set tells whether the variable is defined; value is its content.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::newRow("unset") << false << QByteArray() << QStringLiteral("Please enter your name")
                           << QStringLiteral("Year-Month-Date");
    // A defined but empty variable already prefills, and so does "0": only whether the variable is
    // present counts.
    QTest::newRow("empty") << true << QByteArray() << QStringLiteral("E2E Test")
                           << QStringLiteral("2000-01-01");
    QTest::newRow("any value") << true << QByteArray("0") << QStringLiteral("E2E Test")
                               << QStringLiteral("2000-01-01");
}

void TestMainDialog::uiTestPrefill()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, name);
    QFETCH(QString, date);
    // Set before the window is made, since the rows expect the prefill at construction. The
    // qunsetenv after create() keeps it from reaching later tests.
    if (set)
        qputenv("OCULANE_UITEST", value);
    else
        qunsetenv("OCULANE_UITEST");
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create(false);
    qunsetenv("OCULANE_UITEST");
    QCOMPARE(f.ui()->editName->text(), name);
    QCOMPARE(f.ui()->editDate->text(), date);
}

namespace {

// Notes what had been started when the window drew its first frame.
class FirstFrameWatch : public QObject
{
public:
    // Filters the window's events from construction on, so that the first Paint cannot be missed.
    explicit FirstFrameWatch(MainDialog *window)
        : window(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only the first Paint is recorded; later ones change nothing.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            workStartedBefore = MainDialogTestAccess::deferredWorkStarted(window);
            sensorsBefore = MainDialogTestAccess::sensorManager(window) != nullptr;
            for (const char *name :
                 { "pageStart", "pageResult", "pageSetup", "pageHistory", "pageParam", "pageReferral",
                   "pageUserDetail", "pageTimeZone", "pageSleepTime", "pageMachineID", "pageCountry",
                   "pageExtended", "pageWIFI", "pageCamera" }) {
                auto *page = window->findChild<QWidget *>(QLatin1String(name));
                // A page counts as made before the first frame if it is missing or already has
                // children. An empty list therefore means every listed page existed but was still
                // bare.
                if (!page || !page->children().isEmpty())
                    pagesMadeBefore << QLatin1String(name);
            }
        }
        // Returns false so that the paint still reaches the window.
        return false;
    }
    MainDialog *window;
    bool painted = false;
    // These start as true so that, if no Paint arrives, the test's checks that they are false
    // fail.
    bool workStartedBefore = true;
    bool sensorsBefore = true;
    QStringList pagesMadeBefore;
};

} // namespace

void TestMainDialog::startWorkFollowsTheFirstFrame()
{
    // Uses a window made directly rather than through create(), so that the moment of show() is
    // under the test's control.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // A Bluetooth printer is set (the default type): its scan is part of the start-up work.
    MainDialog w;
    // Installed before show() so that the first paint is seen.
    FirstFrameWatch watch(&w);
    QVERIFY(!MainDialogTestAccess::sensorManager(&w));
    QVERIFY(!MainDialogTestAccess::firmwareUpgrader(&w));
    const QString scans = QStringLiteral("/calls/bluetoothctl.log");
    // The scan log starts empty, so any "scan" found in it later comes from this window.
    QVERIFY(f.deviceRoot().read(scans).isEmpty());

    w.show();
    // The deferred work must begin after the first frame has been drawn.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::deferredWorkStarted(&w), 30000);
    QVERIFY(watch.painted);
    QVERIFY(!watch.workStartedBefore);
    QVERIFY(!watch.sensorsBefore);
    // The pages off screen are made when first used, not for the first picture.
    QCOMPARE(watch.pagesMadeBefore, QStringList());
    // Then everything the constructor used to start runs.
    SensorManager *sensors = MainDialogTestAccess::sensorManager(&w);
    QVERIFY(sensors);
    // Sensor reading is stopped here, as soon as the test has found the sensor manager.
    sensors->stop();
    QVERIFY(MainDialogTestAccess::firmwareUpgrader(&w));
    QTRY_VERIFY_WITH_TIMEOUT(f.deviceRoot().read(scans).contains("scan"), 30000);
    // The test ends only after the Bluetooth scan is over.
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btPrinterService(&w)->isScanning(), 30000);
}

void TestMainDialog::hiddenWindowStartsWorkAtOnce()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // No show() at all.
    MainDialog w;
    QVERIFY(!MainDialogTestAccess::deferredWorkStarted(&w));
    // A window that is never shown does not wait for a frame.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::deferredWorkStarted(&w), 30000);
    // After the work has run, the same parts exist as in the shown window.
    QVERIFY(MainDialogTestAccess::sensorManager(&w));
    MainDialogTestAccess::sensorManager(&w)->stop();
    QVERIFY(MainDialogTestAccess::firmwareUpgrader(&w));
    QTRY_VERIFY_WITH_TIMEOUT(f.deviceRoot().read(QStringLiteral("/calls/bluetoothctl.log")).contains("scan"),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btPrinterService(&w)->isScanning(), 30000);
}

void TestMainDialog::pressStartsWorkAtOnce()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog w;
    // A press that comes before the work started finds everything in place.
    QTest::mousePress(&w, Qt::LeftButton);
    // Checked straight after the press, with no wait: the press itself must have started the work.
    QVERIFY(MainDialogTestAccess::deferredWorkStarted(&w));
    QVERIFY(MainDialogTestAccess::sensorManager(&w));
    MainDialogTestAccess::sensorManager(&w)->stop();
    QVERIFY(MainDialogTestAccess::firmwareUpgrader(&w));
    // Releases the button pressed above.
    QTest::mouseRelease(&w, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::btPrinterService(&w)->isScanning(), 30000);
}

void TestMainDialog::offScreenIconsWaitForTheirPage()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();
    // The form's file icons are the lazy ones; they read their files when first drawn.
    QByteArray stream;
    {
        QDataStream out(&stream, QIODevice::WriteOnly);
        // Streaming a QIcon writes its engine's key first, so reading one QString back gives the
        // engine's name without drawing the icon.
        out << f.ui()->buttonHistoryReturn->icon();
    }
    QDataStream in(stream);
    QString key;
    in >> key;
    QCOMPARE(key, QStringLiteral("LazyIconEngine"));
    // Drawn, it is the same picture as the file's own icon.
    QVERIFY(sameIcon(f.ui()->buttonHistoryReturn->icon(), QStringLiteral(":/png/history/return@2x.png")));
}

void TestMainDialog::validateInfoInputChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("expected");
    const QString ph = QStringLiteral("Please enter your name");
    // Results are compared as ints; each row expects one check result.
    const int ok = int(InfoInputCheck::Ok);
    const int noName = int(InfoInputCheck::NameMissing);
    const int noNet = int(InfoInputCheck::NetworkNotReady);
    const int badDate = int(InfoInputCheck::DateInvalid);

    QTest::newRow("all good") << QStringLiteral("Ann") << true << QStringLiteral("2015-06-30") << ok;
    // The placeholder counts as no name, also with spaces around it, because the name is trimmed
    // before it is compared.
    QTest::newRow("placeholder is no name") << ph << true << QStringLiteral("2015-06-30") << noName;
    QTest::newRow("placeholder with spaces")
        << QStringLiteral("  ") + ph + QStringLiteral(" ") << true << QStringLiteral("2015-06-30") << noName;
    QTest::newRow("empty") << QString() << true << QStringLiteral("2015-06-30") << noName;
    QTest::newRow("spaces only") << QStringLiteral("   ") << true << QStringLiteral("2015-06-30") << noName;
    // The checks go in the order name, network, date: with all three wrong, the missing name is
    // reported.
    QTest::newRow("name first: no network, bad date")
        << QStringLiteral(" ") << false << QStringLiteral("x") << noName;
    // No network is reported ahead of a bad date.
    QTest::newRow("network before date")
        << QStringLiteral("Ann") << false << QStringLiteral("2023-02-29") << noNet;
    QTest::newRow("no network, good date")
        << QStringLiteral("Ann") << false << QStringLiteral("2015-06-30") << noNet;
    // 2023 is not a leap year, so 29 February is invalid; 2024 is, so the next row passes.
    QTest::newRow("2023-02-29") << QStringLiteral("Ann") << true << QStringLiteral("2023-02-29") << badDate;
    QTest::newRow("2024-02-29") << QStringLiteral("Ann") << true << QStringLiteral("2024-02-29") << ok;
    QTest::newRow("date placeholder")
        << QStringLiteral("Ann") << true << QStringLiteral("Year-Month-Date") << badDate;
    QTest::newRow("keypad template") << QStringLiteral("Ann") << true << QStringLiteral("____-__-__")
                                     << badDate;
    QTest::newRow("half-typed") << QStringLiteral("Ann") << true << QStringLiteral("2015-0_-__") << badDate;
    // Unlike the name, the date is not trimmed, so a leading space makes it invalid.
    QTest::newRow("date not trimmed")
        << QStringLiteral("Ann") << true << QStringLiteral(" 2015-06-30") << badDate;
    // Year 2101 and month 13 are both rejected as out of range.
    QTest::newRow("year 2101") << QStringLiteral("Ann") << true << QStringLiteral("2101-01-01") << badDate;
    QTest::newRow("month 13") << QStringLiteral("Ann") << true << QStringLiteral("2015-13-01") << badDate;
    QTest::newRow("name with spaces around")
        << QStringLiteral("  Li Wei ") << true << QStringLiteral("2019-12-31") << ok;
}

void TestMainDialog::validateInfoInputChecks()
{
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(QString, date);
    QFETCH(int, expected);
    // The placeholder passed here must match the one used in the rows.
    QCOMPARE(int(validateInfoInput(name, QStringLiteral("Please enter your name"), network, date)), expected);
}

void TestMainDialog::cameraButtonChecksEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    // A null QString leaves the field as the window set it, here the placeholder; the test tells
    // null apart from empty.
    QTest::newRow("placeholder") << QString() << QString() << QStringLiteral("User Name cannot be empty!");
    QTest::newRow("spaces") << QStringLiteral("   ") << QStringLiteral("2015-06-30")
                            << QStringLiteral("User Name cannot be empty!");
    // No Wi-Fi link has been reported, so the network is not ready.
    QTest::newRow("bad date, no network")
        << QStringLiteral("Ann") << QStringLiteral("2023-02-29") << QStringLiteral("Network is not ready!");
    QTest::newRow("good entries, no network")
        << QStringLiteral("Ann") << QStringLiteral("2015-06-30") << QStringLiteral("Network is not ready!");
}

void TestMainDialog::cameraButtonChecksEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, message);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    // isNull, not isEmpty, so that a row can keep the placeholder in the field.
    if (!name.isNull())
        ui->editName->setText(name);
    if (!date.isNull())
        ui->editDate->setText(date);

    LogCapture log;
    BoxSeen seen;
    ModalAnswerer box(readAndClose(&seen));
    QTest::mouseClick(ui->buttonCamera, Qt::LeftButton);
    QVERIFY(box.answered());
    // The error comes as a MsgDialog titled Error, carrying the row's message.
    QCOMPARE(box.dialogClass(), QStringLiteral("MsgDialog"));
    QCOMPARE(seen.title, QStringLiteral("Error"));
    QCOMPARE(seen.text, message);
    // One of the window's boxes: it goes with the window.
    QCOMPARE(seen.parent, static_cast<QWidget *>(w));

    // A rejected entry leaves the page, the history and the page preparation untouched.
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QVERIFY(MainDialogTestAccess::navigator(w)->history().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("Populating items for PageID")));
}

void TestMainDialog::homeButtonResetsEntries()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    ui->editName->setText(QStringLiteral("Ann"));
    ui->editDate->setText(QStringLiteral("2015-06-30"));
    // Female is selected so that the reset to male can be seen.
    QTest::mouseClick(ui->buttonFemale, Qt::LeftButton);
    QVERIFY(!MainDialogTestAccess::isMale(w));

    // A page away and back again through the menu: the home button also empties the history.
    QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::Setup);
    // Each forward step pushes the page being left onto the history.
    QCOMPARE(MainDialogTestAccess::navigator(w)->history(), QVector<PageID> { PageID::InfoInput });
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Result);
    // The history is now InfoInput, then Setup.
    QCOMPARE(MainDialogTestAccess::navigator(w)->history().size(), 2);

    LogCapture log;
    QTest::mouseClick(ui->buttonHome, Qt::LeftButton);
    // Home both logs the reset and prepares InfoInput again.
    QVERIFY(log.contains(QStringLiteral("InfoInput fields reset to default via Home button")));
    QVERIFY(log.contains(QStringLiteral("Populating items for PageID: 110 (InfoInput)")));
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QVERIFY(MainDialogTestAccess::navigator(w)->history().isEmpty());
    // The fields and the gender are back at their start values.
    QCOMPARE(ui->editName->text(), QStringLiteral("Please enter your name"));
    QCOMPARE(ui->editDate->text(), QStringLiteral("Year-Month-Date"));
    QVERIFY(MainDialogTestAccess::isMale(w));
}

void TestMainDialog::genderButtons()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    LogCapture log;

    QTest::mouseClick(ui->buttonFemale, Qt::LeftButton);
    QVERIFY(!MainDialogTestAccess::isMale(w));
    QVERIFY(sameIcon(ui->buttonMale->icon(), QStringLiteral(":/png/mainpage/male1@2x.png")));
    QVERIFY(sameIcon(ui->buttonFemale->icon(), QStringLiteral(":/png/mainpage/female@2x.png")));
    QVERIFY(log.contains(QStringLiteral("Gender selected: Female")));

    QTest::mouseClick(ui->buttonMale, Qt::LeftButton);
    QVERIFY(MainDialogTestAccess::isMale(w));
    QVERIFY(sameIcon(ui->buttonMale->icon(), QStringLiteral(":/png/mainpage/male@2x.png")));
    QVERIFY(sameIcon(ui->buttonFemale->icon(), QStringLiteral(":/png/mainpage/female1@2x.png")));
    QVERIFY(log.contains(QStringLiteral("Gender selected: Male")));
}

void TestMainDialog::pageButtonsPrepareAndNavigate_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    // Buttons of the side menu are pressed on the info-input page, the others on the setup page.
    QTest::newRow("buttonSetup") << QString() << "buttonSetup" << int(PageID::Setup);
    QTest::newRow("buttonHistory") << QString() << "buttonHistory" << int(PageID::History);
    QTest::newRow("buttonExtended") << QString() << "buttonExtended" << int(PageID::Extended);
    const QString setup = QStringLiteral("buttonSetup");
    QTest::newRow("buttonCountry") << setup << "buttonCountry" << int(PageID::Country);
    // Each _2 button leads to the same page as its twin without the suffix.
    QTest::newRow("buttonCountry_2") << setup << "buttonCountry_2" << int(PageID::Country);
    QTest::newRow("buttonSleepTime") << setup << "buttonSleepTime" << int(PageID::SleepTime);
    QTest::newRow("buttonSleepTime_2") << setup << "buttonSleepTime_2" << int(PageID::SleepTime);
    QTest::newRow("buttonWIFI") << setup << "buttonWIFI" << int(PageID::WiFi);
    QTest::newRow("buttonWIFI_2") << setup << "buttonWIFI_2" << int(PageID::WiFi);
    QTest::newRow("buttonReferral") << setup << "buttonReferral" << int(PageID::Referral);
    QTest::newRow("buttonReferral_2") << setup << "buttonReferral_2" << int(PageID::Referral);
    QTest::newRow("buttonZone") << setup << "buttonZone" << int(PageID::Timezone);
    QTest::newRow("buttonZone_2") << setup << "buttonZone_2" << int(PageID::Timezone);
    QTest::newRow("buttonMachineID") << setup << "buttonMachineID" << int(PageID::MachineID);
    QTest::newRow("buttonMachineID_2") << setup << "buttonMachineID_2" << int(PageID::MachineID);
    QTest::newRow("buttonParam") << setup << "buttonParam" << int(PageID::Param);
    QTest::newRow("buttonParam_2") << setup << "buttonParam_2" << int(PageID::Param);
}

void TestMainDialog::pageButtonsPrepareAndNavigate()
{
    QFETCH(QString, via);
    QFETCH(QString, button);
    QFETCH(int, page);
    // The rows share one window; each starts again from the info-input page.
    MainDialogFixture &f = rows.get();
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    // Puts the shared window back on info input with an empty history, whatever the previous row
    // left.
    MainDialogTestAccess::resetInfoInput(w);
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QVERIFY(MainDialogTestAccess::navigator(w)->history().isEmpty());
    QVector<PageID> expectedHistory { PageID::InfoInput };
    if (!via.isEmpty()) {
        QTest::mouseClick(w->findChild<QPushButton *>(via), Qt::LeftButton);
        // The page reached through via is pushed onto the history when the target button is
        // pressed.
        expectedHistory << w->currentPage();
    }

    LogCapture log;
    auto *target = w->findChild<QPushButton *>(button);
    // The button must be visible on the page reached, or the click would land on a hidden widget.
    QVERIFY(target && target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);

    QCOMPARE(int(w->currentPage()), page);
    QCOMPARE(MainDialogTestAccess::navigator(w)->history(), expectedHistory);
    // The trailing " (" keeps a search for page 11, say, from matching a line about page 110.
    // Preparation must be logged before navigation.
    const int prepared = log.indexOf(QStringLiteral("Populating items for PageID: %1 (").arg(page));
    const int navigated = log.indexOf(QStringLiteral("Navigated to PageID: %1 (").arg(page));
    QVERIFY2(prepared >= 0 && navigated > prepared, qPrintable(log.texts().join('\n')));
}

void TestMainDialog::returnButtonsGoBack()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    PageNavigator *nav = MainDialogTestAccess::navigator(w);

    QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(ui->buttonReferral, Qt::LeftButton);
    // Setup pushed InfoInput, and Referral pushed Setup.
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::Setup }));

    LogCapture log;
    QTest::mouseClick(ui->buttonReferralReturn, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::Setup);
    QTest::mouseClick(ui->buttonSetupReturn, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    // Two returns empty the history again.
    QVERIFY(nav->history().isEmpty());
    // Going back does not prepare the page.
    QVERIFY(!log.contains(QStringLiteral("Populating items")));

    // Every generic return button leads back from its own page.
    const QList<QPair<QPushButton *, PageID>> pages {
        { ui->buttonCountryReturn, PageID::Country },     { ui->buttonSleepTimeReturn, PageID::SleepTime },
        { ui->buttonWIFIReturn, PageID::WiFi },           { ui->buttonTimeZoneReturn, PageID::Timezone },
        { ui->buttonMachineIDReturn, PageID::MachineID }, { ui->buttonParamReturn, PageID::Param },
        { ui->buttonExtendedReturn, PageID::Extended },
    };
    for (const auto &entry : pages) {
        // navigateTo from InfoInput pushes InfoInput, so the return button leads straight back to
        // it.
        nav->navigateTo(entry.second);
        QCOMPARE(w->currentPage(), entry.second);
        QTest::mouseClick(entry.first, Qt::LeftButton);
        QCOMPARE(w->currentPage(), PageID::InfoInput);
    }

    // The camera page's return button stops the preview first, then goes back.
    nav->navigateTo(PageID::Camera);
    // Cleared so that the count below sees only this click.
    log.clear();
    QTest::mouseClick(ui->buttonCameraReturn, Qt::LeftButton);
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    // Exactly one stop request for the one return click.
    QCOMPARE(log.count(QStringLiteral("[Preview] Request to stop preview")), 1);
}

void TestMainDialog::referralButtonsStoreProfile_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("stored");
    // Each row gives the profile index and the config string stored for the button's target.
    QTest::newRow("Arnold page -> Matta") << "pageArnold"
                                          << "buttonArnoldMatta" << 1 << "MattaSilbert";
    QTest::newRow("Arnold page -> Arthur2") << "pageArnold"
                                            << "buttonArnoldArthur2" << 2 << "Arthur2";
    QTest::newRow("Matta page -> Arnold") << "pageMatta"
                                          << "buttonMattaArnold" << 0 << "Arnold";
    QTest::newRow("Matta page -> Arthur2") << "pageMatta"
                                           << "buttonMattaArthur2" << 2 << "Arthur2";
    QTest::newRow("Arthur2 page -> Arnold") << "pageArthur2"
                                            << "buttonArthur2Arnold" << 0 << "Arnold";
    QTest::newRow("Arthur2 page -> Matta") << "pageArthur2"
                                           << "buttonArthur2Matta" << 1 << "MattaSilbert";
}

void TestMainDialog::referralButtonsStoreProfile()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(int, profile);
    QFETCH(QString, stored);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(ui->buttonReferral, Qt::LeftButton);
    // The sub-page is set directly on the referral stack instead of by touch.
    ui->stackedWidgetReferral->setCurrentWidget(w->findChild<QWidget *>(page));

    QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
    // Both the window's config and the saved config must change.
    QCOMPARE(MainDialogTestAccess::config(w).profile, profile);
    QCOMPARE(f.savedConfig(QStringLiteral("algorithm/profile")).toString(), stored);
}

void TestMainDialog::printerLinkPolicy_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("printerPage");
    const QList<PageID> pages { PageID::Start,     PageID::Setup,      PageID::History,  PageID::Param,
                                PageID::Referral,  PageID::UserDetail, PageID::Timezone, PageID::SleepTime,
                                PageID::MachineID, PageID::Country,    PageID::Extended, PageID::InfoInput,
                                PageID::Result,    PageID::WiFi,       PageID::Camera };
    // Expected true only for MachineID and Result.
    for (const PageID page : pages)
        QTest::newRow(qPrintable(PageNavigator::pageName(page)))
            << int(page) << (page == PageID::MachineID || page == PageID::Result);
    // A value outside the listed pages is not a printer page.
    QTest::newRow("unknown 150") << 150 << false;
}

void TestMainDialog::printerLinkPolicy()
{
    QFETCH(int, page);
    QFETCH(bool, printerPage);
    const PageID id = static_cast<PageID>(page);
    QCOMPARE(isPrinterPage(id), printerPage);
    // With true as the second argument, shouldWarmBtLink gives the same answer as isPrinterPage.
    QCOMPARE(shouldWarmBtLink(id, true), printerPage);
    // Only a Bluetooth printer keeps a link open.
    QCOMPARE(shouldWarmBtLink(id, false), false);
}

void TestMainDialog::bluetoothScanOutcome_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("outcome");
    // failed outweighs any count, and a count of 0 or below is NoneFound.
    QTest::newRow("found") << 2 << false << int(BtScanOutcome::Found);
    QTest::newRow("one") << 1 << false << int(BtScanOutcome::Found);
    QTest::newRow("none") << 0 << false << int(BtScanOutcome::NoneFound);
    QTest::newRow("negative count") << -1 << false << int(BtScanOutcome::NoneFound);
    QTest::newRow("failed with devices") << 3 << true << int(BtScanOutcome::Failed);
    QTest::newRow("failed") << 0 << true << int(BtScanOutcome::Failed);
}

void TestMainDialog::bluetoothScanOutcome()
{
    QFETCH(int, count);
    QFETCH(bool, failed);
    QFETCH(int, outcome);
    const BtScanOutcome result = classifyBtScanResult(count, failed);
    QCOMPARE(int(result), outcome);
    // Auto-binding needs both a Found outcome and true as the second argument.
    QCOMPARE(shouldAutoBindAfterScan(result, true), result == BtScanOutcome::Found);
    QCOMPARE(shouldAutoBindAfterScan(result, false), false);
}

void TestMainDialog::runtimeTextsSurviveRetranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    // Each row gives the locale and the model and version texts expected in it.
    QTest::newRow("en_US") << "en_US"
                           << "Product Model: RK52"
                           << "Version: v1.0.7-Ext";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "产品型号： RK52"
                           << "版本：v1.0.7-Ext";
    QTest::newRow("es_ES") << "es_ES"
                           << "Modelo: RK52"
                           << "Versión: v1.0.7-Ext";
}

void TestMainDialog::runtimeTextsSurviveRetranslation()
{
    QFETCH(QString, locale);
    QFETCH(QString, model);
    QFETCH(QString, version);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    ui->buildAll(); // as once every page has been shown
    SensorReadings full;
    // A full, discharging battery gives periodicUpdate a reading to draw.
    full.batteryValid = true;
    full.batteryPercent = 100;
    full.batteryStatus = QStringLiteral("Discharging");
    MainDialogTestAccess::setLatestReadings(w, full);
    // Fills the clock label and the battery picture; both are captured for comparison after the
    // retranslation.
    MainDialogTestAccess::periodicUpdate(w);
    const QString clock = ui->labelTime->text();
    QVERIFY(!clock.isEmpty());
    const QImage battery = ui->labelBattery->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(!battery.isNull());

    languageSwitch()->loadLanguage(locale);
    // retranslateUi writes the form's own texts back over the texts the window set.
    ui->retranslateUi(w);
    // The form's own texts replace what the window set ...
    QVERIFY(ui->labelMachineIDModel->text().contains(QStringLiteral("7P-Q44")));
    // The form leaves the clock label empty.
    QVERIFY(ui->labelTime->text().isEmpty());
    MainDialogTestAccess::applyRuntimeTexts(w);
    // ... and come back at once.
    QCOMPARE(ui->labelMachineIDModel->text(), model);
    QCOMPARE(ui->labelMachineIDSWVersion->text(), version);
    QCOMPARE(ui->labelTime->text(), clock);
    QCOMPARE(ui->labelBattery->pixmap(Qt::ReturnByValue).toImage(), battery);
    // Back to English for the later tests; cleanup() does the same if the test fails before this.
    languageSwitch()->loadLanguage(QStringLiteral("en_US"));
}

void TestMainDialog::formOutlivesWhatHoldsIt()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    bool formThere = false;
    bool navigatorGone = false;
    // The destroyed signal fires during destroy(); the handler notes whether the form still
    // existed at that moment.
    QObject::connect(MainDialogTestAccess::navigator(w), &QObject::destroyed, [&] {
        navigatorGone = true;
        formThere = MainDialogTestAccess::ui(w) != nullptr;
    });
    f.destroy();
    // Both flags set inside the handler mean the navigator went while the form was still there, so
    // the form goes after it.
    QVERIFY(navigatorGone);
    QVERIFY(formThere);
}

void TestMainDialog::deletedWindowStopsFiltering()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();
    f.destroy();

    // Presses and dialogs after the window is gone must not reach its filter: a press would light
    // the screen again.
    SystemManager::instance().screenOff();
    // The value read after screenOff() is the baseline; it must be unchanged after the press and
    // the dialog below.
    const QString param = QStringLiteral("/sys/kernel/debug/dispdbg/param");
    QCOMPARE(f.deviceRoot().read(param), QByteArray("0\n"));
    QWidget other;
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    // Shown and deleted at once: only its showing and its deletion matter here.
    auto *box = new QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint);
    box->show();
    delete box;
    QCOMPARE(f.deviceRoot().read(param), QByteArray("0\n"));
    // Turns the screen back on for later tests.
    SystemManager::instance().screenOn();
}

void TestMainDialog::windowGoesWhileABoxShows_data()
{
    QTest::addColumn<JobBox>("job");
    // One row per job box.
    QTest::newRow("update check") << JobBox::UpdateCheck;
    QTest::newRow("download") << JobBox::Download;
    QTest::newRow("download cancel question") << JobBox::DownloadQuestion;
    QTest::newRow("upload") << JobBox::Upload;
    QTest::newRow("upload cancel question") << JobBox::UploadQuestion;
    QTest::newRow("upload question on return") << JobBox::UploadReturnQuestion;
    QTest::newRow("print") << JobBox::Print;
    QTest::newRow("print cancel question") << JobBox::PrintQuestion;
    QTest::newRow("mail") << JobBox::Mail;
}

// SIGTERM or SIGINT in the middle of a job ends the event loops and deletes the window with the
// job's box still up (and the question over it): the boxes go after the window's members, and
// nothing of them may reach the window then (AddressSanitizer sees it).
void TestMainDialog::windowGoesWhileABoxShows()
{
    QFETCH(JobBox, job);
    const bool upload
        = job == JobBox::Upload || job == JobBox::UploadQuestion || job == JobBox::UploadReturnQuestion;
    const bool print = job == JobBox::Print || job == JobBox::PrintQuestion;
    // The question rows go through askAboutJob before the window is destroyed.
    const bool question = job == JobBox::DownloadQuestion || job == JobBox::UploadQuestion
        || job == JobBox::UploadReturnQuestion || job == JobBox::PrintQuestion;

    MainDialogFixture f;
    QVERIFY(f.isValid());
    JobPeers peers;
    // The spy is made before the job starts, so the mail's end is counted.
    QSignalSpy mailed(EmailSender::instance(), &EmailSender::sendFinished);
    QPointer<QWidget> box;
    startJob(job, f, peers, box);
    // startJob's QVERIFY only leaves startJob; this also stops the test.
    if (QTest::currentTestFailed())
        return;
    MainDialog *w = f.dialog();
    QVERIFY(box && box->isVisible());

    if (question) {
        // The question runs a loop of its own; the window goes from inside it.
        QPointer<QWidget> asked;
        // Runs inside the question's exec(): the window is destroyed while the question's loop
        // still runs.
        ModalAnswerer goWhileAsking([&](QWidget *dialog) {
            asked = dialog;
            f.destroy();
        });
        askAboutJob(job, w);
        QVERIFY(goWhileAsking.answered());
        QCOMPARE(goWhileAsking.dialogClass(), QStringLiteral("MsgDialog"));
        // asked is null: the question went together with the window.
        QVERIFY(asked.isNull());
    } else {
        f.destroy();
    }
    // The job's box went as well.
    QVERIFY(box.isNull());
    // No top-level widget may stay visible; a failure names its class.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), top->metaObject()->className());

    // The process-wide services finish what the window started, so that the next test starts idle.
    if (upload) {
        // The uploader outlives the window, so its upload is cancelled here and waited for.
        VisionScreeningUploader::instance()->cancelUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!VisionScreeningUploader::instance()->isUploading(), 30000);
    }
    // A print's request goes with its job: nothing of it is left in flight.
    if (print)
        QTRY_VERIFY_WITH_TIMEOUT(peers.printer.clientsGone(), 30000);
    if (job == JobBox::Mail) {
        // The mail sender also outlives the window; after the cancel, exactly one sendFinished
        // must come.
        EmailSender::instance()->cancelOperation();
        QTRY_COMPARE_WITH_TIMEOUT(mailed.count(), 1, 30000);
    }
}

void TestMainDialog::questionEndedWithoutAnAnswer_data()
{
    QTest::addColumn<JobBox>("job");
    QTest::addColumn<bool>("escape"); // the question closed by Escape instead of the loops' end
    const QList<QPair<const char *, JobBox>> jobs
        = { { "download cancel question", JobBox::DownloadQuestion },
            { "upload cancel question", JobBox::UploadQuestion },
            { "upload question on return", JobBox::UploadReturnQuestion },
            { "print cancel question", JobBox::PrintQuestion } };
    // Two rows per job: the plain name, and the same name followed by ", Escape".
    for (const auto &job : jobs) {
        QTest::newRow(job.first) << job.second << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, Escape").arg(QLatin1String(job.first))))
            << job.second << true;
    }
}

// SIGTERM or SIGINT while a job's question is open ends every event loop, the question's with
// them: that is no answer. The job is neither continued (its box does not come back, nothing new
// starts) nor cancelled (nothing cancelled is reported); it ends with the program. A question
// closed by Escape is put away: the job goes on with its box, nothing cancelled.
void TestMainDialog::questionEndedWithoutAnAnswer()
{
    QFETCH(JobBox, job);
    QFETCH(bool, escape);
    // The process-wide uploader drops what it still runs, however the test ends.
    const auto idle = qScopeGuard([] { VisionScreeningUploader::instance()->cancelUpload(); });
    MainDialogFixture f;
    QVERIFY(f.isValid());
    JobPeers peers;
    QPointer<QWidget> box;
    startJob(job, f, peers, box);
    if (QTest::currentTestFailed())
        return;
    MainDialog *w = f.dialog();
    // Only lines logged from here on, during the question and after it, are searched below.
    LogCapture log;

    // The program's own loop (the application's here) with the question's inside it; the signal's
    // quit() ends both from inside the question. What the question's end left is noted before the
    // program goes on ending.
    // With Escape the question goes and the job goes on with its box, as after Continue.
    ModalAnswerer quit([escape](QWidget *question) {
        // With Escape the question is closed by a key press; otherwise quit() from inside the
        // question ends both loops.
        if (escape)
            QTest::keyClick(question, Qt::Key_Escape);
        else
            QCoreApplication::quit();
    });
    // boxBack starts at the opposite of its expected value and jobsLeft at -1, so the checks fail
    // if the callback never ran.
    bool boxBack = !escape;
    int jobsLeft = -1;
    // Queued with w as context so that it runs inside the exec() below. askAboutJob returns only
    // after the question's loop has ended.
    QTimer::singleShot(0, w, [&] {
        askAboutJob(job, w);
        boxBack = box && box->isVisible();
        jobsLeft = w->runningJobs();
        // With Escape the loops are still running, so the callback ends the outer one itself.
        if (escape)
            QCoreApplication::quit();
    });
    // A 60-second bound: if the loops never end, exit(7) ends them, and the comparison with 0
    // fails instead of hanging.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(60000);
    // exec() returns 0 when quit() ended it.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(quit.answered());
    QCOMPARE(quit.dialogClass(), QStringLiteral("MsgDialog"));
    QCOMPARE(boxBack, escape);
    // Exactly one job is still running, neither finished nor cancelled.
    QCOMPARE(jobsLeft, 1);
    // None of these lines may appear: nothing was cancelled, and no download went on to install.
    for (const char *line :
         { "[MainDialog] User confirmed cancel", "[Camera] Canceling upload due to return button",
           "[OTA] User cancelled the download", "[OTA] Installing the package" })
        QVERIFY2(!log.contains(QLatin1String(line)), line);
    // The return question leaves the camera page in place.
    if (job == JobBox::UploadReturnQuestion)
        QCOMPARE(w->currentPage(), PageID::Camera);

    // The program ends.
    f.destroy();
}

// TestMainDialog declares Q_OBJECT in this .cpp file, so the moc output for it is included at the
// end.
OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialog)
#include "tst_maindialog.moc"
