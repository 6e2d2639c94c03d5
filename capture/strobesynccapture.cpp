#include "strobesynccapture.h"

#include "irledcontroller.h"
#include "videorecorder.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

// Sleeps the whole time, also when a signal interrupts the sleep.
void sleepUs(int64_t us)
{
    timespec request { time_t(us / 1000000), long(us % 1000000) * 1000 };
    timespec remaining {};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace

StrobeSyncCapture::Outcome StrobeSyncCapture::run(VideoRecorder &recorder, IRLedController &leds,
                                                  const Plan &plan)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto now = [start] {
        return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    };
    const auto count = [&] { return plan.countStrobes ? leds.strobeCount() : uint64_t(0); };

    Outcome o;
    o.countAtStart = count();
    const auto fail = [&](Step step, bool cancel) {
        if (cancel)
            recorder.cancelRecording();
        leds.disable();
        o.failed = step;
        return o;
    };

    leds.disable();
    o.ledsOffNs = now();
    if (!leds.setFrameCount(plan.ledFrames))
        return fail(FrameCount, false);
    if (!leds.enableSyncSingle())
        return fail(SyncMode, false);

    const bool twoPhases = plan.phases == Phases::Two;
    if (twoPhases) {
        if (!recorder.prepareRecording(plan.format, plan.outputDir))
            return fail(Prepare, false);
        o.preparedNs = now();
    }
    if (!leds.waitForStrobeEdge(plan.strobeWaitMs))
        return fail(StrobeEdge, twoPhases);
    o.edgeNs = now();
    o.countAtEdge = count();

    if (!twoPhases) {
        if (!recorder.startRecording(plan.format, plan.outputDir))
            return fail(Start, false);
        o.startedNs = now();
        o.countAtStarted = count();
        sleepUs(plan.armDelayUs);
    }
    o.armingNs = now();
    if (!leds.arm())
        return fail(Arm, true);
    o.armedNs = now();
    o.countAtArmed = count();
    if (!twoPhases)
        return o;

    // The activation point is fixed relative to the edge; a later arming activates at once.
    const int64_t remaining = plan.activationUs - Outcome::us(o.edgeNs, o.armedNs);
    if (remaining >= 1)
        sleepUs(remaining);
    o.activatingNs = now();
    if (recorder.activateRecording() < 0)
        return fail(Activate, false);
    o.activatedNs = now();
    return o;
}
