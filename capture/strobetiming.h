#pragma once

#include <cstdint>

// The timing of a strobe-synchronised recording start: the monotonic clock (ns) and the rotor's
// strobe counter read before the set-up (t0), after the strobe edge (wait), after the recording
// start (record) and after the arming (arm), turned into microseconds, strobe periods and
// counter deltas. Every division truncates toward zero.
struct StrobeTiming
{
    static constexpr int64_t periodUs = 16667;

    int64_t waitEdgeUs = 0;
    int64_t recordEndUs = 0;
    int64_t armEndUs = 0;
    int64_t viEnableUs = 0; // recording start, from the edge
    int64_t armOffsetUs = 0; // arming, from the edge
    int64_t viPeriods = 0;
    int64_t viHundredths = 0;
    int64_t armPeriods = 0;
    int64_t armHundredths = 0;
    uint64_t countWait = 0;
    uint64_t countRecord = 0;
    uint64_t countArm = 0;
    int64_t duringWait = 0;
    int64_t duringRecord = 0;
    int64_t duringArm = 0;
    int64_t total = 0; // strobes from the edge to the arming
    int64_t predictedSkipFrames = 0;
    int64_t phaseUs = 0;
    int64_t phasePercent = 0;

    static StrobeTiming analyse(int64_t t0Ns, int64_t waitNs, int64_t recordNs, int64_t armNs,
                                uint64_t count0, uint64_t countWait, uint64_t countRecord, uint64_t countArm);

    // Writes the analysis block to standard error.
    void log() const;
};
