// The rounded dialogs over another full-screen dialog (a vision test's, say): their corners show
// that dialog, not black squares, on a display that composes no translucency (Xvfb, a frame buffer
// without a compositor); a corner the frame draws square stays the dialog's own.
#include "keypaddlg.h"
#include "maildlg.h"
#include "msgdialog.h"
#include "numkeypaddlg.h"
#include "timedlg.h"
#include "uploaddlg.h"
#include "wifipwddlg.h"
#include "zonedlg.h"

#include <QLineEdit>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

// The screen as such a display shows it: each window's pixels as they are, a see-through one
// black, within the window's shape, the later window over the earlier.
QImage screenWithoutCompositing(const QList<QWidget *> &bottomUp)
{
    QImage screen(1024, 600, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (QWidget *window : bottomUp) {
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRegion shape = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
        painter.setClipRegion(shape.translated(window->pos()));
        painter.drawImage(window->pos(), picture);
    }
    return screen;
}

} // namespace

class TestRoundedShape : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cornersShowTheWindowBelow_data();
    void cornersShowTheWindowBelow();
};

void TestRoundedShape::cornersShowTheWindowBelow_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("squareTopRight");
    QTest::newRow("box, title alone") << "title alone" << false;
    QTest::newRow("box, title and text") << "title and text" << false;
    QTest::newRow("box, wrapped text") << "wrapped text" << false;
    QTest::newRow("progress box") << "UploadDlg" << false;
    QTest::newRow("keypad") << "KeypadDlg" << false;
    QTest::newRow("number keypad") << "NumKeypadDlg" << false;
    QTest::newRow("mail address") << "MailDlg" << false;
    QTest::newRow("Wi-Fi password") << "WifiPwdDlg" << false;
    QTest::newRow("time zones") << "ZoneDlg" << false;
    QTest::newRow("sleep times") << "TimeDlg" << true;
}

void TestRoundedShape::cornersShowTheWindowBelow()
{
    QFETCH(QString, dialog);
    QFETCH(bool, squareTopRight);
    QDialog below;
    below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setStyleSheet(QStringLiteral("background-color: rgb(0, 90, 160);"));
    below.setGeometry(0, 0, 1024, 600);
    below.show();
    QLineEdit target;
    std::unique_ptr<QDialog> box;
    if (dialog == QLatin1String("UploadDlg"))
        box = std::make_unique<UploadDlg>();
    else if (dialog == QLatin1String("KeypadDlg"))
        box = std::make_unique<KeypadDlg>(nullptr, &target);
    else if (dialog == QLatin1String("NumKeypadDlg"))
        box = std::make_unique<NumKeypadDlg>(nullptr, &target, 10, true);
    else if (dialog == QLatin1String("MailDlg"))
        box = std::make_unique<MailDlg>();
    else if (dialog == QLatin1String("WifiPwdDlg"))
        box = std::make_unique<WifiPwdDlg>();
    else if (dialog == QLatin1String("ZoneDlg"))
        box = std::make_unique<ZoneDlg>();
    else if (dialog == QLatin1String("TimeDlg"))
        box = std::make_unique<TimeDlg>();
    if (box) {
        box->move((1024 - box->width()) / 2, (600 - box->height()) / 2);
    } else {
        auto *msg = new MsgDialog;
        box.reset(msg);
        if (dialog == QLatin1String("title alone"))
            msg->setMessage("Cancel Download?", "", "Confirm", "", "Continue");
        else if (dialog == QLatin1String("title and text"))
            msg->setMessage("Delete Records", "Please select records to delete.", "", "OK", "");
        else
            msg->setMessage("Error", QString("A reply that goes on. ").repeated(12), "", "OK", "");
    }
    // A popup would close when the window below is pressed; here nothing is pressed.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    const QImage screen = screenWithoutCompositing({ &below, box.get() });
    const QRect r = box->geometry();
    const QColor dialogBelow(0, 90, 160);
    QCOMPARE(screen.pixelColor(r.topLeft()), dialogBelow);
    QCOMPARE(screen.pixelColor(r.bottomLeft()), dialogBelow);
    QCOMPARE(screen.pixelColor(r.bottomRight()), dialogBelow);
    if (squareTopRight) {
        QVERIFY(screen.pixelColor(r.topRight()) != dialogBelow);
        QVERIFY(screen.pixelColor(r.topRight()) != QColor(Qt::black));
    } else {
        QCOMPARE(screen.pixelColor(r.topRight()), dialogBelow);
    }
    // The dialog itself is drawn: a point inside its rounding is no part of the dialog below.
    const QPoint inside = r.topLeft() + QPoint(20, 20);
    QVERIFY(screen.pixelColor(inside) != dialogBelow);
    QVERIFY(screen.pixelColor(inside) != QColor(Qt::black));
}

QTEST_MAIN(TestRoundedShape)
#include "tst_roundedshape.moc"
