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
    m_buttonPageMap.insert(ui->buttonSetup, PageID::Setup);
    m_buttonPageMap.insert(ui->buttonCamera, PageID::Camera);
    m_buttonPageMap.insert(ui->buttonHistory, PageID::History);
    m_buttonPageMap.insert(ui->buttonHome, PageID::InfoInput);
    m_buttonPageMap.insert(ui->buttonExtended, PageID::Extended);
    m_buttonPageMap.insert(ui->buttonCountry, PageID::Country);
    m_buttonPageMap.insert(ui->buttonCountry_2, PageID::Country);
    m_buttonPageMap.insert(ui->buttonSleepTime, PageID::SleepTime);
    m_buttonPageMap.insert(ui->buttonSleepTime_2, PageID::SleepTime);
    m_buttonPageMap.insert(ui->buttonWIFI, PageID::WiFi);
    m_buttonPageMap.insert(ui->buttonWIFI_2, PageID::WiFi);
    m_buttonPageMap.insert(ui->buttonReferral, PageID::Referral);
    m_buttonPageMap.insert(ui->buttonReferral_2, PageID::Referral);
    m_buttonPageMap.insert(ui->buttonZone, PageID::Timezone);
    m_buttonPageMap.insert(ui->buttonZone_2, PageID::Timezone);
    m_buttonPageMap.insert(ui->buttonMachineID, PageID::MachineID);
    m_buttonPageMap.insert(ui->buttonMachineID_2, PageID::MachineID);
    m_buttonPageMap.insert(ui->buttonParam, PageID::Param);
    m_buttonPageMap.insert(ui->buttonParam_2, PageID::Param);

    m_returnButtons = { ui->buttonCameraReturn,    ui->buttonHistoryReturn,  ui->buttonUserDetailReturn,
                        ui->buttonSetupReturn,     ui->buttonCountryReturn,  ui->buttonSleepTimeReturn,
                        ui->buttonWIFIReturn,      ui->buttonReferralReturn, ui->buttonTimeZoneReturn,
                        ui->buttonMachineIDReturn, ui->buttonParamReturn,    ui->buttonExtendedReturn };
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
        ui->stackedWidgetBase->setCurrentWidget(ui->pageStart);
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
        ui->stackedWidgetBase->setCurrentWidget(ui->pageMain);
        ui->stackedWidgetMain->setCurrentWidget(ui->pageNoMenu);
        if (QWidget *page = noMenuPage(target))
            ui->stackedWidgetNoMenu->setCurrentWidget(page);
        break;
    }
    case PageID::InfoInput:
    case PageID::Result:
        ui->stackedWidgetBase->setCurrentWidget(ui->pageMain);
        ui->stackedWidgetMain->setCurrentWidget(ui->pageWithMenu);
        ui->stackedWidgetWithMenu->setCurrentWidget(target == PageID::InfoInput ? ui->pageInfoInput
                                                                                : ui->pageResult);
        break;
    case PageID::WiFi:
        ui->stackedWidgetBase->setCurrentWidget(ui->pageWIFI);
        break;
    case PageID::Camera:
        ui->stackedWidgetBase->setCurrentWidget(ui->pageCamera);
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
