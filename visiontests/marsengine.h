#pragma once

#include "eyeresult.h"
#include "staircaseengine.h"

#include <QList>
#include <QString>

// One contrast level: the Weber contrast of the digit on white and the logCS it stands for.
struct MarsLevel
{
    double contrast = 0.0;
    double logcs = 0.0;
};

// The Mars contrast staircase over the levels of "mars_config.json". Levels go up with the logCS
// (a fainter digit); targets are digits 0-9, the answer for a digit that cannot be seen is -1.
class MarsEngine : public StaircaseEngine<MarsEngine>
{
public:
    double distance_mm = 2000.0;
    double pixel_pitch_mm = 0.15;
    double optotype_acuity = 0.16;
    int optotypes_per_level = 3;
    double pass_ratio = 0.6;
    double start_logcs = 0.3;
    double normal_min_logcs = 1.5;
    QString digits = QStringLiteral("0123456789");
    QList<Eye> eye_order { Eye::Right, Eye::Left };
    QList<MarsLevel> levels;
    int digitPx = 0;

    // Reads the file into the members above. True when at least one usable level remains;
    // otherwise *error (when given) holds the reason.
    bool loadConfig(const QString &path, QString *error);

    // The digit value of a character of digits picked by the next state of the generator (0 for a
    // character that is no decimal digit).
    int nextDigit();

private:
    friend class StaircaseEngine<MarsEngine>;
    double startKey() const { return start_logcs; }
    static double levelKey(const MarsLevel &level) { return level.logcs; }
    int drawTarget() { return nextDigit(); }
    static int noPreviousTarget() { return -1; }
    static void resultOf(const MarsLevel &level, double *primary, double *secondary)
    {
        *primary = level.logcs;
        *secondary = level.contrast;
    }
};
