#include "historydelete.h"

#include "historymanager.h"
#include "mainwindowlog.h"

#include <QDebug>
#include <QThread>

QPair<bool, int> deleteSelectedUsers(const HistoryRows &shown, const QList<int> &rows)
{
    qCDebug(lcMainWindow) << "[History] Delete thread started (TID:" << QThread::currentThreadId() << ")";

    // Finding and deleting happen under one hold of the store's lock: a record saved by another
    // thread lands either before (and is judged like any other) or after, never in between. All of
    // a long list may be checked: its rows are read there too, where the program's end stops them.
    const HistoryManager::MatchDeletion outcome
        = HistoryManager::instance()->deleteRecordsOfUsers(shown, rows);

    qCDebug(lcMainWindow) << "[History] Loaded" << outcome.total << "total records";
    qCDebug(lcMainWindow) << "[History] Found" << outcome.matched << "records to delete";
    qCDebug(lcMainWindow) << "[History] Delete thread finished, result:" << outcome.ok;
    return qMakePair(outcome.ok, outcome.matched);
}
