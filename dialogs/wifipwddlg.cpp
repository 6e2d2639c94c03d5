#include "wifipwddlg.h"
#include "roundedshape.h"
#include "ui_wifipwddlg.h"

#include "keypaddlg.h"
#include "keypadplacement.h"

#include <QEvent>
#include <QIcon>

WifiPwdDlg::WifiPwdDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::WifiPwdDlg)
    , ownerWidget(parent)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 8);

    // A secret is not shown in the clear unless asked for.
    passwordVisible = false;
    ui->editPassword->setEchoMode(QLineEdit::Password);
    ui->buttonHide->setIcon(QIcon(QStringLiteral(":/pic/pwdhide.jpg")));

    ui->editPassword->installEventFilter(this);
    connect(ui->buttonConnect, &QPushButton::clicked, this, [this] {
        password = ui->editPassword->text();
        accept();
    });
    connect(ui->buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->buttonHide, &QPushButton::clicked, this, &WifiPwdDlg::togglePasswordVisible);
}

WifiPwdDlg::~WifiPwdDlg()
{
    delete ui;
}

void WifiPwdDlg::togglePasswordVisible()
{
    passwordVisible = !passwordVisible;
    ui->editPassword->setEchoMode(passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
    ui->buttonHide->setIcon(
        QIcon(passwordVisible ? QStringLiteral(":/pic/pwdshow.jpg") : QStringLiteral(":/pic/pwdhide.jpg")));
}

bool WifiPwdDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->editPassword || event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);

    KeypadDlg keypad(ownerWidget, ui->editPassword);
    if (ownerWidget)
        placeKeypadAtBottom(&keypad, ownerWidget->frameGeometry());
    keypad.exec();
    return true;
}
