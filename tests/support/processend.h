#pragma once

class QProcess;

// Ends a process a test started and waits until it has gone: SIGTERM first when graceMs is above
// 0, SIGKILL when it is still there after graceMs (or at once). True once it has ended; a process
// that outlives a SIGKILL by a minute fails the running test, named with its pid (outside a test
// function the failure is written to standard error, and the test guard ends it).
bool endProcess(QProcess &process, int graceMs = 10000);
