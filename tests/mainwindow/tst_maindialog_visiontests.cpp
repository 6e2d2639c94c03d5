// The acuity and Mars tests from the extended page: the entry checks, and each test run through
// its answer keys to the line it saves, with the configurations the application ships.
#include "acuitydlg.h"
#include "digitview.h"
#include "eview.h"
#include "eyetestrecordstore.h"
#include "maindialogfixture.h"
#include "marsdlg.h"
#include "modalanswerer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Reads the saved record file as UTF-8, one entry per non-empty line, and drops each line's first
// comma field (the test time), so "T,Ann Lee,Female,…" becomes "Ann Lee,Female,…". A file that is
// missing or cannot be opened gives an empty list, so the later comparison with one expected line
// fails instead of stopping the test.
QStringList savedLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.section(QLatin1Char(','), 1); // without the test time
    return lines;
}

// True when the dialog's stacked widget shows the page named pageResult; the answering loop in
// runTest stops on it, and Run::reachedResult records it.
bool onResultPage(QWidget *dlg)
{
    return dlg->findChild<QStackedWidget *>()->currentWidget()->objectName() == QLatin1String("pageResult");
}

// The key that names the target on show.
QString rightKey(QWidget *dlg)
{
    // An E dialog's direction is clamped to 0..3 to pick one of the four arrow buttons, for
    // example 2 gives buttonLeft and -1 gives buttonUp. Any other dialog is taken to show a digit,
    // whose button is "button" plus the digit, for example 7 gives button7.
    if (auto *e = dlg->findChild<EView *>()) {
        static const char *const keys[] = { "buttonUp", "buttonDown", "buttonLeft", "buttonRight" };
        return QLatin1String(keys[qBound(0, e->direction, 3)]);
    }
    return QStringLiteral("button%1").arg(dlg->findChild<DigitView *>()->digit);
}

// What the run inside the dialog saw; the dialog is always closed at the end.
struct Run
{
    // Taken from the meta-object, so it names the dialog's actual class; runToSavedLine uses it to
    // pick the record store and the key threshold.
    QString dialogClass;
    // The dialog's position when it is answered; runToSavedLine expects it at the main window's
    // global top-left corner.
    QPoint position;
    // A set, so it counts distinct buttons pressed, not presses.
    QSet<QString> keys;
    QString rightEye;
    QString leftEye;
    // Stays false if 500 presses did not bring up the result page.
    bool reachedResult = false;
};

// Builds the ModalAnswerer action for one test run. It keeps the Run pointer, so the Run must
// outlive the dialog. "finish early" presses buttonTestFinish before the loop, "all right" presses
// the key that names the shown target, and any other mode, such as "all unseen", presses
// buttonUnseen at every step.
ModalAnswerer::Action runTest(Run *run, const QString &mode)
{
    return [run, mode](QWidget *dlg) {
        run->dialogClass = QString::fromLatin1(dlg->metaObject()->className());
        run->position = dlg->pos();
        const auto press = [dlg](const QString &name) {
            // A button that is not found is skipped silently, so a press never fails the action
            // itself.
            if (auto *b = dlg->findChild<QPushButton *>(name))
                QTest::mouseClick(b, Qt::LeftButton);
        };
        if (mode == QLatin1String("finish early"))
            press(QStringLiteral("buttonTestFinish"));
        // The 500-step cap ends the loop even when a dialog never reaches its result page.
        for (int i = 0; i < 500 && !onResultPage(dlg); ++i) {
            const QString key
                = mode == QLatin1String("all right") ? rightKey(dlg) : QStringLiteral("buttonUnseen");
            run->keys << key;
            press(key);
        }
        run->reachedResult = onResultPage(dlg);
        // The eye labels are read even when the result page was not reached, so the comparisons
        // report what was shown.
        run->rightEye = dlg->findChild<QLabel *>(QStringLiteral("labelRightEye"))->text();
        run->leftEye = dlg->findChild<QLabel *>(QStringLiteral("labelLeftEye"))->text();
        press(QStringLiteral("buttonFinish"));
        // If buttonFinish did not close the dialog, rejecting it ends the modal run so that the
        // test can go on.
        if (dlg->isVisible())
            qobject_cast<QDialog *>(dlg)->reject();
    };
}

} // namespace

class TestMainDialogVisionTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entriesChecked_data();
    void entriesChecked();
    void runToSavedLine_data();
    void runToSavedLine();
};

// Each row gives the button to click, the name and date entered, and the message expected. A name
// of only spaces and the name field's placeholder text both count as empty; 2023-02-29 does not
// exist, since 2023 is no leap year, and the date field's placeholder text is not a date either.
void TestMainDialogVisionTests::entriesChecked_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("acuity, no name") << "buttonExtAcuity"
                                     << "   "
                                     << "2016-04-12"
                                     << "User Name cannot be empty!";
    QTest::newRow("acuity, placeholder") << "buttonExtAcuityIcon"
                                         << "Please enter your name"
                                         << "2016-04-12"
                                         << "User Name cannot be empty!";
    QTest::newRow("contrast, bad date") << "buttonExtContrast"
                                        << "Ann"
                                        << "2023-02-29"
                                        << "Date is not valid!";
    QTest::newRow("contrast, placeholder date") << "buttonExtContrastIcon"
                                                << "Ann"
                                                << "Year-Month-Date"
                                                << "Date is not valid!";
}

void TestMainDialogVisionTests::entriesChecked()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, message);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();
    f.ui()->editName->setText(name);
    f.ui()->editDate->setText(date);
    QTest::mouseClick(f.ui()->buttonExtended, Qt::LeftButton);
    QCOMPARE(f.dialog()->currentPage(), PageID::Extended);

    QString seenClass;
    QString seenText;
    // Reads the class and labelMsg of the box that opens, then closes it with buttonMiddle1. The
    // answerer is set up before the click so that it is in place when the modal box appears.
    ModalAnswerer box([&](QWidget *dlg) {
        seenClass = QString::fromLatin1(dlg->metaObject()->className());
        seenText = dlg->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    });
    QTest::mouseClick(f.dialog()->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(box.answered());
    QCOMPARE(seenClass, QStringLiteral("MsgDialog"));
    QCOMPARE(seenText, message);
    // A rejected entry keeps the window on the extended page and creates neither record file.
    QCOMPARE(f.dialog()->currentPage(), PageID::Extended);
    QVERIFY(!QFile::exists(AcuityRecordStore::filePath()));
    QVERIFY(!QFile::exists(MarsRecordStore::filePath()));
}

void TestMainDialogVisionTests::runToSavedLine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("rightEye");
    QTest::addColumn<QString>("leftEye");
    QTest::addColumn<QString>("line");

    // The shipped acuity test: five Es per level from 0.4 up to 1.5.
    QTest::newRow("acuity, every E read") << "buttonExtAcuity"
                                          << "all right"
                                          << "AcuityDlg"
                                          << "Right Eye: 1.5 (5-scale 5.2)"
                                          << "Left Eye: 1.5 (5-scale 5.2)"
                                          << "Ann Lee,Female,2016-04-12,2000,1.50,5.2,0,1.50,5.2,0";
    // The "nothing seen" rows end each eye with 1, where the "finished early" rows have 0 and show
    // plain zero values instead of the "Below" wording.
    QTest::newRow("acuity, nothing seen") << "buttonExtAcuityIcon"
                                          << "all unseen"
                                          << "AcuityDlg"
                                          << "Right Eye: Below 0.1"
                                          << "Left Eye: Below 0.1"
                                          << "Ann Lee,Female,2016-04-12,2000,0.00,0.0,1,0.00,0.0,1";
    QTest::newRow("acuity, finished early") << "buttonExtAcuity"
                                            << "finish early"
                                            << "AcuityDlg"
                                            << "Right Eye: 0 (5-scale 0.0)"
                                            << "Left Eye: 0 (5-scale 0.0)"
                                            << "Ann Lee,Female,2016-04-12,2000,0.00,0.0,0,0.00,0.0,0";
    // The shipped Mars test: three digits per level from logCS 0.6 up to 1.8.
    QTest::newRow("contrast, every digit read")
        << "buttonExtContrast"
        << "all right"
        << "MarsDlg"
        << "Right Eye: 1.80 - Normal"
        << "Left Eye: 1.80 - Normal"
        << "Ann Lee,Female,2016-04-12,2000,1.80,0.0158,0,1.80,0.0158,0";
    QTest::newRow("contrast, nothing seen") << "buttonExtContrastIcon"
                                            << "all unseen"
                                            << "MarsDlg"
                                            << "Right Eye: Below measurable (Reduced)"
                                            << "Left Eye: Below measurable (Reduced)"
                                            << "Ann Lee,Female,2016-04-12,2000,0.00,0.0000,1,0.00,0.0000,1";
    QTest::newRow("contrast, finished early") << "buttonExtContrastIcon"
                                              << "finish early"
                                              << "MarsDlg"
                                              << "Right Eye: 0.00 - Reduced"
                                              << "Left Eye: 0.00 - Reduced"
                                              << "Ann Lee,Female,2016-04-12,2000,0.00,0.0000,0,0.00,0.0000,0";
}

void TestMainDialogVisionTests::runToSavedLine()
{
    QFETCH(QString, button);
    QFETCH(QString, mode);
    QFETCH(QString, dialogClass);
    QFETCH(QString, rightEye);
    QFETCH(QString, leftEye);
    QFETCH(QString, line);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();
    // The tests need no network: Wi-Fi stays down here.
    f.ui()->editName->setText(QStringLiteral("  Ann Lee "));
    f.ui()->editDate->setText(QStringLiteral("2016-04-12"));
    QTest::mouseClick(f.ui()->buttonFemale, Qt::LeftButton);
    QTest::mouseClick(f.ui()->buttonExtended, Qt::LeftButton);
    QCOMPARE(f.dialog()->currentPage(), PageID::Extended);

    Run run;
    ModalAnswerer answer(runTest(&run, mode));
    QTest::mouseClick(f.dialog()->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(run.dialogClass, dialogClass);
    // mapToGlobal of (0, 0) is the main window's top-left corner on screen, where the dialog is
    // expected to open.
    QCOMPARE(run.position, f.dialog()->mapToGlobal(QPoint(0, 0)));
    QVERIFY(run.reachedResult);
    QCOMPARE(run.rightEye, rightEye);
    QCOMPARE(run.leftEye, leftEye);
    if (mode == QLatin1String("all right"))
        QVERIFY2(run.keys.size() >= (dialogClass == QLatin1String("AcuityDlg") ? 4 : 8),
                 qPrintable(QStringList(run.keys.values()).join(' ')));

    const QString path = dialogClass == QLatin1String("AcuityDlg") ? AcuityRecordStore::filePath()
                                                                   : MarsRecordStore::filePath();
    // The list must equal exactly one line, so a run that saves nothing, or more than once, fails.
    QCOMPARE(savedLines(path), QStringList { line });
    // The dialog is gone and the window shows the extended page again.
    QVERIFY(!f.dialog()->findChild<QDialog *>(dialogClass));
    QCOMPARE(f.dialog()->currentPage(), PageID::Extended);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogVisionTests)
#include "tst_maindialog_visiontests.moc"
