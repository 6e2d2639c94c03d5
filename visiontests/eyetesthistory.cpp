/*
 * Runs the record-history page shared by the acuity and Mars dialogs. Records come from the Source
 * callbacks, are filtered by the search text and are shown newest first. The selection is kept as
 * indices into the loaded list, and visibleRows maps each table row to one of those indices.
 * cellClicked, selectAllClicked and deleteClicked all read through that mapping. open remembers
 * the page to return to, clears the search and the selection, and calls refresh, which also runs
 * after every search change and delete.
 */
#include "eyetesthistory.h"

#include "keypaddlg.h"
#include "msgdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QTableWidget>
#include <algorithm>

namespace {
constexpr int checkColumnWidth = 64;
constexpr int rowHeight = 48;
// Appears only as the second figure of the count text; nothing here limits how many records load.
constexpr int shownRecordLimit = 1000; // a figure of the count text only

// The stored genders, shown in the context of the dialog that shows the history.
[[maybe_unused]] const char *const historyGenders[] = {
    QT_TRANSLATE_NOOP("AcuityDlg", "Male"),
    QT_TRANSLATE_NOOP("AcuityDlg", "Female"),
    QT_TRANSLATE_NOOP("MarsDlg", "Male"),
    QT_TRANSLATE_NOOP("MarsDlg", "Female"),
};
} // namespace

// Pixels whose brightest channel is 47 or less become 0, fully transparent, so near-black parts of
// the check images become see-through.
QPixmap loadCheckPixmap(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        return QPixmap();
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (std::max({ qRed(p), qGreen(p), qBlue(p) }) <= 47)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

QIcon checkIcon(bool on)
{
    // One icon object each, so that equal states share a cache key.
    static const QIcon onIcon(loadCheckPixmap(QStringLiteral(":/pic/checkon.jpg")));
    static const QIcon offIcon(loadCheckPixmap(QStringLiteral(":/pic/checkoff.jpg")));
    return on ? onIcon : offIcon;
}

// Centres w on the dialog's frame, not on the screen; a null widget is ignored.
void centrePopupOn(const QWidget *dialog, QWidget *w)
{
    if (!w)
        return;
    const QRect frame = dialog->frameGeometry();
    const int cx = (frame.left() + frame.right()) / 2;
    const int cy = (frame.top() + frame.bottom()) / 2;
    w->move(cx - w->width() / 2, cy - w->height() / 2);
}

EyeTestHistory::EyeTestHistory(QDialog *dialog, const Widgets &widgets, Source source)
    : QObject(dialog)
    , dialog(dialog)
    , w(widgets)
    , source(std::move(source))
{
    w.table->setIconSize(QSize(28, 28));
    w.selectAll->setIcon(checkIcon(false));
    w.search->installEventFilter(this);
    w.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    w.table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Dragging with the mouse or a finger scrolls the table by pixels, and overshoot is turned off
    // in both directions.
    QScroller::grabGesture(w.table->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(w.table->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}

QString EyeTestHistory::tr(const char *text) const
{
    // Translates in the context of the owning dialog, so the same strings are looked up under that
    // dialog's name.
    return QCoreApplication::translate(source.context, text);
}

void EyeTestHistory::open()
{
    historyReturnPage = w.stack->currentWidget();
    selectedIndices.clear();
    {
        // The blocker keeps the search field from emitting signals while it is cleared during
        // open.
        const QSignalBlocker blocker(w.search);
        w.search->clear();
    }
    refresh();
    w.table->verticalScrollBar()->setValue(0);
    w.stack->setCurrentWidget(w.page);
}

void EyeTestHistory::refresh()
{
    const QList<EyeTestRecord> records = source.load();
    const QString keyword = w.search->text();

    visibleRows.clear();
    // Walks backwards so the last loaded record lands in row 0; visibleRows holds record indices,
    // not row numbers.
    for (int i = records.size() - 1; i >= 0; --i) {
        if (source.matches(records.at(i), keyword))
            visibleRows << i;
    }
    const int n = visibleRows.size();

    QTableWidget *table = w.table;
    // Spans are cleared too, because the no-records row spans all six columns and would otherwise
    // remain in a filled table.
    table->clearContents();
    table->clearSpans();
    table->setRowCount(0);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        { QString(), tr("Name"), tr("Sex"), tr("Birth date"), tr("Test date"), tr(source.resultHeader) });
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, checkColumnWidth);
    for (int c = 1; c <= 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);

    const auto centred = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        return item;
    };

    if (n == 0) {
        table->setRowCount(1);
        table->setItem(0, 0, centred(tr("No records")));
        // visibleRows stays empty here, so cellClicked ignores clicks on this row.
        table->setSpan(0, 0, 1, 6);
    } else {
        // Updates are paused while the rows are filled and the columns sized, then turned back on.
        table->setUpdatesEnabled(false);
        table->setRowCount(n);
        for (int r = 0; r < n; ++r) {
            const int index = visibleRows.at(r);
            const EyeTestRecord &record = records.at(index);
            auto *check = centred(QString());
            check->setIcon(checkIcon(selectedIndices.contains(index)));
            table->setItem(r, 0, check);
            table->setItem(r, 1, centred(record.name.isEmpty() ? tr("(no name)") : record.name));
            table->setItem(
                r, 2,
                centred(QCoreApplication::translate(source.context, record.gender.toUtf8().constData())));
            table->setItem(r, 3, centred(record.birthDate));
            table->setItem(r, 4, centred(record.testTime));
            table->setItem(
                r, 5,
                centred(
                    tr("L %1  R %2").arg(source.resultText(record.left), source.resultText(record.right))));
        }
        for (int c = 1; c <= 4; ++c)
            table->resizeColumnToContents(c);
        table->setUpdatesEnabled(true);
    }

    // Without a keyword the note shows all loaded records against the limit figure; with one it
    // shows the matching count.
    if (keyword.trimmed().isEmpty())
        w.note->setText(tr("%1 / %2 records").arg(records.size()).arg(shownRecordLimit));
    else
        w.note->setText(tr("%1 matching records").arg(n));

    const bool any = n >= 1;
    w.selectAll->setEnabled(any);
    w.selectAllText->setEnabled(any);
    w.deleteButton->setEnabled(any);
    updateSelectAllIcon();
}

void EyeTestHistory::searchChanged()
{
    selectedIndices.clear();
    refresh();
    w.table->verticalScrollBar()->setValue(0);
}

bool EyeTestHistory::eventFilter(QObject *object, QEvent *event)
{
    if (object != w.search || event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(object, event);

    // A press on the search field opens the keypad modally, centred horizontally and flush with
    // the dialog's bottom; returning true keeps the press from reaching the field.
    auto *keypad = new KeypadDlg(dialog, w.search);
    const QRect frame = dialog->frameGeometry();
    keypad->move((frame.left() + frame.right()) / 2 - keypad->width() / 2, frame.bottom() - keypad->height());
    keypad->exec();
    w.search->clearFocus();
    delete keypad;
    return true;
}

void EyeTestHistory::cellClicked(int row, int col)
{
    if (row < 0 || row >= visibleRows.size() || col != 0)
        return;
    const int index = visibleRows.at(row);
    // Toggles the row: remove returns false when the index was not selected, and the index is then
    // added.
    if (!selectedIndices.remove(index))
        selectedIndices.insert(index);
    if (QTableWidgetItem *item = w.table->item(row, 0))
        item->setIcon(checkIcon(selectedIndices.contains(index)));
    updateSelectAllIcon();
}

void EyeTestHistory::selectAllClicked()
{
    if (visibleRows.isEmpty())
        return;
    // If any visible row is unselected, the click selects every visible row; otherwise it clears
    // them. Indices hidden by the filter are left as they are.
    const bool select = std::any_of(visibleRows.cbegin(), visibleRows.cend(),
                                    [this](int index) { return !selectedIndices.contains(index); });
    for (int index : visibleRows) {
        if (select)
            selectedIndices.insert(index);
        else
            selectedIndices.remove(index);
    }
    const int rows = std::min(w.table->rowCount(), int(visibleRows.size()));
    for (int r = 0; r < rows; ++r) {
        if (QTableWidgetItem *item = w.table->item(r, 0))
            item->setIcon(checkIcon(select));
    }
    w.selectAll->setIcon(checkIcon(select));
}

void EyeTestHistory::updateSelectAllIcon()
{
    // The header box shows checked only when every visible row is selected; an empty table shows
    // it unchecked.
    const bool all = !visibleRows.isEmpty()
        && std::all_of(visibleRows.cbegin(), visibleRows.cend(),
                       [this](int index) { return selectedIndices.contains(index); });
    w.selectAll->setIcon(checkIcon(all));
}

void EyeTestHistory::deleteClicked()
{
    // With nothing selected, a one-button notice is shown and nothing is removed.
    if (selectedIndices.isEmpty()) {
        MsgDialog box;
        box.setMessage(tr("Delete Records"), tr("Please select records to delete."), QString(), tr("OK"),
                       QString());
        centrePopupOn(dialog, &box);
        box.exec();
        return;
    }

    MsgDialog box;
    box.setMessage(tr("Delete Records"), tr("Delete the selected %1 record(s)?").arg(selectedIndices.size()),
                   tr("Cancel"), QString(), tr("Delete"));
    centrePopupOn(dialog, &box);
    // Only the box closed by its "Delete" button confirms; Escape or a stray close never does.
    const int shown = box.exec();
    if (shown != QDialog::Accepted || box.clickedButton != 2)
        return;

    // The source gets record indices into its loaded list. The selection is cleared before refresh
    // because those indices no longer match after removal.
    source.remove(QList<int>(selectedIndices.cbegin(), selectedIndices.cend()));
    selectedIndices.clear();
    refresh();
}

void EyeTestHistory::goBack()
{
    // Falls back to the configured page when no page was remembered.
    w.stack->setCurrentWidget(historyReturnPage ? historyReturnPage : w.fallbackReturnPage);
}
