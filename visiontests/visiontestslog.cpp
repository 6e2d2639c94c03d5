/*
 * Defines the lcVisionTests logging category, which filters the vision-test messages.
 */
#include "visiontestslog.h"

Q_LOGGING_CATEGORY(lcVisionTests, "oculane.visiontests")
