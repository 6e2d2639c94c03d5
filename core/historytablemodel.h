#pragma once

#include "historyindex.h"
#include "testrecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVector>
#include <memory>

// The history page's table: one row per person with a check mark in the first column, which the
// page toggles through setData(). The rows can come straight from the history store's cache
// (setRows), so that a list of a hundred thousand people is neither copied nor parsed: a row's
// record is read from its line when the view shows it.
class HistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit HistoryTableModel(QObject *parent = nullptr);
    ~HistoryTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Sets the check mark of a row from value.toBool(); only column 0, whatever the role.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows; every row starts unchecked.
    void setRecords(const QList<TestRecord> &records);
    // The same, with the given rows checked, in one reset (no signal per row).
    void setRows(const HistoryRows &rows, const QVector<int> &checked = QVector<int>());
    const HistoryRows &rows() const { return rowRecords; }
    void clear();

    // A copy of the row's record; an empty record outside the rows.
    TestRecord recordAt(int row) const;
    // The checked rows, ascending.
    QList<int> checkedRows() const;
    bool isChecked(int row) const { return row >= 0 && row < checkStates.size() && checkStates.at(row); }
    void setAllChecked(bool checked);

    // A record's gender as the list shows it, in the language in effect.
    static QString genderText(const QString &gender);

private:
    struct Look;
    // The record of a row, parsed once for the several roles a view asks for.
    const TestRecord &shownRecord(int row) const;
    const Look &shownLook() const;

    HistoryRows rowRecords;
    QVector<bool> checkStates;
    mutable int shownRow = -1;
    mutable TestRecord shown;
    // What every row shows alike, made once: a view asks for them for every cell it paints (a new
    // icon each time would read and scale its picture again, and fill the pixmap cache).
    mutable std::unique_ptr<Look> look;
};
