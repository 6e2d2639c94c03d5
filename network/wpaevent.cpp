/*
 * Turns one supplicant event datagram into a WpaEvent. parse strips an optional "<N>" priority
 * prefix and an "IFNAME=" word, takes the next word as the event name, and reads "key=value"
 * arguments from the rest through eventArguments only for names that need them, so text inside a
 * value can never pass for a name. Only recognised names set a type, and bssid and state values
 * are cut by leading to their first run of accepted characters.
 */
#include "wpaevent.h"

#include "wifireplies.h"

#include <QHash>

namespace {

// The "key=value" words of an event's arguments; a value in double quotes may hold spaces and
// backslash escapes, and ends at the first unescaped quote.
QHash<QString, QString> eventArguments(const QString &text)
{
    // Example: bssid=aa:bb reason=3 ssid="my net" gives bssid "aa:bb", reason "3" and ssid as
    // unescapeSsid returns "my net".
    QHash<QString, QString> args;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        const int keyStart = i;
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(' '))
            ++i;
        // A word without "=" is skipped; i already stands past it, at a space or at the end.
        if (i >= n || text.at(i) != QLatin1Char('='))
            continue;
        const QString key = text.mid(keyStart, i - keyStart);
        ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            const int start = ++i;
            while (i < n && text.at(i) != QLatin1Char('"'))
                i += text.at(i) == QLatin1Char('\\') ? 2 : 1;
            value = unescapeSsid(text.mid(start, qMin(i, n) - start));
            ++i;
        } else {
            const int start = i;
            while (i < n && text.at(i) != QLatin1Char(' '))
                ++i;
            value = text.mid(start, i - start);
        }
        // When a key appears twice, the first value wins.
        if (!args.contains(key))
            args.insert(key, value);
    }
    return args;
}

// The longest accepted prefix, empty when the first character is rejected; for example,
// "aa:bb:cc:dd:ee:ff," with hexOrColon drops the trailing comma.
QString leading(const QString &value, bool (*accept)(QChar))
{
    int i = 0;
    while (i < value.size() && accept(value.at(i)))
        ++i;
    return value.left(i);
}

} // namespace

WpaEvent WpaEvent::parse(const QString &message)
{
    WpaEvent event;
    QString text = message;
    // Priority prefix "<N>", then the interface name of a global control socket.
    if (text.startsWith(QLatin1Char('<'))) {
        const int end = text.indexOf(QLatin1Char('>'));
        // A "<" without a closing ">" leaves the event as Other with an empty name.
        if (end < 0)
            return event;
        text = text.mid(end + 1);
    }
    if (text.startsWith(QLatin1String("IFNAME="))) {
        const int space = text.indexOf(QLatin1Char(' '));
        // "IFNAME=" with nothing after it leaves an empty name, so the event is Other.
        text = space < 0 ? QString() : text.mid(space + 1);
    }
    const int space = text.indexOf(QLatin1Char(' '));
    event.name = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1);

    const auto args = [&rest] { return eventArguments(rest); };
    const auto hexOrColon
        = [](QChar c) { return c.isDigit() || QStringLiteral("abcdefABCDEF:").contains(c); };
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };

    if (event.name == QLatin1String("CTRL-EVENT-CONNECTED")) {
        event.type = Connected;
        event.bssid = leading(args().value(QStringLiteral("bssid")), hexOrColon);
    } else if (event.name == QLatin1String("CTRL-EVENT-DISCONNECTED")) {
        event.type = Disconnected;
        event.bssid = leading(args().value(QStringLiteral("bssid")), hexOrColon);
    } else if (event.name == QLatin1String("CTRL-EVENT-SCAN-RESULTS")) {
        event.type = ScanResults;
    } else if (event.name == QLatin1String("CTRL-EVENT-AUTH-REJECT")
               || event.name == QLatin1String("CTRL-EVENT-ASSOC-REJECT")) {
        event.type = AuthReject;
    } else if (event.name == QLatin1String("CTRL-EVENT-NETWORK-NOT-FOUND")) {
        event.type = NetworkNotFound;
    } else if (event.name == QLatin1String("CTRL-EVENT-SSID-TEMP-DISABLED")) {
        const auto a = args();
        // Any other reason leaves the event as Other.
        if (a.value(QStringLiteral("reason")) == QLatin1String("WRONG_KEY")) {
            event.type = WrongKey;
            event.ssid = a.value(QStringLiteral("ssid"));
        }
    } else if (event.name == QLatin1String("CTRL-EVENT-STATE-CHANGE")) {
        event.state = leading(args().value(QStringLiteral("state")), word);
        // A state value that starts with a rejected character leaves the event as Other.
        if (!event.state.isEmpty())
            event.type = StateChange;
    }
    return event;
}
