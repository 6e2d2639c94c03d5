#include "msgdialog.h"
#include "runmodal.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
const QStringList allWidgets { "labelTitle",  "labelMsg",    "labelTitleMsg", "buttonLeft",   "buttonMiddle",
                               "buttonRight", "buttonLeft1", "buttonRight1",  "buttonMiddle1" };

QString widgetText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return static_cast<QPushButton *>(w)->text();
}
} // namespace

class TestMsgDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutAndAnswer_data();
    void layoutAndAnswer();
    void closedWithoutButtonLeavesNoAnswer_data();
    void closedWithoutButtonLeavesNoAnswer();
    void touchOutsideDoesNotClose();
    void placement_data();
    void placement();
    void textsShownAsTyped_data();
    void textsShownAsTyped();
};

void TestMsgDialog::layoutAndAnswer_data()
{
    QTest::addColumn<QStringList>("args"); // title, text, left, middle, right
    QTest::addColumn<QStringList>("shown"); // "object=text" of every widget shown
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("code");

    const QStringList powerOff { "Power Off", "", "Yes", "", "No" };
    const QStringList powerOffShown { "labelTitleMsg=Power Off", "buttonLeft1=Yes", "buttonRight1=No" };
    QTest::newRow("title only, two buttons: yes") << powerOff << powerOffShown << "buttonLeft1" << 0;
    QTest::newRow("title only, two buttons: no") << powerOff << powerOffShown << "buttonRight1" << 2;

    QTest::newRow("message, one button answers 1")
        << QStringList { "Error", "Date is not valid!", "", "OK", "" }
        << QStringList { "labelTitle=Error", "labelMsg=Date is not valid!", "buttonMiddle1=OK" }
        << "buttonMiddle1" << 1;
    QTest::newRow("left empty: right is not shown")
        << QStringList { "Info", "Saved", "", "OK", "Ignored" }
        << QStringList { "labelTitle=Info", "labelMsg=Saved", "buttonMiddle1=OK" } << "buttonMiddle1" << 1;

    const QStringList three { "Question", "Which one?", "A", "B", "" };
    const QStringList threeShown { "labelTitle=Question", "labelMsg=Which one?", "buttonLeft=A",
                                   "buttonMiddle=B", "buttonRight=" };
    QTest::newRow("three buttons: left") << three << threeShown << "buttonLeft" << 0;
    QTest::newRow("three buttons: middle") << three << threeShown << "buttonMiddle" << 1;
    QTest::newRow("three buttons: blank right") << three << threeShown << "buttonRight" << 2;

    QTest::newRow("two buttons, blank right")
        << QStringList { "Delete", "", "Delete", "", "" }
        << QStringList { "labelTitleMsg=Delete", "buttonLeft1=Delete", "buttonRight1=" } << "buttonRight1"
        << 2;
}

void TestMsgDialog::layoutAndAnswer()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, shown);
    QFETCH(QString, press);
    QFETCH(int, code);

    MsgDialog dialog;
    QCOMPARE(dialog.clickedButton, -1);
    dialog.setMessage(args[0], args[1], args[2], args[3], args[4]);

    QStringList actual;
    for (const QString &name : allWidgets) {
        QWidget *w = dialog.findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        if (w->isVisibleTo(&dialog))
            actual << name + "=" + widgetText(w);
    }
    QCOMPARE(actual, shown);

    QPushButton *button = dialog.findChild<QPushButton *>(press);
    const int result = execWith(dialog, [&] { tap(button); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.clickedButton, code);
}

void TestMsgDialog::closedWithoutButtonLeavesNoAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
    QTest::newRow("reject") << "reject";
    QTest::newRow("event loop quit") << "quit";
}

void TestMsgDialog::closedWithoutButtonLeavesNoAnswer()
{
    QFETCH(QString, how);
    MsgDialog dialog;
    dialog.setMessage("Power Off", "", "Yes", "", "No");
    const int result = execWith(dialog, [&] {
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == "close")
            dialog.close();
        else if (how == "quit")
            QCoreApplication::exit(0);
        else
            dialog.reject();
    });
    dialog.hide();
    if (how == "quit") {
        // exit() makes every later event loop return at once until the application's own exec()
        // has run; let it run once so the tests after this one work.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    QCOMPARE(result, int(QDialog::Rejected));
    // Nobody pressed "Yes" (code 0): the answer stays unset.
    QCOMPARE(dialog.clickedButton, -1);
}

void TestMsgDialog::touchOutsideDoesNotClose()
{
    MsgDialog dialog;
    dialog.setMessage("Info", "", "", "OK", "");
    bool stillOpen = false;
    const int result = execWith(dialog, [&] {
        touchOutside(&dialog);
        tap(dialog.findChild<QLabel *>("labelTitleMsg"));
        stillOpen = dialog.isVisible();
        tap(dialog.findChild<QPushButton *>("buttonMiddle1"));
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, 1);
    QCOMPARE(dialog.clickedButton, 1);
}

void TestMsgDialog::placement_data()
{
    QTest::addColumn<QRect>("parentGeometry"); // null: no parent
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("no parent: screen centre") << QRect() << QPoint(262, 175);
    QTest::newRow("full-screen parent") << QRect(0, 0, 1024, 600) << QPoint(262, 175);
    QTest::newRow("offset parent") << QRect(100, 40, 600, 400) << QPoint(150, 115);
    // (301 - 500) / 2 and (201 - 250) / 2 truncate toward zero: -99 and -24.
    QTest::newRow("parent smaller than dialog") << QRect(100, 50, 301, 201) << QPoint(1, 26);
}

void TestMsgDialog::placement()
{
    QFETCH(QRect, parentGeometry);
    QFETCH(QPoint, expected);
    QWidget parent;
    if (parentGeometry.isValid())
        parent.setGeometry(parentGeometry);
    MsgDialog dialog(parentGeometry.isValid() ? &parent : nullptr);
    dialog.setMessage("Title", "Text", "", "OK", "");
    QCOMPARE(dialog.size(), QSize(500, 250));
    QCOMPARE(dialog.pos(), expected);
}

void TestMsgDialog::textsShownAsTyped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("labels");
    const QString ssid = "<b>Cafe</b><img src=\"/etc/x.png\">";
    QTest::newRow("title and text") << "Connect to " + ssid << "Reply: <i>denied</i> & <a href=x>more</a>"
                                    << QStringList { "labelTitle", "labelMsg" };
    QTest::newRow("title alone") << ssid << "" << QStringList { "labelTitleMsg" };
}

void TestMsgDialog::textsShownAsTyped()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, labels);
    MsgDialog dialog;
    dialog.setMessage(title, text, QString(), "OK", QString());
    const QStringList shown = text.isEmpty() ? QStringList { title } : QStringList { title, text };
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = dialog.findChild<QLabel *>(labels[i]);
        QVERIFY(label);
        QCOMPARE(label->text(), shown[i]);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

QTEST_MAIN(TestMsgDialog)
#include "tst_msgdialog.moc"
