/*
 * Tests two table models that are fed lists of TestRecord. The history model has four columns, and
 * its first column holds a per-row check flag that is drawn only as an icon. The detail model is a
 * read-only table of nine columns of screening values. Helpers in the anonymous namespace build
 * the records and read back brush colours and icon pixels, so colours can be compared. Each slot
 * builds a fresh model, loads it through setRecords and queries it by role. Some slots also spy on
 * dataChanged or modelReset to check which signals are emitted, with which index range and which
 * roles.
 */
#include "historytablemodel.h"
#include "userdetailtablemodel.h"

#include <QtTest>

#include <QBrush>
#include <QFont>
#include <QIcon>

namespace {

// Fills only the three fields the history model shows, plus a fixed test time. Every other field
// keeps the TestRecord default, which historyRecordAt relies on when it compares against
// threePeople().at(1).
TestRecord person(const QString &name, const QString &gender, const QString &birthDate)
{
    TestRecord r;
    r.userName = name;
    r.gender = gender;
    r.birthDate = birthDate;
    r.testTime = QStringLiteral("2024-03-07 11:00");
    return r;
}

// Starts from the Ann record and fills every eye measurement, the PD and the judgement. detailLook
// varies the judgement to pick the colour.
TestRecord screening(const QString &time, const QString &judgement)
{
    TestRecord r = person(QStringLiteral("Ann"), QStringLiteral("Female"), QStringLiteral("2015-02-03"));
    r.testTime = time;
    r.rightSphere = QStringLiteral("+1.25");
    r.rightCylinder = QStringLiteral("-0.50");
    r.rightAxis = QStringLiteral("95");
    r.leftSphere = QStringLiteral("+1.00");
    r.leftCylinder = QStringLiteral("-0.75");
    r.leftAxis = QStringLiteral("175");
    r.ipd = QStringLiteral("54");
    r.judgement = judgement;
    return r;
}

// Rows come in a fixed order. The gender "other" is in lower case to show that the model passes
// text through unchanged. A new list is built on each call, so comparisons between calls compare
// values.
QList<TestRecord> threePeople()
{
    return { person(QStringLiteral("Ann"), QStringLiteral("Female"), QStringLiteral("2015-02-03")),
             person(QStringLiteral("Bob"), QStringLiteral("Male"), QStringLiteral("2016-07-21")),
             person(QStringLiteral("Kim"), QStringLiteral("other"), QStringLiteral("2017-01-01")) };
}

// Reads the colour of a ForegroundRole brush. An invalid variant gives a default QBrush, whose
// colour matches none of the expected values.
QColor colourOf(const QVariant &brush)
{
    return brush.value<QBrush>().color();
}

// The colour inside the box of a check icon, away from the tick.
QColor insideBox(const QVariant &decoration)
{
    // The sample point is given as a fraction of the image size, so it lands in the same spot even
    // if the pixmap comes back smaller than 64x64. A null image gives an invalid QColor, which
    // makes the caller's isValid check fail instead of reading a pixel.
    const QImage image = decoration.value<QIcon>().pixmap(64, 64).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() * 46 / 64, image.height() * 48 / 64);
}

} // namespace

// Each slot builds its own model, so no state carries over between slots.
class TestHistoryModels : public QObject
{
    Q_OBJECT
private slots:
    void historyShape();
    void historyHeaders_data();
    void historyHeaders();
    void historyTexts();
    void historyLook();
    void historyChecks();
    void historySetDataRules();
    void historySetAllChecked();
    void historyResetClearsChecks();
    void historyRecordAt();
    void detailShapeAndHeaders();
    void detailTexts();
    void detailLook_data();
    void detailLook();
};

void TestHistoryModels::historyShape()
{
    // An empty model still reports four columns. Cells have no children. The invalid index has no
    // flags. Cells can be selected but are neither editable nor user-checkable, so checks change
    // only through setData.
    HistoryTableModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 4);
    model.setRecords(threePeople());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable) && !flags.testFlag(Qt::ItemIsUserCheckable));
    // Row 3 is one past the last of the three rows, and data returns an invalid variant there.
    QVERIFY(!model.data(model.index(3, 1)).isValid());
}

void TestHistoryModels::historyHeaders_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("header");
    // Only horizontal display text for sections 0 to 3 has a header. The last three rows cover a
    // section past the end, the vertical orientation and another role, and each expects an invalid
    // QVariant.
    QTest::newRow("select") << 0 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("Select");
    QTest::newRow("name") << 1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("Name");
    QTest::newRow("gender") << 2 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("Gender");
    QTest::newRow("birth") << 3 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("Birth Date");
    QTest::newRow("past the end") << 4 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("vertical") << 1 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("other role") << 1 << int(Qt::Horizontal) << int(Qt::ToolTipRole) << QVariant();
}

void TestHistoryModels::historyHeaders()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, header);
    HistoryTableModel model;
    // The model is left without records because the headers do not depend on content.
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), header);
}

void TestHistoryModels::historyTexts()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    QVERIFY(!model.data(model.index(0, 0)).isValid()); // the check mark is only an icon
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Ann"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Female"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("Male"));
    QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("other"));
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("2016-07-21"));
    // The name cell has no icon and no tooltip; only column 0 carries a decoration.
    QVERIFY(!model.data(model.index(1, 1), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(1, 1), Qt::ToolTipRole).isValid());
}

void TestHistoryModels::historyLook()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    // Every cell of a row, the check column included, shares a 12-point font, centred alignment
    // and the light grey 243,243,243.
    for (int column = 0; column < 4; ++column) {
        const QModelIndex index = model.index(1, column);
        QCOMPARE(model.data(index, Qt::FontRole).value<QFont>().pointSize(), 12);
        QCOMPARE(model.data(index, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(colourOf(model.data(index, Qt::ForegroundRole)), QColor(243, 243, 243));
    }
    // The unchecked box is dark inside, the checked one cyan.
    const QColor off = insideBox(model.data(model.index(0, 0), Qt::DecorationRole));
    // The lightness threshold of 40 sits on the 0 to 255 scale. The colour's name goes into the
    // failure message.
    QVERIFY2(off.isValid() && off.lightness() < 40, qPrintable(off.name()));
    // setData with the default role turns row 0 on, so its icon changes from dark to cyan.
    model.setData(model.index(0, 0), true);
    const QColor on = insideBox(model.data(model.index(0, 0), Qt::DecorationRole));
    QVERIFY2(on.isValid() && on.blue() > 180 && on.green() > 180 && on.red() < 120, qPrintable(on.name()));

    // Every row shows one icon of each kind: a view asks for it for every cell it paints, and a
    // new icon each time would be read, scaled and cached again.
    const qint64 onKey = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
    // Asking twice for the same checked cell must give the same cacheKey. Two unchecked rows must
    // also share a cacheKey.
    QCOMPARE(model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey(), onKey);
    const qint64 offKey = model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
    QCOMPARE(model.data(model.index(2, 0), Qt::DecorationRole).value<QIcon>().cacheKey(), offKey);
    QVERIFY(onKey != offKey);
}

void TestHistoryModels::historyChecks()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    // New records start with no rows checked. checkedRows lists row numbers in ascending order.
    QVERIFY(model.checkedRows().isEmpty());
    model.setAllChecked(true);
    QCOMPARE(model.checkedRows(), QList<int>({ 0, 1, 2 }));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The history page toggles a row by giving the negation of its state.
    QVERIFY(model.setData(model.index(1, 0), false, Qt::EditRole));
    QCOMPARE(model.checkedRows(), QList<int>({ 0, 2 }));
    // Exactly one dataChanged is emitted. It covers only cell (1,0) and names only DecorationRole,
    // so a view repaints just the icon.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({ Qt::DecorationRole }));
}

void TestHistoryModels::historySetDataRules()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only column 0 accepts setData. Another column, the invalid index and a row past the end each
    // return false and emit nothing.
    QVERIFY(!model.setData(model.index(0, 1), true));
    QVERIFY(!model.setData(QModelIndex(), true));
    QVERIFY(!model.setData(model.index(3, 0), true));
    QCOMPARE(changed.count(), 0);
    QVERIFY(model.checkedRows().isEmpty());
    // Any role sets the flag from the value.
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("yes"), Qt::DisplayRole));
    // After these two calls rows 0 and 2 are checked, and row 1 stays unchecked.
    QVERIFY(model.setData(model.index(0, 0), 1, Qt::CheckStateRole));
    QCOMPARE(model.checkedRows(), QList<int>({ 0, 2 }));
}

void TestHistoryModels::historySetAllChecked()
{
    HistoryTableModel empty;
    QSignalSpy none(&empty, &QAbstractItemModel::dataChanged);
    // With no rows, no dataChanged is emitted at all.
    empty.setAllChecked(true);
    QCOMPARE(none.count(), 0);

    HistoryTableModel model;
    model.setRecords(threePeople());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setAllChecked(true);
    model.setAllChecked(false);
    // Each setAllChecked call emits one dataChanged, even though the first call turned everything
    // on and the second turned it off. The signal spans column 0 from the first row to the last,
    // here (0,0) to (2,0), with an empty role list, which views read as all roles changed.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(2, 0));
    QVERIFY(changed.at(1).at(2).value<QVector<int>>().isEmpty());
    QVERIFY(model.checkedRows().isEmpty());
}

void TestHistoryModels::historyResetClearsChecks()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    model.setAllChecked(true);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // mid(1) drops Ann and keeps Bob and Kim. One modelReset is emitted, and every check is
    // forgotten, even for rows whose records remain.
    model.setRecords(threePeople().mid(1));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.checkedRows().isEmpty());
    model.setAllChecked(true);
    // clear also resets the model, emptying both the rows and the checks.
    model.clear();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.checkedRows().isEmpty());
}

void TestHistoryModels::historyRecordAt()
{
    HistoryTableModel model;
    model.setRecords(threePeople());
    // An index of -1 or rowCount is out of range, and recordAt returns an invalid record equal to
    // a default TestRecord.
    QVERIFY(model.recordAt(1) == threePeople().at(1));
    QVERIFY(!model.recordAt(-1).isValid());
    QVERIFY(!model.recordAt(model.rowCount()).isValid());
    QVERIFY(model.recordAt(3) == TestRecord());
}

void TestHistoryModels::detailShapeAndHeaders()
{
    UserDetailTableModel model;
    // The nine columns exist before any record is loaded. OD holds the right-eye values from
    // screening() and OS the left-eye values.
    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.rowCount(), 0);
    const QStringList headers
        = { "Time", "OD SPH", "OD CYL", "OD AXIS", "OS SPH", "OS CYL", "OS AXIS", "PD", "Screening results" };
    for (int i = 0; i < headers.size(); ++i)
        QCOMPARE(model.headerData(i, Qt::Horizontal).toString(), headers.at(i));
    // Section 9 is past the last column. Vertical headers are not provided.
    QVERIFY(!model.headerData(9, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    model.setRecords({ screening(QStringLiteral("2024-03-07 11:00"), QStringLiteral("Pass")) });
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    // The detail table is read-only, so setData returns false.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestHistoryModels::detailTexts()
{
    UserDetailTableModel model;
    // The two judgements differ only in case. The later test time is listed first, and the rows
    // keep the given order.
    model.setRecords({ screening(QStringLiteral("2024-03-07 11:00"), QStringLiteral("Refer")),
                       screening(QStringLiteral("2024-01-10 09:00"), QStringLiteral("refer")) });
    QStringList row;
    for (int column = 0; column < 9; ++column)
        row << model.data(model.index(0, column)).toString();
    // Each cell shows the record string exactly as stored, with no sign or decimal formatting
    // applied.
    QCOMPARE(
        row,
        QStringList({ "2024-03-07 11:00", "+1.25", "-0.50", "95", "+1.00", "-0.75", "175", "54", "Refer" }));
    QCOMPARE(model.data(model.index(1, 8)).toString(), QStringLiteral("refer"));
    // Row 2 and column 9 are both out of range, and no cell has a decoration.
    QVERIFY(!model.data(model.index(2, 0)).isValid());
    QVERIFY(!model.data(model.index(0, 9)).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
}

void TestHistoryModels::detailLook_data()
{
    QTest::addColumn<QString>("judgement");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    // Only column 8 is coloured, and only for "Refer" (red) and "Pass" (green) written exactly so.
    // Lower-case "pass" falls back to the common grey. Column 8 is always bold, and other cells
    // keep the default weight.
    QTest::newRow("Refer result") << "Refer" << 8 << QColor(255, 100, 100) << true;
    QTest::newRow("Pass result") << "Pass" << 8 << QColor(100, 255, 100) << true;
    QTest::newRow("other result") << "pass" << 8 << QColor(243, 243, 243) << true;
    QTest::newRow("Refer, other cell") << "Refer" << 0 << QColor(243, 243, 243) << false;
    QTest::newRow("Pass, other cell") << "Pass" << 7 << QColor(243, 243, 243) << false;
}

void TestHistoryModels::detailLook()
{
    QFETCH(QString, judgement);
    QFETCH(int, column);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    UserDetailTableModel model;
    model.setRecords({ screening(QStringLiteral("2024-03-07 11:00"), judgement) });
    const QModelIndex index = model.index(0, column);
    QCOMPARE(colourOf(model.data(index, Qt::ForegroundRole)), colour);
    const QFont font = model.data(index, Qt::FontRole).value<QFont>();
    // Detail cells use a 10-point font, smaller than the 12 points used by the history list.
    QCOMPARE(font.pointSize(), 10);
    // 75 is the bold weight the model is expected to report. Non-bold cells must match a default
    // QFont's weight.
    QCOMPARE(font.weight(), bold ? 75 : QFont().weight());
    QCOMPARE(model.data(index, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// A full application object is needed because these tests render QIcon pixmaps and use fonts.
QTEST_MAIN(TestHistoryModels)
#include "tst_historymodels.moc"
