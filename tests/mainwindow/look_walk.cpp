// Walks through the running main window the way an operator would — by pressing its buttons and
// fields — and saves a picture of the whole screen at every page, keypad and message box that can
// be reached without the camera, network and mail services, first in English, then the
// main pages again in Chinese and Spanish after switching the language on the region page.
//
// Run under a real display (Xvfb, 1024x600) with a device tree and a working directory of its own;
// scripts/look-walk prepares both:
//   look_walk OUTPUT_DIR
#include "application.h"
#include "btlistdlg.h"
#include "historymanager.h"
#include "maindialog.h"
#include "testrecord.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

class Walk
{
public:
    Walk(MainDialog *window, const QDir &dir)
        : window(window)
        , dir(dir)
    {
    }

    // The whole screen, so that dialogs and keypads over the window show too.
    void shot(const QString &name)
    {
        settle();
        const QString path
            = dir.filePath(QStringLiteral("%1_%2.png").arg(++count, 2, 10, QLatin1Char('0')).arg(name));
        if (QGuiApplication::primaryScreen()->grabWindow(0).save(path))
            ++saved;
        else
            QTextStream(stderr) << "could not save " << path << "\n";
    }

    void press(const QString &objectName)
    {
        auto *widget = window->findChild<QWidget *>(objectName);
        if (!widget) {
            QTextStream(stderr) << "no widget " << objectName << "\n";
            return;
        }
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }

    // Presses objectName, which opens a modal dialog; inside it, runs before(dialog), takes the
    // picture and closes the dialog with after(dialog).
    void modal(const QString &objectName, const QString &name, const std::function<void(QWidget *)> &before,
               const std::function<void(QWidget *)> &after)
    {
        expect(name, before, after);
        press(objectName);
    }

    // Watches for the next modal dialog other than the one open now; inside it, runs before(dialog),
    // takes the picture and closes the dialog with after(dialog).
    void expect(const QString &name, const std::function<void(QWidget *)> &before,
                const std::function<void(QWidget *)> &after)
    {
        QPointer<QWidget> outer = QApplication::activeModalWidget();
        auto *poll = new QTimer;
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget *dialog = QApplication::activeModalWidget();
            *waited += 20;
            if (dialog && dialog != outer && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                if (before)
                    before(dialog);
                shot(name);
                after(dialog);
            } else if (*waited > 5000) {
                poll->stop();
                poll->deleteLater();
                QTextStream(stderr) << "no dialog for " << name << "\n";
            }
        });
        poll->start(20);
    }

    static void reject(QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }
    static void accept(QWidget *dialog) { qobject_cast<QDialog *>(dialog)->accept(); }
    static void clickIn(QWidget *dialog, const QString &button)
    {
        if (auto *b = dialog->findChild<QPushButton *>(button))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            reject(dialog);
    }

    int saved = 0;

private:
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(40);
        }
    }

    MainDialog *window;
    QDir dir;
    int count = 0;
};

// A few people in the history, so that its pages show rows.
void seedHistory()
{
    HistoryManager *history = HistoryManager::instance();
    if (history->recordCount() > 0)
        return;
    const QStringList rows {
        "Ann Lee,Female,2016-04-12,2025-03-01 09:15,+0.50,-0.75,90,+0.25,-0.50,85,58,Pass",
        "Ann Lee,Female,2016-04-12,2025-03-08 10:02,+0.75,-1.00,95,+0.50,-0.75,80,58,Refer",
        "Bo Chen,Male,2018-11-30,2025-03-02 14:40,-1.25,-0.25,10,-1.00,-0.50,170,55,Refer",
        "Carla Ruiz,Female,2015-07-07,2025-03-03 11:20,+0.00,-0.25,180,+0.25,-0.25,5,60,Pass",
    };
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char(','));
        TestRecord r;
        r.userName = f[0];
        r.gender = f[1];
        r.birthDate = f[2];
        r.testTime = f[3];
        r.rightSphere = f[4];
        r.rightCylinder = f[5];
        r.rightAxis = f[6];
        r.leftSphere = f[7];
        r.leftCylinder = f[8];
        r.leftAxis = f[9];
        r.ipd = f[10];
        r.judgement = f[11];
        history->saveRecord(r);
    }
}

// The printer part of the machine-ID page with the stand-in printer "POS-58": search, the device
// list, the bound printer, a test page and the cloud printer type.
void walkPrinter(Walk &walk)
{
    walk.modal(QStringLiteral("buttonScanPrinter"), QStringLiteral("printer_list"), nullptr, [](QWidget *d) {
        auto *list = qobject_cast<BtListDlg *>(d);
        list->selectedRow = 0;
        list->done(1);
    });
    // The list opens when the scan has ended; then the bind and its connection test run.
    for (int i = 0; i < 40; ++i)
        QTest::qWait(100);
    walk.shot(QStringLiteral("printer_bound"));
    walk.press(QStringLiteral("buttonPrintTestpage"));
    walk.shot(QStringLiteral("printer_testpage_printing"));
    for (int i = 0; i < 30; ++i)
        QTest::qWait(100);
    walk.shot(QStringLiteral("printer_testpage_done"));
    walk.press(QStringLiteral("buttonPrintPrompt"));
    walk.shot(QStringLiteral("printer_cloud_type"));
    walk.press(QStringLiteral("buttonPrintPrompt"));
}

void walkEnglish(Walk &walk, MainDialog *window)
{
    walk.shot(QStringLiteral("infoinput"));

    const auto typeName = [](QWidget *dialog) {
        for (const char *key : { "buttonA", "buttonN", "buttonN" })
            QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(key)), Qt::LeftButton);
    };
    walk.modal(QStringLiteral("editName"), QStringLiteral("infoinput_name_keypad"), typeName, Walk::accept);
    const auto typeDate = [](QWidget *dialog) {
        for (const char *key :
             { "button2", "button0", "button1", "button6", "button0", "button4", "button1", "button2" }) {
            if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(key)))
                QTest::mouseClick(b, Qt::LeftButton);
        }
    };
    walk.modal(QStringLiteral("editDate"), QStringLiteral("infoinput_date_keypad"), typeDate, Walk::accept);
    walk.press(QStringLiteral("buttonFemale"));
    walk.shot(QStringLiteral("infoinput_filled_female"));
    // Without a Wi-Fi link the camera stays closed.
    walk.modal(QStringLiteral("buttonCamera"), QStringLiteral("infoinput_camera_refused"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
    walk.modal(QStringLiteral("buttonReboot"), QStringLiteral("power_off_box"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });

    walk.press(QStringLiteral("buttonExtended"));
    walk.shot(QStringLiteral("extended"));
    walk.press(QStringLiteral("buttonExtendedReturn"));

    walk.press(QStringLiteral("buttonHistory"));
    walk.shot(QStringLiteral("history"));
    walk.modal(QStringLiteral("editSearch"), QStringLiteral("history_search_keypad"), nullptr, Walk::reject);
    if (auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"))) {
        if (table->model() && table->model()->rowCount() > 0) {
            const QModelIndex first = table->model()->index(0, 1);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table->visualRect(first).center());
            walk.shot(QStringLiteral("user_detail"));
            walk.press(QStringLiteral("buttonUserDetailReturn"));
        }
    }
    walk.press(QStringLiteral("buttonHistoryReturn"));

    walk.press(QStringLiteral("buttonSetup"));
    walk.shot(QStringLiteral("setup"));
    walk.press(QStringLiteral("buttonWIFI"));
    walk.shot(QStringLiteral("wifi"));
    walk.press(QStringLiteral("buttonWIFIReturn"));

    walk.press(QStringLiteral("buttonReferral"));
    walk.shot(QStringLiteral("referral_arnold"));
    walk.press(QStringLiteral("buttonArnoldMatta"));
    walk.shot(QStringLiteral("referral_matta"));
    walk.press(QStringLiteral("buttonMattaArthur2"));
    walk.shot(QStringLiteral("referral_arthur2"));
    walk.press(QStringLiteral("buttonArthur2Arnold"));
    walk.press(QStringLiteral("buttonReferralReturn"));

    walk.press(QStringLiteral("buttonZone"));
    walk.shot(QStringLiteral("timezone"));
    walk.modal(QStringLiteral("buttonTimeZone"), QStringLiteral("timezone_chooser"), nullptr, Walk::reject);
    walk.press(QStringLiteral("buttonTimeZoneReturn"));

    walk.press(QStringLiteral("buttonSleepTime"));
    walk.shot(QStringLiteral("sleeptime"));
    walk.modal(QStringLiteral("buttonClockScreen"), QStringLiteral("sleeptime_chooser"), nullptr,
               Walk::reject);
    walk.press(QStringLiteral("buttonSleepTimeReturn"));

    walk.press(QStringLiteral("buttonMachineID"));
    walk.shot(QStringLiteral("machineid"));
    walkPrinter(walk);
    walk.press(QStringLiteral("buttonMachineIDReturn"));

    walk.press(QStringLiteral("buttonParam"));
    walk.shot(QStringLiteral("param"));
    const auto typeMail = [](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonX")), Qt::LeftButton);
    };
    walk.modal(QStringLiteral("labelParamEmailAddressValue"), QStringLiteral("param_email_keypad"), typeMail,
               [&walk](QWidget *d) {
                   // "x" is no address: the refusal box follows the keypad.
                   walk.expect(QStringLiteral("param_email_refused"), nullptr,
                               [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonMiddle1")); });
                   Walk::accept(d);
               });
    walk.press(QStringLiteral("buttonParamReturn"));

    walk.press(QStringLiteral("buttonCountry"));
    walk.shot(QStringLiteral("country"));
}

void walkLanguage(Walk &walk, const QString &languageButton, const QString &tag)
{
    // On the region page, where the English walk ended.
    walk.press(languageButton);
    walk.shot(tag + QStringLiteral("_country"));
    walk.press(QStringLiteral("buttonCountryReturn"));
    walk.shot(tag + QStringLiteral("_setup"));
    walk.press(QStringLiteral("buttonMachineID"));
    walk.shot(tag + QStringLiteral("_machineid"));
    walk.press(QStringLiteral("buttonMachineIDReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(tag + QStringLiteral("_infoinput"));
    walk.modal(QStringLiteral("buttonCamera"), tag + QStringLiteral("_infoinput_camera_refused"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
    walk.modal(QStringLiteral("buttonReboot"), tag + QStringLiteral("_power_off_box"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });
    walk.press(QStringLiteral("buttonHistory"));
    walk.shot(tag + QStringLiteral("_history"));
    walk.press(QStringLiteral("buttonHistoryReturn"));
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonCountry"));
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: look_walk OUTPUT_DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.absolutePath())) {
        err << "cannot create " << dir.absolutePath() << "\n";
        return 1;
    }
    qRegisterMetaType<TestRecord>("TestRecord");
    qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");

    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase().families().contains(font))
        QApplication::setFont(QFont(font));
    else
        err << "font " << font << " is not installed; CJK texts may not show\n";

    seedHistory();

    auto *window = new MainDialog;
    window->showFullScreen();
    if (!QTest::qWaitForWindowExposed(window)) {
        err << "the window did not show\n";
        return 1;
    }

    Walk walk(window, dir);
    walkEnglish(walk, window);
    walkLanguage(walk, QStringLiteral("buttonSelectChinese"), QStringLiteral("zh_CN"));
    walkLanguage(walk, QStringLiteral("buttonSelectSpanish"), QStringLiteral("es_ES"));
    walk.press(QStringLiteral("buttonSelectEnglish"));

    delete window;
    QTextStream(stdout) << "saved " << walk.saved << " pictures in " << dir.absolutePath() << "\n";
    return walk.saved > 0 ? 0 : 1;
}
