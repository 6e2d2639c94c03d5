// The main window's application-wide event filter: the keypads of the entry fields, the backlight
// and idle timers re-armed by every press, the idle power-off held back by running jobs, the hot
// corner's double press, and the scrim behind the program's own dialogs.
#include "fakeclock.h"
#include "keypaddlg.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "msgdialog.h"
#include "numkeypaddlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Path under the fixture's device root where the window writes the backlight setting. The tests
// read it back through the root, and an empty read means nothing was written since the test
// cleared the file.
const QString backlightParam = QStringLiteral("/sys/kernel/debug/dispdbg/param");

// Fires a timer's timeout now, as if its interval had run out.
void fire(QTimer *timer)
{
    // invokeMethod on the signal emits it directly, so every directly connected slot has run
    // before the next line. QVERIFY here returns only from this helper and records the failure.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

// Types text on a KeypadDlg from inside its exec() and closes it.
ModalAnswerer::Action typeOnKeypad(const QString &text, QRect *geometry = nullptr)
{
    // The text is captured by value, but geometry is a raw pointer, so the caller's QRect must
    // outlive the keypad's exec(). A null pointer skips recording the frame.
    return [text, geometry](QWidget *dialog) {
        auto *keypad = qobject_cast<KeypadDlg *>(dialog);
        // On a dialog that is not a KeypadDlg, the failure is recorded and the lambda returns
        // before typing anything.
        QVERIFY(keypad);
        if (geometry)
            *geometry = keypad->frameGeometry();
        // Typing goes through insertText, then accept() ends exec() with QDialog::Accepted and
        // hands control back to the press that opened the keypad.
        keypad->insertText(text);
        keypad->accept();
    };
}

// Reads a MsgDialog's title and message and presses its one button.
ModalAnswerer::Action readBox(QString *title, QString *message)
{
    // Both strings are copied out before the click, since the dialog is not read again after its
    // button is pressed. The labels and the button are found by object name, so renaming them in
    // MsgDialog's form breaks every test that reads a box.
    return [title, message](QWidget *dialog) {
        *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitle"))->text();
        *message = dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    };
}

} // namespace

// Each slot builds its own MainDialogFixture. The window, its settings and the device root
// therefore start fresh for every test and every data row.
class TestMainDialogEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These cover the idle timers: settings turned into intervals, re-arming on presses, both
    // timeouts, and the running-job count that holds power-off back.
    void idleTimersFromSettings_data();
    void idleTimersFromSettings();
    void pressReArmsBothTimers();
    void escapeNeverHidesTheWindow_data();
    void escapeNeverHidesTheWindow();
    void screenOffAndPressOnDarkScreen();
    void powerOffTimeoutRunsPoweroff();
    void runningJobHoldsPowerOffBack();

    // In the keypad tests, a press on an entry field runs a modal keypad, and a ModalAnswerer acts
    // on it from inside its exec().
    void nameKeypad_data();
    void nameKeypad();
    void dateKeypad_data();
    void dateKeypad();
    void printerIdKeypad_data();
    void printerIdKeypad();
    void emailLabelKeypad_data();
    void emailLabelKeypad();
    void searchKeypad();

    // A FakeClock times the presses, so the 600 ms limit is tested exactly, without real waiting.
    void hotCornerDoublePress_data();
    void hotCornerDoublePress();

    // These check that a count of shown frameless dialogs drives one shared scrim, which is
    // parented to the main window.
    void scrimFollowsDialogs();
    void scrimSurvivesDeletedDialog();
    void scrimOnlyForFramelessDialogs();
};

void TestMainDialogEvents::idleTimersFromSettings_data()
{
    QTest::addColumn<int>("screenMin");
    QTest::addColumn<int>("powerMin");
    // Values below 1 leave a timer stopped: both -1 and 0 are covered. The armed rows 1 and 120
    // are checked against minutes times 60000 ms.
    QTest::newRow("never, 5") << -1 << 5;
    QTest::newRow("3, never") << 3 << -1;
    QTest::newRow("0 and 0 are off") << 0 << 0;
    QTest::newRow("1, 120") << 1 << 120;
    QTest::newRow("never, never") << -1 << -1;
}

void TestMainDialogEvents::idleTimersFromSettings()
{
    QFETCH(int, screenMin);
    QFETCH(int, powerMin);
    // The settings are written before create(), because the timer states are checked straight
    // after the window is built.
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("power/auto_timeout_min"), screenMin);
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), powerMin);
    // The capture starts before create(), so the arming lines logged while the window is built are
    // caught.
    LogCapture log;
    MainDialog *w = f.create(false);

    QTimer *screen = MainDialogTestAccess::screenOffTimer(w);
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);
    // For example, screenMin 3 gives an active timer of 180000 ms and the line "armed for 3
    // minutes". Values of -1 or 0 give a stopped timer and no line.
    QCOMPARE(screen->isActive(), screenMin >= 1);
    QCOMPARE(power->isActive(), powerMin >= 1);
    if (screenMin >= 1)
        QCOMPARE(screen->interval(), screenMin * 60000);
    if (powerMin >= 1)
        QCOMPARE(power->interval(), powerMin * 60000);
    QCOMPARE(log.contains(QStringLiteral("Screen Off timer armed for %1 minutes").arg(screenMin)),
             screenMin >= 1);
    QCOMPARE(log.contains(QStringLiteral("Power Off timer armed for %1 minutes").arg(powerMin)),
             powerMin >= 1);

    // A running timer stops when its setting changes to "never".
    MainDialogTestAccess::config(w).autoTimeoutMin = -1;
    MainDialogTestAccess::config(w).autoPoweroffMin = -1;
    // Re-arming after the config edit must stop timers that were running, not just leave them to
    // run out.
    MainDialogTestAccess::armPowerTimers(w);
    QVERIFY(!screen->isActive());
    QVERIFY(!power->isActive());
}

void TestMainDialogEvents::pressReArmsBothTimers()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("power/auto_timeout_min"), 2);
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), 7);
    MainDialog *w = f.create();
    QTimer *screen = MainDialogTestAccess::screenOffTimer(w);
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);

    // As if minutes had passed: one nearly run out, the other stopped.
    screen->start(1000);
    // With the screen timer started at 1000 ms, only a restart at its full interval can pass the
    // remainingTime check below. The stopped power timer shows that a press starts a timer as well
    // as restarting it.
    power->stop();

    LogCapture log;
    // The press and the release are sent apart, and together they must log exactly one arming.
    QTest::mousePress(f.ui()->labelTime, Qt::LeftButton);
    QTest::mouseRelease(f.ui()->labelTime, Qt::LeftButton);
    QVERIFY(screen->isActive());
    QVERIFY(power->isActive());
    QCOMPARE(screen->interval(), 2 * 60000);
    QCOMPARE(power->interval(), 7 * 60000);
    // The 5000 ms margin allows for the time between the press and the check. For 2 minutes,
    // remainingTime must exceed 115000.
    QVERIFY(screen->remainingTime() > 2 * 60000 - 5000);
    QVERIFY(power->remainingTime() > 7 * 60000 - 5000);
    // The press passes the label and each of its parents: the timers are armed once.
    QCOMPARE(log.count(QStringLiteral("Screen Off timer armed for 2 minutes")), 1);
    QCOMPARE(log.count(QStringLiteral("Power Off timer armed for 7 minutes")), 1);

    // The next press is activity of its own.
    QTest::mouseClick(f.ui()->labelTime, Qt::LeftButton);
    // A full click adds exactly one more arming, taking the count from 1 to 2.
    QCOMPARE(log.count(QStringLiteral("Screen Off timer armed for 2 minutes")), 2);
}

void TestMainDialogEvents::escapeNeverHidesTheWindow_data()
{
    QTest::addColumn<bool>("onField");
    QTest::newRow("window") << false;
    QTest::newRow("entry field with focus") << true;
}

void TestMainDialogEvents::escapeNeverHidesTheWindow()
{
    QFETCH(bool, onField);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    QWidget *target = w;
    if (onField) {
        // With focus on the search field, the Escape key goes to the field first, so the filter is
        // tested on a child as well as on the window.
        f.ui()->editSearch->setFocus();
        target = f.ui()->editSearch;
    }
    // QDialog's own Escape handling calls reject(), which emits rejected and hides the dialog.
    // Both results are checked as absent.
    QSignalSpy rejected(w, &QDialog::rejected);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(rejected.count(), 0);
}

void TestMainDialogEvents::screenOffAndPressOnDarkScreen()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("power/auto_timeout_min"), 1);
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), 5);
    MainDialog *w = f.create();
    TempDeviceRoot &root = f.deviceRoot();
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);

    LogCapture log;
    // The timer is fired at once instead of waiting out its minute. The handler logs the trigger
    // and writes 0 to the backlight parameter.
    fire(MainDialogTestAccess::screenOffTimer(w));
    QVERIFY(log.contains(QStringLiteral("Screen Off triggered")));
    // The exact bytes, newline included, are compared.
    QCOMPARE(root.read(backlightParam), QByteArray("0\n"));
    // The dark screen does not stop the power-off count.
    QVERIFY(power->isActive());

    // A press on the dark screen lights it and still acts on the widget under it.
    QVERIFY(MainDialogTestAccess::isMale(w));
    // isMale starts true. Once the press on the female button has changed it, that press cannot
    // have been swallowed by waking the screen.
    QTest::mouseClick(f.ui()->buttonFemale, Qt::LeftButton);
    // The waking press writes the lit value the test expects to the same parameter.
    QCOMPARE(root.read(backlightParam), QByteArray("204\n"));
    QVERIFY(!MainDialogTestAccess::isMale(w));

    // A press on a lit screen writes nothing.
    root.write(backlightParam, QByteArray());
    // The file was emptied just before this press, so an empty read afterwards shows that a press
    // on a lit screen wrote nothing.
    QTest::mouseClick(f.ui()->buttonMale, Qt::LeftButton);
    QCOMPARE(root.read(backlightParam), QByteArray());
    // Neither the screen-off timeout nor the presses may run the poweroff command.
    QVERIFY(root.calls(QStringLiteral("poweroff")).isEmpty());
}

void TestMainDialogEvents::powerOffTimeoutRunsPoweroff()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // A value of -1 keeps the screen-off timer stopped, so only the power-off path runs.
    f.setConfig(QStringLiteral("power/auto_timeout_min"), -1);
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), 5);
    MainDialog *w = f.create(false);
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);
    QCOMPARE(power->interval(), 5 * 60000);
    QVERIFY(!MainDialogTestAccess::screenOffTimer(w)->isActive());

    LogCapture log;
    fire(power);
    QVERIFY(log.contains(QStringLiteral("Power Off triggered")));
    // The device root records each command that runs; exactly one poweroff call is expected.
    QCOMPARE(f.deviceRoot().calls(QStringLiteral("poweroff")), QStringList { QStringLiteral("poweroff") });
}

void TestMainDialogEvents::runningJobHoldsPowerOffBack()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("power/auto_poweroff_min"), 3);
    MainDialog *w = f.create();
    QTimer *power = MainDialogTestAccess::powerOffTimer(w);

    // Two begins give a count of 2, which the held-back log line reports.
    w->beginJob();
    w->beginJob();
    QCOMPARE(w->runningJobs(), 2);
    // The timer is stopped first, so finding it active after the timeout shows that the handler
    // re-armed it itself.
    power->stop();
    LogCapture log;
    fire(power);
    QVERIFY(f.deviceRoot().calls(QStringLiteral("poweroff")).isEmpty());
    QVERIFY(!log.contains(QStringLiteral("Power Off triggered")));
    QVERIFY(log.contains(QStringLiteral("Power Off held back: 2 job(s) running")));
    // Re-armed for another full period.
    QVERIFY(power->isActive());
    QCOMPARE(power->interval(), 3 * 60000);

    // A press still re-arms the timers while the jobs run.
    power->stop();
    // The click must start the stopped timer even while jobs are running.
    QTest::mouseClick(f.ui()->labelTime, Qt::LeftButton);
    QVERIFY(power->isActive());

    // One job is still running, so this timeout is held back as well.
    w->endJob();
    fire(power);
    QVERIFY(f.deviceRoot().calls(QStringLiteral("poweroff")).isEmpty());
    w->endJob();
    QCOMPARE(w->runningJobs(), 0);
    // An unmatched end is refused, not counted below zero.
    w->endJob();
    // After the refused extra end, one more begin would again give a count of 1.
    QCOMPARE(w->runningJobs(), 0);

    // Only once the count is zero does a timeout run poweroff, exactly once.
    fire(power);
    QCOMPARE(f.deviceRoot().calls(QStringLiteral("poweroff")).size(), 1);
}

void TestMainDialogEvents::nameKeypad_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownOnKeypad");
    QTest::addColumn<QString>("after");
    // The placeholder counts as empty: the keypad opens blank. If nothing, or only spaces, is
    // typed, the field gets the placeholder back.
    const QString ph = QStringLiteral("Please enter your name");
    QTest::newRow("placeholder, typed") << ph << QStringLiteral("Ann") << QString() << QStringLiteral("Ann");
    QTest::newRow("placeholder, nothing typed") << ph << QString() << QString() << ph;
    QTest::newRow("spaces only") << ph << QStringLiteral("   ") << QString() << ph;
    // Real text is shown on the keypad, and the typed text is appended to it, leading space
    // included.
    QTest::newRow("name, appended") << QStringLiteral("Li") << QStringLiteral(" Wei") << QStringLiteral("Li")
                                    << QStringLiteral("Li Wei");
}

void TestMainDialogEvents::nameKeypad()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, shownOnKeypad);
    QFETCH(QString, after);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    QLineEdit *edit = f.ui()->editName;
    edit->setText(start);

    QString seenWhileOpen;
    QRect keypadGeometry;
    // The action runs inside the keypad's exec(), so it sees the field exactly as the keypad
    // opened it.
    ModalAnswerer keypad([&](QWidget *dialog) {
        seenWhileOpen = edit->text();
        QVERIFY(qobject_cast<KeypadDlg *>(dialog));
        // The keypad's parent is the main window, not the line edit.
        QCOMPARE(dialog->parentWidget(), w);
        typeOnKeypad(typed, &keypadGeometry)(dialog);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(keypad.answered());
    QCOMPARE(seenWhileOpen, shownOnKeypad);
    QCOMPARE(edit->text(), after);
    // The field must not keep focus after the keypad closes.
    QVERIFY(!edit->hasFocus());

    // At the bottom of the frameless 1024x600 window, centred: the 1024x250 keypad fills its width.
    QCOMPARE(w->frameGeometry(), QRect(0, 0, 1024, 600));
    // Worked: y 350 = 600 - 250, so the keypad's bottom edge lies on the window's bottom at 600.
    QCOMPARE(keypadGeometry, QRect(0, 350, 1024, 250));
}

void TestMainDialogEvents::dateKeypad_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("valid");
    const QString ph = QStringLiteral("Year-Month-Date");
    // A keypad closed with no digits still leaves the empty mask in the field, not the
    // placeholder.
    QTest::newRow("closed unchanged") << ph << QString() << QStringLiteral("____-__-__") << false;
    QTest::newRow("full date") << ph << QStringLiteral("20150630") << QStringLiteral("2015-06-30") << true;
    // Eight digits fill the mask even for a day that does not exist. Validity is judged apart from
    // filling the mask, and an error box reports it.
    QTest::newRow("no such day") << ph << QStringLiteral("20230229") << QStringLiteral("2023-02-29") << false;
    QTest::newRow("half a date") << ph << QStringLiteral("2015") << QStringLiteral("2015-__-__") << false;
}

void TestMainDialogEvents::dateKeypad()
{
    QFETCH(QString, start);
    QFETCH(QString, digits);
    QFETCH(QString, after);
    QFETCH(bool, valid);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    QLineEdit *edit = f.ui()->editDate;
    edit->setText(start);

    QString onKeypad;
    QRect keypadGeometry;
    QString title, message;
    // The box answerer is created inside the keypad action, after the digits, so it is ready for
    // the error box that follows accept().
    std::unique_ptr<ModalAnswerer> box;
    ModalAnswerer keypad([&](QWidget *dialog) {
        auto *pad = qobject_cast<NumKeypadDlg *>(dialog);
        QVERIFY(pad);
        onKeypad = edit->text();
        keypadGeometry = pad->frameGeometry();
        for (const QChar c : digits)
            pad->appendDigit(c.digitValue());
        // Created before accept(), so the answerer already exists when an error box opens after
        // the keypad closes.
        box = std::make_unique<ModalAnswerer>(readBox(&title, &message), 1000);
        pad->accept();
    });
    LogCapture log;
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(keypad.answered());
    QCOMPARE(onKeypad, QStringLiteral("____-__-__"));
    QCOMPARE(edit->text(), after);
    QVERIFY(log.contains(QStringLiteral("Date set to ") + after));
    QCOMPARE(log.contains(QStringLiteral("Valid date entered")), valid);
    // The error box can open after the click has returned, so the test waits for it. For a valid
    // date, box->answered() must stay false.
    if (!valid)
        QVERIFY(waitUntil([&] { return box->answered(); }));
    QCOMPARE(box->answered(), !valid);
    if (!valid) {
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(message, QStringLiteral("Date is not valid!"));
    }

    // The 525x125 pad centred on the 1024-pixel window, its top on the date frame's bottom edge (441).
    QCOMPARE(w->frameGeometry(), QRect(0, 0, 1024, 600));
    // Worked: x 250 plus width 525 ends at 775, leaving 249 pixels to the window's right edge.
    QCOMPARE(keypadGeometry, QRect(250, 441, 525, 125));
}

void TestMainDialogEvents::printerIdKeypad_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("btId");
    QTest::addColumn<QString>("wifiId");
    QTest::addColumn<QString>("typeAfter");
    QTest::addColumn<QString>("log");
    const QString mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
    // The columns are: the type before the press, the typed text, the expected stored Bluetooth
    // and Wi-Fi ids, the type afterwards, and one expected log line.
    QTest::newRow("Wi-Fi keeps its type") << "WiFi"
                                          << "PRN123456" << QString() << "PRN123456"
                                          << "WiFi"
                                          << "WiFi Printer ID set to PRN123456";
    // With type None, a typed address is stored as the Bluetooth id and the type becomes BT.
    QTest::newRow("None becomes Bluetooth") << "None" << mac << mac << QString() << "BT"
                                            << "BT Printer ID set to AA:BB:CC:DD:EE:FF";
    // Not an address: refused with a box, never stored as the Bluetooth printer.
    QTest::newRow("16 characters, Bluetooth") << "BT"
                                              << "AA:BB:CC:DD:EE:F" << QString() << QString() << "BT"
                                              << "BT Printer ID rejected: AA:BB:CC:DD:EE:F";
}

void TestMainDialogEvents::printerIdKeypad()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, btId);
    QFETCH(QString, wifiId);
    QFETCH(QString, typeAfter);
    QFETCH(QString, log);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("printer/type"), type);
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    // The printer ID field is on the MachineID page, so that page is shown before the press.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::MachineID);
    // This text counts as empty: the keypad must open with the field cleared.
    ui->editPrinterID->setText(QStringLiteral("Select or enter ID"));

    // The sentinel differs from the empty string, so the check below also proves that the action
    // ran.
    QString onKeypad = QStringLiteral("unset");
    std::unique_ptr<ModalAnswerer> box;
    QString boxTitle;
    QString boxText;
    ModalAnswerer keypad([&](QWidget *dialog) {
        onKeypad = ui->editPrinterID->text();
        // The box answerer is armed before typing, since a refusal box can open as soon as the
        // keypad closes.
        box = std::make_unique<ModalAnswerer>(readBox(&boxTitle, &boxText));
        typeOnKeypad(typed)(dialog);
    });
    LogCapture lines;
    QTest::mouseClick(ui->editPrinterID, Qt::LeftButton);
    QVERIFY(keypad.answered());
    QCOMPARE(onKeypad, QString());
    // Whether a box is expected comes from the data tag, not from a column: only the row whose tag
    // starts with 16 is refused.
    const bool rejected = QString(QTest::currentDataTag()).startsWith(QLatin1String("16"));
    QCOMPARE(box->answered(), rejected);
    if (rejected)
        QCOMPARE(boxText, QStringLiteral("Invalid Bluetooth address"));
    // If the line is missing, every captured log line is printed with the failure.
    QVERIFY2(lines.contains(log), qPrintable(lines.texts().join('\n')));
    QCOMPARE(f.savedConfig(QStringLiteral("printer/bt_id")).toString(), btId);
    QCOMPARE(f.savedConfig(QStringLiteral("printer/wifi_id")).toString(), wifiId);
    QCOMPARE(f.savedConfig(QStringLiteral("printer/type")).toString(), typeAfter);
    QVERIFY(!ui->editPrinterID->hasFocus());
}

void TestMainDialogEvents::emailLabelKeypad_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("refused");
    // The surrounding spaces must be trimmed before the address is checked and stored.
    QTest::newRow("new address") << QString() << " ann@clinic.org "
                                 << "ann@clinic.org"
                                 << "ann@clinic.org" << false;
    // A refused address stores nothing and leaves the label on its prompt text.
    QTest::newRow("not an address") << QString() << "ann"
                                    << "Please Input Email" << QString() << true;
    // A refused entry keeps the stored address in the label, in the config and in the saved
    // settings.
    QTest::newRow("broken, stored kept") << "bo@x.io"
                                         << "@@"
                                         << "bo@x.io"
                                         << "bo@x.io" << true;
    // Typed text is appended to the stored address, and the whole result is checked as one
    // address.
    QTest::newRow("appended to stored") << "bo@x.io"
                                        << "m"
                                        << "bo@x.iom"
                                        << "bo@x.iom" << false;
}

void TestMainDialogEvents::emailLabelKeypad()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(QString, storedAfter);
    QFETCH(bool, refused);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    f.setConfig(QStringLiteral("video_export/email"), stored);
    MainDialog *w = f.create();
    Ui::MainDialog *ui = f.ui();
    // The email label is on the Param page; a press on the label opens the keypad.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Param);
    QLabel *value = ui->labelParamEmailAddressValue;
    // The label starts as the stored address, or as the prompt when nothing is stored.
    value->setText(stored.isEmpty() ? QStringLiteral("Please Input Email") : stored);

    QString title, message;
    std::unique_ptr<ModalAnswerer> box;
    ModalAnswerer keypad([&](QWidget *dialog) {
        // The box answerer waits for a refusal box that opens after the keypad closes.
        box = std::make_unique<ModalAnswerer>(readBox(&title, &message), 1000);
        typeOnKeypad(typed)(dialog);
    });
    LogCapture log;
    QTest::mouseClick(value, Qt::LeftButton);
    QVERIFY(keypad.answered());
    if (refused)
        QVERIFY(waitUntil([&] { return box->answered(); }));
    QCOMPARE(box->answered(), refused);
    if (refused)
        QCOMPARE(message, QStringLiteral("Email is not valid!"));
    else
        QVERIFY(log.contains(QStringLiteral("Email updated to ") + storedAfter));
    QCOMPARE(value->text(), label);
    // The window's config copy and the saved settings must both end on the same value.
    QCOMPARE(MainDialogTestAccess::config(w).videoExportEmail, storedAfter);
    QCOMPARE(f.savedConfig(QStringLiteral("video_export/email")).toString(), storedAfter);
}

void TestMainDialogEvents::searchKeypad()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    // The search field is on the History page.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    QLineEdit *search = f.ui()->editSearch;
    search->clear();
    QRect geometry;
    // The answerer records the keypad's frame, and the check below uses it.
    ModalAnswerer keypad(typeOnKeypad(QStringLiteral("ann"), &geometry));
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(keypad.answered());
    QCOMPARE(search->text(), QStringLiteral("ann"));
    QVERIFY(!search->hasFocus());
    const QRect frame = w->frameGeometry();
    // Only the bottom edges are compared: the keypad's bottom must be the window's bottom,
    // wherever it sits sideways.
    QCOMPARE(geometry.y() + geometry.height(), frame.y() + frame.height());
}

void TestMainDialogEvents::hotCornerDoublePress_data()
{
    // Each gap moves the fake clock before one press; toggles says whether that press completes a
    // double press.
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<QList<bool>>("toggles");
    // 600 ms is the widest gap that still counts as a double press; 601 ms is too wide.
    QTest::newRow("600 ms apart") << QList<int> { 0, 600 } << QList<bool> { false, true };
    QTest::newRow("601 ms apart") << QList<int> { 0, 601 } << QList<bool> { false, false };
    // After a gap that is too wide, the second press starts a new pair, so a third press 600 ms
    // later completes it.
    QTest::newRow("601 then 600: second pair")
        << QList<int> { 0, 601, 600 } << QList<bool> { false, false, true };
    // Worked: presses at 0, 100, 200 and 300 ms toggle on the second and fourth. A completed pair
    // is forgotten, so the third press starts over.
    QTest::newRow("third quick press starts a pair")
        << QList<int> { 0, 100, 100, 100 } << QList<bool> { false, true, false, true };
    // A negative gap never toggles, so a clock set back cannot pass for a quick second press.
    QTest::newRow("clock set back") << QList<int> { 0, -50 } << QList<bool> { false, false };
}

void TestMainDialogEvents::hotCornerDoublePress()
{
    QFETCH(QList<int>, gapsMs);
    QFETCH(QList<bool>, toggles);
    MainDialogFixture f;
    QVERIFY(f.isValid());
    // The clock is made before the window, and only advanceMs moves it between presses.
    FakeClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    MainDialog *w = f.create(false);
    for (int i = 0; i < gapsMs.size(); ++i) {
        clock.advanceMs(gapsMs.at(i));
        // The test expects each call to stand for one press at the clock's current time and to
        // return whether it toggled.
        QCOMPARE(MainDialogTestAccess::hotCornerPressed(w), toggles.at(i));
    }
}

void TestMainDialogEvents::scrimFollowsDialogs()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    // No scrim widget exists until the first dialog is shown.
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);
    QVERIFY(!MainDialogTestAccess::dialogScrim(w));

    MsgDialog outer;
    outer.setMessage(QStringLiteral("Info"), QStringLiteral("outer"), QString(), QStringLiteral("OK"),
                     QString());
    // The outer MsgDialog has no parent, yet showing it raises the count and brings up the scrim
    // over the main window.
    outer.show();
    QWidget *scrim = MainDialogTestAccess::dialogScrim(w);
    QVERIFY(scrim);
    QCOMPARE(scrim->objectName(), QStringLiteral("dialogScrim"));
    QCOMPARE(scrim->parentWidget(), w);
    QCOMPARE(scrim->styleSheet(), QStringLiteral("background-color: rgb(0,0,0);"));
    QVERIFY(scrim->isVisible());
    // The scrim covers the whole window from its top-left corner.
    QCOMPARE(scrim->geometry(), QRect(QPoint(0, 0), w->size()));
    QCOMPARE(w->children().last(), scrim); // raised above the window's other children
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 1);

    // A box opened from a dialog that is already open.
    MsgDialog inner(&outer);
    // The inner box is a child of the outer dialog, and the count must rise again for it.
    inner.setMessage(QStringLiteral("Info"), QStringLiteral("inner"), QString(), QStringLiteral("OK"),
                     QString());
    inner.show();
    // The depth counts nested dialogs, and one scrim serves both.
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 2);

    // A keypad is a popup: no scrim, no count.
    KeypadDlg keypad(w, f.ui()->editSearch);
    // A keypad shown or hidden leaves the depth unchanged.
    keypad.show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 2);
    keypad.hide();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 2);

    inner.hide();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 1);
    // The scrim stays up while the outer dialog is shown; only a depth of 0 hides it.
    QVERIFY(scrim->isVisible());
    outer.hide();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);
    QVERIFY(!scrim->isVisible());

    // A hide without a show counts nothing.
    outer.hide();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);

    // The same scrim comes up again for the next dialog.
    outer.show();
    // The same widget is kept and shown again, not made anew.
    QCOMPARE(MainDialogTestAccess::dialogScrim(w), scrim);
    QVERIFY(scrim->isVisible());
    outer.hide();
}

void TestMainDialogEvents::scrimSurvivesDeletedDialog()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();
    MsgDialog outer;
    outer.show();
    auto *inner = new MsgDialog(&outer);
    inner->show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 2);

    // Deleted while shown: it must not hold the scrim up for ever.
    delete inner;
    // Destroying a shown dialog takes it off the count, and the scrim stays up for the outer one.
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 1);
    QVERIFY(MainDialogTestAccess::dialogScrim(w)->isVisible());

    auto *later = new MsgDialog;
    later->show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 2);
    // deleteLater deletes on the event loop, so the count drops only once waitUntil lets events
    // run.
    later->deleteLater();
    QVERIFY(waitUntil([&] { return MainDialogTestAccess::dialogScrimDepth(w) == 1; }));

    outer.hide();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);
    QVERIFY(!MainDialogTestAccess::dialogScrim(w)->isVisible());

    // A modal box run and closed the usual way.
    ModalAnswerer answer([w](QWidget *dialog) {
        // While the modal box runs in exec(), it counts as one open dialog.
        QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 1);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonMiddle1")), Qt::LeftButton);
    });
    MsgDialog box;
    box.setMessage(QStringLiteral("Error"), QStringLiteral("text"), QString(), QStringLiteral("OK"),
                   QString());
    // exec() returns after the answerer clicks the button, and the count must then be back at 0.
    box.exec();
    QVERIFY(answer.answered());
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);
}

void TestMainDialogEvents::scrimOnlyForFramelessDialogs()
{
    MainDialogFixture f;
    QVERIFY(f.isValid());
    MainDialog *w = f.create();

    // A framed QDialog, a frameless plain window and a frameless popup all leave the count at 0
    // and make no scrim.
    QDialog framed;
    framed.show();
    QWidget plainWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    plainWindow.show();
    QDialog popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup.show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);
    QVERIFY(!MainDialogTestAccess::dialogScrim(w));
    popup.hide();

    // The main window itself, shown again, is no dialog of its own.
    w->hide();
    // Hiding and showing the main window counts nothing.
    w->show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 0);

    // A frameless QDialog with the Window flag is what counts.
    QDialog frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    frameless.show();
    QCOMPARE(MainDialogTestAccess::dialogScrimDepth(w), 1);
}

OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogEvents)
#include "tst_maindialog_events.moc"
