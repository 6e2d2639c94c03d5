#include "historypage.h"

#include "boxqueue.h"
#include "fittedtext.h"
#include "futureresult.h"
#include "historydelete.h"
#include "historymanager.h"
#include "historytablemodel.h"
#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "ui_maindialog.h"
#include "userdetailtablemodel.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QIcon>
#include <QPointer>
#include <QScroller>
#include <QScrollerProperties>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <iterator>
#include <vector>

namespace {

const QString checkOnIcon = QStringLiteral(":/pic/checkon.jpg");
const QString checkOffIcon = QStringLiteral(":/pic/checkoff.jpg");

// Touch scrolling without rubber-band overshoot at the ends.
void enableKineticScrolling(QAbstractItemView *view)
{
    QScroller::grabGesture(view->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(view->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    scroller->setScrollerProperties(properties);
}

} // namespace

HistoryPage::HistoryPage(Ui::MainDialog *ui, PageNavigator *navigator, BoxQueue &boxes, QObject *parent)
    : QObject(parent)
    , ui(ui)
    , navigator(navigator)
    , boxes(boxes)
{
}

void HistoryPage::initHistoryTable()
{
    qCDebug(lcMainWindow) << "Initializing history page...";

    historyModel = new HistoryTableModel(this);
    historyModel->setRecords({});
    // The table is set up when its page is made.
    ui->whenBuilt(Ui::MainDialog::pageHistoryUnit, this, [this] { setUpHistoryTable(); });
}

void HistoryPage::setUpHistoryTable()
{
    QTableView *table = ui->tableViewSearchResult;
    table->setModel(historyModel);

    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(50);
    table->setColumnWidth(0, 60);
    table->setColumnWidth(1, 250);
    table->setColumnWidth(2, 125);
    table->setColumnWidth(3, 180);
    table->setIconSize(QSize(33, 26));
    table->setShowGrid(false);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    enableKineticScrolling(table);
}

void HistoryPage::setAllSelected(bool selected)
{
    allSelected = selected;
    if (ui->buttonSelectAll)
        ui->buttonSelectAll->setIcon(QIcon(selected ? checkOnIcon : checkOffIcon));
}

bool HistoryPage::historyShown() const
{
    QWidget *current = ui->stackedWidgetNoMenu->currentWidget();
    return current && current->objectName() == QLatin1String("pageHistory");
}

void HistoryPage::reloadKeepingChecks()
{
    loadKeepingChecks(QString());
}

void HistoryPage::reloadShownList()
{
    loadKeepingChecks(listKeyword);
}

void HistoryPage::peopleLeft()
{
    if (historyShown())
        reloadShownList();
}

void HistoryPage::loadKeepingChecks(const QString &keyword)
{
    // Off the GUI thread: a delete of a large history holds the store's lock for a rewrite.
    const quint64 load = ++listGeneration;
    ++listLoadsRunning;
    auto *watcher = new QFutureWatcher<HistoryRows>(this);
    const QPointer<HistoryPage> self(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [self, watcher, load, keyword] {
        const FutureResult<HistoryRows> result = takeFutureResult(watcher->future());
        watcher->deleteLater();
        if (!self)
            return;
        --self->listLoadsRunning;
        if (load != self->listGeneration)
            return; // a newer load or search replaces this one
        if (result.ok) {
            self->listKeyword = keyword;
            self->showKeepingChecks(result.value);
        } else {
            qCCritical(lcMainWindow) << "[History] Failed to load users"
                                     << (result.error.isEmpty() ? QStringLiteral("with unknown exception")
                                                                : result.error);
        }
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [keyword] {
        HistoryManager *store = HistoryManager::instance();
        return keyword.isEmpty() ? store->uniqueUserRows() : store->searchUniqueUserRows(keyword);
    }));
}

void HistoryPage::showKeepingChecks(const HistoryRows &users)
{
    if (historyModel->rows().isSameAs(users)) {
        // The history has not changed since the list was shown: the list and its checks stay as
        // they are, and the view keeps what it has laid out.
        qCDebug(lcMainWindow) << "[History] Loaded" << historyModel->rowCount() << "unique users"
                              << "(list unchanged)";
        return;
    }
    // The checks as they are now, taps made while the list loaded included. Rows of the same
    // store compare by person (each row's person and each person's row were taken on the pool);
    // only the checked rows of another store's list are read.
    HistoryRows old = historyModel->rows();
    QVector<int> restore;
    if (old.personSpace() != 0 && old.personSpace() == users.personSpace()) {
        const int oldRows = old.size();
        for (int row = 0; row < oldRows; ++row) {
            if (historyModel->isChecked(row)) {
                if (restore.isEmpty())
                    restore.reserve(oldRows - row);
                const int now = users.rowOf(old.person(row));
                if (now >= 0)
                    restore.append(now);
            }
        }
    } else {
        for (const int row : historyModel->checkedRows()) {
            const TestRecord record = old.record(row);
            const int now = users.rowOfPerson(record.userName, record.birthDate);
            if (now >= 0)
                restore.append(now);
        }
    }

    historyModel->setRows(users, restore);
    setAllSelected(!restore.isEmpty() && restore.size() == historyModel->rowCount());
    // The old list may hold the last reference to an older copy of the history's entries: it is
    // let go on the pool, not here.
    QThreadPool::globalInstance()->start([old = std::move(old)] { Q_UNUSED(old) });

    qCDebug(lcMainWindow) << "[History] Loaded" << historyModel->rowCount() << "unique users"
                          << "(restored" << restore.size() << "selections)";
}

void HistoryPage::search()
{
    const QString keyword = ui->editSearch->text().trimmed();
    qCDebug(lcMainWindow) << "[History] Search initiated:" << keyword;

    const quint64 load = ++listGeneration;
    ++listLoadsRunning;
    ++searchesRunning;
    ui->buttonSearch->setEnabled(false);
    ui->buttonSearch->setText(tr("Searching..."));

    auto *watcher = new QFutureWatcher<HistoryRows>(this);
    const QPointer<HistoryPage> self(this);
    const QPointer<HistoryTableModel> model(historyModel);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [self, model, watcher, keyword, load] {
        if (!self || !model) {
            qCWarning(lcMainWindow) << "[History] Object destroyed before search completed";
            watcher->deleteLater();
            return;
        }
        --self->listLoadsRunning;
        // The caption comes back when the last of overlapping searches ends.
        if (--self->searchesRunning == 0) {
            self->ui->buttonSearch->setEnabled(true);
            self->ui->buttonSearch->setText(tr("Search"));
        }

        const FutureResult<HistoryRows> result = takeFutureResult(watcher->future());
        watcher->deleteLater();
        if (load != self->listGeneration)
            return; // a newer load or search replaces this one

        if (result.ok) {
            model->setRows(result.value);
            self->listKeyword = keyword;
            self->setAllSelected(false);
            qCDebug(lcMainWindow) << "[History] Search found" << result.value.size() << "unique users";
            if (result.value.isEmpty() && !keyword.isEmpty())
                qCInfo(lcMainWindow) << "[History] Search returned no results for:" << keyword;
            return;
        }

        if (result.error.isEmpty())
            qCCritical(lcMainWindow) << "[History] Search failed"
                                     << "with unknown exception";
        else
            qCCritical(lcMainWindow) << "[History] Search failed" << result.error;
        self->boxes.tell(QObject::tr("Search Error"),
                         result.error.isEmpty()
                             ? QObject::tr("Failed to search records. Please try again.")
                             : QObject::tr("Failed to search records: %1").arg(result.error));
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [keyword] {
        return HistoryManager::instance()->searchUniqueUserRows(keyword);
    }));
}

void HistoryPage::toggleSelectAll()
{
    setAllSelected(!allSelected);
    historyModel->setAllChecked(allSelected);
    qCDebug(lcMainWindow) << "Select all toggled:" << allSelected;
}

void HistoryPage::recordClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !historyModel)
        return;
    if (index.row() >= historyModel->rowCount()) {
        qCWarning(lcMainWindow) << "[History] Row index out of range:" << index.row();
        return;
    }
    if (index.column() >= historyModel->columnCount()) {
        qCWarning(lcMainWindow) << "[History] Column index out of range:" << index.column();
        return;
    }

    if (index.column() != 0) {
        openUserDetail(index.row());
        return;
    }

    const bool checked = !historyModel->checkedRows().contains(index.row());
    if (!historyModel->setData(historyModel->index(index.row(), 0), checked, Qt::EditRole)) {
        qCWarning(lcMainWindow) << "[History] Failed to toggle checkbox at row:" << index.row();
        return;
    }
    const int rows = historyModel->rowCount();
    if (rows >= 1 && historyModel->checkedRows().size() == rows) {
        setAllSelected(true);
        qCDebug(lcMainWindow) << "[History] All items selected, updated select-all button";
    } else {
        setAllSelected(false);
        qCDebug(lcMainWindow) << "[History] Not all items selected, updated select-all button";
    }
}

void HistoryPage::deleteChecked()
{
    ui->buttonHistoryDelete->setEnabled(false);
    // The people checked as the question is asked, by who they are: the list may reload while the
    // question is up and move them to other rows.
    const CheckedPeople chosen = checkedSelection();
    const QList<int> &rows = chosen.checked;
    if (rows.isEmpty()) {
        ui->buttonHistoryDelete->setEnabled(true);
        boxes.tell(tr("No Record Selected"), QString());
        return;
    }

    const int answer
        = boxes.ask(tr("Delete Records"), tr("Delete %1 user(s) and all records?").arg(rows.size()),
                    tr("Yes"), QString(), tr("No"));
    if (answer != 0) {
        ui->buttonHistoryDelete->setEnabled(true);
        // Another writer may have removed some of them while the question was up.
        if (historyShown())
            reloadShownList();
        return;
    }

    qCDebug(lcMainWindow) << "[History] Starting background delete operation for" << rows.size() << "users";

    auto *watcher = new QFutureWatcher<QPair<bool, int>>(this);
    const QPointer<HistoryPage> self(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [self, watcher] {
        qCDebug(lcMainWindow) << "[History] Delete finished callback (main thread TID:"
                              << QThread::currentThreadId() << ")";
        if (!self) {
            qCWarning(lcMainWindow) << "[History] Object destroyed before delete completed";
            watcher->deleteLater();
            return;
        }

        const FutureResult<QPair<bool, int>> result = takeFutureResult(watcher->future());
        watcher->deleteLater();
        self->ui->buttonHistoryDelete->setEnabled(true);

        if (!result.ok) {
            qCCritical(lcMainWindow) << "[History] Delete task ended without a result"
                                     << (result.error.isEmpty() ? QStringLiteral("with unknown exception")
                                                                : result.error);
        }
        const bool ok = result.ok && result.value.first;
        const int matched = result.ok ? result.value.second : 0;

        if (ok)
            self->boxes.tell(QObject::tr("Success"),
                             QObject::tr("Deleted %1 record(s) successfully").arg(matched));
        else
            self->boxes.tell(QObject::tr("Error"), QObject::tr("Failed to delete records"));
        // The box may have run its own event loop: the window may have gone meanwhile.
        if (!self)
            return;
        // Whatever the outcome, the list is read again, so that nobody who has left the history
        // (a person another writer removed meanwhile: the delete then finds nothing to delete) stays
        // on it, checked, to be counted by the next delete. A failure keeps the list's keyword
        // and the checks of the people still there, for another try.
        if (!self->historyShown())
            qCDebug(lcMainWindow) << "[History] Page changed, skipping list refresh";
        else if (ok)
            self->search();
        else
            self->reloadShownList();
        if (ok)
            self->setAllSelected(false);
        qCDebug(lcMainWindow) << "[History] Delete operation completed:" << ok << ", deleted" << matched
                              << "records";
    });
    // The checked people are read on the pool too, by the delete: all of a long list may be checked.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [chosen] {
        return deleteSelectedUsers(chosen.rows, chosen.checked);
    }));
    qCDebug(lcMainWindow) << "[History] FutureWatcher set, waiting for completion...";
}

void HistoryPage::quickTest()
{
    const QList<int> rows = historyModel->checkedRows();
    if (rows.isEmpty()) {
        boxes.tell(tr("No Record Selected"), QString());
        return;
    }
    if (rows.size() > 1) {
        boxes.tell(tr("Please select ONE record"), QString());
        return;
    }

    const int row = rows.first();
    if (row < 0 || row >= historyModel->rowCount()) {
        qCWarning(lcMainWindow) << "[History] Invalid row index:" << row;
        boxes.tell(tr("Error"), tr("Invalid record selection"));
        return;
    }
    const TestRecord record = historyModel->recordAt(row);
    if (!record.isValid()) {
        qCWarning(lcMainWindow) << "[History] Invalid record at row:" << row;
        boxes.tell(tr("Error"), tr("Selected record is invalid"));
        return;
    }
    if (record.userName.trimmed().isEmpty()) {
        qCWarning(lcMainWindow) << "[History] User name is empty";
        boxes.tell(tr("Error"), tr("User name is empty"));
        return;
    }
    if (record.birthDate.isEmpty()) {
        qCWarning(lcMainWindow) << "[History] Birth date is empty";
        boxes.tell(tr("Error"), tr("Birth date is empty"));
        return;
    }

    bool male = true;
    if (record.gender == QLatin1String("Female"))
        male = false;
    else if (record.gender != QLatin1String("Male"))
        qCWarning(lcMainWindow) << "[History] Invalid gender value:" << record.gender
                                << ", defaulting to Male";
    emit quickTestRequested(record, male);
}

void HistoryPage::reset()
{
    ui->editSearch->clear();
    ++listGeneration; // a list still loading is not shown
    listKeyword.clear();
    if (historyModel)
        historyModel->setRecords({});
    setAllSelected(false);
}

HistoryPage::CheckedPeople HistoryPage::checkedSelection() const
{
    if (!historyModel)
        return {};
    return { historyModel->rows(), historyModel->checkedRows() };
}

QList<TestRecord> HistoryPage::CheckedPeople::people(const std::function<bool()> &stopped) const
{
    QList<TestRecord> people;
    people.reserve(checked.size());
    for (int i = 0; i < checked.size(); ++i) {
        const int row = checked.at(i);
        if (stopped && stopped())
            return {};
        const TestRecord person = rows.record(row);
        if (person.isValid())
            people.append(person);
    }
    return people;
}

void HistoryPage::initUserDetailTable()
{
    qCDebug(lcMainWindow) << "Initializing user detail page...";

    userDetailModel = new UserDetailTableModel(this);
    userDetailModel->setRecords({});
    ui->whenBuilt(Ui::MainDialog::pageUserDetailUnit, this, [this] { setUpUserDetailTable(); });
}

void HistoryPage::setUpUserDetailTable()
{
    QTableView *table = ui->tableViewUserDetail;
    table->setModel(userDetailModel);

    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(50);
    const int widths[] = { 220, 90, 90, 90, 90, 90, 90, 60, 100 };
    for (int column = 0; column < int(std::size(widths)); ++column)
        table->setColumnWidth(column, widths[column]);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    enableKineticScrolling(table);

    // The heading carries a person's name, which is outside text: never read it as markup.
    ui->labelUserDetailName->setTextFormat(Qt::PlainText);
}

void HistoryPage::openUserDetail(int row)
{
    const TestRecord record = historyModel->recordAt(row);
    if (!record.isValid()) {
        qCWarning(lcMainWindow) << "[History] Invalid record at row:" << row;
        boxes.tell(tr("Error"), tr("Cannot open invalid record"));
        return;
    }

    // One load at a time: taps on the list wait for this one.
    ui->tableViewSearchResult->setEnabled(false);

    auto *watcher = new QFutureWatcher<QList<TestRecord>>(this);
    const QPointer<HistoryPage> self(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [self, watcher, record] {
        if (!self) {
            qCWarning(lcMainWindow) << "[History] MainDialog destroyed before user detail loaded";
            watcher->deleteLater();
            return;
        }
        self->ui->tableViewSearchResult->setEnabled(true);

        const FutureResult<QList<TestRecord>> result = takeFutureResult(watcher->future());
        watcher->deleteLater();

        if (self->navigator->currentPage() != PageID::History) {
            // The operator has moved on meanwhile: do not pull them back.
            qCDebug(lcMainWindow) << "[History] Page changed, not opening user detail for" << record.userName;
        } else if (result.ok && !result.value.isEmpty()) {
            self->userDetailModel->setRecords(result.value);
            // A long name is drawn smaller, and cut at its end only past that, never at its start.
            setFittedText(
                self->ui->labelUserDetailName,
                QStringLiteral("%1 (%2, %3)")
                    .arg(record.userName, HistoryTableModel::genderText(record.gender), record.birthDate));
            self->navigator->navigateTo(PageID::UserDetail);
            qCDebug(lcMainWindow) << "[History] Navigated to user detail for" << record.userName << "with"
                                  << result.value.size() << "records";
        } else if (result.ok) {
            qCWarning(lcMainWindow) << "[History] No records found for user:" << record.userName;
            self->boxes.tell(QObject::tr("Error"), QObject::tr("No test records found for this user"));
            // The person has left the history (another writer removed them): so does the list.
            if (self)
                self->peopleLeft();
        } else {
            if (result.error.isEmpty())
                qCCritical(lcMainWindow) << "[History] Failed to load user records"
                                         << "with unknown exception";
            else
                qCCritical(lcMainWindow) << "[History] Failed to load user records" << result.error;
            self->boxes.tell(QObject::tr("Error"),
                             result.error.isEmpty()
                                 ? QObject::tr("Failed to load user records. Please try again.")
                                 : QObject::tr("Failed to load user records: %1").arg(result.error));
        }
    });
    const QString name = record.userName;
    const QString birthDate = record.birthDate;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [name, birthDate] {
        return HistoryManager::instance()->recordsForUser(name, birthDate);
    }));
}
