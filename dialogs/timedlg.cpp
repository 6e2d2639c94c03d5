#include "timedlg.h"
#include "dialogslog.h"
#include "roundedshape.h"
#include "ui_timedlg.h"

#include <QDebug>
#include <QHash>

TimeDlg::TimeDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TimeDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 16, { Qt::TopRightCorner });
    minutes = -1;

    const QHash<QPushButton *, int> btnMap {
        { ui->button1M, 1 },   { ui->button5M, 5 },  { ui->button10M, 10 },
        { ui->button30M, 30 }, { ui->button1H, 60 }, { ui->buttonNever, -1 },
    };
    for (auto it = btnMap.cbegin(); it != btnMap.cend(); ++it) {
        if (!it.key()) {
            qCWarning(lcDialogs) << "Warning: Null button in btnMap";
            continue;
        }
        const int value = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, value] {
            minutes = value;
            accept();
        });
    }
}

TimeDlg::~TimeDlg()
{
    delete ui;
}
