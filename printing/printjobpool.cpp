/*
 * Returns one static pool, limited to one thread on the first call.
 */
#include "printjobpool.h"

#include <QThreadPool>

QThreadPool *printJobPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured)
    return &pool;
}
