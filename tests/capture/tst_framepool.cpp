// The frame pool between the capture thread, the display thread and the display's release
// callback, on the host kit's memory.
#include "framepool.h"
#include "hostmediakit.h"
#include "stderrcapture.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

// Each test builds its own FramePool on the host kit, so the block and call counts it compares
// come from that test alone.
class TestFramePool : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each one starts from the host kit's reset state; the
    // allocated block counts compared below depend on that.
    void init()
    {
        hostkit::reset();
        hostkit::setPaced(false);
    }
    void cleanupTestCase() { hostkit::reset(); }

    // The expected sizes match a stride of the width rounded up to a multiple of 16 and a Y size
    // of stride × height rounded up to 16. For example, 100×50 gives 112 × 64 = 7168 and 1728×656
    // gives 1728 × 656 = 1133568. The UV plane is half of Y, or in planar YU12 the U and V planes
    // are a quarter each.
    void planeSizes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("ySize");
        QTest::addColumn<int>("uvSize");
        QTest::addColumn<int>("vSize");
        QTest::newRow("landscape NV21") << 32 << 1728 << 656 << 1728 << 1133568 << 566784 << 0;
        QTest::newRow("portrait NV21") << 32 << 656 << 1728 << 656 << 1133568 << 566784 << 0;
        QTest::newRow("unaligned NV12") << 23 << 100 << 50 << 112 << 7168 << 3584 << 0;
        QTest::newRow("planar YU12") << 20 << 100 << 50 << 112 << 7168 << 1792 << 1792;
    }

    void planeSizes()
    {
        QFETCH(int, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stride);
        QFETCH(int, ySize);
        QFETCH(int, uvSize);
        QFETCH(int, vSize);
        StderrCapture err;
        FramePool pool;
        QCOMPARE(pool.init(6, format, width, height), 0);
        QCOMPARE(pool.size(), size_t(6));
        // The pool takes one block per plane per frame: six frames × two planes = 12, or × three
        // planes = 18 when a V plane exists.
        QCOMPARE(hostkit::allocatedBlockCount(), vSize ? 18 : 12);
        for (size_t i = 0; i < 6; ++i) {
            const PoolFrame *f = pool.frameAt(i);
            QCOMPARE(f->frame.frameId, uint32_t(i));
            QCOMPARE(int(f->frame.width), width);
            QCOMPARE(int(f->frame.height), height);
            QCOMPARE(int(f->frame.field), 4);
            QCOMPARE(f->frame.pixelFormat, format);
            QCOMPARE(int(f->frame.stride[0]), stride);
            // The visible area keeps the requested width and height, so the padding from alignment
            // stays outside it.
            QCOMPARE(int(f->frame.offsetBottom), height);
            QCOMPARE(int(f->frame.offsetRight), width);
            QCOMPARE(int(f->ySize), ySize);
            QCOMPARE(int(f->uvSize), uvSize);
            QCOMPARE(int(f->vSize), vSize);
            // A third physical address is set only for formats with a separate V plane.
            QCOMPARE(f->frame.physAddr[2] != 0, vSize != 0);
            QVERIFY(hostkit::resolvePhysical(f->frame.physAddr[0], uint32_t(ySize)));
        }
        // The pool logs each frame's planes at init; frame[5] is the last of the six.
        QVERIFY(err.contains(QStringLiteral("[FramePool] frame[5] Y phy=0x")));
        QVERIFY(err.contains(QStringLiteral("size=%1").arg(uvSize)));
        // After destroy every block is freed and the pool counts as uninitialised again.
        pool.destroy();
        QCOMPARE(hostkit::allocatedBlockCount(), 0);
        QVERIFY(!pool.isInitialised());
    }

    // A pool of zero frames still initialises, and a zero timeout makes acquireIdle return null at
    // once instead of blocking.
    void emptyPoolIsFine()
    {
        FramePool pool;
        QCOMPARE(pool.init(0, 32, 64, 64), 0);
        QVERIFY(pool.isInitialised());
        QVERIFY(!pool.acquireIdle(0));
    }

    // Allocations run Y then UV for each frame, so index 7 is the UV block of the fourth frame and
    // 11 is the UV block of the sixth.
    void failedAllocationFreesEverything_data()
    {
        QTest::addColumn<int>("failingAllocation");
        QTest::newRow("first Y") << 0;
        QTest::newRow("first UV") << 1;
        QTest::newRow("fourth frame UV") << 7;
        QTest::newRow("last UV") << 11;
    }

    void failedAllocationFreesEverything()
    {
        QFETCH(int, failingAllocation);
        // The failure is injected into the allocation call with that index, counted from 0.
        hostkit::injectFailure("AW_MPI_SYS_MmzAlloc_Cached", mppErrorCode(MppModuleSys, MppErrNoMemory),
                               failingAllocation);
        FramePool pool;
        // A failed init frees the blocks it already took, so nothing is left allocated and the
        // size is 0.
        QCOMPARE(pool.init(6, 32, 1728, 656), -1);
        QVERIFY(!pool.isInitialised());
        QCOMPARE(pool.size(), size_t(0));
        QCOMPARE(hostkit::allocatedBlockCount(), 0);
        // A second attempt works once memory is there again.
        QCOMPARE(pool.init(6, 32, 1728, 656), 0);
        QCOMPARE(hostkit::allocatedBlockCount(), 12);
    }

    // Walks one frame through Idle → Filling → Ready → Displaying → Idle, and checks how the pool
    // treats records it does not know.
    void statesAndCopiesOfTheRecord()
    {
        StderrCapture err;
        FramePool pool;
        QCOMPARE(pool.init(3, 32, 64, 32), 0);
        // Idle frames are handed out in index order here: a is frame 0 and b is frame 1.
        PoolFrame *a = pool.acquireIdle(0);
        PoolFrame *b = pool.acquireIdle(0);
        QVERIFY(a && b && a != b);
        QCOMPARE(a->frame.frameId, 0u);
        QCOMPARE(pool.stateOf(0), PoolFrameState::Filling);
        QCOMPARE(pool.busyCount(), 2);
        // Nothing is Ready yet, so a zero timeout returns null.
        QVERIFY(!pool.acquireReady(0));
        pool.markReady(&b->frame);
        QCOMPARE(pool.stateOf(1), PoolFrameState::Ready);
        QCOMPARE(pool.acquireReady(0), b);
        QCOMPARE(pool.stateOf(1), PoolFrameState::Displaying);

        // The display hands back its own copy of the record.
        VIDEO_FRAME_INFO_S copy = b->frame;
        // Release finds the frame from the record's contents, not from its address, so a copy made
        // by the display returns frame 1.
        pool.release(&copy);
        QCOMPARE(pool.stateOf(1), PoolFrameState::Idle);

        // A record the pool does not know changes nothing.
        VIDEO_FRAME_INFO_S stranger = a->frame;
        stranger.physAddr[0] = 0x1234;
        pool.release(&stranger);
        QVERIFY(err.contains(QStringLiteral("[FramePool] Release miss for id=0 phy=0x00001234")));
        pool.release(nullptr);
        QVERIFY(err.contains(QStringLiteral("[FramePool] Release miss for id=0 phy=0x00000000")));
        // markReady ignores an unknown record, so frame 0 stays Filling.
        pool.markReady(&stranger);
        QCOMPARE(pool.stateOf(0), PoolFrameState::Filling);

        // The Filling frame is logged as state 1 and returned to Idle with the others.
        pool.forceReleaseAll();
        QVERIFY(err.contains(QStringLiteral("[FramePool] Force releasing frame id=0 from state 1")));
        QCOMPARE(pool.busyCount(), 0);
        QVERIFY(pool.waitAllIdle(0));

        PoolFrame *c = pool.acquireIdle(0);
        pool.markReady(&c->frame);
        // recycleReady returns a Ready frame that was never displayed straight to Idle.
        pool.recycleReady();
        QCOMPARE(pool.busyCount(), 0);
    }

    void fillBlackAndFlush()
    {
        FramePool pool;
        QCOMPARE(pool.init(1, 32, 64, 32), 0);
        PoolFrame *f = pool.acquireIdle(0);
        // The plane is filled with 77 first, so the zeros checked below can only come from
        // fillBlack.
        std::memset(f->frame.virAddr[0], 77, f->ySize);
        const int flushesBefore = hostkit::callCount("AW_MPI_SYS_MmzFlushCache");
        // fillBlack sets Y to 0 and UV to 128 and flushes the cache twice. Checking the first and
        // last byte of each plane (64×32 Y, 64×16 UV) covers both ends.
        pool.fillBlack(f);
        QCOMPARE(hostkit::callCount("AW_MPI_SYS_MmzFlushCache") - flushesBefore, 2);
        const auto *y = static_cast<const uint8_t *>(f->frame.virAddr[0]);
        const auto *uv = static_cast<const uint8_t *>(f->frame.virAddr[1]);
        QCOMPARE(int(y[0]), 0);
        QCOMPARE(int(y[64 * 32 - 1]), 0);
        QCOMPARE(int(uv[0]), 128);
        QCOMPARE(int(uv[64 * 16 - 1]), 128);
    }

    void acquireTimesOutWhenAllFramesAreOut()
    {
        FramePool pool;
        QCOMPARE(pool.init(2, 32, 64, 32), 0);
        QVERIFY(pool.acquireIdle(0));
        QVERIFY(pool.acquireIdle(0));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!pool.acquireIdle(200));
        // The bound is 199 rather than 200 to allow for the timer's millisecond rounding.
        QVERIFY(timer.elapsed() >= 199);
        // Two frames are still Filling, so the 50 ms wait for all idle fails.
        QVERIFY(!pool.waitAllIdle(50));
    }

    void interruptWakesWaitersAndRefusesUntilCleared()
    {
        FramePool pool;
        QCOMPARE(pool.init(2, 32, 64, 32), 0);
        std::atomic<int> woken { 0 };
        std::thread waiter([&] {
            // With 60 s of timeout, a null here within the test's wait can only come from the
            // interrupt.
            if (!pool.acquireReady(60000))
                ++woken;
        });
        // The waiter is blocked (nothing is ready); the interrupt ends its 60 s wait.
        QTest::qWait(50);
        pool.interruptAll();
        QTRY_COMPARE_WITH_TIMEOUT(woken.load(), 1, 20000);
        waiter.join();

        // Frames are available, but both sides are refused until the interrupt is cleared.
        QVERIFY(!pool.acquireIdle(0));
        PoolFrame *f = nullptr;
        pool.clearInterrupt();
        QVERIFY((f = pool.acquireIdle(0)));
        pool.markReady(&f->frame);
        // Even a Ready frame is withheld while the interrupt is set.
        pool.interruptAll();
        QVERIFY(!pool.acquireReady(0));
        pool.clearInterrupt();
        QCOMPARE(pool.acquireReady(0), f);
    }

    // The three parties of the preview: capture fills, display queues, the render side releases a
    // copy of the record. Every frame goes through every state in order, none is lost.
    void threeThreadsPassEveryFrameOnce()
    {
        FramePool pool;
        QCOMPARE(pool.init(6, 32, 64, 32), 0);
        // Only six frames carry 2000 sequence numbers, so every frame must come back through
        // release many times.
        constexpr int total = 2000;
        std::atomic<bool> failed { false };
        std::mutex queueMutex;
        std::condition_variable queueCv;
        std::deque<VIDEO_FRAME_INFO_S> onScreen;
        std::set<uint32_t> seen;
        std::atomic<int> shown { 0 };

        std::thread capture([&] {
            for (uint32_t seq = 0; seq < total;) {
                // On a timeout the capture thread retries without advancing seq, so no number is
                // skipped.
                PoolFrame *f = pool.acquireIdle(200);
                if (!f)
                    continue;
                // The sequence number goes into the first bytes of the Y plane. The display reads
                // it back, and a repeated number marks a frame passed twice.
                std::memcpy(f->frame.virAddr[0], &seq, sizeof seq);
                pool.markReady(&f->frame);
                ++seq;
            }
        });
        std::thread display([&] {
            while (shown.load() < total) {
                PoolFrame *f = pool.acquireReady(200);
                if (!f)
                    continue;
                uint32_t seq = 0;
                std::memcpy(&seq, f->frame.virAddr[0], sizeof seq);
                // Only this thread writes seen; the main thread reads it after the joins.
                if (!seen.insert(seq).second)
                    failed = true;
                ++shown;
                std::lock_guard<std::mutex> lock(queueMutex);
                // The queue holds copies of the record, so render releases a copy, as the real
                // display does.
                onScreen.push_back(f->frame);
                queueCv.notify_one();
            }
        });
        std::thread render([&] {
            for (int released = 0; released < total; ++released) {
                std::unique_lock<std::mutex> lock(queueMutex);
                // The 30 s bound makes a lost frame a failure instead of a hang.
                if (!queueCv.wait_for(lock, std::chrono::seconds(30), [&] { return !onScreen.empty(); })) {
                    failed = true;
                    return;
                }
                VIDEO_FRAME_INFO_S copy = onScreen.front();
                onScreen.pop_front();
                lock.unlock();
                // The release happens after unlocking, so the display thread can queue while the
                // pool's release runs.
                pool.release(&copy);
            }
        });
        capture.join();
        display.join();
        render.join();
        QVERIFY(!failed.load());
        // 2000 distinct numbers whose largest is 1999 means each of 0..1999 was shown exactly
        // once.
        QCOMPARE(int(seen.size()), total);
        QCOMPARE(*seen.rbegin(), uint32_t(total - 1));
        QVERIFY(pool.waitAllIdle(1000));
    }
};

QTEST_GUILESS_MAIN(TestFramePool)
#include "tst_framepool.moc"
