// The history page (search, check marks, delete, quick test) and the user-detail page; the logic
// lives in HistoryPage.

#include "maindialog.h"

#include "historypage.h"
#include "mainwindowlog.h"
#include "pagenavigator.h"
#include "ui_maindialog.h"

#include <QDebug>

// HistoryPage shares this window's ui, navigator and outcomeBoxes; the buttons of the history and
// user-detail pages are connected only inside the whenBuilt callbacks for their page units.
void MainDialog::initHistoryPage()
{
    historyPage = new HistoryPage(ui, navigator, outcomeBoxes, this);
    historyPage->initHistoryTable();
    historyPage->initUserDetailTable();

    // A quick test requested from the history page fills the info fields and goes to the camera
    // through startQuickTest.
    connect(historyPage, &HistoryPage::quickTestRequested, this, &MainDialog::startQuickTest);
    ui->whenBuilt(Ui::MainDialog::pageHistoryUnit, this, [this] {
        connect(ui->buttonSearch, &QAbstractButton::clicked, this, &MainDialog::onHistorySearchClicked);
        connect(ui->buttonSelectAll, &QAbstractButton::clicked, this, &MainDialog::onHistorySelectAllClicked);
        connect(ui->buttonSelectAll2, &QAbstractButton::clicked, this,
                &MainDialog::onHistorySelectAllClicked);
        connect(ui->buttonHistoryDelete, &QAbstractButton::clicked, this,
                &MainDialog::onHistoryDeleteClicked);
        connect(ui->buttonHistoryPhoto, &QAbstractButton::clicked, this, &MainDialog::onHistoryPhotoClicked);
        // buttonHistoryExport (batch e-mail) is connected together with the mail service.
        connect(ui->buttonHistoryReturn, &QAbstractButton::clicked, this,
                &MainDialog::onHistoryReturnClicked);
        connect(ui->tableViewSearchResult, &QAbstractItemView::clicked, this,
                &MainDialog::onHistoryRecordClicked);
    });
    ui->whenBuilt(Ui::MainDialog::pageUserDetailUnit, this, [this] {
        connect(ui->buttonUserDetailReturn, &QAbstractButton::clicked, this,
                &MainDialog::onUserDetailReturnClicked);
    });
}

void MainDialog::reloadHistoryKeepingChecks()
{
    historyPage->reloadKeepingChecks();
}

void MainDialog::onHistorySearchClicked()
{
    historyPage->search();
}

void MainDialog::onHistorySelectAllClicked()
{
    historyPage->toggleSelectAll();
}

void MainDialog::onHistoryRecordClicked(const QModelIndex &index)
{
    historyPage->recordClicked(index);
}

void MainDialog::onHistoryDeleteClicked()
{
    historyPage->deleteChecked();
}

void MainDialog::onHistoryPhotoClicked()
{
    historyPage->quickTest();
}

// The name, date and gender are set before the page check, so they stay changed even when
// preparePage fails and no navigation happens.
void MainDialog::startQuickTest(const TestRecord &person, bool male)
{
    ui->editName->setText(person.userName);
    ui->editDate->setText(person.birthDate);
    isMale = male;
    setGenderIcons(male);

    // Straight to the camera, without the info-input page's checks.
    if (!preparePage(PageID::Camera))
        return;
    navigator->navigateTo(PageID::Camera);
    qCDebug(lcMainWindow) << "[History] Quick test: Starting camera for" << person.userName;
}

void MainDialog::onHistoryReturnClicked()
{
    // Both return buttons go back through the navigator's own history rather than to a fixed page.
    navigator->goBack();
    qCDebug(lcMainWindow) << "Returned to previous page from history";
}

void MainDialog::resetHistoryPage()
{
    historyPage->reset();
}

void MainDialog::onUserDetailReturnClicked()
{
    navigator->goBack();
    qCDebug(lcMainWindow) << "Returned to previous page from user detail";
}
