#pragma once

#include "smtpconfig.h"

// The device's own sender account, from the "mail" group of the deployment file:
// host, port, tls, mailbox, password, ca_file, allow_plain_auth.
SmtpConfig senderAccountConfig();
