#include "btlistdlg.h"
#include "dialogslog.h"
#include "ui_btlistdlg.h"

#include <QDebug>
#include <QHeaderView>
#include <climits>

namespace {
constexpr int columnCount = 3;
constexpr int rssiColumnWidth = 96;
constexpr int rowHeight = 34;
} // namespace

BtListDlg::BtListDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::BtListDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);

    QTableWidget *table = ui->tableWidgetBtList;
    if (table->columnCount() < columnCount)
        table->setColumnCount(columnCount);
    table->horizontalHeader()->setVisible(true);
    table->verticalHeader()->setVisible(false);
    table->viewport()->setCursor(Qt::BlankCursor);
}

BtListDlg::~BtListDlg()
{
    delete ui;
}

void BtListDlg::setDevices(const QList<BtDevice> &devices)
{
    QTableWidget *table = ui->tableWidgetBtList;
    table->viewport()->setAutoFillBackground(false);

    table->setRowCount(devices.size());
    for (int row = 0; row < devices.size(); ++row) {
        const BtDevice &device = devices.at(row);
        table->setItem(row, 0, new QTableWidgetItem(device.name));
        table->setItem(row, 1, new QTableWidgetItem(device.address));
        table->setItem(row, 2,
                       new QTableWidgetItem(device.rssi == INT_MIN ? QStringLiteral("--")
                                                                   : QString::number(device.rssi)));
    }

    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setCurrentItem(nullptr);
    table->clearSelection();

    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, rssiColumnWidth);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int row = 0; row < devices.size(); ++row)
        table->setRowHeight(row, rowHeight);
}

void BtListDlg::on_tableWidgetBtList_clicked(const QModelIndex &index)
{
    QTableWidget *table = ui->tableWidgetBtList;
    if (table->item(index.row(), index.column()))
        qCDebug(lcDialogs, "clicked row: %d, col: %d", index.row(), index.column());
    selectedRow = index.row();
    table->selectRow(index.row());
    accept();
}
