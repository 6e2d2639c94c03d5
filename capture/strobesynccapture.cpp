#include "strobesynccapture.h"

#include "clock.h"
#include "irledcontroller.h"
#include "videorecorder.h"

StrobeSyncCapture::Outcome StrobeSyncCapture::run(VideoRecorder &recorder, IRLedController &leds,
                                                  const Plan &plan)
{
    using platform::MonotonicClock;
    const int64_t start = MonotonicClock::nowNs();
    const auto now = [start] { return MonotonicClock::nowNs() - start; };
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
        MonotonicClock::sleepUs(plan.armDelayUs);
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
        MonotonicClock::sleepUs(remaining);
    o.activatingNs = now();
    if (recorder.activateRecording() < 0)
        return fail(Activate, false);
    o.activatedNs = now();
    return o;
}
