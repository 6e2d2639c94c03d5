#pragma once

// The sRGB grey level (0 black ... 255 white) at which a digit of the given Weber contrast stands
// on a white background. Contrasts below 0 give white, above 1 black.
int contrastToGray(double contrast);
