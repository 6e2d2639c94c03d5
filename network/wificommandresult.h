#pragma once

#include <QString>
#include <QVariant>

enum WifiResultCode {
    Success = 0,
    CommandFailed = 1,
    ProcessError = 2,
    InvalidParameter = 3,
    NotConnected = 4,
    Timeout = 5,
};

// The result of every Wi-Fi command, over the control socket or through wpa_cli.
struct WifiCommandResult
{
    int code = Success;
    QString message; // short failure text; empty on success
    QVariant value; // on success the reply (or a parsed record); invalid otherwise

    bool ok() const { return code == Success; }

    static WifiCommandResult success(const QVariant &value = QVariant())
    {
        return { Success, QString(), value };
    }
    static WifiCommandResult failure(int code, const QString &message)
    {
        return { code, message, QVariant() };
    }
};

// Log text of a result code.
QString wifiResultText(int code);
