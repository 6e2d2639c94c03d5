/*
 * Defines the logging category lcCapture declared in capturelog.h.
 */
#include "capturelog.h"

Q_LOGGING_CATEGORY(lcCapture, "oculane.capture")
