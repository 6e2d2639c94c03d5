// The history at scale, on generated files of 10^5 and 10^6 records (realistic names, dates and
// values; about a third of the people screened more than once). Every figure is printed beside its
// aim or its reference, measured in the same run. First, at the largest size, what an operator meets:
// - the first visit of the history page (the store's first load): the time until the first rows
//   are painted, and the GUI thread's longest stall, in wall time and in the GUI thread's own
//   processor time (the rest is time it waited for a processor);
// - the visit after a record was saved, with the number of full reads of the file it needed;
// - the growth of the process over several returns to the page;
// - saveRecord while a first load, and while a delete, of the whole history runs on another thread;
// then, at each size:
// - first load in a fresh process (history_load: the store's first load and the grouping of the
//   people), wall time of the whole process, against "LC_ALL=C sort -r" of the same file, also a
//   fresh process: median of three each; its peak memory, of the whole process and without the
//   process's base, against the file's size;
// - search (warm) against "grep -c" of the same word and against the same count made in this
//   process (at 10^5 grep's start-up is most of its time): median of five each.
//   history_bench [RECORDS...]    (default 100000 1000000; the page at the largest)
//   history_bench --write FILE RECORDS    writes a generated history only (for a profiler's runs)
#include "application.h"
#include "historytablemodel.h"
#include "maindialogfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int loadRuns = 3;
constexpr int searchRuns = 5;
const char *const searchWord = "Chen";

// ---- the generator --------------------------------------------------------------------------

struct Person
{
    QString name;
    QString gender;
    QString birthDate;
};

QString pick(QRandomGenerator &random, const QStringList &list)
{
    return list.at(int(random.bounded(quint32(list.size()))));
}

QString personName(QRandomGenerator &random)
{
    static const QStringList hanziFamily
        = QString::fromUtf8("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗").split(' ');
    static const QStringList hanziGiven
        = QString::fromUtf8(
              "伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 霞 平 欣怡 子涵 浩然 梓萱")
              .split(' ');
    static const QStringList pinyinFamily
        = { "Wang", "Li",   "Zhang", "Liu", "Chen", "Yang", "Huang", "Zhao",
            "Wu",   "Zhou", "Xu",    "Sun", "Ma",   "Zhu",  "Hu",    "Guo" };
    static const QStringList pinyinGiven = { "Wei", "Fang", "Na",   "Min", "Jing", "Li",   "Qiang", "Lei",
                                             "Jun", "Yang", "Yong", "Yan", "Jie",  "Juan", "Tao",   "Ming" };
    static const QStringList spanishGiven
        = QString::fromUtf8("María José|Juan|Lucía|José Luis|Carmen|Javier|Sofía|Martín|Valentina|"
                            "Mateo|Ana|Diego|Camila|Andrés")
              .split('|');
    static const QStringList spanishFamily
        = QString::fromUtf8("García|López|Martínez|Rodríguez|Pérez|Sánchez|Fernández|Gómez|Díaz|Muñoz|Chen")
              .split('|');
    static const QStringList englishGiven = { "Emma", "Liam",  "Olivia", "Noah",  "Ava",    "Ethan",
                                              "Mia",  "Lucas", "Amelia", "Mason", "Harper", "Logan" };
    static const QStringList englishFamily = { "Smith", "Johnson", "Brown", "Taylor",  "Miller", "Wilson",
                                               "Moore", "Clark",   "Lewis", "O'Brien", "Walker", "Hall" };
    const quint32 kind = random.bounded(100u);
    if (kind < 35)
        return pick(random, hanziFamily) + pick(random, hanziGiven);
    if (kind < 60)
        return pick(random, pinyinFamily) + QLatin1Char(' ') + pick(random, pinyinGiven);
    if (kind < 80)
        return pick(random, spanishGiven) + QLatin1Char(' ') + pick(random, spanishFamily) + QLatin1Char(' ')
            + pick(random, spanishFamily);
    if (kind < 99)
        return pick(random, englishGiven) + QLatin1Char(' ') + pick(random, englishFamily);
    // Now and then a name as typed on the keypad: "Family, Given".
    return pick(random, englishFamily) + QStringLiteral(", ") + pick(random, englishGiven);
}

QString diopter(QRandomGenerator &random)
{
    const int quarters = int(random.bounded(41u)) - 20;
    return QString::asprintf("%+.2f", quarters * 0.25);
}

TestRecord makeRecord(QRandomGenerator &random, const Person &person)
{
    static const QDateTime first(QDate(2021, 1, 4), QTime(8, 0));
    const QDateTime when = first.addSecs(60LL * random.bounded(4u * 365 * 24 * 60));
    TestRecord r;
    r.userName = person.name;
    r.gender = person.gender;
    r.birthDate = person.birthDate;
    r.testTime = when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    r.rightSphere = diopter(random);
    r.rightCylinder = diopter(random);
    r.rightAxis = QString::number(random.bounded(181u));
    r.leftSphere = diopter(random);
    r.leftCylinder = diopter(random);
    r.leftAxis = QString::number(random.bounded(181u));
    r.ipd = QString::number(48 + random.bounded(22u));
    r.judgement = random.bounded(4u) == 0 ? QStringLiteral("Refer") : QStringLiteral("Pass");
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    r.videoPath = QStringLiteral("/tmp/camera_%1.avi").arg(stamp);
    if (random.bounded(3u) != 0)
        r.screenshotPath = QStringLiteral("/tmp/screenshot_%1.jpg").arg(stamp);
    return r;
}

// count records of count / 3 people, in the order they were saved (appended) and so not sorted.
bool writeHistory(const QString &path, int count)
{
    QRandomGenerator random(20260315);
    std::vector<Person> people(size_t(std::max(1, count / 3)));
    for (Person &p : people) {
        p.name = personName(random);
        p.gender = random.bounded(2u) ? QStringLiteral("Male") : QStringLiteral("Female");
        p.birthDate = QDate(2008, 1, 1).addDays(random.bounded(5400u)).toString(Qt::ISODate);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        block += makeRecord(random, people[random.bounded(quint32(people.size()))]).toLine().toUtf8();
        block += '\n';
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

// ---- processes ----------------------------------------------------------------------------------

struct Run
{
    double wallMs = -1;
    QByteArray output;
};

Run runProcess(const QString &program, const QStringList &arguments, bool keepOutput)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    if (!keepOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() > 1)
        return run;
    run.wallMs = timer.nsecsElapsed() / 1e6;
    if (keepOutput)
        run.output = process.readAllStandardOutput();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

long field(const QByteArray &output, const char *name)
{
    for (const QByteArray &part : output.trimmed().split(' ')) {
        if (part.startsWith(QByteArray(name) + '='))
            return long(part.mid(int(qstrlen(name)) + 1).toDouble());
    }
    return -1;
}

QString loaderPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/history_load");
}

// ---- the phases -----------------------------------------------------------------------------

bool firstLoad(const QString &path, int records)
{
    std::vector<double> loads;
    std::vector<double> inside;
    std::vector<double> sorts;
    QByteArray last;
    for (int i = 0; i < loadRuns; ++i) {
        const Run load = runProcess(loaderPath(), { path }, true);
        const Run sort = runProcess(QStringLiteral("sort"), { QStringLiteral("-r"), path }, false);
        // The page's file holds the records the page saved as well.
        if (load.wallMs < 0 || sort.wallMs < 0 || field(load.output, "records") < records) {
            std::fprintf(stderr, "load or sort failed: %s\n", load.output.constData());
            return false;
        }
        loads.push_back(load.wallMs);
        inside.push_back(double(field(load.output, "load_ms")));
        sorts.push_back(sort.wallMs);
        last = load.output;
    }
    const double fileMb = QFileInfo(path).size() / 1048576.0;
    const double loadMs = median(loads);
    const double sortMs = median(sorts);
    std::printf("  first load, fresh process (median of %d): %8.1f ms   LC_ALL=C sort -r: %8.1f ms\n",
                loadRuns, loadMs, sortMs);
    std::printf("  first-load ratio: %.2f (aim: at most 1.5); the load itself, without the process's start: "
                "%.1f ms\n",
                loadMs / sortMs, median(inside));
    const double peakMb = field(last, "peak_kb") / 1024.0;
    const double baseMb = field(last, "base_kb") / 1024.0;
    std::printf(
        "  peak memory of a load, whole process: %.1f MB for a %.1f MB file: %.2f x the file; without "
        "the process's base (%.1f MB): %.1f MB, %.2f x the file (aim: at most 2); %ld people\n",
        peakMb, fileMb, peakMb / fileMb, baseMb, peakMb - baseMb, (peakMb - baseMb) / fileMb,
        field(last, "people"));
    return true;
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Watches the GUI thread's event loop: the longest gap between two turns of a 1 ms timer, in wall
// time and in the GUI thread's own processor time during that gap; and the gap in which the GUI
// thread itself worked longest.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] { turn(); });
    }
    void start()
    {
        clock.start();
        last = 0;
        lastCpu = threadCpuMs();
        longestMs = longestCpuMs = busiestCpuMs = 0;
        timer.start();
    }
    // Counting the gap that is running now.
    void stop()
    {
        timer.stop();
        turn();
    }
    double longestMs = 0; // the longest gap, wall time
    double longestCpuMs = 0; // the GUI thread's own processor time in that gap
    double busiestCpuMs = 0; // the most processor time the GUI thread spent in any one gap

private:
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double gapMs = (now - last) / 1e6;
        if (gapMs > longestMs) {
            longestMs = gapMs;
            longestCpuMs = cpu - lastCpu;
        }
        busiestCpuMs = std::max(busiestCpuMs, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }

    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = 0;
};

std::atomic<int> listsShown { 0 };

// Waits (turning the event loop) until the history page has shown the list it loaded: the first
// paint of the table with rows after the page took the list (after its model was reset, or at once
// when the list was unchanged and the model kept); ms since start.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QTableView *table)
        : table(table)
    {
        table->viewport()->installEventFilter(this);
        connect(table->model(), &QAbstractItemModel::modelReset, this, [this] { paintedAt = -1; });
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && table->model()->rowCount() > 0 && paintedAt < 0) {
            paintedAt = clock.nsecsElapsed() / 1e6;
            if (listsShown > shownBefore)
                loop.quit();
        }
        return false;
    }
    void start()
    {
        paintedAt = -1;
        shownBefore = listsShown;
        clock.start();
    }
    // The event loop turns as in the application (no busy waiting, which would take a processor
    // from the load).
    double wait()
    {
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [this] {
            if (listsShown > shownBefore && paintedAt >= 0)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return paintedAt;
    }

private:
    QEventLoop loop;
    QTableView *table;
    QElapsedTimer clock;
    int shownBefore = 0;
    double paintedAt = -1;
};

std::atomic<int> fullReads { 0 };

void countReads(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.endsWith(QLatin1String("records from file")))
        ++fullReads;
    else if (message.startsWith(QLatin1String("[History] Loaded")))
        ++listsShown; // the page has taken the list it loaded
}

// The application, timing each event it delivers on the GUI thread: the slowest names the stall,
// in wall time and in the GUI thread's own processor time (the rest is time it waited for one).
class TimedApplication : public Application
{
public:
    using Application::Application;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth++ > 0 || !watching) {
            const bool done = Application::notify(receiver, event);
            --depth;
            return done;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + " event "
            + QByteArray::number(int(event->type()));
        const bool done = Application::notify(receiver, event);
        --depth;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms > slowestMs) {
            slowestMs = ms;
            slowestCpuMs = threadCpuMs() - cpuStart;
            slowest = what;
        }
        return done;
    }
    bool watching = false;
    int depth = 0;
    double slowestMs = 0;
    double slowestCpuMs = 0;
    QByteArray slowest;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Visit
{
    double firstRowsMs = -1;
    double processCpuMs = -1; // of every thread, until the rows were painted
    StallWatch stalls;
    int reads = 0;
    int rows = 0;
    QByteArray slowest; // the event that took longest to deliver
    double slowestMs = 0;
    double slowestCpuMs = 0;
};

// Turns the event loop for ms.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void visitHistoryPage(MainDialog *w, Visit &visit)
{
    Ui::MainDialog *ui = MainDialogTestAccess::ui(w);
    FirstPaint paint(ui->tableViewSearchResult);
    const int readsBefore = fullReads;
    timedApp()->slowestMs = 0;
    timedApp()->watching = true;
    visit.stalls.start();
    paint.start();
    const double cpuBefore = processCpuMs();
    if (MainDialogTestAccess::preparePage(w, PageID::History))
        MainDialogTestAccess::navigator(w)->navigateTo(PageID::History);
    visit.firstRowsMs = paint.wait();
    visit.processCpuMs = processCpuMs() - cpuBefore;
    // A few more turns, to see the paint and whatever follows it.
    settle(300);
    visit.stalls.stop();
    timedApp()->watching = false;
    visit.slowest = timedApp()->slowest;
    visit.slowestMs = timedApp()->slowestMs;
    visit.slowestCpuMs = timedApp()->slowestCpuMs;
    visit.reads = fullReads - readsBefore;
    visit.rows = MainDialogTestAccess::historyModel(w)->rowCount();
}

void printVisit(const char *title, const Visit &visit)
{
    std::printf("  %s: rows painted after %.0f ms (aim: at most 1000; the process's processor time until "
                "then %.0f ms); GUI thread's own processor time in its longest stall: %.1f ms (aim: at most "
                "50), the stall %.1f ms wall; most own processor time in one stall: %.1f ms; %d people, full "
                "reads of the file: %d\n",
                title, visit.firstRowsMs, visit.processCpuMs, visit.stalls.longestCpuMs,
                visit.stalls.longestMs, visit.stalls.busiestCpuMs, visit.rows, visit.reads);
    std::printf("    slowest event: %s, %.1f ms (%.1f ms of processor time)\n", visit.slowest.constData(),
                visit.slowestMs, visit.slowestCpuMs);
}

// A "VmRSS:" figure of /proc/self/status, in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool historyPage(MainDialog *w)
{
    Visit first;
    visitHistoryPage(w, first);
    printVisit("history page, first visit (the store's first load)", first);
    std::fflush(stdout);

    // Every person checked: the checks are carried over to the new list by person.
    QTest::mouseClick(MainDialogTestAccess::ui(w)->buttonSelectAll, Qt::LeftButton);
    MainDialogTestAccess::navigator(w)->goBack();

    // A screening is saved, then the page is opened again.
    QRandomGenerator random(7);
    const Person person { QString::fromUtf8("陈晓"), QStringLiteral("Female"), QStringLiteral("2016-02-29") };
    TestRecord record = makeRecord(random, person);
    record.testTime = QStringLiteral("2030-01-01 09:00");
    const bool saved = HistoryManager::instance()->saveRecord(record);
    Visit again;
    visitHistoryPage(w, again);
    const bool newestFirst = MainDialogTestAccess::historyModel(w)->recordAt(0) == record;
    printVisit("history page after a save", again);
    std::printf("    saved: %s, new record first: %s, checks kept: %d of %d (full reads aim: 0)\n",
                saved ? "yes" : "NO", newestFirst ? "yes" : "NO",
                MainDialogTestAccess::historyModel(w)->checkedRows().size(), again.rows);
    std::fflush(stdout);

    // Returns to the page: the process must not grow with each.
    constexpr int returns = 8;
    QVector<long> resident;
    double slowestCpu = 0;
    for (int i = 0; i < returns; ++i) {
        MainDialogTestAccess::navigator(w)->goBack();
        settle(100);
        Visit visit;
        visitHistoryPage(w, visit);
        slowestCpu = std::max(slowestCpu, visit.stalls.longestCpuMs);
        resident << residentKb();
    }
    QStringList growth;
    for (int i = 1; i < resident.size(); ++i)
        growth << QString::number((resident.at(i) - resident.at(i - 1)) / 1024.0, 'f', 2);
    std::printf("  %d returns to the page: the process grew by %s MB from one to the next (aim: 0), %.1f MB "
                "from the second to the last; GUI thread's own time in the longest stall at most %.1f ms\n",
                returns, qPrintable(growth.join(QStringLiteral(", "))),
                (resident.last() - resident.at(1)) / 1024.0, slowestCpu);
    return saved && newestFirst;
}

// saveRecord on this thread while another thread loads the whole history, and while it deletes one
// person from it, on a copy of the file.
void saveDuringLongWork(const QString &source, const QString &dir)
{
    const QString path = dir + QStringLiteral("/save_during.txt");
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return;
    }
    QRandomGenerator random(11);
    const Person person { QStringLiteral("Ana Ruiz"), QStringLiteral("Female"),
                          QStringLiteral("2015-05-05") };
    // The person of the file's first record is deleted.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return;
    }
    const TestRecord someone = TestRecord::fromLine(QString::fromUtf8(file.readLine()).trimmed());
    file.close();
    for (const bool deleting : { false, true }) {
        HistoryManager store(path);
        if (deleting)
            store.recordCount(); // the delete's own look-up is then the cache
        std::atomic<bool> running { true };
        QElapsedTimer work;
        work.start();
        std::unique_ptr<QThread> thread(QThread::create([&] {
            if (deleting)
                store.deleteRecordsOfUsers({ someone });
            else
                store.recordCount();
            running = false;
        }));
        thread->start();
        // Well inside the work (a load or a rewrite of 10^6 records takes far longer).
        QThread::msleep(150);
        const TestRecord record = makeRecord(random, person);
        QElapsedTimer timer;
        timer.start();
        const bool saved = store.saveRecord(record);
        const double saveMs = timer.nsecsElapsed() / 1e6;
        const bool during = running;
        thread->wait();
        const double workMs = work.nsecsElapsed() / 1e6;
        const bool kept = store.recordsForUser(person.name, person.birthDate).size() >= 1
            && HistoryManager(path).recordsForUser(person.name, person.birthDate).size()
                == store.recordsForUser(person.name, person.birthDate).size();
        std::printf("  saveRecord while another thread %s: %.1f ms (aim: at most 50); the %s took %.0f ms, "
                    "still running when the save returned: %s; saved: %s, kept in the file: %s\n",
                    deleting ? "deletes one person (rewrite of the whole file)" : "loads the whole history",
                    saveMs, deleting ? "delete" : "load", workMs, during ? "yes" : "NO", saved ? "yes" : "NO",
                    kept ? "yes" : "NO");
    }
    QFile::remove(path);
}

// What "grep -c word" counts, done in this process as grep does it: the file read in pieces of a
// few hundred kilobytes, each searched for word, and each line with a hit counted once.
int countLinesHolding(const QString &path, const QByteArray &word)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    constexpr int pieceBytes = 256 * 1024;
    QByteArray buffer(pieceBytes * 2, Qt::Uninitialized);
    int carried = 0; // the start of a line that the last piece cut
    int count = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data() + carried, pieceBytes);
        if (got < 0)
            return -1;
        const char *begin = buffer.constData();
        const char *end = begin + carried + got;
        // Whole lines only, unless the file has ended.
        const char *last = end;
        if (got > 0) {
            while (last > begin && last[-1] != '\n')
                --last;
        }
        const char *p = begin;
        while (p < last) {
            const char *first = static_cast<const char *>(std::memchr(p, word.at(0), size_t(last - p)));
            if (!first || last - first < word.size())
                break;
            if (std::memcmp(first, word.constData(), size_t(word.size())) != 0) {
                p = first + 1;
                continue;
            }
            ++count;
            const char *feed = static_cast<const char *>(std::memchr(first, '\n', size_t(last - first)));
            p = feed ? feed + 1 : last;
        }
        if (got == 0)
            return count;
        carried = int(end - last);
        std::memmove(buffer.data(), last, size_t(carried));
        if (carried >= pieceBytes)
            return -1; // a line longer than a piece: not in a history this bench writes
    }
}

void search(const QString &path, HistoryManager &store)
{
    const QString word = QString::fromLatin1(searchWord);
    std::vector<double> ours;
    std::vector<double> greps;
    std::vector<double> counts;
    int people = 0;
    int lines = 0;
    for (int i = 0; i < searchRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        people = store.searchUniqueUserRows(word).size();
        ours.push_back(timer.nsecsElapsed() / 1e6);
        greps.push_back(
            runProcess(QStringLiteral("grep"), { QStringLiteral("-c"), word, path }, false).wallMs);
        timer.restart();
        lines = countLinesHolding(path, QByteArray(searchWord));
        counts.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double ourMs = median(ours);
    const double grepMs = median(greps);
    const double countMs = median(counts);
    std::printf("  search \"%s\" (warm, median of %d): %8.1f ms, %d people   grep -c: %8.1f ms   the same "
                "count in this process: %8.1f ms (%d lines)\n",
                searchWord, searchRuns, ourMs, people, grepMs, countMs, lines);
    std::printf("  search ratio: %.2f against grep -c (aim: at most 3), %.2f against the count in this "
                "process\n",
                ourMs / grepMs, ourMs / countMs);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false\noculane.core.debug=true\noculane.mainwindow.debug=true");
    TimedApplication app(argc, argv);
    qInstallMessageHandler(countReads);
    if (argc == 4 && qstrcmp(argv[1], "--write") == 0)
        return writeHistory(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt()) ? 0 : 1;

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = { 100000, 1000000 };
    // The page first, at the largest size: what an operator meets comes first.
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());

    // The main window's device tree holds the history that the page reads.
    MainDialogFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "no device tree\n");
        return 1;
    }
    const QString pagePath = fixture.deviceRoot().path(QStringLiteral("/mnt/UDISK/CAMCFG/result.txt"));
    QDir().mkpath(QFileInfo(pagePath).absolutePath());
    QTemporaryDir dir;
    bool ok = true;
    for (const int records : sizes) {
        const bool page = records == sizes.first();
        const QString path = page ? pagePath : dir.filePath(QStringLiteral("result_%1.txt").arg(records));
        QElapsedTimer generation;
        generation.start();
        if (!writeHistory(path, records)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%d records, %.1f MB (generated in %.1f s)\n", records,
                    QFileInfo(path).size() / 1048576.0, generation.elapsed() / 1000.0);
        std::fflush(stdout);
        if (page) {
            MainDialog *w = fixture.create();
            ok = historyPage(w) && ok;
            std::fflush(stdout);
            saveDuringLongWork(path, dir.path());
            std::fflush(stdout);
        }
        ok = firstLoad(path, records) && ok;
        std::fflush(stdout);
        if (page) {
            search(path, *HistoryManager::instance());
        } else {
            HistoryManager store(path);
            store.recordCount();
            search(path, store);
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
