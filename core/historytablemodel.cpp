#include "historytablemodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>

namespace {
enum Column { SelectColumn, NameColumn, GenderColumn, BirthDateColumn, ColumnCount };
}

struct HistoryTableModel::Look
{
    QIcon checkOn { QStringLiteral(":/pic/checkon.jpg") };
    QIcon checkOff { QStringLiteral(":/pic/checkoff.jpg") };
    QFont font;
    QBrush foreground { QColor(243, 243, 243) };

    Look() { font.setPointSize(12); }
};

HistoryTableModel::HistoryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

HistoryTableModel::~HistoryTableModel() = default;

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowRecords.size();
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryTableModel::genderText(const QString &gender)
{
    if (gender == QLatin1String("Male"))
        return tr("Male");
    if (gender == QLatin1String("Female"))
        return tr("Female");
    return gender;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowRecords.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() < NameColumn || index.column() > BirthDateColumn)
            return QVariant();
        const TestRecord &record = shownRecord(index.row());
        switch (index.column()) {
        case NameColumn:
            return record.userName;
        case GenderColumn:
            return genderText(record.gender);
        case BirthDateColumn:
            return record.birthDate;
        default:
            return QVariant();
        }
    }
    case Qt::DecorationRole:
        if (index.column() != SelectColumn)
            return QVariant();
        return checkStates.at(index.row()) ? shownLook().checkOn : shownLook().checkOff;
    case Qt::FontRole:
        return shownLook().font;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        return shownLook().foreground;
    default:
        return QVariant();
    }
}

bool HistoryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(role)
    if (!index.isValid() || index.row() >= rowRecords.size() || index.column() != SelectColumn)
        return false;
    checkStates[index.row()] = value.toBool();
    emit dataChanged(index, index, { Qt::DecorationRole });
    return true;
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case SelectColumn:
        return tr("Select");
    case NameColumn:
        return tr("Name");
    case GenderColumn:
        return tr("Gender");
    case BirthDateColumn:
        return tr("Birth Date");
    default:
        return QVariant();
    }
}

Qt::ItemFlags HistoryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void HistoryTableModel::setRecords(const QList<TestRecord> &records)
{
    setRows(HistoryRows(records));
}

void HistoryTableModel::setRows(const HistoryRows &rows, const QVector<int> &checked)
{
    beginResetModel();
    rowRecords = rows;
    checkStates.fill(false, rows.size());
    for (const int row : checked) {
        if (row >= 0 && row < checkStates.size())
            checkStates[row] = true;
    }
    shownRow = -1;
    shown = TestRecord();
    endResetModel();
}

void HistoryTableModel::clear()
{
    setRows(HistoryRows());
}

const HistoryTableModel::Look &HistoryTableModel::shownLook() const
{
    if (!look)
        look.reset(new Look);
    return *look;
}

const TestRecord &HistoryTableModel::shownRecord(int row) const
{
    if (row != shownRow) {
        shown = rowRecords.record(row);
        shownRow = row;
    }
    return shown;
}

TestRecord HistoryTableModel::recordAt(int row) const
{
    if (row < 0 || row >= rowRecords.size())
        return TestRecord();
    return rowRecords.record(row);
}

QList<int> HistoryTableModel::checkedRows() const
{
    QList<int> rows;
    for (int i = 0; i < checkStates.size(); ++i) {
        if (checkStates.at(i))
            rows.append(i);
    }
    return rows;
}

void HistoryTableModel::setAllChecked(bool checked)
{
    if (rowRecords.isEmpty())
        return;
    for (bool &state : checkStates)
        state = checked;
    emit dataChanged(index(0, SelectColumn), index(rowRecords.size() - 1, SelectColumn));
}
