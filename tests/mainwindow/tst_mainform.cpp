/*
 * Checks a generated dialog form, reached through Ui::MainDialog, against its expected widget
 * tree, geometry, focus and stacking rules, texts in three languages, translation catalogues and
 * image resources, using Qt Test. init gives each test function a fresh QDialog set up by the form
 * and, except for the function that tests pages made on first use, builds every page at once.
 * cleanup removes any installed translator and usually deletes the dialog. The two data-driven
 * functions stackTree and pagePlacementOnScreen keep one form across their rows until a row fails.
 * File-scope tables of expected texts and of texts that must be empty drive the language tests,
 * and two helpers find a widget's owning page or bring a page to the front of every nested stack.
 */
#include "ui_maindialog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyleFactory>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <type_traits>

namespace {

// Reads the source tree root from an environment variable, decoded with the local 8-bit codec;
// when the variable is unset the result is empty, and the file opens in cataloguesFinished and
// resourcesExist then fail.
QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OCULANE_SOURCE_DIR"));
}

// The nearest page of the main window's page list that holds w (w itself included).
QString ownerPage(const QWidget *w, const QSet<QString> &pages)
{
    // Walks upward from w through parentWidget until a widget's object name is in the set. In
    // widgetInventory the set holds only the page column, so a widget inside pageMatta passes
    // pageMatta (listed only as a row name) and stackedWidgetReferral before it stops at
    // pageReferral.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (pages.contains(p->objectName()))
            return p->objectName();
    }
    // No ancestor matched. widgetInventory then fails its comparison with an empty page name,
    // which points at a widget outside every listed page.
    return QString();
}

// Makes page current at every stack level above it.
void showPage(QWidget *page)
{
    // Each widget whose parent is a QStackedWidget becomes that stack's current page, from the
    // innermost stack outward, and the loop stops at the parentless top. For pageSetup this sets
    // stackedWidgetNoMenu to pageSetup, stackedWidgetMain to pageNoMenu and stackedWidgetBase to
    // pageMain. Stacks off that path keep whatever page they had.
    for (QWidget *w = page; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
}

// One inventory entry: the object name, class name and page name as string literals made by the W
// macro, plus the pointer read from the form. init has already built every page, so the pointer is
// expected to be non-null.
struct Row
{
    const char *name;
    const char *className;
    const char *page;
    QWidget *member;
};

// The class a form member stands for: a widget of a page made on first use is a FormMember<T>.
template<typename T> struct MemberClass
{
    using type = T;
};
// A member declared as FormMember<T> maps to T *, so FormMember<QPushButton> and a plain
// QPushButton * both compare equal to QPushButton * in inventoryRow's check. Any other type maps
// to itself.
template<typename T> struct MemberClass<FormMember<T>>
{
    using type = T *;
};

// Member is decltype of the form member and Expected is the class from the inventory row plus a
// pointer. A mismatch stops the build of this test instead of failing at run time.
template<typename Member, typename Expected>
Row inventoryRow(const char *name, const char *className, const char *page, QWidget *member)
{
    static_assert(std::is_same<typename MemberClass<Member>::type, Expected>::value,
                  "the form member has another class");
    return Row { name, className, page, member };
}

// Expected text of one widget after retranslateUi, in the source language and in the two
// translated catalogues.
struct FormText
{
    // Object name looked up under the dialog by widget().
    const char *widget;
    const char *source;
    const char *zh;
    const char *es; // nullptr: the Spanish catalogue keeps the source text
};

// Compared in texts(): en_US expects the source column, zh_CN the zh column, and es_ES the es
// column, or the source where es is null. Rows whose three columns are equal still check that
// retranslateUi sets that text and that no catalogue changes it.
const FormText formTexts[] = {
    { "labelVersion", "v0.0.4", "v0.0.4", "v0.0.4" },
    { "labelReferral", "Arnold", "Arnold", "Arnold" },
    { "editName", "Please enter your name", "请输入你的名字", "Escribe tu nombre" },
    { "labelFemale", "Female", "女", "Femenino" },
    { "labelMale", "Male", "男", "Masculino" },
    { "editDate", "Year-Month-Date", "年-月-日", "Año-Mes-Día" },
    { "labelYM", "-", "-", "-" },
    { "labelMD", "-", "-", "-" },
    { "labelBirthday", "Birthday", "生日", "Nacimiento" },
    { "labelResultRefer", "Refer", "转诊", "Derivar" },
    { "labelSPHR", "SPHR", "SPHR", "SPHR" },
    { "labelSphr", "SPH", "SPH", "SPH" },
    { "labelSPHL", "SPHR", "SPHR", "SPHR" },
    { "labelSphl", "SPH", "SPH", "SPH" },
    { "labelCYLR", "CYLR", "CYLR", "CYLR" },
    { "labelCylr", "CYL", "CYL", "CYL" },
    { "labelCYLL", "CYLL", "CYLL", "CYLL" },
    { "labelCyll", "CYL", "CYL", "CYL" },
    { "labelResultPass", "Pass", "通过", "Aprobado" },
    { "labelIPD", "IPD", "IPD", "IPD" },
    { "labelIPDUnit", "mm", "mm", "mm" },
    { "labelPD", "PD", "PD", "PD" },
    { "labelOD", "OD", "OD", "OD" },
    { "labelOS", "OS", "OS", "OS" },
    { "labelUserName", "Name", "名称", "Nombre" },
    { "labelAxisR", "AXISR", "AXISR", "AXISR" },
    { "labelAxisR2", "AXIS", "AXIS", "AXIS" },
    { "labelAxisL", "AXISL", "AXISL", "AXISL" },
    { "labelAxisL2", "AXIS", "AXIS", "AXIS" },
    { "labelDistanceValue", "0", "0", "0" },
    { "labelNameValue", "Name", "名称", "Nombre" },
    { "labelIspExp", "Exp", "曝光", "Exp" },
    { "lineEditIspExp", "--", "--", "--" },
    { "labelIspGain", "Gain", "增益", "Gan." },
    { "lineEditIspGain", "--", "--", "--" },
    { "labelDistance", "Distance", "距离", "Distancia" },
    { "labelBrightness", "Brightness ", "亮度 ", "Brillo" },
    { "labelBrightnessValue", "0", "0", "0" },
    { "buttonFocusAuto", "AUTO OFF", "手动", "MANUAL" },
    { "labelPitch", "Pitch", "倾角", "Inclinación" },
    { "labelPitchValue", "0", "0", "0" },
    { "buttonWIFI", "Wi-Fi", "无线网络", "Wi‑Fi" },
    { "buttonFactory", "Factory Settings", "恢复出厂设置", "Ajuste fábrica" },
    { "buttonSleepTime", "Screen Timeout", "屏幕时间", "Tiempo de espera" },
    { "buttonReferral", "Referral", "转诊标准", "Derivación" },
    { "buttonZone", "Time Zone", "时区", "Zona horaria" },
    { "buttonUpdate", "System Update", "系统更新", "Actualización" },
    { "buttonMachineID", "Machine ID", "机器ID", "ID de equipo" },
    { "buttonCountry", "Region", "区域设置", "Región" },
    { "buttonParam", "Parameter", "参数", "Parámetro" },
    { "labelExtendedTitle", "Extended Functions", "扩展功能", nullptr },
    { "buttonExtColorVision", "Color Vision", "色觉检测", nullptr },
    { "buttonExtAcuity", "Naked-Eye Acuity", "裸眼视力", nullptr },
    { "buttonExtContrast", "Contrast Sensitivity", "对比敏感度", nullptr },
    { "buttonParamPitchSub", "-", "-", "-" },
    { "buttonParamPitchPlus", "+", "+", "+" },
    { "valueParamPitch", "0", "0", "0" },
    { "labelParamPitch", "Pitch Calibration", "倾角校准", "Inclinación" },
    { "labelParamTitle", "Sensor Calibration", "传感器校准", "Calibración del sensor" },
    { "labelParamDistance", "Distance Calibration", "测距校准", "Distancia" },
    { "buttonParamDistanceSub", "-", "-", "-" },
    { "buttonParamDistancePlus", "+", "+", "+" },
    { "valueParamDistance", "0", "0", "0" },
    { "labelParamEmailReporting", "Enable", "启用", "Activar" },
    { "labelParamEmailAddress", "Email Address", "邮箱地址", "Correo" },
    { "labelParamTitle_2", "Video Export", "视频导出", "Exportar vídeo" },
    { "labelTimeZoneTitle", "ChangeTime Zone", "修改时区", "Cambiar zona horaria" },
    { "labelTimeZoneDesp", "Select the time zone where the device is located", "选择设备所在的时区",
      "Elige la zona horaria del dispositivo" },
    { "labelTimeZoneTime", "Time", "时间", "Hora" },
    { "labelTimeZoneZone", "Zone", "时区", "Zona" },
    { "labelTimeZoneTimeValue", "Time", "时间", "Hora" },
    { "labelTimeZoneZoneValue", "Zone", "时区", "Zona" },
    { "labelClockShutdownValue", "1 Minute", "1分钟", "1 min" },
    { "labelClockTitle", "ScreenTimeout", "屏幕时间", "Tiempo de espera" },
    { "labelClockShutdown", "Auto-Poweroff", "自动关机", "Apagado automático" },
    { "labelClockScreen", "Auto-Timeout", "自动熄屏", "Tiempo de espera auto." },
    { "labelClockDesp", "Choose the auto timeout and auto power off time you desire.",
      "选择您所需的自动熄屏时间和自动关机时间", "Elige tiempo de espera y apagado auto." },
    { "labelClockScreenValue", "1 Minute", "1分钟", "1 min" },
    { "labelPrinterIDDesp", "Select a printer or enter its ID", "选择打印机或手动输入序列号",
      "Elija impresora o escriba el ID" },
    { "editPrinterID", "Select or enter ID", "选择或输入序列号", "Elegir o escribir ID" },
    { "buttonPrintTestpage", "Print Test Page", "打印测试页", "Imprimir Prueba" },
    { "buttonPrintPrompt", "BT Printer", "蓝牙打印机", "Impresora BT" },
    { "buttonScanPrinter", "Search Printer", "搜索打印机", "Buscar impresora" },
    { "labelMachineIDModel", "Product Model: 7P-Q44", "产品型号： 7P-Q44", "Modelo: 7P-Q44" },
    { "labelMachineIDSWVersion", "V1.0.0", "V1.0.0", "V1.0.0" },
    { "buttonSelectUS2", "America", "美国", "America" },
    { "buttonSelectIndia2", "India", "印度", "India" },
    { "buttonSelectChina2", "China", "中国", "China" },
    { "labelClockTitle_2", "Select Server", "选择服务器", "Elegir servidor" },
    { "labelLanguage", "Select Language", "选择语言", "Elegir idioma" },
    { "buttonMattaArnold", "Arnold", "Arnold", "Arnold" },
    { "buttonMattaArthur2", "Arthur2", "Arthur2", "Arthur2" },
    { "buttonMattaMatta", "Matta/Silbert", "Matta/Silbert", "Matta/Silbert" },
    { "labelMatta1", "sensitivity: 98% specificity: 68%", "敏感性: 98%  特异性: 68%",
      "sensibilidad: 98% especificidad: 68%" },
    { "labelMatta2", "Indication of source: J AAPOS. 2008; 12:490-492", "来源说明：J AAPOS. 2008; 12:490-492",
      "Fuente: J AAPOS. 2008; 12:490-492" },
    { "labelMatta3", "In regions/countries where these is universal healthcare, you can choose",
      "在那些实行全民医疗保障的地区/国家，您可以选择。优化灵敏度", "En países con sanidad universal, elige" },
    { "labelMatta4", "the \"Matta/Silbert\". It may be beneficial to optimise sensitivity, so that ",
      "可能是有益的，以便更多的儿童接受眼科护理，且很少有问题被",
      "the \"Matta/Silbert\". It may be beneficial to optimise sensitivity, so that" },
    { "labelMatta5", "more children enter into optometry care and few problems are missed.", "遗漏。",
      "más niños accedan a optometría y se pasen por alto menos problemas." },
    { "buttonArthur2Arnold", "Arnold", "Arnold", "Arnold" },
    { "buttonArthur2Matta", "Matta/Silbert", "Matta/Silbert", "Matta/Silbert" },
    { "buttonArthur2Arthur2", "Arthur2", "Arthur2", "Arthur2" },
    { "labelArthur21", "sensitivity: 73% specificity: 92%", "灵敏度：73% 特异度：92%",
      "sensibilidad: 73% especificidad: 92%" },
    { "labelArthur22", "Indication of source: J AAPOS. 2011; 15:551-555",
      "来源说明：J AAPOS. 2011; 15:551-555", "Fuente: J AAPOS. 2011; 15:551-555" },
    { "labelArthur23", "In regions where resources are scarce, you can choose the \"Arthur2\".",
      "在资源匮乏的地区，您可以选择Arthur2。为了最大限度地减少",
      "En regiones con recursos limitados, elige “Arthur2”." },
    { "labelArthur24", "It may be more cost effective to target high specificity to minimize",
      "误诊，可能更具成本效益的方法是将诊断重点放在高特异性上。",
      "Puede ser más rentable priorizar alta especificidad para minimizar" },
    { "labelArthur25", "false referrals.", " ", "false referrals." },
    { "buttonArnoldArnold", "Arnold", "Arnold", "Arnold" },
    { "labelArnold1", "sensitivity: 92% specificity: 90%", "灵敏度：92% 特异度: 90%",
      "sensibilidad: 92% especificidad: 90%" },
    { "labelArnold2", "Indication of source: https://doi.org/10.2147/OPTH.S342666",
      "来源说明：https://doi.org/10.2147/OPTH.S342666", "Fuente: https://doi.org/10.2147/OPTH.S342666" },
    { "labelArnold3", "Arnold is best at maximizing sensitivity and specificity for the latest AAPOS ",
      "在最大化最新AAPOS的敏感性和特异性方面最为擅长的转诊标准。",
      "Arnold is best at maximizing sensitivity and specificity for the latest AAPOS" },
    { "labelArnold4", "referral criteria.You can choose “Arnold” for routine check.",
      "您可以选择“Arnold”进行常规检查。",
      "criterios de derivación. Para chequeos rutinarios, elige “Arnold”." },
    { "buttonArnoldMatta", "Matta/Silbert", "Matta/Silbert", "Matta/Silbert" },
    { "buttonArnoldArthur2", "Arthur2", "Arthur2", "Arthur2" },
    { "buttonSearch", "Search", "搜索", "Buscar" },
    { "buttonSelectAll2", "Select All", "全选", "Elegir todo" },
    { "labelUserDetailTime", "Time", "时间", "Hora" },
    { "labelUserDetailLeft", "OD", "OD", "OD" },
    { "labelUserDetailRight", "OS", "OS", "OS" },
    { "labelUserDetailSPHL", "SPH", "SPH", "SPH" },
    { "labelUserDetailCYLL", "CYL", "CYL", "CYL" },
    { "labelUserDetailSPHR", "SPH", "SPH", "SPH" },
    { "labelUserDetailCYLR", "CYL", "CYL", "CYL" },
    { "labelUserDetailIPD", "Screening\nresults", "筛查结果", "Resultados\nde cribado" },
    { "labelUserDetailName", "Name", "名称", "Nombre" },
    { "labelUserDetailAXISL", "AXIS", "AXIS", "AXIS" },
    { "labelUserDetailAXISR", "AXIS", "AXIS", "AXIS" },
    { "labelUserDetailIPD_2", "PD", "PD", "PD" },
    { "labelTilte", "Select Wi-Fi", "选择无线网络", "Elegir Wi‑Fi" },
};

// Widgets whose text retranslateUi must leave empty. retranslateClearsRuntimeTexts writes a
// placeholder into each one that takes text, retranslates, and expects every one empty again.
const char *const emptyTexts[] = {
    "labelMainSignal",
    "buttonSetup",
    "buttonHistory",
    "buttonCamera",
    "buttonReboot",
    "buttonExtended",
    "buttonHome",
    "labelTime",
    "labelReferralIndex",
    "labelBattery",
    "labelName",
    "buttonMale",
    "buttonFemale",
    "labelDate",
    "labelUserResult",
    "buttonMailResult",
    "buttonPrintResult",
    "labelCameraName",
    "buttonFlash",
    "buttonPhoto",
    "buttonCameraReturn",
    "labelPhoto",
    "labelLineRT2_2",
    "labelLineRT2",
    "labelLineLT2",
    "labelLineC2_2",
    "labelLineDOF",
    "labelLineRB2",
    "labelLineRB1",
    "labelLineRB1_2",
    "labelLineLB1_2",
    "labelLineC2",
    "labelLineLB2",
    "labelLineLT1_2",
    "labelLineLB2_2",
    "labelLineLT2_2",
    "labelLineRT1",
    "labelLineC1",
    "labelLineRB2_2",
    "labelLineLB1",
    "labelLineC1_2",
    "labelLineLT1",
    "labelLineRT1_2",
    "buttonSetupReturn",
    "buttonWIFI_2",
    "labelFactory",
    "buttonFactory_2",
    "buttonSleepTime_2",
    "buttonReferral_2",
    "buttonZone_2",
    "buttonUpdate_2",
    "buttonMachineID_2",
    "buttonCountry_2",
    "buttonParam_2",
    "buttonExtendedReturn",
    "buttonExtColorVisionIcon",
    "buttonExtAcuityIcon",
    "buttonExtContrastIcon",
    "buttonParamReturn",
    "labelParamEmailAddressValue",
    "buttonParamEmailReporting",
    "buttonTimeZoneReturn",
    "labelTimeZone",
    "labelTimeZoneIndex1",
    "labelTimeZoneIndex2",
    "buttonTimeZone",
    "buttonSleepTimeReturn",
    "labelClock",
    "buttonClockShutdown",
    "labelClockIndex1",
    "labelClockIndex2",
    "buttonClockScreen",
    "buttonMachineIDReturn",
    "labelMainSignal_2",
    "buttonPrinterSelect",
    "labelMachineIDBarcode",
    "buttonCountryReturn",
    "buttonSelectUS",
    "buttonSelectIndia",
    "buttonSelectChina",
    "buttonSelectChinese2",
    "buttonSelectEnglish2",
    "buttonSelectSpanish2",
    "labelMattaArnoldNum",
    "labelMattaArnoldList",
    "labelMattaArthur2Num",
    "labelMattaArthur2List",
    "labelMattaMattaNum",
    "labelMattaMattaSel",
    "labelMattaMattaList",
    "labelArthur2ArnoldNum",
    "labelArthur2ArnoldList",
    "labelArthur2MattaNum",
    "labelArthur2MattaList",
    "labelArthur2Arthur2Num",
    "labelArthur2Arthur2Sel",
    "labelArthur2Arthur2List",
    "labelArnoldArnoldNum",
    "labelArnoldArnoldSel",
    "labelArnoldArnoldList",
    "labelArnold5",
    "labelArnoldMattaNum",
    "labelArnoldMattaList",
    "labelArnoldArthur2Num",
    "labelArnoldArthur2List",
    "buttonReferralReturn",
    "buttonHistoryReturn",
    "buttonHistoryDelete",
    "buttonHistoryExport",
    "buttonSelectAll",
    "buttonHistoryPhoto",
    "buttonUserDetailReturn",
    "buttonWIFIReturn",
};

// The application's style, counting how often it polishes each widget.
class CountingStyle : public QProxyStyle
{
public:
    // Wraps a style created from the given name. The proxy takes ownership of that base style.
    explicit CountingStyle(const QString &base)
        : QProxyStyle(QStyleFactory::create(base))
    {
    }

    using QProxyStyle::polish;
    // Counts every widget-polish call per widget before passing it on. The using-declaration above
    // keeps the other polish overloads of QProxyStyle visible next to this override.
    void polish(QWidget *widget) override
    {
        ++polishes[widget];
        QProxyStyle::polish(widget);
    }

    // Call count per widget pointer. A widget never polished has no entry, and value() returns 0
    // for it.
    QHash<const QWidget *, int> polishes;
};

} // namespace

// One Qt Test case. The private slots run in declaration order as test functions, with init and
// cleanup around every function and around every row of a data-driven one, and cleanupTestCase
// after the last.
class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowAndInitialPages();
    void keepsGivenObjectName();
    void pagesAreMadeOnFirstUse();
    void widgetInventory();
    // A _data slot declares the columns and rows for the function of the same name, and that
    // function reads them with QFETCH.
    void stackTree_data();
    void stackTree();
    void pagePlacementOnScreen_data();
    void pagePlacementOnScreen();
    void returnButtonsShareOneSquare();
    void widgetRules();
    void infoInputFields();
    void stackingOrder();
    void eachWidgetPolishedOnce();
    void cameraControls();
    void referralMarks();
    void lists();
    void texts_data();
    void texts();
    void retranslateClearsRuntimeTexts();
    void cataloguesFinished_data();
    void cataloguesFinished();
    void resourcesExist();
    // Deletes the dialog that the last shared-form row left in place.
    void cleanupTestCase();

private:
    // Recursive search by object name under the dialog. It returns null when nothing matches and
    // one of the matches when several share the name.
    QWidget *widget(const char *name) const { return dialog->findChild<QWidget *>(QLatin1String(name)); }
    // Loads the compiled catalogue for a locale and installs it for the application, leaving it in
    // translator for cleanup.
    void installLanguage(const QString &locale);

    // Owned by the test. It is replaced in init and deleted in cleanup or cleanupTestCase, and
    // stays alive between rows only for the two shared-form functions.
    QDialog *dialog = nullptr;
    // init compares this with the next function to decide whether to reuse the form, and cleanup
    // reads it to know whether the rows are shared.
    QByteArray formFunction; // the test function the form was built for
    // Its widget pointers belong to the current dialog. init refreshes them with setupUi on every
    // new dialog, so they must not be used after cleanup deletes that dialog.
    Ui::MainDialog ui;
    // At most one catalogue is installed at a time, and cleanup removes and deletes it.
    QTranslator *translator = nullptr;
};

namespace {

// Functions whose rows only look at the form (or show one page of it): their rows share one form.
bool rowsShareTheForm(const QByteArray &function)
{
    // True only for these two functions. Their rows show one page or read geometry, so a row
    // passes the form on to the next without a rebuild.
    return function == "stackTree" || function == "pagePlacementOnScreen";
}

} // namespace

void TestMainForm::init()
{
    // Name of the test function about to run, not of the data row.
    const QByteArray function = QTest::currentTestFunction();
    // Reuse needs a surviving dialog, a shared-form function and the same function as last time.
    // The "main" row of stackTree therefore keeps the form from the "base" row, while the first
    // row of pagePlacementOnScreen sees formFunction "stackTree" and rebuilds.
    if (dialog && rowsShareTheForm(function) && function == formFunction)
        return;
    // Deleting the old dialog also deletes all its widgets; on the first run dialog is null and
    // the delete does nothing.
    delete dialog;
    dialog = new QDialog;
    // Creates the widgets under the new dialog and points every ui member at them.
    ui.setupUi(dialog);
    // These tests read the whole form: every page is made now, not when first shown.
    if (function != "pagesAreMadeOnFirstUse")
        ui.buildAll();
    // Recorded after the build so the next row's init can match it.
    formFunction = function;
}

void TestMainForm::cleanup()
{
    // Removing the catalogue before deleting it keeps the application from holding a deleted
    // translator. It also means a later retranslateUi sees no language from this function.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    // A failed row leaves nothing behind for the next one.
    if (!rowsShareTheForm(formFunction) || QTest::currentTestFailed()) {
        delete dialog;
        dialog = nullptr;
    }
}

void TestMainForm::cleanupTestCase()
{
    // Dialog kept by the final passing row of a shared-form function.
    delete dialog;
    dialog = nullptr;
}

void TestMainForm::installLanguage(const QString &locale)
{
    // Stored before loading, so cleanup deletes it even when the load fails.
    translator = new QTranslator;
    // For "zh_CN" the path is ":/translations/app_zh_CN.qm". A failed load returns from this
    // helper before installing and marks the function failed, though the caller keeps running.
    QVERIFY(translator->load(QStringLiteral(":/translations/app_%1.qm").arg(locale)));
    QCoreApplication::installTranslator(translator);
}

void TestMainForm::windowAndInitialPages()
{
    // Properties set by setupUi itself; this function's init also ran buildAll, so building every
    // page must not change them.
    QCOMPARE(dialog->objectName(), QStringLiteral("MainDialog"));
    QCOMPARE(dialog->size(), QSize(1024, 600));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog->styleSheet(), QStringLiteral("background-color: rgb(12, 12, 12);"));
    // The start state of all five stacks: the base stack shows pageStart, and the inner stacks
    // already have their own current pages even though their parents are not on screen yet.
    QCOMPARE(ui.stackedWidgetBase->currentWidget(), ui.pageStart);
    QCOMPARE(ui.stackedWidgetMain->currentWidget(), ui.pageWithMenu);
    QCOMPARE(ui.stackedWidgetWithMenu->currentWidget(), ui.pageInfoInput);
    QCOMPARE(ui.stackedWidgetNoMenu->currentWidget(), ui.pageSetup);
    QCOMPARE(ui.stackedWidgetReferral->currentWidget(), ui.pageMatta);
}

// Uses the form as setupUi leaves it, because init skips buildAll for this function only.
void TestMainForm::pagesAreMadeOnFirstUse()
{
    // The pages off screen at start are empty until something shows them or touches their widgets.
    const QList<QWidget *> later { ui.pageStart,     ui.pageResult,    ui.pageSetup,      ui.pageHistory,
                                   ui.pageParam,     ui.pageReferral,  ui.pageUserDetail, ui.pageTimeZone,
                                   ui.pageSleepTime, ui.pageMachineID, ui.pageCountry,    ui.pageExtended,
                                   ui.pageWIFI,      ui.pageCamera };
    // Every listed page must have no child objects at all, not even a layout, until it is made.
    for (QWidget *page : later)
        QVERIFY2(page->children().isEmpty(), qPrintable(page->objectName()));
    // The input page is built at once, unlike the pages listed above.
    QVERIFY(!ui.pageInfoInput->children().isEmpty());
    // A bound on the start cost: the whole form has 317 named widgets (see widgetRules), and fewer
    // than 60 may exist before any page is made.
    const int widgetsAtStart = dialog->findChildren<QWidget *>().size();
    QVERIFY2(widgetsAtStart < 60, qPrintable(QString::number(widgetsAtStart)));

    // Comparing or waiting for a widget makes nothing; the wait runs once, when its page is made.
    QObject context;
    // Both are written only by the callback, so they show whether and with what it ran.
    int madeTimes = 0;
    QPushButton *madeButton = nullptr;
    // Registered on a page not yet made, so the callback must wait. It is tied to a context object
    // that outlives the whole function.
    whenMade(ui.buttonPhoto, &context, [&](QPushButton *button) {
        ++madeTimes;
        madeButton = button;
    });
    // The second registration's context is deleted before the page is made, and the check after
    // the build expects that callback never to run.
    auto *gone = new QObject;
    bool goneRan = false;
    whenMade(ui.buttonPhoto, gone, [&](QPushButton *) { goneRan = true; });
    delete gone;
    // Comparing the member with a QObject pointer must not make the page, as the emptiness check
    // on the next line confirms.
    QVERIFY(!(ui.buttonPhoto == static_cast<QObject *>(dialog)));
    QVERIFY(ui.pageCamera->children().isEmpty());
    QCOMPARE(madeTimes, 0);

    // Touching a widget makes its page, and only that page, in its place and with its looks.
    const int cameraIndex = ui.stackedWidgetBase->indexOf(ui.pageCamera);
    // Reading the object name is the first touch of the widget, which makes the camera page.
    QCOMPARE(ui.buttonPhoto->objectName(), QStringLiteral("buttonPhoto"));
    // The waiting callback ran exactly once and got the new button.
    QCOMPARE(madeTimes, 1);
    QCOMPARE(madeButton, static_cast<QPushButton *>(ui.buttonPhoto));
    QVERIFY(!goneRan);
    QVERIFY(ui.pageCamera->isAncestorOf(ui.buttonPhoto));
    QCOMPARE(ui.stackedWidgetBase->indexOf(ui.pageCamera), cameraIndex);
    // Making one page leaves its siblings empty.
    QVERIFY(ui.pageResult->children().isEmpty());
    // Asking again for a page already made must not rebuild it or rerun its callbacks, so the
    // count stays 1.
    ui.buildPage(ui.pageCamera); // made once
    QCOMPARE(madeTimes, 1);
    bool ranAtOnce = false;
    // Registering after the page exists runs the callback before whenMade returns.
    whenMade(ui.buttonPhoto, &context, [&](QPushButton *) { ranAtOnce = true; });
    QVERIFY(ranAtOnce);

    // A page on screen when it is made shows its widgets, styled as in the whole form.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Switching the stack to a page not yet made must make it while it is shown, so its table is
    // visible at once.
    ui.stackedWidgetBase->setCurrentWidget(ui.pageWIFI);
    QVERIFY(ui.pageWIFI->isVisible());
    QVERIFY(ui.tableViewWireless->isVisible());
    QCOMPARE(ui.stackedWidgetBase->currentWidget(), ui.pageWIFI);
    // Same 24 px scroll bar width that lists() expects on a fully built form, so a page made late
    // gets the same style sheet.
    QCOMPARE(ui.tableViewWireless->verticalScrollBar()->sizeHint().width(), 24);
}

void TestMainForm::keepsGivenObjectName()
{
    // A local dialog and form, apart from the fixture's, to check that setupUi keeps an object
    // name set beforehand instead of writing its own.
    QDialog named;
    named.setObjectName(QStringLiteral("mainWindow"));
    Ui::MainDialog form;
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("mainWindow"));
    QCOMPARE(named.size(), QSize(1024, 600));
}

void TestMainForm::widgetInventory()
{
    // Every widget the main window reaches: the member's type is checked at compile time, its object
    // name, class and page at run time.
#define W(member, Class, page) inventoryRow<decltype(ui.member), Class *>(#member, #Class, #page, ui.member)
    // Through the W macro, #member gives the expected object name and #Class the expected class
    // name, so each row states them only once, while decltype(ui.member) drives the compile-time
    // check.
    const Row rows[] = {
        // MainDialog
        W(stackedWidgetBase, QStackedWidget, MainDialog),
        // pageStart
        W(pageStart, QWidget, pageStart),
        W(labelVersion, QLabel, pageStart),
        // pageMain
        W(stackedWidgetMain, QStackedWidget, pageMain),
        W(pageMain, QWidget, pageMain),
        W(labelMainSignal, QLabel, pageMain),
        W(labelReferral, QLabel, pageMain),
        W(labelTime, QLabel, pageMain),
        W(labelReferralIndex, QLabel, pageMain),
        W(labelBattery, QLabel, pageMain),
        // pageWithMenu
        W(stackedWidgetWithMenu, QStackedWidget, pageWithMenu),
        W(pageWithMenu, QWidget, pageWithMenu),
        W(buttonSetup, QPushButton, pageWithMenu),
        W(buttonHistory, QPushButton, pageWithMenu),
        W(buttonCamera, QPushButton, pageWithMenu),
        W(buttonReboot, QPushButton, pageWithMenu),
        W(buttonExtended, QPushButton, pageWithMenu),
        W(buttonHome, QPushButton, pageWithMenu),
        // pageInfoInput
        W(pageInfoInput, QWidget, pageInfoInput),
        W(frameName, QFrame, pageInfoInput),
        W(frameSex, QFrame, pageInfoInput),
        W(frameDate, QFrame, pageInfoInput),
        W(labelName, QLabel, pageInfoInput),
        W(labelFemale, QLabel, pageInfoInput),
        W(labelMale, QLabel, pageInfoInput),
        W(labelDate, QLabel, pageInfoInput),
        W(labelYM, QLabel, pageInfoInput),
        W(labelMD, QLabel, pageInfoInput),
        W(labelBirthday, QLabel, pageInfoInput),
        W(editName, QLineEdit, pageInfoInput),
        W(editDate, QLineEdit, pageInfoInput),
        W(buttonMale, QPushButton, pageInfoInput),
        W(buttonFemale, QPushButton, pageInfoInput),
        // pageResult
        W(pageResult, QWidget, pageResult),
        W(labelResultRefer, QLabel, pageResult),
        W(labelSPHR, QLabel, pageResult),
        W(labelSphr, QLabel, pageResult),
        W(labelSPHL, QLabel, pageResult),
        W(labelSphl, QLabel, pageResult),
        W(labelCYLR, QLabel, pageResult),
        W(labelCylr, QLabel, pageResult),
        W(labelCYLL, QLabel, pageResult),
        W(labelCyll, QLabel, pageResult),
        W(labelResultPass, QLabel, pageResult),
        W(labelIPD, QLabel, pageResult),
        W(labelIPDUnit, QLabel, pageResult),
        W(labelPD, QLabel, pageResult),
        W(labelOD, QLabel, pageResult),
        W(labelOS, QLabel, pageResult),
        W(labelUserName, QLabel, pageResult),
        W(labelUserResult, QLabel, pageResult),
        W(labelAxisR, QLabel, pageResult),
        W(labelAxisR2, QLabel, pageResult),
        W(labelAxisL, QLabel, pageResult),
        W(labelAxisL2, QLabel, pageResult),
        W(buttonMailResult, QPushButton, pageResult),
        W(buttonPrintResult, QPushButton, pageResult),
        // pageNoMenu
        W(stackedWidgetNoMenu, QStackedWidget, pageNoMenu),
        W(pageNoMenu, QWidget, pageNoMenu),
        // pageSetup
        W(pageSetup, QWidget, pageSetup),
        W(labelFactory, QLabel, pageSetup),
        W(buttonSetupReturn, QPushButton, pageSetup),
        W(buttonWIFI, QPushButton, pageSetup),
        W(buttonWIFI_2, QPushButton, pageSetup),
        W(buttonFactory, QPushButton, pageSetup),
        W(buttonFactory_2, QPushButton, pageSetup),
        W(buttonSleepTime, QPushButton, pageSetup),
        W(buttonSleepTime_2, QPushButton, pageSetup),
        W(buttonReferral, QPushButton, pageSetup),
        W(buttonReferral_2, QPushButton, pageSetup),
        W(buttonZone, QPushButton, pageSetup),
        W(buttonZone_2, QPushButton, pageSetup),
        W(buttonUpdate, QPushButton, pageSetup),
        W(buttonUpdate_2, QPushButton, pageSetup),
        W(buttonMachineID, QPushButton, pageSetup),
        W(buttonMachineID_2, QPushButton, pageSetup),
        W(buttonCountry, QPushButton, pageSetup),
        W(buttonCountry_2, QPushButton, pageSetup),
        W(buttonParam, QPushButton, pageSetup),
        W(buttonParam_2, QPushButton, pageSetup),
        // pageHistory
        W(pageHistory, QWidget, pageHistory),
        W(editSearch, QLineEdit, pageHistory),
        W(buttonSearch, QPushButton, pageHistory),
        W(buttonHistoryReturn, QPushButton, pageHistory),
        W(buttonHistoryDelete, QPushButton, pageHistory),
        W(buttonHistoryExport, QPushButton, pageHistory),
        W(buttonSelectAll, QPushButton, pageHistory),
        W(buttonSelectAll2, QPushButton, pageHistory),
        W(buttonHistoryPhoto, QPushButton, pageHistory),
        W(tableViewSearchResult, QTableView, pageHistory),
        // pageParam
        W(pageParam, QWidget, pageParam),
        W(valueParamPitch, QLabel, pageParam),
        W(labelParamPitch, QLabel, pageParam),
        W(labelParamTitle, QLabel, pageParam),
        W(labelParamDistance, QLabel, pageParam),
        W(valueParamDistance, QLabel, pageParam),
        W(labelParamEmailReporting, QLabel, pageParam),
        W(labelParamEmailAddress, QLabel, pageParam),
        W(labelParamTitle_2, QLabel, pageParam),
        W(labelParamEmailAddressValue, QLabel, pageParam),
        W(buttonParamReturn, QPushButton, pageParam),
        W(buttonParamPitchSub, QPushButton, pageParam),
        W(buttonParamPitchPlus, QPushButton, pageParam),
        W(buttonParamDistanceSub, QPushButton, pageParam),
        W(buttonParamDistancePlus, QPushButton, pageParam),
        W(buttonParamEmailReporting, QPushButton, pageParam),
        // pageReferral
        W(stackedWidgetReferral, QStackedWidget, pageReferral),
        W(pageReferral, QWidget, pageReferral),
        W(pageMatta, QWidget, pageReferral),
        W(pageArthur2, QWidget, pageReferral),
        W(pageArnold, QWidget, pageReferral),
        W(labelMattaArnoldNum, QLabel, pageReferral),
        W(labelMattaArnoldList, QLabel, pageReferral),
        W(labelMattaArthur2Num, QLabel, pageReferral),
        W(labelMattaArthur2List, QLabel, pageReferral),
        W(labelMattaMattaNum, QLabel, pageReferral),
        W(labelMattaMattaSel, QLabel, pageReferral),
        W(labelMattaMattaList, QLabel, pageReferral),
        W(labelMatta1, QLabel, pageReferral),
        W(labelMatta2, QLabel, pageReferral),
        W(labelMatta3, QLabel, pageReferral),
        W(labelMatta4, QLabel, pageReferral),
        W(labelMatta5, QLabel, pageReferral),
        W(labelArthur2ArnoldNum, QLabel, pageReferral),
        W(labelArthur2ArnoldList, QLabel, pageReferral),
        W(labelArthur2MattaNum, QLabel, pageReferral),
        W(labelArthur2MattaList, QLabel, pageReferral),
        W(labelArthur2Arthur2Num, QLabel, pageReferral),
        W(labelArthur2Arthur2Sel, QLabel, pageReferral),
        W(labelArthur2Arthur2List, QLabel, pageReferral),
        W(labelArthur21, QLabel, pageReferral),
        W(labelArthur22, QLabel, pageReferral),
        W(labelArthur23, QLabel, pageReferral),
        W(labelArthur24, QLabel, pageReferral),
        W(labelArthur25, QLabel, pageReferral),
        W(labelArnoldArnoldNum, QLabel, pageReferral),
        W(labelArnoldArnoldSel, QLabel, pageReferral),
        W(labelArnoldArnoldList, QLabel, pageReferral),
        W(labelArnold1, QLabel, pageReferral),
        W(labelArnold2, QLabel, pageReferral),
        W(labelArnold3, QLabel, pageReferral),
        W(labelArnold4, QLabel, pageReferral),
        W(labelArnold5, QLabel, pageReferral),
        W(labelArnoldMattaNum, QLabel, pageReferral),
        W(labelArnoldMattaList, QLabel, pageReferral),
        W(labelArnoldArthur2Num, QLabel, pageReferral),
        W(labelArnoldArthur2List, QLabel, pageReferral),
        W(buttonMattaArnold, QPushButton, pageReferral),
        W(buttonMattaArthur2, QPushButton, pageReferral),
        W(buttonMattaMatta, QPushButton, pageReferral),
        W(buttonArthur2Arnold, QPushButton, pageReferral),
        W(buttonArthur2Matta, QPushButton, pageReferral),
        W(buttonArthur2Arthur2, QPushButton, pageReferral),
        W(buttonArnoldArnold, QPushButton, pageReferral),
        W(buttonArnoldMatta, QPushButton, pageReferral),
        W(buttonArnoldArthur2, QPushButton, pageReferral),
        W(buttonReferralReturn, QPushButton, pageReferral),
        // pageUserDetail
        W(pageUserDetail, QWidget, pageUserDetail),
        W(labelUserDetailTime, QLabel, pageUserDetail),
        W(labelUserDetailLeft, QLabel, pageUserDetail),
        W(labelUserDetailRight, QLabel, pageUserDetail),
        W(labelUserDetailSPHL, QLabel, pageUserDetail),
        W(labelUserDetailCYLL, QLabel, pageUserDetail),
        W(labelUserDetailSPHR, QLabel, pageUserDetail),
        W(labelUserDetailCYLR, QLabel, pageUserDetail),
        W(labelUserDetailIPD, QLabel, pageUserDetail),
        W(labelUserDetailName, QLabel, pageUserDetail),
        W(labelUserDetailAXISL, QLabel, pageUserDetail),
        W(labelUserDetailAXISR, QLabel, pageUserDetail),
        W(labelUserDetailIPD_2, QLabel, pageUserDetail),
        W(buttonUserDetailReturn, QPushButton, pageUserDetail),
        W(tableViewUserDetail, QTableView, pageUserDetail),
        // pageTimeZone
        W(pageTimeZone, QWidget, pageTimeZone),
        W(labelTimeZone, QLabel, pageTimeZone),
        W(labelTimeZoneTitle, QLabel, pageTimeZone),
        W(labelTimeZoneDesp, QLabel, pageTimeZone),
        W(labelTimeZoneIndex1, QLabel, pageTimeZone),
        W(labelTimeZoneIndex2, QLabel, pageTimeZone),
        W(labelTimeZoneTime, QLabel, pageTimeZone),
        W(labelTimeZoneZone, QLabel, pageTimeZone),
        W(labelTimeZoneTimeValue, QLabel, pageTimeZone),
        W(labelTimeZoneZoneValue, QLabel, pageTimeZone),
        W(buttonTimeZoneReturn, QPushButton, pageTimeZone),
        W(buttonTimeZone, QPushButton, pageTimeZone),
        // pageSleepTime
        W(pageSleepTime, QWidget, pageSleepTime),
        W(labelClock, QLabel, pageSleepTime),
        W(labelClockShutdownValue, QLabel, pageSleepTime),
        W(labelClockTitle, QLabel, pageSleepTime),
        W(labelClockIndex1, QLabel, pageSleepTime),
        W(labelClockShutdown, QLabel, pageSleepTime),
        W(labelClockIndex2, QLabel, pageSleepTime),
        W(labelClockScreen, QLabel, pageSleepTime),
        W(labelClockDesp, QLabel, pageSleepTime),
        W(labelClockScreenValue, QLabel, pageSleepTime),
        W(buttonSleepTimeReturn, QPushButton, pageSleepTime),
        W(buttonClockShutdown, QPushButton, pageSleepTime),
        W(buttonClockScreen, QPushButton, pageSleepTime),
        // pageMachineID
        W(pageMachineID, QWidget, pageMachineID),
        W(labelMainSignal_2, QLabel, pageMachineID),
        W(labelPrinterIDDesp, QLabel, pageMachineID),
        W(labelMachineIDBarcode, QLabel, pageMachineID),
        W(labelMachineIDModel, QLabel, pageMachineID),
        W(labelMachineIDSWVersion, QLabel, pageMachineID),
        W(editPrinterID, QLineEdit, pageMachineID),
        W(buttonMachineIDReturn, QPushButton, pageMachineID),
        W(buttonPrintTestpage, QPushButton, pageMachineID),
        W(buttonPrintPrompt, QPushButton, pageMachineID),
        W(buttonScanPrinter, QPushButton, pageMachineID),
        W(buttonPrinterSelect, QPushButton, pageMachineID),
        // pageCountry
        W(pageCountry, QWidget, pageCountry),
        W(labelClockTitle_2, QLabel, pageCountry),
        W(labelLanguage, QLabel, pageCountry),
        W(buttonCountryReturn, QPushButton, pageCountry),
        W(buttonSelectUS, QPushButton, pageCountry),
        W(buttonSelectIndia, QPushButton, pageCountry),
        W(buttonSelectChina, QPushButton, pageCountry),
        W(buttonSelectUS2, QPushButton, pageCountry),
        W(buttonSelectIndia2, QPushButton, pageCountry),
        W(buttonSelectChina2, QPushButton, pageCountry),
        W(buttonSelectChinese2, QPushButton, pageCountry),
        W(buttonSelectEnglish, QPushButton, pageCountry),
        W(buttonSelectEnglish2, QPushButton, pageCountry),
        W(buttonSelectChinese, QPushButton, pageCountry),
        W(buttonSelectSpanish, QPushButton, pageCountry),
        W(buttonSelectSpanish2, QPushButton, pageCountry),
        // pageExtended
        W(pageExtended, QWidget, pageExtended),
        W(labelExtendedTitle, QLabel, pageExtended),
        W(buttonExtendedReturn, QPushButton, pageExtended),
        W(buttonExtColorVisionIcon, QPushButton, pageExtended),
        W(buttonExtColorVision, QPushButton, pageExtended),
        W(buttonExtAcuityIcon, QPushButton, pageExtended),
        W(buttonExtAcuity, QPushButton, pageExtended),
        W(buttonExtContrastIcon, QPushButton, pageExtended),
        W(buttonExtContrast, QPushButton, pageExtended),
        // pageWIFI
        W(pageWIFI, QWidget, pageWIFI),
        W(labelTilte, QLabel, pageWIFI),
        W(buttonWIFIReturn, QPushButton, pageWIFI),
        W(tableViewWireless, QTableView, pageWIFI),
        // pageCamera
        W(pageCamera, QWidget, pageCamera),
        W(frameCamera, QFrame, pageCamera),
        W(labelDistanceValue, QLabel, pageCamera),
        W(labelNameValue, QLabel, pageCamera),
        W(labelIspExp, QLabel, pageCamera),
        W(labelIspGain, QLabel, pageCamera),
        W(labelDistance, QLabel, pageCamera),
        W(labelBrightness, QLabel, pageCamera),
        W(labelBrightnessValue, QLabel, pageCamera),
        W(labelCameraName, QLabel, pageCamera),
        W(labelPitch, QLabel, pageCamera),
        W(labelPitchValue, QLabel, pageCamera),
        W(labelPhoto, QLabel, pageCamera),
        W(labelLineRT2_2, QLabel, pageCamera),
        W(labelLineRT2, QLabel, pageCamera),
        W(labelLineLT2, QLabel, pageCamera),
        W(labelLineC2_2, QLabel, pageCamera),
        W(labelLineDOF, QLabel, pageCamera),
        W(labelLineRB2, QLabel, pageCamera),
        W(labelLineRB1, QLabel, pageCamera),
        W(labelLineRB1_2, QLabel, pageCamera),
        W(labelLineLB1_2, QLabel, pageCamera),
        W(labelLineC2, QLabel, pageCamera),
        W(labelLineLB2, QLabel, pageCamera),
        W(labelLineLT1_2, QLabel, pageCamera),
        W(labelLineLB2_2, QLabel, pageCamera),
        W(labelLineLT2_2, QLabel, pageCamera),
        W(labelLineRT1, QLabel, pageCamera),
        W(labelLineC1, QLabel, pageCamera),
        W(labelLineRB2_2, QLabel, pageCamera),
        W(labelLineLB1, QLabel, pageCamera),
        W(labelLineC1_2, QLabel, pageCamera),
        W(labelLineLT1, QLabel, pageCamera),
        W(labelLineRT1_2, QLabel, pageCamera),
        W(lineEditIspExp, QLineEdit, pageCamera),
        W(lineEditIspGain, QLineEdit, pageCamera),
        W(buttonFlash, QPushButton, pageCamera),
        W(buttonPhoto, QPushButton, pageCamera),
        W(buttonCameraReturn, QPushButton, pageCamera),
        W(buttonFocusAuto, QPushButton, pageCamera),
    };
#undef W

    // The 19 distinct page names, MainDialog included. Inner stack pages such as pageMatta are
    // missing because they appear only as row names.
    QSet<QString> pages;
    for (const Row &row : rows)
        pages.insert(QLatin1String(row.page));

    QSet<QString> seen;
    for (const Row &row : rows) {
        const QString name = QLatin1String(row.name);
        // A row listed twice fails with its name.
        QVERIFY2(!seen.contains(name), row.name);
        seen.insert(name);
        // A null member fails here with its name instead of crashing on the next line.
        QVERIFY2(row.member, row.name);
        QCOMPARE(row.member->objectName(), name);
        // metaObject() gives the most derived class, so a subclass of the expected class fails
        // even though the static type matched.
        QCOMPARE(row.member->metaObject()->className(), row.className);
        // Exactly one widget anywhere under the dialog may carry this object name.
        QCOMPARE(dialog->findChildren<QWidget *>(name).size(), 1);
        // A widget that had become its own top-level window would report itself here instead of
        // the dialog.
        QVERIFY2(row.member->window() == dialog, row.name);
        // The nearest listed page above the widget must be the one in its row: for
        // stackedWidgetMain that is its parent pageMain.
        QCOMPARE(ownerPage(row.member, pages), QString::fromLatin1(row.page));
    }
    // Must equal the number of rows, so adding or removing a row means updating 278.
    QCOMPARE(seen.size(), 278);
}

void TestMainForm::stackTree_data()
{
    // stack is the object name, parent the object name of its parent widget, geometry its
    // rectangle in that parent, and pages the object names of its pages in index order.
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("base") << "stackedWidgetBase"
                          << "MainDialog" << QRect(0, 0, 1024, 600)
                          << QStringList { "pageStart", "pageMain", "pageWIFI", "pageCamera" };
    QTest::newRow("main") << "stackedWidgetMain"
                          << "pageMain" << QRect(0, 70, 1024, 530)
                          << QStringList { "pageWithMenu", "pageNoMenu" };
    QTest::newRow("with menu") << "stackedWidgetWithMenu"
                               << "pageWithMenu" << QRect(0, 0, 1024, 410)
                               << QStringList { "pageInfoInput", "pageResult" };
    // The (-10, -10) offset inside pageNoMenu, which itself sits at (0, 70) on the screen, puts
    // every page of this stack at (-10, 60) on screen, as pagePlacementOnScreen expects.
    QTest::newRow("no menu") << "stackedWidgetNoMenu"
                             << "pageNoMenu" << QRect(-10, -10, 1024, 540)
                             << QStringList { "pageSetup",     "pageHistory",    "pageParam",
                                              "pageReferral",  "pageUserDetail", "pageTimeZone",
                                              "pageSleepTime", "pageMachineID",  "pageCountry",
                                              "pageExtended" };
    QTest::newRow("referral") << "stackedWidgetReferral"
                              << "pageReferral" << QRect(0, 0, 1024, 410)
                              << QStringList { "pageMatta", "pageArthur2", "pageArnold" };
}

void TestMainForm::stackTree()
{
    QFETCH(QString, stack);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QStringList, pages);

    // Null when the name is missing, which the QVERIFY below catches before the dereference.
    auto *widget = dialog->findChild<QStackedWidget *>(stack);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    // The count and then each index are compared, so pages in a different order fail even when the
    // set is the same.
    QCOMPARE(widget->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(widget->widget(i)->objectName(), pages.at(i));
}

void TestMainForm::pagePlacementOnScreen_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QRect>("onScreen");
    QTest::newRow("start") << "pageStart" << QRect(0, 0, 1024, 600);
    QTest::newRow("info input") << "pageInfoInput" << QRect(0, 70, 1024, 410);
    QTest::newRow("result") << "pageResult" << QRect(0, 70, 1024, 410);
    // Ten rows, each named after its page and all expecting the same rectangle, because they share
    // the no-menu stack.
    for (const char *page :
         { "pageSetup", "pageHistory", "pageParam", "pageReferral", "pageUserDetail", "pageTimeZone",
           "pageSleepTime", "pageMachineID", "pageCountry", "pageExtended" })
        QTest::newRow(page) << page << QRect(-10, 60, 1024, 540);
    QTest::newRow("wifi") << "pageWIFI" << QRect(0, 0, 1024, 600);
    QTest::newRow("camera") << "pageCamera" << QRect(0, 0, 1024, 600);
}

void TestMainForm::pagePlacementOnScreen()
{
    QFETCH(QString, page);
    QFETCH(QRect, onScreen);
    // The row's page is found anywhere under the dialog; earlier rows may have left other stacks
    // on other pages, which does not matter because showPage sets every stack on this page's path.
    QWidget *w = dialog->findChild<QWidget *>(page);
    QVERIFY(w);
    // Shown before the dialog is shown, so the first exposed frame already has the page in place.
    showPage(w);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(w->isVisible());
    // mapTo adds up the offsets of every ancestor. For pageResult that is stackedWidgetMain at (0,
    // 70) plus stackedWidgetWithMenu at (0, 0), giving (0, 70) and the page's 1024 x 410 size.
    QCOMPARE(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()), onScreen);
}

void TestMainForm::returnButtonsShareOneSquare()
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QList<QPushButton *> buttons { ui.buttonSetupReturn,      ui.buttonHistoryReturn,
                                         ui.buttonParamReturn,      ui.buttonReferralReturn,
                                         ui.buttonUserDetailReturn, ui.buttonTimeZoneReturn,
                                         ui.buttonSleepTimeReturn,  ui.buttonMachineIDReturn,
                                         ui.buttonCountryReturn,    ui.buttonExtendedReturn,
                                         ui.buttonWIFIReturn };
    // A button's parent is shown through every stack above it, and the button must land on the
    // same 110 x 110 square in dialog coordinates. If it sits directly on a no-menu page, which
    // starts at (-10, 60), its own position must be (60, 410).
    for (QPushButton *button : buttons) {
        QWidget *page = button->parentWidget();
        showPage(page);
        QVERIFY(button->isVisible());
        QCOMPARE(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size()), QRect(50, 470, 110, 110));
        QCOMPARE(button->iconSize(), QSize(110, 110));
    }
}

void TestMainForm::widgetRules()
{
    // The form places everything by hand and hides nothing (the stacks hide their other pages).
    int named = 0;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Unnamed children and those named with the qt_ prefix are internal parts of the tables,
        // such as their viewports and scroll bars.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue; // parts of the tables
        ++named;
        // isHidden reports an explicit hide, so this works on a dialog never shown. Pages directly
        // inside a stack are skipped because the stack hides every page but the current one.
        if (!qobject_cast<QStackedWidget *>(w->parentWidget()))
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
        // QStackedWidget is exempt because it keeps its pages in a layout of its own.
        if (!qobject_cast<QStackedWidget *>(w))
            QVERIFY2(!w->layout(), qPrintable(w->objectName()));
    }
    // Counts named widgets that are not in the inventory as well, such as frameFactory, which is
    // why it exceeds the inventory's 278.
    QCOMPARE(named, 317);

    // Every push button takes no focus except these two, which keep QPushButton's default strong
    // focus, and only buttonFlash is flat.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        const bool keepsDefault = b == ui.buttonSearch || b == ui.buttonPrintPrompt;
        QCOMPARE(b->focusPolicy(), keepsDefault ? Qt::StrongFocus : Qt::NoFocus);
        QCOMPARE(b->isFlat(), b == ui.buttonFlash);
    }
    for (QFrame *f : dialog->findChildren<QFrame *>()) {
        // Only widgets whose class is exactly QFrame are checked. Labels, tables and stacks also
        // derive from QFrame but carry frame settings of their own.
        if (qstrcmp(f->metaObject()->className(), "QFrame") != 0)
            continue;
        QCOMPARE(f->frameShape(), QFrame::StyledPanel);
        QCOMPARE(f->frameShadow(), QFrame::Raised);
    }

    // Check squares draw a 100 x 100 icon inside 50 x 50 without growing.
    for (QPushButton *b :
         { ui.buttonParamEmailReporting, ui.buttonSelectUS, ui.buttonSelectIndia, ui.buttonSelectChina,
           ui.buttonSelectEnglish2, ui.buttonSelectChinese2, ui.buttonSelectSpanish2 }) {
        // The fixed size is smaller than the icon size, so the icon is drawn clipped inside 50 x
        // 50 rather than growing the button.
        QCOMPARE(b->size(), QSize(50, 50));
        QCOMPARE(b->iconSize(), QSize(100, 100));
        QVERIFY(!b->icon().isNull());
    }
    // The language names are the form's own and stay as they are in every language.
    installLanguage(QStringLiteral("zh_CN"));
    ui.retranslateUi(dialog);
    QCOMPARE(ui.buttonSelectEnglish->text(), QStringLiteral("English"));
    QCOMPARE(ui.buttonSelectChinese->text(), QStringLiteral("中文"));
    QCOMPARE(ui.buttonSelectSpanish->text(), QStringLiteral("Español"));
    // This button does change to the catalogue's text, which shows the catalogue applied while the
    // three language names above stayed native.
    QCOMPARE(ui.buttonSelectUS2->text(), QStringLiteral("美国"));
}

void TestMainForm::infoInputFields()
{
    // With no focus the date field cannot be typed into; the name field takes focus only from a
    // click.
    QCOMPARE(ui.editDate->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui.editName->focusPolicy(), Qt::ClickFocus);
    // The prompts are field content, not placeholders.
    QCOMPARE(ui.editName->text(), QStringLiteral("Please enter your name"));
    QVERIFY(ui.editName->placeholderText().isEmpty());
    QCOMPARE(ui.editDate->text(), QStringLiteral("Year-Month-Date"));
    // Both separators carry "-" text in formTexts but have zero height.
    QCOMPARE(ui.labelYM->height(), 0);
    QCOMPARE(ui.labelMD->height(), 0);

    showPage(ui.pageInfoInput);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The click must leave the date field without focus, and the following click on the name field
    // gives it focus.
    QTest::mouseClick(ui.editDate, Qt::LeftButton);
    QVERIFY(!ui.editDate->hasFocus());
    QTest::mouseClick(ui.editName, Qt::LeftButton);
    QVERIFY(ui.editName->hasFocus());
}

void TestMainForm::stackingOrder()
{
    // Both bands visible: the Refer band covers the Pass band.
    QCOMPARE(ui.pageResult->childAt(512, 360), ui.labelResultRefer);
    // The change stays on this function's dialog only; the next function's init builds a new one.
    ui.labelResultRefer->hide();
    QCOMPARE(ui.pageResult->childAt(512, 360), ui.labelResultPass);

    // A press on the factory mark reaches the tile's button.
    QCOMPARE(ui.frameFactory->childAt(95, 25), ui.buttonFactory_2);
    // The printer picker lies over the right end of the printer field.
    QCOMPARE(ui.frameMachineIDPrinter->childAt(327, 147), ui.buttonPrinterSelect);
    // Left of the picker the same row still hits the field, so the picker covers only its right
    // end.
    QCOMPARE(ui.frameMachineIDPrinter->childAt(200, 147), ui.editPrinterID);

    // Reticle: every line above the picture, thick above thin, the thick centre bar above the pitch guide.
    QCOMPARE(ui.frameCamera->childAt(200, 200), ui.labelPhoto);
    QCOMPARE(ui.frameCamera->childAt(420, 200), ui.labelLineC2_2);
    QCOMPARE(ui.frameCamera->childAt(440, 170), ui.labelLineC1_2);
    QCOMPARE(ui.frameCamera->childAt(60, 51), ui.labelLineLT2_2);
    QCOMPARE(ui.frameCamera->childAt(837, 320), ui.labelLineRB2_2);
    QCOMPARE(ui.frameCamera->childAt(800, 342), ui.labelLineRB1_2);
    ui.labelLineC2_2->hide();
    // labelLineDOF spans x 403 to 477 and y 198 to 202, so both probes fall inside it. Row 199
    // returns DOF and row 200 returns C2, so C2 lies above DOF and does not reach row 199.
    QCOMPARE(ui.frameCamera->childAt(420, 199), ui.labelLineDOF);
    QCOMPARE(ui.frameCamera->childAt(420, 200), ui.labelLineC2);
    QCOMPARE(ui.labelLineDOF->geometry(), QRect(403, 198, 75, 5));

    // The referral frames on the Matta page do not overlap whatever their order.
    const QList<QFrame *> frames
        = ui.pageMatta->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(frames.size(), 4);
    // Each pair of the four frames is checked in both orders; a frame is allowed to meet only
    // itself.
    for (QFrame *a : frames)
        for (QFrame *b : frames)
            QVERIFY(a == b || !a->geometry().intersects(b->geometry()));
}

void TestMainForm::eachWidgetPolishedOnce()
{
    // Under the window's style sheets, a page put into its stack after its widgets were made gets
    // every widget of it polished again, once per stack above it: most of the form's time at start.
    const QString baseStyle = QApplication::style()->objectName();
    // QPointer turns null when the style is deleted, which the check after the restore relies on.
    QPointer<CountingStyle> style = new CountingStyle(baseStyle);
    // The application takes ownership of the counting style and deletes the style it replaces.
    QApplication::setStyle(style);
    QStringList twice, never;
    {
        // Its own window and form, without buildAll, so the counts cover the start path alone and
        // not the fixture's pre-built dialog.
        QDialog window;
        Ui::MainDialog form;
        form.setupUi(&window);
        window.resize(1024, 600);
        window.show();
        // A window never exposed adds an entry to never, so the function fails with that message
        // instead of passing on empty lists.
        if (QTest::qWaitForWindowExposed(&window)) {
            for (const QWidget *w : window.findChildren<QWidget *>()) {
                const int count = style->polishes.value(w);
                // Each widget polished more than once is listed with its count, for example
                // "labelTime (3)", so one failure message names them all.
                if (count > 1)
                    twice << QStringLiteral("%1 (%2)").arg(w->objectName()).arg(count);
                // Hidden widgets, such as those on pages not shown, may stay unpolished; only
                // visible ones must have been polished.
                if (count == 0 && w->isVisible())
                    never << w->objectName();
            }
        } else {
            never << QStringLiteral("the window, never exposed");
        }
    }
    // Setting the new style makes the application delete the counting style it owned.
    QApplication::setStyle(QStyleFactory::create(baseStyle));
    QVERIFY(!style); // the application deleted it with the next style
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral(", "))));
    QVERIFY2(never.isEmpty(), qPrintable(never.join(QStringLiteral(", "))));
}

void TestMainForm::cameraControls()
{
    QCOMPARE(ui.buttonPhoto->iconSize(), QSize(80, 80));
    QCOMPARE(ui.buttonCameraReturn->iconSize(), QSize(60, 60));
    QCOMPARE(ui.buttonFlash->iconSize(), QSize(100, 100));
    QVERIFY(ui.lineEditIspExp->isReadOnly());
    QVERIFY(ui.lineEditIspGain->isReadOnly());
    QCOMPARE(ui.lineEditIspExp->text(), QStringLiteral("--"));
    QCOMPARE(ui.lineEditIspGain->text(), QStringLiteral("--"));

    showPage(ui.pageCamera);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Typing into the read-only field must leave "--" in place.
    QTest::keyClicks(ui.lineEditIspExp, QStringLiteral("123"));
    QCOMPARE(ui.lineEditIspExp->text(), QStringLiteral("--"));

    // The form leaves both reticle sets visible; the overlay picks one.
    const QList<QLabel *> lines = ui.frameCamera->findChildren<QLabel *>(QRegularExpression("^labelLine"));
    QCOMPARE(lines.size(), 21);
    for (QLabel *line : lines)
        QVERIFY2(line->isVisible(), qPrintable(line->objectName()));
    // The camera page sits at (0, 0) in the base stack, so this is the frame's own offset inside
    // the page.
    QCOMPARE(QRect(ui.frameCamera->mapTo(dialog, QPoint(0, 0)), ui.frameCamera->size()),
             QRect(140, 165, 880, 400));
}

void TestMainForm::referralMarks()
{
    // Each pass builds object names from the standard's string S: page S, a mark label<S><S>Sel
    // inside frame<S><S>, and a card frame<S>Desp.
    for (const QString &standard :
         { QStringLiteral("Matta"), QStringLiteral("Arthur2"), QStringLiteral("Arnold") }) {
        QWidget *page = dialog->findChild<QWidget *>(QStringLiteral("page") + standard);
        QVERIFY(page);
        // Exactly one label ending in Sel per page, and it must carry a pixmap.
        const QList<QLabel *> marks = page->findChildren<QLabel *>(QRegularExpression("Sel$"));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first()->objectName(), QStringLiteral("label%1%1Sel").arg(standard));
        QCOMPARE(marks.first()->parentWidget()->objectName(), QStringLiteral("frame%1%1").arg(standard));
        QVERIFY(!marks.first()->pixmap(Qt::ReturnByValue).isNull());

        // Three rows of 810 x 55 and one description card of 810 x 150, five lines each.
        auto *desc = page->findChild<QFrame *>(QStringLiteral("frame%1Desp").arg(standard));
        QVERIFY(desc);
        QCOMPARE(desc->size(), QSize(810, 150));
        for (int k = 1; k <= 5; ++k) {
            auto *line = desc->findChild<QLabel *>(QStringLiteral("label%1%2").arg(standard).arg(k));
            QVERIFY(line);
            // Lines start 8 px down at a 25 px pitch: k = 1 lies at y 8 and k = 5 at y 108, ending
            // at 132 inside the 150 px card.
            QCOMPARE(line->geometry(), QRect(25, 8 + 25 * (k - 1), 780, 25));
        }
        // The description card follows the selected row 5 px lower.
        QWidget *selected = marks.first()->parentWidget();
        // bottom() is y + height - 1, so the card starts 5 px below the row: a row at y 100 with
        // height 55 has bottom 154 and puts the card at 160.
        QCOMPARE(desc->y(), selected->geometry().bottom() + 1 + 5);
    }
}

void TestMainForm::lists()
{
    QCOMPARE(ui.tableViewSearchResult->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(ui.tableViewSearchResult->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(ui.tableViewSearchResult->frameShape(), QFrame::NoFrame);
    QCOMPARE(ui.tableViewUserDetail->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!ui.tableViewUserDetail->showGrid());
    QCOMPARE(ui.tableViewWireless->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(ui.tableViewWireless->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(ui.tableViewWireless->showGrid());
    // The same three tables are checked for focus here and measured below.
    const QList<QTableView *> tables { ui.tableViewSearchResult, ui.tableViewUserDetail,
                                       ui.tableViewWireless };
    for (QTableView *table : tables)
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);

    // Touch-sized scroll bar on the Wi-Fi list, thin ones on the history lists.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Each table's page is brought forward and the table and its scroll bar are polished, so style
    // sheets apply before their sizes are read.
    for (QTableView *table : tables) {
        showPage(table->parentWidget());
        table->ensurePolished();
        table->verticalScrollBar()->ensurePolished();
    }
    QCOMPARE(ui.tableViewWireless->verticalScrollBar()->sizeHint().width(), 24);
    QCOMPARE(ui.tableViewSearchResult->verticalScrollBar()->sizeHint().width(), 6);
    QCOMPARE(ui.tableViewUserDetail->verticalScrollBar()->sizeHint().width(), 6);
}

void TestMainForm::texts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("zh_CN") << "zh_CN";
    QTest::newRow("es_ES") << "es_ES";
}

void TestMainForm::texts()
{
    QFETCH(QString, locale);
    // A failed load returns from installLanguage; the function is already marked failed but still
    // runs its checks.
    installLanguage(locale);
    // Applies the installed catalogue, or none for a locale without one, to every text of the
    // form.
    ui.retranslateUi(dialog);

    QStringList wrong;
    for (const FormText &t : formTexts) {
        QWidget *w = widget(t.widget);
        QVERIFY2(w, t.widget);
        // en_US keeps the source column, so the English catalogue is expected to leave every text
        // as in the form.
        QString expected = QString::fromUtf8(t.source);
        if (locale == QLatin1String("zh_CN"))
            expected = QString::fromUtf8(t.zh);
        else if (locale == QLatin1String("es_ES") && t.es)
            expected = QString::fromUtf8(t.es);
        QString actual;
        // Labels are tried first, then buttons, then line edits. A widget of another class leaves
        // actual empty, so its row fails unless the expected text is empty.
        if (auto *label = qobject_cast<QLabel *>(w))
            actual = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            actual = button->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            actual = edit->text();
        // Mismatches are collected so that one failure lists every wrong widget with its actual
        // and expected text.
        if (actual != expected)
            wrong << QStringLiteral("%1: \"%2\" instead of \"%3\"").arg(t.widget, actual, expected);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

    // Texts without a Spanish rendering show in English.
    if (locale == QLatin1String("es_ES")) {
        QCOMPARE(ui.labelExtendedTitle->text(), QStringLiteral("Extended Functions"));
        QCOMPARE(ui.buttonWIFI->text(), QString::fromUtf8("Wi\u2011Fi"));
    }
}

void TestMainForm::retranslateClearsRuntimeTexts()
{
    for (const char *name : emptyTexts) {
        QWidget *w = widget(name);
        QVERIFY2(w, name);
        // Labels showing a pixmap are skipped, because QLabel::setText would clear the pixmap and
        // the checks below need it.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->pixmap(Qt::ReturnByValue).isNull())
                label->setText(QStringLiteral("runtime"));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->setText(QStringLiteral("runtime"));
        }
    }
    // Two texts with a design value are overwritten too, to show that retranslateUi restores them
    // and not only clears the empty ones.
    ui.labelSPHL->setText(QStringLiteral("-1.25"));
    ui.buttonFocusAuto->setText(QStringLiteral("AUTO ON"));
    ui.retranslateUi(dialog);

    // Every listed widget must be empty again, including the skipped pixmap labels, whose text was
    // empty all along.
    for (const char *name : emptyTexts) {
        QWidget *w = widget(name);
        if (auto *label = qobject_cast<QLabel *>(w))
            QVERIFY2(label->text().isEmpty(), name);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            QVERIFY2(button->text().isEmpty(), name);
    }
    // Both sphere labels carry the design text until the result page fills them.
    QCOMPARE(ui.labelSPHL->text(), QStringLiteral("SPHR"));
    QCOMPARE(ui.labelSPHR->text(), QStringLiteral("SPHR"));
    QCOMPARE(ui.buttonFocusAuto->text(), QStringLiteral("AUTO OFF"));
    // Pixmaps of picture labels survive a language switch.
    QVERIFY(!ui.labelBattery->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!ui.labelArnoldArnoldNum->pixmap(Qt::ReturnByValue).isNull());
    // The search field is in neither table, and retranslating must leave it empty.
    QVERIFY(ui.editSearch->text().isEmpty());
}

void TestMainForm::cataloguesFinished_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("zh_CN") << "zh_CN";
    QTest::newRow("es_ES") << "es_ES";
}

void TestMainForm::cataloguesFinished()
{
    QFETCH(QString, locale);
    // For es_ES the file is <source dir>/resources/translations/mainwindow_es_ES.ts, the editable
    // catalogue and not the compiled .qm.
    QFile file(sourceDir() + QStringLiteral("/resources/translations/mainwindow_%1.ts").arg(locale));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    int messages = 0;
    QStringList open;
    QString source;
    // Each message gives a <source> and then a <translation>. The last source text seen is kept so
    // a flagged translation can name its message.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            ++messages;
            // Any type attribute, such as unfinished, marks a message not ready and adds it to the
            // list.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (!type.isEmpty())
                open << QStringLiteral("%1 (%2)").arg(source, type);
        }
    }
    // A malformed file fails here even if every translation read so far was complete.
    QVERIFY(!xml.hasError());
    // A lower bound guards against a truncated or nearly empty catalogue passing with nothing
    // open.
    QVERIFY(messages >= 94);
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
}

void TestMainForm::resourcesExist()
{
    QFile form(sourceDir() + QStringLiteral("/mainwindow/maindialog.ui"));
    QVERIFY(form.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(form.readAll());
    QSet<QString> paths;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("(?<![A-Za-z]):/[A-Za-z0-9_@./-]+")).globalMatch(text);
    while (it.hasNext())
        paths.insert(it.next().captured(0));
    // Repeated paths count once because they go into a set.
    QVERIFY(paths.size() >= 40);

    for (const QString &path : paths) {
        // A path starting with ":/" refers to the resources compiled into the test, so the check
        // reads no disk file.
        QVERIFY2(QFile::exists(path), qPrintable(path + " is missing from the resources"));
        QImageReader reader(path);
        const QString suffix = QFileInfo(path).suffix();
        // The reader reports JPEG files as "jpeg", so the "jpg" suffix is mapped; every other
        // suffix is expected to equal the format name.
        const QByteArray expectedFormat = suffix == QLatin1String("jpg") ? "jpeg" : suffix.toLatin1();
        QCOMPARE(reader.format(), expectedFormat);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path));
        // A picture, not an empty box: several colours, more than one of them visible.
        QSet<QRgb> colours;
        // The scan stops as soon as four colours are found. Pixels with alpha 32 or less are
        // ignored, and the same colour at two alpha values counts twice because QRgb carries
        // alpha.
        for (int y = 0; y < image.height() && colours.size() < 4; ++y)
            for (int x = 0; x < image.width() && colours.size() < 4; ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) > 32)
                    colours.insert(px);
            }
        // A fully transparent or single-colour image never reaches four colours and fails with its
        // path.
        QVERIFY2(colours.size() >= 4, qPrintable(path + " has no picture"));
        // The file must also load through QIcon at a 48 x 48 request, the way the form's icons are
        // drawn.
        QVERIFY(!QIcon(path).pixmap(QSize(48, 48)).isNull());
    }
}

// Creates the application object the widget tests need and runs every private slot of the class.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
