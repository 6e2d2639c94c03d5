#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// The link status as the supplicant reports it.
struct WiFiStatus
{
    bool connected = false; // wpa_state is COMPLETED
    QString ssid; // the name shown
    QByteArray ssidBytes; // the SSID's bytes
    QString ipAddress;
    int signal = 0; // RSSI in dBm while connected; -1 when the poll gave none
    QString wpaState;
    QString error; // "AUTHENTICATION_FAILED", "WRONG_KEY", "AUTH_FAILED" or empty

    bool operator==(const WiFiStatus &o) const
    {
        return connected == o.connected && ssid == o.ssid && ssidBytes == o.ssidBytes
            && ipAddress == o.ipAddress && signal == o.signal && wpaState == o.wpaState && error == o.error;
    }
};

Q_DECLARE_METATYPE(WiFiStatus)
