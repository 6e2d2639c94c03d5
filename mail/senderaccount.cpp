/*
 * Builds the device's SMTP account from the deployment settings, leaving every time-out at its
 * SmtpConfig default.
 */
#include "senderaccount.h"

#include "deployment.h"

SmtpConfig senderAccountConfig()
{
    using platform::Deployment;
    SmtpConfig config;
    config.host = Deployment::text(QStringLiteral("mail/host"));
    // The current config.port and config.useSsl, 465 and true, are passed as the defaults for
    // these two settings.
    config.port = Deployment::value(QStringLiteral("mail/port"), config.port).toInt();
    config.useSsl = Deployment::value(QStringLiteral("mail/tls"), config.useSsl).toBool();
    config.username = Deployment::text(QStringLiteral("mail/mailbox"));
    config.password = Deployment::text(QStringLiteral("mail/password"));
    // The mailbox is also the From address, and the display name is fixed.
    config.fromAddress = config.username;
    config.fromName = QStringLiteral("Oculane Device");
    config.caFile = Deployment::text(QStringLiteral("mail/ca_file"));
    config.allowPlainAuth = Deployment::value(QStringLiteral("mail/allow_plain_auth"), false).toBool();
    return config;
}
