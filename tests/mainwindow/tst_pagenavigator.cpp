/*
 * Exercises PageNavigator against a freshly built main-dialog form. Each test moves with
 * navigateTo and goBack, then checks which widget each stacked-widget level shows, what
 * currentPage reports, the history stack, the pageChanged signal and the debug log. init builds
 * the dialog, the generated form and a navigator over it, and cleanup tears them down, so no test
 * sees another's history or widget state. The history rules under test are these: a forward switch
 * records the page left, a switch to the current page records nothing, a switch to InfoInput
 * empties the stack, and goBack pops without recording. pageName is checked on its own, without a
 * form.
 */
#include "logcapture.h"
#include "pagenavigator.h"
#include "ui_maindialog.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Every known page, in the same order as the names list in pageNames_data, which pairs the two by
// index.
const QVector<PageID> allPages { PageID::Start,     PageID::Setup,      PageID::History,  PageID::Param,
                                 PageID::Referral,  PageID::UserDetail, PageID::Timezone, PageID::SleepTime,
                                 PageID::MachineID, PageID::Country,    PageID::Extended, PageID::InfoInput,
                                 PageID::Result,    PageID::WiFi,       PageID::Camera };

} // namespace

// Each slot runs against its own dialog, form and navigator, created by init and destroyed by
// cleanup.
class TestPageNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsEmpty();
    void buttonMaps();
    void navigateShowsPage_data();
    void navigateShowsPage();
    void sameTargetKeepsHistory();
    void forwardAndBack();
    void infoInputEmptiesHistory();
    void backToInfoInputAddsNothing();
    void cameraReturnLeadsBackUnprepared();
    void backOnEmptyHistory();
    void unknownTarget();
    void missingPageKeepsNoMenuStack();
    void currentPageOfForeignWidget_data();
    void currentPageOfForeignWidget();
    void pageNames_data();
    void pageNames();

private:
    // Reads the PageID carried as the first argument of the i-th recorded pageChanged emission.
    PageID navigated(const QSignalSpy &spy, int i) const { return spy.at(i).at(0).value<PageID>(); }

    std::unique_ptr<QDialog> dialog;
    std::unique_ptr<Ui::MainDialog> ui;
    std::unique_ptr<PageNavigator> nav;
};

// For pageNames the three pointers stay null, so that test must touch only the static pageName.
void TestPageNavigator::init()
{
    // Page names come from a plain function: no form needed.
    if (QByteArray(QTest::currentTestFunction()) == "pageNames")
        return;
    dialog = std::make_unique<QDialog>();
    ui = std::make_unique<Ui::MainDialog>();
    // The form's widgets must exist before the navigator is built over the ui pointer.
    ui->setupUi(dialog.get());
    nav = std::make_unique<PageNavigator>(ui.get());
}

void TestPageNavigator::cleanup()
{
    // Reset in reverse order of creation, so the navigator goes before the form it was built on,
    // and the dialog, which owns the widgets, goes last.
    nav.reset();
    ui.reset();
    dialog.reset();
}

void TestPageNavigator::startsEmpty()
{
    // With no QObject parent, the unique_ptr is the navigator's only owner.
    QVERIFY(nav->parent() == nullptr);
    QCOMPARE(nav->metaObject()->className(), "PageNavigator");
    QVERIFY(nav->history().isEmpty());
    QVERIFY(nav->buttonPageMap().isEmpty());
    QVERIFY(nav->returnButtons().isEmpty());
    // With nothing navigated yet, the fresh form's stacks resolve to Start.
    QCOMPARE(nav->currentPage(), PageID::Start);
}

void TestPageNavigator::buttonMaps()
{
    nav->initButtonMaps();
    // A second call must leave the same 5 entries rather than 10.
    nav->initButtonMaps(); // replaces, never adds

    // The menu's buttons exist from the start; the others join as their pages are made.
    QCOMPARE(nav->buttonPageMap().size(), 5);
    QVERIFY(nav->returnButtons().isEmpty());
    QSignalSpy made(nav.get(), &PageNavigator::pageButtonMade);
    // Building the setup page emits pageButtonMade 14 times and grows the map from 5 to 19
    // entries.
    ui->buildPage(ui->pageSetup);
    QCOMPARE(made.size(), 14);
    QCOMPARE(nav->buttonPageMap().size(), 19);
    QCOMPARE(nav->returnButtons(), QList<QPushButton *> { ui->buttonSetupReturn });
    // Building every other page adds no mapped button, as the size check below shows. It does add
    // the other eleven return buttons.
    ui->buildAll();

    const QHash<QPushButton *, PageID> expected {
        { ui->buttonSetup, PageID::Setup },           { ui->buttonCamera, PageID::Camera },
        { ui->buttonHistory, PageID::History },       { ui->buttonHome, PageID::InfoInput },
        { ui->buttonExtended, PageID::Extended },     { ui->buttonCountry, PageID::Country },
        { ui->buttonCountry_2, PageID::Country },     { ui->buttonSleepTime, PageID::SleepTime },
        { ui->buttonSleepTime_2, PageID::SleepTime }, { ui->buttonWIFI, PageID::WiFi },
        { ui->buttonWIFI_2, PageID::WiFi },           { ui->buttonReferral, PageID::Referral },
        { ui->buttonReferral_2, PageID::Referral },   { ui->buttonZone, PageID::Timezone },
        { ui->buttonZone_2, PageID::Timezone },       { ui->buttonMachineID, PageID::MachineID },
        { ui->buttonMachineID_2, PageID::MachineID }, { ui->buttonParam, PageID::Param },
        { ui->buttonParam_2, PageID::Param },
    };
    QCOMPARE(nav->buttonPageMap().size(), 19);
    QCOMPARE(nav->buttonPageMap(), expected);

    // The caption and the icon of a settings tile lead to the same page, and that page lives in the form.
    const QHash<QPushButton *, PageID> map = nav->buttonPageMap();
    // Each icon button named with "_2" has a caption button under the name without it, for example
    // buttonCountry_2 and buttonCountry. The two must map to the same page and share a parent
    // widget.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString name = it.key()->objectName();
        if (name.endsWith(QLatin1String("_2"))) {
            auto *caption = dialog->findChild<QPushButton *>(name.chopped(2));
            QVERIFY(caption);
            QCOMPARE(map.value(caption), it.value());
            QCOMPARE(caption->parentWidget(), it.key()->parentWidget());
        }
    }

    const QList<QPushButton *> returns { ui->buttonCameraReturn,     ui->buttonHistoryReturn,
                                         ui->buttonUserDetailReturn, ui->buttonSetupReturn,
                                         ui->buttonCountryReturn,    ui->buttonSleepTimeReturn,
                                         ui->buttonWIFIReturn,       ui->buttonReferralReturn,
                                         ui->buttonTimeZoneReturn,   ui->buttonMachineIDReturn,
                                         ui->buttonParamReturn,      ui->buttonExtendedReturn };
    // Order is not checked, only that the two lists have the same size and every expected button
    // is present.
    QCOMPARE(nav->returnButtons().size(), returns.size());
    for (QPushButton *button : returns)
        QVERIFY2(nav->returnButtons().contains(button), qPrintable(button->objectName()));
}

void TestPageNavigator::navigateShowsPage_data()
{
    // base, main and inner name the widgets expected on stackedWidgetBase, stackedWidgetMain and
    // the inner stack. An empty main means only the base level applies.
    QTest::addColumn<PageID>("target");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("inner");

    QTest::newRow("Start") << PageID::Start << "pageStart" << QString() << QString();
    const QStringList noMenu { "pageSetup",      "pageHistory",  "pageParam",     "pageReferral",
                               "pageUserDetail", "pageTimeZone", "pageSleepTime", "pageMachineID",
                               "pageCountry",    "pageExtended" };
    // Relies on the ten no-menu pages having consecutive IDs from 100 in the order of noMenu. For
    // example, i = 0 gives 100, which is Setup, and i = 9 gives 109, which is Extended.
    for (int i = 0; i < noMenu.size(); ++i) {
        const PageID id = static_cast<PageID>(100 + i);
        QTest::newRow(qPrintable(PageNavigator::pageName(id))) << id << "pageMain"
                                                               << "pageNoMenu" << noMenu.at(i);
    }
    QTest::newRow("InfoInput") << PageID::InfoInput << "pageMain"
                               << "pageWithMenu"
                               << "pageInfoInput";
    QTest::newRow("Result") << PageID::Result << "pageMain"
                            << "pageWithMenu"
                            << "pageResult";
    QTest::newRow("WiFi") << PageID::WiFi << "pageWIFI" << QString() << QString();
    QTest::newRow("Camera") << PageID::Camera << "pageCamera" << QString() << QString();
}

void TestPageNavigator::navigateShowsPage()
{
    QFETCH(PageID, target);
    QFETCH(QString, base);
    QFETCH(QString, main);
    QFETCH(QString, inner);

    // Start from a page of each other level so that every level has to move.
    nav->navigateTo(target == PageID::Result ? PageID::Setup : PageID::Result);
    // Leaves the inner no-menu stack on a page other than the target, so a no-menu target must
    // switch it too.
    ui->stackedWidgetNoMenu->setCurrentWidget(target == PageID::Extended ? ui->pageSetup : ui->pageExtended);

    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    // Captured after the warm-up navigation, so only the target's messages are seen.
    LogCapture log;
    nav->navigateTo(target);

    QCOMPARE(ui->stackedWidgetBase->currentWidget()->objectName(), base);
    if (!main.isEmpty())
        QCOMPARE(ui->stackedWidgetMain->currentWidget()->objectName(), main);
    if (main == QLatin1String("pageNoMenu"))
        QCOMPARE(ui->stackedWidgetNoMenu->currentWidget()->objectName(), inner);
    if (main == QLatin1String("pageWithMenu"))
        QCOMPARE(ui->stackedWidgetWithMenu->currentWidget()->objectName(), inner);
    QCOMPARE(nav->currentPage(), target);

    QCOMPARE(spy.size(), 1);
    QCOMPARE(navigated(spy, 0), target);
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("Navigated to PageID: %1 (%2)")
                             .arg(static_cast<int>(target))
                             .arg(PageNavigator::pageName(target))));
    // The referral stack is not the navigator's.
    QCOMPARE(ui->stackedWidgetReferral->currentWidget(), ui->pageMatta);
}

// Navigating again to the page already shown records nothing, yet still emits pageChanged and
// logs.
void TestPageNavigator::sameTargetKeepsHistory()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::Setup);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });

    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    LogCapture log;
    nav->navigateTo(PageID::Setup);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
    QCOMPARE(nav->currentPage(), PageID::Setup);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(navigated(spy, 0), PageID::Setup);
    QVERIFY(log.contains(QStringLiteral("Navigated to PageID: 100 (Setup)")));
}

// Reaching InfoInput from Start leaves history empty. Each later forward switch pushes the page
// left, and goBack pops the last entry and shows it without pushing the current one.
void TestPageNavigator::forwardAndBack()
{
    nav->navigateTo(PageID::InfoInput);
    QVERIFY(nav->history().isEmpty());
    nav->navigateTo(PageID::Setup);
    nav->navigateTo(PageID::Referral);
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::Setup }));

    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    LogCapture log;
    nav->goBack();
    QCOMPARE(nav->currentPage(), PageID::Setup);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
    QVERIFY(log.contains(QStringLiteral("PageNavigator: Going back to Setup")));

    nav->goBack();
    QCOMPARE(nav->currentPage(), PageID::InfoInput);
    QVERIFY(nav->history().isEmpty());
    QVERIFY(log.contains(QStringLiteral("PageNavigator: Going back to InfoInput")));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(navigated(spy, 0), PageID::Setup);
    QCOMPARE(navigated(spy, 1), PageID::InfoInput);
    // The "going back" line comes before the navigation it causes.
    QVERIFY(log.indexOf(QStringLiteral("Going back to Setup"))
            < log.indexOf(QStringLiteral("Navigated to PageID: 100 (Setup)")));
}

// A switch to InfoInput empties the stack at any depth. For example, InfoInput, Setup, Country,
// WiFi leaves three entries, and a switch to InfoInput then leaves none.
void TestPageNavigator::infoInputEmptiesHistory()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::Camera);
    nav->navigateTo(PageID::Result);
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::Camera }));
    QCOMPARE(nav->currentPage(), PageID::Result);

    nav->navigateTo(PageID::InfoInput); // the home button
    QVERIFY(nav->history().isEmpty());
    QCOMPARE(nav->currentPage(), PageID::InfoInput);

    // Also from deep in the settings, and also when InfoInput was never the start.
    nav->navigateTo(PageID::Setup);
    nav->navigateTo(PageID::Country);
    nav->navigateTo(PageID::WiFi);
    QCOMPARE(nav->history().size(), 3);
    nav->navigateTo(PageID::InfoInput);
    QVERIFY(nav->history().isEmpty());
}

// Popping back onto InfoInput leaves history empty, so nothing is recorded twice.
void TestPageNavigator::backToInfoInputAddsNothing()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::History);
    nav->navigateTo(PageID::UserDetail);
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::History }));
    nav->goBack();
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
    nav->goBack();
    QVERIFY(nav->history().isEmpty());
    QCOMPARE(nav->currentPage(), PageID::InfoInput);

    // A later forward switch records InfoInput again, once.
    nav->navigateTo(PageID::Extended);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
}

// goBack only switches pages, so the history page's search text survives the trip through the
// camera.
void TestPageNavigator::cameraReturnLeadsBackUnprepared()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::History);
    ui->editSearch->setText(QStringLiteral("Ann"));
    nav->navigateTo(PageID::Camera); // the history page's photo button
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::History }));

    nav->goBack(); // the camera page's return button
    QCOMPARE(nav->currentPage(), PageID::History);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
    QCOMPARE(ui->editSearch->text(), QStringLiteral("Ann"));
}

// With an empty stack, goBack only logs. It emits nothing, moves no widget and keeps the current
// page.
void TestPageNavigator::backOnEmptyHistory()
{
    nav->navigateTo(PageID::InfoInput);
    ui->editName->setText(QStringLiteral("Zoe"));

    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    LogCapture log;
    nav->goBack();
    QVERIFY(
        log.contains(QtDebugMsg, QStringLiteral("PageNavigator: History stack is empty, cannot go back.")));
    QVERIFY(!log.contains(QStringLiteral("Navigated to")));
    QCOMPARE(spy.size(), 0);
    QCOMPARE(nav->currentPage(), PageID::InfoInput);
    QVERIFY(nav->history().isEmpty());
}

// An ID with no page leaves every stack where it was, yet it still emits pageChanged with the raw
// value, logs the name Unknown and pushes the page left.
void TestPageNavigator::unknownTarget()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::Param);

    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    LogCapture log;
    const PageID unknown = static_cast<PageID>(150);
    nav->navigateTo(unknown);

    QCOMPARE(nav->currentPage(), PageID::Param);
    QCOMPARE(ui->stackedWidgetNoMenu->currentWidget(), ui->pageParam);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(static_cast<int>(navigated(spy, 0)), 150);
    QVERIFY(log.contains(QStringLiteral("Navigated to PageID: 150 (Unknown)")));
    // The page left behind is remembered, so a return comes back to it.
    QCOMPARE(nav->history(), (QVector<PageID> { PageID::InfoInput, PageID::Param }));

    // From an unknown page (Start), the same holds: Start is recorded.
    nav->navigateTo(PageID::Start);
    // Start is recorded as well, though it has no entry in the stacks the navigator drives.
    nav->navigateTo(static_cast<PageID>(-1));
    QCOMPARE(nav->history().last(), PageID::Start);
    QCOMPARE(nav->currentPage(), PageID::Start);
}

// Switching to Country and then back to InfoInput leaves the inner no-menu stack on pageCountry.
void TestPageNavigator::missingPageKeepsNoMenuStack()
{
    nav->navigateTo(PageID::InfoInput);
    nav->navigateTo(PageID::Country);
    nav->navigateTo(PageID::InfoInput);

    // Only the form's pointer is cleared; the page widget stays in the dialog.
    ui->pageParam = nullptr;
    QSignalSpy spy(nav.get(), &PageNavigator::pageChanged);
    // Base and main still move to the no-menu side, but the inner stack keeps Country, so
    // currentPage reports Country and one signal is still sent.
    nav->navigateTo(PageID::Param);
    QCOMPARE(ui->stackedWidgetBase->currentWidget(), ui->pageMain);
    QCOMPARE(ui->stackedWidgetMain->currentWidget(), ui->pageNoMenu);
    QCOMPARE(ui->stackedWidgetNoMenu->currentWidget(), ui->pageCountry);
    QCOMPARE(nav->currentPage(), PageID::Country);
    QCOMPARE(spy.size(), 1);
}

void TestPageNavigator::currentPageOfForeignWidget_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<PageID>("shown");
    QTest::newRow("base") << "stackedWidgetBase" << PageID::Setup;
    QTest::newRow("main") << "stackedWidgetMain" << PageID::Setup;
    QTest::newRow("no menu") << "stackedWidgetNoMenu" << PageID::Setup;
    QTest::newRow("with menu") << "stackedWidgetWithMenu" << PageID::Result;
}

// currentPage is read from the stacks. A widget the navigator does not know, at any level, makes
// it report Start.
void TestPageNavigator::currentPageOfForeignWidget()
{
    QFETCH(QString, stack);
    QFETCH(PageID, shown);
    nav->navigateTo(shown);
    QCOMPARE(nav->currentPage(), shown);

    auto *widget = dialog->findChild<QStackedWidget *>(stack);
    QVERIFY(widget);
    auto *foreign = new QWidget;
    // addWidget makes the stack the widget's parent, so the dialog frees it.
    widget->addWidget(foreign);
    widget->setCurrentWidget(foreign);
    QCOMPARE(nav->currentPage(), PageID::Start);

    // Switching to a known page from there records Start.
    nav->navigateTo(PageID::InfoInput);
    // InfoInput empties the stack, so whatever was recorded on leaving the foreign widget is gone,
    // and only InfoInput remains.
    nav->navigateTo(PageID::Setup);
    QCOMPARE(nav->history(), QVector<PageID> { PageID::InfoInput });
}

void TestPageNavigator::pageNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    const QStringList names { "Start",      "Setup",     "History",   "Param",     "Referral",
                              "UserDetail", "Timezone",  "SleepTime", "MachineID", "Country",
                              "Extended",   "InfoInput", "Result",    "WiFi",      "Camera" };
    for (int i = 0; i < allPages.size(); ++i)
        QTest::newRow(qPrintable(names.at(i))) << static_cast<int>(allPages.at(i)) << names.at(i);
    // Integers that no page has, each expected to name as Unknown.
    for (int unknown : { 1, 99, 112, 150, 201, 299, 301, -1 })
        QTest::newRow(qPrintable(QString::number(unknown))) << unknown << "Unknown";
}

// pageName is static, which is why init skips building the form for this test.
void TestPageNavigator::pageNames()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(PageNavigator::pageName(static_cast<PageID>(id)), name);
}

// Creates the application object that the form's widgets need, then runs every slot in order.
QTEST_MAIN(TestPageNavigator)
#include "tst_pagenavigator.moc"
