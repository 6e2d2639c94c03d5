#include "historydelete.h"

#include "historymanager.h"
#include "mainwindowlog.h"

#include <QDebug>
#include <QThread>

QPair<bool, int> deleteSelectedUsers(const QList<TestRecord> &selected)
{
    qCDebug(lcMainWindow) << "[History] Delete thread started (TID:" << QThread::currentThreadId() << ")";

    // Finding and deleting happen under one hold of the store's lock: a record saved by another
    // thread lands either before (and is judged like any other) or after, never in between.
    const HistoryManager::MatchDeletion outcome = HistoryManager::instance()->deleteRecordsOfUsers(selected);

    qCDebug(lcMainWindow) << "[History] Loaded" << outcome.total << "total records";
    qCDebug(lcMainWindow) << "[History] Found" << outcome.matched << "records to delete";
    qCDebug(lcMainWindow) << "[History] Delete thread finished, result:" << outcome.ok;
    return qMakePair(outcome.ok, outcome.matched);
}
