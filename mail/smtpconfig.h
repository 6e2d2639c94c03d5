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
    // Once the server has ended its TLS session or its side of the connection without that reply,
    // none can come: only a reset may still follow, when its program closes with part of the
    // message unread, within its own close (seconds after the FIN). It is looked for this long (or
    // until the reply's wait ends, if sooner); an end that stays orderly then means "may still
    // arrive".
    int linkEndGraceMs = 30000;
    // PEM file of further certificate authorities to trust for the server's certificate.
    QString caFile;
    // A server that speaks only plain TCP may still get the password when this is set.
    bool allowPlainAuth = false;
};
