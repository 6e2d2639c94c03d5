#include "keypaddlg.h"
#include "runmodal.h"
#include "wifipwddlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
QImage iconImage(const QPushButton *button)
{
    return button->icon().pixmap(QSize(40, 40)).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage resourceImage(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestWifiPwdDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithPasswordHidden();
    void eyeTogglesVisibility();
    void typedOnKeypadAndConnected_data();
    void typedOnKeypadAndConnected();
    void cancelAndTouchOutside_data();
    void cancelAndTouchOutside();

private:
    QWidget *window = nullptr;
};

void TestWifiPwdDlg::init()
{
    window = new QWidget;
    window->setGeometry(0, 0, 1024, 600);
    window->show();
}

void TestWifiPwdDlg::cleanup()
{
    delete window;
    window = nullptr;
}

void TestWifiPwdDlg::opensWithPasswordHidden()
{
    WifiPwdDlg dialog(window);
    auto *edit = dialog.findChild<QLineEdit *>("editPassword");
    auto *eye = dialog.findChild<QPushButton *>("buttonHide");
    QCOMPARE(dialog.size(), QSize(500, 250));
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(iconImage(eye), resourceImage(":/pic/pwdhide.jpg"));
    QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
    QVERIFY(dialog.password.isEmpty());
}

void TestWifiPwdDlg::eyeTogglesVisibility()
{
    WifiPwdDlg dialog(window);
    auto *edit = dialog.findChild<QLineEdit *>("editPassword");
    auto *eye = dialog.findChild<QPushButton *>("buttonHide");
    QList<QLineEdit::EchoMode> modes;
    QList<QImage> icons;
    const int result = execWith(dialog, [&] {
        tap(eye);
        modes << edit->echoMode();
        icons << iconImage(eye);
        tap(eye);
        modes << edit->echoMode();
        icons << iconImage(eye);
        tap(dialog.findChild<QPushButton *>("buttonCancel"));
    });
    QCOMPARE(result, 0);
    QCOMPARE(modes, (QList<QLineEdit::EchoMode> { QLineEdit::Normal, QLineEdit::Password }));
    QCOMPARE(icons.at(0), resourceImage(":/pic/pwdshow.jpg"));
    QCOMPARE(icons.at(1), resourceImage(":/pic/pwdhide.jpg"));
}

void TestWifiPwdDlg::typedOnKeypadAndConnected_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QStringList() << "";
    QTest::newRow("letters and digits")
        << QStringList { "buttonP", "buttonW", "buttonNumber", "buttonQ", "buttonW" } << "pw12";
    QTest::newRow("spaces are kept") << QStringList { "buttonSpace", "buttonA", "buttonSpace" } << " a ";
}

void TestWifiPwdDlg::typedOnKeypadAndConnected()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, password);
    WifiPwdDlg dialog(window);
    auto *edit = dialog.findChild<QLineEdit *>("editPassword");
    QPointer<QWidget> keypad;
    QPoint keypadPos;
    QWidget *keypadParent = nullptr;
    const int result = execWith(dialog, [&] {
        // The press on the field runs the keypad modally; type on it from inside its exec().
        QTimer::singleShot(0, [&] {
            keypad = QApplication::activePopupWidget();
            if (!qobject_cast<KeypadDlg *>(keypad))
                return;
            keypadPos = keypad->pos();
            keypadParent = keypad->parentWidget();
            for (const QString &key : keys)
                tap(keypad->findChild<QPushButton *>(key));
            tap(keypad->findChild<QPushButton *>("buttonEnter"));
        });
        tap(edit);
        tap(dialog.findChild<QPushButton *>("buttonConnect"));
    });
    QVERIFY(keypadParent);
    QCOMPARE(keypadParent, window);
    // The 1024x250 keypad centred at the bottom of the window's 1028x604 frame (a 2-pixel border on
    // this platform).
    QCOMPARE(window->frameGeometry(), QRect(0, 0, 1028, 604));
    QCOMPARE(keypadPos, QPoint(2, 354));
    QCOMPARE(result, 1);
    QCOMPARE(dialog.password, password);
    QCOMPARE(edit->text(), password);
}

void TestWifiPwdDlg::cancelAndTouchOutside_data()
{
    QTest::addColumn<bool>("outside");
    QTest::newRow("cancel") << false;
    QTest::newRow("touch outside") << true;
}

void TestWifiPwdDlg::cancelAndTouchOutside()
{
    QFETCH(bool, outside);
    WifiPwdDlg dialog(window);
    dialog.findChild<QLineEdit *>("editPassword")->setText("secret");
    const int result = execWith(dialog, [&] {
        if (outside)
            touchOutside(&dialog);
        else
            tap(dialog.findChild<QPushButton *>("buttonCancel"));
    });
    QCOMPARE(result, 0);
    QVERIFY(dialog.password.isEmpty());
}

QTEST_MAIN(TestWifiPwdDlg)
#include "tst_wifipwddlg.moc"
