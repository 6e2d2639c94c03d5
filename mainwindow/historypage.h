#pragma once

#include "historyindex.h"
#include "testrecord.h"

#include <QList>
#include <QObject>
#include <functional>

class BoxQueue;
class HistoryTableModel;
class PageNavigator;
class QModelIndex;
class UserDetailTableModel;
namespace Ui {
class MainDialog;
}

// The history page (the people of the history store: search, check marks, delete, quick test)
// and the user-detail page (one person's screenings). The list, the searches, a person's records
// and the delete run on the thread pool, never on the GUI thread; only the newest list request is
// shown. MainDialog forwards the pages' buttons here. The window's part of a quick test (the
// info-input entries and the camera page) is asked for through quickTestRequested(); the batch
// mail takes the people from checkedSelection().
class HistoryPage : public QObject
{
    Q_OBJECT
    friend class MainDialogTestAccess;

public:
    // The form, the navigator and the window's boxes are not owned; all outlive the page.
    HistoryPage(Ui::MainDialog *ui, PageNavigator *navigator, BoxQueue &boxes, QObject *parent = nullptr);

    // Set up the two tables and their models; once, with the form built.
    void initHistoryTable();
    void initUserDetailTable();

    // Entering the page: the list again, loaded on the pool, with the check marks kept by person.
    void reloadKeepingChecks();
    // The search button: the people matching the search field, unchecked.
    void search();
    void toggleSelectAll();
    // A tap on the list: the check column toggles the mark, any other column opens the person.
    void recordClicked(const QModelIndex &index);
    // Deletes every record of the checked people, after a confirmation.
    void deleteChecked();
    // The quick-test button: with exactly one person checked, asks for the camera page for them.
    void quickTest();
    // Factory reset: an empty list and search field.
    void reset();
    // Some people of the list have left the history (another writer removed them): the list as it
    // shows, read again while the page is shown, the checks of those still there kept.
    void peopleLeft();

    // The people checked now, as the list shows them: taking it costs the window nothing, and
    // people() reads their rows (off the GUI thread when many may be checked).
    struct CheckedPeople
    {
        HistoryRows rows;
        QList<int> checked;
        // Empty once stopped() says so (asked at every row).
        QList<TestRecord> people(const std::function<bool()> &stopped = std::function<bool()>()) const;
    };
    CheckedPeople checkedSelection() const;
    QList<TestRecord> checkedPeople() const { return checkedSelection().people(); }

signals:
    // The quick test of a person; male is the gender to preselect.
    void quickTestRequested(const TestRecord &person, bool male);

private:
    void setUpHistoryTable();
    void setUpUserDetailTable();
    // The people of keyword (all for an empty one) on the pool, shown with the checks kept by person.
    void loadKeepingChecks(const QString &keyword);
    // The list as it shows now (all people, or a search's result), read again.
    void reloadShownList();
    void showKeepingChecks(const HistoryRows &users);
    bool historyShown() const;
    void setAllSelected(bool selected);
    void openUserDetail(int row);

    Ui::MainDialog *ui;
    PageNavigator *navigator;
    BoxQueue &boxes;
    HistoryTableModel *historyModel = nullptr;
    bool allSelected = false;
    // The list is loaded (on entry) and searched on the pool; only the newest request is shown.
    quint64 listGeneration = 0;
    // What the list shows: the people matching this keyword, all for an empty one.
    QString listKeyword;
    int listLoadsRunning = 0;
    int searchesRunning = 0;
    UserDetailTableModel *userDetailModel = nullptr;
};
