#pragma once

#include "testrecord.h"

#include <QList>
#include <QPair>

// Deletes every history record of the given people (matched by userName and birthDate) in one hold
// of the history store's lock. Runs on a pool thread; the result is (store accepted, records matched).
QPair<bool, int> deleteSelectedUsers(const QList<TestRecord> &selected);
