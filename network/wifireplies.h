#pragma once

// Turns wpa_supplicant's text replies into records, and values into the form the supplicant reads
// back exactly. The same rules hold for replies over the control socket and from wpa_cli.

#include "wifinetwork.h"
#include "wifistatus.h"

#include <QString>

// The bytes of an SSID as the supplicant prints it: "\xHH" bytes and the escapes "\\", "\"", "\n",
// "\r", "\t" and "\e"; any other backslash stays as written. Nothing is dropped: these are the
// bytes the access point sends, which a join hands back (an SSID is any 32 bytes, not text).
QByteArray unescapeSsidBytes(const QString &text);
// The name shown for SSID bytes, up to the first zero byte: UTF-8 when they are UTF-8, else GB18030
// (GBK names are common on routers sold in China) when they read as that, else UTF-8 with
// replacement characters.
QString ssidDisplayText(const QByteArray &bytes);
// ssidDisplayText(unescapeSsidBytes(text)).
QString unescapeSsid(const QString &text);

// Security from the flags column of a scan result ("[WPA2-PSK-CCMP][ESS]").
WiFiSecurity securityFromFlags(const QString &flags);

// One line of a SCAN_RESULTS reply; a record with an empty SSID when the line is malformed.
WiFiNetwork parseScanResultLine(const QString &line);
// A SCAN_RESULTS reply: hidden networks dropped, one record per SSID (the strongest), strongest first.
WiFiNetworkList parseScanResults(const QString &reply);
// A LIST_NETWORKS reply; lines whose id is not a number, or without an SSID, are skipped.
WiFiNetworkList parseSavedNetworks(const QString &reply);
// A STATUS reply. Each line is split at its first "=".
WiFiStatus parseStatus(const QString &reply);
// Whether a reply is a status at all (it has a wpa_state line): the answer to another command
// ("OK") must never pass for a link that is down.
bool isStatusReply(const QString &reply);
// The RSSI of a SIGNAL_POLL reply, -1 when it holds none.
int parseSignalPoll(const QString &reply);
// Gives each scanned network the id of the first saved network with the same SSID bytes.
void markSavedNetworks(WiFiNetworkList &scanned, const WiFiNetworkList &saved);

// The reply of ADD_NETWORK as a network id; -1 when it is not a decimal number.
int parseNetworkId(const QString &reply);

// An SSID in the supplicant's hex form (the bytes, two lower-case digits each), which it stores
// exactly whatever the SSID holds; a text SSID is sent as its UTF-8 bytes.
QString ssidValue(const QByteArray &ssid);
QString ssidValue(const QString &ssid);
// A passphrase in the supplicant's quoted form: it takes everything between the first and the
// last double quote literally, with no escapes.
QString passphraseValue(const QString &passphrase);
// Whether a passphrase can be stored: no control characters (a line break would end the value).
bool isStorablePassphrase(const QString &passphrase);

// Registers the Wi-Fi records under the names "WiFiNetwork", "WiFiNetworkList" and "WiFiStatus"
// (safe to call from any thread, any number of times).
void registerWifiMetaTypes();
