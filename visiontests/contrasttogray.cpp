/*
 * Turns a Weber contrast into the sRGB grey of luminance 1 − contrast on white: contrast 0.5 gives
 * luminance 0.5, encoded 0.735, grey 188.
 */
#include "contrasttogray.h"

#include <algorithm>
#include <cmath>

int contrastToGray(double contrast)
{
    double luminance = 1.0 - contrast;
    if (contrast < 0)
        luminance = 1.0;
    else if (contrast > 1)
        luminance = 0.0;

    // The sRGB transfer function (IEC 61966-2-1).
    const double encoded
        = luminance <= 0.0031308 ? 12.92 * luminance : 1.055 * std::pow(luminance, 1.0 / 2.4) - 0.055;
    return int(std::clamp(std::lround(255.0 * encoded), 0L, 255L));
}
