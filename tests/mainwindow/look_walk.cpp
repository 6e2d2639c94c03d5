// Walks through the running main window the way an operator would — by pressing its buttons and
// fields — and saves a picture of the whole screen at every page, keypad and message box it
// reaches, first in English, then the main pages again in Chinese and Spanish after switching the
// language on the region page: the history's batch mail (sent, and taken by a server that hangs up
// without a word), the failed automatic mails of nine people told in one box that scrolls, the
// printer page with the stand-in Bluetooth printer and the cloud printer of the walk (a print given
// up, then the print after it), the result page with long values, the camera page with the sensors
// of a simulated device moving in and out of position, the Wi-Fi page on the stand-in supplicant,
// and at last the software update against the update server of the walk. With each picture it
// lists the texts on the screen that do not fit their widgets.
//
// Run under a real display (Xvfb, 1024x600) with a device tree, a working directory and an update
// server of its own; scripts/look walk prepares them (OCULANE_UPDATE_SITE names the server's files):
//   look_walk OUTPUT_DIR
#include "application.h"
#include "btlistdlg.h"
#include "colorvisiontest.h"
#include "cvtrecord.h"
#include "cvtrecordstore.h"
#include "deployment.h"
#include "devicepath.h"
#include "digitview.h"
#include "emailsender.h"
#include "emailsenderworker.h"
#include "eview.h"
#include "eyetestrecordstore.h"
#include "heldhttppeer.h"
#include "historymanager.h"
#include "maindialog.h"
#include "maindialogfixture.h"
#include "msgdialog.h"
#include "scriptedsmtpserver.h"
#include "senderaccount.h"
#include "testrecord.h"
#include "textfit.h"
#include "textreach.h"
#include "uploaddlg.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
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

    // The whole screen, so that dialogs and keypads over the window show too. The texts on it that
    // do not fit their widgets are listed.
    void shot(const QString &name)
    {
        settle();
        const QString path
            = dir.filePath(QStringLiteral("%1_%2.png").arg(++count, 2, 10, QLatin1Char('0')).arg(name));
        for (const QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (const QString &cut : cutTexts(top))
                QTextStream(stdout) << "cut text in " << QFileInfo(path).fileName() << ": " << cut << "\n";
        }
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

    // Watches for the next modal dialog other than the one open now (with boxOnly, the next message
    // box) for at most timeoutMs; inside it, runs before(dialog), takes the picture and closes the
    // dialog with after(dialog).
    void expect(const QString &name, const std::function<void(QWidget *)> &before,
                const std::function<void(QWidget *)> &after, bool boxOnly = false, int timeoutMs = 5000)
    {
        QPointer<QWidget> outer = QApplication::activeModalWidget();
        auto *poll = new QTimer;
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget *dialog = QApplication::activeModalWidget();
            *waited += 20;
            if (dialog && dialog != outer && dialog->isVisible()
                && (!boxOnly || qobject_cast<MsgDialog *>(dialog))) {
                poll->stop();
                poll->deleteLater();
                if (before)
                    before(dialog);
                shot(name);
                after(dialog);
            } else if (*waited > timeoutMs) {
                poll->stop();
                poll->deleteLater();
                QTextStream(stderr) << "no dialog for " << name << "\n";
            }
        });
        poll->start(20);
    }

    // Watches for the next modal dialog other than the one open now and runs script inside it;
    // the script takes its own pictures and closes the dialog.
    void inside(const std::function<void(QWidget *)> &script)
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
                script(dialog);
            } else if (*waited > 5000) {
                poll->stop();
                poll->deleteLater();
                QTextStream(stderr) << "no dialog to walk through\n";
            }
        });
        poll->start(20);
    }

    // Watches a mail being sent: the progress window while it shows (modal), then the outcome's
    // box, which it closes. On loopback the box may come before the progress window is seen.
    void mailOutcome(const QString &progressName, const QString &boxName)
    {
        auto *poll = new QTimer;
        auto waited = std::make_shared<int>(0);
        auto progressSeen = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget *dialog = QApplication::activeModalWidget();
            *waited += 20;
            if (qobject_cast<UploadDlg *>(dialog) && dialog->isVisible() && !*progressSeen) {
                *progressSeen = true;
                shot(progressName);
            } else if (qobject_cast<MsgDialog *>(dialog) && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                shot(boxName);
                reject(dialog);
            } else if (*waited > 30000) {
                poll->stop();
                poll->deleteLater();
                QTextStream(stderr) << "no outcome for " << boxName << "\n";
            }
        });
        poll->start(20);
    }

    // Presses a widget of dialog (names repeat between the window and its dialogs).
    void pressIn(QWidget *dialog, const QString &objectName)
    {
        auto *widget = dialog->findChild<QWidget *>(objectName);
        if (!widget) {
            QTextStream(stderr) << "no widget " << objectName << " in " << dialog->objectName() << "\n";
            return;
        }
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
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

    // Waits (bounded) for what the thread pool delivers; says so when it never comes.
    void waitOrSay(const std::function<bool()> &ready, const QString &what)
    {
        if (!QTest::qWaitFor(ready, 10000))
            QTextStream(stderr) << "gave up waiting for " << what << "\n";
    }

    // Whether the history list shows at least one person.
    bool historyListed() const
    {
        auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
        return table && table->model() && table->model()->rowCount() > 0;
    }

    void waitMs(int ms) { QTest::qWait(ms); }

    // Spins the event loop until predicate holds (at most timeoutMs).
    static bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (predicate())
                return true;
            QTest::qWait(50);
        }
        return predicate();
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

// A printer search from the machine-ID page: the page while it searches (the stand-in takes two
// seconds), then the device list, closed with close(list).
void walkPrinterSearch(Walk &walk, const QString &tag, const std::function<void(QWidget *)> &close)
{
    QFile mode(platform::devicePath(QStringLiteral("/bt/scan")));
    const QByteArray before = mode.open(QIODevice::ReadOnly) ? mode.readAll() : QByteArray();
    mode.close();
    const auto setMode = [&mode](const QByteArray &text) {
        if (mode.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mode.write(text);
        mode.close();
    };
    setMode("late\n");
    walk.press(QStringLiteral("buttonScanPrinter"));
    walk.shot(tag + QStringLiteral("_searching"));
    bool closed = false;
    walk.expect(tag + QStringLiteral("_list"), nullptr, [&closed, close](QWidget *d) {
        close(d);
        closed = true;
    });
    Walk::waitFor([&closed] { return closed; });
    setMode(before);
}

// The search the device makes on its own (as after start-up), held in the stand-in printer until
// the pictures are taken: the page shows that it runs; a press makes its result the operator's, and
// the device list opens when it ends.
void walkOwnPrinterSearch(Walk &walk, MainDialog *window, const QString &tag)
{
    QFile mode(platform::devicePath(QStringLiteral("/bt/scan")));
    const QByteArray before = mode.open(QIODevice::ReadOnly) ? mode.readAll() : QByteArray();
    mode.close();
    const auto setMode = [&mode](const QByteArray &text) {
        if (mode.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mode.write(text);
        mode.close();
    };
    const QString release = platform::devicePath(QStringLiteral("/bt/release"));
    QFile::remove(release);
    setMode("held\n");
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(window);
    MainDialogTestAccess::printerPage(window)->start();
    Walk::waitFor([service] { return service->isScanning(); });
    walk.shot(tag + QStringLiteral("_own_search"));
    walk.press(QStringLiteral("buttonScanPrinter"));
    walk.shot(tag + QStringLiteral("_own_search_pressed"));
    bool closed = false;
    walk.expect(tag + QStringLiteral("_own_search_list"), nullptr, [&closed](QWidget *d) {
        Walk::reject(d);
        closed = true;
    });
    QFile(release).open(QIODevice::WriteOnly);
    Walk::waitFor([&closed] { return closed; });
    walk.shot(tag + QStringLiteral("_own_search_found"));
    Walk::waitFor([service] { return !service->isScanning() && !service->isBindBusy(); });
    QFile::remove(release);
    setMode(before);
}

void walkCloudPrints(Walk &walk, MainDialog *window, const QString &tag);

// The printer part of the machine-ID page with the stand-in printer "POS-58": search, the device
// list, the bound printer, a test page and the cloud printer type.
void walkPrinter(Walk &walk, MainDialog *window)
{
    walkOwnPrinterSearch(walk, window, QStringLiteral("printer"));
    walkPrinterSearch(walk, QStringLiteral("printer"), [](QWidget *d) {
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
    walkCloudPrints(walk, window, QStringLiteral("printer"));
}

// Two prints on the cloud printer of the walk (a loopback printer that answers when told): the
// first is given up on its question while the printer holds it; the second shows its own box and
// then its own outcome; the first one's reply, coming last, shows nothing.
HeldHttpPeer *cloudPrinter = nullptr; // made by main()

void walkCloudPrints(Walk &walk, MainDialog *window, const QString &tag)
{
    if (!cloudPrinter)
        return;
    HeldHttpPeer &printer = *cloudPrinter;
    AppConfig &config = MainDialogTestAccess::config(window);
    const int type = config.printerType;
    const QString id = config.wifiId;
    config.printerType = PrinterWiFi;
    config.wifiId = QStringLiteral("PRN123456");
    MainDialogTestAccess::updatePrinterPage(window);
    const int before = printer.requests();
    const auto boxUp = [window] {
        UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
        return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
    };

    walk.press(QStringLiteral("buttonPrintTestpage"));
    walk.waitOrSay([&] { return boxUp() && printer.requests() == before + 1; },
                   QStringLiteral("the first print"));
    walk.shot(tag + QStringLiteral("_cloud_print_1_printing"));
    walk.inside([&walk, tag](QWidget *question) {
        walk.shot(tag + QStringLiteral("_cloud_print_1_cancel_question"));
        Walk::clickIn(question, QStringLiteral("buttonLeft1"));
    });
    QTest::mouseClick(MainDialogTestAccess::uploadDlg(window), Qt::LeftButton);
    walk.waitOrSay(
        [window] { return !MainDialogTestAccess::uploadDlg(window) && !QApplication::activeModalWidget(); },
        QStringLiteral("the first print given up"));
    walk.shot(tag + QStringLiteral("_cloud_print_1_cancelled"));

    walk.press(QStringLiteral("buttonPrintTestpage"));
    walk.waitOrSay([&] { return boxUp() && printer.requests() == before + 2; },
                   QStringLiteral("the second print"));
    walk.shot(tag + QStringLiteral("_cloud_print_2_printing"));
    bool told = false;
    walk.expect(tag + QStringLiteral("_cloud_print_2_printed"), nullptr, [&told](QWidget *box) {
        Walk::clickIn(box, QStringLiteral("buttonMiddle1"));
        told = true;
    });
    printer.answer(before + 1);
    walk.waitOrSay([&told] { return told && !QApplication::activeModalWidget(); },
                   QStringLiteral("the second print's outcome"));
    printer.answer(before);
    walk.waitOrSay([window] { return window->runningJobs() == 0; },
                   QStringLiteral("the first print's reply"));
    walk.shot(tag + QStringLiteral("_cloud_print_1_late_reply"));

    config.printerType = type;
    config.wifiId = id;
    MainDialogTestAccess::updatePrinterPage(window);
}

// A few colour-vision results, so that the test's history shows rows.
void seedColorVisionHistory()
{
    if (CvtRecordStore::count() > 0)
        return;
    const QStringList lines {
        "Ann Lee,Female,2016-04-12|2025-03-01 09:30,Normal Color Vision,12,12,0,",
        "Bo Chen,Male,2018-11-30|2025-03-02 15:05,Color Vision Deficiency,12,7,5,2 3 4 8 10",
        "Carla Ruiz,Female,2015-07-07|2025-03-03 11:45,Normal Color Vision,12,11,1,9",
    };
    for (const QString &line : lines) {
        CvtRecord record;
        if (CvtRecord::fromLine(line, &record))
            CvtRecordStore::append(record);
    }
}

// The colour-vision test from the extended page: a plate, an answer, a figure plate, the result
// with its chips, the preview of a wrong plate, the history and its delete question.
void walkColorVision(Walk &walk, const QString &tag)
{
    walk.press(QStringLiteral("buttonExtended"));
    const auto run = [&walk, tag](QWidget *dlg) {
        const auto click = [dlg](const QString &name) {
            if (auto *b = dlg->findChild<QPushButton *>(name))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                QTextStream(stderr) << "no button " << name << "\n";
        };
        // The right answers of the configuration the dialog shows, staged beside this program.
        ColorVisionTest plates;
        plates.loadConfig(QCoreApplication::applicationDirPath() + QStringLiteral("/cvt/cvt_config.json"),
                          nullptr, false);
        walk.shot(tag + QStringLiteral("cvt_plate"));
        for (int plate = 1; plate <= plates.itemCount(); ++plate, plates.next()) {
            if (plate == 8)
                walk.shot(tag + QStringLiteral("cvt_figure_plate"));
            // Plates 3, 8 and 11 are answered wrongly, the others rightly.
            const bool wrong = plate == 3 || plate == 8 || plate == 11;
            const QString right = plates.currentItem().correctAnswer;
            for (int i = 1; i <= 4; ++i) {
                auto *option = dlg->findChild<QPushButton *>(QStringLiteral("buttonOption%1").arg(i));
                if (option && option->isVisibleTo(dlg)
                    && (option->property("cvtOption").toString() == right) != wrong) {
                    QTest::mouseClick(option, Qt::LeftButton);
                    break;
                }
            }
            if (plate == 3)
                walk.shot(tag + QStringLiteral("cvt_wrong_answer"));
            click(QStringLiteral("buttonNext"));
        }
        walk.shot(tag + QStringLiteral("cvt_result"));
        const QList<QPushButton *> chips
            = dlg->findChild<QWidget *>(QStringLiteral("widgetWrongChips"))->findChildren<QPushButton *>();
        if (chips.size() > 1) {
            QTest::mouseClick(chips.at(1), Qt::LeftButton);
            walk.shot(tag + QStringLiteral("cvt_preview"));
            click(QStringLiteral("buttonPreviewReturn"));
        }
        click(QStringLiteral("buttonHistory"));
        walk.shot(tag + QStringLiteral("cvt_history"));
        if (auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("tableHistory"))) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table->visualRect(table->model()->index(1, 0)).center());
        }
        walk.expect(tag + QStringLiteral("cvt_delete_question"), nullptr,
                    [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonLeft1")); });
        click(QStringLiteral("buttonHistoryDelete"));
        click(QStringLiteral("buttonHistoryAbnormalOnlyText"));
    };
    walk.modal(QStringLiteral("buttonExtColorVision"), tag + QStringLiteral("cvt_history_abnormal"), run,
               [](QWidget *d) { Walk::reject(d); });
    walk.press(QStringLiteral("buttonExtendedReturn"));
}

// A few saved acuity and Mars results, so that their history pages show rows.
void seedVisionResults()
{
    if (!AcuityRecordStore::loadAll().isEmpty())
        return;
    const struct
    {
        const char *time, *name, *gender, *birth;
        EyeResult acuityRight, acuityLeft, marsRight, marsLeft;
    } rows[] = {
        { "2025-03-01 09:20",
          "Ann Lee",
          "Female",
          "2016-04-12",
          { 0, 0.8, 4.9, false },
          { 1, 1.0, 5.0, false },
          { 0, 1.65, 0.0224, false },
          { 1, 1.5, 0.0316, false } },
        { "2025-03-02 14:45",
          "Bo Chen",
          "Male",
          "2018-11-30",
          { 0, 0.4, 4.6, false },
          { 1, 0, 0, true },
          { 0, 1.2, 0.0631, false },
          { 1, 0, 0, true } },
        { "2025-03-03 11:25",
          "",
          "Female",
          "2015-07-07",
          { 0, 1.2, 5.1, false },
          { 1, 0.15, 4.2, false },
          { 0, 1.8, 0.0158, false },
          { 1, 0.9, 0.1259, false } },
    };
    for (const auto &row : rows) {
        AcuityRecord a;
        a.testTime = QString::fromLatin1(row.time);
        a.name = QString::fromLatin1(row.name);
        a.gender = QString::fromLatin1(row.gender);
        a.birthDate = QString::fromLatin1(row.birth);
        a.right = row.acuityRight;
        a.left = row.acuityLeft;
        AcuityRecordStore::append(a);
        MarsRecord m;
        static_cast<EyeTestRecord &>(m) = a;
        m.right = row.marsRight;
        m.left = row.marsLeft;
        MarsRecordStore::append(m);
    }
}

// Opens a vision test from the extended page and walks through its test, result and history
// pages: a few right answers, then nothing seen to the end, the records with two rows selected, the delete
// box (cancelled) and the search keypad.
void walkVisionTest(Walk &walk, const QString &button, const QString &tag)
{
    walk.inside([&walk, tag](QWidget *dialog) {
        walk.shot(tag + QStringLiteral("_test"));
        for (int i = 0; i < 4; ++i) {
            QString key;
            if (auto *e = dialog->findChild<EView *>()) {
                static const char *const keys[] = { "buttonUp", "buttonDown", "buttonLeft", "buttonRight" };
                key = QLatin1String(keys[qBound(0, e->direction, 3)]);
            } else if (auto *d = dialog->findChild<DigitView *>()) {
                key = QStringLiteral("button%1").arg(d->digit);
            }
            walk.pressIn(dialog, key);
        }
        walk.shot(tag + QStringLiteral("_test_answered"));
        // Nothing seen from here on: the right eye ends where it stood, the left below the scale.
        auto *stack = dialog->findChild<QStackedWidget *>();
        auto *unseen = dialog->findChild<QPushButton *>(QStringLiteral("buttonUnseen"));
        for (int i = 0; i < 200 && stack && unseen && stack->currentWidget()->objectName() != "pageResult";
             ++i)
            QTest::mouseClick(unseen, Qt::LeftButton);
        walk.pressIn(dialog, QStringLiteral("buttonTestFinish"));
        walk.shot(tag + QStringLiteral("_result"));
        walk.pressIn(dialog, QStringLiteral("buttonHistoryFromResult"));
        walk.shot(tag + QStringLiteral("_history"));
        if (auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableHistory"))) {
            for (int row : { 0, 2 }) {
                if (QTableWidgetItem *item = table->item(row, 0))
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      table->visualItemRect(item).center());
            }
        }
        walk.shot(tag + QStringLiteral("_history_selected"));
        walk.expect(tag + QStringLiteral("_history_delete_box"), nullptr,
                    [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft1")); });
        walk.pressIn(dialog, QStringLiteral("buttonHistoryDelete"));
        walk.expect(tag + QStringLiteral("_history_search_keypad"), nullptr, Walk::reject);
        walk.pressIn(dialog, QStringLiteral("editHistorySearch"));
        walk.pressIn(dialog, QStringLiteral("buttonHistoryReturn"));
        walk.pressIn(dialog, QStringLiteral("buttonFinish"));
    });
    walk.press(button);
}

// The batch mail of the history's first person to the PC run's mail server: the address dialog,
// the progress window while it is sent, and the outcome's box.
void walkBatchMail(Walk &walk, MainDialog *window, const QString &prefix)
{
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    if (!table || !table->model() || table->model()->rowCount() == 0)
        return;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center());
    walk.shot(prefix + QStringLiteral("history_checked"));
    walk.inside([&walk, prefix](QWidget *dialog) {
        walk.shot(prefix + QStringLiteral("history_mail_dialog"));
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editEmail")))
            edit->setText(QStringLiteral("school@example.org"));
        walk.shot(prefix + QStringLiteral("history_mail_dialog_filled"));
        // Watched before sending: the outcome may come at once on loopback.
        walk.mailOutcome(prefix + QStringLiteral("history_mail_progress"),
                         prefix + QStringLiteral("history_mail_sent_box"));
        walk.pressIn(dialog, QStringLiteral("buttonSend"));
    });
    walk.press(QStringLiteral("buttonHistoryExport"));
    for (int waited = 0; waited < 30000 && window->runningJobs() > 0; waited += 20)
        QTest::qWait(20);

    // The same to a server that takes the whole mail and hangs up without a word: it may have
    // arrived, and the box says so.
    ScriptedSmtpServer hangingUp;
    hangingUp.setStep("END", { "CLOSE" });
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    SmtpConfig account = senderAccountConfig();
    account.port = hangingUp.port();
    account.useSsl = false;
    account.allowPlainAuth = true;
    worker->setAccountFunction([account] { return account; });
    walk.inside([&walk, prefix](QWidget *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editEmail")))
            edit->setText(QStringLiteral("school@example.org"));
        walk.mailOutcome(prefix + QStringLiteral("history_mail_progress_again"),
                         prefix + QStringLiteral("history_mail_not_confirmed_box"));
        walk.pressIn(dialog, QStringLiteral("buttonSend"));
    });
    walk.press(QStringLiteral("buttonHistoryExport"));
    for (int waited = 0; waited < 30000 && window->runningJobs() > 0; waited += 20)
        QTest::qWait(20);
    worker->setAccountFunction(senderAccountConfig);
    table->model()->setData(table->model()->index(0, 0), false, Qt::CheckStateRole);
}

// With the mail server down, the automatic mails of nine people fail one after another: the first
// failure's box, then one box for the eight that failed while it showed, at its beginning and
// dragged to its end.
void walkFailedMails(Walk &walk, MainDialog *window, const QString &name, const QStringList &people)
{
    EmailSenderWorker *worker = EmailSender::instance()->workerForTest();
    SmtpConfig down = senderAccountConfig();
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost)) {
        QTextStream(stderr) << "no loopback port for a mail server that is down: " << name << " skipped\n";
        return;
    }
    down.port = closed.serverPort();
    closed.close();
    worker->setAccountFunction([down] { return down; });
    // A failed attempt is tried again at once, here and for the rest of the walk.
    worker->setPauseFunction([](int) {});
    AppConfig &config = MainDialogTestAccess::config(window);
    const bool enabled = config.videoExportEnabled;
    const QString address = config.videoExportEmail;
    config.videoExportEnabled = true;
    config.videoExportEmail = QStringLiteral("school@example.org");
    MainDialogTestAccess::setAutoMailDelayMs(window, 0);

    const auto ok = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); };
    walk.expect(
        name,
        // The others fail while the first box shows.
        [window](QWidget *) { Walk::waitFor([window] { return window->runningJobs() == 0; }, 60000); },
        [&walk, name, ok](QWidget *first) {
            walk.expect(
                name + QStringLiteral("_together"), nullptr,
                [&walk, name, ok](QWidget *together) {
                    if (auto *text = together->findChild<QLabel *>(QStringLiteral("labelMsg"))) {
                        unreachableLines(text);
                        walk.shot(name + QStringLiteral("_together_end"));
                    }
                    ok(together);
                },
                true, 60000);
            ok(first);
        },
        true, 60000);
    for (int i = 0; i < people.size(); ++i) {
        TestRecord record;
        record.userName = people[i];
        record.gender = QStringLiteral("Female");
        record.birthDate = QStringLiteral("2016-04-12");
        record.testTime = QStringLiteral("2026-03-02 09:%1").arg(i * 5, 2, 10, QLatin1Char('0'));
        window->scheduleAutoMail(record);
    }
    Walk::waitFor([window] { return window->runningJobs() == 0 && !QApplication::activeModalWidget(); },
                  90000);
    worker->setAccountFunction(senderAccountConfig);
    config.videoExportEnabled = enabled;
    config.videoExportEmail = address;
}

// On the settings page: a change that config.ini cannot take (made immutable for the moment)
// gets the box that says so.
void walkSettingsNotWritten(Walk &walk, const QString &name)
{
    const ImmutableFile locked(QDir::current().absoluteFilePath(QStringLiteral("config.ini")));
    if (!locked.isSet()) {
        QTextStream(stderr) << "the file system has no immutable files: " << name << " skipped\n";
        return;
    }
    walk.modal(QStringLiteral("buttonParamPitchPlus"), name, nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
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
    walkVisionTest(walk, QStringLiteral("buttonExtAcuity"), QStringLiteral("acuity"));
    walkVisionTest(walk, QStringLiteral("buttonExtContrastIcon"), QStringLiteral("mars"));
    walk.press(QStringLiteral("buttonExtendedReturn"));
    walkColorVision(walk, QString());

    walk.press(QStringLiteral("buttonHistory"));
    walk.waitOrSay([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(QStringLiteral("history"));
    walk.modal(QStringLiteral("editSearch"), QStringLiteral("history_search_keypad"), nullptr, Walk::reject);
    if (auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"))) {
        if (table->model() && table->model()->rowCount() > 0) {
            const QModelIndex first = table->model()->index(0, 1);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table->visualRect(first).center());
            walk.waitOrSay([&] { return window->currentPage() == PageID::UserDetail; },
                           QStringLiteral("the user-detail page"));
            walk.shot(QStringLiteral("user_detail"));
            walk.press(QStringLiteral("buttonUserDetailReturn"));

            // The quick test for one checked person opens the camera page with the live picture.
            table->model()->setData(table->model()->index(0, 0), true, Qt::CheckStateRole);
            walk.press(QStringLiteral("buttonHistoryPhoto"));
            walk.waitMs(1500);
            walk.shot(QStringLiteral("camera"));
            walk.press(QStringLiteral("buttonCameraReturn"));
            walk.shot(QStringLiteral("camera_returned_history"));
            table->model()->setData(table->model()->index(0, 0), false, Qt::CheckStateRole);
        }
    }
    // The batch mail: nothing checked, then the first person to the PC run's mail server.
    walk.modal(QStringLiteral("buttonHistoryExport"), QStringLiteral("history_mail_nothing_checked_box"),
               nullptr, Walk::reject);
    walkBatchMail(walk, window, QString());
    walkFailedMails(walk, window, QStringLiteral("mails_failed"),
                    { QStringLiteral("Ann Lee"), QStringLiteral("Ben Carter"), QStringLiteral("Chloe Davis"),
                      QStringLiteral("Daniel Evans"), QStringLiteral("Emma Foster"),
                      QStringLiteral("Finn Garcia"), QStringLiteral("Grace Hill"),
                      QStringLiteral("Henry Irving"), QStringLiteral("Isla Jones") });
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
    walkPrinter(walk, window);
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
    walkSettingsNotWritten(walk, QStringLiteral("param_not_written"));
    walk.press(QStringLiteral("buttonParamReturn"));

    walk.press(QStringLiteral("buttonCountry"));
    walk.shot(QStringLiteral("country"));
}

// Steers the device simulator that scripts/look walk runs beside the window (sim/device-sim).
bool steer(const QStringList &values)
{
    const QString sim = qEnvironmentVariable("OCULANE_DEVICE_SIM");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList { sim, QStringLiteral("set") } + values);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

bool waitFor(const std::function<bool()> &condition)
{
    for (int waited = 0; waited < 20000; waited += 50) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    QTextStream(stderr) << "the simulated device did not get there\n";
    return false;
}

// The camera page with the simulated device in and out of position. Opened directly: without a
// Wi-Fi link the camera button refuses.
void walkCamera(Walk &walk, MainDialog *window, const QString &tag, bool full)
{
    if (qEnvironmentVariableIsEmpty("OCULANE_DEVICE_SIM")) {
        QTextStream(stderr) << "no device simulator: camera pictures skipped\n";
        return;
    }
    ViewfinderOverlay *overlay = MainDialogTestAccess::overlay(window);
    auto *distance = window->findChild<QLabel *>(QStringLiteral("labelDistanceValue"));
    auto *pitch = window->findChild<QLabel *>(QStringLiteral("labelPitchValue"));
    steer({ QStringLiteral("distance=1000"), QStringLiteral("pitch=0"), QStringLiteral("lux=150") });
    MainDialogTestAccess::openCameraPage(window);
    // The live picture under the page: the preview starts half a second after the page opens.
    waitFor([&] { return MainDialogTestAccess::previewRunning(window) == 1; });
    walk.waitMs(300);
    waitFor([&] { return overlay->state() == ViewfinderOverlay::Focused; });
    walk.shot(tag + QStringLiteral("_camera_focused"));
    if (full) {
        walk.press(QStringLiteral("buttonFocusAuto"));
        walk.shot(tag + QStringLiteral("_camera_focused_auto_on"));
        walk.press(QStringLiteral("buttonFocusAuto"));

        steer({ QStringLiteral("distance=1320") });
        waitFor([&] {
            return overlay->state() == ViewfinderOverlay::Standby && distance->text() == QLatin1String("132");
        });
        walk.shot(tag + QStringLiteral("_camera_too_far"));

        steer({ QStringLiteral("distance=1000"), QStringLiteral("pitch=-14") });
        waitFor([&] { return pitch->text() == QStringLiteral("-14°"); });
        walk.shot(tag + QStringLiteral("_camera_tilted_guide_low"));

        steer({ QStringLiteral("pitch=9"), QStringLiteral("lux=2500") });
        waitFor([&] { return pitch->text() == QStringLiteral("9°"); });
        walk.shot(tag + QStringLiteral("_camera_tilted_up_too_bright"));

        steer({ QStringLiteral("pitch=0"), QStringLiteral("lux=150") });
        waitFor([&] { return overlay->state() == ViewfinderOverlay::Focused; });
        walk.press(QStringLiteral("buttonFlash"));
        walk.waitMs(200);
        walk.shot(tag + QStringLiteral("_camera_lamp_on"));
        walk.press(QStringLiteral("buttonFlash"));
        // The photo button records the screening video (the IR rotor simulator strobes beside it).
        // The focused corners blink (200 ms on, 200 ms off); the picture catches either phase.
        // Without a Wi-Fi link here, the finished recording ends in the upload's box.
        walk.expect(tag + QStringLiteral("_camera_recorded_upload_box"), nullptr,
                    [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
        walk.press(QStringLiteral("buttonPhoto"));
        walk.shot(tag + QStringLiteral("_camera_recording"));
        auto *photo = window->findChild<QPushButton *>(QStringLiteral("buttonPhoto"));
        waitFor([&] { return photo->isEnabled(); });
        walk.shot(tag + QStringLiteral("_camera_recording_finished"));
        overlay->reset();
    }
    MainDialogTestAccess::navigator(window)->goBack();
    walk.shot(tag + QStringLiteral("_camera_left"));
}

// The result page as four screening answers leave it, the last one's values of 16 characters in
// each language, then the history that holds them and the user-detail page of the long values.
void walkResult(Walk &walk, MainDialog *window)
{
    auto *ui = MainDialogTestAccess::ui(window);
    ui->editName->setText(QStringLiteral("Walk Result"));
    ui->editDate->setText(QStringLiteral("2019-04-02"));
    const QList<QPair<QString, QString>> answers {
        { QStringLiteral("result_pass"), QStringLiteral("Pass,0.25,0.50,-0.25,-0.50,62,12,170") },
        { QStringLiteral("result_refer"), QStringLiteral("Pass,-1.75,0.50,-2.25,-0.50,63,90,180") },
        { QStringLiteral("result_unmeasured_eye"), QStringLiteral("Pass,,0.50,,-0.50,,,170") },
        // Without a cylinder an axis shows as received.
        { QStringLiteral("result_long_values"),
          QStringLiteral("Pass,-12.345678901234,5666666666666666,,,5666666666666666,-12.345678901234,"
                         "5666666666666666") },
    };
    for (const auto &answer : answers) {
        MainDialogTestAccess::navigator(window)->navigateTo(PageID::Camera);
        VisionScreeningUploader::VisionResult result;
        VisionScreeningUploader::parseResponse(answer.second, result);
        MainDialogTestAccess::uploadFinished(window, result);
        walk.shot(QStringLiteral("en_") + answer.first);
    }
    const auto switchLanguage = [&walk](const QString &button) {
        walk.press(QStringLiteral("buttonSetup"));
        walk.press(QStringLiteral("buttonCountry"));
        walk.press(button);
        walk.press(QStringLiteral("buttonCountryReturn"));
        walk.press(QStringLiteral("buttonSetupReturn"));
    };
    switchLanguage(QStringLiteral("buttonSelectChinese"));
    walk.shot(QStringLiteral("zh_CN_result_long_values"));
    switchLanguage(QStringLiteral("buttonSelectSpanish"));
    walk.shot(QStringLiteral("es_ES_result_long_values"));
    switchLanguage(QStringLiteral("buttonSelectEnglish"));

    walk.press(QStringLiteral("buttonHistory"));
    walk.waitOrSay([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(QStringLiteral("en_history_after_results"));
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    for (int row = 0; table && table->model() && row < table->model()->rowCount(); ++row) {
        const QModelIndex name = table->model()->index(row, 1);
        if (name.data().toString() != QLatin1String("Walk Result"))
            continue;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(name).center());
        walk.waitOrSay([&] { return window->currentPage() == PageID::UserDetail; },
                       QStringLiteral("the user-detail page"));
        walk.shot(QStringLiteral("en_user_detail_long_values"));
        walk.press(QStringLiteral("buttonUserDetailReturn"));
        break;
    }
}

int wifiRow(MainDialog *window, const QString &ssid);
void walkUpdateQuestions(Walk &walk, MainDialog *window, const QString &tag);

void walkLanguage(Walk &walk, MainDialog *window, const QString &languageButton, const QString &tag)
{
    // On the region page, where the English walk ended.
    walk.press(languageButton);
    walk.shot(tag + QStringLiteral("_country"));
    walk.press(QStringLiteral("buttonCountryReturn"));
    walk.shot(tag + QStringLiteral("_setup"));
    walk.press(QStringLiteral("buttonParam"));
    walkSettingsNotWritten(walk, tag + QStringLiteral("_param_not_written"));
    walk.press(QStringLiteral("buttonParamReturn"));
    walk.modal(QStringLiteral("buttonUpdate"), tag + QStringLiteral("_update_offer"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });
    walkUpdateQuestions(walk, window, tag);
    walk.press(QStringLiteral("buttonMachineID"));
    walk.shot(tag + QStringLiteral("_machineid"));
    walkCloudPrints(walk, window, tag + QStringLiteral("_printer"));
    walkOwnPrinterSearch(walk, window, tag + QStringLiteral("_printer"));
    walkPrinterSearch(walk, tag + QStringLiteral("_printer"), Walk::reject);
    walk.press(QStringLiteral("buttonMachineIDReturn"));
    walk.press(QStringLiteral("buttonWIFI"));
    walk.waitOrSay([window] { return wifiRow(window, QStringLiteral("Clinic-5G")) >= 0; },
                   QStringLiteral("the Wi-Fi list"));
    walk.shot(tag + QStringLiteral("_wifi_list"));
    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(tag + QStringLiteral("_infoinput"));
    walk.modal(QStringLiteral("buttonCamera"), tag + QStringLiteral("_infoinput_camera_refused"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
    walk.modal(QStringLiteral("buttonReboot"), tag + QStringLiteral("_power_off_box"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });
    walk.press(QStringLiteral("buttonHistory"));
    walk.waitOrSay([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(tag + QStringLiteral("_history"));
    walk.modal(QStringLiteral("buttonHistoryExport"),
               tag + QStringLiteral("_history_mail_nothing_checked_box"), nullptr, Walk::reject);
    walkBatchMail(walk, window, tag + QLatin1Char('_'));
    walkFailedMails(
        walk, window, tag + QStringLiteral("_mails_failed"),
        tag == QLatin1String("zh_CN")
            ? QStringList { QStringLiteral("王小明"), QStringLiteral("李华"), QStringLiteral("张伟"),
                            QStringLiteral("刘洋"), QStringLiteral("陈静"), QStringLiteral("杨帆"),
                            QStringLiteral("赵敏"), QStringLiteral("黄磊"), QStringLiteral("周婷") }
            : QStringList { QStringLiteral("María García"), QStringLiteral("José Martínez"),
                            QStringLiteral("Lucía Fernández"), QStringLiteral("Javier López"),
                            QStringLiteral("Carmen Sánchez"), QStringLiteral("Pablo Romero"),
                            QStringLiteral("Sofía Navarro"), QStringLiteral("Diego Torres"),
                            QStringLiteral("Elena Ruiz") });
    walk.press(QStringLiteral("buttonHistoryReturn"));
    walk.press(QStringLiteral("buttonExtended"));
    walk.shot(tag + QStringLiteral("_extended"));
    walkVisionTest(walk, QStringLiteral("buttonExtAcuityIcon"), tag + QStringLiteral("_acuity"));
    walkVisionTest(walk, QStringLiteral("buttonExtContrast"), tag + QStringLiteral("_mars"));
    walk.press(QStringLiteral("buttonExtendedReturn"));
    walkColorVision(walk, tag + QLatin1Char('_'));
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonCountry"));
}

QTableView *wifiTable(MainDialog *window)
{
    return window->findChild<QTableView *>(QStringLiteral("tableViewWireless"));
}

int wifiRow(MainDialog *window, const QString &ssid)
{
    QAbstractItemModel *model = wifiTable(window)->model();
    for (int r = 0; model && r < model->rowCount(); ++r) {
        if (model->index(r, 1).data().toString() == ssid)
            return r;
    }
    return -1;
}

void tapWifiRow(MainDialog *window, const QString &ssid)
{
    QTableView *table = wifiTable(window);
    const int row = wifiRow(window, ssid);
    if (row < 0) {
        QTextStream(stderr) << "no Wi-Fi row " << ssid << "\n";
        return;
    }
    const QModelIndex index = table->model()->index(row, 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

// The Wi-Fi page on the stand-in supplicant: the list, a join with its password, a wrong password,
// an open network's question, forgetting the saved network, and the signal icon in the status bar.
void walkWifi(Walk &walk, MainDialog *window)
{
    auto *signal = window->findChild<QLabel *>(QStringLiteral("labelMainSignal"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::waitFor([window] { return wifiRow(window, QStringLiteral("Clinic-5G")) >= 0; });
    walk.shot(QStringLiteral("wifi_list"));

    const auto typePassword = [](const QString &password) {
        return [password](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editPassword")))
                edit->setText(password);
        };
    };
    const auto connectButton = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonConnect")); };
    walk.expect(QStringLiteral("wifi_password"), typePassword(QStringLiteral("screening2024")),
                connectButton);
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::waitFor([signal] { return !signal->isHidden(); });
    // The next scan marks the network joined.
    Walk::waitFor([window] {
        const QModelIndex mark = wifiTable(window)->model()->index(0, 0);
        return !mark.data(Qt::DecorationRole).isNull();
    });
    walk.shot(QStringLiteral("wifi_joined"));

    bool wrongShown = false;
    walk.expect(QStringLiteral("wifi_password_wrong_typed"), typePassword(QStringLiteral("not-the-key")),
                [&walk, &wrongShown](QWidget *d) {
                    walk.expect(QStringLiteral("wifi_wrong_password"), nullptr, [&wrongShown](QWidget *box) {
                        wrongShown = true;
                        Walk::clickIn(box, QStringLiteral("buttonMiddle1"));
                    });
                    Walk::clickIn(d, QStringLiteral("buttonConnect"));
                });
    tapWifiRow(window, QString::fromUtf8("Café \"Ojo\" 2"));
    Walk::waitFor([&wrongShown] { return wrongShown; }, 30000);

    walk.expect(QStringLiteral("wifi_open_network"), nullptr,
                [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft")); });
    tapWifiRow(window, QStringLiteral("Clinic Guest"));
    Walk::waitFor([] { return QApplication::activeModalWidget() == nullptr; });

    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(QStringLiteral("infoinput_wifi_signal"));
    // Entering the page empties its list until the next scan: wait for that scan's rows.
    bool rebuilt = false;
    const QMetaObject::Connection watch = QObject::connect(
        wifiTable(window)->model(), &QAbstractItemModel::rowsInserted, [&rebuilt] { rebuilt = true; });
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::waitFor([&rebuilt] { return rebuilt; });
    QObject::disconnect(watch);

    walk.expect(QStringLiteral("wifi_saved_network"), nullptr,
                [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle")); });
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::waitFor([signal] { return signal->isHidden(); });
    Walk::waitFor([window] {
        const QModelIndex mark = wifiTable(window)->model()->index(0, 0);
        return mark.isValid() && mark.data(Qt::DecorationRole).isNull();
    });
    walk.shot(QStringLiteral("wifi_forgotten"));
    walk.press(QStringLiteral("buttonWIFIReturn"));
}

// The whole screening road in each language, on the PC run's screening server: the entries, the
// camera page, the upload's progress and the result page. Then the language changes while the
// result is shown, and the result page shows the same result in the new language.
void walkRoad(Walk &walk, MainDialog *window)
{
    if (qEnvironmentVariableIsEmpty("OCULANE_DEVICE_SIM")) {
        QTextStream(stderr) << "no device simulator: screening road pictures skipped\n";
        return;
    }
    auto *ui = MainDialogTestAccess::ui(window);
    auto *signal = window->findChild<QLabel *>(QStringLiteral("labelMainSignal"));
    // A Wi-Fi link for the uploads: the walk of the Wi-Fi page has forgotten the network. Entering
    // the page empties its list until the next scan: wait for that scan's rows.
    bool rebuilt = false;
    const QMetaObject::Connection watch = QObject::connect(
        wifiTable(window)->model(), &QAbstractItemModel::rowsInserted, [&rebuilt] { rebuilt = true; });
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::waitFor([&rebuilt] { return rebuilt; });
    QObject::disconnect(watch);
    walk.inside([](QWidget *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editPassword")))
            edit->setText(QStringLiteral("screening2024"));
        Walk::clickIn(dialog, QStringLiteral("buttonConnect"));
    });
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::waitFor([signal] { return !signal->isHidden(); });
    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    if (!Walk::waitFor([window] { return MainDialogTestAccess::isNetworkReady(window); })) {
        QTextStream(stderr) << "no Wi-Fi link: screening road pictures skipped\n";
        return;
    }

    const QList<QPair<QString, QString>> languages {
        { QStringLiteral("buttonSelectEnglish"), QStringLiteral("en") },
        { QStringLiteral("buttonSelectChinese"), QStringLiteral("zh_CN") },
        { QStringLiteral("buttonSelectSpanish"), QStringLiteral("es_ES") }
    };
    ViewfinderOverlay *overlay = MainDialogTestAccess::overlay(window);
    for (const auto &language : languages) {
        const QString tag = language.second;
        walk.press(QStringLiteral("buttonSetup"));
        walk.press(QStringLiteral("buttonCountry"));
        walk.press(language.first);
        walk.press(QStringLiteral("buttonCountryReturn"));
        walk.press(QStringLiteral("buttonSetupReturn"));
        // From the last result back to fresh entries.
        walk.press(QStringLiteral("buttonHome"));
        ui->editName->setText(QStringLiteral("Road Walk"));
        ui->editDate->setText(QStringLiteral("2019-04-02"));
        walk.shot(tag + QStringLiteral("_road_1_infoinput"));

        steer({ QStringLiteral("distance=1000"), QStringLiteral("pitch=0"), QStringLiteral("lux=150") });
        walk.press(QStringLiteral("buttonCamera"));
        if (window->currentPage() != PageID::Camera) {
            QTextStream(stderr) << "the camera button refused: screening road pictures skipped\n";
            return;
        }
        waitFor([&] { return MainDialogTestAccess::previewRunning(window) == 1; });
        waitFor([&] { return overlay->state() == ViewfinderOverlay::Focused; });
        walk.waitMs(300);
        walk.shot(tag + QStringLiteral("_road_2_camera"));

        // The picture of the progress is taken as the uploader takes the recording.
        QObject watching;
        bool uploading = false;
        QObject::connect(VisionScreeningUploader::instance(), &VisionScreeningUploader::uploadStarted,
                         &watching, [&] {
                             uploading = true;
                             walk.shot(tag + QStringLiteral("_road_3_uploading"));
                         });
        // A strobe edge missed on a loaded machine records nothing: press again.
        for (int attempt = 0; attempt < 3 && !uploading; ++attempt) {
            walk.press(QStringLiteral("buttonPhoto"));
            Walk::waitFor([&] { return uploading || ui->buttonPhoto->isEnabled(); }, 30000);
            Walk::waitFor([&] { return uploading; }, 10000);
        }
        Walk::waitFor([window] { return window->currentPage() == PageID::Result; }, 60000);
        walk.waitMs(300);
        walk.shot(tag + QStringLiteral("_road_4_result"));
    }
    // With the Spanish result shown: settings, English, back to the same result.
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonCountry"));
    walk.press(QStringLiteral("buttonSelectEnglish"));
    walk.press(QStringLiteral("buttonCountryReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(QStringLiteral("en_road_5_result_after_language_switch"));
    walk.press(QStringLiteral("buttonHome"));
}

// The update server's files for product RK52 in region "us", as sim/make-update-site made them.
class UpdateSite
{
public:
    UpdateSite()
        : dir(qEnvironmentVariable("OCULANE_UPDATE_SITE") + QStringLiteral("/rk52/us"))
    {
        QFile package(dir + QLatin1Char('/') + packageName);
        if (package.open(QIODevice::ReadOnly))
            md5 = QString::fromLatin1(
                QCryptographicHash::hash(package.readAll(), QCryptographicHash::Md5).toHex());
    }

    bool isValid() const { return !md5.isEmpty(); }
    // Lists the package under version, with its own digest or a wrong one.
    void offer(const QString &version, bool rightDigest = true) const
    {
        write(QStringLiteral("%1;%2;%3;%4\n")
                  .arg(version, packageName,
                       QString::number(QFileInfo(dir + QLatin1Char('/') + packageName).size()),
                       rightDigest ? md5 : QStringLiteral("0123456789abcdef0123456789abcdef")));
    }
    // A slow link: the package comes at 20 bytes a second.
    void slow(bool on) const
    {
        const QString rate = qEnvironmentVariable("OCULANE_UPDATE_SITE") + QStringLiteral("/.rate");
        if (on) {
            QFile f(rate);
            if (f.open(QIODevice::WriteOnly))
                f.write("20\n");
        } else {
            QFile::remove(rate);
        }
    }
    void removeVersionFile() const { QFile::remove(dir + QStringLiteral("/versionMulti.txt")); }
    // While held, the server answers nothing.
    void hold(bool on) const
    {
        const QString flag = qEnvironmentVariable("OCULANE_UPDATE_SITE") + QStringLiteral("/.hold");
        if (on) {
            QFile f(flag);
            f.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(flag);
        }
    }

private:
    void write(const QString &text) const
    {
        QFile f(dir + QStringLiteral("/versionMulti.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    const QString packageName = QStringLiteral("tessaview-1.0.8.tar.gz");
    QString dir;
    QString md5;
};

void walkCancelQuestions(Walk &walk, MainDialog *window, const QString &prefix);

// The software update on the setup page: every box and the progress dialog, ending with a
// successful update (after which the application would end and be started again).
void walkUpdate(Walk &walk, MainDialog *window)
{
    const UpdateSite site;
    if (!site.isValid()) {
        QTextStream(stderr) << "no update site (OCULANE_UPDATE_SITE); the update is not walked\n";
        return;
    }
    const auto ok = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); };
    const auto no = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); };
    const auto yes = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft1")); };
    // Waits until n more pictures have been taken and no box is open any more.
    int taken = walk.saved;
    const auto shotsDone = [&walk, &taken](int n) {
        taken += n;
        walk.waitFor([&walk, taken] { return walk.saved >= taken && !QApplication::activeModalWidget(); });
    };

    site.offer(QStringLiteral("1.0.6"));
    walk.modal(QStringLiteral("buttonUpdate"), QStringLiteral("update_up_to_date"), nullptr, ok);
    shotsDone(1);

    // A slow server: the checking box from 450 ms on, then the offer.
    site.offer(QStringLiteral("1.0.8"));
    site.hold(true);
    walk.press(QStringLiteral("buttonUpdate"));
    walk.waitFor([window] {
        auto *box = window->findChild<MsgDialog *>(QStringLiteral("updateCheckingBox"));
        return box && box->isVisible();
    });
    walk.shot(QStringLiteral("update_checking"));
    walk.expect(QStringLiteral("update_offer"), nullptr, no);
    site.hold(false);
    shotsDone(2);

    // Yes: the progress dialog while the package comes, then a package that fails its digest.
    site.offer(QStringLiteral("1.0.8"), false);
    walk.expect(QStringLiteral("update_offer_yes"), nullptr, [&site, yes](QWidget *d) {
        site.hold(true);
        yes(d);
    });
    walk.press(QStringLiteral("buttonUpdate"));
    walk.waitFor([window] {
        UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
        return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
    });
    walk.shot(QStringLiteral("update_progress"));
    walk.expect(QStringLiteral("update_failed"), nullptr, ok);
    site.hold(false);
    shotsDone(3);

    site.removeVersionFile();
    walk.modal(QStringLiteral("buttonUpdate"), QStringLiteral("update_network_error"), nullptr, ok);
    shotsDone(1);

    // A slow link: a touch on the progress dialog asks; "Continue" goes on, "Confirm" cancels.
    site.offer(QStringLiteral("1.0.8"));
    site.slow(true);
    walk.expect(QStringLiteral("update_offer_slow"), nullptr, yes);
    walk.press(QStringLiteral("buttonUpdate"));
    walk.waitFor([window] {
        UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
        return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
    });
    walk.shot(QStringLiteral("update_downloading_slowly"));
    walkCancelQuestions(walk, window, QString());
    shotsDone(6);
    site.slow(false);

    // The package comes in full while the cancel question is open: nothing is installed until the
    // answer, and "Continue" installs it.
    site.offer(QStringLiteral("1.0.8"));
    walk.expect(QStringLiteral("update_offer_again"), nullptr, [&site, yes](QWidget *d) {
        site.hold(true);
        yes(d);
    });
    walk.press(QStringLiteral("buttonUpdate"));
    walk.waitFor([window] {
        UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
        return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
    });
    walk.inside([&walk, &site, window, ok](QWidget *question) {
        site.hold(false);
        Walk::waitFor([window] {
            return MainDialogTestAccess::firmwareUpgrader(window)->state() == FirmwareUpgrader::Idle;
        });
        walk.shot(QStringLiteral("update_cancel_question_package_in"));
        // After "Continue" the progress box is back while the package installs; then the result.
        walk.expect(QStringLiteral("update_complete"), nullptr, ok, true);
        Walk::clickIn(question, QStringLiteral("buttonRight1"));
    });
    // The touch is taken from the event loop.
    QTest::mouseClick(MainDialogTestAccess::uploadDlg(window), Qt::LeftButton);
    shotsDone(3);
}

// The cancel question of a running (slow) download, over its progress box: "Continue" (the box is
// back), then "Confirm" and the box that says the download is cancelled.
void walkCancelQuestions(Walk &walk, MainDialog *window, const QString &prefix)
{
    UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
    walk.inside([&walk, prefix](QWidget *question) {
        walk.shot(prefix + QStringLiteral("update_cancel_question"));
        Walk::clickIn(question, QStringLiteral("buttonRight1"));
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    walk.shot(prefix + QStringLiteral("update_progress_after_continue"));
    walk.inside([&walk, prefix](QWidget *question) {
        walk.shot(prefix + QStringLiteral("update_cancel_question_again"));
        walk.expect(prefix + QStringLiteral("update_cancelled"), nullptr,
                    [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
        Walk::clickIn(question, QStringLiteral("buttonLeft1"));
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    Walk::waitFor([] { return !QApplication::activeModalWidget(); });
}

// The download's cancel question in the language of the walk, on a slow link.
void walkUpdateQuestions(Walk &walk, MainDialog *window, const QString &tag)
{
    const UpdateSite site;
    if (!site.isValid())
        return;
    site.offer(QStringLiteral("1.0.8"));
    site.slow(true);
    walk.inside([](QWidget *offer) { Walk::clickIn(offer, QStringLiteral("buttonLeft1")); });
    walk.press(QStringLiteral("buttonUpdate"));
    walk.waitFor([window] {
        UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
        return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
    });
    walk.shot(tag + QStringLiteral("_update_downloading"));
    walkCancelQuestions(walk, window, tag + QLatin1Char('_'));
    site.slow(false);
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
    seedColorVisionHistory();
    seedVisionResults();

    // The cloud printer of the walk, in this process, so that the walk chooses when each print is
    // answered; the deployment file of the walk names it.
    HeldHttpPeer printer;
    if (printer.isListening()) {
        QSettings deployment(platform::Deployment::filePath(), QSettings::IniFormat);
        deployment.setValue(QStringLiteral("cloud_printer/url"), printer.url());
        deployment.sync();
        cloudPrinter = &printer;
    } else {
        err << "no loopback port for the cloud printer; its prints are not walked\n";
    }

    auto *window = new MainDialog;
    window->showFullScreen();
    if (!QTest::qWaitForWindowExposed(window)) {
        err << "the window did not show\n";
        return 1;
    }

    Walk walk(window, dir);
    walkEnglish(walk, window);
    walkLanguage(walk, window, QStringLiteral("buttonSelectChinese"), QStringLiteral("zh_CN"));
    walkLanguage(walk, window, QStringLiteral("buttonSelectSpanish"), QStringLiteral("es_ES"));
    walk.press(QStringLiteral("buttonSelectEnglish"));

    walkCamera(walk, window, QStringLiteral("en"), true);
    walk.press(QStringLiteral("buttonSelectChinese"));
    walkCamera(walk, window, QStringLiteral("zh_CN"), false);
    walk.press(QStringLiteral("buttonSelectSpanish"));
    walkCamera(walk, window, QStringLiteral("es_ES"), false);
    walk.press(QStringLiteral("buttonSelectEnglish"));

    walk.press(QStringLiteral("buttonCountryReturn"));
    walkWifi(walk, window);
    walkRoad(walk, window);
    walkResult(walk, window);
    // Last: a successful update asks the application to end.
    walkUpdate(walk, window);

    delete window;
    QTextStream(stdout) << "saved " << walk.saved << " pictures in " << dir.absolutePath() << "\n";
    return walk.saved > 0 ? 0 : 1;
}
