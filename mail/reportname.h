#pragma once

#include "testrecord.h"

#include <QString>

// "name_gender_birth_time", the base of the report's and the recording's file names: the name
// without the characters outside A-Z, a-z, 0-9 and "_" ("User" when none is left), the gender as
// stored, the birth date without "-", the test time without "-", ":" and white space.
QString reportBaseName(const TestRecord &record);
