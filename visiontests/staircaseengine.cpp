/*
 * Scores a block of staircase answers against the pass ratio and steps the xorshift generator that
 * draws targets.
 */
#include "staircaseengine.h"

#include <climits>

int requiredCorrect(int n, double ratio)
{
    if (n < 1)
        return 0;
    const double needed = std::ceil(double(n) * ratio - 1e-9);
    // An absurd ratio must not overflow the conversion.
    if (!(needed < double(INT_MAX)))
        return INT_MAX;
    // A negative ratio can push the product below INT_MIN, so it clamps there.
    if (needed <= double(INT_MIN))
        return INT_MIN;
    return int(needed);
}

quint32 xorshiftStep(quint32 x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
