// Races that ThreadSanitizer must report under the options and suppressions of the tests run under
// it: a test function, and a slot that the event loop runs, each writing what a thread of its own
// writes too. Qt's code lies beneath both (the test function is invoked through Qt's meta-object,
// the slot through the event loop), so a suppression that reached into any frame of Qt's would
// hide them, and with them any race of our own code between the window's thread and a worker.
// A third reads, through Qt, a buffer that a thread of its own writes: Qt copies it with a C
// library call, which options leaving out such calls (ignore_noninstrumented_modules, as the
// program's run under X in tst_startup has) would hide.
// Each function runs as a test of its own, which passes only on the sanitizer's report of it.

#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

int shared = 0;

// Writes shared on a thread of its own and then here, after that thread's write but unordered with
// it (a relaxed flag orders nothing), so that the write reported is always this thread's. Returns
// what shared holds once the worker has been joined.
int raceWithAWorker()
{
    std::atomic<bool> written { false };
    std::thread worker([&] {
        shared = 1;
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed))
        std::this_thread::yield();
    shared = 2;
    worker.join();
    return shared;
}

char buffer[64];

// Fills buffer on a thread of its own and copies it into a QByteArray here, after that thread's
// writes but unordered with them, as the window's thread would take a worker's bytes. Returns how
// many bytes of the copy the worker wrote.
int copyWhileAWorkerWrites()
{
    std::atomic<bool> written { false };
    std::thread worker([&] {
        for (char &byte : buffer)
            byte = 'x';
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed))
        std::this_thread::yield();
    const QByteArray copy(buffer, sizeof buffer);
    worker.join();
    return copy.count('x');
}

} // namespace

class Racer : public QObject
{
    Q_OBJECT
public:
    bool done = false;
public Q_SLOTS:
    void race() { done = raceWithAWorker() == 2; }
};

class TestTsanCanary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void raceInATestFunction() { QCOMPARE(raceWithAWorker(), 2); }
    void raceInASlot()
    {
        Racer racer;
        QTimer::singleShot(0, &racer, &Racer::race);
        QTRY_VERIFY(racer.done);
    }
    void raceInAQtCopy() { QCOMPARE(copyWhileAWorkerWrites(), 64); }
};

QTEST_GUILESS_MAIN(TestTsanCanary)
#include "tst_tsancanary.moc"
