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
    // Longest time without a byte of the message being taken by the server, while it is uploaded
    // and until the peer's TCP has acknowledged its last byte.
    int dataTimeoutMs = 180000;
    // Wait for the server's reply to the message once the peer's TCP has acknowledged its last
    // byte: the server may still be reading what its own buffers hold (RFC 5321 4.5.3.2.6 allows
    // 10 minutes).
    int dataAckTimeoutMs = 600000;
    // PEM file of further certificate authorities to trust for the server's certificate.
    QString caFile;
    // A server that speaks only plain TCP may still get the password when this is set.
    bool allowPlainAuth = false;
};
