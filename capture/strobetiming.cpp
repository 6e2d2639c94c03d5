#include "strobetiming.h"

#include "stderrlog.h"

using platform::stderrLog;

StrobeTiming StrobeTiming::analyse(int64_t t0Ns, int64_t waitNs, int64_t recordNs, int64_t armNs,
                                   uint64_t count0, uint64_t countWait, uint64_t countRecord,
                                   uint64_t countArm)
{
    StrobeTiming t;
    t.waitEdgeUs = (waitNs - t0Ns) / 1000;
    t.recordEndUs = (recordNs - t0Ns) / 1000;
    t.armEndUs = (armNs - t0Ns) / 1000;
    t.viEnableUs = t.recordEndUs - t.waitEdgeUs;
    t.armOffsetUs = t.armEndUs - t.waitEdgeUs;
    t.viPeriods = t.viEnableUs / periodUs;
    t.viHundredths = 100 * (t.viEnableUs % periodUs) / periodUs;
    t.armPeriods = t.armOffsetUs / periodUs;
    t.armHundredths = 100 * (t.armOffsetUs % periodUs) / periodUs;
    t.countWait = countWait;
    t.countRecord = countRecord;
    t.countArm = countArm;
    // Differences of the unsigned counter taken as signed: a counter that went back (driver
    // reset) shows as a small negative number rather than a huge one.
    t.duringWait = static_cast<int64_t>(countWait - count0);
    t.duringRecord = static_cast<int64_t>(countRecord - countWait);
    t.duringArm = static_cast<int64_t>(countArm - countRecord);
    t.total = static_cast<int64_t>(countArm - countWait);
    t.predictedSkipFrames = t.total + 1;
    t.phaseUs = t.armOffsetUs % periodUs;
    t.phasePercent = 100 * t.phaseUs / periodUs;
    return t;
}

void StrobeTiming::log() const
{
    stderrLog(
        "\n=== [TIMING ANALYSIS] ===\n"
        "Time from t0: waitEdge=%lldus, recordEnd=%lldus, armEnd=%lldus\n"
        "Offsets from waitEdge: viEnable~=%lldus, arm=%lldus (criticalSection)\n"
        "STROBE periods (16667us): viEnable~=%lld.%02lld, arm=%lld.%02lld\n"
        "strobe_count: wait=%llu, record=%llu, arm=%llu\n"
        "strobe_count deltas: duringWait=%lld, duringRecord=%lld, duringArm=%lld, total(wait->arm)=%lld\n"
        "Predicted skip frames: %lld (totalStrobes=%lld + 1)\n"
        "Phase at arm: %lldus (%lld%% into frame period)\n"
        "=========================\n\n",
        static_cast<long long>(waitEdgeUs), static_cast<long long>(recordEndUs),
        static_cast<long long>(armEndUs), static_cast<long long>(viEnableUs),
        static_cast<long long>(armOffsetUs), static_cast<long long>(viPeriods),
        static_cast<long long>(viHundredths), static_cast<long long>(armPeriods),
        static_cast<long long>(armHundredths), static_cast<unsigned long long>(countWait),
        static_cast<unsigned long long>(countRecord), static_cast<unsigned long long>(countArm),
        static_cast<long long>(duringWait), static_cast<long long>(duringRecord),
        static_cast<long long>(duringArm), static_cast<long long>(total),
        static_cast<long long>(predictedSkipFrames), static_cast<long long>(total),
        static_cast<long long>(phaseUs), static_cast<long long>(phasePercent));
}
