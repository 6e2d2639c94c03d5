// End to end on the host stand-ins under Xvfb: name and birth date on the info-input page, the
// camera button, the photo button's real recording (host media kit, an IR rotor attribute tree),
// its upload to the loopback screening server, the result page, the history record in result.txt
// and the automatic result mail to the loopback mail peer, whose PDF carries the viewfinder
// picture (read back with pdfimages). A picture of the screen is saved at each step
// (OCULANE_E2E_PICTURES, default: screening-road/ in the working directory of the run).

#include "logcapture.h"
#include "mailpeer.h"
#include "maindialogfixture.h"
#include "screeningserver.h"
#include "uploaddlg.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

class TestScreeningRoad : public QObject
{
    Q_OBJECT

private:
    QDir pictures;
    QTemporaryDir rotor;
    int step = 0;
    void picture(const QString &name)
    {
        QCoreApplication::processEvents();
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QString file = pictures.filePath(QStringLiteral("%1_%2.png").arg(++step).arg(name));
        QVERIFY2(!screen.isNull() && screen.save(file), qPrintable(file));
    }
    void putRotor(const char *name, const QByteArray &value)
    {
        QFile f(rotor.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(value);
    }

private slots:
    void initTestCase();
    void fromInfoInputToHistoryAndMail();
};

void TestScreeningRoad::initTestCase()
{
    const QString dir = qEnvironmentVariableIsSet("OCULANE_E2E_PICTURES")
        ? qEnvironmentVariable("OCULANE_E2E_PICTURES")
        : QDir::current().filePath(QStringLiteral("screening-road"));
    QVERIFY(QDir().mkpath(dir));
    pictures = QDir(dir);
    for (const QString &old : pictures.entryList({ QStringLiteral("*.png") }))
        pictures.remove(old);
    // The IR LED rotor's driver: a fresh strobe edge at every look, a finished burst.
    QVERIFY(rotor.isValid());
    qputenv("IR_ROTOR_SYSFS", QFile::encodeName(rotor.path()));
    putRotor("strobe_elapsed_us", "120\n");
    putRotor("strobe_count", "1000\n");
    putRotor("done", "1\n");
    putRotor("armed", "0\n");
    for (const char *name : { "enable", "mode", "index", "rot_hz", "arm", "frame_count" })
        putRotor(name, "0\n");
}

void TestScreeningRoad::fromInfoInputToHistoryAndMail()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    ScreeningServer server({ QStringLiteral("200 slow Refer,0.50,0.75,-0.25,-0.50,61,20,160") });
    QVERIFY(server.isValid());
    writeScreeningDeployment(f.workDir(), server);
    MailPeer mailPeer;
    QVERIFY(mailPeer.start());
    {
        QSettings deployment(qEnvironmentVariable("OCULANE_DEPLOYMENT"), QSettings::IniFormat);
        deployment.setValue(QStringLiteral("mail/host"), QStringLiteral("127.0.0.1"));
        deployment.setValue(QStringLiteral("mail/port"), mailPeer.port());
        deployment.setValue(QStringLiteral("mail/tls"), false);
        deployment.setValue(QStringLiteral("mail/allow_plain_auth"), true);
        deployment.setValue(QStringLiteral("mail/mailbox"), MailPeer::mailbox);
        deployment.setValue(QStringLiteral("mail/password"), MailPeer::password);
    }
    f.setConfig(QStringLiteral("video_export/enabled"), true);
    f.setConfig(QStringLiteral("video_export/email"), QStringLiteral("clinic@example.org"));
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    w->showFullScreen();
    Ui::MainDialog *ui = f.ui();
    QCOMPARE(w->currentPage(), PageID::InfoInput);
    QVERIFY(QDir().mkpath(ScreeningPage::recordingDirectory()));

    ui->editName->setText(QStringLiteral("Eve Road"));
    ui->editDate->setText(QStringLiteral("2018-09-10"));
    QTest::mouseClick(ui->buttonFemale, Qt::LeftButton);
    // The link status comes from the stand-in supplicant every few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::isNetworkReady(w), 30000);
    picture(QStringLiteral("infoinput"));

    QTest::mouseClick(ui->buttonCamera, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Camera, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(MainDialogTestAccess::previewRunning(w), 1, 30000);
    picture(QStringLiteral("camera"));

    // The photo button records; the finished recording goes up with the progress dialog shown.
    LogCapture log;
    QString uploaded;
    QObject watching;
    connect(VisionScreeningUploader::instance(), &VisionScreeningUploader::uploadStarted, &watching,
            [&](const QString &path) {
                uploaded = path;
                QVERIFY(MainDialogTestAccess::uploadDlg(w)->isVisible());
                picture(QStringLiteral("uploading"));
            });
    QTest::mouseClick(ui->buttonPhoto, Qt::LeftButton);
    const QString shot = MainDialogTestAccess::screenshotPath(w);
    QVERIFY2(QFile::exists(shot), qPrintable(shot));
    QTRY_VERIFY_WITH_TIMEOUT(!uploaded.isEmpty(), 60000);
    QVERIFY(uploaded.startsWith(ScreeningPage::recordingDirectory() + QStringLiteral("/camera_")));

    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Result, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::uploadDlg(w), 10000);
    QCOMPARE(ui->labelUserName->text(), QStringLiteral("Eve Road"));
    QCOMPARE(ui->labelSPHR->text(), QStringLiteral("+0.75"));
    QCOMPARE(ui->labelIPD->text(), QStringLiteral("61"));
    QVERIFY(ui->labelResultPass->isVisible());
    picture(QStringLiteral("result"));

    // The history record, as result.txt holds it: the recording and the viewfinder picture.
    QFile history(HistoryManager::instance()->dataFile());
    QVERIFY(history.open(QIODevice::ReadOnly));
    QString line;
    for (const QString &l : QString::fromUtf8(history.readAll()).split(QLatin1Char('\n')))
        if (l.startsWith(QStringLiteral("Eve Road,")))
            line = l;
    QVERIFY2(line.endsWith(TestRecord::escapeField(uploaded) + QLatin1Char(',')
                           + TestRecord::escapeField(shot) + QStringLiteral(",N/A")),
             qPrintable(line));
    const TestRecord saved = TestRecord::fromLine(line);
    QCOMPARE(saved.gender, QStringLiteral("Female"));
    QCOMPARE(saved.birthDate, QStringLiteral("2018-09-10"));
    QCOMPARE(saved.judgement, QStringLiteral("Pass"));
    QCOMPARE(saved.rightSphere, QStringLiteral("+0.75"));
    QCOMPARE(saved.leftAxis, QStringLiteral("5"));
    QCOMPARE(saved.videoPath, uploaded);
    QCOMPARE(saved.screenshotPath, shot);

    // Half a second later the result mail goes out; its PDF report shows the picture.
    const QJsonObject mail = mailPeer.waitForMail(0, 60000);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Oculane Vision Screening Report - Eve Road"));
    QVERIFY(!log.contains(QStringLiteral("[Email] Warning: No screenshot available")));
    const QByteArray pdf = mailPeer.part(mail, 1);
    QVERIFY(pdf.startsWith("%PDF"));
    QTemporaryDir out;
    QFile pdfFile(out.filePath(QStringLiteral("report.pdf")));
    QVERIFY(pdfFile.open(QIODevice::WriteOnly));
    pdfFile.write(pdf);
    pdfFile.close();
    QProcess images;
    images.start(QStringLiteral("/usr/bin/pdfimages"), { QStringLiteral("-list"), pdfFile.fileName() });
    QVERIFY(images.waitForFinished(30000));
    QCOMPARE(images.exitCode(), 0);
    // A header of two lines, then one line per image: the screenshot, in the picture's proportions.
    const QStringList rows
        = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(rows.size() >= 3, qPrintable(rows.join('\n')));
    const QStringList columns = rows.at(2).simplified().split(' ');
    const double width = columns.value(3).toDouble();
    const double height = columns.value(4).toDouble();
    QVERIFY2(height > 0 && qAbs(width / height - 1920.0 / 1080.0) < 0.02, qPrintable(rows.join('\n')));

    QTest::mouseClick(ui->buttonHistory, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::History, 10000);
    picture(QStringLiteral("history"));
    QTRY_COMPARE_WITH_TIMEOUT(w->runningJobs(), 0, 30000);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestScreeningRoad)
#include "tst_screening_road.moc"
