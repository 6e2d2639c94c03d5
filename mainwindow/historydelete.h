#pragma once

#include "historyindex.h"

#include <QList>
#include <QPair>

// Deletes every history record of the people of the given rows of a table (matched by userName and
// birthDate) in one hold of the history store's lock, each row read as the store looks its person
// up. Runs on a pool thread; the result is (store accepted, records matched).
QPair<bool, int> deleteSelectedUsers(const HistoryRows &shown, const QList<int> &rows);
