// Walks through the running main window the way an operator would — by pressing its buttons and
// fields — and saves a picture of the whole screen at every page, keypad and message box it
// reaches, first in English, then the main pages again in Chinese and Spanish after switching the
// language on the region page: the history's batch mail (sent, and taken by a server that hangs up
// without a word), the user-detail page of people with long names, a lone failed automatic mail and
// the failed automatic mails of nine people told in one box that scrolls, the printer page with the
// stand-in Bluetooth printer and the cloud printer of the walk (a print given up, then the print
// after it), the result page with long values, the camera page with the sensors of a simulated
// device moving in and out of position, the Wi-Fi page on the stand-in supplicant, the screening
// road with an upload that the server refuses with a long text, and at last the software update
// against the update server of the walk. With each picture it lists the texts on the screen that
// do not fit their widgets.
//
// The walk goes step by step. Each step checks the page or dialog it expects before it presses,
// waits for what it needs as long as that can take on a busy machine, and has a bound on its whole
// time: a dialog other than the expected one, a wait that never ends or a step past its bound ends
// the walk with an error that names the step (exit code 1, or 3 for a step past its bound).
//
// Run under a real display (Xvfb, 1024x600) with a device tree, a working directory and an update
// server of its own; scripts/look walk prepares them (OCULANE_UPDATE_SITE names the server's files,
// OCULANE_SCREENING_SCRIPT the screening server's answers):
//   look_walk OUTPUT_DIR
#include "application.h"
#include "bluetoothprinterservice.h"
#include "btlistdlg.h"
#include "btprintermanager.h"
#include "clock.h"
#include "colorvisiondlg.h"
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
#include "keypaddlg.h"
#include "maildlg.h"
#include "maindialog.h"
#include "maindialogfixture.h"
#include "msgdialog.h"
#include "numkeypaddlg.h"
#include "scriptedsmtpserver.h"
#include "senderaccount.h"
#include "testrecord.h"
#include "textfit.h"
#include "textreach.h"
#include "timedlg.h"
#include "uploaddlg.h"
#include "wifipwddlg.h"
#include "zonedlg.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// A line on standard error (or output), written out at once, so that nothing said is lost when the
// walk ends on an error.
void say(const QString &line, FILE *stream = stderr)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The bound on each step's whole time. A step that outlives it (a wait that never ends, a box that
// nothing answers) ends the walk's process from the watch's own thread, whatever the window's
// thread is doing, with an error that names the step.
class StepWatch
{
public:
    StepWatch()
        : thread([this] { watch(); })
    {
    }
    ~StepWatch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        changed.notify_all();
        thread.join();
    }
    StepWatch(const StepWatch &) = delete;
    StepWatch &operator=(const StepWatch &) = delete;

    void begin(const QString &name, int boundSeconds)
    {
        std::lock_guard<std::mutex> lock(mutex);
        step = name;
        bound = boundSeconds;
        deadline = Clock::now() + std::chrono::seconds(boundSeconds);
        changed.notify_all();
    }

    QString current() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return step;
    }

private:
    using Clock = std::chrono::steady_clock;

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished) {
            if (step.isEmpty()) {
                changed.wait(lock);
                continue;
            }
            changed.wait_until(lock, deadline);
            if (!finished && Clock::now() >= deadline) {
                say(QStringLiteral("look_walk: the step \"%1\" did not end within %2 s; the walk ends here")
                        .arg(step)
                        .arg(bound));
                std::fflush(nullptr);
                ::_exit(3);
            }
        }
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    QString step;
    int bound = 0;
    Clock::time_point deadline;
    bool finished = false;
    std::thread thread; // last: it starts once the members above exist
};

StepWatch *steps = nullptr; // made by main()

// The texts a dialog shows (its labels), one a line; without the zero-width spaces a box puts
// into a word wider than its line.
QString shownTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisibleTo(dialog) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts.join(QLatin1Char('\n')).remove(QChar(0x200B));
}

// Whether shown holds the translation of source in context, whatever its %1, %2... stand for.
bool showsText(const QString &shown, const char *context, const char *source)
{
    QString pattern = QRegularExpression::escape(QCoreApplication::translate(context, source));
    pattern.replace(QRegularExpression(QStringLiteral(R"(\\%\d)")), QStringLiteral(".*"));
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
        .match(shown)
        .hasMatch();
}

// A dialog as an error names it: its class and what it says.
QString describe(const QWidget *dialog)
{
    QString texts = shownTexts(dialog);
    texts.replace(QLatin1Char('\n'), QLatin1String(" | "));
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(dialog->metaObject()->className()), texts.left(300));
}

class Walk
{
public:
    // What a step waits for: the dialog it means (is() tells it), named by what in errors.
    struct Want
    {
        QString what;
        std::function<bool(QWidget *)> is;
    };
    // A handled dialog: set once the dialog a step waits for has been handled.
    using Done = std::shared_ptr<bool>;

    // A message box with the title (and the text, when given) of context's catalogue, whatever its
    // %1... stand for.
    static Want box(const char *context, const char *title, const char *text = nullptr)
    {
        QString what = QStringLiteral("the box \"%1\"").arg(QString::fromUtf8(title));
        if (text)
            what += QStringLiteral(" saying \"%1\"").arg(QString::fromUtf8(text));
        return { what, [context, title, text](QWidget *dialog) {
                    const QString shown = shownTexts(dialog);
                    return qobject_cast<MsgDialog *>(dialog) && showsText(shown, context, title)
                        && (!text || showsText(shown, context, text));
                } };
    }
    // A dialog of class T.
    template<typename T> static Want dialog(const char *what)
    {
        return { QString::fromUtf8(what), [](QWidget *d) { return qobject_cast<T *>(d) != nullptr; } };
    }

    Walk(MainDialog *window, const QDir &dir)
        : window(window)
        , dir(dir)
    {
        // A box that stands while no step waits for one came late or from nowhere: the walk does
        // not take it for the next step's.
        auto *stray = new QTimer(window);
        QObject::connect(stray, &QTimer::timeout, [this] {
            auto *box = qobject_cast<MsgDialog *>(QApplication::activeModalWidget());
            if (!box || watching > 0) {
                strayFor.invalidate();
                return;
            }
            if (!strayFor.isValid())
                strayFor.start();
            else if (strayFor.hasExpired(10000))
                stop(QStringLiteral("a box that no step waits for stands: %1").arg(describe(box)));
        });
        stray->start(100);
    }

    // The next step: it must end within boundSeconds.
    static void step(const QString &name, int boundSeconds = 300) { steps->begin(name, boundSeconds); }

    // Ends the walk with an error that names the step it stopped at.
    [[noreturn]] static void stop(const QString &why)
    {
        say(QStringLiteral("look_walk: stopped at the step \"%1\": %2")
                .arg(steps ? steps->current() : QStringLiteral("start"), why));
        std::fflush(nullptr);
        ::_exit(1);
    }

    // The whole screen, so that dialogs and keypads over the window show too. The texts on it that
    // do not fit their widgets are listed.
    void shot(const QString &name)
    {
        // Numbered as asked for: a picture that a dialog's handling takes while this one settles
        // comes after it.
        const QString path
            = dir.filePath(QStringLiteral("%1_%2.png").arg(++count, 2, 10, QLatin1Char('0')).arg(name));
        settle();
        for (const QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (const QString &cut : cutTexts(top))
                say(QStringLiteral("cut text in %1: %2").arg(QFileInfo(path).fileName(), cut), stdout);
        }
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
            stop(QStringLiteral("could not save %1").arg(path));
        ++saved;
    }

    // Presses a widget of the window, which must be on the screen with no dialog over it.
    void press(const QString &objectName)
    {
        auto *widget = window->findChild<QWidget *>(objectName);
        if (!widget)
            stop(QStringLiteral("no widget %1").arg(objectName));
        if (QWidget *over = QApplication::activeModalWidget())
            stop(QStringLiteral("%1 stands over the window where %2 is to be pressed")
                     .arg(describe(over), objectName));
        if (!widget->isVisible())
            stop(QStringLiteral("%1 is not on the screen").arg(objectName));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }

    // Presses objectName, which opens want's dialog; inside it, runs before(dialog), takes the
    // picture and closes the dialog with after(dialog). Returns once that is done.
    void modal(const QString &objectName, const QString &name, const Want &want,
               const std::function<void(QWidget *)> &before, const std::function<void(QWidget *)> &after)
    {
        const Done done = expect(name, want, before, after);
        press(objectName);
        await(done);
    }

    // Watches for the next modal dialog other than the one open now, which must be want's, for at
    // most timeoutMs; inside it, runs before(dialog), takes the picture and closes the dialog with
    // after(dialog).
    Done expect(const QString &name, const Want &want, const std::function<void(QWidget *)> &before,
                const std::function<void(QWidget *)> &after, int timeoutMs = 120000)
    {
        return watch(want, timeoutMs, [this, name, before, after](QWidget *dialog) {
            if (before)
                before(dialog);
            shot(name);
            after(dialog);
        });
    }

    // Watches for the next modal dialog other than the one open now, which must be want's, and runs
    // script inside it; the script takes its own pictures and closes the dialog.
    Done inside(const Want &want, const std::function<void(QWidget *)> &script, int timeoutMs = 120000)
    {
        return watch(want, timeoutMs, script);
    }

    // Runs fn once the slot that calls this has returned, from the event loop. A poll's slot never
    // waits in an event loop itself (a picture settles in one, a handled dialog's presses and waits
    // run in them): Qt fires no timer again while its own slot runs, so a poll that waited there
    // would never see what comes meanwhile, such as a box that opens then and waits in exec().
    static void later(std::function<void()> fn)
    {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    }

    // Waits until the dialog of done has been handled (the step's bound holds the wait).
    static void await(const Done &done)
    {
        while (!*done)
            QTest::qWait(20);
    }

    // Watches a mail being sent: the progress window while it shows (modal), then the outcome's
    // box, which must be want's and is closed. Once the progress window is pictured, pictured()
    // runs (a mail held until then goes on). A mail not held may end before the progress window is
    // seen, or while it is pictured.
    Done mailOutcome(const QString &progressName, const QString &boxName, const Want &want,
                     const std::function<void()> &pictured = std::function<void()>())
    {
        auto *poll = new QTimer;
        auto done = std::make_shared<bool>(false);
        auto progressSeen = std::make_shared<bool>(false);
        QElapsedTimer waited;
        waited.start();
        ++watching;
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (qobject_cast<UploadDlg *>(dialog) && dialog->isVisible() && !*progressSeen) {
                *progressSeen = true;
                // Taken once this slot has returned: the poll must go on meanwhile, to see the
                // outcome's box should it open while the picture is taken.
                later([this, progressName, pictured, progress = QPointer<QWidget>(dialog)] {
                    shot(progressName);
                    if (!pictured)
                        return;
                    // Held until now: the picture must have shown it.
                    if (!progress || !progress->isVisible())
                        stop(QStringLiteral("the mail's progress window closed before its picture"));
                    pictured();
                });
            } else if (qobject_cast<MsgDialog *>(dialog) && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                if (!want.is(dialog))
                    stop(QStringLiteral("waiting for %1, another box showed: %2")
                             .arg(want.what, describe(dialog)));
                later([this, box = QPointer<QWidget>(dialog), boxName, done] {
                    if (!box)
                        stop(QStringLiteral("the box of the mail's outcome closed by itself"));
                    shot(boxName);
                    reject(box);
                    --watching;
                    *done = true;
                });
            } else if (waited.hasExpired(120000)) {
                stop(QStringLiteral("%1 did not show").arg(want.what));
            }
        });
        poll->start(20);
        return done;
    }

    // Presses a widget of dialog (names repeat between the window and its dialogs).
    void pressIn(QWidget *dialog, const QString &objectName)
    {
        auto *widget = dialog->findChild<QWidget *>(objectName);
        if (!widget)
            stop(QStringLiteral("no widget %1 in %2").arg(objectName, describe(dialog)));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }

    static void reject(QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }
    static void accept(QWidget *dialog) { qobject_cast<QDialog *>(dialog)->accept(); }
    static void clickIn(QWidget *dialog, const QString &button)
    {
        auto *b = dialog->findChild<QPushButton *>(button);
        if (!b)
            stop(QStringLiteral("no button %1 in %2").arg(button, describe(dialog)));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Spins the event loop until ready holds; the walk ends with an error naming what when it does
    // not within timeoutMs.
    static void need(const std::function<bool()> &ready, const QString &what, int timeoutMs = 120000)
    {
        if (!waitFor(ready, timeoutMs))
            stop(QStringLiteral("gave up waiting for %1").arg(what));
    }

    // Spins the event loop until nothing is open over the window.
    static void noDialog(const QString &after)
    {
        need([] { return !QApplication::activeModalWidget(); },
             QStringLiteral("the dialogs of %1 to close").arg(after));
    }

    // Whether the history list shows at least one person.
    bool historyListed() const
    {
        auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
        return table && table->model() && table->model()->rowCount() > 0;
    }

    // Spins the event loop until predicate holds (at most timeoutMs).
    static bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!predicate()) {
            if (waited.hasExpired(timeoutMs))
                return predicate();
            QTest::qWait(50);
        }
        return true;
    }

    void waitMs(int ms) { QTest::qWait(ms); }

    int saved = 0;

private:
    Done watch(const Want &want, int timeoutMs, const std::function<void(QWidget *)> &handle)
    {
        QPointer<QWidget> outer = QApplication::activeModalWidget();
        auto *poll = new QTimer;
        auto done = std::make_shared<bool>(false);
        QElapsedTimer waited;
        waited.start();
        ++watching;
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog && dialog != outer && dialog->isVisible()) {
                if (!want.is(dialog)) {
                    // A job's progress box comes and goes around the boxes of its job.
                    if (qobject_cast<UploadDlg *>(dialog) && !waited.hasExpired(timeoutMs))
                        return;
                    stop(QStringLiteral("waiting for %1, another dialog showed: %2")
                             .arg(want.what, describe(dialog)));
                }
                poll->stop();
                poll->deleteLater();
                // Handled (pictures, presses, waits) once this slot has returned.
                later([this, shown = QPointer<QWidget>(dialog), handle, want, done] {
                    if (!shown)
                        stop(QStringLiteral("%1 closed before it was handled").arg(want.what));
                    handle(shown);
                    --watching;
                    *done = true;
                });
            } else if (waited.hasExpired(timeoutMs)) {
                stop(QStringLiteral("%1 did not show within %2 s").arg(want.what).arg(timeoutMs / 1000));
            }
        });
        poll->start(20);
        return done;
    }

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
    // Dialogs watched for and not yet handled.
    int watching = 0;
    QElapsedTimer strayFor;
};

// People whose names are long for the heading of the user-detail page.
const char *const longName = "María Fernández-López";
const char *const twelveLetterName = "Oliver Brown";

// The update check's offer of a newer version.
Walk::Want updateOffer()
{
    return Walk::box("MainDialog", "System Update", "New version: %1\nUpdate now?");
}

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
        QStringLiteral("%1,Female,2016-04-12,2025-03-04 08:45,+0.25,-0.50,85,+0.50,-0.25,95,57,Pass")
            .arg(QString::fromUtf8(longName)),
        QStringLiteral("%1,Male,2019-04-02,2025-03-05 13:10,-0.50,-0.75,175,-0.25,-0.50,10,54,Refer")
            .arg(QString::fromUtf8(twelveLetterName)),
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

// The user-detail page of each person with a long name, from the history page and back to it.
void walkLongNames(Walk &walk, MainDialog *window, const QString &prefix)
{
    Walk::step(prefix + QStringLiteral("user_detail_long_names"));
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    for (const auto &[name, picture] : { std::pair { longName, "user_detail_long_name" },
                                         std::pair { twelveLetterName, "user_detail_12_letter_name" } }) {
        const QString person = QString::fromUtf8(name);
        Walk::need([&] { return window->currentPage() == PageID::History && walk.historyListed(); },
                   QStringLiteral("the history list"));
        QModelIndex cell;
        for (int row = 0; row < table->model()->rowCount() && !cell.isValid(); ++row) {
            if (table->model()->index(row, 1).data().toString() == person)
                cell = table->model()->index(row, 1);
        }
        if (!cell.isValid())
            Walk::stop(QStringLiteral("%1 is not in the history list").arg(person));
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(cell).center());
        Walk::need([&] { return window->currentPage() == PageID::UserDetail; },
                   QStringLiteral("the user-detail page of %1").arg(person));
        walk.shot(prefix + QLatin1String(picture));
        walk.press(QStringLiteral("buttonUserDetailReturn"));
    }
}

// The printer end of the stand-in link, started ahead of a bind that may come: the program allows
// an rfcomm run a second, less than an interpreter's start may take on a busy machine, so the bind
// only signals this one. One that waits already is kept.
void printerEndAhead()
{
    QFile ahead(platform::devicePath(QStringLiteral("/bt/rfcomm0.ahead")));
    if (ahead.open(QIODevice::ReadOnly)) {
        const qint64 pid = ahead.readAll().trimmed().toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) == 0)
            return;
    }
    const QString root = qEnvironmentVariable("OCULANE_ROOT");
    QProcess starter;
    starter.setProcessChannelMode(QProcess::ForwardedChannels);
    starter.setStandardInputFile(QProcess::nullDevice());
    // Returns once the printer end waits for the bind.
    starter.start(QStringLiteral("/usr/bin/python3"),
                  { QStringLiteral("-S"), root + QStringLiteral("/bin/rfcomm-pty"),
                    QStringLiteral("--detach"), QStringLiteral("--ahead"), root });
    if (!starter.waitForFinished(120000) || starter.exitStatus() != QProcess::NormalExit
        || starter.exitCode() != 0)
        Walk::stop(QStringLiteral("the printer end of the stand-in link did not start"));
}

// The binds of the stand-in printer during a step: each must succeed, its connection test too.
class BindWatch
{
public:
    explicit BindWatch(BluetoothPrinterService *service)
        : service(service)
    {
        QObject::connect(
            service, &BluetoothPrinterService::bindFinished, &context,
            [this](bool ok, const QString &, int, const QString &message) {
                if (!ok)
                    Walk::stop(QStringLiteral("the bind of the stand-in printer failed: %1").arg(message));
                ++bound;
            });
        QObject::connect(service, &BluetoothPrinterService::errorOccurred, &context,
                         [](const QString &message) {
                             Walk::stop(QStringLiteral("the stand-in printer failed: %1").arg(message));
                         });
    }

    // Waits until n binds have ended, with their connection tests.
    void await(int n)
    {
        Walk::need([this, n] { return bound >= n && !service->isBindInProgress(); },
                   QStringLiteral("the bind of the stand-in printer and its connection test"));
    }

private:
    BluetoothPrinterService *service;
    QObject context;
    int bound = 0;
};

// Writes the stand-in printer's scan mode (bt/scan) for the time it lives, and puts back the mode
// before it.
class ScanMode
{
public:
    explicit ScanMode(const QByteArray &mode)
        : file(platform::devicePath(QStringLiteral("/bt/scan")))
    {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            before = f.readAll();
        write(mode);
    }
    ~ScanMode() { write(before); }
    ScanMode(const ScanMode &) = delete;
    ScanMode &operator=(const ScanMode &) = delete;

private:
    void write(const QByteArray &text) const
    {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    QString file;
    QByteArray before;
};

// A printer search from the machine-ID page: the page while it searches (the stand-in takes two
// seconds), then the device list, closed with close(list). With bind, the list's first printer is
// chosen, and the step waits for its bind.
void walkPrinterSearch(Walk &walk, MainDialog *window, const QString &tag, bool bind)
{
    Walk::step(tag + QStringLiteral("_search"));
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(window);
    if (bind)
        printerEndAhead();
    BindWatch binds(service);
    const ScanMode late("late\n");
    const Walk::Done listed
        = walk.expect(tag + QStringLiteral("_list"), Walk::dialog<BtListDlg>("the printer list"), nullptr,
                      [bind](QWidget *d) {
                          auto *list = qobject_cast<BtListDlg *>(d);
                          if (!bind) {
                              Walk::reject(list);
                              return;
                          }
                          list->selectedRow = 0;
                          list->done(1);
                      });
    walk.press(QStringLiteral("buttonScanPrinter"));
    walk.shot(tag + QStringLiteral("_searching"));
    Walk::await(listed);
    if (bind)
        binds.await(1);
    Walk::need([service] { return !service->isScanning(); }, QStringLiteral("the end of the printer search"));
}

// The search the device makes on its own (as after start-up), held in the stand-in printer until
// the pictures are taken: the page shows that it runs; a press makes its result the operator's, and
// the device list opens when it ends. A printer bound before is bound again after it.
void walkOwnPrinterSearch(Walk &walk, MainDialog *window, const QString &tag)
{
    Walk::step(tag + QStringLiteral("_own_search"));
    const bool bindsAgain = BtPrinterManager::isValidMac(MainDialogTestAccess::config(window).btId);
    if (bindsAgain)
        printerEndAhead();
    const QString release = platform::devicePath(QStringLiteral("/bt/release"));
    QFile::remove(release);
    const ScanMode held("held\n");
    BluetoothPrinterService *service = MainDialogTestAccess::btPrinterService(window);
    BindWatch binds(service);
    MainDialogTestAccess::printerPage(window)->start();
    Walk::need([service] { return service->isScanning(); }, QStringLiteral("the printer search"));
    walk.shot(tag + QStringLiteral("_own_search"));
    walk.press(QStringLiteral("buttonScanPrinter"));
    walk.shot(tag + QStringLiteral("_own_search_pressed"));
    const Walk::Done listed = walk.expect(tag + QStringLiteral("_own_search_list"),
                                          Walk::dialog<BtListDlg>("the printer list"), nullptr, Walk::reject);
    QFile(release).open(QIODevice::WriteOnly);
    Walk::await(listed);
    walk.shot(tag + QStringLiteral("_own_search_found"));
    if (bindsAgain)
        binds.await(1);
    Walk::need([service] { return !service->isScanning() && !service->isBindBusy(); },
               QStringLiteral("the end of the printer search"));
    QFile::remove(release);
}

void walkCloudPrints(Walk &walk, MainDialog *window, const QString &tag);

// The printer part of the machine-ID page with the stand-in printer "POS-58": search, the device
// list, the bound printer, a test page and the cloud printer type.
void walkPrinter(Walk &walk, MainDialog *window)
{
    walkOwnPrinterSearch(walk, window, QStringLiteral("printer"));
    walkPrinterSearch(walk, window, QStringLiteral("printer"), true);
    walk.shot(QStringLiteral("printer_bound"));

    Walk::step(QStringLiteral("printer_testpage"));
    // A press within moments of a search's end is told to wait: the test page comes after that.
    const qint64 searched = MainDialogTestAccess::lastBtScanFinishedMs(window);
    Walk::need([searched] { return platform::Clock::now().toMSecsSinceEpoch() - searched > 3500; },
               QStringLiteral("the search's end to settle"));
    walk.press(QStringLiteral("buttonPrintTestpage"));
    walk.shot(QStringLiteral("printer_testpage_printing"));
    Walk::need([window] { return window->runningJobs() == 0 && !QApplication::activeModalWidget(); },
               QStringLiteral("the test page to be printed"));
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

    Walk::step(tag + QStringLiteral("_cloud_print_1"));
    walk.press(QStringLiteral("buttonPrintTestpage"));
    Walk::need([&] { return boxUp() && printer.requests() == before + 1; },
               QStringLiteral("the first print"));
    walk.shot(tag + QStringLiteral("_cloud_print_1_printing"));
    const Walk::Done asked
        = walk.inside(Walk::box("PrinterPage", "Cancel Printing?"), [&walk, tag](QWidget *question) {
              walk.shot(tag + QStringLiteral("_cloud_print_1_cancel_question"));
              Walk::clickIn(question, QStringLiteral("buttonLeft1"));
          });
    QTest::mouseClick(MainDialogTestAccess::uploadDlg(window), Qt::LeftButton);
    Walk::await(asked);
    Walk::need(
        [window] { return !MainDialogTestAccess::uploadDlg(window) && !QApplication::activeModalWidget(); },
        QStringLiteral("the first print given up"));
    walk.shot(tag + QStringLiteral("_cloud_print_1_cancelled"));

    Walk::step(tag + QStringLiteral("_cloud_print_2"));
    walk.press(QStringLiteral("buttonPrintTestpage"));
    Walk::need([&] { return boxUp() && printer.requests() == before + 2; },
               QStringLiteral("the second print"));
    walk.shot(tag + QStringLiteral("_cloud_print_2_printing"));
    const Walk::Done told
        = walk.expect(tag + QStringLiteral("_cloud_print_2_printed"), Walk::box("PrinterPage", "Success"),
                      nullptr, [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonMiddle1")); });
    printer.answer(before + 1);
    Walk::await(told);
    Walk::noDialog(QStringLiteral("the second print"));
    printer.answer(before);
    Walk::need([window] { return window->runningJobs() == 0; }, QStringLiteral("the first print's reply"));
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
    Walk::step(tag + QStringLiteral("cvt"));
    walk.press(QStringLiteral("buttonExtended"));
    const auto run = [&walk, tag](QWidget *dlg) {
        const auto click = [dlg](const QString &name) { Walk::clickIn(dlg, name); };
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
        const Walk::Done asked
            = walk.expect(tag + QStringLiteral("cvt_delete_question"),
                          Walk::box("ColorVisionDlg", "Delete Records", "Delete the selected %1 record(s)?"),
                          nullptr, [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonLeft1")); });
        click(QStringLiteral("buttonHistoryDelete"));
        Walk::await(asked);
        click(QStringLiteral("buttonHistoryAbnormalOnlyText"));
    };
    walk.modal(QStringLiteral("buttonExtColorVision"), tag + QStringLiteral("cvt_history_abnormal"),
               Walk::dialog<ColorVisionDlg>("the colour-vision test"), run,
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
// context: the dialog's class, in whose catalogue context its texts are.
void walkVisionTest(Walk &walk, const QString &button, const char *context, const QString &tag)
{
    Walk::step(tag);
    const Walk::Want test { QStringLiteral("the dialog %1").arg(QLatin1String(context)),
                            [context](QWidget *d) {
                                return qstrcmp(d->metaObject()->className(), context) == 0;
                            } };
    const Walk::Done done = walk.inside(test, [&walk, tag, context](QWidget *dialog) {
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
        const Walk::Done asked
            = walk.expect(tag + QStringLiteral("_history_delete_box"),
                          Walk::box(context, "Delete Records", "Delete the selected %1 record(s)?"), nullptr,
                          [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft1")); });
        walk.pressIn(dialog, QStringLiteral("buttonHistoryDelete"));
        Walk::await(asked);
        const Walk::Done typed
            = walk.expect(tag + QStringLiteral("_history_search_keypad"),
                          Walk::dialog<KeypadDlg>("the search keypad"), nullptr, Walk::reject);
        walk.pressIn(dialog, QStringLiteral("editHistorySearch"));
        Walk::await(typed);
        walk.pressIn(dialog, QStringLiteral("buttonHistoryReturn"));
        walk.pressIn(dialog, QStringLiteral("buttonFinish"));
    });
    walk.press(button);
    Walk::await(done);
    Walk::noDialog(tag);
}

// While it lives, the mail thread takes the account of the walk's mails from account, and each of
// its attempts waits at its start until release() (two minutes at most), so that a mail's progress
// window stays up until its picture is taken: on loopback a mail may end within the moments a
// picture takes. At its end the walk's usual account is back.
class MailHold
{
public:
    explicit MailHold(std::function<SmtpConfig()> account)
    {
        const std::shared_ptr<QSemaphore> held = gate;
        EmailSender::instance()->workerForTest()->setAccountFunction([held, account] {
            if (held->tryAcquire(1, 120000))
                held->release();
            return account();
        });
    }
    ~MailHold()
    {
        release();
        EmailSender::instance()->workerForTest()->setAccountFunction(senderAccountConfig);
    }
    MailHold(const MailHold &) = delete;
    MailHold &operator=(const MailHold &) = delete;

    void release()
    {
        if (!released)
            gate->release();
        released = true;
    }

private:
    const std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    bool released = false;
};

// The batch mail of the history's first person to the PC run's mail server: the address dialog,
// the progress window while it is sent, and the outcome's box.
void walkBatchMail(Walk &walk, MainDialog *window, const QString &prefix)
{
    Walk::step(prefix + QStringLiteral("history_mail"));
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    if (!table || !table->model() || table->model()->rowCount() == 0)
        Walk::stop(QStringLiteral("the history list is empty"));
    const Walk::Want mailDialog = Walk::dialog<MailDlg>("the mail address dialog");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center());
    walk.shot(prefix + QStringLiteral("history_checked"));
    Walk::Done outcome;
    {
        MailHold held(senderAccountConfig);
        Walk::Done sent = walk.inside(mailDialog, [&walk, &outcome, &held, prefix](QWidget *dialog) {
            walk.shot(prefix + QStringLiteral("history_mail_dialog"));
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editEmail")))
                edit->setText(QStringLiteral("school@example.org"));
            walk.shot(prefix + QStringLiteral("history_mail_dialog_filled"));
            outcome = walk.mailOutcome(prefix + QStringLiteral("history_mail_progress"),
                                       prefix + QStringLiteral("history_mail_sent_box"),
                                       Walk::box("MainDialog", "Success", "Successfully sent %1 records"),
                                       [&held] { held.release(); });
            walk.pressIn(dialog, QStringLiteral("buttonSend"));
        });
        walk.press(QStringLiteral("buttonHistoryExport"));
        Walk::await(sent);
        Walk::await(outcome);
        Walk::need([window] { return window->runningJobs() == 0; },
                   QStringLiteral("the end of the batch mail"));
    }

    // The same to a server that takes the whole mail and hangs up without a word: it may have
    // arrived, and the box says so.
    Walk::step(prefix + QStringLiteral("history_mail_not_confirmed"));
    ScriptedSmtpServer hangingUp;
    hangingUp.setStep("END", { "CLOSE" });
    SmtpConfig account = senderAccountConfig();
    account.port = hangingUp.port();
    account.useSsl = false;
    account.allowPlainAuth = true;
    // The hang-up is watched for a reset until the reply's wait ends: a short one.
    account.dataAckTimeoutMs = 2000;
    {
        MailHold held([account] { return account; });
        const Walk::Done sent = walk.inside(mailDialog, [&walk, &outcome, &held, prefix](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editEmail")))
                edit->setText(QStringLiteral("school@example.org"));
            outcome = walk.mailOutcome(prefix + QStringLiteral("history_mail_progress_again"),
                                       prefix + QStringLiteral("history_mail_not_confirmed_box"),
                                       Walk::box("MainDialog", "Not confirmed"), [&held] { held.release(); });
            walk.pressIn(dialog, QStringLiteral("buttonSend"));
        });
        walk.press(QStringLiteral("buttonHistoryExport"));
        Walk::await(sent);
        Walk::await(outcome);
        Walk::need([window] { return window->runningJobs() == 0; },
                   QStringLiteral("the end of the batch mail"));
    }
    table->model()->setData(table->model()->index(0, 0), false, Qt::CheckStateRole);
}

// Automatic report mails on, to the address of the walk.
class AutoMailOn
{
public:
    explicit AutoMailOn(MainDialog *window)
        : config(MainDialogTestAccess::config(window))
        , enabled(config.videoExportEnabled)
        , address(config.videoExportEmail)
    {
        config.videoExportEnabled = true;
        config.videoExportEmail = QStringLiteral("school@example.org");
        MainDialogTestAccess::setAutoMailDelayMs(window, 0);
        // A failed attempt is tried again at once, here and for the rest of the walk.
        EmailSender::instance()->workerForTest()->setPauseFunction([](int) {});
    }
    ~AutoMailOn()
    {
        EmailSender::instance()->workerForTest()->setAccountFunction(senderAccountConfig);
        config.videoExportEnabled = enabled;
        config.videoExportEmail = address;
    }
    AutoMailOn(const AutoMailOn &) = delete;
    AutoMailOn &operator=(const AutoMailOn &) = delete;

private:
    AppConfig &config;
    const bool enabled;
    const QString address;
};

// The automatic mail of one screening.
void scheduleAutoMail(MainDialog *window, const QString &person, int minute)
{
    TestRecord record;
    record.userName = person;
    record.gender = QStringLiteral("Female");
    record.birthDate = QStringLiteral("2016-04-12");
    record.testTime = QStringLiteral("2026-03-02 09:%1").arg(minute, 2, 10, QLatin1Char('0'));
    window->scheduleAutoMail(record);
}

// With the mail server refusing the address, the automatic mail of one person fails after its
// tries: its box, alone.
void walkLoneFailedMail(Walk &walk, MainDialog *window, const QString &name, const QString &person)
{
    Walk::step(name);
    ScriptedSmtpServer refusing;
    refusing.setStep("RCPT", { "550 5.1.1 <school@example.org>: Recipient address rejected\r\n" });
    SmtpConfig account = senderAccountConfig();
    account.port = refusing.port();
    account.useSsl = false;
    account.allowPlainAuth = true;
    const AutoMailOn on(window);
    EmailSender::instance()->workerForTest()->setAccountFunction([account] { return account; });
    const Walk::Done told = walk.expect(name, Walk::box("MainDialog", "Failed"), nullptr, [](QWidget *d) {
        Walk::clickIn(d, QStringLiteral("buttonMiddle1"));
    });
    scheduleAutoMail(window, person, 40);
    Walk::await(told);
    Walk::need([window] { return window->runningJobs() == 0 && !QApplication::activeModalWidget(); },
               QStringLiteral("the end of the automatic mail"));
}

// With the mail server down, the automatic mails of nine people fail one after another: the first
// failure's box, then one box for the eight that failed while it showed, at its beginning and
// dragged to its end.
void walkFailedMails(Walk &walk, MainDialog *window, const QString &name, const QStringList &people)
{
    Walk::step(name);
    SmtpConfig down = senderAccountConfig();
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        Walk::stop(QStringLiteral("no loopback port for a mail server that is down"));
    down.port = closed.serverPort();
    closed.close();
    const AutoMailOn on(window);
    EmailSender::instance()->workerForTest()->setAccountFunction([down] { return down; });

    const auto ok = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); };
    Walk::Done together;
    const Walk::Done first = walk.expect(
        name, Walk::box("MainDialog", "Failed"),
        // The others fail while the first box shows.
        [window](QWidget *) {
            Walk::need([window] { return window->runningJobs() == 0; },
                       QStringLiteral("the other mails to fail"));
        },
        [&walk, &together, name, ok](QWidget *box) {
            together = walk.expect(
                name + QStringLiteral("_together"), Walk::box("MainDialog", "Failed", "Emails not sent:\n%1"),
                nullptr, [&walk, name, ok](QWidget *merged) {
                    if (auto *text = merged->findChild<QLabel *>(QStringLiteral("labelMsg"))) {
                        unreachableLines(text);
                        walk.shot(name + QStringLiteral("_together_end"));
                    }
                    ok(merged);
                });
            ok(box);
        });
    for (int i = 0; i < people.size(); ++i)
        scheduleAutoMail(window, people[i], i * 5);
    Walk::await(first);
    Walk::await(together);
    Walk::need([window] { return window->runningJobs() == 0 && !QApplication::activeModalWidget(); },
               QStringLiteral("the end of the automatic mails"));
}

// On the settings page: a change that config.ini cannot take (made immutable for the moment)
// gets the box that says so.
void walkSettingsNotWritten(Walk &walk, const QString &name)
{
    Walk::step(name);
    const ImmutableFile locked(QDir::current().absoluteFilePath(QStringLiteral("config.ini")));
    if (!locked.isSet()) {
        say(QStringLiteral("the file system has no immutable files: %1 skipped").arg(name));
        return;
    }
    walk.modal(QStringLiteral("buttonParamPitchPlus"), name,
               Walk::box("MainDialog", "Error",
                         "The settings could not be written. The previous settings stay in effect."),
               nullptr, [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
}

void walkEnglish(Walk &walk, MainDialog *window)
{
    Walk::step(QStringLiteral("infoinput"));
    walk.shot(QStringLiteral("infoinput"));

    const auto typeName = [](QWidget *dialog) {
        for (const char *key : { "buttonA", "buttonN", "buttonN" })
            Walk::clickIn(dialog, QLatin1String(key));
    };
    walk.modal(QStringLiteral("editName"), QStringLiteral("infoinput_name_keypad"),
               Walk::dialog<KeypadDlg>("the name keypad"), typeName, Walk::accept);
    const auto typeDate = [](QWidget *dialog) {
        for (const char *key :
             { "button2", "button0", "button1", "button6", "button0", "button4", "button1", "button2" }) {
            if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(key)))
                QTest::mouseClick(b, Qt::LeftButton);
        }
    };
    walk.modal(QStringLiteral("editDate"), QStringLiteral("infoinput_date_keypad"),
               Walk::dialog<NumKeypadDlg>("the date keypad"), typeDate, Walk::accept);
    walk.press(QStringLiteral("buttonFemale"));
    walk.shot(QStringLiteral("infoinput_filled_female"));
    // Without a Wi-Fi link the camera stays closed.
    walk.modal(QStringLiteral("buttonCamera"), QStringLiteral("infoinput_camera_refused"),
               Walk::box("MainDialog", "Error", "Network is not ready!"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
    walk.modal(QStringLiteral("buttonReboot"), QStringLiteral("power_off_box"),
               Walk::box("MainDialog", "Power Off"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });

    Walk::step(QStringLiteral("extended"));
    walk.press(QStringLiteral("buttonExtended"));
    walk.shot(QStringLiteral("extended"));
    walkVisionTest(walk, QStringLiteral("buttonExtAcuity"), "AcuityDlg", QStringLiteral("acuity"));
    walkVisionTest(walk, QStringLiteral("buttonExtContrastIcon"), "MarsDlg", QStringLiteral("mars"));
    walk.press(QStringLiteral("buttonExtendedReturn"));
    walkColorVision(walk, QString());

    Walk::step(QStringLiteral("history"));
    walk.press(QStringLiteral("buttonHistory"));
    Walk::need([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(QStringLiteral("history"));
    walk.modal(QStringLiteral("editSearch"), QStringLiteral("history_search_keypad"),
               Walk::dialog<KeypadDlg>("the search keypad"), nullptr, Walk::reject);
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    const QModelIndex first = table->model()->index(0, 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(first).center());
    Walk::need([&] { return window->currentPage() == PageID::UserDetail; },
               QStringLiteral("the user-detail page"));
    walk.shot(QStringLiteral("user_detail"));
    walk.press(QStringLiteral("buttonUserDetailReturn"));
    walkLongNames(walk, window, QString());

    // The quick test for one checked person opens the camera page with the live picture.
    Walk::step(QStringLiteral("quick_test"));
    table->model()->setData(table->model()->index(0, 0), true, Qt::CheckStateRole);
    walk.press(QStringLiteral("buttonHistoryPhoto"));
    Walk::need([window] { return MainDialogTestAccess::previewRunning(window) == 1; },
               QStringLiteral("the live picture of the camera page"));
    walk.waitMs(300);
    walk.shot(QStringLiteral("camera"));
    walk.press(QStringLiteral("buttonCameraReturn"));
    walk.shot(QStringLiteral("camera_returned_history"));
    table->model()->setData(table->model()->index(0, 0), false, Qt::CheckStateRole);

    // The batch mail: nothing checked, then the first person to the PC run's mail server.
    Walk::step(QStringLiteral("history_mail_nothing_checked"));
    walk.modal(QStringLiteral("buttonHistoryExport"), QStringLiteral("history_mail_nothing_checked_box"),
               Walk::box("MainDialog", "Info", "Please select records to send"), nullptr, Walk::reject);
    walkBatchMail(walk, window, QString());
    walkLoneFailedMail(walk, window, QStringLiteral("mail_failed_alone"),
                       QString::fromUtf8(twelveLetterName));
    walkFailedMails(walk, window, QStringLiteral("mails_failed"),
                    { QStringLiteral("Ann Lee"), QStringLiteral("Ben Carter"), QStringLiteral("Chloe Davis"),
                      QStringLiteral("Daniel Evans"), QStringLiteral("Emma Foster"),
                      QStringLiteral("Finn Garcia"), QStringLiteral("Grace Hill"),
                      QStringLiteral("Henry Irving"), QStringLiteral("Isla Jones") });
    walk.press(QStringLiteral("buttonHistoryReturn"));

    Walk::step(QStringLiteral("setup"));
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
    walk.modal(QStringLiteral("buttonTimeZone"), QStringLiteral("timezone_chooser"),
               Walk::dialog<ZoneDlg>("the time zone chooser"), nullptr, Walk::reject);
    walk.press(QStringLiteral("buttonTimeZoneReturn"));

    walk.press(QStringLiteral("buttonSleepTime"));
    walk.shot(QStringLiteral("sleeptime"));
    walk.modal(QStringLiteral("buttonClockScreen"), QStringLiteral("sleeptime_chooser"),
               Walk::dialog<TimeDlg>("the sleep time chooser"), nullptr, Walk::reject);
    walk.press(QStringLiteral("buttonSleepTimeReturn"));

    walk.press(QStringLiteral("buttonMachineID"));
    walk.shot(QStringLiteral("machineid"));
    walkPrinter(walk, window);
    walk.press(QStringLiteral("buttonMachineIDReturn"));

    Walk::step(QStringLiteral("param"));
    walk.press(QStringLiteral("buttonParam"));
    walk.shot(QStringLiteral("param"));
    const auto typeMail = [](QWidget *dialog) { Walk::clickIn(dialog, QStringLiteral("buttonX")); };
    Walk::Done refused;
    walk.modal(QStringLiteral("labelParamEmailAddressValue"), QStringLiteral("param_email_keypad"),
               Walk::dialog<KeypadDlg>("the address keypad"), typeMail, [&walk, &refused](QWidget *d) {
                   // "x" is no address: the refusal box follows the keypad.
                   refused = walk.expect(
                       QStringLiteral("param_email_refused"),
                       Walk::box("MainDialog", "Error", "Email is not valid!"), nullptr,
                       [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonMiddle1")); });
                   Walk::accept(d);
               });
    Walk::await(refused);
    walkSettingsNotWritten(walk, QStringLiteral("param_not_written"));
    walk.press(QStringLiteral("buttonParamReturn"));

    walk.press(QStringLiteral("buttonCountry"));
    walk.shot(QStringLiteral("country"));
}

// Steers the device simulator that scripts/look walk runs beside the window (sim/device-sim).
void steer(const QStringList &values)
{
    const QString sim = qEnvironmentVariable("OCULANE_DEVICE_SIM");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList { sim, QStringLiteral("set") } + values);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        Walk::stop(QStringLiteral("the device simulator did not take %1").arg(values.join(QLatin1Char(' '))));
}

// Waits until the page shows what the simulated device was steered to.
void waitFor(const std::function<bool()> &condition)
{
    Walk::need(condition, QStringLiteral("the page to show the simulated device's position"));
}

// The camera page with the simulated device in and out of position. Opened directly: without a
// Wi-Fi link the camera button refuses.
void walkCamera(Walk &walk, MainDialog *window, const QString &tag, bool full)
{
    Walk::step(tag + QStringLiteral("_camera"));
    if (qEnvironmentVariableIsEmpty("OCULANE_DEVICE_SIM")) {
        say(QStringLiteral("no device simulator: camera pictures skipped"));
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
        steer({ QStringLiteral("distance=1320") });
        waitFor([&] {
            return overlay->state() == ViewfinderOverlay::Standby && distance->text() == QLatin1String("132");
        });
        walk.shot(tag + QStringLiteral("_camera_too_far"));
        // AUTO on while the device is out of position, where no capture can start: in focus, the
        // automatic capture would start a recording a second later, on a busy machine before the
        // picture is taken.
        walk.press(QStringLiteral("buttonFocusAuto"));
        walk.shot(tag + QStringLiteral("_camera_too_far_auto_on"));
        walk.press(QStringLiteral("buttonFocusAuto"));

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
        const Walk::Done told
            = walk.expect(tag + QStringLiteral("_camera_recorded_upload_box"),
                          Walk::box("ScreeningPage", "Upload Failed", "WiFi disconnected"), nullptr,
                          [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
        auto *photo = window->findChild<QPushButton *>(QStringLiteral("buttonPhoto"));
        // A press that records nothing gives the button back at once: press again.
        for (int attempt = 0; attempt < 3 && !*told; ++attempt) {
            walk.press(QStringLiteral("buttonPhoto"));
            if (!photo->isEnabled()) {
                walk.shot(tag + QStringLiteral("_camera_recording"));
                Walk::await(told);
            }
        }
        if (!*told)
            Walk::stop(QStringLiteral("three presses of the photo button recorded nothing"));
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
    Walk::step(QStringLiteral("result"));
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
    Walk::need([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(QStringLiteral("en_history_after_results"));
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableViewSearchResult"));
    for (int row = 0; table && table->model() && row < table->model()->rowCount(); ++row) {
        const QModelIndex name = table->model()->index(row, 1);
        if (name.data().toString() != QLatin1String("Walk Result"))
            continue;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(name).center());
        Walk::need([&] { return window->currentPage() == PageID::UserDetail; },
                   QStringLiteral("the user-detail page"));
        walk.shot(QStringLiteral("en_user_detail_long_values"));
        walk.press(QStringLiteral("buttonUserDetailReturn"));
        break;
    }
    walk.press(QStringLiteral("buttonHistoryReturn"));
}

int wifiRow(MainDialog *window, const QString &ssid);
void walkUpdateQuestions(Walk &walk, MainDialog *window, const QString &tag);

void walkLanguage(Walk &walk, MainDialog *window, const QString &languageButton, const QString &tag)
{
    // On the region page, where the English walk ended.
    Walk::step(tag + QStringLiteral("_setup"));
    walk.press(languageButton);
    walk.shot(tag + QStringLiteral("_country"));
    walk.press(QStringLiteral("buttonCountryReturn"));
    walk.shot(tag + QStringLiteral("_setup"));
    walk.press(QStringLiteral("buttonParam"));
    walkSettingsNotWritten(walk, tag + QStringLiteral("_param_not_written"));
    walk.press(QStringLiteral("buttonParamReturn"));
    Walk::step(tag + QStringLiteral("_update_offer"));
    walk.modal(QStringLiteral("buttonUpdate"), tag + QStringLiteral("_update_offer"), updateOffer(), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });
    walkUpdateQuestions(walk, window, tag);
    Walk::step(tag + QStringLiteral("_machineid"));
    walk.press(QStringLiteral("buttonMachineID"));
    walk.shot(tag + QStringLiteral("_machineid"));
    walkCloudPrints(walk, window, tag + QStringLiteral("_printer"));
    walkOwnPrinterSearch(walk, window, tag + QStringLiteral("_printer"));
    walkPrinterSearch(walk, window, tag + QStringLiteral("_printer"), false);
    walk.press(QStringLiteral("buttonMachineIDReturn"));
    Walk::step(tag + QStringLiteral("_wifi_list"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::need([window] { return wifiRow(window, QStringLiteral("Clinic-5G")) >= 0; },
               QStringLiteral("the Wi-Fi list"));
    walk.shot(tag + QStringLiteral("_wifi_list"));
    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    Walk::step(tag + QStringLiteral("_infoinput"));
    walk.shot(tag + QStringLiteral("_infoinput"));
    walk.modal(QStringLiteral("buttonCamera"), tag + QStringLiteral("_infoinput_camera_refused"),
               Walk::box("MainDialog", "Error", "Network is not ready!"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
    walk.modal(QStringLiteral("buttonReboot"), tag + QStringLiteral("_power_off_box"),
               Walk::box("MainDialog", "Power Off"), nullptr,
               [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); });
    Walk::step(tag + QStringLiteral("_history"));
    walk.press(QStringLiteral("buttonHistory"));
    Walk::need([&] { return walk.historyListed(); }, QStringLiteral("the history list"));
    walk.shot(tag + QStringLiteral("_history"));
    walkLongNames(walk, window, tag + QLatin1Char('_'));
    Walk::step(tag + QStringLiteral("_history_mail_nothing_checked"));
    walk.modal(QStringLiteral("buttonHistoryExport"),
               tag + QStringLiteral("_history_mail_nothing_checked_box"),
               Walk::box("MainDialog", "Info", "Please select records to send"), nullptr, Walk::reject);
    walkBatchMail(walk, window, tag + QLatin1Char('_'));
    walkLoneFailedMail(walk, window, tag + QStringLiteral("_mail_failed_alone"),
                       tag == QLatin1String("zh_CN") ? QStringLiteral("王小明")
                                                     : QString::fromUtf8(longName));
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
    Walk::step(tag + QStringLiteral("_extended"));
    walk.press(QStringLiteral("buttonExtended"));
    walk.shot(tag + QStringLiteral("_extended"));
    walkVisionTest(walk, QStringLiteral("buttonExtAcuityIcon"), "AcuityDlg", tag + QStringLiteral("_acuity"));
    walkVisionTest(walk, QStringLiteral("buttonExtContrast"), "MarsDlg", tag + QStringLiteral("_mars"));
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
    if (row < 0)
        Walk::stop(QStringLiteral("no Wi-Fi row %1").arg(ssid));
    const QModelIndex index = table->model()->index(row, 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

// The Wi-Fi page on the stand-in supplicant: the list, a join with its password, a wrong password,
// an open network's question, forgetting the saved network, and the signal icon in the status bar.
void walkWifi(Walk &walk, MainDialog *window)
{
    Walk::step(QStringLiteral("wifi_join"));
    auto *signal = window->findChild<QLabel *>(QStringLiteral("labelMainSignal"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::need([window] { return wifiRow(window, QStringLiteral("Clinic-5G")) >= 0; },
               QStringLiteral("the Wi-Fi list"));
    walk.shot(QStringLiteral("wifi_list"));

    const auto typePassword = [](const QString &password) {
        return [password](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editPassword")))
                edit->setText(password);
        };
    };
    const auto connectButton = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonConnect")); };
    const Walk::Want password = Walk::dialog<WifiPwdDlg>("the password dialog");
    const Walk::Done joined = walk.expect(QStringLiteral("wifi_password"), password,
                                          typePassword(QStringLiteral("screening2024")), connectButton);
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::await(joined);
    Walk::need([signal] { return !signal->isHidden(); },
               QStringLiteral("the Wi-Fi signal in the status bar"));
    // The next scan marks the network joined.
    Walk::need(
        [window] {
            const QModelIndex mark = wifiTable(window)->model()->index(0, 0);
            return !mark.data(Qt::DecorationRole).isNull();
        },
        QStringLiteral("the mark of the joined network"));
    walk.shot(QStringLiteral("wifi_joined"));

    Walk::step(QStringLiteral("wifi_wrong_password"));
    Walk::Done wrongShown;
    const Walk::Done typed = walk.expect(
        QStringLiteral("wifi_password_wrong_typed"), password, typePassword(QStringLiteral("not-the-key")),
        [&walk, &wrongShown](QWidget *d) {
            wrongShown = walk.expect(
                QStringLiteral("wifi_wrong_password"), Walk::box("WifiPage", "Wrong Password!"), nullptr,
                [](QWidget *box) { Walk::clickIn(box, QStringLiteral("buttonMiddle1")); });
            Walk::clickIn(d, QStringLiteral("buttonConnect"));
        });
    tapWifiRow(window, QString::fromUtf8("Café \"Ojo\" 2"));
    Walk::await(typed);
    Walk::await(wrongShown);

    Walk::step(QStringLiteral("wifi_open_network"));
    const Walk::Done asked = walk.expect(QStringLiteral("wifi_open_network"),
                                         Walk::box("WifiPage", "Connect to the unsafe network?"), nullptr,
                                         [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft")); });
    tapWifiRow(window, QStringLiteral("Clinic Guest"));
    Walk::await(asked);
    Walk::noDialog(QStringLiteral("the open network's question"));

    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(QStringLiteral("infoinput_wifi_signal"));

    Walk::step(QStringLiteral("wifi_forget"));
    // Entering the page empties its list until the next scan: wait for that scan's rows.
    bool rebuilt = false;
    const QMetaObject::Connection watch = QObject::connect(
        wifiTable(window)->model(), &QAbstractItemModel::rowsInserted, [&rebuilt] { rebuilt = true; });
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonWIFI"));
    Walk::need([&rebuilt] { return rebuilt; }, QStringLiteral("the next Wi-Fi scan"));
    QObject::disconnect(watch);

    const Walk::Done forgotten
        = walk.expect(QStringLiteral("wifi_saved_network"), Walk::box("WifiPage", "Connect to Network"),
                      nullptr, [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle")); });
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::await(forgotten);
    Walk::need([signal] { return signal->isHidden(); }, QStringLiteral("the Wi-Fi signal to go"));
    Walk::need(
        [window] {
            const QModelIndex mark = wifiTable(window)->model()->index(0, 0);
            return mark.isValid() && mark.data(Qt::DecorationRole).isNull();
        },
        QStringLiteral("the mark of the forgotten network to go"));
    walk.shot(QStringLiteral("wifi_forgotten"));
    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
}

// The whole screening road in each language, on the PC run's screening server: the entries, the
// camera page, the upload's progress and the result page. Then the language changes while the
// result is shown, and the result page shows the same result in the new language.
void walkRoad(Walk &walk, MainDialog *window)
{
    Walk::step(QStringLiteral("road_wifi"));
    if (qEnvironmentVariableIsEmpty("OCULANE_DEVICE_SIM")) {
        say(QStringLiteral("no device simulator: screening road pictures skipped"));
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
    Walk::need([&rebuilt] { return rebuilt; }, QStringLiteral("the next Wi-Fi scan"));
    QObject::disconnect(watch);
    const Walk::Done joined
        = walk.inside(Walk::dialog<WifiPwdDlg>("the password dialog"), [](QWidget *dialog) {
              if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editPassword")))
                  edit->setText(QStringLiteral("screening2024"));
              Walk::clickIn(dialog, QStringLiteral("buttonConnect"));
          });
    tapWifiRow(window, QStringLiteral("Clinic-5G"));
    Walk::await(joined);
    Walk::need([signal] { return !signal->isHidden(); },
               QStringLiteral("the Wi-Fi signal in the status bar"));
    walk.press(QStringLiteral("buttonWIFIReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    Walk::need([window] { return MainDialogTestAccess::isNetworkReady(window); },
               QStringLiteral("the Wi-Fi link"));

    // The screening server's answers (sim/screening-server --script): it reads the file at each
    // upload, and its last line answers every later one.
    const QString script = qEnvironmentVariable("OCULANE_SCREENING_SCRIPT");
    const auto answer = [&script](const QString &line) {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write((line + QLatin1Char('\n')).toUtf8()) < 0)
            Walk::stop(QStringLiteral("cannot write the screening server's answers to %1").arg(script));
    };
    // A server text of 200 characters without a space (all a box shows of one).
    QString serverText = QStringLiteral("REJECTED:");
    while (serverText.size() < 200)
        serverText += QStringLiteral("pupil_video_unreadable_too_few_frames_with_both_eyes/");
    serverText.truncate(200);

    const QList<QPair<QString, QString>> languages {
        { QStringLiteral("buttonSelectEnglish"), QStringLiteral("en") },
        { QStringLiteral("buttonSelectChinese"), QStringLiteral("zh_CN") },
        { QStringLiteral("buttonSelectSpanish"), QStringLiteral("es_ES") }
    };
    ViewfinderOverlay *overlay = MainDialogTestAccess::overlay(window);
    for (const auto &language : languages) {
        const QString tag = language.second;
        Walk::step(tag + QStringLiteral("_road"), 900);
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
        if (window->currentPage() != PageID::Camera)
            Walk::stop(QStringLiteral("the camera button did not open the camera page"));
        const auto inFocus = [&] {
            waitFor([&] { return MainDialogTestAccess::previewRunning(window) == 1; });
            waitFor([&] { return overlay->state() == ViewfinderOverlay::Focused; });
        };
        inFocus();
        walk.waitMs(300);
        walk.shot(tag + QStringLiteral("_road_2_camera"));

        // Records and hands the recording to the uploader; progress: the picture taken as the
        // uploader takes it (empty: none).
        const auto recordAndUpload = [&](const QString &progress) {
            QObject watching;
            bool uploading = false;
            // The picture is taken once the uploader's signal has returned: it waits for a paint in
            // an event loop, which is not to run inside the uploader's call (its upload would start
            // only after the picture) nor inside the recorder's timer that ended the recording.
            QObject::connect(VisionScreeningUploader::instance(), &VisionScreeningUploader::uploadStarted,
                             &watching, [&uploading, &walk, progress] {
                                 uploading = true;
                                 if (!progress.isEmpty())
                                     Walk::later([&walk, progress] { walk.shot(progress); });
                             });
            // A press that records nothing gives the button back at once: press again.
            for (int attempt = 0; attempt < 3 && !uploading; ++attempt) {
                walk.press(QStringLiteral("buttonPhoto"));
                if (!uploading && ui->buttonPhoto->isEnabled())
                    continue;
                Walk::need([&] { return uploading; }, QStringLiteral("the recording and its upload"), 300000);
            }
            if (!uploading)
                Walk::stop(QStringLiteral("three presses of the photo button recorded nothing"));
        };

        // The server refuses the upload with a long text without spaces: the box shows all of it.
        answer(QStringLiteral("200 normal ") + serverText);
        const Walk::Want refusal { QStringLiteral("the box with the server's text"),
                                   [serverText](QWidget *d) {
                                       return qobject_cast<MsgDialog *>(d)
                                           && shownTexts(d).contains(serverText);
                                   } };
        const Walk::Done refused = walk.expect(
            tag + QStringLiteral("_road_3_upload_failed_long_server_text"), refusal, nullptr,
            [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); }, 300000);
        recordAndUpload(QString());
        Walk::await(refused);
        Walk::noDialog(QStringLiteral("the refused upload"));
        answer(QStringLiteral("200 slow Pass,0.25,0.50,-0.25,-0.50,62,12,170"));

        inFocus();
        recordAndUpload(tag + QStringLiteral("_road_4_uploading"));
        Walk::need([window] { return window->currentPage() == PageID::Result; },
                   QStringLiteral("the result page"), 300000);
        walk.waitMs(300);
        walk.shot(tag + QStringLiteral("_road_5_result"));
    }
    // With the Spanish result shown: settings, English, back to the same result.
    Walk::step(QStringLiteral("road_language_switch"));
    walk.press(QStringLiteral("buttonSetup"));
    walk.press(QStringLiteral("buttonCountry"));
    walk.press(QStringLiteral("buttonSelectEnglish"));
    walk.press(QStringLiteral("buttonCountryReturn"));
    walk.press(QStringLiteral("buttonSetupReturn"));
    walk.shot(QStringLiteral("en_road_6_result_after_language_switch"));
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
    Walk::step(QStringLiteral("update_up_to_date"));
    const UpdateSite site;
    if (!site.isValid())
        Walk::stop(QStringLiteral("no update site (OCULANE_UPDATE_SITE)"));
    const auto ok = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); };
    const auto no = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonRight1")); };
    const auto yes = [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonLeft1")); };
    const auto progressUp = [window] {
        Walk::need(
            [window] {
                UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
                return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
            },
            QStringLiteral("the download's progress box"));
    };

    walk.press(QStringLiteral("buttonSetup"));
    site.offer(QStringLiteral("1.0.6"));
    walk.modal(QStringLiteral("buttonUpdate"), QStringLiteral("update_up_to_date"),
               Walk::box("MainDialog", "System Update", "Current version is up to date"), nullptr, ok);
    Walk::noDialog(QStringLiteral("the up-to-date box"));

    // A slow server: the checking box from 450 ms on, then the offer.
    Walk::step(QStringLiteral("update_checking"));
    site.offer(QStringLiteral("1.0.8"));
    site.hold(true);
    walk.press(QStringLiteral("buttonUpdate"));
    Walk::need(
        [window] {
            auto *box = window->findChild<MsgDialog *>(QStringLiteral("updateCheckingBox"));
            return box && box->isVisible();
        },
        QStringLiteral("the update check's box"));
    walk.shot(QStringLiteral("update_checking"));
    const Walk::Done offered = walk.expect(QStringLiteral("update_offer"), updateOffer(), nullptr, no);
    site.hold(false);
    Walk::await(offered);
    Walk::noDialog(QStringLiteral("the update offer"));

    // Yes: the progress dialog while the package comes, then a package that fails its digest.
    Walk::step(QStringLiteral("update_failed"));
    site.offer(QStringLiteral("1.0.8"), false);
    const Walk::Done taken
        = walk.expect(QStringLiteral("update_offer_yes"), updateOffer(), nullptr, [&site, yes](QWidget *d) {
              site.hold(true);
              yes(d);
          });
    walk.press(QStringLiteral("buttonUpdate"));
    Walk::await(taken);
    progressUp();
    walk.shot(QStringLiteral("update_progress"));
    const Walk::Done failed = walk.expect(
        QStringLiteral("update_failed"),
        Walk::box("MainDialog", "System Update", "Update failed, please try again later"), nullptr, ok);
    site.hold(false);
    Walk::await(failed);
    Walk::noDialog(QStringLiteral("the failed update"));

    Walk::step(QStringLiteral("update_network_error"));
    site.removeVersionFile();
    walk.modal(QStringLiteral("buttonUpdate"), QStringLiteral("update_network_error"),
               Walk::box("MainDialog", "System Update", "Network error"), nullptr, ok);
    Walk::noDialog(QStringLiteral("the network error"));

    // A slow link: a touch on the progress dialog asks; "Continue" goes on, "Confirm" cancels.
    Walk::step(QStringLiteral("update_slow"));
    site.offer(QStringLiteral("1.0.8"));
    site.slow(true);
    const Walk::Done slow = walk.expect(QStringLiteral("update_offer_slow"), updateOffer(), nullptr, yes);
    walk.press(QStringLiteral("buttonUpdate"));
    Walk::await(slow);
    progressUp();
    walk.shot(QStringLiteral("update_downloading_slowly"));
    walkCancelQuestions(walk, window, QString());
    site.slow(false);

    // The package comes in full while the cancel question is open: nothing is installed until the
    // answer, and "Continue" installs it.
    Walk::step(QStringLiteral("update_complete"));
    site.offer(QStringLiteral("1.0.8"));
    const Walk::Done again
        = walk.expect(QStringLiteral("update_offer_again"), updateOffer(), nullptr, [&site, yes](QWidget *d) {
              site.hold(true);
              yes(d);
          });
    walk.press(QStringLiteral("buttonUpdate"));
    Walk::await(again);
    progressUp();
    Walk::Done complete;
    const Walk::Done asked = walk.inside(
        Walk::box("MainDialog", "Cancel Download?"),
        [&walk, &site, &complete, window, ok](QWidget *question) {
            site.hold(false);
            Walk::need(
                [window] {
                    return MainDialogTestAccess::firmwareUpgrader(window)->state() == FirmwareUpgrader::Idle;
                },
                QStringLiteral("the whole package"), 300000);
            walk.shot(QStringLiteral("update_cancel_question_package_in"));
            // After "Continue" the progress box is back while the package installs; then the result.
            complete = walk.expect(QStringLiteral("update_complete"),
                                   Walk::box("MainDialog", "System Update", "Update complete, restarting..."),
                                   nullptr, ok);
            Walk::clickIn(question, QStringLiteral("buttonRight1"));
        });
    // The touch is taken from the event loop.
    QTest::mouseClick(MainDialogTestAccess::uploadDlg(window), Qt::LeftButton);
    Walk::await(asked);
    Walk::await(complete);
    Walk::noDialog(QStringLiteral("the update"));
}

// The cancel question of a running (slow) download, over its progress box: "Continue" (the box is
// back), then "Confirm" and the box that says the download is cancelled.
void walkCancelQuestions(Walk &walk, MainDialog *window, const QString &prefix)
{
    UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
    const Walk::Want question = Walk::box("MainDialog", "Cancel Download?");
    const Walk::Done continued = walk.inside(question, [&walk, prefix](QWidget *asked) {
        walk.shot(prefix + QStringLiteral("update_cancel_question"));
        Walk::clickIn(asked, QStringLiteral("buttonRight1"));
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    Walk::await(continued);
    Walk::need([progress] { return progress->isVisible() && QApplication::activeModalWidget() == progress; },
               QStringLiteral("the progress box back"));
    walk.shot(prefix + QStringLiteral("update_progress_after_continue"));
    Walk::Done told;
    const Walk::Done confirmed = walk.inside(question, [&walk, &told, prefix](QWidget *asked) {
        walk.shot(prefix + QStringLiteral("update_cancel_question_again"));
        told = walk.expect(prefix + QStringLiteral("update_cancelled"),
                           Walk::box("MainDialog", "System Update", "Download cancelled"), nullptr,
                           [](QWidget *d) { Walk::clickIn(d, QStringLiteral("buttonMiddle1")); });
        Walk::clickIn(asked, QStringLiteral("buttonLeft1"));
    });
    QTest::mouseClick(progress, Qt::LeftButton);
    Walk::await(confirmed);
    Walk::await(told);
    Walk::noDialog(QStringLiteral("the cancelled download"));
}

// The download's cancel question in the language of the walk, on a slow link.
void walkUpdateQuestions(Walk &walk, MainDialog *window, const QString &tag)
{
    Walk::step(tag + QStringLiteral("_update_questions"));
    const UpdateSite site;
    if (!site.isValid())
        Walk::stop(QStringLiteral("no update site (OCULANE_UPDATE_SITE)"));
    site.offer(QStringLiteral("1.0.8"));
    site.slow(true);
    const Walk::Done taken = walk.inside(
        updateOffer(), [](QWidget *offer) { Walk::clickIn(offer, QStringLiteral("buttonLeft1")); });
    walk.press(QStringLiteral("buttonUpdate"));
    Walk::await(taken);
    Walk::need(
        [window] {
            UploadDlg *progress = MainDialogTestAccess::uploadDlg(window);
            return progress && progress->isVisible() && QApplication::activeModalWidget() == progress;
        },
        QStringLiteral("the download's progress box"));
    walk.shot(tag + QStringLiteral("_update_downloading"));
    walkCancelQuestions(walk, window, tag + QLatin1Char('_'));
    site.slow(false);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 2) {
        say(QStringLiteral("usage: look_walk OUTPUT_DIR"));
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.absolutePath())) {
        say(QStringLiteral("cannot create %1").arg(dir.absolutePath()));
        return 1;
    }
    StepWatch watch;
    steps = &watch;
    Walk::step(QStringLiteral("start"));
    qRegisterMetaType<TestRecord>("TestRecord");
    qRegisterMetaType<QList<TestRecord>>("QList<TestRecord>");

    const QString font = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase().families().contains(font))
        QApplication::setFont(QFont(font));
    else
        say(QStringLiteral("font %1 is not installed; CJK texts may not show").arg(font));

    seedHistory();
    seedColorVisionHistory();
    seedVisionResults();

    // The cloud printer of the walk, in this process, so that the walk chooses when each print is
    // answered; the deployment file of the walk names it.
    HeldHttpPeer printer;
    if (!printer.isListening())
        Walk::stop(QStringLiteral("no loopback port for the cloud printer"));
    {
        QSettings deployment(platform::Deployment::filePath(), QSettings::IniFormat);
        deployment.setValue(QStringLiteral("cloud_printer/url"), printer.url());
        deployment.sync();
        cloudPrinter = &printer;
    }

    auto *window = new MainDialog;
    window->showFullScreen();
    if (!QTest::qWaitForWindowExposed(window, 120000))
        Walk::stop(QStringLiteral("the window did not show"));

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

    Walk::step(QStringLiteral("end"), 120);
    delete window;
    say(QStringLiteral("saved %1 pictures in %2").arg(walk.saved).arg(dir.absolutePath()), stdout);
    return walk.saved > 0 ? 0 : 1;
}
