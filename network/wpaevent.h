#pragma once

#include <QString>

// One event message of the supplicant ("<3>CTRL-EVENT-DISCONNECTED bssid=... reason=3"), recognised
// by the event name that follows the priority prefix, so that text further on (an access point's
// name) can never pass for an event.
struct WpaEvent
{
    enum Type {
        Other,
        Connected,
        Disconnected,
        ScanResults,
        AuthReject,
        NetworkNotFound,
        WrongKey,
        StateChange
    };

    Type type = Other;
    QString name; // the event name, e.g. "CTRL-EVENT-CONNECTED"
    QString bssid; // the "bssid=" value, or empty
    QString ssid; // the decoded "ssid=" value (wrong-key events), or empty
    QString state; // the "state=" value (state changes), or empty

    static WpaEvent parse(const QString &message);
};
