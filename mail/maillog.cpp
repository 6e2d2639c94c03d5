/*
 * Defines the logging category lcMail, named oculane.mail, for the mail code.
 */
#include "maillog.h"

Q_LOGGING_CATEGORY(lcMail, "oculane.mail")
