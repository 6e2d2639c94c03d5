#pragma once

#include "eyeresult.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// Reading helpers of the acuity and Mars configuration files.

// Largest optotype or digit, in pixels, and most targets per level that a configuration may ask
// for: beyond them a test could not be drawn or would not end in a sitting.
constexpr double kMaxOptotypePx = 10000.0;
constexpr int kMaxOptotypesPerLevel = 100;

// Reads the JSON object of the file at path; on failure sets *error ("cannot open %1",
// "bad JSON: %1") and returns false.
bool readConfigObject(const QString &path, QJsonObject *root, QString *error);

// The number under key, or fallback when it is missing or not a number.
double configNumber(const QJsonObject &object, const QString &key, double fallback);

// The whole number under key that fits an int, else fallback.
int configWholeNumber(const QJsonObject &object, const QString &key, int fallback);

// "left" (exactly) gives Left, any other entry Right; an empty list gives Right, Left.
QList<Eye> configEyeOrder(const QJsonObject &measurement);

// lround(distance * 0.001454 / acuity / pitch) into *pixels; false when it would not fit the
// largest drawable size (either sign).
bool optotypePixels(double distanceMm, double acuity, double pitchMm, int *pixels);
