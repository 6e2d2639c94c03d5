// End to end on the host stand-ins under Xvfb: name and birth date on the info-input page, the
// camera button, a finished recording (a real file), its upload to the loopback screening
// server, the result page and the saved history record. A picture of the screen is saved at each
// step (OCULANE_E2E_PICTURES, default: screening-road/ in the working directory of the run).

#include "logcapture.h"
#include "maindialogfixture.h"
#include "screeningserver.h"
#include "uploaddlg.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

class TestScreeningRoad : public QObject
{
    Q_OBJECT

private:
    QDir pictures;
    int step = 0;
    void picture(const QString &name)
    {
        QCoreApplication::processEvents();
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QString file = pictures.filePath(QStringLiteral("%1_%2.png").arg(++step).arg(name));
        QVERIFY2(!screen.isNull() && screen.save(file), qPrintable(file));
    }

private slots:
    void initTestCase();
    void fromInfoInputToHistory();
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
}

void TestScreeningRoad::fromInfoInputToHistory()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    ScreeningServer server({ QStringLiteral("200 slow Refer,0.50,0.75,-0.25,-0.50,61,20,160") });
    QVERIFY(server.isValid());
    writeScreeningDeployment(f.workDir(), server);
    connectWifiStandIn(f.deviceRoot());
    MainDialog *w = f.create();
    w->showFullScreen();
    Ui::MainDialog *ui = f.ui();
    QCOMPARE(w->currentPage(), PageID::InfoInput);

    ui->editName->setText(QStringLiteral("Eve Road"));
    ui->editDate->setText(QStringLiteral("2018-09-10"));
    QTest::mouseClick(ui->buttonFemale, Qt::LeftButton);
    // The link status comes from the stand-in supplicant every few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(MainDialogTestAccess::isNetworkReady(w), 30000);
    picture(QStringLiteral("infoinput"));

    QTest::mouseClick(ui->buttonCamera, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Camera, 10000);
    picture(QStringLiteral("camera"));

    QTemporaryDir dir;
    const QString video = makeFile(dir, QStringLiteral("recording_0001.avi"), 1024 * 1024);
    w->onRecordingFinished(video);
    QVERIFY(MainDialogTestAccess::uploadDlg(w)->isVisible());
    picture(QStringLiteral("uploading"));

    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::Result, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!MainDialogTestAccess::uploadDlg(w)->isVisible(), 10000);
    QCOMPARE(ui->labelUserName->text(), QStringLiteral("Eve Road"));
    QCOMPARE(ui->labelSPHR->text(), QStringLiteral("+0.75"));
    QCOMPARE(ui->labelIPD->text(), QStringLiteral("61"));
    QVERIFY(ui->labelResultPass->isVisible());
    picture(QStringLiteral("result"));

    QTest::mouseClick(ui->buttonHistory, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), PageID::History, 10000);
    picture(QStringLiteral("history"));

    TestRecord saved;
    for (const TestRecord &r : HistoryManager::instance()->allRecords()) {
        if (r.userName == QLatin1String("Eve Road"))
            saved = r;
    }
    QCOMPARE(saved.gender, QStringLiteral("Female"));
    QCOMPARE(saved.birthDate, QStringLiteral("2018-09-10"));
    QCOMPARE(saved.judgement, QStringLiteral("Pass"));
    QCOMPARE(saved.rightSphere, QStringLiteral("+0.75"));
    QCOMPARE(saved.leftAxis, QStringLiteral("5"));
    QCOMPARE(saved.videoPath, video);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestScreeningRoad)
#include "tst_screening_road.moc"
