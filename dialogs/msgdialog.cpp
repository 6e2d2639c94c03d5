#include "msgdialog.h"
#include "ui_msgdialog.h"

#include <QHash>

namespace {
constexpr int screenWidth = 1024;
constexpr int screenHeight = 600;
} // namespace

MsgDialog::MsgDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MsgDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Titles and texts carry outside text (network names, server replies, device names): never
    // read them as markup.
    for (QLabel *label : { ui->labelTitle, ui->labelMsg, ui->labelTitleMsg })
        label->setTextFormat(Qt::PlainText);

    const QHash<QPushButton *, int> codes {
        { ui->buttonLeft, 0 },    { ui->buttonLeft1, 0 }, { ui->buttonMiddle, 1 },
        { ui->buttonMiddle1, 1 }, { ui->buttonRight, 2 }, { ui->buttonRight1, 2 },
    };
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const int code = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, code] {
            clickedButton = code;
            accept();
        });
    }
}

MsgDialog::~MsgDialog()
{
    delete ui;
}

void MsgDialog::setMessage(const QString &title, const QString &text, const QString &left,
                           const QString &middle, const QString &right)
{
    if (!text.isEmpty()) {
        ui->labelMsg->setText(text);
        ui->labelTitle->setText(title);
        ui->labelTitleMsg->hide();
        ui->labelMsg->show();
        ui->labelTitle->show();
    } else {
        ui->labelTitleMsg->setText(title);
        ui->labelTitleMsg->show();
        ui->labelMsg->hide();
        ui->labelTitle->hide();
    }

    const bool one = left.isEmpty();
    const bool two = !one && middle.isEmpty();
    const bool three = !one && !two;
    if (one) {
        ui->buttonMiddle1->setText(middle);
    } else if (two) {
        ui->buttonLeft1->setText(left);
        ui->buttonRight1->setText(right);
    } else {
        ui->buttonLeft->setText(left);
        ui->buttonMiddle->setText(middle);
        ui->buttonRight->setText(right);
    }
    ui->buttonMiddle1->setVisible(one);
    ui->buttonLeft1->setVisible(two);
    ui->buttonRight1->setVisible(two);
    ui->buttonLeft->setVisible(three);
    ui->buttonMiddle->setVisible(three);
    ui->buttonRight->setVisible(three);

    if (auto *owner = qobject_cast<QWidget *>(parent())) {
        const QRect area = owner->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    } else {
        move((screenWidth - width()) / 2, (screenHeight - height()) / 2);
    }
}
