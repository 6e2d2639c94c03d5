#pragma once

class QThreadPool;

// The pool that runs print jobs: one thread, so jobs run one after another and never take a
// thread of the global pool.
QThreadPool *printJobPool();
