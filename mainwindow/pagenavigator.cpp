#include "pagenavigator.h"

#include "mainwindowlog.h"
#include "ui_maindialog.h"

#include <QDebug>

PageNavigator::PageNavigator(Ui::MainDialog *ui)
    : QObject(nullptr)
    , ui(ui)
{
    qRegisterMetaType<PageID>("PageID");
}

void PageNavigator::initButtonMaps()
{
    m_buttonPageMap.clear();
    m_returnButtons.clear();
    ++m_mapGeneration;
    const int generation = m_mapGeneration;
    // A button of a page not made yet joins the table when its page is made.
    const auto pageButton = [this, generation](const auto &member, PageID page) {
        whenMade(member, this, [this, generation, page](QPushButton *button) {
            if (generation != m_mapGeneration)
                return;
            m_buttonPageMap.insert(button, page);
            emit pageButtonMade(button, page);
        });
    };
    pageButton(ui->buttonSetup, PageID::Setup);
    pageButton(ui->buttonCamera, PageID::Camera);
    pageButton(ui->buttonHistory, PageID::History);
    pageButton(ui->buttonHome, PageID::InfoInput);
    pageButton(ui->buttonExtended, PageID::Extended);
    pageButton(ui->buttonCountry, PageID::Country);
    pageButton(ui->buttonCountry_2, PageID::Country);
    pageButton(ui->buttonSleepTime, PageID::SleepTime);
    pageButton(ui->buttonSleepTime_2, PageID::SleepTime);
    pageButton(ui->buttonWIFI, PageID::WiFi);
    pageButton(ui->buttonWIFI_2, PageID::WiFi);
    pageButton(ui->buttonReferral, PageID::Referral);
    pageButton(ui->buttonReferral_2, PageID::Referral);
    pageButton(ui->buttonZone, PageID::Timezone);
    pageButton(ui->buttonZone_2, PageID::Timezone);
    pageButton(ui->buttonMachineID, PageID::MachineID);
    pageButton(ui->buttonMachineID_2, PageID::MachineID);
    pageButton(ui->buttonParam, PageID::Param);
    pageButton(ui->buttonParam_2, PageID::Param);

    const auto returnButton = [this, generation](const auto &member) {
        whenMade(member, this, [this, generation](QPushButton *button) {
            if (generation != m_mapGeneration)
                return;
            m_returnButtons.append(button);
            emit returnButtonMade(button);
        });
    };
    returnButton(ui->buttonCameraReturn);
    returnButton(ui->buttonHistoryReturn);
    returnButton(ui->buttonUserDetailReturn);
    returnButton(ui->buttonSetupReturn);
    returnButton(ui->buttonCountryReturn);
    returnButton(ui->buttonSleepTimeReturn);
    returnButton(ui->buttonWIFIReturn);
    returnButton(ui->buttonReferralReturn);
    returnButton(ui->buttonTimeZoneReturn);
    returnButton(ui->buttonMachineIDReturn);
    returnButton(ui->buttonParamReturn);
    returnButton(ui->buttonExtendedReturn);
}

QWidget *PageNavigator::noMenuPage(PageID id) const
{
    switch (id) {
    case PageID::Setup:
        return ui->pageSetup;
    case PageID::History:
        return ui->pageHistory;
    case PageID::Param:
        return ui->pageParam;
    case PageID::Referral:
        return ui->pageReferral;
    case PageID::UserDetail:
        return ui->pageUserDetail;
    case PageID::Timezone:
        return ui->pageTimeZone;
    case PageID::SleepTime:
        return ui->pageSleepTime;
    case PageID::MachineID:
        return ui->pageMachineID;
    case PageID::Country:
        return ui->pageCountry;
    case PageID::Extended:
        return ui->pageExtended;
    default:
        return nullptr;
    }
}

PageID PageNavigator::currentPage() const
{
    QWidget *base = ui->stackedWidgetBase->currentWidget();
    if (base == ui->pageStart)
        return PageID::Start;
    if (base == ui->pageWIFI)
        return PageID::WiFi;
    if (base == ui->pageCamera)
        return PageID::Camera;
    if (base != ui->pageMain)
        return PageID::Start;

    QWidget *main = ui->stackedWidgetMain->currentWidget();
    if (main == ui->pageNoMenu) {
        QWidget *page = ui->stackedWidgetNoMenu->currentWidget();
        for (int id = static_cast<int>(PageID::Setup); id <= static_cast<int>(PageID::Extended); ++id) {
            if (page != nullptr && page == noMenuPage(static_cast<PageID>(id)))
                return static_cast<PageID>(id);
        }
        return PageID::Start;
    }
    if (main == ui->pageWithMenu) {
        QWidget *page = ui->stackedWidgetWithMenu->currentWidget();
        if (page == ui->pageInfoInput)
            return PageID::InfoInput;
        if (page == ui->pageResult)
            return PageID::Result;
    }
    return PageID::Start;
}

void PageNavigator::showIn(QStackedWidget *stack, QWidget *page)
{
    // A page is made before it is first shown.
    ui->buildPage(page);
    stack->setCurrentWidget(page);
}

void PageNavigator::navigateTo(PageID target)
{
    if (!m_navigatingBack) {
        const PageID current = currentPage();
        if (current != target) {
            // InfoInput is the home page: nothing lies behind it.
            if (target == PageID::InfoInput)
                m_history.clear();
            else
                m_history.append(current);
        }
    }

    switch (target) {
    case PageID::Start:
        showIn(ui->stackedWidgetBase, ui->pageStart);
        break;
    case PageID::Setup:
    case PageID::History:
    case PageID::Param:
    case PageID::Referral:
    case PageID::UserDetail:
    case PageID::Timezone:
    case PageID::SleepTime:
    case PageID::MachineID:
    case PageID::Country:
    case PageID::Extended: {
        if (QWidget *page = noMenuPage(target))
            showIn(ui->stackedWidgetNoMenu, page);
        ui->stackedWidgetBase->setCurrentWidget(ui->pageMain);
        ui->stackedWidgetMain->setCurrentWidget(ui->pageNoMenu);
        break;
    }
    case PageID::InfoInput:
    case PageID::Result:
        showIn(ui->stackedWidgetWithMenu, target == PageID::InfoInput ? ui->pageInfoInput : ui->pageResult);
        ui->stackedWidgetBase->setCurrentWidget(ui->pageMain);
        ui->stackedWidgetMain->setCurrentWidget(ui->pageWithMenu);
        break;
    case PageID::WiFi:
        showIn(ui->stackedWidgetBase, ui->pageWIFI);
        break;
    case PageID::Camera:
        showIn(ui->stackedWidgetBase, ui->pageCamera);
        break;
    }

    qCDebug(lcMainWindow, "Navigated to PageID: %d (%s)", static_cast<int>(target),
            qPrintable(pageName(target)));
    emit pageChanged(target);
}

void PageNavigator::goBack()
{
    if (m_history.isEmpty()) {
        qCDebug(lcMainWindow) << "PageNavigator: History stack is empty, cannot go back.";
        return;
    }
    const PageID previous = m_history.takeLast();
    qCDebug(lcMainWindow).noquote() << "PageNavigator: Going back to" << pageName(previous);

    m_navigatingBack = true;
    navigateTo(previous);
    m_navigatingBack = false;
}

QString PageNavigator::pageName(PageID id)
{
    switch (id) {
    case PageID::Start:
        return QStringLiteral("Start");
    case PageID::Setup:
        return QStringLiteral("Setup");
    case PageID::History:
        return QStringLiteral("History");
    case PageID::Param:
        return QStringLiteral("Param");
    case PageID::Referral:
        return QStringLiteral("Referral");
    case PageID::UserDetail:
        return QStringLiteral("UserDetail");
    case PageID::Timezone:
        return QStringLiteral("Timezone");
    case PageID::SleepTime:
        return QStringLiteral("SleepTime");
    case PageID::MachineID:
        return QStringLiteral("MachineID");
    case PageID::Country:
        return QStringLiteral("Country");
    case PageID::Extended:
        return QStringLiteral("Extended");
    case PageID::InfoInput:
        return QStringLiteral("InfoInput");
    case PageID::Result:
        return QStringLiteral("Result");
    case PageID::WiFi:
        return QStringLiteral("WiFi");
    case PageID::Camera:
        return QStringLiteral("Camera");
    }
    return QStringLiteral("Unknown");
}

// Compiled here rather than with the library's other moc output, so that a user of the navigator
// alone does not pull in the whole main window.
#include "moc_pagenavigator.cpp"
