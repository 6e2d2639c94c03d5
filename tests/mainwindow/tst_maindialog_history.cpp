/*
 * Qt Test suite that drives the history page of the main dialog, and the background delete task
 * under it, against the shared history store. The helpers seed that store, read its data file back
 * line by line, read rows and check marks from the history table model, and answer modal boxes
 * through ModalAnswerer. StoreLockHolder parks a store delete on a worker thread, so tests can
 * watch the GUI while the store is busy. init builds a fresh dialog fixture for each test except
 * the deleteTask ones. Most tests seed records, open the page, check people, press a button,
 * answer boxes, wait for the asynchronous work, then compare the file, the rows, the checks and
 * the log.
 */
#include "historydelete.h"
#include "historytablemodel.h"
#include "logcapture.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "samplerecord.h"
#include "textfit.h"
#include "userdetailtablemodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableView>
#include <QtConcurrent>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Every helper goes through this singleton, so the tests and the dialog under test read and write
// the same store.
HistoryManager *store()
{
    return HistoryManager::instance();
}

void seed(const QList<TestRecord> &records)
{
    // Clearing first makes the seeded list the whole history. A failed save fails the test inside
    // this helper and stops the loop.
    store()->clearAll();
    for (const TestRecord &r : records)
        QVERIFY(store()->saveRecord(r));
}

// The history file's lines, as the next start would read them.
QStringList fileLines()
{
    // Reads the data file directly rather than asking the store, so the comparison sees exactly
    // what was written to disk.
    QFile file(store()->dataFile());
    // A missing or unreadable file gives an empty list, the same as a file with no records.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after a final newline, so "a\nb\n" counts as 2 lines,
    // one per record.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

int recordsOf(const QString &name, const QString &birth)
{
    // Counts only records whose name and birth date both match exactly.
    return store()->recordsForUser(name, birth).size();
}

// "title / text" of a MsgDialog, or the title alone when it shows no text.
QString boxText(QWidget *box)
{
    // When the message label would be visible inside the box, the box has a title and a separate
    // text. Otherwise only labelTitleMsg carries the wording. For example, "Success / Deleted 5
    // record(s) successfully" comes from the first case and "No Record Selected" from the second.
    auto *msg = box->findChild<QLabel *>("labelMsg");
    if (msg && msg->isVisibleTo(box))
        return box->findChild<QLabel *>("labelTitle")->text() + " / " + msg->text();
    return box->findChild<QLabel *>("labelTitleMsg")->text();
}

// Answers the next message box with its one visible button and records what it said.
struct BoxReader
{
    // Written by the answerer's callback just before it clicks, and empty until a box has been
    // answered.
    QString text;
    std::unique_ptr<ModalAnswerer> answerer;

    // The default button is the single button of an information box. Tests that answer a question
    // pass "buttonLeft1" or "buttonRight1" instead.
    explicit BoxReader(const QString &button = "buttonMiddle1")
    {
        // The callback captures this and writes into text, so the reader must stay in place and
        // alive until the box has been answered.
        answerer = std::make_unique<ModalAnswerer>([this, button](QWidget *dialog) {
            // The wording is read before the click because the click closes the box.
            text = boxText(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        });
    }
    bool answered() const { return answerer->answered(); }
};

QList<int> checkedRowsOf(MainDialog *w)
{
    // Row indices come from the model in ascending order, whatever order the checks were made in.
    return MainDialogTestAccess::historyModel(w)->checkedRows();
}

QStringList rowNames(MainDialog *w)
{
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->recordAt(row).userName + "|" + model->recordAt(row).birthDate;
    return names;
}

int rowOf(MainDialog *w, const QString &name, const QString &birth)
{
    // Gives -1 when that person is not on the list.
    return rowNames(w).indexOf(name + "|" + birth);
}

// Holds a delete of the history store half-way from another thread (as a long delete of a large
// history would) until release() or the end of the scope; never longer than 20 s.
class StoreLockHolder
{
public:
    // The worker thread starts a delete whose predicate blocks on its first call. holding is
    // released only from inside that predicate, so the constructor returns only once the delete
    // has reached a record and the store is busy. Every use therefore seeds records first.
    StoreLockHolder()
        : thread([this] {
            // Only the first predicate call blocks. Later calls, after release, return at once.
            std::atomic<bool> first { true };
            store()->deleteRecordsMatching([&](const TestRecord &) {
                if (first.exchange(false)) {
                    holding.release();
                    // The wait ends on release() or after 20000 ms, whichever comes first.
                    hold.tryAcquire(1, 20000);
                    // Cleared whichever way the wait ended, so holds() reports false after a
                    // timeout as well as after a release.
                    held = false;
                }
                // Returning false keeps every record, so the delete leaves the history unchanged.
                return false;
            });
        })
    {
        holding.acquire();
    }
    // Ending the scope frees the store even if the test never called release().
    ~StoreLockHolder() { release(); }
    // A copy would share neither the thread nor the semaphores, so copying is disabled.
    StoreLockHolder(const StoreLockHolder &) = delete;
    StoreLockHolder &operator=(const StoreLockHolder &) = delete;

    void release()
    {
        // joinable() goes false after the first join, so a second release() does nothing.
        if (thread.joinable()) {
            // Giving hold a permit wakes the predicate. Joining then waits until the delete has
            // returned and the store is free again.
            hold.release();
            thread.join();
        }
    }
    // Still holding: false once released or timed out.
    bool holds() const { return held; }

private:
    // hold is released by release() and taken by the worker. holding is released by the worker and
    // taken by the constructor.
    QSemaphore hold;
    QSemaphore holding;
    // Atomic because the worker writes it while the GUI thread reads it through holds().
    std::atomic<bool> held { true };
    // Declared last so that the semaphores and held are constructed before the thread that uses
    // them starts. Members are initialised in declaration order.
    std::thread thread;
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows of the test of the same
// name. w and ui point into the fixture's dialog.
class TestMainDialogHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void deleteTaskMatchesPeopleByNameAndBirthDate();
    void deleteTaskWithNobodyLeft();

    void searchFillsTheList_data();
    void searchFillsTheList();
    void checkMarksAndSelectAll();
    void reloadRestoresChecksByPerson();
    void returnToAnUnchangedHistoryKeepsTheList();
    void enteringThePageNeverWaitsForTheStore();
    void overlappingSearchesRestoreTheCaption();
    void deleteRemovesEveryRecordOfTheCheckedPeople();
    void deleteKeepsLinesThatGiveNoRecord();
    void deleteNeedsACheckAndAConfirmation_data();
    void deleteNeedsACheckAndAConfirmation();
    void deleteOfPeopleAlreadyGone();
    void deleteSkipsTheRefreshWhenThePageChanged();
    void deleteTakesThePeopleCheckedWhenAsked();
    void deleteOutcomeReloadsTheList_data();
    void deleteOutcomeReloadsTheList();
    void recordSavedBeforeTheTaskRunsSurvives();
    void recordsSavedWhileTheTaskRunsSurvive();
    void quickTestFillsTheInfoInputPage_data();
    void quickTestFillsTheInfoInputPage();
    void quickTestNeedsExactlyOneCheck();

    void userDetailShowsEveryScreeningOfThePerson();
    void userDetailHeadingShowsMarkupAsTyped();
    void userDetailHeadingShowsTheWholePerson_data();
    void userDetailHeadingShowsTheWholePerson();
    void userDetailOfAPersonDeletedMeanwhile();
    void userDetailLoadedAfterLeavingStaysAway();
    void userDetailNotOpenedFromTheCheckColumn();
    void factoryResetEmptiesTheHistoryPage();

private:
    void openHistoryPage();
    void clickCell(int row, int column);
    void search(const QString &keyword);
    void checkRows(const QList<int> &rows);
    // Presses delete and confirms with "Yes"; false when no confirmation was asked.
    bool pressDeleteAndConfirm();
    // Chooses a language on the settings' language page and comes back.
    void switchLanguage(const char *button);

    // Owns the dialog under test. w and ui are borrowed from it and stay null for the deleteTask
    // tests.
    std::unique_ptr<MainDialogFixture> fixture;
    MainDialog *w = nullptr;
    Ui::MainDialog *ui = nullptr;
};

void TestMainDialogHistory::init()
{
    // Runs for every test, including the deleteTask ones, so each test starts from an empty
    // history.
    store()->clearAll();
    // The delete task on its own needs the store only.
    if (QByteArray(QTest::currentTestFunction()).startsWith("deleteTask"))
        return;
    fixture = std::make_unique<MainDialogFixture>();
    // If the fixture cannot be made, the test fails here before w and ui are set.
    QVERIFY(fixture->isValid());
    w = fixture->create();
    ui = fixture->ui();
}

void TestMainDialogHistory::cleanup()
{
    // Destroying the fixture destroys the dialog. The raw pointers are cleared so nothing keeps
    // using them after that.
    fixture.reset();
    w = nullptr;
    ui = nullptr;
}

void TestMainDialogHistory::openHistoryPage()
{
    // Navigation happens only when preparePage reports true.
    if (MainDialogTestAccess::preparePage(w, PageID::History))
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    // Waiting until the list has finished loading lets the callers read a settled model.
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(w); }));
}

void TestMainDialogHistory::clickCell(int row, int column)
{
    QTableView *table = ui->tableViewSearchResult;
    // visualRect is in viewport coordinates, so the click goes to the viewport at the cell's
    // centre. Column 0 is the check column. The tests expect a tap on another column to open the
    // user-detail page.
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestMainDialogHistory::search(const QString &keyword)
{
    ui->editSearch->setText(keyword);
    QTest::mouseClick(ui->buttonSearch, Qt::LeftButton);
    // The search button comes back enabled only when the asynchronous search has finished.
    QVERIFY(waitUntil([this] { return ui->buttonSearch->isEnabled(); }));
}

void TestMainDialogHistory::checkRows(const QList<int> &rows)
{
    // Sets the check through the model's data directly, without a click, so it can never open the
    // user-detail page. It only checks rows and never unchecks them.
    for (int row : rows)
        MainDialogTestAccess::historyModel(w)->setData(MainDialogTestAccess::historyModel(w)->index(row, 0),
                                                       true);
}

bool TestMainDialogHistory::pressDeleteAndConfirm()
{
    ModalAnswerer confirm(ModalAnswerer::clickButton("buttonLeft1"));
    QTest::mouseClick(ui->buttonHistoryDelete, Qt::LeftButton);
    return confirm.answered();
}

void TestMainDialogHistory::switchLanguage(const char *button)
{
    // Goes to the settings page, then the language page, presses the language button, and comes
    // back through both pages in reverse.
    QTest::mouseClick(ui->buttonSetup, Qt::LeftButton);
    QTest::mouseClick(ui->buttonCountry, Qt::LeftButton);
    // The language buttons are found by object name, which lets the data rows pass the button's
    // name as a string.
    QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    QTest::mouseClick(ui->buttonCountryReturn, Qt::LeftButton);
    QTest::mouseClick(ui->buttonSetupReturn, Qt::LeftButton);
}

// ---- the delete task on its own ----------------------------------------------------------------

void TestMainDialogHistory::deleteTaskMatchesPeopleByNameAndBirthDate()
{
    // Seeds three records of Ann born 2015-03-04, one of a different Ann born 2016-05-06, and six
    // children, which makes 10 lines.
    QList<TestRecord> records;
    for (int i = 0; i < 3; ++i)
        records << makeRecord("Ann", "Female", "2015-03-04", QString("2024-01-0%1 10:00").arg(i + 1));
    records << makeRecord("Ann", "Female", "2016-05-06", "2024-02-01 10:00"); // same name, other person
    for (int i = 0; i < 6; ++i)
        records << makeRecord(QString("Kid %1").arg(i), "Male", "2017-01-01",
                              QString("2024-03-0%1 09:00").arg(i + 1));
    seed(records);
    QCOMPARE(fileLines().size(), 10);

    // A person ticked twice changes nothing.
    const TestRecord ann = makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00");
    LogCapture log;
    // Rows 0 and 1 are the same person, and the result counts her 3 records once. The pair is
    // (success, records deleted).
    const QPair<bool, int> result
        = deleteSelectedUsers(HistoryRows(QList<TestRecord> { ann, ann }), { 0, 1 });

    QCOMPARE(result, qMakePair(true, 3));
    // Starts with 10 lines and removes 3, leaving 7. The other Ann is kept because her birth date
    // differs.
    QCOMPARE(fileLines().size(), 7);
    QCOMPARE(recordsOf("Ann", "2015-03-04"), 0);
    QCOMPARE(recordsOf("Ann", "2016-05-06"), 1);
    QVERIFY(log.contains("[History] Delete thread started (TID:"));
    // The whole history is loaded before the matches are counted.
    QVERIFY(log.indexOf("[History] Loaded 10 total records")
            < log.indexOf("[History] Found 3 records to delete"));
    QVERIFY(log.contains("[History] Delete thread finished, result: true"));
}

void TestMainDialogHistory::deleteTaskWithNobodyLeft()
{
    seed({ makeRecord("Bea", "Female", "2014-01-01", "2024-01-01 10:00") });
    const QStringList before = fileLines();

    // Name and birth date are compared exactly.
    const QPair<bool, int> result = deleteSelectedUsers(
        HistoryRows(QList<TestRecord> { makeRecord("bea", "Female", "2014-01-01", "x"),
                                        makeRecord("Bea", "Female", "2014-01-02", "x") }),
        { 0, 1 });
    // Finding nobody to delete counts as failure with 0 deleted, and the file is left line for
    // line as it was.
    QCOMPARE(result, qMakePair(false, 0));
    QCOMPARE(fileLines(), before);
}

// ---- the page ----------------------------------------------------------------------------------

void TestMainDialogHistory::searchFillsTheList_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("people");
    // Ordered by each person's newest screening: Cleo (01-04), then Ann born 2016 (01-03), then
    // Ann born 2015 (01-02). The two records of Ann born 2015 make one row.
    QTest::newRow("empty field lists everybody")
        << "" << QStringList { "Cleo|2013-07-08", "Ann|2016-05-06", "Ann|2015-03-04" };
    // The surrounding spaces are not part of the match, so both Anns are found.
    QTest::newRow("keyword") << "  Ann " << QStringList { "Ann|2016-05-06", "Ann|2015-03-04" };
    QTest::newRow("nothing matches") << "Zed" << QStringList {};
}

void TestMainDialogHistory::searchFillsTheList()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, people);
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Ann", "Female", "2015-03-04", "2024-01-02 10:00"),
           makeRecord("Ann", "Female", "2016-05-06", "2024-01-03 10:00"),
           makeRecord("Cleo", "Female", "2013-07-08", "2024-01-04 10:00") });
    openHistoryPage();
    // Everything checked beforehand: a search result always starts unchecked.
    QTest::mouseClick(ui->buttonSelectAll, Qt::LeftButton);
    QVERIFY(MainDialogTestAccess::historyAllSelected(w));

    // The caption is saved so it can be compared after the search ends, in whatever language the
    // page is shown.
    const QString caption = ui->buttonSearch->text();
    LogCapture log;
    ui->editSearch->setText(keyword);
    QTest::mouseClick(ui->buttonSearch, Qt::LeftButton);
    // Right after the click the search is still running in the background: the button is disabled
    // and shows the busy caption.
    QVERIFY(!ui->buttonSearch->isEnabled());
    QCOMPARE(ui->buttonSearch->text(), QString("Searching..."));
    QVERIFY(waitUntil([this] { return ui->buttonSearch->isEnabled(); }));

    QCOMPARE(ui->buttonSearch->text(), caption);
    QCOMPARE(rowNames(w), people);
    QVERIFY(checkedRowsOf(w).isEmpty());
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
    QVERIFY(log.contains(QString("[History] Search found %1 unique users").arg(people.size())));
    // The "no results" info line is expected only for the row that finds nobody.
    QCOMPARE(log.contains(QtInfoMsg, "[History] Search returned no results for: \"Zed\""), keyword == "Zed");
}

void TestMainDialogHistory::checkMarksAndSelectAll()
{
    openHistoryPage();
    // An empty list: the select-all state never turns on from a tap.
    clickCell(0, 0);
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));

    // Seeded after the page was opened, so the rows only appear after the empty search.
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    search("");
    QCOMPARE(MainDialogTestAccess::historyModel(w)->rowCount(), 2);

    // Tapping check marks toggles them: {0} is not all, {0,1} is all, and untapping row 0 leaves
    // {1}, which is not all again.
    clickCell(0, 0);
    QCOMPARE(checkedRowsOf(w), QList<int> { 0 });
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
    clickCell(1, 0);
    QCOMPARE(checkedRowsOf(w), (QList<int> { 0, 1 }));
    QVERIFY(MainDialogTestAccess::historyAllSelected(w));
    clickCell(0, 0);
    QCOMPARE(checkedRowsOf(w), QList<int> { 1 });
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));

    // The caption beside the icon does the same as the icon.
    QTest::mouseClick(ui->buttonSelectAll2, Qt::LeftButton);
    QCOMPARE(checkedRowsOf(w), (QList<int> { 0, 1 }));
    QVERIFY(MainDialogTestAccess::historyAllSelected(w));
    QTest::mouseClick(ui->buttonSelectAll, Qt::LeftButton);
    QVERIFY(checkedRowsOf(w).isEmpty());
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
}

void TestMainDialogHistory::reloadRestoresChecksByPerson()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00"),
           makeRecord("Cleo", "Female", "2013-07-08", "2024-01-03 10:00") });
    openHistoryPage();
    QCOMPARE(rowNames(w).size(), 3);
    // Ann and Cleo are checked by their positions in the three-row list.
    checkRows({ rowOf(w, "Ann", "2015-03-04"), rowOf(w, "Cleo", "2013-07-08") });

    // A newer person moves every row down: the checks follow the people, not the rows.
    QVERIFY(store()->saveRecord(makeRecord("Dan", "Male", "2012-01-01", "2024-02-01 10:00")));
    LogCapture log;
    // Entering the page again reloads the list with Dan first.
    openHistoryPage();

    QCOMPARE(rowNames(w).size(), 4);
    // The new order is Dan, Cleo, Bob, Ann, so the checks move to rows 1 and 3. checkedRows lists
    // them in ascending order, Cleo before Ann.
    QCOMPARE(checkedRowsOf(w),
             (QList<int> { rowOf(w, "Cleo", "2013-07-08"), rowOf(w, "Ann", "2015-03-04") }));
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
    QVERIFY(log.contains("[History] Loaded 4 unique users (restored 2 selections)"));

    // All checked before the reload: select-all comes back on.
    QTest::mouseClick(ui->buttonSelectAll, Qt::LeftButton);
    // A reload that keeps the checks, with all 4 rows checked, turns select-all back on.
    MainDialogTestAccess::reloadHistoryKeepingChecks(w);
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(w); }));
    QCOMPARE(checkedRowsOf(w).size(), 4);
    QVERIFY(MainDialogTestAccess::historyAllSelected(w));
}

void TestMainDialogHistory::returnToAnUnchangedHistoryKeepsTheList()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Ann", "2015-03-04") });
    // Leaving the page is what makes the next openHistoryPage enter it again.
    MainDialogTestAccess::navigator(w)->goBack();

    // Nothing changed meanwhile: the page keeps its list, model and checks (a list of people made
    // anew on every return, and the view laid out anew, made the program grow with each return).
    HistoryTableModel *model = MainDialogTestAccess::historyModel(w);
    // Kept to show afterwards that the model still holds the same rows, compared with isSameAs.
    const HistoryRows before = model->rows();
    // Counts model resets. Entering an unchanged history must cause none, and a changed one
    // exactly one.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    LogCapture log;
    openHistoryPage();
    QVERIFY(log.contains("[History] Loaded 2 unique users (list unchanged)"));
    QCOMPARE(resets.count(), 0);
    QVERIFY(model->rows().isSameAs(before));
    QCOMPARE(checkedRowsOf(w), QList<int> { rowOf(w, "Ann", "2015-03-04") });

    // A record saved meanwhile: the list is made again.
    QVERIFY(store()->saveRecord(makeRecord("Cleo", "Female", "2013-07-08", "2024-01-03 10:00")));
    openHistoryPage();
    // The new record causes one reset, and Ann's check survives it by person.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(rowNames(w).size(), 3);
    QCOMPARE(checkedRowsOf(w), QList<int> { rowOf(w, "Ann", "2015-03-04") });
}

void TestMainDialogHistory::enteringThePageNeverWaitsForTheStore()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Bob", "2014-02-03") });
    // Saved before entering the page, so entering it has a changed history to reload.
    QVERIFY(store()->saveRecord(makeRecord("Cleo", "Female", "2013-07-08", "2024-01-03 10:00")));

    // The store is busy for as long as the holder lives, so the reload cannot read it yet.
    StoreLockHolder holder;
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::History));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    // Back on the GUI thread while the store is still locked: the page is shown as it was.
    QVERIFY(holder.holds());
    QVERIFY(MainDialogTestAccess::historyListLoading(w));
    QCOMPARE(rowNames(w).size(), 2);
    // A tap made while the list loads counts too.
    clickCell(rowOf(w, "Ann", "2015-03-04"), 0);
    holder.release();

    // Once the store is free the reload delivers Cleo as the newest person.
    QVERIFY(waitUntil([this] { return rowNames(w).size() == 3; }));
    QCOMPARE(rowNames(w), (QStringList { "Cleo|2013-07-08", "Bob|2014-02-03", "Ann|2015-03-04" }));
    // In the order Cleo, Bob, Ann, Bob's earlier check is row 1 and Ann's tap made during loading
    // is row 2. Both survive.
    QCOMPARE(checkedRowsOf(w), (QList<int> { 1, 2 }));
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
}

void TestMainDialogHistory::overlappingSearchesRestoreTheCaption()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    {
        StoreLockHolder holder;
        ui->editSearch->setText("Ann");
        // Starts the search directly. The first search cannot finish while the holder keeps the
        // store busy.
        MainDialogTestAccess::historySearch(w);
        QCOMPARE(ui->buttonSearch->text(), QString("Searching..."));
        // A second search (the refresh after a delete) starts while the first still waits.
        ui->editSearch->setText("Bob");
        MainDialogTestAccess::historySearch(w);
        // The button stays disabled while either search is pending.
        QVERIFY(!ui->buttonSearch->isEnabled());
    }
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(w); }));
    QVERIFY(ui->buttonSearch->isEnabled());
    QCOMPARE(ui->buttonSearch->text(), QString("Search"));
    // The newest search is the one shown.
    QCOMPARE(rowNames(w), QStringList { "Bob|2014-02-03" });
}

void TestMainDialogHistory::deleteRemovesEveryRecordOfTheCheckedPeople()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Ann", "Female", "2015-03-04", "2024-01-02 10:00"),
           makeRecord("Ann", "Female", "2015-03-04", "2024-01-03 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-04 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-05 10:00"),
           makeRecord("Ann", "Female", "2016-05-06", "2024-01-06 10:00"),
           makeRecord("Cleo", "Female", "2013-07-08", "2024-01-07 10:00") });
    openHistoryPage();
    // Ann born 2015 has 3 records and Bob has 2, so 5 records go.
    checkRows({ rowOf(w, "Ann", "2015-03-04"), rowOf(w, "Bob", "2014-02-03") });
    // Only typed into the field, not searched. The refresh after the delete is expected to use it.
    ui->editSearch->setText("Ann");

    LogCapture log;
    QVERIFY(pressDeleteAndConfirm());
    // The delete button is disabled while the task runs.
    QVERIFY(!ui->buttonHistoryDelete->isEnabled());
    // Created after the confirmation so that it answers the result box and not the question.
    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    QCOMPARE(result.text, QString("Success / Deleted 5 record(s) successfully"));
    QVERIFY(
        waitUntil([this] { return ui->buttonSearch->isEnabled() && ui->buttonHistoryDelete->isEnabled(); }));

    // Seven lines minus five deleted leaves the other Ann and Cleo.
    QCOMPARE(fileLines().size(), 2);
    QCOMPARE(recordsOf("Ann", "2016-05-06"), 1);
    QCOMPARE(recordsOf("Cleo", "2013-07-08"), 1);
    // Searched again with the keyword the field holds now.
    QCOMPARE(rowNames(w), QStringList { "Ann|2016-05-06" });
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
    QVERIFY(log.contains("[History] Starting background delete operation for 2 users"));
    QVERIFY(log.contains("[History] Delete operation completed: true , deleted 5 records"));
}

void TestMainDialogHistory::deleteKeepsLinesThatGiveNoRecord()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-04 10:00") });
    // A line torn by a power cut and one from another version, written behind the store.
    const QByteArray torn = "Cleo,Female,2013-07-08|2024-01-07 10:00,+0.2";
    // Neither line reads as a record. The torn one gets no trailing newline, being the file's last
    // line.
    const QByteArray other = "v2;Dan;Male;2012-01-01;2024-01-08 10:00";
    {
        QFile file(store()->dataFile());
        QVERIFY(file.open(QIODevice::Append));
        // Appended after the store's own lines, so the page sees two records and two unreadable
        // lines.
        file.write(other + '\n' + torn);
    }
    openHistoryPage();
    // Only the two readable records are listed, Bob first as the newer.
    QCOMPARE(rowNames(w), (QStringList { "Bob|2014-02-03", "Ann|2015-03-04" }));
    checkRows({ rowOf(w, "Bob", "2014-02-03") });
    QVERIFY(pressDeleteAndConfirm());
    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    QCOMPARE(result.text, QString("Success / Deleted 1 record(s) successfully"));
    // After Bob goes, Ann's line and both unreadable lines remain, in their old order.
    QCOMPARE(fileLines(),
             (QStringList { makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00").toLine(),
                            QString::fromUtf8(other), QString::fromUtf8(torn) }));
}

void TestMainDialogHistory::deleteNeedsACheckAndAConfirmation_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box");
    // With nothing checked only an information box appears, answered with its middle button.
    QTest::newRow("nothing checked") << false << "buttonMiddle1"
                                     << "No Record Selected";
    // With one row checked the question names 1 user, and buttonRight1 answers No.
    QTest::newRow("answered No") << true << "buttonRight1"
                                 << "Delete Records / Delete 1 user(s) and all records?";
}

void TestMainDialogHistory::deleteNeedsACheckAndAConfirmation()
{
    QFETCH(bool, check);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    // Row 1 is the only row checked in the "answered No" case.
    if (check)
        checkRows({ 1 });
    const QStringList before = fileLines();

    BoxReader reader(answer);
    QTest::mouseClick(ui->buttonHistoryDelete, Qt::LeftButton);
    QVERIFY(reader.answered());
    QCOMPARE(reader.text, box);

    // Whatever the box was, the page is unchanged: delete enabled, checks and rows as they were.
    QVERIFY(ui->buttonHistoryDelete->isEnabled());
    QCOMPARE(checkedRowsOf(w), check ? QList<int> { 1 } : QList<int> {});
    QCOMPARE(rowNames(w).size(), 2);
    // Had a delete task been started, it would be done once the pool is idle.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCOMPARE(fileLines(), before);
}

void TestMainDialogHistory::deleteOfPeopleAlreadyGone()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Ann", "2015-03-04") });
    // Ann's records go behind the page's back while she is still listed and checked.
    store()->deleteRecordsMatching([](const TestRecord &r) { return r.userName == "Ann"; });
    const QStringList before = fileLines();

    QVERIFY(pressDeleteAndConfirm());
    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    // The task finds nobody left to delete, which it reports as failure, as
    // deleteTaskWithNobodyLeft shows.
    QCOMPARE(result.text, QString("Error / Failed to delete records"));
    QVERIFY(ui->buttonHistoryDelete->isEnabled());
    // The list is read again: the person who has gone leaves it, and with her her check.
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(w); }));
    QCOMPARE(rowNames(w), QStringList { "Bob|2014-02-03" });
    QVERIFY(checkedRowsOf(w).isEmpty());
    QCOMPARE(fileLines(), before);
}

void TestMainDialogHistory::deleteSkipsTheRefreshWhenThePageChanged()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Ann", "2015-03-04") });

    LogCapture log;
    QVERIFY(pressDeleteAndConfirm());
    // The operator leaves the page before the task is done.
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::Setup);
    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    QCOMPARE(result.text, QString("Success / Deleted 1 record(s) successfully"));
    QVERIFY(log.contains("[History] Page changed, skipping list refresh"));
    // The page was not refreshed, so Ann's row is still listed even though her record is gone.
    QCOMPARE(rowNames(w).size(), 2);
    // The delete button is enabled again even though the refresh was skipped.
    QVERIFY(ui->buttonHistoryDelete->isEnabled());
}

void TestMainDialogHistory::deleteTakesThePeopleCheckedWhenAsked()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00"),
           makeRecord("Cleo", "Female", "2013-07-08", "2024-01-03 10:00") });
    openHistoryPage();
    // Another screening is saved; entering the page again reloads the list while the old one stays
    // on screen and takes presses.
    QVERIFY(store()->saveRecord(makeRecord("Dan", "Male", "2012-01-01", "2024-02-01 10:00")));
    // Held through a pointer so the confirmation callback can let it go while the question is up.
    auto holder = std::make_unique<StoreLockHolder>();
    QVERIFY(MainDialogTestAccess::preparePage(w, PageID::History));
    MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    QVERIFY(MainDialogTestAccess::historyListLoading(w));
    QCOMPARE(rowNames(w), (QStringList { "Cleo|2013-07-08", "Bob|2014-02-03", "Ann|2015-03-04" }));
    // Row 1 of the old list is Bob.
    clickCell(1, 0);

    // The new list arrives while the question is up: Bob keeps his check on another row.
    QStringList listWhenAnswered;
    ModalAnswerer confirm([&](QWidget *dialog) {
        // Releasing the store lets the reload land while the question is still open. Up to
        // waitUntil's default wait is given for the four rows.
        holder->release();
        if (waitUntil([this] { return rowNames(w).size() == 4; }))
            listWhenAnswered = rowNames(w);
        QTest::mouseClick(dialog->findChild<QPushButton *>("buttonLeft1"), Qt::LeftButton);
    });
    QTest::mouseClick(ui->buttonHistoryDelete, Qt::LeftButton);
    QVERIFY(confirm.answered());
    QCOMPARE(listWhenAnswered,
             (QStringList { "Dan|2012-01-01", "Cleo|2013-07-08", "Bob|2014-02-03", "Ann|2015-03-04" }));
    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    QCOMPARE(result.text, QString("Success / Deleted 1 record(s) successfully"));

    // Only Bob's record goes. Cleo, now on row 1, is kept, so the delete follows the checked
    // person rather than the checked row.
    QCOMPARE(recordsOf("Bob", "2014-02-03"), 0);
    QCOMPARE(recordsOf("Cleo", "2013-07-08"), 1);
    QCOMPARE(recordsOf("Dan", "2012-01-01"), 1);
    QCOMPARE(recordsOf("Ann", "2015-03-04"), 1);
}

void TestMainDialogHistory::deleteOutcomeReloadsTheList_data()
{
    QTest::addColumn<QString>("shown"); // the search the list shows; empty: the page as entered
    // People are listed by name alone. The test maps each name to its birth date.
    QTest::addColumn<QStringList>("checked"); // at the press
    QTest::addColumn<QStringList>("removed"); // by another writer while the question is up
    QTest::addColumn<bool>("unwritable"); // the history cannot be rewritten once they are gone
    QTest::addColumn<QString>("answer"); // to the question
    QTest::addColumn<QString>("outcome"); // the box that follows, if any
    QTest::addColumn<QStringList>("listed"); // afterwards
    QTest::addColumn<QStringList>("stillChecked");
    QTest::addColumn<QString>("nextPress"); // what a press of delete then asks

    // Ann is gone before the task runs, so it finds nobody and fails. The list reloads without
    // her, so the next press finds nothing checked.
    QTest::newRow("the checked person was already removed")
        << "" << QStringList { "Ann" } << QStringList { "Ann" } << false << "buttonLeft1"
        << "Error / Failed to delete records" << QStringList { "Cleo", "Bob" } << QStringList {}
        << "No Record Selected";
    // Of Ann and Bob only Bob's one record is left to delete. After the reload Cleo alone remains
    // and nobody is checked.
    QTest::newRow("one of the checked people was already removed")
        << "" << QStringList { "Ann", "Bob" } << QStringList { "Ann" } << false << "buttonLeft1"
        << "Success / Deleted 1 record(s) successfully" << QStringList { "Cleo" } << QStringList {}
        << "No Record Selected";
    // The other writer removes Bob, and the blocked temporary file makes the rewrite fail. Ann is
    // kept and still checked, so the next press asks about 1 user.
    QTest::newRow("the rewrite failed")
        << "" << QStringList { "Ann" } << QStringList { "Bob" } << true << "buttonLeft1"
        << "Error / Failed to delete records" << QStringList { "Cleo", "Ann" } << QStringList { "Ann" }
        << "Delete Records / Delete 1 user(s) and all records?";
    // The list stays the search's ("o": Bob and Cleo), not everybody.
    QTest::newRow("the rewrite failed on a search's list")
        << "o" << QStringList { "Bob" } << QStringList { "Cleo" } << true << "buttonLeft1"
        << "Error / Failed to delete records" << QStringList { "Bob" } << QStringList { "Bob" }
        << "Delete Records / Delete 1 user(s) and all records?";
    // Answering No deletes nothing, but Ann has left through the other writer. The list reloads
    // without her, so only Bob stays checked.
    QTest::newRow("answered No") << "" << QStringList { "Ann", "Bob" } << QStringList { "Ann" } << false
                                 << "buttonRight1" << QString() << QStringList { "Cleo", "Bob" }
                                 << QStringList { "Bob" }
                                 << "Delete Records / Delete 1 user(s) and all records?";
}

void TestMainDialogHistory::deleteOutcomeReloadsTheList()
{
    // However a delete ends, nobody who has left the history stays on the list, and the next
    // delete counts only the people still there.
    QFETCH(QString, shown);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, removed);
    QFETCH(bool, unwritable);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, stillChecked);
    QFETCH(QString, nextPress);
    // Maps each name to its birth date, which turns a name into the row key.
    const QHash<QString, QString> birth { { "Ann", "2015-03-04" },
                                          { "Bob", "2014-02-03" },
                                          { "Cleo", "2013-07-08" } };
    // Ann has two records, so a successful delete of Ann alone would report 2.
    seed({ makeRecord("Ann", "Female", birth["Ann"], "2024-01-01 10:00"),
           makeRecord("Ann", "Female", birth["Ann"], "2024-01-02 10:00"),
           makeRecord("Bob", "Male", birth["Bob"], "2024-01-03 10:00"),
           makeRecord("Cleo", "Female", birth["Cleo"], "2024-01-04 10:00") });
    openHistoryPage();
    if (!shown.isEmpty())
        search(shown);
    // Tapped through the check column, as an operator would.
    for (const QString &name : checked)
        clickCell(rowOf(w, name, birth[name]), 0);
    // The path where the rewrite is expected to put its new file. Putting a directory there makes
    // the rewrite fail.
    const QString tmp = store()->dataFile() + ".tmp";
    // Removes that directory however the test ends. On a path that does not exist this does
    // nothing.
    const auto clearObstacle = qScopeGuard([&] { QDir(tmp).removeRecursively(); });

    bool asked = false;
    bool removedMeanwhile = false;
    ModalAnswerer question([&](QWidget *dialog) {
        asked = true;
        // Another writer of the history file (another program) removes people meanwhile.
        HistoryManager other(store()->dataFile());
        // Only the ok flag of the result is kept. The test requires the removal to succeed.
        removedMeanwhile
            = other.deleteRecordsMatching([&](const TestRecord &r) { return removed.contains(r.userName); })
                  .ok;
        if (unwritable)
            QDir().mkpath(tmp + "/x"); // the new file cannot be made
        QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
    });
    QTest::mouseClick(ui->buttonHistoryDelete, Qt::LeftButton);
    QVERIFY(asked);
    QVERIFY(removedMeanwhile);
    // The directory must still exist exactly when it was made, so the delete did not clear it
    // away.
    QCOMPARE(QFileInfo(tmp).isDir(), unwritable);
    // Answering No shows no result box, and its empty outcome skips the wait.
    if (!outcome.isEmpty()) {
        BoxReader told;
        QVERIFY(waitUntil([&] { return told.answered(); }));
        QCOMPARE(told.text, outcome);
    }
    // Both conditions are needed: the button comes back when the task ends, and the reload may
    // finish later.
    QVERIFY(waitUntil([this] {
        return ui->buttonHistoryDelete->isEnabled() && !MainDialogTestAccess::historyListLoading(w);
    }));

    QStringList people;
    for (const QString &name : listed)
        people << name + "|" + birth[name];
    QCOMPARE(rowNames(w), people);
    QStringList marks;
    // Turns each checked row back into a name by taking the part before '|'.
    for (int row : checkedRowsOf(w))
        marks << rowNames(w).at(row).section('|', 0, 0);
    QCOMPARE(marks, stillChecked);

    QString nextBox;
    ModalAnswerer next([&](QWidget *dialog) {
        nextBox = boxText(dialog);
        // Rejecting closes the box without choosing anything, so a confirmation asked here deletes
        // nothing.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    QTest::mouseClick(ui->buttonHistoryDelete, Qt::LeftButton);
    QVERIFY(next.answered());
    QCOMPARE(nextBox, nextPress);
}

void TestMainDialogHistory::recordSavedBeforeTheTaskRunsSurvives()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00"),
           makeRecord("Cleo", "Female", "2013-07-08", "2024-01-03 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Bob", "2014-02-03") });

    // Hold the pool's one thread so that the confirmed task waits in its queue. The holder lets go
    // and the pool gets its threads back however the test ends.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, one blocker task is enough to keep every later task queued.
    pool->setMaxThreadCount(1);
    // Shared with the blocker so its semaphore outlives this function even if the test returns
    // early.
    auto hold = std::make_shared<QSemaphore>();
    QSemaphore holding;
    QtConcurrent::run(pool, [hold, &holding] {
        holding.release();
        hold->tryAcquire(1, 30000);
    });
    // Waits until the blocker is running and really holds the one thread.
    holding.acquire();
    // Releases the blocker and restores the thread count on every exit, so later tests get a full
    // pool.
    const auto restore = qScopeGuard([&] {
        hold->release();
        pool->setMaxThreadCount(threads);
    });

    QVERIFY(pressDeleteAndConfirm());
    QCOMPARE(fileLines().size(), 3); // the task cannot have run: the one thread is held
    // Another thread saves a newer record, which sorts first and moves every position by one.
    std::thread saver(
        [] { store()->saveRecord(makeRecord("Dan", "Male", "2012-01-01", "2024-02-01 10:00")); });
    saver.join();
    QCOMPARE(fileLines().size(), 4);
    // Lets the blocker finish so the queued delete can run.
    hold->release();

    BoxReader result;
    QVERIFY(waitUntil([&] { return result.answered(); }));
    QCOMPARE(result.text, QString("Success / Deleted 1 record(s) successfully"));
    // Only Bob goes and Dan survives, so the people to delete were matched when the task ran, not
    // by positions taken at the press.
    QCOMPARE(recordsOf("Bob", "2014-02-03"), 0);
    QCOMPARE(recordsOf("Dan", "2012-01-01"), 1);
    QCOMPARE(recordsOf("Ann", "2015-03-04"), 1);
    QCOMPARE(recordsOf("Cleo", "2013-07-08"), 1);
}

void TestMainDialogHistory::recordsSavedWhileTheTaskRunsSurvive()
{
    QList<TestRecord> records;
    // Odd i gives Ann's 100 records and even i gives 100 different children. For example, i = 13
    // is dated 2023-02-14, since month = 1 + 13 % 12 and day = 1 + 13 % 28.
    for (int i = 0; i < 200; ++i) {
        const QString person = i % 2 ? "Ann" : QString("Kid %1").arg(i);
        records << makeRecord(person, "Female", "2015-03-04",
                              QString("2023-%1-%2 10:00")
                                  .arg(1 + i % 12, 2, 10, QChar('0'))
                                  .arg(1 + i % 28, 2, 10, QChar('0')));
    }
    seed(records);
    openHistoryPage();
    checkRows({ rowOf(w, "Ann", "2015-03-04") });

    // Newer records of other people arrive all the time while the delete runs; each one sorts
    // first and moves every position of the history by one.
    std::atomic<bool> stop { false };
    std::atomic<int> saved { 0 };
    std::thread saver;
    // Stops and joins the saver on every exit, so no thread keeps writing into the next test.
    const auto joinSaver = qScopeGuard([&] {
        stop = true;
        if (saver.joinable())
            saver.join();
    });
    saver = std::thread([&] {
        for (int i = 0; !stop && i < 20000; ++i) {
            // Minutes come from i: i = 75 gives 01:15. The times wrap after 1440 saves, but each
            // save has its own name.
            const QString time = QString("2025-01-01 %1:%2")
                                     .arg(i / 60 % 24, 2, 10, QChar('0'))
                                     .arg(i % 60, 2, 10, QChar('0'));
            // A save counts only when it reports success, so saved is the number of records that
            // must survive.
            if (store()->saveRecord(makeRecord(QString("New %1").arg(i), "Male", "2011-01-01", time)))
                ++saved;
        }
    });
    // Waiting for more than 20 saves makes sure the saver is busy before the delete starts.
    QVERIFY(waitUntil([&] { return saved > 20; }));
    QVERIFY(pressDeleteAndConfirm());
    BoxReader result;
    // Given up to 20000 ms, since the saver keeps the store busy the whole time.
    const bool answered = waitUntil([&] { return result.answered(); }, 20000);
    stop = true;
    // Stopping and joining first makes saved final before the counts are compared.
    saver.join();
    QVERIFY(answered);
    QCOMPARE(result.text, QString("Success / Deleted 100 record(s) successfully"));

    QCOMPARE(recordsOf("Ann", "2015-03-04"), 0);
    const QList<TestRecord> left = store()->allRecords();
    // The 100 children plus every record saved during the run remain. Nothing written meanwhile is
    // lost.
    QCOMPARE(left.size(), 100 + saved.load());
    int kids = 0;
    for (const TestRecord &r : left)
        kids += r.userName.startsWith("Kid ");
    QCOMPARE(kids, 100);
}

void TestMainDialogHistory::quickTestFillsTheInfoInputPage_data()
{
    QTest::addColumn<QString>("gender");
    QTest::addColumn<bool>("male");
    QTest::addColumn<bool>("warned");
    QTest::newRow("Male") << "Male" << true << false;
    QTest::newRow("Female") << "Female" << false << false;
    // A lower-case gender is still read as male, but it is logged as a warning.
    QTest::newRow("lower-case male") << "male" << true << true;
}

void TestMainDialogHistory::quickTestFillsTheInfoInputPage()
{
    QFETCH(QString, gender);
    QFETCH(bool, male);
    QFETCH(bool, warned);
    seed({ makeRecord("Eve", gender, "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    // Presses the opposite gender first, so the quick test has to change it.
    if (!male)
        QTest::mouseClick(ui->buttonMale, Qt::LeftButton);
    else
        QTest::mouseClick(ui->buttonFemale, Qt::LeftButton);
    checkRows({ rowOf(w, "Eve", "2015-03-04") });

    LogCapture log;
    // With exactly one person checked, the quick-test button fills the info page from that
    // person's record.
    QTest::mouseClick(ui->buttonHistoryPhoto, Qt::LeftButton);
    QCOMPARE(ui->editName->text(), QString("Eve"));
    QCOMPARE(ui->editDate->text(), QString("2015-03-04"));
    QCOMPARE(MainDialogTestAccess::isMale(w), male);
    // The warning is expected only for the lower-case row.
    QCOMPARE(log.contains(QtWarningMsg, "[History] Invalid gender value: \"male\" , defaulting to Male"),
             warned);
}

void TestMainDialogHistory::quickTestNeedsExactlyOneCheck()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    // Kept to show that a refused quick test leaves the name field untouched.
    const QString name = ui->editName->text();

    BoxReader none;
    QTest::mouseClick(ui->buttonHistoryPhoto, Qt::LeftButton);
    QVERIFY(none.answered());
    QCOMPARE(none.text, QString("No Record Selected"));

    // Two checks are refused with their own box, and nothing is filled in.
    checkRows({ 0, 1 });
    BoxReader two;
    QTest::mouseClick(ui->buttonHistoryPhoto, Qt::LeftButton);
    QVERIFY(two.answered());
    QCOMPARE(two.text, QString("Please select ONE record"));
    QCOMPARE(ui->editName->text(), name);
}

// ---- the user-detail page -----------------------------------------------------------------------

void TestMainDialogHistory::userDetailShowsEveryScreeningOfThePerson()
{
    // The newest of Ann's three screenings, with a judgement that the detail table must show.
    TestRecord refer = makeRecord("Ann", "Female", "2015-03-04", "2024-03-01 09:30");
    refer.judgement = "Refer";
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"), refer,
           makeRecord("Ann", "Female", "2015-03-04", "2024-02-01 11:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Bob", "2014-02-03") });
    const QStringList listed = rowNames(w);

    LogCapture log;
    // Column 1 is not the check column, so the tap opens Ann's detail page, loaded in the
    // background.
    clickCell(rowOf(w, "Ann", "2015-03-04"), 1);
    // One load at a time: the list takes no taps until this one has finished.
    QVERIFY(!ui->tableViewSearchResult->isEnabled());
    QVERIFY(waitUntil(
        [this] { return MainDialogTestAccess::navigator(w)->currentPage() == PageID::UserDetail; }));
    QVERIFY(ui->tableViewSearchResult->isEnabled());

    UserDetailTableModel *detail = MainDialogTestAccess::userDetailModel(w);
    // Ann's three screenings, newest first. Column 8 holds the judgement.
    QCOMPARE(detail->rowCount(), 3);
    QCOMPARE(detail->data(detail->index(0, 0)).toString(), QString("2024-03-01 09:30"));
    QCOMPARE(detail->data(detail->index(2, 0)).toString(), QString("2024-01-01 10:00"));
    QCOMPARE(detail->data(detail->index(0, 8)).toString(), QString("Refer"));
    QCOMPARE(ui->labelUserDetailName->text(), QString("Ann (Female, 2015-03-04)"));
    QVERIFY(log.contains("[History] Navigated to user detail for \"Ann\" with 3 records"));

    // Back on the history page as it was left: no reload, the check marks stay.
    QVERIFY(store()->saveRecord(makeRecord("Dan", "Male", "2012-01-01", "2024-04-01 10:00")));
    QTest::mouseClick(ui->buttonUserDetailReturn, Qt::LeftButton);
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::History);
    QCOMPARE(rowNames(w), listed);
    QCOMPARE(checkedRowsOf(w), QList<int> { rowOf(w, "Bob", "2014-02-03") });
}

void TestMainDialogHistory::userDetailHeadingShowsMarkupAsTyped()
{
    // A name containing HTML tags, which must come through unchanged.
    const QString name = "<b>Ann</b><img src=\"/etc/x.png\">";
    seed({ makeRecord(name, "Female", "2015-03-04", "2024-01-01 10:00") });
    openHistoryPage();

    clickCell(0, 1);
    QVERIFY(waitUntil(
        [this] { return MainDialogTestAccess::navigator(w)->currentPage() == PageID::UserDetail; }));
    QCOMPARE(ui->labelUserDetailName->text(), name + " (Female, 2015-03-04)");
    // Shown as the characters typed, not rendered as rich text.
    QCOMPARE(ui->labelUserDetailName->textFormat(), Qt::PlainText);
}

void TestMainDialogHistory::userDetailHeadingShowsTheWholePerson_data()
{
    QTest::addColumn<QString>("language"); // the button of the language the page is shown in
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("whole"); // the heading as a whole
    // True only where even the smallest font cannot hold the heading.
    QTest::addColumn<bool>("cut"); // too long for the page at the smallest size
    // The gender is shown in the language of the page, as the Chinese and Spanish rows show.
    QTest::newRow("11 characters") << "buttonSelectEnglish"
                                   << "Nalk Result"
                                   << "Male"
                                   << "Nalk Result (Male, 2019-04-02)" << false;
    QTest::newRow("Chinese") << "buttonSelectChinese" << QString::fromUtf8("María Fernández-López")
                             << "Female" << QString::fromUtf8("María Fernández-López (女, 2019-04-02)")
                             << false;
    QTest::newRow("Spanish") << "buttonSelectSpanish" << QString::fromUtf8("María Fernández-López de la Vega")
                             << "Female"
                             << QString::fromUtf8("María Fernández-López de la Vega (Femenino, 2019-04-02)")
                             << false;
    // Six copies of the 23-character part, joined by single spaces: 6 × 23 − 1 = 137 characters.
    const QString longest = QString("Bartholomew-Maximilian ").repeated(6).trimmed();
    QTest::newRow("longer than the page")
        << "buttonSelectEnglish" << longest << "Male" << longest + " (Male, 2019-04-02)" << true;
}

void TestMainDialogHistory::userDetailHeadingShowsTheWholePerson()
{
    // The heading shows the person from the start of the name: whole, in a smaller font where it
    // needs one, and past the smallest cut with "…" at its end; the gender as the list gives it.
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QString, gender);
    QFETCH(QString, whole);
    QFETCH(bool, cut);
    // Switches back to English however the test ends, so later tests see English text.
    const auto english = qScopeGuard([this] { switchLanguage("buttonSelectEnglish"); });
    switchLanguage(qPrintable(language));
    seed({ makeRecord(name, gender, "2019-04-02", "2024-01-01 10:00") });
    openHistoryPage();
    clickCell(0, 1);
    QVERIFY(waitUntil(
        [this] { return MainDialogTestAccess::navigator(w)->currentPage() == PageID::UserDetail; }));

    QLabel *heading = ui->labelUserDetailName;
    const QString shown = heading->text();
    // The textfit check must come back empty. Otherwise its text is printed with the failure.
    QVERIFY2(textCut(heading).isEmpty(), qPrintable(textCut(heading)));
    if (cut) {
        // A cut heading ends with the ellipsis, and everything before it is the start of the whole
        // heading.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)), qPrintable(shown));
        // At least the first 20 characters of the name survive the cut.
        QVERIFY(shown.startsWith(name.left(20)));
    } else {
        QCOMPARE(shown, whole);
    }
}

void TestMainDialogHistory::userDetailOfAPersonDeletedMeanwhile()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00"),
           makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") });
    openHistoryPage();
    checkRows({ rowOf(w, "Bob", "2014-02-03") });
    // Ann leaves the store while her row is still on the list.
    store()->deleteRecordsMatching([](const TestRecord &r) { return r.userName == "Ann"; });

    LogCapture log;
    BoxReader box;
    // Column 3 also opens the detail page, so the load finds no records for Ann.
    clickCell(rowOf(w, "Ann", "2015-03-04"), 3);
    QVERIFY(waitUntil([&] { return box.answered(); }));
    QCOMPARE(box.text, QString("Error / No test records found for this user"));
    QVERIFY(log.contains(QtWarningMsg, "[History] No records found for user: \"Ann\""));
    // The error keeps the history page shown and the table enabled again.
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::History);
    QVERIFY(ui->tableViewSearchResult->isEnabled());
    // The person who has gone leaves the list; the checks of the others stay.
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(w); }));
    QCOMPARE(rowNames(w), QStringList { "Bob|2014-02-03" });
    // Bob moves up to row 0 after the reload and keeps his check.
    QCOMPARE(checkedRowsOf(w), QList<int> { 0 });
}

void TestMainDialogHistory::userDetailLoadedAfterLeavingStaysAway()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00") });
    openHistoryPage();
    LogCapture log;
    {
        // The store stays busy until the end of this scope, so the detail load cannot finish
        // before the page changes.
        StoreLockHolder holder;
        clickCell(0, 1);
        // The table is disabled while the load is pending.
        QVERIFY(!ui->tableViewSearchResult->isEnabled());
        // The operator leaves before the records have been read.
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::Setup);
    }
    // Once the store is free the load finishes and re-enables the table, but the detail page is
    // not opened.
    QVERIFY(waitUntil([this] { return ui->tableViewSearchResult->isEnabled(); }));
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::Setup);
    QVERIFY(log.contains("[History] Page changed, not opening user detail for \"Ann\""));
}

void TestMainDialogHistory::userDetailNotOpenedFromTheCheckColumn()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00") });
    openHistoryPage();
    clickCell(0, 0);
    // Had a load been started, it would be done once the pool is idle and its completion delivered.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Delivers the posted completions, so a finished load would already have changed the page.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(MainDialogTestAccess::navigator(w)->currentPage(), PageID::History);
    QCOMPARE(checkedRowsOf(w), QList<int> { 0 });
    QVERIFY(ui->tableViewSearchResult->isEnabled());
}

void TestMainDialogHistory::factoryResetEmptiesTheHistoryPage()
{
    seed({ makeRecord("Ann", "Female", "2015-03-04", "2024-01-01 10:00") });
    openHistoryPage();
    ui->editSearch->setText("Ann");
    // Typed text and a full selection, both of which the reset must clear.
    QTest::mouseClick(ui->buttonSelectAll, Qt::LeftButton);

    ModalAnswerer yes(ModalAnswerer::clickButton("buttonLeft1"));
    // The factory reset is confirmed with buttonLeft1.
    QTest::mouseClick(ui->buttonFactory, Qt::LeftButton);
    QVERIFY(yes.answered());

    QVERIFY(ui->editSearch->text().isEmpty());
    QCOMPARE(MainDialogTestAccess::historyModel(w)->rowCount(), 0);
    QVERIFY(!MainDialogTestAccess::historyAllSelected(w));
    // The records themselves stay.
    QCOMPARE(recordsOf("Ann", "2015-03-04"), 1);
}

// Creates the application and runs the test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
OCULANE_MAINDIALOG_TEST_MAIN(TestMainDialogHistory)
#include "tst_maindialog_history.moc"
