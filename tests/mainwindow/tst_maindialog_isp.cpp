// The hidden ISP controls of the camera page against the host media kit: the typed value is
// clamped, written to the ISP, saved and read back, or taken back when it cannot be saved.
#include "hostmediakit.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestMainDialogIsp : public QObject
{
    Q_OBJECT

private slots:
    void hotCornerShowsControls();
    void typedValues_data();
    void typedValues();
    void keypadClosedWithoutTyping();
    void writeFailsWithoutIsp();
    void previewAppliesSavedValues();
    void valueThatCannotBeSavedIsShown_data();
    void valueThatCannotBeSavedIsShown();
};

namespace {

// The window on the camera page once its preview runs and has applied the saved ISP values.
MainDialog *cameraWindow(MainDialogFixture &f)
{
    // The capture starts before the window is made so that the preview's log line is caught
    // however early it comes.
    LogCapture log;
    MainDialog *w = f.create();
    MainDialogTestAccess::openCameraPage(w);
    // Waits up to 20 s for the preview to log the ISP values it applied; on timeout it returns
    // null, which each caller turns into a failure with QVERIFY(w).
    if (!QTest::qWaitFor([&] { return log.contains(QStringLiteral("[Preview] ISP values: exp=")); }, 20000))
        return nullptr;
    return w;
}

// Types text into the field the keypad writes to, then closes the keypad.
void typeInto(QLineEdit *field, const QString &text, std::unique_ptr<ModalAnswerer> &answerer)
{
    // The answerer goes out through the reference so that it still exists when the later click
    // opens the keypad; a local one would be gone before the keypad shows.
    answerer = std::make_unique<ModalAnswerer>(
        [field, text](QWidget *keypad) {
            field->setText(text);
            // Queued, so the keypad is accepted from the event loop after this handler returns,
            // not from inside it.
            QMetaObject::invokeMethod(keypad, "accept", Qt::QueuedConnection);
        },
        20000);
}

} // namespace

void TestMainDialogIsp::hotCornerShowsControls()
{
    MainDialogFixture f;
    // A negative saved gain: the field is still expected to show 256 once the controls are shown.
    f.setConfig(QStringLiteral("isp/gain"), -1);
    MainDialog *w = f.create();
    // The hotspot is expected to appear only once the camera page is built.
    QVERIFY(!w->findChild<QWidget *>(QStringLiteral("ispCornerHotspot"))); // made with the camera page
    f.ui()->buildPage(f.ui()->pageCamera);
    QWidget *corner = w->findChild<QWidget *>(QStringLiteral("ispCornerHotspot"));
    QVERIFY(corner);
    // A 120 by 80 hotspot in the window's top-left corner.
    QCOMPARE(corner->geometry(), QRect(0, 0, 120, 80));
    QVERIFY(!f.ui()->lineEditIspExp->isVisibleTo(w));
    MainDialogTestAccess::toggleIspDebugControls(w);
    QVERIFY(MainDialogTestAccess::ispControlsVisible(w));
    // No exposure was saved, so 13000 is the value expected with no saved exposure.
    QCOMPARE(f.ui()->lineEditIspExp->text(), QStringLiteral("13000"));
    QCOMPARE(f.ui()->lineEditIspGain->text(), QStringLiteral("256"));
    QCOMPARE(f.ui()->lineEditIspExp->placeholderText(), QStringLiteral("Q4"));
    MainDialogTestAccess::toggleIspDebugControls(w);
    QVERIFY(!MainDialogTestAccess::ispControlsVisible(w));
}

void TestMainDialogIsp::typedValues_data()
{
    QTest::addColumn<bool>("exposure");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("applied");
    // The values show the expected clamping. Exposure 5 becomes 16 and 99999999 becomes 22000;
    // gain 100 becomes 256 and 5000 becomes 3968. Values inside those ranges, such as 1600 and
    // 512, pass unchanged.
    QTest::newRow("exposure 5") << true << "5" << 16;
    QTest::newRow("exposure 99999999") << true << "99999999" << 22000;
    QTest::newRow("exposure 1600") << true << "1600" << 1600;
    QTest::newRow("gain 100") << false << "100" << 256;
    QTest::newRow("gain 5000") << false << "5000" << 3968;
    QTest::newRow("gain 512") << false << "512" << 512;
}

void TestMainDialogIsp::typedValues()
{
    QFETCH(bool, exposure);
    QFETCH(QString, typed);
    QFETCH(int, applied);
    MainDialogFixture f;
    MainDialog *w = cameraWindow(f);
    QVERIFY(w);
    // Known starting values, so that the field that was not typed into can be checked as kept: 300
    // for gain, 1000 for exposure.
    QVERIFY(MainDialogTestAccess::applyIsp(w, 1000, 300));
    MainDialogTestAccess::toggleIspDebugControls(w);
    QLineEdit *field = exposure ? f.ui()->lineEditIspExp : f.ui()->lineEditIspGain;
    std::unique_ptr<ModalAnswerer> answerer;
    typeInto(field, typed, answerer);
    // The click opens the keypad, and the answerer types the value and closes it.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(answerer->answered());

    const hostkit::IspState isp = hostkit::ispState();
    // Each write is also expected to set the ISP's test mode to 4 and field4 to 5500.
    QCOMPARE(isp.testMode, 4);
    QCOMPARE(isp.field4, 5500);
    QCOMPARE(exposure ? isp.exposure : isp.gain, applied);
    QCOMPARE(exposure ? isp.gain : isp.exposure, exposure ? 300 : 1000); // the other one kept
    // The field shows what the ISP holds after the write, so a clamped value replaces the typed
    // text.
    QCOMPARE(field->text(), QString::number(applied)); // read back
    // The field stays read-only, so values come in only through the keypad.
    QVERIFY(field->isReadOnly());
    QCOMPARE(f.savedConfig(exposure ? QStringLiteral("isp/exposure") : QStringLiteral("isp/gain")).toInt(),
             applied);
    QCOMPARE(f.savedConfig(exposure ? QStringLiteral("isp/gain") : QStringLiteral("isp/exposure")).toInt(),
             exposure ? 300 : 1000);
}

void TestMainDialogIsp::keypadClosedWithoutTyping()
{
    MainDialogFixture f;
    MainDialog *w = cameraWindow(f);
    QVERIFY(w);
    QVERIFY(MainDialogTestAccess::applyIsp(w, 2400, 512));
    MainDialogTestAccess::toggleIspDebugControls(w);
    // The field is filled with something other than a number so that the refresh from the ISP can
    // be seen.
    f.ui()->lineEditIspExp->setText(QStringLiteral("--"));
    std::unique_ptr<ModalAnswerer> answerer;
    // Empty text stands for the keypad closing with nothing typed. The field then shows the ISP's
    // current value, and nothing is written.
    typeInto(f.ui()->lineEditIspExp, QString(), answerer);
    QTest::mouseClick(f.ui()->lineEditIspExp, Qt::LeftButton);
    QVERIFY(answerer->answered());
    QCOMPARE(f.ui()->lineEditIspExp->text(), QStringLiteral("2400")); // the ISP's current value
    QCOMPARE(hostkit::ispState().exposure, 2400);
}

void TestMainDialogIsp::writeFailsWithoutIsp()
{
    MainDialogFixture f;
    MainDialog *w = f.create(false); // no camera page: the ISP is not running
    QVERIFY(!hostkit::ispState().running);
    LogCapture log;
    // With the ISP not running, the write itself fails and logs the failure of isp_set_cfg.
    QVERIFY(!MainDialogTestAccess::applyIsp(w, 1600, 256));
    QVERIFY(log.contains(QStringLiteral("[ISP Tuning] isp_set_cfg failed:")));
    // A negative exposure is refused before any write, and all three parameters are logged.
    QVERIFY(!MainDialogTestAccess::applyIsp(w, -1, 256));
    QVERIFY(log.contains(QStringLiteral("[ISP Tuning] Invalid parameters: ispDev=0, expQ4=-1, gainQ8=256")));
    // Sentinel values show that a failed read leaves both outputs untouched.
    int e = 7;
    int g = 9;
    QVERIFY(!MainDialogTestAccess::readIsp(w, e, g));
    QCOMPARE(e, 7);
    QCOMPARE(g, 9);
}

void TestMainDialogIsp::previewAppliesSavedValues()
{
    MainDialogFixture f;
    f.setConfig(QStringLiteral("isp/exposure"), 2000);
    // A saved gain of -1 is expected to reach the ISP as 256.
    f.setConfig(QStringLiteral("isp/gain"), -1);
    MainDialog *w = cameraWindow(f);
    QVERIFY(w);
    QCOMPARE(hostkit::ispState().exposure, 2000);
    QCOMPARE(hostkit::ispState().gain, 256);
    QCOMPARE(f.ui()->lineEditIspExp->text(), QStringLiteral("2000"));
    QCOMPARE(f.ui()->lineEditIspGain->text(), QStringLiteral("256"));
}

void TestMainDialogIsp::valueThatCannotBeSavedIsShown_data()
{
    QTest::addColumn<bool>("exposure");
    QTest::addColumn<QString>("typed");
    QTest::newRow("exposure") << true << "1600";
    QTest::newRow("gain") << false << "1024";
}

void TestMainDialogIsp::valueThatCannotBeSavedIsShown()
{
    // config.ini cannot be written: the box says so, the ISP runs on as before, and both fields show
    // the saved values, which the next start applies.
    QFETCH(bool, exposure);
    QFETCH(QString, typed);
    MainDialogFixture f;
    f.setConfig(QStringLiteral("isp/exposure"), 2000);
    f.setConfig(QStringLiteral("isp/gain"), 512);
    MainDialog *w = cameraWindow(f);
    QVERIFY(w);
    MainDialogTestAccess::toggleIspDebugControls(w);
    // The file's bytes are taken before it is locked, to prove at the end that it was never
    // rewritten.
    const QByteArray before = ImmutableFile::bytes(f.configPath());
    const ImmutableFile locked(f.configPath());
    // Without immutable files the save cannot be made to fail, so the test is skipped.
    if (!locked.isSet())
        QSKIP("the file system has no immutable files");

    QLineEdit *field = exposure ? f.ui()->lineEditIspExp : f.ui()->lineEditIspGain;
    QString message;
    std::unique_ptr<ModalAnswerer> box;
    // The keypad's handler arms the box answerer before it accepts, so the message box that
    // follows the keypad is answered. The answerer reads labelMsg and then clicks buttonMiddle1.
    ModalAnswerer keypad([&](QWidget *dialog) {
        box = std::make_unique<ModalAnswerer>([&message](QWidget *shown) {
            message = shown->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")),
                              Qt::LeftButton);
        });
        field->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(keypad.answered());
    // The box answerer exists only if the keypad handler ran, so both conditions are checked.
    QVERIFY(box && box->answered());
    QCOMPARE(message,
             QCoreApplication::translate(
                 "MainDialog", "The settings could not be written. The previous settings stay in effect."));
    // Both fields return to the saved 2000 and 512, not to the typed value.
    QCOMPARE(f.ui()->lineEditIspExp->text(), QStringLiteral("2000"));
    QCOMPARE(f.ui()->lineEditIspGain->text(), QStringLiteral("512"));
    QCOMPARE(hostkit::ispState().exposure, 2000);
    QCOMPARE(hostkit::ispState().gain, 512);
    // The window's in-memory config also keeps the saved values.
    QCOMPARE(MainDialogTestAccess::config(w).ispExposure, 2000);
    QCOMPARE(MainDialogTestAccess::config(w).ispGain, 512);
    QCOMPARE(ImmutableFile::bytes(f.configPath()), before);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogIsp)
#include "tst_maindialog_isp.moc"
