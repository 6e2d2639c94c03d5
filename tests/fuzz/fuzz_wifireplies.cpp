// Feeds arbitrary bytes to the parsers of the supplicant's replies and events. They must never
// crash, and:
// - a scan list has no hidden network, no SSID (as bytes) twice, and is sorted strongest first;
// - saved networks have an id and an SSID;
// - a status is connected exactly when its state is COMPLETED, and has no error with an address;
// - any bytes written in the supplicant's escaped SSID form decode back to themselves, and show as
//   their UTF-8 text up to the first zero byte when they are UTF-8;
// - an event is recognised only by its own name.
#include "wifireplies.h"
#include "wpaevent.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The supplicant's text form of SSID bytes.
QString encodeSsid(const QByteArray &bytes)
{
    QString out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case 0x1b:
            out += QLatin1String("\\e");
            break;
        default:
            if (c >= 32 && c <= 126)
                out += QLatin1Char(char(c));
            else
                out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(bytes);

    const WiFiNetworkList scanned = parseScanResults(text);
    QSet<QByteArray> seen;
    for (int i = 0; i < scanned.size(); ++i) {
        check(!scanned[i].ssid.isEmpty());
        check(scanned[i].ssid == ssidDisplayText(scanned[i].ssidBytes));
        check(!seen.contains(scanned[i].ssidBytes));
        seen.insert(scanned[i].ssidBytes);
        check(i == 0 || scanned[i - 1].signalLevel >= scanned[i].signalLevel);
    }
    for (const WiFiNetwork &n : parseSavedNetworks(text))
        check(n.networkId >= 0 && !n.ssid.isEmpty());

    const WiFiStatus status = parseStatus(text);
    if (status.connected)
        check(isStatusReply(text));
    check(status.connected == (status.wpaState == QLatin1String("COMPLETED")));
    check(!(status.connected && !status.ipAddress.isEmpty()) || status.error.isEmpty());

    parseSignalPoll(text);
    check(parseNetworkId(text) >= -1);
    unescapeSsid(text);

    check(unescapeSsidBytes(encodeSsid(bytes)) == bytes);
    QByteArray raw = bytes;
    const int zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    if (QString::fromUtf8(raw).toUtf8() == raw)
        check(unescapeSsid(encodeSsid(bytes)) == QString::fromUtf8(raw));

    const WpaEvent event = WpaEvent::parse(text);
    if (event.type == WpaEvent::WrongKey)
        check(event.name == QLatin1String("CTRL-EVENT-SSID-TEMP-DISABLED"));
    if (event.type == WpaEvent::Connected)
        check(event.name == QLatin1String("CTRL-EVENT-CONNECTED"));
    return 0;
}
