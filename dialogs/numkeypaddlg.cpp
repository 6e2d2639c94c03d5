#include "numkeypaddlg.h"
#include "roundedshape.h"
#include "ui_numkeypaddlg.h"

#include <QHash>
#include <QLineEdit>

namespace {
const QChar placeholder = QLatin1Char('_');
const QChar separator = QLatin1Char('-');
} // namespace

NumKeypadDlg::NumKeypadDlg(QWidget *parent, QLineEdit *target, int maxLength, bool templateMode)
    : QDialog(parent)
    , ui(new Ui::NumKeypadDlg)
    , target(target)
    , maxLength(maxLength)
    , templateMode(templateMode)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 8);

    if (!target) {
        close();
        return;
    }

    const QHash<QPushButton *, int> digits {
        { ui->button0, 0 }, { ui->button1, 1 }, { ui->button2, 2 }, { ui->button3, 3 }, { ui->button4, 4 },
        { ui->button5, 5 }, { ui->button6, 6 }, { ui->button7, 7 }, { ui->button8, 8 }, { ui->button9, 9 },
    };
    for (auto it = digits.cbegin(); it != digits.cend(); ++it) {
        const int digit = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, digit] { appendDigit(digit); });
    }
    connect(ui->buttonDel, &QPushButton::clicked, this, &NumKeypadDlg::deleteDigit);
    connect(ui->buttonEnter, &QPushButton::clicked, this, &QDialog::accept);
}

NumKeypadDlg::~NumKeypadDlg()
{
    delete ui;
}

void NumKeypadDlg::appendDigit(int digit)
{
    if (!target || digit < 0 || digit > 9)
        return;
    const QChar character(QLatin1Char(char('0' + digit)));
    QString text = target->text();

    if (!templateMode) {
        if (text.size() < maxLength) {
            text.append(character);
            target->setText(text);
        }
        return;
    }

    const int end = qMin(maxLength, text.size());
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == placeholder) {
            text[i] = character;
            break;
        }
    }
    target->setText(text);
}

void NumKeypadDlg::deleteDigit()
{
    if (!target)
        return;
    QString text = target->text();

    if (!templateMode) {
        if (!text.isEmpty()) {
            text.chop(1);
            target->setText(text);
        }
        return;
    }

    for (int i = maxLength - 1; i >= 0; --i) {
        if (i < text.size() && (text.at(i) == separator || text.at(i) == placeholder))
            continue;
        if (i >= text.size())
            text = text.leftJustified(i + 1, QLatin1Char(' '));
        text[i] = placeholder;
        break;
    }
    target->setText(text);
}
