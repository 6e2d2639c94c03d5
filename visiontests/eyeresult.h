#pragma once

// The eyes of the acuity and Mars tests.
enum class Eye : int { Right = 0, Left = 1 };

// The outcome for one eye. Acuity: primary = decimal acuity, secondary = 5-scale value.
// Mars: primary = logCS, secondary = contrast. When below is true (the eye failed the lowest
// level) both values are 0.
struct EyeResult
{
    int eye = int(Eye::Right);
    double primary = 0.0;
    double secondary = 0.0;
    bool below = false;
};
