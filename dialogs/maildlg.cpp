#include "maildlg.h"
#include "roundedshape.h"
#include "ui_maildlg.h"

#include "keypaddlg.h"
#include "keypadplacement.h"

#include <QApplication>
#include <QEvent>

MailDlg::MailDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MailDlg)
    , ownerWidget(parent)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 8);
    // Application-wide: the field's press is seen however it reaches the field.
    qApp->installEventFilter(this);
}

MailDlg::~MailDlg()
{
    delete ui;
}

bool MailDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->editEmail || event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);

    KeypadDlg keypad(this, ui->editEmail);
    if (ownerWidget) {
        placeKeypadAtBottom(&keypad, ownerWidget->frameGeometry());
    } else {
        keypad.move(0, 350);
    }
    keypad.exec();
    return true;
}

void MailDlg::on_buttonSend_clicked()
{
    sent = true;
    email = ui->editEmail->text().trimmed();
    accept();
}

void MailDlg::on_buttonCancel_clicked()
{
    sent = false;
    reject();
}
