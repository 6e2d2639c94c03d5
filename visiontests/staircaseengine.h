#pragma once

#include "eyeresult.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

// Answers needed to pass a block of n targets: ceil(n * ratio - 1e-9), 0 for n < 1. The small
// subtraction keeps a product a rounding error above a whole number on that number.
int requiredCorrect(int n, double ratio);

// One step of the 32-bit xorshift generator (13, 17, 5).
quint32 xorshiftStep(quint32 x);

// The staircase shared by the acuity and the Mars engine. Each eye of eye_order starts at the
// configured start level and goes down one level at a time until its first pass; from then on it
// goes up after each pass and ends at its first failure with the last level it passed. Passing the
// top level ends the eye there; failing the lowest level before any pass ends it below the scale.
//
// Engine provides the configuration (eye_order, levels, optotypes_per_level, pass_ratio) and
// startKey(), levelKey(level), drawTarget(), noPreviousTarget() and resultOf(level, &primary,
// &secondary). The run state is public: the dialogs read it directly.
template<typename Engine> class StaircaseEngine
{
public:
    quint32 seed = 12345;
    bool finished = false;
    int eyeIndex = 0;
    Eye currentEye = Eye::Right;
    int levelIndex = 0;
    int lastPassedLevel = -1;
    int shownCount = 0;
    int correctCount = 0;
    QList<int> targets;
    EyeResult rightResult { int(Eye::Right), 0.0, 0.0, false };
    EyeResult leftResult { int(Eye::Left), 0.0, 0.0, false };
    quint32 rngState = 12345;

    // Starts a run from the first eye with the same random sequence every time.
    void reset()
    {
        finished = false;
        eyeIndex = 0;
        rngState = seed ? seed : 1;
        currentEye = engine().eye_order.isEmpty() ? Eye::Right : engine().eye_order.first();
        lastPassedLevel = -1;
        rightResult = { int(Eye::Right), 0.0, 0.0, false };
        leftResult = { int(Eye::Left), 0.0, 0.0, false };
        startLevel(std::max(findLevel(engine().startKey()), 0));
    }

    // The person's answer to the target on show.
    void answer(int response)
    {
        if (finished || shownCount >= targets.size())
            return;
        if (response == targets.at(shownCount))
            ++correctCount;
        ++shownCount;
        if (shownCount < engine().optotypes_per_level)
            return;

        if (correctCount >= requiredCorrect(engine().optotypes_per_level, engine().pass_ratio)) {
            lastPassedLevel = levelIndex;
            if (levelIndex < engine().levels.size() - 1)
                startLevel(levelIndex + 1);
            else
                finishEye(levelIndex, false);
        } else if (lastPassedLevel >= 0) {
            finishEye(lastPassedLevel, false);
        } else if (levelIndex >= 1) {
            startLevel(levelIndex - 1);
        } else {
            finishEye(-1, true);
        }
    }

    // The target to show now, or 0 when there is none.
    int currentTarget() const
    {
        if (shownCount < 0 || shownCount >= targets.size())
            return 0;
        return targets.at(shownCount);
    }

    EyeResult eyeResult(int eye) const { return eye == int(Eye::Right) ? rightResult : leftResult; }

    void startLevel(int index)
    {
        levelIndex = index;
        shownCount = 0;
        correctCount = 0;
        targets.clear();
        const int count = engine().optotypes_per_level;
        if (count < 1)
            return;
        targets.reserve(count);
        int previous = engine().noPreviousTarget();
        for (int i = 0; i < count; ++i) {
            int target = engine().drawTarget();
            if (target == previous)
                target = engine().drawTarget();
            targets << target;
            previous = target;
        }
    }

    void finishEye(int index, bool below)
    {
        double primary = 0.0;
        double secondary = 0.0;
        if (!below && index >= 0 && index < engine().levels.size())
            engine().resultOf(engine().levels.at(index), &primary, &secondary);
        const EyeResult result { int(currentEye), primary, secondary, below };
        if (currentEye == Eye::Right)
            rightResult = result;
        else
            leftResult = result;

        ++eyeIndex;
        if (eyeIndex < engine().eye_order.size()) {
            lastPassedLevel = -1;
            currentEye = engine().eye_order.at(eyeIndex);
            startLevel(std::max(findLevel(engine().startKey()), 0));
        } else {
            finished = true;
        }
    }

    // The first level whose key lies within 1e-6 of key, or -1.
    int findLevel(double key) const
    {
        const auto &levels = engine().levels;
        for (int i = 0; i < levels.size(); ++i) {
            if (std::fabs(engine().levelKey(levels.at(i)) - key) < 1e-6)
                return i;
        }
        return -1;
    }

protected:
    quint32 nextState()
    {
        rngState = xorshiftStep(rngState);
        return rngState;
    }

private:
    Engine &engine() { return static_cast<Engine &>(*this); }
    const Engine &engine() const { return static_cast<const Engine &>(*this); }
};
