#include "msgdialog.h"
#include "runmodal.h"
#include "textfit.h"
#include "textreach.h"

#include <QFontDatabase>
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
    void initTestCase();
    void layoutAndAnswer_data();
    void layoutAndAnswer();
    void closedWithoutButtonLeavesNoAnswer_data();
    void closedWithoutButtonLeavesNoAnswer();
    void touchOutsideDoesNotClose();
    void placement_data();
    void placement();
    void textsShownAsTyped_data();
    void textsShownAsTyped();
    void longTextWrapsAndTheBoxGrows_data();
    void longTextWrapsAndTheBoxGrows();
    void textLongerThanTheScreenScrolls_data();
    void textLongerThanTheScreenScrolls();
    void wordWiderThanTheBoxBreaksInside_data();
    void wordWiderThanTheBoxBreaksInside();
    void textWithBreaksOfItsOwnIsLeftToThem_data();
    void textWithBreaksOfItsOwnIsLeftToThem();
};

void TestMsgDialog::initTestCase()
{
    // The application's font, which the texts are measured in.
    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    QVERIFY2(QFontDatabase().families().contains(font), "scripts/install-deps installs the font");
    QApplication::setFont(QFont(font));
}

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

void TestMsgDialog::longTextWrapsAndTheBoxGrows_data()
{
    QTest::addColumn<QStringList>("args"); // title, text, left, middle, right
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("grows");
    QTest::newRow("message, one button")
        << QStringList { "Info", "Email sending feature is not enabled, please enable it in settings", "",
                         "OK", "" }
        << "labelMsg"
        << "buttonMiddle1" << 1 << true;
    QTest::newRow("Spanish message, two buttons")
        << QStringList { "Info",
                         "No se ha configurado el correo del destinatario; configúrelo en la configuración "
                         "antes de enviar los resultados de la prueba por correo",
                         "Sí", "", "No" }
        << "labelMsg"
        << "buttonRight1" << 2 << true;
    QTest::newRow("long title over a message")
        << QStringList { "Connect to the unsafe network Cafe Central Guest Wireless?", "Cafe", "Cancel", "",
                         "Connect" }
        << "labelTitle"
        << "buttonLeft1" << 0 << true;
    // Two lines fit the title's own room.
    QTest::newRow("title alone on two lines")
        << QStringList { "Delete the selected records of every person?", "", "A", "B", "C" }
        << "labelTitleMsg"
        << "buttonMiddle" << 1 << false;
    QTest::newRow("long title alone, three buttons")
        << QStringList { "Delete the selected records of every person in the history, with their recordings "
                         "and reports, for good?",
                         "", "A", "B", "C" }
        << "labelTitleMsg"
        << "buttonMiddle" << 1 << true;
}

// A text wider than the box wraps inside it; the box grows downwards to hold it, stays centred on
// the screen, keeps its buttons at its bottom below the text, and answers as before.
void TestMsgDialog::longTextWrapsAndTheBoxGrows()
{
    QFETCH(QStringList, args);
    QFETCH(QString, label);
    QFETCH(QString, press);
    QFETCH(int, code);
    QFETCH(bool, grows);

    MsgDialog dialog;
    dialog.setMessage(args[0], args[1], args[2], args[3], args[4]);
    auto *shown = dialog.findChild<QLabel *>(label);
    QVERIFY(shown);
    QCOMPARE(textCut(shown), QString());
    QCOMPARE(dialog.width(), 500);
    QCOMPARE(dialog.height() > 250, grows);
    QVERIFY(dialog.height() <= 600);
    QCOMPARE(dialog.pos(), QPoint(262, (600 - dialog.height()) / 2));
    QCOMPARE(dialog.findChild<QFrame *>("frame")->geometry(), QRect(0, 0, 500, dialog.height()));

    int textBottom = 0;
    for (auto *l : dialog.findChildren<QLabel *>())
        if (l->isVisibleTo(&dialog))
            textBottom = std::max(textBottom, l->geometry().bottom());
    for (auto *b : dialog.findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(&dialog))
            continue;
        QCOMPARE(b->height(), 96);
        QCOMPARE(b->geometry().bottom(), dialog.height() - 1);
        QVERIFY(b->y() > textBottom);
    }

    const int result = execWith(dialog, [&] { tap(dialog.findChild<QPushButton *>(press)); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.clickedButton, code);
}

void TestMsgDialog::textLongerThanTheScreenScrolls_data()
{
    QTest::addColumn<QString>("text");
    // A server may answer with a whole page.
    QString reply;
    for (int i = 0; i < 60; ++i)
        reply
            += QStringLiteral("<p>Bad gateway: the upstream server did not answer in time (%1).</p> ").arg(i);
    QTest::newRow("a server's reply, one paragraph") << reply;
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("Person %1 (2026-01-01 10:%2): Failed to send email after multiple retries")
                     .arg(i)
                     .arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("20 lines") << "Emails not sent:\n" + names.join('\n');
    QStringList chinese;
    for (int i = 1; i <= 12; ++i)
        chinese << QStringLiteral("张小明%1 (2026-01-01 10:%2)：多次重试后邮件发送失败")
                       .arg(i)
                       .arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("12 lines without spaces") << QStringLiteral("以下邮件未发送：\n") + chinese.join('\n');
}

// A text longer than the tallest box: the box stops growing at the screen's margin with its
// buttons on it, shows the text from its beginning, and a drag brings every line of it into view.
void TestMsgDialog::textLongerThanTheScreenScrolls()
{
    QFETCH(QString, text);
    MsgDialog dialog;
    dialog.setMessage("Error", text, QString(), "OK", QString());
    QVERIFY(QRect(0, 0, 1024, 600).contains(dialog.geometry()));
    auto *button = dialog.findChild<QPushButton *>("buttonMiddle1");
    QVERIFY(QRect(QPoint(0, 0), dialog.size()).contains(button->geometry()));
    auto *label = dialog.findChild<QLabel *>("labelMsg");
    QCOMPARE(label->text(), text);
    QString firstShown;
    QStringList unreachable { "not looked at" };
    QRect textRoom;
    bool fullWidth = false;
    const int result = execWith(
        dialog,
        [&] {
            const QRect shown = shownPart(label);
            textRoom = QRect(label->mapTo(&dialog, shown.topLeft()), shown.size());
            // Beside the scroll bar, its whole width shows.
            fullWidth = shown.width() == label->width();
            // The first line shows at first, from its top.
            if (shownPart(label).top() <= lineExtents(label).first().first)
                firstShown = text.section('\n', 0, 0);
            unreachable = unreachableLines(label);
            tap(button);
        },
        120000);
    QCOMPARE(unreachable, QStringList());
    QCOMPARE(firstShown, text.section('\n', 0, 0));
    QCOMPARE(textCut(label), QString());
    QVERIFY(fullWidth);
    QVERIFY(textRoom.bottom() < button->y());
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.clickedButton, 1);
}

void TestMsgDialog::wordWiderThanTheBoxBreaksInside_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    // A text of nothing but closing marks has no other place to break.
    QTest::addColumn<bool>("anyBreakWillDo");
    QString reply;
    for (int i = 0; reply.size() < 200; ++i)
        reply += QStringLiteral("ERR%1_upstream_timeout;").arg(i);
    reply.truncate(200);
    QTest::newRow("a server's text without spaces") << "Upload Failed" << reply << "labelMsg" << false;
    QTest::newRow("after words") << "Failed"
                                 << "Print failed: " + reply.left(120) + " (retry later)"
                                 << "labelMsg" << false;
    // Letters with combining accents: a break never parts a letter from its accent.
    QTest::newRow("combining accents")
        << "Error" << QString("e\u0301a\u0300").repeated(60) << "labelMsg" << false;
    QTest::newRow("a long scrolling text") << "Error" << reply.repeated(8) << "labelMsg" << false;
    QTest::newRow("title over a message") << reply.left(90) << "Cafe"
                                          << "labelTitle" << false;
    QTest::newRow("title alone") << reply.left(90) << ""
                                 << "labelTitleMsg" << false;
    QString marks;
    for (int i = 0; marks.size() < 200; ++i)
        marks += QStringLiteral("ERR(%1):timeout,retry.").arg(i);
    marks.truncate(200);
    QTest::newRow("closing marks inside a server's text") << "Upload Failed" << marks << "labelMsg" << false;
    QTest::newRow("a long mail address")
        << "Invalid Email"
        << "screening.results.department.of.ophthalmology.regional.childrens.hospital@mail.example.org"
        << "labelMsg" << false;
    QTest::newRow("a server's text inside Chinese")
        << QStringLiteral("上传失败")
        << QStringLiteral("服务器返回：") + marks.left(120) + QStringLiteral("（请稍后重试）。") << "labelMsg"
        << false;
    QString json;
    for (int i = 0; json.size() < 200; ++i)
        json += QStringLiteral("{\"code\":%1,\"retry\":[1,2,5]},").arg(500 + i);
    json.truncate(200);
    QTest::newRow("a server's JSON") << "Upload Failed" << json << "labelMsg" << false;
    QTest::newRow("many closing marks")
        << "Error" << QStringLiteral("E)))))").repeated(30) << "labelMsg" << false;
    QTest::newRow("many opening marks")
        << "Error" << QStringLiteral("E(((((").repeated(30) << "labelMsg" << false;
    QTest::newRow("closing marks only") << "Error" << QStringLiteral("）").repeated(60) << "labelMsg" << true;
}

// A word wider than the box (a server's reply without spaces) is broken inside, so that every
// character of it shows inside the box and can be brought into view; not before a closing mark or
// after an opening one, where it has other places.
void TestMsgDialog::wordWiderThanTheBoxBreaksInside()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(bool, anyBreakWillDo);
    MsgDialog dialog;
    dialog.setMessage(title, text, QString(), "OK", QString());
    auto *shown = dialog.findChild<QLabel *>(label);
    QVERIFY(shown);
    const QString whole = label == QLatin1String("labelMsg") ? text : title;
    QString read = shown->text();
    for (int i = read.indexOf(QChar(0x200B)); i >= 0; i = read.indexOf(QChar(0x200B), i + 1))
        QVERIFY2(i + 1 < read.size() && !read.at(i + 1).isMark(), qPrintable(read.mid(i - 2, 5)));
    read.remove(QChar(0x200B));
    QCOMPARE(read, whole);
    QCOMPARE(textCut(shown), QString());
    const QStringList wrong = linesBrokenBesideAMark(shown);
    QVERIFY2(anyBreakWillDo || wrong.isEmpty(), qPrintable(wrong.join('\n')));
    auto *button = dialog.findChild<QPushButton *>("buttonMiddle1");
    QStringList unreachable { "not looked at" };
    execWith(
        dialog,
        [&] {
            unreachable = unreachableLines(shown);
            tap(button);
        },
        120000);
    QCOMPARE(unreachable, QStringList());
}

void TestMsgDialog::textWithBreaksOfItsOwnIsLeftToThem_data()
{
    QTest::addColumn<QString>("text");
    // Chinese breaks between most of its characters, never before a closing mark.
    QTest::newRow("a Chinese sentence") << QStringLiteral(
        "邮件服务器未确认这 100 条记录的邮件；邮件可能仍会送达。再次发送前请先查看邮箱。\n记录：100");
    QTest::newRow("Chinese brackets and quotes") << QStringLiteral(
        "打印机返回“纸张用完”（错误代码：E12），请装入新的打印纸后重试；如仍失败，请联系维修人员。");
    QTest::newRow("words joined by hyphens")
        << "upstream-gateway-timeout-while-waiting-for-the-screening-server-to-answer-the-request";
    QTest::newRow("a path") << "/mnt/UDISK/recordings/camera_20260101_120000/screenshot_20260101_120000.jpg";
}

// A text that can break as its language breaks it, however long, is left to that: no break is put
// into it, it wraps inside the box, and no line of it starts with a closing mark or ends with an
// opening one.
void TestMsgDialog::textWithBreaksOfItsOwnIsLeftToThem()
{
    QFETCH(QString, text);
    MsgDialog dialog;
    dialog.setMessage("Error", text, QString(), "OK", QString());
    auto *label = dialog.findChild<QLabel *>("labelMsg");
    QCOMPARE(label->text(), text);
    const QStringList lines = wrappedLines(label);
    // Wider than a line.
    QVERIFY2(lines.size() > text.count('\n') + 1, qPrintable(lines.join('|')));
    QCOMPARE(textCut(label), QString());
    const QStringList wrong = linesBrokenBesideAMark(label);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(TestMsgDialog)
#include "tst_msgdialog.moc"
