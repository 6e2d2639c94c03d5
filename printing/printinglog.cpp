/*
 * Defines the lcPrinting log category under the name "oculane.printing".
 */
#include "printinglog.h"

Q_LOGGING_CATEGORY(lcPrinting, "oculane.printing")
