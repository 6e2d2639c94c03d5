/*
 * Exercises HistoryManager, the store of screening records kept one line per record in a history
 * file, together with the HistoryIndex and the free helpers it is built on. Each test gets a
 * temporary device tree through Fixture, writes a history file there and drives one or more stores
 * over it: a save appends one line, a delete rewrites the whole file through a temporary file
 * renamed over it, and reads go through a cache checked against the file's stamp and a FakeClock.
 * Concurrency tests pause a store at named steps, through setStepHook (wrapped by StepGate) or the
 * process-wide platform::setFileStepObserver (routed through onFileStep to fileStepAction), and
 * meanwhile save, append, replace the file or ask the store to stop from other threads. The
 * file-step observer and fileStepAction are global, so every test that sets them clears them in a
 * scope guard before it returns.
 */
#include "atomicfile.h"
#include "fakeclock.h"
#include "historymanager.h"
#include "logcapture.h"
#include "recordqueries.h"
#include "seenthreads.h"
#include "tempdeviceroot.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// The history file as the device names it; TempDeviceRoot's path() and write() map it under the
// temporary root, so the same name serves the store's default path and the test's own reads and
// writes.
const QString dataPath = QStringLiteral("/mnt/UDISK/CAMCFG/result.txt");
// Name of the file a rewrite writes before renaming it over the history; tests check it is gone
// after every delete, whether the delete completed, stopped or failed.
const QString tempPath = QStringLiteral("/mnt/UDISK/CAMCFG/result.txt.tmp");

// Only the name, birth date, test time and judgement vary, so two records differ in the fields
// that identify a person and order the history; every eye measurement is the same fixed value.
TestRecord makeRecord(const QString &name, const QString &birthDate, const QString &testTime,
                      const QString &judgement = QStringLiteral("Pass"))
{
    TestRecord r;
    r.userName = name;
    r.gender = QStringLiteral("Male");
    r.birthDate = birthDate;
    r.testTime = testTime;
    r.rightSphere = QStringLiteral("+0.50");
    r.rightCylinder = QStringLiteral("-0.25");
    r.rightAxis = QStringLiteral("90");
    r.leftSphere = QStringLiteral("+0.75");
    r.leftCylinder = QStringLiteral("-0.50");
    r.leftAxis = QStringLiteral("85");
    r.ipd = QStringLiteral("58");
    r.judgement = judgement;
    return r;
}

// The exact bytes a history of these records has in the given order, each line ended by a line
// feed; tests compare the file with it byte for byte, so the order of the list is the order of the
// file.
QByteArray linesOf(const QList<TestRecord> &records)
{
    QByteArray out;
    for (const TestRecord &r : records)
        out += r.toLine().toUtf8() + '\n';
    return out;
}

// Compact "name@time" keys for comparing the order of records; the birth date is left out, so two
// people of one name are told apart only by their times.
QStringList namesAndTimes(const QList<TestRecord> &records)
{
    QStringList out;
    for (const TestRecord &r : records)
        out << r.userName + QLatin1Char('@') + r.testTime;
    return out;
}

// Three people; "Ann" born 2015 has three screenings, a second "Ann" is another person.
QList<TestRecord> sampleHistory()
{
    // Sorted newest first this gives Ann 2024-03-07, Bob 2024-03-05, Cleo Marsh 2024-02-28, Ann
    // (2017) 2024-02-01, Ann 2024-01-10, Ann 2023-11-30, so Bob sits at position 1, which the
    // deletes by position rely on. Cleo Marsh's birth date falls in 2024-03, which the search by
    // month relies on.
    return {
        makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-01-10 09:00")),
        makeRecord(QStringLiteral("Bob"), QStringLiteral("2016-07-21"), QStringLiteral("2024-03-05 10:15")),
        makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-03-07 11:00"),
                   QStringLiteral("Refer")),
        makeRecord(QStringLiteral("Ann"), QStringLiteral("2017-12-30"), QStringLiteral("2024-02-01 08:45")),
        makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2023-11-30 16:20")),
        makeRecord(QStringLiteral("Cleo Marsh"), QStringLiteral("2024-03-01"),
                   QStringLiteral("2024-02-28 12:00")),
    };
}

// Sets the access and the modification time together, to whole seconds, so a later stamp compare
// sees a time with no fraction. On failure QVERIFY records it and returns from this helper.
void setModified(const QString &path, const QDateTime &when)
{
    struct utimbuf times;
    times.actime = times.modtime = when.toSecsSinceEpoch();
    QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

// Makes every write beyond limit bytes fail with EFBIG while it lives.
class FileSizeLimit
{
public:
    // Lowers the soft limit on the size of files this process writes; with SIGXFSZ ignored a write
    // past the limit fails with EFBIG instead of ending the process, which lets a test make the
    // store's own write fail part way through.
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // The previous handler is kept so the destructor can put it back; the limit is lowered
        // only after the signal is ignored, so no write in between can be killed by it.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the previous limits leaves the hard limit as it was; only the soft one is
        // lowered.
        struct rlimit l = m_previous;
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // The limit is raised first and the handler restored after, so no write sees the low limit
    // while the default handler for SIGXFSZ is back in place.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    struct rlimit m_previous;
    void (*m_handler)(int);
};

// A device tree with the store on its history file.
struct Fixture
{
    // The temporary device tree; it outlives the store declared after it, because members are
    // destroyed in reverse order.
    TempDeviceRoot root;
    // Made on first use by hm(), so a test can remove the file or put obstacles in place before
    // the store first looks at the file.
    std::unique_ptr<HistoryManager> store;

    // QVERIFY in a constructor only returns from the constructor on failure; the test's own checks
    // then fail on the missing tree.
    Fixture() { QVERIFY(root.isValid()); }
    // Writes the records in the order given, not newest first, so tests can build a file whose
    // order differs from the store's.
    explicit Fixture(const QList<TestRecord> &records)
    {
        QVERIFY(root.isValid());
        QVERIFY(root.write(dataPath, linesOf(records)));
    }
    // The store on the default path, which instanceUsesTheDeviceHistoryFile shows resolves inside
    // the temporary root.
    HistoryManager &hm()
    {
        if (!store)
            store.reset(new HistoryManager(HistoryManager::defaultDataFilePath()));
        return *store;
    }
    QString file() const { return root.path(dataPath); }
    QByteArray content() const { return root.read(dataPath); }
};

// Holds the store's work at one step (the first time it gets there) until released.
class StepGate
{
public:
    // Installs a hook on the store: the first time the store reaches the given step, the hook
    // signals m_reached and blocks the store's thread on m_go until release(). Later arrivals at
    // the step and every other step pass straight through.
    StepGate(HistoryManager &store, HistoryManager::Step step)
        : m_store(store)
    {
        store.setStepHook([this, step](HistoryManager::Step at) {
            // exchange both tests and sets the flag in one atomic step, so if two threads reach
            // the step together only one of them is held.
            if (at != step || m_passed.exchange(true))
                return;
            m_reached.release();
            m_go.acquire();
        });
    }
    // Releases first so a store still held can finish, then clears the hook, which captures this
    // object, before the object goes.
    ~StepGate()
    {
        release();
        m_store.setStepHook({});
    }
    // Bounded at 30 s so a store that never reaches the step fails the test instead of hanging it.
    bool waitUntilReached() { return m_reached.tryAcquire(1, 30000); }
    void release()
    {
        // Releasing twice would leave a spare permit on m_go; the flag makes release() callable
        // from both the test and the destructor.
        if (!m_released.exchange(true))
            m_go.release();
    }

private:
    HistoryManager &m_store;
    Semaphore m_reached;
    Semaphore m_go;
    std::atomic<bool> m_passed { false };
    std::atomic<bool> m_released { false };
};

// The modification time to the nanosecond; the stat result is not checked, and the
// zero-initialised struct gives a zero time if stat fails.
struct timespec modifiedTime(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Another writer's append, with the file's modification time set to when (to the nanosecond): the
// append lands within the same tick of the file system's clock.
bool appendAsAnotherWriter(const QString &path, const TestRecord &record, const struct timespec &when)
{
    // Opens for append so the line lands after whatever the file holds, as another process's save
    // would.
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(record.toLine().toUtf8() + '\n') <= 0)
        return false;
    file.close();
    // UTIME_OMIT leaves the access time alone; the modification time is set to exactly when, for
    // example the stamp read just before the append, so the file has grown but its time has not
    // moved.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, when };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Another writer's rewrite of the whole file, renamed over it.
bool replaceAsAnotherWriter(const QString &path, const QByteArray &content)
{
    // Written beside the history and renamed over it, so the history path names a new file in one
    // step, as a rewrite by another process would leave it.
    QFile file(path + QStringLiteral(".other"));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // rename within one directory replaces the target in a single step; readers see either the old
    // file or the new one.
    return ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

// What the test does at each step of a file replacement (the observer is a plain function).
std::function<void(platform::FileStep)> fileStepAction;
// setFileStepObserver takes a plain function, which cannot capture; this forwards each step to the
// global fileStepAction, which tests set and clear, and ignores the path and the number it is
// given.
void onFileStep(platform::FileStep step, const QString &, qint64)
{
    if (fileStepAction)
        fileStepAction(step);
}

} // namespace

// Qt Test runs initTestCase first, then each private slot as a test in declaration order; a slot
// ending in _data supplies the rows its namesake is run with.
class TestHistoryManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void instanceUsesTheDeviceHistoryFile();
    void missingFileIsAnEmptyHistory();
    void saveAppendsOneLineAndIsSeenAtOnce();
    void saveAfterATornLineStartsANewLine();
    void saveFailures_data();
    void saveFailures();
    void saveWriteFailureLeavesTheFileAsItWas();
    void loadSkipsBlankAndBadLines();
    void loadReadsCrLfAndByteOrderMark();
    void largeHistoryReadsLikeASmallOne();
    void appendedRecordsReadLikeTheFile();
    void sortFollowsTheTextOfTheTime();
    void cacheLivesSixtySeconds();
    void cacheSeesExternalAppend();
    void cacheSeesAFileMadeByAnotherWriter();
    void clockSetBackCountsAsAged();
    void appendInTheSameTickSurvivesADelete();
    void changeDuringALoad_data();
    void changeDuringALoad();
    void ownSavesAndDeletesKeepTheCache();
    void deleteKeepsLinesThatGiveNoRecord();
    void deleteKeepsEveryOtherLineByteForByte();
    void badLineIsLoggedShort();
    void uniqueUsersTakesTheNewestPerPerson();
    void groupKeepsFirstOfEqualTimes();
    void search_data();
    void search();
    void searchUniqueUsersWithBlankKeyword();
    void recordsForUser();
    void recordsOfPeople_data();
    void recordsOfPeople();
    void recordsOfPeopleStop();
    void recordsOfPeopleStopDuringTheLookUp();
    void deleteByPositions_data();
    void deleteByPositions();
    void deleteEmptyListTouchesNothing();
    void deleteEverythingLeavesEmptyFile();
    void stopLeavesTheHistoryWholeOrRewritten_data();
    void stopLeavesTheHistoryWholeOrRewritten();
    void stopDuringTheLookUpOfThePeopleEndsTheDeleteThere_data();
    void stopDuringTheLookUpOfThePeopleEndsTheDeleteThere();
    void readAskedToStopGivesUp();
    void rewriteFailures_data();
    void rewriteFailures();
    void rewriteWriteFailureKeepsOldFile();
    void startRecoversInterruptedRewrite();
    void startDropsUnfinishedTemporaryFile();
    void clearAll();
    void clearAllFailure();
    void deleteMatchingPeople();
    void deleteMatchingNothing();
    void changeDuringARewrite_data();
    void changeDuringARewrite();
    void rewriteGivesUpOnAFileThatKeepsChanging();
    void appendByAnotherWriterDuringAStepOfTheStore_data();
    void appendByAnotherWriterDuringAStepOfTheStore();
    void signalsComeAfterTheLockIsReleased();
    void savedLineThatGivesNoRecordSurvivesADelete_data();
    void savedLineThatGivesNoRecordSurvivesADelete();
    void saveByAnotherStoreDuringARenameIsKept();
    void twoStoresSavingBesideRewritesLoseNothing();
    void oneStoreSharedAsTheProgramSharesItLosesNothing();

private:
    // Kept for the rest of the run, because HistoryManager::instance() hands out one store whose
    // path was resolved inside this root.
    std::unique_ptr<TempDeviceRoot> m_instanceRoot;
};

void TestHistoryManager::initTestCase()
{
    // Registering TestRecord lets QSignalSpy keep the argument of recordSaved as a QVariant, which
    // value<TestRecord>() reads back.
    qRegisterMetaType<TestRecord>("TestRecord");
}

void TestHistoryManager::instanceUsesTheDeviceHistoryFile()
{
    // The root must exist before instance() is first called, since the instance's path is taken
    // from it.
    m_instanceRoot.reset(new TempDeviceRoot);
    QVERIFY(m_instanceRoot->isValid());
    HistoryManager *store = HistoryManager::instance();
    // A second call returns the same store.
    QCOMPARE(HistoryManager::instance(), store);
    QCOMPARE(store->dataFile(), m_instanceRoot->path(dataPath));
    const TestRecord r
        = makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-01-10 09:00"));
    QVERIFY(store->saveRecord(r));
    // One save on an empty tree gives a file of exactly that one line.
    QCOMPARE(m_instanceRoot->read(dataPath), linesOf({ r }));
}

void TestHistoryManager::missingFileIsAnEmptyHistory()
{
    Fixture f;
    // Removed in case the tree was made with the file, so the store starts from no file at all.
    QFile::remove(f.file());
    QSignalSpy saved(&f.hm(), &HistoryManager::recordSaved);
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture log;
    QVERIFY(f.hm().allRecords().isEmpty());
    QCOMPARE(f.hm().recordCount(), 0);
    QVERIFY(f.hm().uniqueUsers().isEmpty());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Data file does not exist:")));
    // Reading a missing file raises no signal, and none of the reads creates the file.
    QCOMPARE(saved.count() + deleted.count() + errors.count(), 0);
    QVERIFY(!QFile::exists(f.file()));
}

void TestHistoryManager::saveAppendsOneLineAndIsSeenAtOnce()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    // The fake clock keeps the cache's age at zero, so the save must update the cache itself; a
    // stale cache would not show the new record.
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    QCOMPARE(f.hm().recordCount(), history.size()); // fills the cache

    QSignalSpy saved(&f.hm(), &HistoryManager::recordSaved);
    LogCapture log;
    // The comma in the name checks that the line format keeps a name with a comma whole, and the
    // log quotes it as given.
    TestRecord newest = makeRecord(QStringLiteral("Dan, Jr."), QStringLiteral("2014-01-01"),
                                   QStringLiteral("2024-03-08 09:00"));
    newest.videoPath = QStringLiteral("/tmp/camera_20240308_090000.avi");
    QVERIFY(f.hm().saveRecord(newest));
    QCOMPARE(saved.count(), 1);
    QVERIFY(saved.at(0).at(0).value<TestRecord>() == newest);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Saved record: \"Dan, Jr.\" \"2024-03-08 09:00\"")));
    // The save appends after the file's lines as they stand, rather than rewriting the file newest
    // first.
    QCOMPARE(f.content(), linesOf(history) + newest.toLine().toUtf8() + '\n');

    const QList<TestRecord> all = f.hm().allRecords();
    QCOMPARE(all.size(), history.size() + 1);
    // The new record has the latest time, so it comes first without the file being read again.
    QVERIFY(all.first() == newest);
    // Each time is not after the one before it, compared as text.
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all.at(i - 1).testTime >= all.at(i).testTime);
}

void TestHistoryManager::saveAfterATornLineStartsANewLine()
{
    Fixture f;
    const TestRecord old
        = makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-01-10 09:00"));
    // A last line cut part way, with no line feed.
    const QByteArray torn = "Bob,Male,2016-07-21|2024-03-05 10:15,+0.5";
    QVERIFY(f.root.write(dataPath, linesOf({ old }) + torn));
    const TestRecord next = makeRecord(QStringLiteral("Cleo"), QStringLiteral("2014-01-01"),
                                       QStringLiteral("2024-03-09 10:00"));
    LogCapture log;
    QVERIFY(f.hm().saveRecord(next));
    // The save first ends the cut line with a line feed and then writes its own, so the cut bytes
    // stay as they were and the new record reads back.
    QCOMPARE(f.content(), linesOf({ old }) + torn + '\n' + linesOf({ next }));
    QCOMPARE(
        namesAndTimes(f.hm().allRecords()),
        QStringList({ QStringLiteral("Cleo@2024-03-09 10:00"), QStringLiteral("Ann@2024-01-10 09:00") }));
    // The cut line is reported as a bad line, numbered from one.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Invalid record at line 2 :")));

    // A complete last line without its line feed is kept whole as well.
    QVERIFY(f.root.write(dataPath, old.toLine().toUtf8()));
    QVERIFY(f.hm().saveRecord(next));
    QCOMPARE(f.content(), linesOf({ old, next }));
}

void TestHistoryManager::saveFailures_data()
{
    // Empty means no obstacle; the invalid record row needs none.
    QTest::addColumn<QString>("obstacle"); // what stands in the way
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("error");
    QTest::newRow("invalid record") << "" << false << "Cannot save invalid record"
                                    << "Invalid record data";
    QTest::newRow("directory cannot be made") << "dir-is-file" << true << "Failed to create directory:"
                                              << "Cannot create data directory";
    QTest::newRow("file cannot be opened") << "file-is-dir" << true << "Failed to open file:"
                                           << "Cannot open file: ";
}

void TestHistoryManager::saveFailures()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, valid);
    QFETCH(QString, log);
    QFETCH(QString, error);
    Fixture f;
    // A plain file where the data directory should be makes creating the directory fail; a
    // directory where the history file should be makes opening it fail.
    if (obstacle == QLatin1String("dir-is-file")) {
        QVERIFY(QDir(f.root.path(QStringLiteral("/mnt/UDISK/CAMCFG"))).removeRecursively());
        QVERIFY(f.root.write(QStringLiteral("/mnt/UDISK/CAMCFG"), "not a directory"));
    } else if (obstacle == QLatin1String("file-is-dir")) {
        QVERIFY(QDir().mkpath(f.file()));
    }
    TestRecord r
        = makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-01-10 09:00"));
    // A record without a gender is invalid, so the save is refused before any file is touched.
    if (!valid)
        r.gender.clear();

    QSignalSpy saved(&f.hm(), &HistoryManager::recordSaved);
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture capture;
    QVERIFY(!f.hm().saveRecord(r));
    // The expected text is searched for anywhere in the captured log; on failure the whole log is
    // printed.
    QVERIFY2(capture.contains(log), qPrintable(capture.texts().join('\n')));
    QCOMPARE(errors.count(), 1);
    // The error signal carries a message that starts with the row's expected text.
    QVERIFY2(errors.at(0).at(0).toString().startsWith(error), qPrintable(errors.at(0).at(0).toString()));
    QCOMPARE(saved.count(), 0);
    // An invalid record must not make the file appear.
    if (obstacle.isEmpty())
        QVERIFY(!QFile::exists(f.file()));
}

void TestHistoryManager::saveWriteFailureLeavesTheFileAsItWas()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    const QByteArray before = f.content();
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture log;
    {
        // Room for the old content and 20 more bytes only, so the new line is written in part and
        // the write fails with EFBIG.
        FileSizeLimit limit(before.size() + 20); // room for a part of the line only
        QVERIFY(!f.hm().saveRecord(makeRecord(QStringLiteral("Dan"), QStringLiteral("2014-01-01"),
                                              QStringLiteral("2024-03-09 10:00"))));
    }
    // The part of the line that was written is taken back: the file is byte for byte as it was,
    // which the limit, now lifted, no longer affects.
    QCOMPARE(f.content(), before);
    QCOMPARE(errors.count(), 1);
    // A failed write is reported with the same prefix as a failed open.
    QVERIFY(errors.at(0).at(0).toString().startsWith(QStringLiteral("Cannot open file: ")));
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("Failed to write file:")));
    // The cache was not given the record that failed to save.
    QCOMPARE(f.hm().recordCount(), history.size());
}

void TestHistoryManager::loadSkipsBlankAndBadLines()
{
    Fixture f;
    const QList<TestRecord> good = sampleHistory().mid(0, 2);
    const QByteArray content = good.at(0).toLine().toUtf8() + "\n\n   \t \n" + "broken line without bar\n"
        + good.at(1).toLine().toUtf8() + "\n" + "Eve,,2015-01-01|2024-01-01 10:00,1,2,3,4,5,6,7,Pass\n"
        + "Fay,Female|2024-01-01 10:00,1,2,3,4,5,6,7,Pass\n";
    QVERIFY(f.root.write(dataPath, content));
    LogCapture log;
    // Newest first, the second good record comes before the first.
    QCOMPARE(namesAndTimes(f.hm().allRecords()), namesAndTimes({ good.at(1), good.at(0) }));
    // Three bad lines are reported; blank lines are skipped without a warning.
    QCOMPARE(log.count(QStringLiteral("Invalid record at line")), 3);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Loaded 2 records from file")));

    // Each bad line: the reason the line parser gives (if any), then the line's own warning.
    QStringList warnings;
    // The warnings in the order logged, so the test can check each reason sits right before its
    // line's warning.
    for (const LogCapture::Line &line : log.lines()) {
        if (line.type == QtWarningMsg)
            warnings << line.text;
    }
    // The empty gender gives no reason from the parser, only the line's own warning; the other two
    // are each preceded by the parser's reason.
    const QStringList expected = {
        QStringLiteral("Invalid CSV line format (expected 2 parts): \"broken line without bar\""),
        QStringLiteral("Invalid record at line 4 : \"broken line without bar\""),
        QStringLiteral("Invalid record at line 6 : \"Eve,,2015-01-01|2024-01-01 10:00,1,2,3,4,5,6,7,Pass\""),
        QStringLiteral("Invalid user info fields (expected >= 3): 2"),
        QStringLiteral("Invalid record at line 7 : \"Fay,Female|2024-01-01 10:00,1,2,3,4,5,6,7,Pass\""),
    };
    QCOMPARE(warnings, expected);
}

void TestHistoryManager::loadReadsCrLfAndByteOrderMark()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f;
    // Every line feed becomes a carriage return and line feed.
    QByteArray crlf = linesOf(history);
    crlf.replace("\n", "\r\n");
    // A UTF-8 byte order mark before the first line; the first record must still read.
    QVERIFY(f.root.write(dataPath, "\xEF\xBB\xBF" + crlf));
    const QList<TestRecord> all = f.hm().allRecords();
    QCOMPARE(all.size(), history.size());
    // Only membership is checked, not the order.
    for (const TestRecord &r : history)
        QVERIFY2(all.contains(r), qPrintable(r.toLine()));
}

void TestHistoryManager::largeHistoryReadsLikeASmallOne()
{
    // Big enough to be read by several threads; bad and blank lines fall at chunk edges too.
    QRandomGenerator random(99);
    QList<TestRecord> expected;
    QByteArray content;
    QList<int> badLines;
    int lineNumber = 0;
    // Bad lines fall at i = 0, 997, 1994, 2991, 3988, 4985, 5982 and 5999, eight in all; blank
    // lines at other multiples of 331. The bad-line test comes first, so i = 0 is a bad line, not
    // a blank one.
    for (int i = 0; i < 6000; ++i) {
        // Line numbers count from one and include the blank and bad lines, as the store numbers
        // them.
        ++lineNumber;
        if (i % 997 == 0 || i == 5999) {
            content += "no separator in line " + QByteArray::number(lineNumber) + '\n';
            badLines << lineNumber;
            continue;
        }
        // Whitespace and a carriage return only, which counts as blank.
        if (i % 331 == 0) {
            content += "  \r\n";
            continue;
        }
        // Forty names with a comma and letters beyond ASCII; times spread over about ten million
        // minutes, so some may repeat.
        TestRecord r = makeRecord(QStringLiteral("Név %1, ü").arg(i % 40), QStringLiteral("2015-01-01"),
                                  QDateTime(QDate(2020, 1, 1), QTime(0, 0))
                                      .addSecs(60LL * random.bounded(10000000))
                                      .toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        r.remarks = QString::number(i); // tells records with the same time apart
        expected << r;
        content += r.toLine().toUtf8() + '\n';
    }
    // Over 512 KiB, the size this test relies on for the file to be read in parallel.
    QVERIFY(content.size() > 512 * 1024);
    Fixture f;
    QVERIFY(f.root.write(dataPath, content));
    LogCapture log;
    const QList<TestRecord> all = f.hm().allRecords();
    QCOMPARE(all.size(), expected.size());
    // Newest first across all threads' parts.
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all.at(i - 1).testTime >= all.at(i).testTime);
    // Every expected record is found by its whole line, so records from different chunks are
    // neither lost nor mixed.
    QSet<QString> seen;
    for (const TestRecord &r : all)
        seen.insert(r.toLine());
    for (const TestRecord &r : expected)
        QVERIFY(seen.contains(r.toLine()));
    QCOMPARE(log.count(QStringLiteral("Invalid record at line")), badLines.size());
    // In line order, each right after the parser's reason for it, although several threads parsed.
    const QStringList texts = log.texts();
    // Searching each message from just after the previous match checks that the warnings come in
    // line order.
    int from = 0;
    for (const int line : badLines) {
        const int at = log.indexOf(
            QStringLiteral("Invalid record at line %1 : \"no separator in line %1\"").arg(line), from);
        // Greater than zero because the parser's reason must come right before it.
        QVERIFY2(at > 0, qPrintable(QString::number(line)));
        QCOMPARE(texts.at(at - 1),
                 QStringLiteral("Invalid CSV line format (expected 2 parts): \"no separator in line %1\"")
                     .arg(line));
        from = at + 1;
    }
}

void TestHistoryManager::appendedRecordsReadLikeTheFile()
{
    // The index of a file with lines appended one by one must be the index of the whole file read
    // at once: the same records in the same places, the same people and the same searches. Enough
    // appends to be merged into the read records on the way; equal times, old times, new people and
    // people of the file among them.
    QRandomGenerator random(17);
    // A person number below 40 in the file and below 60 in the appends, so appends bring both
    // people of the file and new people; times fall in 300 minutes, so equal times are common.
    auto someRecord = [&](int i, bool late) {
        const int person = int(random.bounded(late ? 60u : 40u)); // 40 people in the file
        TestRecord r = makeRecord(QStringLiteral("Név %1").arg(person), QStringLiteral("2015-01-01"),
                                  QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                      .addSecs(60LL * random.bounded(300))
                                      .toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        r.remarks = QString::number(i);
        return r.toLine().toUtf8();
    };
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += someRecord(i, false) + '\n';
    // A bad line in the read file, so the index's count of bad lines is checked as well.
    content += "a line that gives no record\n";
    HistoryIndex appended = HistoryIndex::read(content);
    // A copy taken before the appends; it must not see them.
    const HistoryIndex before = appended;
    QByteArray whole = content;
    for (int i = 3000; i < 8000; ++i) {
        const QByteArray line = someRecord(i, true);
        // Each appended line gives a record, so append returns true.
        QVERIFY(appended.append(line));
        whole += line + '\n';
    }
    // A line that gives no record is refused, and the size stays at 8000.
    QVERIFY(!appended.append("no record"));
    const HistoryIndex read = HistoryIndex::read(whole);

    // Turns positions into their lines as the index holds them, so two indexes are compared by
    // text rather than by how they store it.
    auto lines = [](const HistoryIndex &index, const QVector<int> &positions) {
        QList<QByteArray> out;
        for (const int position : positions) {
            QByteArray line;
            index.appendLine(position, line);
            out << line;
        }
        return out;
    };
    // Every position of the whole read, 0 to 7999.
    QVector<int> all(read.size());
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(appended.size(), 8000);
    QCOMPARE(lines(appended, all), lines(read, all));
    QCOMPARE(lines(appended, appended.newestPerPerson()), lines(read, read.newestPerPerson()));
    // An empty keyword among them, which matches every record.
    for (const QString &keyword :
         { QStringLiteral("név 5"), QStringLiteral("00:3"), QStringLiteral("1"), QString() }) {
        int appendedMatching = 0;
        int readMatching = 0;
        QCOMPARE(lines(appended, appended.searchNewestPerPerson(keyword, &appendedMatching)),
                 lines(read, read.searchNewestPerPerson(keyword, &readMatching)));
        QCOMPARE(appendedMatching, readMatching);
        QCOMPARE(lines(appended, appended.search(keyword)), lines(read, read.search(keyword)));
    }
    // One person of the file and one who appears only in the appends.
    for (const QString &name : { QStringLiteral("Név 3"), QStringLiteral("Név 55") }) {
        quint32 appendedPerson = 0;
        quint32 readPerson = 0;
        QVERIFY(appended.findPerson(name, QStringLiteral("2015-01-01"), &appendedPerson));
        QVERIFY(read.findPerson(name, QStringLiteral("2015-01-01"), &readPerson));
        QCOMPARE(lines(appended, appended.positionsOf(appendedPerson)),
                 lines(read, read.positionsOf(readPerson)));
    }
    // Only the bad line of the file is counted, in both.
    QCOMPARE(appended.badLines(), read.badLines());
    // The copy taken before the appends still holds the file as it was read.
    QCOMPARE(before.size(), 3000);
    QCOMPARE(lines(before, { 0 }), lines(HistoryIndex::read(content), { 0 }));

    // Removing records leaves what a read of the file without them gives.
    const QVector<int> gone = { 0, 17, 4000, 7999 };
    QByteArray kept;
    // The kept lines in position order, newest first; reading them gives an index to compare with.
    for (int position = 0; position < read.size(); ++position) {
        if (!gone.contains(position))
            kept += lines(read, { position }).first() + '\n';
    }
    // Positions are those of the index before removal, as in the whole read.
    appended.remove(gone);
    const HistoryIndex keptRead = HistoryIndex::read(kept);
    QVector<int> left(keptRead.size());
    std::iota(left.begin(), left.end(), 0);
    QCOMPARE(lines(appended, left), lines(keptRead, left));
}

void TestHistoryManager::sortFollowsTheTextOfTheTime()
{
    // Times shorter and longer than the usual 16 characters, equal heads, and letters beyond ASCII.
    const QStringList times = { "",
                                "2",
                                "2024",
                                "2024-01-01 10:00",
                                "2024-01-01 10:00:30",
                                "2024-01-01 10:00:31",
                                "2024-01-01 10:00:31.5",
                                "2024-01-01 10:0",
                                "2024-01-01 10:01",
                                "2024-01-01 10:0é",
                                "2024-01-01 10:0\u4e00",
                                "2023-12-31 23:59",
                                "Z",
                                "2024-01-01 10:00\u4e00" };
    QList<TestRecord> records;
    for (int round = 0; round < 2; ++round) {
        for (const QString &time : times)
            records << makeRecord(QStringLiteral("A"), QStringLiteral("B"), time);
    }
    // A fixed seed, so any failure repeats.
    std::shuffle(records.begin(), records.end(), std::mt19937(5));
    sortNewestFirst(records);
    QStringList sorted;
    for (const TestRecord &r : records)
        sorted << r.testTime;
    // Descending QString order is UTF-16 order: "Z" comes first and the empty time last, a time
    // that is a prefix of another comes after it ("2024-01-01 10:0" after "2024-01-01 10:01"), and
    // letters beyond ASCII sort above digits.
    QStringList expected = times + times;
    std::sort(expected.begin(), expected.end(), std::greater<QString>());
    QCOMPARE(sorted, expected);
}

void TestHistoryManager::cacheLivesSixtySeconds()
{
    Fixture f(sampleHistory());
    const QDateTime start(QDate(2024, 3, 8), QTime(9, 0));
    // Real time, since the file system stamps with the real clock; only the store's sense of the
    // cache's age follows the fake clock.
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    setModified(f.file(), modified);
    FakeClock clock(start);
    LogCapture log;
    const QString read = QStringLiteral("records from file");
    f.hm().allRecords();
    clock.advanceMs(59000);
    f.hm().allRecords();
    // Fifty-nine seconds later the cache is still used; the file was read once.
    QCOMPARE(log.count(read), 1);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Using cached records (age: 59 seconds)")));
    // Aged, with the file exactly as the store knows it: kept without reading the file again.
    clock.set(start.addSecs(60));
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());
    QCOMPARE(log.count(read), 1);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("File unchanged, keeping cached records")));

    // Another process rewrites the file and sets its modification time back: the rest of the file's
    // stamp tells, at once although the cache is fresh.
    QVERIFY(f.root.write(dataPath, linesOf(sampleHistory().mid(0, 2))));
    // The modification time is set back to what it was, so only the rest of the stamp, such as the
    // size, differs.
    setModified(f.file(), modified);
    // One second after the cache was renewed at sixty seconds, it is fresh, yet the file is read
    // again.
    clock.set(start.addSecs(61));
    QCOMPARE(f.hm().recordCount(), 2);
    QCOMPARE(log.count(read), 2);
}

void TestHistoryManager::cacheSeesExternalAppend()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    // Ten seconds in the past, so the later stamp is clearly newer.
    setModified(f.file(), QDateTime::currentDateTime().addSecs(-10));
    QCOMPARE(f.hm().recordCount(), history.size());

    // Another process appends a line; its modification time moves forward.
    const TestRecord extra
        = makeRecord(QStringLiteral("Zed"), QStringLiteral("2013-05-05"), QStringLiteral("2024-03-08 08:00"));
    QFile file(f.file());
    QVERIFY(file.open(QIODevice::Append));
    file.write(extra.toLine().toUtf8() + '\n');
    file.close();
    setModified(f.file(), QDateTime::currentDateTime());

    LogCapture log;
    // One second later, well within the cache's sixty seconds, the append is seen.
    clock.advanceMs(1000);
    const QList<TestRecord> all = f.hm().allRecords();
    QCOMPARE(all.size(), history.size() + 1);
    // The extra record's time is later than every sampled one, so it comes first.
    QVERIFY(all.first() == extra);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("File modified externally, invalidating cache")));
}

void TestHistoryManager::cacheSeesAFileMadeByAnotherWriter()
{
    Fixture f;
    // Removed so the first count is the cache of no file.
    QFile::remove(f.file());
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    // An empty history is cached for the missing file.
    QCOMPARE(f.hm().recordCount(), 0);

    // Made by another process while the cache of no file is fresh: seen at once.
    QVERIFY(f.root.write(dataPath, linesOf(sampleHistory())));
    // Within the cache's life, yet the file that appeared is read.
    clock.advanceMs(1000);
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());

    // A save through the store is seen at once too.
    QVERIFY(f.hm().saveRecord(
        makeRecord(QStringLiteral("Dan"), QStringLiteral("2014-01-01"), QStringLiteral("2024-03-09 10:00"))));
    QCOMPARE(f.hm().recordCount(), sampleHistory().size() + 1);
}

void TestHistoryManager::clockSetBackCountsAsAged()
{
    Fixture f(sampleHistory());
    const QDateTime start(QDate(2024, 3, 8), QTime(9, 0));
    FakeClock clock(start);
    LogCapture log;
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());

    // An hour back: the cache's age is negative, which counts as aged (the file's stamp is
    // compared and the age starts again from the new time), not as fresh.
    clock.set(start.addSecs(-3600));
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("File unchanged, keeping cached records")));
    // No negative age is logged; the aged path was taken instead.
    QVERIFY(!log.contains(QStringLiteral("(age: -")));
    // Fifty-nine seconds after the new time the age restarted from: the cache is used.
    clock.set(start.addSecs(-3600 + 59));
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Using cached records (age: 59 seconds)")));
    // Through all of it the file was read only once.
    QCOMPARE(log.count(QStringLiteral("records from file")), 1);
}

void TestHistoryManager::appendInTheSameTickSurvivesADelete()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    QCOMPARE(store.recordCount(), history.size());
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    // The save leaves the store's stamp of the file as its own save made it.
    QVERIFY(store.saveRecord(dan));

    // Another writer appends within the same tick of the file's clock as the store's own save.
    const TestRecord eve
        = makeRecord(QStringLiteral("Eve"), QStringLiteral("2012-01-01"), QStringLiteral("2024-06-01 10:00"));
    // The stamp taken after the save, so the file's time stays that of the save and only its size
    // has changed.
    QVERIFY(appendAsAnotherWriter(f.file(), eve, modifiedTime(f.file())));

    const TestRecord bob = history.at(1);
    // Deleting Bob rewrites from the store's view of the file; Eve's line, appended behind the
    // store, must be in it.
    const HistoryManager::MatchDeletion result = store.deleteRecordsOfUsers({ bob });
    QVERIFY(result.ok);
    // One record of Bob's is deleted.
    QCOMPARE(result.matched, 1);
    HistoryManager fresh(f.file());
    QCOMPARE(namesAndTimes(fresh.allRecords()),
             QStringList({ "Dan@2025-01-01 10:00", "Eve@2024-06-01 10:00", "Ann@2024-03-07 11:00",
                           "Cleo Marsh@2024-02-28 12:00", "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00",
                           "Ann@2023-11-30 16:20" }));
    // The store's own list after the delete matches what a new store reads from the file.
    QCOMPARE(namesAndTimes(store.allRecords()), namesAndTimes(fresh.allRecords()));
}

void TestHistoryManager::changeDuringALoad_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // Times the whole file is read, as the log counts "records from file".
    QTest::addColumn<int>("reads"); // of the whole file
    const QStringList withDan
        = { "Dan@2025-01-01 10:00",        "Ann@2024-03-07 11:00", "Bob@2024-03-05 10:15",
            "Cleo Marsh@2024-02-28 12:00", "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00",
            "Ann@2023-11-30 16:20" };
    // The store takes in its own save and an append without a second read; only a replaced file is
    // read again.
    QTest::newRow("save by this store") << "save" << withDan << 1;
    QTest::newRow("append by another writer") << "append" << withDan << 1;
    // The replacement holds only Bob and Dan.
    QTest::newRow("file replaced by another writer")
        << "replace" << QStringList({ "Dan@2025-01-01 10:00", "Bob@2024-03-05 10:15" }) << 2;
}

void TestHistoryManager::changeDuringALoad()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(int, reads);
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    LogCapture log;
    // Holds the load after it has read the whole file and before its result is put in place.
    StepGate gate(store, HistoryManager::Step::FileRead);
    QList<TestRecord> loaded;
    // The load runs on its own Worker, since the gate blocks the thread that calls the store.
    Worker loader([&] { loaded = store.allRecords(); });
    QVERIFY(gate.waitUntilReached());

    // The whole file has been read, and is changed before the load is put in place.
    if (change == QLatin1String("save")) {
        // A save does not wait for the load.
        Semaphore saved;
        Worker saver([&] {
            if (store.saveRecord(dan))
                saved.release();
        });
        // The save finished while the load was held, and the load is still running.
        QVERIFY(saved.tryAcquire(1, 30000));
        QVERIFY(loader.isRunning());
    } else if (change == QLatin1String("append")) {
        // With the file's time unchanged, only the size tells the store the file grew.
        QVERIFY(appendAsAnotherWriter(f.file(), dan, modifiedTime(f.file())));
    } else {
        QVERIFY(replaceAsAnotherWriter(f.file(), linesOf({ history.at(1), dan })));
    }
    gate.release();
    QVERIFY(loader.wait());

    QCOMPARE(namesAndTimes(loaded), expected);
    // One read for save and append, two for the replaced file.
    QCOMPARE(log.count(QStringLiteral("records from file")), reads);
    // What was put in place is the file as it is now: the next look-up reads nothing.
    QCOMPARE(namesAndTimes(store.allRecords()), expected);
    QCOMPARE(log.count(QStringLiteral("records from file")), reads);
}

void TestHistoryManager::ownSavesAndDeletesKeepTheCache()
{
    Fixture f(sampleHistory());
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    LogCapture log;
    const QString read = QStringLiteral("records from file");
    // Ann of 2015, Ann of 2017, Bob and Cleo Marsh.
    QCOMPARE(f.hm().uniqueUsers().size(), 4);
    QCOMPARE(log.count(read), 1);

    // A saved record joins the cache: the file is not read again, and the record is in its place.
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2014-01-01"), QStringLiteral("2024-03-06 12:00"));
    // Bob's newer screening; Dan at 03-06 falls between Ann's 03-07 and Bob's 03-05.
    const TestRecord bob
        = makeRecord(QStringLiteral("Bob"), QStringLiteral("2016-07-21"), QStringLiteral("2024-03-09 10:00"));
    QVERIFY(f.hm().saveRecord(dan));
    QVERIFY(f.hm().saveRecord(bob));
    // Bob's newest is now the 03-09 one, first; Dan is the fifth person.
    QCOMPARE(namesAndTimes(f.hm().uniqueUsers()),
             QStringList({ "Bob@2024-03-09 10:00", "Ann@2024-03-07 11:00", "Dan@2024-03-06 12:00",
                           "Cleo Marsh@2024-02-28 12:00", "Ann@2024-02-01 08:45" }));
    // Both of Bob's records are there, so the cache keeps older records as well as the newest per
    // person.
    QCOMPARE(f.hm().recordsForUser(QStringLiteral("Bob"), QStringLiteral("2016-07-21")).size(), 2);
    QCOMPARE(log.count(read), 1);

    // So does a delete.
    QVERIFY(f.hm().deleteRecords({ 0, 2 }));
    QCOMPARE(namesAndTimes(f.hm().allRecords()),
             QStringList({ "Ann@2024-03-07 11:00", "Bob@2024-03-05 10:15", "Cleo Marsh@2024-02-28 12:00",
                           "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00", "Ann@2023-11-30 16:20" }));
    // Neither the saves nor the delete read the file again.
    QCOMPARE(log.count(read), 1);

    // What the cache holds is what a fresh start reads.
    HistoryManager fresh(f.file());
    QCOMPARE(namesAndTimes(fresh.allRecords()), namesAndTimes(f.hm().allRecords()));
}

void TestHistoryManager::deleteKeepsLinesThatGiveNoRecord()
{
    // A line from another version, a line of invalid UTF-8 and a line torn by a power cut.
    const QByteArray other = "v2|Ann|2015-02-03|2024-01-11 09:00|Pass\n";
    // Bytes that are not valid UTF-8, with a comma and a bar among them.
    const QByteArray binary = "\xff\xfe,\x80|\xc3\n";
    const QByteArray torn = "Bob,Male,2016-07-21|2024-03-05 10:15,+0.5";
    const QList<TestRecord> history = sampleHistory();
    Fixture f;
    // The "\n" after the other version's line, which already ends in one, adds a blank line.
    QVERIFY(f.root.write(
        dataPath, linesOf(history.mid(0, 3)) + other + "\n" + binary + linesOf(history.mid(3)) + torn));
    QCOMPARE(f.hm().recordCount(), history.size());
    // Position 1, newest first.
    QVERIFY(f.hm().deleteRecords({ 1 })); // Bob
    // The records newest first, then every line that gave none, as it was; blank lines go.
    QCOMPARE(f.content(), linesOf(f.hm().allRecords()) + other + binary + torn + '\n');
    QCOMPARE(f.hm().recordCount(), history.size() - 1);
    // And again on the next delete, after the file was read afresh.
    HistoryManager fresh(f.file());
    // A new store reading the rewritten file keeps the same lines after its records.
    QVERIFY(fresh.deleteRecords({ 0 }));
    QCOMPARE(f.content(), linesOf(fresh.allRecords()) + other + binary + torn + '\n');
}

void TestHistoryManager::deleteKeepsEveryOtherLineByteForByte()
{
    // Line ends of both kinds, byte-order marks (the file's own and one inside a line), NUL bytes,
    // and lines of 10 MB, a record and not.
    const QList<TestRecord> history = sampleHistory();
    TestRecord huge = makeRecord(QStringLiteral("Hugo"), QStringLiteral("2010-10-10"),
                                 QStringLiteral("2024-01-05 10:00"));
    // Ten MiB of remarks, a record whose line is far longer than the others.
    huge.remarks = QString(10 * 1024 * 1024, QLatin1Char('r'));
    QList<QByteArray> lines;
    for (const TestRecord &r : history)
        lines << r.toLine().toUtf8();
    // A carriage return on Bob's line, which goes, and on another record's line, which must keep
    // it.
    lines[1] += '\r'; // Bob
    lines[3] += '\r';
    // The length is given because the literal holds a NUL, which would otherwise end it; the line
    // still gives a record. Three NUL bytes alone, and a line beginning with a byte order mark,
    // follow.
    lines << huge.toLine().toUtf8() << QByteArray(10 * 1024 * 1024, 'x')
          << QByteArray("Nul,Male,2015-01-01|2024-01-02 10:00,\0,1,2,3,4,5,6,Pass", 55)
          << QByteArray("\0\0\0", 3)
          << QByteArray("\xEF\xBB\xBFMark,Male,2015-01-01|2024-01-03 10:00,1,2,3,4,5,6,7,Pass");
    // The file begins with a byte order mark; the expected lines leave it out, so the rewritten
    // file must not carry it into its first line.
    QByteArray content = "\xEF\xBB\xBF";
    for (const QByteArray &line : lines)
        content += line + '\n';
    Fixture f;
    QVERIFY(f.root.write(dataPath, content));

    // Bob goes; every other line stays as it was, wherever the rewrite puts it.
    QVERIFY(f.hm().deleteRecordsOfUsers({ history.at(1) }).ok);
    QList<QByteArray> expected = lines;
    expected.removeAt(1);
    QList<QByteArray> written = f.content().split('\n');
    QCOMPARE(written.takeLast(), QByteArray()); // every line ends with its line feed
    // Sorted on both sides because the rewrite reorders lines newest first; the comparison is then
    // line for line.
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    QCOMPARE(written.size(), expected.size());
    for (int i = 0; i < written.size(); ++i)
        QVERIFY2(written.at(i) == expected.at(i), qPrintable(QString::number(i)));
}

void TestHistoryManager::badLineIsLoggedShort()
{
    // Two megabytes of a line without a separator: the log gets its start and its length.
    const QByteArray huge(2 * 1024 * 1024, 'x');
    Fixture f;
    QVERIFY(f.root.write(dataPath, linesOf(sampleHistory()) + huge + '\n'));
    LogCapture log;
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());
    // The log shows the first logTextLimit characters, then "...", then the line's length: 2097152
    // is 2 × 1024 × 1024.
    const QString start = QString(TestRecord::logTextLimit, QLatin1Char('x'));
    const QString told = QStringLiteral("\"%1... (2097152 characters in all)\"").arg(start);
    QCOMPARE(log.count(QStringLiteral("Invalid CSV line format (expected 2 parts): ") + told), 1);
    QCOMPARE(log.count(QStringLiteral("Invalid record at line 7 : ") + told), 1);
    // Every logged message is under 1000 characters, the long line included.
    for (const QString &text : log.texts())
        QVERIFY2(text.size() < 1000, qPrintable(text.left(100)));
}

void TestHistoryManager::uniqueUsersTakesTheNewestPerPerson()
{
    Fixture f(sampleHistory());
    LogCapture log;
    const QList<TestRecord> users = f.hm().uniqueUsers();
    // Two Anns with different birth dates are two people; each person's newest record stands for
    // them, newest first.
    QCOMPARE(namesAndTimes(users),
             QStringList({ QStringLiteral("Ann@2024-03-07 11:00"), QStringLiteral("Bob@2024-03-05 10:15"),
                           QStringLiteral("Cleo Marsh@2024-02-28 12:00"),
                           QStringLiteral("Ann@2024-02-01 08:45") }));
    QCOMPARE(users.at(0).birthDate, QStringLiteral("2015-02-03"));
    QCOMPARE(users.at(3).birthDate, QStringLiteral("2017-12-30"));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Loaded 4 unique users from 6 records")));

    // The people of an unchanged history are handed out again, not made anew; after a save they
    // are made from the history as it is then.
    const HistoryRows rows = f.hm().uniqueUserRows();
    QVERIFY(f.hm().uniqueUserRows().isCopyOf(rows));
    QVERIFY(f.hm().saveRecord(
        makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"))));
    const HistoryRows after = f.hm().uniqueUserRows();
    QVERIFY(!after.isSameAs(rows));
    QCOMPARE(after.size(), 5);
    QCOMPARE(after.record(0).userName, QStringLiteral("Dan"));
}

void TestHistoryManager::groupKeepsFirstOfEqualTimes()
{
    // Same person, same time; only the judgement differs.
    TestRecord first
        = makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QStringLiteral("2024-01-10 09:00"));
    TestRecord second = first;
    first.judgement = QStringLiteral("Refer");
    const QList<TestRecord> users = groupUniqueUsers({ first, second });
    QCOMPARE(users.size(), 1);
    // Of records with equal times, the first in the list is kept.
    QCOMPARE(users.at(0).judgement, QStringLiteral("Refer"));
}

void TestHistoryManager::search_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("people");
    // Matching ignores case; the people column is each matching person's newest matching record.
    QTest::newRow("capitals, start of name")
        << "ANN"
        << QStringList({ "Ann@2024-03-07 11:00", "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00",
                         "Ann@2023-11-30 16:20" })
        << QStringList({ "Ann@2024-03-07 11:00", "Ann@2024-02-01 08:45" });
    // Spaces around the keyword are trimmed, and a match may fall inside the name.
    QTest::newRow("middle of name") << "  mars " << QStringList({ "Cleo Marsh@2024-02-28 12:00" })
                                    << QStringList({ "Cleo Marsh@2024-02-28 12:00" });
    // Cleo Marsh matches by her birth date, 2024-03-01, although she was tested in February.
    QTest::newRow("month of test or birth")
        << "2024-03"
        << QStringList({ "Ann@2024-03-07 11:00", "Bob@2024-03-05 10:15", "Cleo Marsh@2024-02-28 12:00" })
        << QStringList({ "Ann@2024-03-07 11:00", "Bob@2024-03-05 10:15", "Cleo Marsh@2024-02-28 12:00" });
    QTest::newRow("time of day") << "16:20" << QStringList({ "Ann@2023-11-30 16:20" })
                                 << QStringList({ "Ann@2023-11-30 16:20" });
    QTest::newRow("no match") << "zoe" << QStringList() << QStringList();
}

void TestHistoryManager::search()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, records);
    QFETCH(QStringList, people);
    Fixture f(sampleHistory());
    LogCapture log;
    QCOMPARE(namesAndTimes(f.hm().searchRecords(keyword)), records);
    // The log quotes the keyword as given, spaces included.
    QVERIFY(log.contains(
        QtDebugMsg, QStringLiteral("Search keyword: \"%1\" Found: %2").arg(keyword).arg(records.size())));
    QCOMPARE(namesAndTimes(f.hm().searchUniqueUsers(keyword)), people);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Search unique users, keyword:")));
}

void TestHistoryManager::searchUniqueUsersWithBlankKeyword()
{
    Fixture f(sampleHistory());
    // A keyword of spaces lists every person, as uniqueUsers does.
    QCOMPARE(namesAndTimes(f.hm().searchUniqueUsers(QStringLiteral("   "))),
             namesAndTimes(f.hm().uniqueUsers()));
    // An empty keyword returns every record.
    QCOMPARE(f.hm().searchRecords(QString()).size(), sampleHistory().size());
}

void TestHistoryManager::recordsForUser()
{
    Fixture f(sampleHistory());
    LogCapture log;
    // Only Ann born 2015, newest first; the other Ann is a different person.
    QCOMPARE(namesAndTimes(f.hm().recordsForUser(QStringLiteral("Ann"), QStringLiteral("2015-02-03"))),
             QStringList({ "Ann@2024-03-07 11:00", "Ann@2024-01-10 09:00", "Ann@2023-11-30 16:20" }));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("User \"Ann\" \"2015-02-03\" has 3 records")));
    // The name must match exactly, case included.
    QVERIFY(f.hm().recordsForUser(QStringLiteral("ann"), QStringLiteral("2015-02-03")).isEmpty());
}

void TestHistoryManager::recordsOfPeople_data()
{
    // Each person as "name@birth date", split again in the test.
    QTest::addColumn<QStringList>("people"); // "name@birth date"
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<int>("found");
    // The records come person by person in the order asked, each person's newest first; found
    // counts the people with records.
    QTest::newRow("in the order given, each one's newest first")
        << QStringList { "Bob@2016-07-21", "Ann@2015-02-03" }
        << QStringList { "Bob@2024-03-05 10:15", "Ann@2024-03-07 11:00", "Ann@2024-01-10 09:00",
                         "Ann@2023-11-30 16:20" }
        << QStringList() << 2;
    QTest::newRow("a person twice counts once")
        << QStringList { "Ann@2017-12-30", "Ann@2017-12-30" } << QStringList { "Ann@2024-02-01 08:45" }
        << QStringList() << 1;
    // Zed, never screened, is listed once though asked twice; "ann" is another person than Ann, so
    // she is missing too.
    QTest::newRow("people never screened are missing, each once")
        << QStringList { "Zed@2010-01-01", "Ann@2017-12-30", "Zed@2010-01-01", "ann@2017-12-30" }
        << QStringList { "Ann@2024-02-01 08:45" } << QStringList { "Zed@2010-01-01", "ann@2017-12-30" } << 1;
    // Cleo Marsh's records are deleted before the look-up, so she is missing although the history
    // once held her.
    QTest::newRow("a person whose records were deleted is missing")
        << QStringList { "Cleo Marsh@2024-03-01", "Bob@2016-07-21" } << QStringList { "Bob@2024-03-05 10:15" }
        << QStringList { "Cleo Marsh@2024-03-01" } << 1;
    QTest::newRow("nobody") << QStringList() << QStringList() << QStringList() << 0;
}

void TestHistoryManager::recordsOfPeople()
{
    QFETCH(QStringList, people);
    QFETCH(QStringList, records);
    QFETCH(QStringList, missing);
    QFETCH(int, found);
    Fixture f(sampleHistory());
    // The history as read, then changed by a delete: its people stay known without records.
    QCOMPARE(f.hm().recordCount(), 6);
    // Only the name and birth date identify the person; the empty time does not stop the match.
    QVERIFY(f.hm()
                .deleteRecordsOfUsers(
                    { makeRecord(QStringLiteral("Cleo Marsh"), QStringLiteral("2024-03-01"), QString()) })
                .ok);
    QList<TestRecord> asked;
    for (const QString &person : people)
        asked.append(makeRecord(person.section(QLatin1Char('@'), 0, 0), person.section(QLatin1Char('@'), 1),
                                QString()));
    const HistoryManager::PeopleRecords result = f.hm().recordsOfPeople(asked);
    QVERIFY(!result.stopped);
    QCOMPARE(namesAndTimes(result.records), records);
    QStringList missingPeople;
    for (const TestRecord &person : result.missing)
        missingPeople << person.userName + QLatin1Char('@') + person.birthDate;
    QCOMPARE(missingPeople, missing);
    QCOMPARE(result.people, found);
}

void TestHistoryManager::recordsOfPeopleStop()
{
    Fixture f(sampleHistory());
    const QList<TestRecord> ann { makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"),
                                             QString()) };
    // Asked to stop by its caller, and at the program's end: nothing, told as stopped.
    HistoryManager::PeopleRecords result = f.hm().recordsOfPeople(ann, [] { return true; });
    QVERIFY(result.stopped);
    QVERIFY(result.records.isEmpty());
    // Without a stop Ann's three records come back.
    QCOMPARE(f.hm().recordsOfPeople(ann).records.size(), 3);
    // After the store is asked to stop, a look-up without a caller's stop is stopped as well.
    f.hm().stop();
    result = f.hm().recordsOfPeople(ann);
    QVERIFY(result.stopped);
    QVERIFY(result.records.isEmpty());
}

// The program's end during the look-up of many people: no one is looked up after it.
void TestHistoryManager::recordsOfPeopleStopDuringTheLookUp()
{
    // Two thousand distinct people, each with one record at the same time.
    QList<TestRecord> history;
    for (int i = 0; i < 2000; ++i)
        history << makeRecord(QStringLiteral("Person %1").arg(i), QStringLiteral("2015-01-01"),
                              QStringLiteral("2024-01-01 10:00"));
    Fixture f(history);
    HistoryManager &store = f.hm();
    int lookedUp = 0;
    // The hook stops the store after the first person is looked up; it runs on this thread because
    // the look-up is called directly here.
    store.setStepHook([&](HistoryManager::Step step) {
        if (step == HistoryManager::Step::PersonLookedUp && ++lookedUp == 1)
            store.stop();
    });
    // The hook captures locals by reference, so it is removed before they go, even if a check
    // fails.
    const auto unhook = qScopeGuard([&store] { store.setStepHook({}); });
    const HistoryManager::PeopleRecords result = store.recordsOfPeople(history);
    // One look-up and no more once the stop was asked.
    QCOMPARE(lookedUp, 1);
    QVERIFY(result.stopped);
    // Even the person found before the stop is not returned.
    QVERIFY(result.records.isEmpty());
}

void TestHistoryManager::deleteByPositions_data()
{
    // Three records, newest first: Ann@03-07, Bob@03-05, Cleo@02-28.
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("invalid");
    QTest::newRow("first and last") << QList<int>({ 0, 2 }) << QStringList({ "Bob" }) << 2 << QStringList();
    QTest::newRow("one out of range")
        << QList<int>({ 1, 7 }) << QStringList({ "Ann", "Cleo Marsh" }) << 1 << QStringList({ "7" });
    // Nothing is deleted, yet deleteRecords still reports success and the signal carries 0.
    QTest::newRow("all out of range") << QList<int>({ -1, 3 }) << QStringList({ "Ann", "Bob", "Cleo Marsh" })
                                      << 0 << QStringList({ "3", "-1" });
    // The positions may come in any order.
    QTest::newRow("unsorted") << QList<int>({ 2, 0, 1 }) << QStringList() << 3 << QStringList();
    // A position names one record, however often it is given.
    QTest::newRow("repeated position")
        << QList<int>({ 1, 1 }) << QStringList({ "Ann", "Cleo Marsh" }) << 1 << QStringList();
}

void TestHistoryManager::deleteByPositions()
{
    QFETCH(QList<int>, indexes);
    QFETCH(QStringList, left);
    QFETCH(int, count);
    QFETCH(QStringList, invalid);
    const QList<TestRecord> history = sampleHistory();
    Fixture f({ history.at(5), history.at(1), history.at(2) });
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    LogCapture log;
    // Each row returns true, with a single recordsDeleted signal carrying the count.
    QVERIFY(f.hm().deleteRecords(indexes));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), count);
    QCOMPARE(log.count(QStringLiteral("Deleting record:")), count);
    // Each position out of range is logged once as invalid.
    QCOMPARE(log.count(QStringLiteral("Invalid index:")), invalid.size());
    for (const QString &index : invalid)
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Invalid index: ") + index));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Deleted %1 records").arg(count)));

    QStringList names;
    for (const TestRecord &r : f.hm().allRecords())
        names << r.userName;
    QCOMPARE(names, left);
    // The rewritten file holds the remaining records newest first, and no temporary file is left.
    QCOMPARE(f.content(), linesOf(f.hm().allRecords()));
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
}

void TestHistoryManager::deleteEmptyListTouchesNothing()
{
    Fixture f(sampleHistory());
    // Moved a hundred seconds back so that any rewrite would change the time visibly.
    setModified(f.file(), QDateTime::currentDateTime().addSecs(-100));
    const QDateTime modified = QFileInfo(f.file()).lastModified();
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    LogCapture log;
    // An empty list is refused with a warning, and the file is neither rewritten nor touched.
    QVERIFY(!f.hm().deleteRecords({}));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("No indexes to delete")));
    QCOMPARE(QFileInfo(f.file()).lastModified(), modified);
    QCOMPARE(f.content(), linesOf(sampleHistory()));
    QCOMPARE(deleted.count(), 0);
}

void TestHistoryManager::deleteEverythingLeavesEmptyFile()
{
    Fixture f(sampleHistory());
    QVERIFY(f.hm().deleteRecords({ 0, 1, 2, 3, 4, 5 }));
    // Deleting every record leaves an empty file, not a missing one.
    QVERIFY(QFile::exists(f.file()));
    QCOMPARE(QFileInfo(f.file()).size(), 0);
    QVERIFY(f.hm().allRecords().isEmpty());
}

void TestHistoryManager::stopLeavesTheHistoryWholeOrRewritten_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("rewritten");
    // "read" and "synced" are steps of the store, "written" and "rename" steps of the file
    // replacement.
    QTest::newRow("history read") << "read" << false;
    // A part of the new file is written.
    QTest::newRow("new file being written") << "written" << false;
    // The new file is whole on the disk, before the rename.
    QTest::newRow("new file on the disk") << "synced" << false;
    // Past its last check: the rewrite completes.
    QTest::newRow("renaming") << "rename" << true;
}

// The program's end stops a delete at the step it has reached: before its rename the new file goes
// and the history stays as it was; once renaming, it completes. Saves go on; no delete starts.
void TestHistoryManager::stopLeavesTheHistoryWholeOrRewritten()
{
    QFETCH(QString, at);
    QFETCH(bool, rewritten);
    QList<TestRecord> history;
    // More than one piece of the new file (256 kB).
    for (int i = 0; i < 4000; ++i)
        history << makeRecord(QStringLiteral("Person %1").arg(i), QStringLiteral("2015-01-01"),
                              QStringLiteral("2024-01-01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
    Fixture f(history);
    const QByteArray before = f.content();
    QVERIFY(before.size() > 300 * 1024);
    HistoryManager &store = f.hm();
    LogCapture log;
    // The store's own steps are reached through its step hook; the file's steps through the global
    // observer.
    if (at == QLatin1String("read") || at == QLatin1String("synced")) {
        const HistoryManager::Step step = at == QLatin1String("read") ? HistoryManager::Step::FileRead
                                                                      : HistoryManager::Step::RewriteWritten;
        store.setStepHook([&store, step](HistoryManager::Step reached) {
            if (reached == step)
                store.stop();
        });
    } else {
        const platform::FileStep step
            = at == QLatin1String("written") ? platform::FileStep::Written : platform::FileStep::Rename;
        fileStepAction = [&store, step](platform::FileStep reached) {
            if (reached == step)
                store.stop();
        };
        // The observer is process-wide, so it is set only for the cases that use it and cleared in
        // the guard below.
        platform::setFileStepObserver(onFileStep);
    }
    const auto unhook = qScopeGuard([&store] {
        platform::setFileStepObserver(nullptr);
        fileStepAction = nullptr;
        store.setStepHook({});
    });
    QSignalSpy deleted(&store, &HistoryManager::recordsDeleted);
    QSignalSpy errors(&store, &HistoryManager::errorOccurred);

    // Deletes everyone whose name ends in 7: Person 7, 17, … 3997, 400 records, leaving 3600.
    const HistoryManager::MatchDeletion outcome = store.deleteRecordsMatching(
        [](const TestRecord &r) { return r.userName.endsWith(QLatin1Char('7')); });
    QCOMPARE(outcome.ok, rewritten);
    // Whether stopped or finished, no temporary file is left behind.
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
    // A stop is not an error: no errorOccurred in any case.
    QCOMPARE(errors.count(), 0);
    if (rewritten) {
        QCOMPARE(deleted.count(), 1);
        // Every other record is kept (the rewrite puts the newest first).
        QList<QByteArray> kept;
        // The expected lines are the original lines of people whose names do not end in 7.
        for (const QByteArray &line : before.split('\n'))
            if (line.startsWith("Person ") && !line.split(',').at(0).endsWith('7'))
                kept << line;
        QList<QByteArray> lines = f.content().split('\n');
        lines.removeAll(QByteArray());
        std::sort(kept.begin(), kept.end());
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines.size(), 3600);
        QCOMPARE(lines, kept);
    } else {
        // Stopped before the rename, the history is byte for byte as it was and no deletion is
        // signalled.
        QCOMPARE(f.content(), before);
        QCOMPARE(deleted.count(), 0);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("History rewrite stopped: the program is ending")));
    }

    // A save still goes through; a delete no longer starts.
    const QByteArray now = f.content();
    const TestRecord late = makeRecord(QStringLiteral("Late"), QStringLiteral("2016-02-02"),
                                       QStringLiteral("2024-05-05 09:00"));
    // The stopped store still appends a save.
    QVERIFY(store.saveRecord(late));
    QCOMPARE(f.content(), now + late.toLine().toUtf8() + '\n');
    // A delete no longer starts, and the file keeps the saved line.
    QVERIFY(!store.deleteRecords({ 0 }));
    QCOMPARE(f.content(), now + late.toLine().toUtf8() + '\n');
}

void TestHistoryManager::stopDuringTheLookUpOfThePeopleEndsTheDeleteThere_data()
{
    QTest::addColumn<bool>("tableRows");
    QTest::newRow("people as records") << false;
    // As the history page hands them: rows of its table, each read as its person is looked up.
    QTest::newRow("people as rows of a table") << true;
}

// The program's end during the look-up of the many people of a delete: no person is looked up
// after it, no pass over the records follows, and the history stays as it was.
void TestHistoryManager::stopDuringTheLookUpOfThePeopleEndsTheDeleteThere()
{
    // Whether the people come as records or as rows of the table the history page shows.
    QFETCH(bool, tableRows);
    QList<TestRecord> history;
    for (int i = 0; i < 2000; ++i)
        history << makeRecord(QStringLiteral("Person %1").arg(i), QStringLiteral("2015-01-01"),
                              QStringLiteral("2024-01-01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
    Fixture f(history);
    const QByteArray before = f.content();
    HistoryManager &store = f.hm();
    // Taken before the stop, the rows a table would hand to the delete.
    const HistoryRows rows = store.uniqueUserRows();
    QCOMPARE(rows.size(), 2000);
    int lookedUp = 0;
    store.setStepHook([&](HistoryManager::Step step) {
        if (step == HistoryManager::Step::PersonLookedUp && ++lookedUp == 1)
            store.stop();
    });
    const auto unhook = qScopeGuard([&store] { store.setStepHook({}); });
    LogCapture log;
    QSignalSpy deleted(&store, &HistoryManager::recordsDeleted);
    QSignalSpy errors(&store, &HistoryManager::errorOccurred);

    QList<int> every;
    for (int row = 0; row < 2000; ++row)
        every << row;
    // Every row, or every record, so two thousand people would be looked up.
    const HistoryManager::MatchDeletion outcome
        = tableRows ? store.deleteRecordsOfUsers(rows, every) : store.deleteRecordsOfUsers(history);
    // Only one person was looked up after all.
    QCOMPARE(lookedUp, 1);
    QVERIFY(!outcome.ok);
    // No records matched, the file is unchanged, and the stop is logged as a warning, not raised
    // as an error.
    QCOMPARE(outcome.matched, 0);
    QCOMPARE(f.content(), before);
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("History rewrite stopped: the program is ending")));
}

// A delete's read of the file (the file changed behind the store) stops as the program ends: given
// a stop that is requested, the read gives up instead of reading the rest.
void TestHistoryManager::readAskedToStopGivesUp()
{
    QByteArray content;
    // Six thousand records, enough for the parallel read.
    for (int i = 0; i < 6000; ++i)
        content += makeRecord(QStringLiteral("Person %1").arg(i), QStringLiteral("2015-01-01"),
                              QStringLiteral("2024-01-01 10:00"))
                       .toLine()
                       .toUtf8()
            + '\n';
    // Read by several threads.
    QVERIFY(content.size() > 512 * 1024);
    std::atomic<bool> stop { false };
    // With the stop flag clear the whole file is read.
    QCOMPARE(HistoryIndex::read({ content }, nullptr, &stop).size(), 6000);
    stop = true;
    // With it set the read gives up and returns no records.
    QCOMPARE(HistoryIndex::read({ content }, nullptr, &stop).size(), 0);
}

void TestHistoryManager::rewriteFailures_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("error");
    // A directory, with something inside, takes the temporary file's name.
    QTest::newRow("temporary file cannot be opened") << "tmp-is-dir"
                                                     << "Failed to open temporary file for writing:"
                                                     << "Cannot open file: ";
    // The new file is turned into a directory once written, so the rename over the history fails.
    QTest::newRow("rename fails") << "tmp-becomes-dir"
                                  << "Failed to rename temp file:"
                                  << "Cannot open file: Rename failed";
    // Rewriting from an empty list would lose every record.
    QTest::newRow("history cannot be read") << "data-is-dir"
                                            << "Cannot delete: the history could not be read:"
                                            << "Cannot open file: Read failed";
    // The data directory is replaced by a plain file; no errorOccurred is expected, so its error
    // text is empty.
    QTest::newRow("directory cannot be made") << "dir-is-file"
                                              << "Failed to create directory:"
                                              << "";
}

void TestHistoryManager::rewriteFailures()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, log);
    QFETCH(QString, error);
    Fixture f(sampleHistory());
    // Counted before the obstacle, so the store holds the records in its cache.
    const int before = f.hm().recordCount(); // cached before the obstacle appears
    if (obstacle == QLatin1String("tmp-is-dir")) {
        // The "/x" inside makes the directory non-empty, so it cannot simply be removed.
        QVERIFY(QDir().mkpath(f.root.path(tempPath) + QStringLiteral("/x")));
    } else if (obstacle == QLatin1String("tmp-becomes-dir")) {
        // Once written, the new file turns into a folder, which cannot replace the history.
        f.hm().setStepHook([&](HistoryManager::Step step) {
            // Runs in the deleting thread once the new file is written: it removes the file and
            // puts a directory in its place.
            if (step == HistoryManager::Step::RewriteWritten && QFile::remove(f.root.path(tempPath)))
                QDir().mkpath(f.root.path(tempPath) + QStringLiteral("/x"));
        });
    } else if (obstacle == QLatin1String("data-is-dir")) {
        // The history path becomes a non-empty directory, so the read fails and the delete is
        // refused rather than rewriting from nothing.
        QVERIFY(QFile::remove(f.file()));
        QVERIFY(QDir().mkpath(f.file() + QStringLiteral("/keep")));
    } else {
        QVERIFY(QDir(f.root.path(QStringLiteral("/mnt/UDISK/CAMCFG"))).removeRecursively());
        QVERIFY(f.root.write(QStringLiteral("/mnt/UDISK/CAMCFG"), "not a directory"));
    }

    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture capture;
    QVERIFY(!f.hm().deleteRecords({ 0 }));
    QVERIFY2(capture.contains(QtCriticalMsg, log), qPrintable(capture.texts().join('\n')));
    QCOMPARE(deleted.count(), 0);
    // An empty error column means no errorOccurred signal.
    QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(errors.at(0).at(0).toString().startsWith(error), qPrintable(errors.at(0).at(0).toString()));
    // The hook captures the fixture; it is cleared before the checks below, which use the store
    // again.
    f.hm().setStepHook({});
    if (obstacle == QLatin1String("dir-is-file")) {
        // With the directory gone, so is the history file: a fresh count finds none.
        QCOMPARE(f.hm().recordCount(), 0); // the file is gone with its folder
    } else if (obstacle != QLatin1String("data-is-dir")) {
        // The cache and the file are left as they were.
        QCOMPARE(f.hm().recordCount(), before);
        QCOMPARE(f.content(), linesOf(sampleHistory()));
    } else {
        QVERIFY(QFileInfo(f.file() + QStringLiteral("/keep")).isDir());
        // The directory is untouched and no temporary file was made beside it.
        QVERIFY(!QFile::exists(f.root.path(tempPath)));
    }
}

void TestHistoryManager::rewriteWriteFailureKeepsOldFile()
{
    QList<TestRecord> history;
    // Four hundred records so the new file is large enough for half of the old size to cut it off.
    for (int i = 0; i < 400; ++i)
        history << makeRecord(QStringLiteral("P%1").arg(i), QStringLiteral("2015-01-01"),
                              QStringLiteral("2024-01-01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
    Fixture f(history);
    const QByteArray before = f.content();
    // Fills the cache before the limit, so the failure falls on the rewrite, not the read.
    f.hm().recordCount();
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture log;
    {
        // Half the old file's size: the temporary file's write fails part way.
        FileSizeLimit limit(before.size() / 2);
        QVERIFY(!f.hm().deleteRecords({ 0 }));
    }
    QCOMPARE(f.content(), before);
    // The partly written temporary file is removed and the history kept as it was.
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(errors.count(), 1);
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("Failed to write temporary file:")));
}

void TestHistoryManager::startRecoversInterruptedRewrite()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f;
    QFile::remove(f.file());
    // Only the temporary file exists and holds the complete history.
    QVERIFY(f.root.write(tempPath, linesOf(history)));
    LogCapture log;
    // First use of the store recovers it: the records are there and the history file now holds
    // them.
    QCOMPARE(f.hm().recordCount(), history.size());
    QCOMPARE(f.content(), linesOf(history));
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Recovered history from temporary file:")));
}

void TestHistoryManager::startDropsUnfinishedTemporaryFile()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    // A temporary file cut part way beside a whole history.
    QVERIFY(f.root.write(tempPath, "Ann,Male,2015-02-03|2024-01-10 09:00,+0.5"));
    // Making the store is enough: the unfinished file is removed and the history is left as it
    // was.
    f.hm();
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
    QCOMPARE(f.content(), linesOf(history));
}

void TestHistoryManager::clearAll()
{
    Fixture f(sampleHistory());
    QCOMPARE(f.hm().recordCount(), sampleHistory().size());
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    LogCapture log;
    QVERIFY(f.hm().clearAll());
    // The file is removed, not emptied.
    QVERIFY(!QFile::exists(f.file()));
    QCOMPARE(f.hm().recordCount(), 0);
    // With no file left, a second clear still succeeds and signals.
    QVERIFY(f.hm().clearAll()); // no file is fine too
    QCOMPARE(deleted.count(), 2);
    // The second clear's signal carries -1.
    QCOMPARE(deleted.at(1).at(0).toInt(), -1);
    QCOMPARE(log.count(QStringLiteral("Cleared all records")), 2);
}

void TestHistoryManager::clearAllFailure()
{
    Fixture f;
    QFile::remove(f.file());
    // A non-empty directory where the file should be cannot be removed.
    QVERIFY(QDir().mkpath(f.file() + QStringLiteral("/keep")));
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    QSignalSpy errors(&f.hm(), &HistoryManager::errorOccurred);
    LogCapture log;
    QVERIFY(!f.hm().clearAll());
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("Failed to remove file:")));
    QCOMPARE(errors.count(), 1);
    // The message is compared in full.
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Cannot remove file"));
    QCOMPARE(deleted.count(), 0);
}

void TestHistoryManager::deleteMatchingPeople()
{
    // Ten records; Ann born 2015 has three of them, another Ann two.
    QList<TestRecord> history = sampleHistory();
    history
        << makeRecord(QStringLiteral("Ann"), QStringLiteral("2017-12-30"), QStringLiteral("2023-05-05 10:00"))
        << makeRecord(QStringLiteral("Bob"), QStringLiteral("2016-07-21"), QStringLiteral("2022-01-01 10:00"))
        << makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2024-03-09 10:00"))
        << makeRecord(QStringLiteral("Eve"), QStringLiteral("2012-01-01"),
                      QStringLiteral("2021-01-01 10:00"));
    Fixture f(history);
    const TestRecord ann = makeRecord(QStringLiteral("Ann"), QStringLiteral("2015-02-03"), QString());
    QSignalSpy deleted(&f.hm(), &HistoryManager::recordsDeleted);
    const HistoryManager::MatchDeletion result
        = f.hm().deleteRecordsMatching([&](const TestRecord &r) { return r.isSameUser(ann); });
    QVERIFY(result.ok);
    // total counts every record looked at, matched those deleted.
    QCOMPARE(result.total, 10);
    QCOMPARE(result.matched, 3);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), 3);
    const QList<TestRecord> left = f.hm().allRecords();
    QCOMPARE(left.size(), 7);
    for (const TestRecord &r : left)
        QVERIFY(!r.isSameUser(ann));
    // The other Ann's two records remain.
    QCOMPARE(recordsOfUser(left, QStringLiteral("Ann"), QStringLiteral("2017-12-30")).size(), 2);
}

void TestHistoryManager::deleteMatchingNothing()
{
    Fixture f(sampleHistory());
    setModified(f.file(), QDateTime::currentDateTime().addSecs(-100));
    const QDateTime modified = QFileInfo(f.file()).lastModified();
    LogCapture log;
    const HistoryManager::MatchDeletion result
        = f.hm().deleteRecordsMatching([](const TestRecord &) { return false; });
    // Nothing matched: not ok, with the same warning as an empty list, and the file is not
    // rewritten.
    QVERIFY(!result.ok);
    QCOMPARE(result.matched, 0);
    QCOMPARE(result.total, sampleHistory().size());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("No indexes to delete")));
    QCOMPARE(QFileInfo(f.file()).lastModified(), modified);
}

void TestHistoryManager::changeDuringARewrite_data()
{
    // Whether the delete names people or positions.
    QTest::addColumn<QString>("deleteBy");
    QTest::addColumn<QString>("change");
    // The deleting store's whole-file reads after its first: none for its own save, one after
    // another writer's append.
    QTest::addColumn<int>("reads"); // of the whole file, after the first
    // The new record is the newest: had a position been taken from a list without it, every
    // position would be off by one.
    QTest::newRow("people, save by this store") << "people"
                                                << "save" << 0;
    QTest::newRow("positions, save by this store") << "positions"
                                                   << "save" << 0;
    QTest::newRow("people, append by another writer") << "people"
                                                      << "append" << 1;
    QTest::newRow("positions, append by another writer") << "positions"
                                                         << "append" << 1;
}

void TestHistoryManager::changeDuringARewrite()
{
    QFETCH(QString, deleteBy);
    QFETCH(QString, change);
    QFETCH(int, reads);
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    QCOMPARE(store.recordCount(), history.size());
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    // Bob is at position 1, so deleteRecords({ 1 }) and the delete of Bob name the same record.
    const TestRecord bob = history.at(1); // position 1, newest first
    QSignalSpy deleted(&store, &HistoryManager::recordsDeleted);
    LogCapture log;

    // Holds the delete once the new file, without Bob, is written and before it replaces the
    // history.
    StepGate gate(store, HistoryManager::Step::RewriteWritten);
    std::atomic<bool> ok { false };
    Worker deleter([&] {
        if (deleteBy == QLatin1String("people"))
            ok = store.deleteRecordsOfUsers({ bob }).ok;
        else
            ok = store.deleteRecords({ 1 });
    });
    QVERIFY(gate.waitUntilReached());

    // The new file is written from the history without Bob and is about to replace the old one.
    if (change == QLatin1String("save")) {
        // A save does not wait for the rewrite.
        Semaphore saved;
        Worker saver([&] {
            if (store.saveRecord(dan))
                saved.release();
        });
        QVERIFY(saved.tryAcquire(1, 30000));
        // The save finished while the rewrite is held, so a save does not wait for it.
        QVERIFY(deleter.isRunning());
    } else {
        // Another writer's append keeps the file's time, so only the size tells the rewrite the
        // file changed.
        QVERIFY(appendAsAnotherWriter(f.file(), dan, modifiedTime(f.file())));
    }
    gate.release();
    QVERIFY(deleter.wait());
    QVERIFY(ok);
    QCOMPARE(deleted.count(), 1);
    // One record deleted: Bob, not Dan, although Dan's save moved every position by one.
    QCOMPARE(deleted.at(0).at(0).toInt(), 1);

    const QStringList expected
        = { "Dan@2025-01-01 10:00", "Ann@2024-03-07 11:00", "Cleo Marsh@2024-02-28 12:00",
            "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00", "Ann@2023-11-30 16:20" };
    HistoryManager fresh(f.file());
    // Dan is in the file the rewrite left, and the store's own list agrees.
    QCOMPARE(namesAndTimes(fresh.allRecords()), expected);
    QCOMPARE(namesAndTimes(store.allRecords()), expected);
    // One more read, by the fresh store.
    QCOMPARE(log.count(QStringLiteral("records from file")), reads + 1); // the fresh store's
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
}

void TestHistoryManager::rewriteGivesUpOnAFileThatKeepsChanging()
{
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    // Another writer appends before every rename the rewrite is about to make.
    int appended = 0;
    // Before each rename it is about to make, another writer appends a new record, with a distinct
    // name and day.
    store.setStepHook([&](HistoryManager::Step step) {
        if (step == HistoryManager::Step::RewriteWritten) {
            ++appended;
            QVERIFY(appendAsAnotherWriter(f.file(),
                                          makeRecord(QStringLiteral("New %1").arg(appended),
                                                     QStringLiteral("2011-01-01"),
                                                     QStringLiteral("2025-01-0%1 10:00").arg(appended)),
                                          modifiedTime(f.file())));
        }
    });
    const auto removeHook = qScopeGuard([&] { store.setStepHook({}); });
    QSignalSpy deleted(&store, &HistoryManager::recordsDeleted);
    QSignalSpy errors(&store, &HistoryManager::errorOccurred);
    LogCapture log;
    // Bob's delete gives up after the file keeps changing.
    QVERIFY(!store.deleteRecordsOfUsers({ history.at(1) }).ok);
    // More than one append shows the rewrite tried again before giving up.
    QVERIFY(appended > 1);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(errors.count(), 1);
    // Giving up is reported as an error and logged as critical.
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("History file kept changing during rewrite:")));
    // Nothing is lost: every record and every append is still there, and no temporary file.
    HistoryManager fresh(f.file());
    // Bob and every appended record are still in the file.
    QCOMPARE(fresh.recordCount(), history.size() + appended);
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
}

void TestHistoryManager::appendByAnotherWriterDuringAStepOfTheStore_data()
{
    QTest::addColumn<QString>("during");
    QTest::newRow("a save's sync") << "save";
    QTest::newRow("a save's sync while a rewrite waits to replace the file") << "save in rewrite";
    QTest::newRow("the sync of the saves a rewrite takes in") << "sync in rewrite";
    // After the rename, while the directory is synced.
    QTest::newRow("the directory's sync after a rewrite's rename") << "after rename";
}

void TestHistoryManager::appendByAnotherWriterDuringAStepOfTheStore()
{
    // Another writer's record that lands while the store's own change of the file is under way is
    // neither taken for part of that change nor lost to the next rewrite.
    QFETCH(QString, during);
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    QCOMPARE(store.recordCount(), history.size());
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    const TestRecord eve
        = makeRecord(QStringLiteral("Eve"), QStringLiteral("2012-01-01"), QStringLiteral("2024-06-01 10:00"));
    const TestRecord bob = history.at(1);
    const TestRecord cleo = history.at(5);

    // Counts every time the step is reached, while Eve is appended only on the first.
    std::atomic<int> eveAppends { 0 };
    auto appendEve = [&] {
        if (eveAppends++ == 0)
            appendAsAnotherWriter(f.file(), eve, modifiedTime(f.file()));
    };
    // True for "save in rewrite" and "sync in rewrite": a delete is held with its new file written
    // while Dan is saved.
    const bool holdRewrite = during.endsWith(QLatin1String("in rewrite"));
    Semaphore reached;
    Semaphore go;
    std::atomic<bool> held { false };
    // The Appended step of a save lets Eve land right after Dan's line; only the first
    // RewriteWritten is held.
    store.setStepHook([&](HistoryManager::Step step) {
        if (step == HistoryManager::Step::Appended && during.startsWith(QLatin1String("save")))
            appendEve();
        if (step == HistoryManager::Step::RewriteWritten && holdRewrite && !held.exchange(true)) {
            reached.release();
            go.acquire();
        }
    });
    // Set for every case; fileStepAction stays empty except in the two cases that set it, so the
    // observer does nothing until then.
    platform::setFileStepObserver(onFileStep);
    std::unique_ptr<Worker> deleter;
    // Releases the held rewrite before the deleter is destroyed, so it can finish, then clears the
    // hooks that capture locals.
    const auto cleanUp = qScopeGuard([&] {
        go.release();
        deleter.reset();
        store.setStepHook({});
        platform::setFileStepObserver(nullptr);
        fileStepAction = nullptr;
    });

    std::atomic<bool> ok { false };
    if (holdRewrite) {
        deleter.reset(new Worker([&] { ok = store.deleteRecordsOfUsers({ bob }).ok; }));
        QVERIFY(reached.tryAcquire(1, 30000));
        // Dan is saved while the rewrite is held; in "save in rewrite" Eve lands during this
        // save's Appended step.
        QVERIFY(store.saveRecord(dan));
        if (during == QLatin1String("sync in rewrite")) {
            // Set after Dan's save, so only a SyncFile reached after this point appends Eve.
            fileStepAction = [&](platform::FileStep step) {
                if (step == platform::FileStep::SyncFile)
                    appendEve();
            };
        }
        go.release();
        QVERIFY(deleter->wait());
    } else {
        QVERIFY(store.saveRecord(dan));
        if (during == QLatin1String("after rename")) {
            // The directory sync comes after the rewrite's rename, so Eve lands in the file the
            // rewrite has just put in place.
            fileStepAction = [&](platform::FileStep step) {
                if (step == platform::FileStep::SyncDirectory)
                    appendEve();
            };
        }
        ok = store.deleteRecordsOfUsers({ bob }).ok;
    }
    QVERIFY(ok);
    // Shows the chosen step was reached and Eve was appended.
    QVERIFY(eveAppends > 0); // the step came
    // Dan and Eve kept, Bob gone, whichever step Eve landed at.
    const QStringList expected
        = { "Dan@2025-01-01 10:00",        "Eve@2024-06-01 10:00", "Ann@2024-03-07 11:00",
            "Cleo Marsh@2024-02-28 12:00", "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00",
            "Ann@2023-11-30 16:20" };
    QCOMPARE(namesAndTimes(store.allRecords()), expected);

    // The next rewrite keeps her too.
    QVERIFY(store.deleteRecordsOfUsers({ cleo }).ok);
    HistoryManager fresh(f.file());
    QCOMPARE(namesAndTimes(fresh.allRecords()),
             QStringList({ "Dan@2025-01-01 10:00", "Eve@2024-06-01 10:00", "Ann@2024-03-07 11:00",
                           "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00", "Ann@2023-11-30 16:20" }));
    QCOMPARE(namesAndTimes(store.allRecords()), namesAndTimes(fresh.allRecords()));
    QVERIFY(!QFile::exists(f.root.path(tempPath)));
}

void TestHistoryManager::signalsComeAfterTheLockIsReleased()
{
    Fixture f(sampleHistory());
    HistoryManager &store = f.hm();
    // A receiver that waits for another thread using the store must not dead-lock.
    std::unique_ptr<Worker> reader;
    Semaphore read;
    int seen = -1;
    bool readerGotIn = false;
    // Starts a reader on another Worker and waits for it for up to 30 s, from inside the slot.
    auto waitForReader = [&] {
        reader.reset(new Worker([&] {
            seen = store.recordCount();
            read.release();
        }));
        readerGotIn = read.tryAcquire(1, 30000);
    };
    // A direct connection runs the slot in the saving thread, while the save's call is still under
    // way.
    connect(&store, &HistoryManager::recordSaved, this, waitForReader, Qt::DirectConnection);
    QVERIFY(store.saveRecord(
        makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"))));
    QVERIFY(reader->wait(10000));
    QVERIFY(readerGotIn);
    // The reader got in during the signal and saw the saved record.
    QCOMPARE(seen, sampleHistory().size() + 1);

    // Disconnected so the next reader is started by the delete's signal alone.
    disconnect(&store, nullptr, this, nullptr);
    connect(&store, &HistoryManager::recordsDeleted, this, waitForReader, Qt::DirectConnection);
    QVERIFY(store.deleteRecords({ 0 }));
    QVERIFY(reader->wait(10000));
    QVERIFY(readerGotIn);
    // The reader saw the history after the delete.
    QCOMPARE(seen, sampleHistory().size());
}

void TestHistoryManager::savedLineThatGivesNoRecordSurvivesADelete_data()
{
    QTest::addColumn<bool>("duringRewrite");
    QTest::newRow("saved beside a filled cache") << false;
    QTest::newRow("saved while a rewrite runs, then another delete") << true;
}

void TestHistoryManager::savedLineThatGivesNoRecordSurvivesADelete()
{
    // A record that passes as valid but whose line reads back as none (a name of blanks): the file
    // holds its line, which the cache cannot take, and no delete made from the cache may drop it.
    QFETCH(bool, duringRewrite);
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    QCOMPARE(store.recordCount(), history.size()); // the cache is filled
    // A name of one space passes as valid but reads back as no record.
    const TestRecord blank
        = makeRecord(QStringLiteral(" "), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    const QByteArray blankLine = blank.toLine().toUtf8() + '\n';
    if (duringRewrite) {
        std::atomic<bool> ok { false };
        {
            // The gate is scoped so the hook is removed before the second delete.
            StepGate gate(store, HistoryManager::Step::RewriteWritten);
            Worker deleter([&] { ok = store.deleteRecordsOfUsers({ history.at(1) }).ok; });
            QVERIFY(gate.waitUntilReached());
            // Saved while the rewrite is held with its new file written.
            QVERIFY(store.saveRecord(blank));
            gate.release();
            QVERIFY(deleter.wait());
        }
        QVERIFY(ok);
        // The rewrite took the saved line in, although it gives no record.
        QVERIFY(f.content().contains(blankLine)); // the rewrite took it in
        QVERIFY(store.deleteRecordsOfUsers({ history.at(5) }).ok);
    } else {
        QVERIFY(store.saveRecord(blank));
        // The cache cannot take the line, so the count stays at six.
        QCOMPARE(store.recordCount(), history.size()); // it gives no record
        QVERIFY(store.deleteRecordsOfUsers({ history.at(1) }).ok);
    }
    QVERIFY2(f.content().contains(blankLine), f.content().constData());
    // Six lines less those deleted, plus the line of blanks: 6 in one case, 5 in the other.
    QCOMPARE(f.content().count('\n'), history.size() - (duringRewrite ? 2 : 1) + 1);
}

void TestHistoryManager::saveByAnotherStoreDuringARenameIsKept()
{
    // Two stores on one file (two processes do the same): one saves while the other's rewrite has
    // made its last check of the file and is about to rename its new file over it.
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager &store = f.hm();
    // A second store on the same file, as another process would have.
    HistoryManager other(f.file());
    const TestRecord dan
        = makeRecord(QStringLiteral("Dan"), QStringLiteral("2011-01-01"), QStringLiteral("2025-01-01 10:00"));
    std::unique_ptr<Worker> saver;
    std::atomic<bool> saved { false };
    std::atomic<bool> renameHeld { false };
    std::atomic<bool> waitedForTheLock { false };
    Semaphore waitingOrSaved;
    bool sawIt = false;
    // The observer is process-wide, so steps of both stores reach it; LockBusy comes from the
    // other store's save finding the lock taken.
    fileStepAction = [&](platform::FileStep step) {
        if (step == platform::FileStep::LockBusy) {
            waitedForTheLock = true;
            waitingOrSaved.release();
        }
        // On the first rename only, the other store saves from another thread while this rewrite
        // waits.
        if (step == platform::FileStep::Rename && !renameHeld.exchange(true)) {
            saver.reset(new Worker([&] {
                saved = other.saveRecord(dan);
                waitingOrSaved.release();
            }));
            // The other store's save either waits for this rewrite's lock or is done.
            sawIt = waitingOrSaved.tryAcquire(1, 30000);
        }
    };
    platform::setFileStepObserver(onFileStep);
    const auto cleanUp = qScopeGuard([&] {
        platform::setFileStepObserver(nullptr);
        saver.reset();
        fileStepAction = nullptr;
    });
    QVERIFY(store.deleteRecordsOfUsers({ history.at(1) }).ok);
    // The rename was reached, and the other save was seen waiting or done.
    QVERIFY(renameHeld);
    QVERIFY(sawIt);
    QVERIFY(saver->wait());
    QVERIFY(saved);

    const QStringList expected
        = { "Dan@2025-01-01 10:00", "Ann@2024-03-07 11:00", "Cleo Marsh@2024-02-28 12:00",
            "Ann@2024-02-01 08:45", "Ann@2024-01-10 09:00", "Ann@2023-11-30 16:20" };
    HistoryManager fresh(f.file());
    // Dan's record survives the rewrite, and all three stores agree.
    QCOMPARE(namesAndTimes(fresh.allRecords()), expected);
    QCOMPARE(namesAndTimes(store.allRecords()), expected);
    QCOMPARE(namesAndTimes(other.allRecords()), expected);
    // The save waited for the rewrite's lock.
    QVERIFY(waitedForTheLock);
}

void TestHistoryManager::twoStoresSavingBesideRewritesLoseNothing()
{
    // Two stores save records one after the other while a third deletes the records meant to go,
    // again and again: every record reported saved and not meant to go is in the file, once.
    const QList<TestRecord> history = sampleHistory();
    Fixture f(history);
    HistoryManager first(f.file());
    HistoryManager second(f.file());
    HistoryManager deleter(f.file());
    // Three hundred saves per writer; every fourth, i = 0, 4, 8 …, is meant to go.
    constexpr int perWriter = 300;
    auto recordOf = [](int writer, int i) {
        const bool doomed = i % 4 == 0;
        // Every record gets its own minute, so no two share a time.
        return makeRecord(doomed ? QStringLiteral("Doomed %1-%2").arg(writer).arg(i)
                                 : QStringLiteral("Kept %1-%2").arg(writer).arg(i),
                          QStringLiteral("2010-01-01"),
                          QDateTime(QDate(2025, 1, 1), QTime(0, 0))
                              .addSecs(60LL * (writer * perWriter + i))
                              .toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    };
    // Whether each save reported success, written by its writer only and read after both have
    // ended.
    QVector<bool> savedBy[2] = { QVector<bool>(perWriter), QVector<bool>(perWriter) };
    // Writers still running; the deleting loop goes on until this reaches zero.
    std::atomic<int> writing { 2 };
    std::atomic<int> rewrites { 0 };
    // Deleter passes that rewrote the file or found nothing to delete. On a busy machine two
    // writers can keep changing the file under every rewrite until they are done; so every few
    // saves each writer waits for such a pass to end before going on.
    std::atomic<int> settled { 0 };
    std::atomic<bool> gateTimedOut { false };
    constexpr int savesPerGate = 50;
    // Polls every millisecond for a pass that ends after this call; after 60 s it records a
    // timeout, checked on the test's thread, instead of failing inside the worker.
    auto waitForAPass = [&] {
        const int seen = settled;
        QDeadlineTimer bound(60000);
        while (settled == seen) {
            if (bound.hasExpired()) {
                gateTimedOut = true;
                return;
            }
            QThread::msleep(1);
        }
    };
    // Storage as slow to rename as a device's flash can be: a moment between a rewrite's last
    // check of the file and its rename, in which saves keep coming.
    fileStepAction = [](platform::FileStep step) {
        // Runs in whichever thread renames, for every store, since the observer is process-wide.
        if (step == platform::FileStep::Rename)
            QThread::usleep(2000);
    };
    platform::setFileStepObserver(onFileStep);
    const auto cleanUp = qScopeGuard([] {
        platform::setFileStepObserver(nullptr);
        fileStepAction = nullptr;
    });
    {
        Worker one([&] {
            for (int i = 0; i < perWriter; ++i) {
                // Every 50 saves after the first batch.
                if (i > 0 && i % savesPerGate == 0)
                    waitForAPass();
                savedBy[0][i] = first.saveRecord(recordOf(0, i));
            }
            --writing;
        });
        Worker two([&] {
            for (int i = 0; i < perWriter; ++i) {
                if (i > 0 && i % savesPerGate == 0)
                    waitForAPass();
                savedBy[1][i] = second.saveRecord(recordOf(1, i));
            }
            --writing;
        });
        Worker deleting([&] {
            // Passes go on until both writers are done; each pass deletes whatever doomed records
            // it finds.
            while (writing > 0) {
                const HistoryManager::MatchDeletion pass = deleter.deleteRecordsMatching(
                    [](const TestRecord &r) { return r.userName.startsWith(QLatin1String("Doomed")); });
                if (pass.ok)
                    ++rewrites;
                // A pass with nothing to delete ends settled too, so a writer's wait is not stuck
                // when the doomed records are already gone.
                if (pass.ok || pass.matched == 0)
                    ++settled;
            }
        });
        QVERIFY(one.wait(180000));
        QVERIFY(two.wait(180000));
        QVERIFY(deleting.wait());
    }
    QVERIFY(!gateTimedOut);
    // At least one pass rewrote the file.
    QVERIFY(rewrites > 0);

    QHash<QString, int> found;
    // Names counted in the file as a new store reads it.
    for (const TestRecord &r : HistoryManager(f.file()).allRecords())
        ++found[r.userName];
    QStringList lost;
    int saved = 0;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < perWriter; ++i) {
            const TestRecord r = recordOf(writer, i);
            // A doomed record may stay if it was saved after the last pass, so it is not checked.
            if (!savedBy[writer][i] || r.userName.startsWith(QLatin1String("Doomed")))
                continue;
            ++saved;
            // A kept, saved record must be there exactly once: neither lost nor doubled.
            if (found.value(r.userName) != 1)
                lost << QStringLiteral("%1 (%2 times)").arg(r.userName).arg(found.value(r.userName));
        }
    }
    QVERIFY2(lost.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 saved records, %3 rewrites: %4")
                            .arg(lost.size())
                            .arg(saved)
                            .arg(int(rewrites))
                            .arg(lost.join(QStringLiteral(", ")))));
    // More than 300 of the 450 kept saves succeeded.
    QVERIFY(saved > perWriter); // a save may fail only for a reason it reports
    // Names of the initial records repeat, so presence is checked, not a count.
    for (const TestRecord &r : history)
        QCOMPARE(found.value(r.userName) > 0, true);
}

void TestHistoryManager::oneStoreSharedAsTheProgramSharesItLosesNothing()
{
    // One store, as the program shares it: the window's thread saves screening after screening,
    // the history page's delete thread deletes chosen people one delete after another, and the
    // pool's tasks load and search the list, read a person's records and gather the records of
    // checked people for a batch mail. The threads run free: nothing of the test orders what they
    // do, so that only the store's own locks keep each operation whole.
    constexpr int keptPeople = 24;
    constexpr int doomedPeople = 24;
    constexpr int recordsEach = 4;
    constexpr int saves = 360;
    // Reads go on while the saves do, up to this many each.
    constexpr int readsEach = 20000;
    constexpr int fillerRecords = 4000;
    // Each record gets the next minute, so every key is distinct.
    auto timeOf = [](int minute) {
        return QDateTime(QDate(2024, 1, 1), QTime(0, 0))
            .addSecs(60LL * minute)
            .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    };
    auto keptPerson = [](int k) {
        // Birth days 01 to 24, so each person has a distinct one.
        return makeRecord(QStringLiteral("Kept %1").arg(k),
                          QStringLiteral("2012-05-%1").arg(k % 28 + 1, 2, 10, QLatin1Char('0')), QString());
    };
    auto doomedPerson = [](int d) {
        return makeRecord(QStringLiteral("Doomed %1").arg(d),
                          QStringLiteral("2014-09-%1").arg(d % 28 + 1, 2, 10, QLatin1Char('0')), QString());
    };
    auto screening = [](const TestRecord &person, const QString &time) {
        return makeRecord(person.userName, person.birthDate, time, QStringLiteral("Refer"));
    };
    // Name, birth date and time, one key per record.
    auto keyOf = [](const TestRecord &r) {
        return r.userName + QLatin1Char('|') + r.birthDate + QLatin1Char('|') + r.testTime;
    };

    // Every record that may be read, by its key, as its line.
    QHash<QString, QString> known;
    QList<TestRecord> initial;
    int minute = 0;
    for (int i = 0; i < recordsEach; ++i) {
        for (int k = 0; k < keptPeople; ++k)
            initial.append(screening(keptPerson(k), timeOf(minute++)));
        for (int d = 0; d < doomedPeople; ++d)
            initial.append(screening(doomedPerson(d), timeOf(minute++)));
    }
    // Earlier screenings of one more person, never deleted: a history of some size, whose copy
    // takes a moment as a look-up adds the lines saved since to it.
    for (int i = 0; i < fillerRecords; ++i)
        initial.append(
            screening(makeRecord(QStringLiteral("Kept earlier"), QStringLiteral("2010-01-01"), QString()),
                      timeOf(minute++)));
    QList<TestRecord> toSave;
    for (int s = 0; s < saves; ++s)
        toSave.append(screening(keptPerson((s * 7) % keptPeople), timeOf(minute++)));
    // Records still to be saved are known too, since readers may see them at any moment.
    for (const TestRecord &r : qAsConst(initial) + toSave)
        known.insert(keyOf(r), r.toLine());
    QList<TestRecord> everyone;
    for (int k = 0; k < keptPeople; ++k)
        everyone.append(keptPerson(k));
    for (int d = 0; d < doomedPeople; ++d)
        everyone.append(doomedPerson(d));

    Fixture f(initial);
    HistoryManager &store = f.hm();
    // The history read already, as in a program whose history page has shown its list.
    QCOMPARE(store.recordCount(), initial.size());
    // A look-up that adds the lines saved meanwhile to its copy of a large history takes a while on
    // the device; here it takes from none to a couple of milliseconds, a save's time.
    store.setStepHook([](HistoryManager::Step step) {
        // Each thread counts its own calls, so the hook shares no variable; the sleep cycles 0,
        // 500, 1000, 1500 and 2000 µs.
        thread_local unsigned int calls = 0;
        if (step == HistoryManager::Step::SavedLinesAdded)
            QThread::usleep(500 * (calls++ % 5));
    });

    // What a read found wrong, and a thread's progress, written by that thread alone.
    struct Reader
    {
        // Faults are gathered per thread and checked only after every worker has ended.
        QStringList faults;
        // The records of each kept person seen last: saves only add to them.
        QHash<QString, QSet<QString>> seen;
    };
    // Every record read must be one known with exactly that line, and none may appear twice in one
    // result.
    auto checkWhole = [&](Reader &reader, const QList<TestRecord> &records, const QString &what) {
        QSet<QString> keys;
        for (const TestRecord &r : records) {
            const QString key = keyOf(r);
            if (!known.contains(key) || known.value(key) != r.toLine())
                reader.faults << QStringLiteral("%1 read a record never saved: %2").arg(what, r.toLine());
            else if (keys.contains(key))
                reader.faults << QStringLiteral("%1 read a record twice: %2").arg(what, key);
            keys.insert(key);
        }
    };
    // A kept person's records as read: none of those read before is missing.
    auto checkGrows = [&](Reader &reader, const TestRecord &person, const QList<TestRecord> &records,
                          const QString &what) {
        QSet<QString> now;
        for (const TestRecord &r : records)
            now.insert(keyOf(r));
        QSet<QString> &before = reader.seen[person.userName];
        for (const QString &key : qAsConst(before)) {
            if (!now.contains(key))
                reader.faults << QStringLiteral("%1 no longer finds %2").arg(what, key);
        }
        before = now;
    };
    // A list of people holds each person once, and each row is a known record.
    auto checkPeopleOnce = [&](Reader &reader, const QList<TestRecord> &rows, const QString &what) {
        QSet<QString> people;
        for (const TestRecord &r : rows) {
            const QString person = r.userName + QLatin1Char('|') + r.birthDate;
            if (people.contains(person))
                reader.faults << QStringLiteral("%1 listed %2 twice").arg(what, person);
            people.insert(person);
            if (!known.contains(keyOf(r)))
                reader.faults << QStringLiteral("%1 listed a record never saved: %2").arg(what, r.toLine());
        }
    };

    // Read with relaxed order: it gives the sanitizer no order between the threads.
    std::atomic<bool> savingDone { false };
    // One flag per save, each written by the window thread alone.
    QVector<bool> saved(saves, false);
    // Filled by the deleting thread, one per doomed person, and checked at the end.
    QVector<HistoryManager::MatchDeletion> deletions(doomedPeople);
    Reader lister, searcher, personReader, gatherer, deleterReads;
    {
        Worker window([&] {
            // A moment between screenings, so that the save does not take the file's lock again at
            // once (the lock is not fair to the threads waiting for it).
            for (int s = 0; s < saves; ++s) {
                saved[s] = store.saveRecord(toSave.at(s));
                // Three hundred microseconds between saves, as the window's own comment says.
                QThread::usleep(300);
            }
            savingDone.store(true, std::memory_order_relaxed);
        });
        Worker deleting([&] {
            for (int d = 0; d < doomedPeople; ++d) {
                // As the page does: the list as loaded, the rows of the people checked on it.
                const HistoryRows rows = store.uniqueUserRows();
                checkPeopleOnce(deleterReads, rows.toList(), QStringLiteral("The delete's list"));
                // The row of the person on that list; a negative row means they are not listed.
                const int row = rows.rowOfPerson(doomedPerson(d).userName, doomedPerson(d).birthDate);
                if (row < 0) {
                    deleterReads.faults
                        << QStringLiteral("%1 is missing before its delete").arg(doomedPerson(d).userName);
                    continue;
                }
                // Deletes by the rows and the one row chosen, as the history page would.
                deletions[d] = store.deleteRecordsOfUsers(rows, { row });
            }
        });
        Worker listing([&] {
            // Reading stops once saving is done or after readsEach rounds, whichever comes first.
            for (int i = 0; i < readsEach && !savingDone.load(std::memory_order_relaxed); ++i)
                checkPeopleOnce(lister, store.uniqueUserRows().toList(), QStringLiteral("The list"));
        });
        Worker searching([&] {
            for (int i = 0; i < readsEach && !savingDone.load(std::memory_order_relaxed); ++i) {
                // Alternates a keyword for some kept people with one for the doomed people, who
                // vanish as deletes go on.
                const QString keyword = i % 2 ? QStringLiteral("Kept 1") : QStringLiteral("Doomed");
                checkPeopleOnce(searcher, store.searchUniqueUserRows(keyword).toList(),
                                QStringLiteral("A search"));
                checkWhole(searcher, store.searchRecords(keyword), QStringLiteral("A search of records"));
            }
        });
        Worker reading([&] {
            for (int i = 0; i < readsEach && !savingDone.load(std::memory_order_relaxed); ++i) {
                const TestRecord person = keptPerson(i % keptPeople);
                const QList<TestRecord> records = store.recordsForUser(person.userName, person.birthDate);
                checkWhole(personReader, records, QStringLiteral("A person's records"));
                for (const TestRecord &r : records) {
                    if (r.userName != person.userName || r.birthDate != person.birthDate)
                        personReader.faults << QStringLiteral("A person's records held %1").arg(keyOf(r));
                }
                checkGrows(personReader, person, records, QStringLiteral("A person's records"));
            }
        });
        Worker gathering([&] {
            for (int i = 0; i < readsEach && !savingDone.load(std::memory_order_relaxed); ++i) {
                // Doomed people already deleted come back as missing; the kept ones must keep
                // every record seen before.
                const HistoryManager::PeopleRecords gathered = store.recordsOfPeople(everyone);
                checkWhole(gatherer, gathered.records, QStringLiteral("A batch's records"));
                QHash<QString, QList<TestRecord>> byPerson;
                for (const TestRecord &r : gathered.records)
                    byPerson[r.userName].append(r);
                for (int k = 0; k < keptPeople; ++k)
                    checkGrows(gatherer, keptPerson(k), byPerson.value(keptPerson(k).userName),
                               QStringLiteral("A batch's records"));
            }
        });
        // Each worker gets up to 240 s.
        for (Worker *w : { &window, &deleting, &listing, &searching, &reading, &gathering })
            QVERIFY(w->wait(240000));
    }

    for (const Reader *reader : { &lister, &searcher, &personReader, &gatherer, &deleterReads })
        QVERIFY2(reader->faults.isEmpty(), qPrintable(reader->faults.mid(0, 10).join(QLatin1Char('\n'))));
    // Every save reported success.
    QCOMPARE(saved.count(false), 0);
    for (int d = 0; d < doomedPeople; ++d) {
        QVERIFY2(deletions.at(d).ok, qPrintable(doomedPerson(d).userName));
        // Each doomed person's four records, and no more, were deleted.
        QCOMPARE(deletions.at(d).matched, recordsEach);
    }

    // The file, read by a fresh store and by the shared one, holds every kept record once and no
    // record of the people deleted; every line of it is a whole record.
    QStringList expected;
    for (const TestRecord &r : qAsConst(initial) + toSave) {
        // Every kept person's records, the earlier person's 4000 included.
        if (r.userName.startsWith(QLatin1String("Kept")))
            expected << keyOf(r);
    }
    std::sort(expected.begin(), expected.end());
    auto keysOf = [&](const QList<TestRecord> &records) {
        QStringList keys;
        for (const TestRecord &r : records)
            keys << keyOf(r);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    QCOMPARE(keysOf(HistoryManager(f.file()).allRecords()), expected);
    QCOMPARE(keysOf(store.allRecords()), expected);
    // Every non-empty line parses as a valid record: no line was cut or mixed with another.
    for (const QByteArray &line : f.content().split('\n')) {
        if (!line.isEmpty())
            QVERIFY2(TestRecord::fromLine(QString::fromUtf8(line)).isValid(), line.constData());
    }
    // A new store finds none of the doomed people.
    HistoryManager fresh(f.file());
    for (int d = 0; d < doomedPeople; ++d)
        QVERIFY(fresh.recordsForUser(doomedPerson(d).userName, doomedPerson(d).birthDate).isEmpty());
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestHistoryManager)
#include "tst_historymanager.moc"
