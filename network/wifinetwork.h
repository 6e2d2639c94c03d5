#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

enum WiFiSecurity { Open = 0, WEP = 1, WPA = 2, WPA2 = 3 };

// One scanned or saved network.
struct WiFiNetwork
{
    int networkId = -1; // -1 when not saved in the supplicant's configuration
    QString ssid; // the name shown (see ssidDisplayText)
    QByteArray ssidBytes; // the SSID as the access point sends it: what identifies it and what a join uses
    QString bssid;
    WiFiSecurity security = Open;
    int signalLevel = 0; // dBm
    bool isCurrent = false; // the saved network the supplicant marks as current
    bool isSaved = false; // a scanned network that matches a saved one by SSID

    bool operator==(const WiFiNetwork &o) const
    {
        return networkId == o.networkId && ssid == o.ssid && ssidBytes == o.ssidBytes && bssid == o.bssid
            && security == o.security && signalLevel == o.signalLevel && isCurrent == o.isCurrent
            && isSaved == o.isSaved;
    }
};

using WiFiNetworkList = QList<WiFiNetwork>;

// Log text of a security value: "None", "WEP", "WPA-PSK", "WPA2-PSK" or "Unknown".
QString wifiSecurityText(int security);

Q_DECLARE_METATYPE(WiFiNetwork)
Q_DECLARE_METATYPE(WiFiNetworkList)
