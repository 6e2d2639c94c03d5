// Renders every dialog in every language into PNG files for a look by eye, and lists every text
// that does not fit its widget:
//   look_dialogs OUTPUT_DIR
// Run it on a real display (scripts/look dialogs uses Xvfb). Each pop-up is drawn over the dark
// page colour of the main window, as the device shows it.
#include "btlistdlg.h"
#include "keypaddlg.h"
#include "maildlg.h"
#include "msgdialog.h"
#include "numkeypaddlg.h"
#include "qutils.h"
#include "textfit.h"
#include "timedlg.h"
#include "uploaddlg.h"
#include "wifipwddlg.h"
#include "zonedlg.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <climits>
#include <cstdio>

namespace {
QString outputDir;
QString locale;
int written = 0;

// Saves the picture and lists the texts in it that do not fit their widgets.
void save(QWidget *dialog, const QString &name)
{
    dialog->show();
    QApplication::processEvents();
    for (const QString &cut : cutTexts(dialog))
        std::printf("cut text in %s_%s: %s\n", qPrintable(locale), qPrintable(name), qPrintable(cut));
    QImage image(dialog->size() + QSize(40, 40), QImage::Format_RGB32);
    image.fill(QColor(12, 12, 12));
    QPainter painter(&image);
    dialog->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    painter.end();
    dialog->hide();
    const QString file = QDir(outputDir).filePath(QStringLiteral("%1_%2.png").arg(locale, name));
    if (image.save(file))
        ++written;
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

void renderAll(QWidget *window)
{
    {
        MsgDialog d(window);
        d.setMessage(QApplication::translate("MsgDialog", "Title"), QString(),
                     QApplication::translate("MsgDialog", "Left"), QString(),
                     QApplication::translate("MsgDialog", "Right"));
        save(&d, "msgdialog_two_buttons");
    }
    {
        MsgDialog d(window);
        d.setMessage(QApplication::translate("MsgDialog", "Title"),
                     QApplication::translate("MsgDialog", "Messge"), QString(),
                     QApplication::translate("MsgDialog", "Middle"), QString());
        save(&d, "msgdialog_one_button");
    }
    {
        MsgDialog d(window);
        d.setMessage(
            QApplication::translate("MsgDialog", "Title"), QApplication::translate("MsgDialog", "Messge"),
            QApplication::translate("MsgDialog", "Left"), QApplication::translate("MsgDialog", "Middle"),
            QApplication::translate("MsgDialog", "Right"));
        save(&d, "msgdialog_three_buttons");
    }
    {
        // The longest message of the main window, and a long title alone.
        MsgDialog d(window);
        d.setMessage(QApplication::translate("MainDialog", "Info"),
                     QApplication::translate(
                         "MainDialog", "Recipient email address is not set, please configure it in settings"),
                     QString(), QApplication::translate("MainDialog", "OK"), QString());
        save(&d, "msgdialog_long_message");
    }
    {
        // A long sentence, in Chinese without spaces, that breaks as its language breaks it.
        MsgDialog d(window);
        d.setMessage(
            QApplication::translate("MainDialog", "Not confirmed"),
            QApplication::translate("MainDialog",
                                    "The mail server did not confirm the mail of %1 records; it may "
                                    "still arrive. Check the mailbox before sending them again.\nRecords: %2")
                .arg(100)
                .arg(QStringLiteral("Anna Lopez, Chen Wei")),
            QString(), QApplication::translate("MainDialog", "OK"), QString());
        save(&d, "msgdialog_not_confirmed");
    }
    {
        // A server's text without spaces, broken inside the box.
        QStringList entries;
        for (int code : { 500, 502, 504 })
            entries
                << QStringLiteral("{\"code\":%1,\"error\":\"upstream_timeout\",\"retry\":[1,2,5]}").arg(code);
        const QString reply = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
        MsgDialog d(window);
        d.setMessage(QApplication::translate("MainDialog", "Failed"),
                     QApplication::translate("MainDialog", "Email sending failed: %1").arg(reply), QString(),
                     QApplication::translate("MainDialog", "OK"), QString());
        save(&d, "msgdialog_server_text");
    }
    {
        MsgDialog d(window);
        d.setMessage(QApplication::translate("WifiPage", "Connect to the unsafe network?"),
                     QStringLiteral("Cafe Central Guest Wireless"),
                     QApplication::translate("WifiPage", "Cancel"), QString(),
                     QApplication::translate("WifiPage", "Connect"));
        save(&d, "msgdialog_wifi_question");
    }
    {
        QLineEdit target;
        KeypadDlg d(window, &target);
        save(&d, "keypad_0_lower");
        d.toggleShift();
        save(&d, "keypad_1_upper");
        d.toggleSymbols();
        save(&d, "keypad_2_symbols");
        d.toggleShift();
        save(&d, "keypad_3_symbols");
    }
    {
        QLineEdit target(QStringLiteral("2024-0_-__"));
        NumKeypadDlg d(window, &target, 10, true);
        d.adjustSize();
        save(&d, "numkeypad");
    }
    {
        TimeDlg d(window);
        save(&d, "timedlg");
    }
    {
        ZoneDlg d(window);
        save(&d, "zonedlg");
    }
    for (int type : { 0, 1, 4, 6, 7, 9, 3 }) {
        UploadDlg d(window);
        d.type = type;
        d.show();
        for (int i = 0; i < 42; ++i)
            d.on_timer();
        save(&d, QStringLiteral("uploaddlg_type%1").arg(type));
    }
    {
        WifiPwdDlg d(window);
        d.findChild<QLineEdit *>("editPassword")->setText(QStringLiteral("secret 123"));
        save(&d, "wifipwddlg_hidden");
        d.findChild<QPushButton *>("buttonHide")->click();
        save(&d, "wifipwddlg_shown");
    }
    {
        MailDlg d(window);
        d.findChild<QLineEdit *>("editEmail")->setText(QStringLiteral("doctor@clinic.org"));
        save(&d, "maildlg");
    }
    {
        BtListDlg d(window);
        QList<BtDevice> devices;
        for (const auto &entry : { std::make_tuple("POS-58", "66:22:A1:09:3C:01", -48),
                                   std::make_tuple("Thermal Printer", "66:22:A1:09:3C:02", INT_MIN),
                                   std::make_tuple("<b>Printer</b> & Co", "DC:0D:30:AA:11:7F", -91) }) {
            BtDevice device;
            device.name = QString::fromUtf8(std::get<0>(entry));
            device.address = QString::fromUtf8(std::get<1>(entry));
            device.rssi = std::get<2>(entry);
            devices << device;
        }
        d.setDevices(devices);
        save(&d, "btlistdlg");
    }
    {
        QLabel label;
        label.resize(200, 200);
        QUtils::generateQrCode(&label, QStringLiteral("AB:CD:EF:01:23:45"));
        save(&label, "qrcode");
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);
    if (QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    else
        std::fprintf(stderr, "font WenQuanYi Micro Hei is not installed; CJK text may not show\n");

    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    for (const char *name : { "en_US", "zh_CN", "es_ES" }) {
        locale = QString::fromLatin1(name);
        QTranslator translator;
        if (!translator.load(QStringLiteral(":/translations/app_%1.qm").arg(locale))) {
            std::fprintf(stderr, "no catalogue for %s\n", name);
            return 1;
        }
        QApplication::installTranslator(&translator);
        renderAll(&window);
        QApplication::removeTranslator(&translator);
    }
    std::printf("%d images in %s\n", written, qPrintable(outputDir));
    return 0;
}
