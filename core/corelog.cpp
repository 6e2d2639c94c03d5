/*
 * Defines the core log category that corelog.h declares.
 */
#include "corelog.h"

Q_LOGGING_CATEGORY(lcCore, "oculane.core")
