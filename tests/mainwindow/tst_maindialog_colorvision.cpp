// The extended page's colour-vision buttons: the checks of the person's entries, then the test
// dialog over the window for that person. The shipped configuration lies beside this executable.
#include "maindialogfixture.h"
#include "modalanswerer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

// Each test slot has a _data companion, which QtTest runs first to fill the rows for that slot.
class TestMainDialogColorVision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesAreCheckedFirst_data();
    void entriesAreCheckedFirst();
    void opensTheTestForThePerson_data();
    void opensTheTestForThePerson();
    void theSameButtonOnEveryPlateIsNoPass_data();
    void theSameButtonOnEveryPlateIsNoPass();
};

namespace {

// The option button of the plate on show that offers the given answer.
QPushButton *optionOffering(QWidget *dlg, const QString &answer)
{
    // Looks through option buttons 1 to 4 and picks the visible one whose cvtOption property
    // matches the answer. If none matches, it warns and returns null.
    for (int i = 1; i <= 4; ++i) {
        auto *button = dlg->findChild<QPushButton *>(QStringLiteral("buttonOption%1").arg(i));
        if (button && button->isVisibleTo(dlg) && button->property("cvtOption").toString() == answer)
            return button;
    }
    qWarning() << "no option" << answer;
    return nullptr;
}

} // namespace

void TestMainDialogColorVision::entriesAreCheckedFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    // The rows alternate between the text button and the icon button, to show both run the same
    // checks. The placeholder texts count as empty or invalid entries, and 30 February is rejected
    // as a date.
    QTest::newRow("no name") << "buttonExtColorVision"
                             << ""
                             << "2015-06-01"
                             << "User Name cannot be empty!";
    QTest::newRow("placeholder name") << "buttonExtColorVisionIcon"
                                      << "Please enter your name"
                                      << "2015-06-01"
                                      << "User Name cannot be empty!";
    QTest::newRow("placeholder date") << "buttonExtColorVision"
                                      << "Ann"
                                      << "Year-Month-Date"
                                      << "Date is not valid!";
    QTest::newRow("bad date") << "buttonExtColorVisionIcon"
                              << "Ann"
                              << "2015-02-30"
                              << "Date is not valid!";
}

void TestMainDialogColorVision::entriesAreCheckedFirst()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, date);
    // Each row gets its own fixture and window, so entries from one row never reach the next.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.create();
    f.ui()->editName->setText(name);
    f.ui()->editDate->setText(date);
    QString title;
    QString message;
    // The answerer records the box's title and message, then closes it with the middle button so
    // the click below can return.
    ModalAnswerer answer([&](QWidget *box) {
        title = box->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
        message = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    });
    f.ui()->buildPage(f.ui()->pageExtended); // where the test buttons are
    QTest::mouseClick(f.dialog()->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass(), QStringLiteral("MsgDialog"));
    QCOMPARE(title, QStringLiteral("Error"));
    // QTEST compares the recorded message with the row's "message" column.
    QTEST(message, "message");
}

void TestMainDialogColorVision::opensTheTestForThePerson_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("text button") << "buttonExtColorVision";
    QTest::newRow("icon button") << "buttonExtColorVisionIcon";
}

void TestMainDialogColorVision::opensTheTestForThePerson()
{
    QFETCH(QString, button);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    // The leading and trailing spaces are trimmed before the result is stored, so the stored line
    // starts with "Ann Lee".
    f.ui()->editName->setText(QStringLiteral("  Ann Lee "));
    f.ui()->editDate->setText(QStringLiteral("2015-06-01"));
    QTest::mouseClick(f.ui()->buttonFemale, Qt::LeftButton);

    // No network is needed. Answer the first plate, finish, and leave.
    QPoint at;
    QPointer<QWidget> opened;
    QString firstPage;
    ModalAnswerer answer([&](QWidget *dlg) {
        opened = dlg;
        at = dlg->pos();
        firstPage = dlg->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
                        ->currentWidget()
                        ->objectName();
        // Answers 12 on the first plate, finishes at once, and then leaves; the stored line ends
        // with the total 1, correct 1 and 0 that follow from that single plate.
        QTest::mouseClick(optionOffering(dlg, QStringLiteral("12")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("buttonFinish")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("buttonExit")), Qt::LeftButton);
    });
    f.ui()->buildPage(f.ui()->pageExtended); // where the test buttons are
    QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogClass(), QStringLiteral("ColorVisionDlg"));
    QCOMPARE(firstPage, QStringLiteral("pageTest"));
    // The dialog opens at the window's top-left corner in screen coordinates.
    QCOMPARE(at, w->mapToGlobal(QPoint(0, 0)));
    // The QPointer is null after the click, which shows the dialog was deleted once it closed.
    QVERIFY(opened.isNull()); // destroyed when it closed

    // The first shipped plate reads 12.
    const QByteArray stored = f.deviceRoot().read(QStringLiteral("/mnt/UDISK/CAMCFG/cvt_result.txt"));
    QVERIFY2(stored.startsWith("Ann Lee,Female,2015-06-01|"), stored.constData());
    QVERIFY2(stored.endsWith(",Normal Color Vision,12,1,0,\n"), stored.constData());
}

void TestMainDialogColorVision::theSameButtonOnEveryPlateIsNoPass_data()
{
    // One row for each of the four option positions, so every fixed-button strategy is tried.
    QTest::addColumn<int>("position");
    for (int position = 1; position <= 4; ++position)
        QTest::newRow(qPrintable(QStringLiteral("option %1").arg(position))) << position;
}

// Someone who presses the same button on every shipped plate, without looking, does not pass.
void TestMainDialogColorVision::theSameButtonOnEveryPlateIsNoPass()
{
    QFETCH(int, position);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    f.ui()->editName->setText(QStringLiteral("Ann Lee"));
    f.ui()->editDate->setText(QStringLiteral("2015-06-01"));

    QStringList pressed;
    QString conclusion;
    ModalAnswerer answer([&](QWidget *dlg) {
        const auto label
            = [dlg](const char *name) { return dlg->findChild<QLabel *>(QLatin1String(name))->text(); };
        auto *stack = dlg->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        auto *button = dlg->findChild<QPushButton *>(QStringLiteral("buttonOption%1").arg(position));
        // Next on every plate, the last one leading to the result (a bound, should it not).
        for (int plate = 0; plate < 20 && stack->currentWidget()->objectName() == QLatin1String("pageTest");
             ++plate) {
            // A plate with fewer options is left unanswered.
            if (button->isVisibleTo(dlg)) {
                // Records the answer each press gives, so a failure message can show the sequence
                // that was pressed.
                pressed << button->property("cvtOption").toString();
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // Next is pressed even when the plate had no button at this position, which moves the
            // test on past that plate.
            QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("buttonNext")), Qt::LeftButton);
        }
        // The conclusion and statistics labels are joined with '|' so a single prefix check covers
        // both labels.
        conclusion = label("labelConclusion") + QLatin1Char('|') + label("labelStats");
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("buttonExit")), Qt::LeftButton);
    });
    f.ui()->buildPage(f.ui()->pageExtended);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("buttonExtColorVision")), Qt::LeftButton);
    QVERIFY(answer.answered());
    // At least 11 presses show the chosen position was visible on nearly every plate, so the
    // no-pass result comes from fixed answers and not from skipped plates.
    QVERIFY2(pressed.size() >= 11, qPrintable(pressed.join(QLatin1Char(' '))));
    QVERIFY2(conclusion.startsWith(QLatin1String("Color Vision Deficiency|Total 12  Correct ")),
             qPrintable(conclusion + QLatin1String(" after ") + pressed.join(QLatin1Char(' '))));
    const QByteArray stored = f.deviceRoot().read(QStringLiteral("/mnt/UDISK/CAMCFG/cvt_result.txt"));
    QVERIFY2(stored.contains(",Color Vision Deficiency,12,"), stored.constData());
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogColorVision)
#include "tst_maindialog_colorvision.moc"
