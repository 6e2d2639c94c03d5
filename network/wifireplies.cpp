/*
 * Turns supplicant reply text into WiFiNetwork and WiFiStatus records, and network values into the
 * forms the supplicant reads back. Every SSID is first unescaped to its raw bytes with
 * unescapeSsidBytes, and only then turned into a shown name with ssidDisplayText. Records are
 * matched by those bytes, never by the shown name. The scan, saved-network and status parsers all
 * share replyLines and the one-line helpers at the top of the file.
 */
#include "wifireplies.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <algorithm>

namespace {

// Blank lines are dropped. With "\r\n" line ends each line keeps its '\r', which callers trim or
// ssidField removes.
QStringList replyLines(const QString &reply)
{
    return reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An SSID field as printed: its spaces belong to the name; only a line end's carriage return goes.
QString ssidField(QString field)
{
    // Only one trailing carriage return goes and inner or edge spaces stay, so "  home \r" becomes
    // "  home ".
    if (field.endsWith(QLatin1Char('\r')))
        field.chop(1);
    return field;
}

int toInt(const QString &text, bool *ok = nullptr)
{
    // Surrounding whitespace is trimmed first, so "  3\n" gives 3. Text that is not a decimal
    // number gives 0 with *ok false.
    return text.trimmed().toInt(ok, 10);
}

// -1 marks a character that is not a hex digit, which makes the caller keep the backslash
// literally.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// Each character becomes bytes, with escapes decoded. For example "a\x41\\" gives 'a', 'A', '\'.
// An escape that cannot complete, such as "\q" or a "\x4" at the end, keeps its backslash, and the
// next character is then read on its own.
QByteArray unescapeSsidBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = text.at(i + 1);
            char simple = 0;
            switch (next.unicode()) {
            case '\\':
                simple = '\\';
                break;
            case '"':
                simple = '"';
                break;
            case 'n':
                simple = '\n';
                break;
            case 'r':
                simple = '\r';
                break;
            case 't':
                simple = '\t';
                break;
            case 'e':
                simple = '\033';
                break;
            default:
                break;
            }
            // simple stays 0 for every character that is not one of the listed escapes, so 0 means
            // "try \x next".
            if (simple) {
                bytes.append(simple);
                ++i;
                continue;
            }
            if (next == QLatin1Char('x') && i + 3 < n) {
                const int hi = hexDigit(text.at(i + 2));
                const int lo = hexDigit(text.at(i + 3));
                if (hi >= 0 && lo >= 0) {
                    bytes.append(static_cast<char>(hi * 16 + lo));
                    i += 3;
                    continue;
                }
            }
        }
        // Characters at or above 0x80 are written as UTF-8, so an unescaped non-ASCII name keeps
        // its UTF-8 bytes.
        if (c.unicode() < 0x80)
            bytes.append(static_cast<char>(c.unicode()));
        else
            bytes.append(QString(c).toUtf8());
    }
    return bytes;
}

QString ssidDisplayText(const QByteArray &bytes)
{
    // Only the bytes before the first zero byte are shown; ssidBytes itself keeps them all.
    const int zero = bytes.indexOf('\0');
    const QByteArray shown = zero >= 0 ? bytes.left(zero) : bytes;
    const QString utf8 = QString::fromUtf8(shown);
    // This is a round-trip test. Invalid UTF-8 decodes to replacement characters that do not
    // encode back to the same bytes, so a mismatch (for example 0xC4 followed by 0xE3) means the
    // bytes are not UTF-8.
    if (utf8.toUtf8() == shown)
        return utf8;
    if (QTextCodec *gb18030 = QTextCodec::codecForName("GB18030")) {
        // ConvertInvalidToNull turns bad sequences into null characters. Since zero bytes were
        // already cut off, any null in the result marks an invalid sequence.
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
        const QString text = gb18030->toUnicode(shown.constData(), shown.size(), &state);
        // GB18030 text is accepted only with no invalid characters, no incomplete trailing bytes,
        // no nulls and no replacement characters.
        if (state.invalidChars == 0 && state.remainingChars == 0 && !text.contains(QChar::Null)
            && !text.contains(QChar::ReplacementCharacter))
            return text;
    }
    // The fallback is UTF-8 with replacement characters where the bytes were invalid.
    return utf8;
}

QString unescapeSsid(const QString &text)
{
    return ssidDisplayText(unescapeSsidBytes(text));
}

WiFiSecurity securityFromFlags(const QString &flags)
{
    // "WPA2" contains "WPA", so it must be tested first. A mixed flags column such as
    // "[WPA-PSK-CCMP][WPA2-PSK-CCMP]" gives WPA2.
    if (flags.contains(QLatin1String("WPA2")))
        return WPA2;
    if (flags.contains(QLatin1String("WPA")))
        return WPA;
    if (flags.contains(QLatin1String("WEP")))
        return WEP;
    return Open;
}

WiFiNetwork parseScanResultLine(const QString &line)
{
    WiFiNetwork network;
    // The fields are bssid, frequency, signal level, flags and SSID. The frequency field is not
    // read.
    const QStringList fields = line.split(QLatin1Char('\t'));
    // A short line leaves ssid empty, and parseScanResults then skips the record.
    if (fields.size() < 5)
        return network;
    network.bssid = fields.at(0).trimmed();
    network.signalLevel = toInt(fields.at(2));
    network.security = securityFromFlags(fields.at(3).trimmed());
    // The supplicant prints a tab in an SSID as "\t"; a raw one (from elsewhere) stays part of it.
    network.ssidBytes = unescapeSsidBytes(ssidField(fields.mid(4).join(QLatin1Char('\t'))));
    network.ssid = ssidDisplayText(network.ssidBytes);
    return network;
}

WiFiNetworkList parseScanResults(const QString &reply)
{
    WiFiNetworkList list;
    const QStringList lines = replyLines(reply);
    // The loop starts at 1 to skip the header line of the reply.
    for (int i = 1; i < lines.size(); ++i) {
        const WiFiNetwork network = parseScanResultLine(lines.at(i));
        // An empty name drops the line. This covers hidden networks and also SSIDs whose first
        // byte is zero.
        if (network.ssid.isEmpty())
            continue;
        // Networks are told apart by their bytes: two names that are not UTF-8 may show alike.
        auto held = std::find_if(list.begin(), list.end(), [&network](const WiFiNetwork &n) {
            return n.ssidBytes == network.ssidBytes;
        });
        // A duplicate replaces the held record only when strictly stronger. For example -60 then
        // -50 keeps -50, while two records at -55 keep the first.
        if (held == list.end())
            list.append(network);
        else if (network.signalLevel > held->signalLevel)
            *held = network;
    }
    // stable_sort keeps the reply's order among networks with equal signal.
    std::stable_sort(list.begin(), list.end(), [](const WiFiNetwork &a, const WiFiNetwork &b) {
        return a.signalLevel > b.signalLevel;
    });
    return list;
}

WiFiNetworkList parseSavedNetworks(const QString &reply)
{
    WiFiNetworkList list;
    const QStringList lines = replyLines(reply);
    for (int i = 1; i < lines.size(); ++i) {
        // The fields are id, SSID, bssid and flags. The bssid and flags fields are optional.
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        bool ok = false;
        WiFiNetwork network;
        network.networkId = toInt(fields.at(0), &ok);
        if (!ok || network.networkId < 0)
            continue;
        network.ssidBytes = unescapeSsidBytes(ssidField(fields.at(1)));
        network.ssid = ssidDisplayText(network.ssidBytes);
        if (fields.size() > 2)
            network.bssid = fields.at(2).trimmed();
        // The supplicant's flags column marks the selected network with a "[CURRENT]" tag.
        network.isCurrent = fields.size() > 3 && fields.at(3).contains(QLatin1String("CURRENT"));
        if (!network.ssid.isEmpty())
            list.append(network);
    }
    return list;
}

WiFiStatus parseStatus(const QString &reply)
{
    WiFiStatus status;
    for (const QString &line : replyLines(reply)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are trimmed and lower-cased, so "SSID=" and "ssid=" match alike.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("wpa_state")) {
            status.wpaState = value;
            status.connected = value == QLatin1String("COMPLETED");
        } else if (key == QLatin1String("ssid")) {
            // The SSID is read from the untrimmed value so that its spaces stay part of the name.
            // All other values are trimmed.
            status.ssidBytes = unescapeSsidBytes(ssidField(line.mid(eq + 1)));
            status.ssid = ssidDisplayText(status.ssidBytes);
        } else if (key == QLatin1String("ip_address")) {
            status.ipAddress = value;
        } else if (key == QLatin1String("auth_failures") || key == QLatin1String("last_auth_fail")) {
            // Any positive count marks an authentication failure. A non-numeric value counts as 0.
            if (toInt(value) > 0)
                status.error = QStringLiteral("AUTHENTICATION_FAILED");
        }
    }
    // An error wpa_state overrides the value set from the failure counters.
    if (status.wpaState == QLatin1String("WRONG_KEY"))
        status.error = QStringLiteral("WRONG_KEY");
    else if (status.wpaState == QLatin1String("AUTH_FAILED"))
        status.error = QStringLiteral("AUTH_FAILED");
    // A completed link with an address clears every error. For example, auth_failures=1 with
    // wpa_state=COMPLETED and ip_address set gives an empty error.
    if (status.connected && !status.ipAddress.isEmpty())
        status.error.clear();
    return status;
}

bool isStatusReply(const QString &reply)
{
    for (const QString &line : replyLines(reply)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().toLower() == QLatin1String("wpa_state"))
            return true;
    }
    return false;
}

int parseSignalPoll(const QString &reply)
{
    // The pattern is compiled once. The first "RSSI=" in the reply decides, so "RSSI=-58" gives
    // -58.
    static const QRegularExpression rssi(QStringLiteral("RSSI=(-?\\d+)"));
    const QRegularExpressionMatch match = rssi.match(reply);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : -1;
}

void markSavedNetworks(WiFiNetworkList &scanned, const WiFiNetworkList &saved)
{
    for (WiFiNetwork &network : scanned) {
        for (const WiFiNetwork &s : saved) {
            // The first saved match wins. A scanned network with no saved match keeps id -1 and
            // isSaved false.
            if (s.ssidBytes == network.ssidBytes) {
                network.networkId = s.networkId;
                network.isSaved = true;
                break;
            }
        }
    }
}

int parseNetworkId(const QString &reply)
{
    bool ok = false;
    const int id = toInt(reply, &ok);
    // A reply like "FAIL" or a negative number gives -1.
    return ok && id >= 0 ? id : -1;
}

QString ssidValue(const QByteArray &ssid)
{
    // Each byte becomes two lower-case hex digits, so "ab" becomes "6162".
    return QString::fromLatin1(ssid.toHex());
}

QString ssidValue(const QString &ssid)
{
    return ssidValue(ssid.toUtf8());
}

QString passphraseValue(const QString &passphrase)
{
    // The passphrase is inserted as is, with no escaping. For example, secret becomes "secret"
    // with quotes added.
    return QLatin1Char('"') + passphrase + QLatin1Char('"');
}

bool isStorablePassphrase(const QString &passphrase)
{
    // Characters below 0x20 and DEL (0x7f) are rejected, so a tab or line break fails. An empty
    // passphrase passes.
    return std::none_of(passphrase.cbegin(), passphrase.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString wifiSecurityText(int security)
{
    switch (security) {
    case Open:
        return QStringLiteral("None");
    case WEP:
        return QStringLiteral("WEP");
    case WPA:
        return QStringLiteral("WPA-PSK");
    case WPA2:
        return QStringLiteral("WPA2-PSK");
    default:
        return QStringLiteral("Unknown");
    }
}

void registerWifiMetaTypes()
{
    // C++ runs a function-local static's initializer exactly once, even when threads call this at
    // the same time. Later calls do nothing.
    static const bool registered = [] {
        qRegisterMetaType<WiFiNetwork>("WiFiNetwork");
        qRegisterMetaType<WiFiNetworkList>("WiFiNetworkList");
        qRegisterMetaType<WiFiStatus>("WiFiStatus");
        return true;
    }();
    Q_UNUSED(registered)
}
