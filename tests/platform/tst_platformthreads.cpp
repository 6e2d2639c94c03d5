// The platform layer's shared state beside the threads that use it: the clocks' sources and the
// log's observer, which tests replace while threads of the code they run read them, and the
// time-of-flight chip stand-in, which the distance sensor's thread talks to while a test sets its
// scene. Also run under ThreadSanitizer (label capture-pipeline).
#include "clock.h"
#include "heldcall.h"
#include "seenthreads.h"
#include "simulatedtofchip.h"
#include "stderrlog.h"
#include "testlimits.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Callee { WallClockSource, LogObserver };

} // namespace

Q_DECLARE_METATYPE(Callee)

class TestPlatformThreads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endWaitsForACallInProgress_data();
    void endWaitsForACallInProgress();
    void monotonicClockReadBesideItsReplacement();
    void tofChipRangesWhileTheSceneChanges();
};

void TestPlatformThreads::endWaitsForACallInProgress_data()
{
    QTest::addColumn<Callee>("callee");
    QTest::newRow("wall clock source replaced") << Callee::WallClockSource;
    QTest::newRow("log observer removed") << Callee::LogObserver;
}

// A call of the test's code (a replaced source, the observer) in progress on another thread when
// the test's thread ends it: the end returns only after the call, so that what the call uses (a
// fake clock, a capture of the lines) may go once it has returned.
void TestPlatformThreads::endWaitsForACallInProgress()
{
    QFETCH(Callee, callee);
    HeldCall held;
    std::string seen; // what the call got, on the worker's thread
    std::string expected;
    std::function<void()> call;
    std::function<void()> end;
    if (callee == Callee::WallClockSource) {
        const QDateTime fixed(QDate(2021, 6, 15), QTime(10, 20, 30));
        platform::Clock::setSource([&held, fixed] {
            held.hold();
            return fixed;
        });
        call = [&seen] { seen = platform::Clock::now().toString(Qt::ISODate).toStdString(); };
        end = [] { platform::Clock::setSource({}); };
        expected = "2021-06-15T10:20:30";
    } else {
        platform::setStderrLogObserver([&held, &seen](const std::string &text) {
            seen = text;
            held.hold();
        });
        call = [] { platform::stderrLog("[test] a line beside the removal of the log's observer\n"); };
        end = [] { platform::setStderrLogObserver(nullptr); };
        expected = "[test] a line beside the removal of the log's observer\n";
    }
    const auto restore = qScopeGuard(end);

    bool stillHeld = false;
    {
        Worker caller(call);
        // Whatever fails, the held call goes before the worker is waited for.
        const auto letGo = qScopeGuard([&held] { held.ended(); });
        QTRY_VERIFY_WITH_TIMEOUT(held.holding(), scaledMs(30000));
        held.ending();
        end();
        stillHeld = held.holding();
        held.ended();
        QVERIFY(caller.wait(scaledMs(120000)));
    }
    QVERIFY2(!stillHeld, "the end returned while a call of what it ended was still in progress");
    QVERIFY(!held.timedOut());
    QCOMPARE(seen, expected);
}

// Readings of the monotonic clock on a thread of their own while the test's thread replaces and
// restores its source, as a test's fake clock does beside the threads of the code it runs: each
// reading is the replacement's or the system's. ThreadSanitizer sees a replacement beside a
// reading unless both hold the clock's lock.
void TestPlatformThreads::monotonicClockReadBesideItsReplacement()
{
    constexpr int64_t replacementNs = 5;
    const auto restore = qScopeGuard([] { platform::MonotonicClock::setSource({}, {}); });
    int strange = 0;
    {
        Worker reader([&] {
            for (int i = 0; i < 2000; ++i) {
                const int64_t ns = platform::MonotonicClock::nowNs();
                // The system's clock has counted far more than a millisecond since the machine started.
                if (ns != replacementNs && ns < 1000000)
                    ++strange;
            }
        });
        do {
            platform::MonotonicClock::setSource([] { return replacementNs; }, [](int64_t) {});
            platform::MonotonicClock::setSource({}, {});
        } while (reader.isRunning());
    }
    QCOMPARE(strange, 0);
}

// The chip's user ranges on a thread of its own, as the distance sensor's thread does, while the
// test's thread moves the target and reads the chip's state, as the sensor's tests do: every
// measurement is latched once and reports one of the distances set.
void TestPlatformThreads::tofChipRangesWhileTheSceneChanges()
{
    const auto chip = std::make_shared<SimulatedTofChip>();
    chip->setMeasurementDelayMs(0); // data ready at the first poll
    constexpr int rounds = 500;
    std::vector<int> distances;
    int failedTransfers = 0;
    int notReady = 0;
    {
        Worker ranging([&] {
            const auto writeByte = [&](std::uint16_t index, std::uint8_t value) {
                const std::uint8_t bytes[3] = { std::uint8_t(index >> 8), std::uint8_t(index & 0xFF), value };
                if (!chip->write(bytes, 3))
                    ++failedTransfers;
            };
            const auto read = [&](std::uint16_t index, std::uint8_t *data, std::size_t count) {
                const std::uint8_t bytes[2] = { std::uint8_t(index >> 8), std::uint8_t(index & 0xFF) };
                if (!chip->write(bytes, 2) || !chip->read(data, count))
                    ++failedTransfers;
            };
            writeByte(0x0087, 0x40); // start ranging
            for (int i = 0; i < rounds; ++i) {
                std::uint8_t status = 0;
                read(0x0031, &status, 1); // data ready: bit 0, in the power-on polarity
                if (!(status & 0x01))
                    ++notReady;
                std::uint8_t result[17] = {};
                read(0x0089, result, sizeof result);
                distances.push_back((result[13] << 8) | result[14]);
                writeByte(0x0086, 0x01); // clear the interrupt: the next measurement
            }
        });
        int step = 0;
        int lastCount = 0;
        int wentBack = 0;
        do {
            chip->setDistanceMm(1000 + step++ % 10);
            const int count = chip->measurements();
            wentBack += count < lastCount ? 1 : 0;
            lastCount = count;
        } while (ranging.isRunning());
        QCOMPARE(wentBack, 0);
    }
    QCOMPARE(failedTransfers, 0);
    QCOMPARE(notReady, 0);
    QCOMPARE(int(distances.size()), rounds);
    for (int mm : distances)
        QVERIFY2(mm >= 1000 && mm <= 1009, qPrintable(QString::number(mm)));
    QCOMPARE(chip->measurements(), rounds);
    QVERIFY(chip->isRanging());
}

QTEST_GUILESS_MAIN(TestPlatformThreads)
#include "tst_platformthreads.moc"
