// The history page on its own: a form and a navigator are all it needs of the window.

#include "historytablemodel.h"
#include "maindialogfixture.h"
#include "modalanswerer.h"
#include "samplerecord.h"
#include "userdetailtablemodel.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestHistoryPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void drivenWithoutAWindow();

private:
    std::unique_ptr<QDialog> host;
    std::unique_ptr<Ui::MainDialog> ui;
    std::unique_ptr<PageNavigator> navigator;
    std::unique_ptr<BoxQueue> boxes;
    std::unique_ptr<HistoryPage> page;
};

void TestHistoryPage::init()
{
    HistoryManager *store = HistoryManager::instance();
    QVERIFY(store->clearAll());
    host = std::make_unique<QDialog>();
    ui = std::make_unique<Ui::MainDialog>();
    ui->setupUi(host.get());
    navigator = std::make_unique<PageNavigator>(ui.get());
    boxes = std::make_unique<BoxQueue>(host.get());
    page = std::make_unique<HistoryPage>(ui.get(), navigator.get(), *boxes);
    page->initHistoryTable();
    page->initUserDetailTable();
}

void TestHistoryPage::cleanup()
{
    // The page holds the form, the navigator and the boxes: it goes first.
    page.reset();
    boxes.reset();
    navigator.reset();
    ui.reset();
    host.reset();
}

void TestHistoryPage::drivenWithoutAWindow()
{
    HistoryManager *store = HistoryManager::instance();
    for (const TestRecord &r : { makeRecord("Eve", "Female", "2015-03-04", "2024-01-01 10:00"),
                                 makeRecord("Eve", "Female", "2015-03-04", "2024-02-01 10:00"),
                                 makeRecord("Bob", "Male", "2014-02-03", "2024-01-02 10:00") })
        QVERIFY(store->saveRecord(r));
    navigator->navigateTo(PageID::History);
    ui->editName->setText("Typed Name");

    page->reloadKeepingChecks();
    QVERIFY(waitUntil([this] { return !MainDialogTestAccess::historyListLoading(page.get()); }));
    HistoryTableModel *model = MainDialogTestAccess::historyModel(page.get());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->recordAt(0).userName, QString("Eve"));

    // A tap on the check column marks the person for the batch mail and the quick test.
    page->recordClicked(model->index(0, 0));
    const QList<TestRecord> checked = page->checkedPeople();
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first().userName + "|" + checked.first().birthDate, QString("Eve|2015-03-04"));

    // The quick test hands the person over; the info-input page is the window's to fill.
    QSignalSpy quickTest(page.get(), &HistoryPage::quickTestRequested);
    page->quickTest();
    QCOMPARE(quickTest.count(), 1);
    QCOMPARE(quickTest.at(0).at(0).value<TestRecord>().userName, QString("Eve"));
    QCOMPARE(quickTest.at(0).at(1).toBool(), false);
    QCOMPARE(ui->editName->text(), QString("Typed Name"));

    // Another column opens the person's records through the navigator.
    page->recordClicked(model->index(1, 1));
    QVERIFY(waitUntil([this] { return navigator->currentPage() == PageID::UserDetail; }));
    QCOMPARE(MainDialogTestAccess::userDetailModel(page.get())->rowCount(), 1);
    QCOMPARE(ui->labelUserDetailName->text(), QString("Bob (Male, 2014-02-03)"));
}

OCULANE_MAINDIALOG_TEST_MAIN(TestHistoryPage)
#include "tst_historypage.moc"
