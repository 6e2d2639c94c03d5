#include "keypaddlg.h"
#include "maildlg.h"
#include "runmodal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestMailDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendTrimsAddress();
    void cancelReturnsNotSent();
    void touchOutsideDoesNotClose();
    void fieldPressOpensKeypad_data();
    void fieldPressOpensKeypad();
    void otherFieldsOpenNoKeypad();
};

void TestMailDlg::sendTrimsAddress()
{
    MailDlg dialog;
    QVERIFY(!dialog.sent);
    dialog.findChild<QLineEdit *>("editEmail")->setText("  doctor@clinic.org \t");
    QCOMPARE(execWith(dialog, [&] { tap(dialog.findChild<QPushButton *>("buttonSend")); }), 1);
    QVERIFY(dialog.sent);
    QCOMPARE(dialog.email, QStringLiteral("doctor@clinic.org"));
}

void TestMailDlg::cancelReturnsNotSent()
{
    MailDlg dialog;
    dialog.findChild<QLineEdit *>("editEmail")->setText("a@b.cn");
    QCOMPARE(execWith(dialog, [&] { tap(dialog.findChild<QPushButton *>("buttonCancel")); }), 0);
    QVERIFY(!dialog.sent);
    QVERIFY(dialog.email.isEmpty());
}

void TestMailDlg::touchOutsideDoesNotClose()
{
    MailDlg dialog;
    bool stillOpen = false;
    const int result = execWith(dialog, [&] {
        touchOutside(&dialog);
        stillOpen = dialog.isVisible();
        tap(dialog.findChild<QPushButton *>("buttonCancel"));
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, 0);
}

void TestMailDlg::fieldPressOpensKeypad_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("no parent") << false;
    QTest::newRow("main window") << true;
}

void TestMailDlg::fieldPressOpensKeypad()
{
    QFETCH(bool, withParent);
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    window.show();
    // The frame (a 2-pixel border on this platform) is 1028x604.
    QCOMPARE(window.frameGeometry(), QRect(0, 0, 1028, 604));
    // The 1024x250 keypad centred at the bottom of the main window's frame; without one, at the
    // bottom of the screen.
    const QPoint keypadPos = withParent ? QPoint(2, 354) : QPoint(0, 350);
    MailDlg dialog(withParent ? &window : nullptr);
    QWidget *keypadParent = nullptr;
    QPoint pos;
    const int result = execWith(dialog, [&] {
        QTimer::singleShot(0, [&] {
            auto *keypad = qobject_cast<KeypadDlg *>(QApplication::activePopupWidget());
            if (!keypad)
                return;
            keypadParent = keypad->parentWidget();
            pos = keypad->pos();
            for (const char *key :
                 { "buttonSpace", "buttonA", "buttonNumber", "buttonJ", "buttonNumber", "buttonB",
                   "buttonNumber", "buttonM", "buttonNumber", "buttonC", "buttonN", "buttonSpace" })
                tap(keypad->findChild<QPushButton *>(key));
            tap(keypad->findChild<QPushButton *>("buttonCloseKeypad"));
        });
        tap(dialog.findChild<QLineEdit *>("editEmail"));
        tap(dialog.findChild<QPushButton *>("buttonSend"));
    });
    QCOMPARE(keypadParent, &dialog);
    QCOMPARE(pos, keypadPos);
    QCOMPARE(result, 1);
    QCOMPARE(dialog.email, QStringLiteral("a@b.cn"));
}

void TestMailDlg::otherFieldsOpenNoKeypad()
{
    // The filter watches the whole application but reacts to the address field only.
    MailDlg dialog;
    QLineEdit other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    bool keypadSeen = false;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            keypadSeen = true;
            popup->close();
        }
        looked = true;
    });
    tap(&other);
    // A keypad opens from within the tap; the look runs in its event loop or in the next one.
    QVERIFY(QTest::qWaitFor([&] { return looked; }, 30000));
    QVERIFY(!keypadSeen);
}

QTEST_MAIN(TestMailDlg)
#include "tst_maildlg.moc"
