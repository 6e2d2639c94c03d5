/*
 * Defines the lcNetwork logging category that the network code logs under.
 */
#include "networklog.h"

Q_LOGGING_CATEGORY(lcNetwork, "oculane.network")
