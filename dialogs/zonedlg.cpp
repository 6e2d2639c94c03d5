#include "zonedlg.h"
#include "dialogslog.h"
#include "roundedshape.h"
#include "ui_zonedlg.h"

#include <QDebug>
#include <QHash>

ZoneDlg::ZoneDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ZoneDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 16);
    offset = 0;

    const QHash<QPushButton *, int> btnMap {
        { ui->buttonZone0, 0 },     { ui->buttonZone1, 10 },   { ui->buttonZone2, 20 },
        { ui->buttonZone3, 30 },    { ui->buttonZone4, 40 },   { ui->buttonZone5, 50 },
        { ui->buttonZone24, 55 },   { ui->buttonZone6, 60 },   { ui->buttonZone7, 70 },
        { ui->buttonZone8, 80 },    { ui->buttonZone9, 90 },   { ui->buttonZone10, 100 },
        { ui->buttonZone11, 110 },  { ui->buttonZone12, 120 }, { ui->buttonZone13, -10 },
        { ui->buttonZone14, -20 },  { ui->buttonZone15, -30 }, { ui->buttonZone16, -40 },
        { ui->buttonZone17, -50 },  { ui->buttonZone18, -60 }, { ui->buttonZone19, -70 },
        { ui->buttonZone20, -80 },  { ui->buttonZone21, -90 }, { ui->buttonZone22, -100 },
        { ui->buttonZone23, -110 },
    };
    for (auto it = btnMap.cbegin(); it != btnMap.cend(); ++it) {
        if (!it.key()) {
            qCWarning(lcDialogs) << "Warning: Null button in btnMap";
            continue;
        }
        const int value = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, value] {
            offset = value;
            accept();
        });
    }
}

ZoneDlg::~ZoneDlg()
{
    delete ui;
}
