/*
 * Checks what takeFutureResult reports for a QFuture from QtConcurrent::run. A finished task gives
 * ok with its value. An exception leaving the task gives threw, with the text kept only for a
 * QException. A task cancelled before it started gives neither ok nor threw, and no error text.
 */
#include "futureresult.h"

#include <QException>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>
#include <stdexcept>

namespace {

// raise and clone let QtConcurrent carry this exception to the waiting thread as its own type, so
// what() still gives its text there.
class NamedFailure : public QException
{
public:
    void raise() const override { throw *this; }
    NamedFailure *clone() const override { return new NamedFailure(*this); }
    const char *what() const noexcept override { return "store unreadable"; }
};

} // namespace

class TestFutureResult : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueOfAFinishedTask();
    void exceptionLeavingTheTask_data();
    void exceptionLeavingTheTask();
    void taskCancelledBeforeItStarted();
};

void TestFutureResult::valueOfAFinishedTask()
{
    const auto outcome = takeFutureResult(QtConcurrent::run([] { return qMakePair(true, 3); }));
    QVERIFY(outcome.ok);
    QVERIFY(!outcome.threw);
    QCOMPARE(outcome.value, qMakePair(true, 3));
}

void TestFutureResult::exceptionLeavingTheTask_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    // A QException keeps its text; anything else reaches the GUI thread as QUnhandledException,
    // whose text says nothing, so none is shown.
    QTest::newRow("QException with a text") << 0 << "store unreadable";
    QTest::newRow("standard exception") << 1 << "";
    QTest::newRow("not an exception class") << 2 << "";
}

void TestFutureResult::exceptionLeavingTheTask()
{
    QFETCH(int, kind);
    QFETCH(QString, error);

    // kind 0 throws a QException, 1 a standard exception, 2 a plain int; every row throws, so no
    // value is returned.
    QFuture<QPair<bool, int>> future = QtConcurrent::run([kind]() -> QPair<bool, int> {
        if (kind == 0)
            throw NamedFailure();
        if (kind == 1)
            throw std::runtime_error("disk full");
        throw 42;
    });
    const auto outcome = takeFutureResult(future);
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.threw);
    QCOMPARE(outcome.error, error);
}

void TestFutureResult::taskCancelledBeforeItStarted()
{
    // One pool thread, held busy, so the second task is still queued when it is cancelled.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    // This task holds the single pool thread until release() runs, so the task after it waits in
    // the queue.
    QtConcurrent::run(&pool, [&release] { release.acquire(); });
    QFuture<int> queued = QtConcurrent::run(&pool, [] { return 7; });
    queued.cancel();
    release.release();
    // The cancelled task never runs; the wait only lets the first task finish, for at most 60000
    // ms.
    QVERIFY(pool.waitForDone(60000));

    const auto outcome = takeFutureResult(queued);
    QVERIFY(!outcome.ok);
    QVERIFY(!outcome.threw);
    QVERIFY(outcome.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestFutureResult)
#include "tst_futureresult.moc"
