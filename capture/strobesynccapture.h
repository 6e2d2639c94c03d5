#pragma once

#include <QString>
#include <cstdint>

class IRLedController;
class VideoRecorder;

// The strobe-synchronised start of a recording, shared by the screening camera page and the two
// engineering camera pages: the IR LED rotor is set up for one burst (LEDs off, frame count,
// sync_single), the sequence waits for the camera's strobe edge, and the recording and the burst
// start in a fixed relation to that edge.
//
//   One phase:  the recording starts right after the edge and the burst is armed armDelayUs
//               after the start has returned.
//   Two phases: the recording is prepared before the edge, the burst is armed right after it, and
//               the prepared recording is activated activationUs after the edge (at once when that
//               moment has passed); with the encoder dropping its first picture, the first stored
//               frame is the first lit one.
//
// It runs on the calling thread and blocks it for the edge wait (at most strobeWaitMs) and the
// pause. On a failure it undoes what it started: a prepared or started recording is cancelled
// (not after a failed activation, which the recorder has already reported), and the LEDs are
// switched off. It logs nothing; each caller reports the failed step and the timing its own way.
class StrobeSyncCapture
{
public:
    enum class Phases { One, Two };

    struct Plan
    {
        Phases phases = Phases::Two;
        int ledFrames = 90;
        QString format = QStringLiteral("avi");
        QString outputDir;
        int strobeWaitMs = 50;
        int64_t armDelayUs = 5000; // one phase
        int64_t activationUs = 15167; // two phases: one frame period minus 1,500 us
        // Reads the rotor's strobe counter at each time point (one more sysfs read each).
        bool countStrobes = false;
    };

    // The step that failed; None when the recording runs with the burst armed.
    enum Step { None, FrameCount, SyncMode, Prepare, StrobeEdge, Start, Arm, Activate };

    // Monotonic time points in nanoseconds from the start of the sequence, -1 for a point not
    // reached; with countStrobes the strobe counter at the same points.
    struct Outcome
    {
        Step failed = None;
        int64_t ledsOffNs = -1; // the LEDs switched off, before the set-up
        int64_t preparedNs = -1; // two phases: the recording prepared
        int64_t edgeNs = -1; // the strobe edge seen
        int64_t startedNs = -1; // one phase: the recording started
        int64_t armingNs = -1; // just before the arming
        int64_t armedNs = -1; // the burst armed
        int64_t activatingNs = -1; // two phases: just before the activation
        int64_t activatedNs = -1; // two phases: the recording activated
        uint64_t countAtStart = 0;
        uint64_t countAtEdge = 0;
        uint64_t countAtStarted = 0;
        uint64_t countAtArmed = 0;

        bool ok() const { return failed == None; }
        // Microseconds between two points, each taken in whole microseconds first.
        static int64_t us(int64_t fromNs, int64_t toNs) { return toNs / 1000 - fromNs / 1000; }
    };

    static Outcome run(VideoRecorder &recorder, IRLedController &leds, const Plan &plan);
};
