#pragma once

#include "testrecord.h"

#include <QString>

// "name_gender_birth_time", the base of the report's and the recording's file names: the name
// without the characters outside A-Z, a-z, 0-9 and "_" ("User" when none is left), the gender as
// stored, the birth date without "-", the test time without "-", ":" and white space. However long
// the record's texts, the name part keeps its first 64 characters and each other part at most 32
// bytes of UTF-8, cut between two characters, so that the file name stays well within what a file
// system (255 bytes) or a mail server stores.
QString reportBaseName(const TestRecord &record);

// The base name, a dot and the suffix ("pdf", a recording's "avi"), the suffix kept to 16 bytes.
QString reportFileName(const TestRecord &record, const QString &suffix);
