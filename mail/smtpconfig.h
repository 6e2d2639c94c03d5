#pragma once

#include <QString>

// One SMTP account with its time-outs, passed to every AsyncSmtpClient::sendMail.
struct SmtpConfig
{
    QString host;
    int port = 465;
    // TLS from the first byte; false is plain TCP.
    bool useSsl = true;
    QString username;
    QString password;
    QString fromAddress;
    // Display name of the From header.
    QString fromName;
    int connectTimeoutMs = 10000;
    int commandTimeoutMs = 30000;
    // Longest silence of the link while the message is uploaded.
    int dataTimeoutMs = 180000;
    // PEM file of further certificate authorities to trust for the server's certificate.
    QString caFile;
    // A server that speaks only plain TCP may still get the password when this is set.
    bool allowPlainAuth = false;
};
