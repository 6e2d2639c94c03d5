#pragma once

#include "eyeresult.h"
#include "staircaseengine.h"

#include <QList>
#include <QString>

// Target and answer values of the acuity test; CannotSee is an answer only.
enum class AcuityDirection : int { Up = 0, Down = 1, Left = 2, Right = 3, CannotSee = 4 };

// One acuity level: the 5-scale value, the decimal acuity and the E's height (and width) in pixels.
struct AcuityLevel
{
    double wufen = 0.0;
    double decimal = 0.0;
    int heightPx = 0;
};

// The tumbling-E staircase over the acuity levels of "acuity_config.json". Levels go up with the
// decimal acuity (a smaller E); targets are directions.
class AcuityEngine : public StaircaseEngine<AcuityEngine>
{
public:
    double distance_mm = 2000.0;
    double pixel_pitch_mm = 0.15;
    int optotypes_per_level = 3;
    double pass_ratio = 0.6;
    double start_acuity = 0.4;
    double max_acuity = 1.5;
    QList<Eye> eye_order { Eye::Right, Eye::Left };
    QList<AcuityLevel> levels;

    // Reads the file into the members above. True when at least one usable level remains;
    // otherwise *error (when given) holds the reason.
    bool loadConfig(const QString &path, QString *error);

    // A direction from the next state of the generator.
    int nextRandom();

private:
    friend class StaircaseEngine<AcuityEngine>;
    double startKey() const { return start_acuity; }
    static double levelKey(const AcuityLevel &level) { return level.decimal; }
    int drawTarget() { return nextRandom(); }
    static int noPreviousTarget() { return int(AcuityDirection::CannotSee); }
    static void resultOf(const AcuityLevel &level, double *primary, double *secondary)
    {
        *primary = level.decimal;
        *secondary = level.wufen;
    }
};
