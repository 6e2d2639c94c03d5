// The parsers of the supplicant's replies and events, and the value forms sent to it.
#include "wifireplies.h"
#include "wpaevent.h"

#include <QtTest>

// Qt Test suite for the supplicant reply and event parsers. Each slot ending in _data fills a
// table of named rows, and QtTest runs the slot of the same name once per row. The other slots
// each check one fixed case.
class TestWifiReplies : public QObject
{
    Q_OBJECT
private slots:
    void unescapeSsid_data();
    void unescapeSsid();
    void ssidBytes_data();
    void ssidBytes();
    void networksByBytes();
    void securityFromFlags_data();
    void securityFromFlags();
    void scanResults_data();
    void scanResults();
    void savedNetworks();
    void markSaved();
    void status_data();
    void status();
    void statusReply_data();
    void statusReply();
    void signalPoll_data();
    void signalPoll();
    void networkId_data();
    void networkId();
    void values();
    void events_data();
    void events();
};

void TestWifiReplies::unescapeSsid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ssid");
    QTest::newRow("plain") << "Clinic"
                           << "Clinic";
    // The bytes C3 A9 decode together as one UTF-8 character, so the eleven characters of escape
    // text become a four-character name.
    QTest::newRow("utf-8 bytes") << "caf\\xc3\\xa9" << QString::fromUtf8("café");
    QTest::newRow("upper-case hex") << "caf\\xC3\\xA9" << QString::fromUtf8("café");
    QTest::newRow("quote and backslash") << "a\\\"b\\\\c"
                                         << "a\"b\\c";
    // \e becomes the escape control character, written here as octal 033.
    QTest::newRow("control escapes") << "a\\tb\\nc\\rd\\ee"
                                     << "a\tb\nc\rd\033e";
    // Only one hex digit follows \x before the text ends, so the backslash, x and 4 all stay as
    // literal characters.
    QTest::newRow("one hex digit at the end") << "abc\\x4"
                                              << "abc\\x4";
    QTest::newRow("not hex") << "a\\xzzb"
                             << "a\\xzzb";
    QTest::newRow("unknown escape kept") << "a\\qb"
                                         << "a\\qb";
    QTest::newRow("lone backslash at the end") << "ab\\"
                                               << "ab\\";
    // Only the displayed text ends at the zero byte. The ssidBytes rows show that the byte form
    // keeps it.
    QTest::newRow("zero byte ends it") << "ab\\x00cd"
                                       << "ab";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("equals and spaces") << "a = b"
                                       << "a = b";
}

// The :: prefix reaches the free function, which the slot of the same name hides inside the class.
void TestWifiReplies::unescapeSsid()
{
    QFETCH(QString, text);
    QFETCH(QString, ssid);
    QCOMPARE(::unescapeSsid(text), ssid);
}

// Each row gives three forms of one SSID: the escaped reply text, the decoded raw bytes, and the
// text shown to the user. The rows named gbk expect bytes that are not valid UTF-8 to be shown
// through a GBK reading. When the bytes fit neither encoding, the shown text is plain fromUtf8 of
// them.
void TestWifiReplies::ssidBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("gbk") << "\\xd5\\xef\\xcb\\xf9" << QByteArray("\xd5\xef\xcb\xf9")
                         << QString::fromUtf8("诊所");
    QTest::newRow("gbk and ascii") << "\\xca\\xd3\\xc1\\xa6 5G" << QByteArray("\xca\xd3\xc1\xa6 5G")
                                   << QString::fromUtf8("视力 5G");
    QTest::newRow("utf-8 first") << "caf\\xc3\\xa9" << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café");
    QTest::newRow("spaces kept") << "  Lobby  " << QByteArray("  Lobby  ") << "  Lobby  ";
    // The explicit length 5 is needed because the const char* constructor would stop at the
    // embedded zero.
    QTest::newRow("zero byte kept, not shown") << "Lab\\x00B" << QByteArray("Lab\0B", 5) << "Lab";
    // The literal is split because \xfeA would otherwise be read as a single, longer hex escape,
    // since C++ hex escapes take every following hex digit.
    QTest::newRow("neither") << "\\xff\\xfeA"
                             << QByteArray("\xff\xfe"
                                           "A")
                             << QString::fromUtf8("\xff\xfe"
                                                  "A");
    QTest::newRow("escapes") << "a\\\"b\\\\c\\t" << QByteArray("a\"b\\c\t") << "a\"b\\c\t";
}

void TestWifiReplies::ssidBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // All three checks must agree: unescapeSsid must give the same text as ssidDisplayText applied
    // to the decoded bytes.
    QCOMPARE(unescapeSsidBytes(text), bytes);
    QCOMPARE(ssidDisplayText(bytes), shown);
    QCOMPARE(::unescapeSsid(text), shown);
}

// Networks are identified by their raw SSID bytes, not by their shown text, both in scan results
// and when matching saved entries.
void TestWifiReplies::networksByBytes()
{
    // Two GBK names that read alike as UTF-8, names with spaces around them, names that differ
    // after a zero byte: each is a network of its own, kept as its bytes.
    const WiFiNetworkList scanned
        = parseScanResults(QStringLiteral("bssid / frequency / signal level / flags / ssid\n"
                                          "aa:00:00:00:00:01\t2412\t-40\t[ESS]\t\\xd5\\xef\\xcb\\xf9\n"
                                          "aa:00:00:00:00:02\t2412\t-45\t[ESS]\t\\xca\\xd3\\xc1\\xa6\n"
                                          "aa:00:00:00:00:03\t2412\t-50\t[ESS]\t  Lobby  \n"
                                          "aa:00:00:00:00:04\t2412\t-55\t[ESS]\tLab\\x00A\n"
                                          "aa:00:00:00:00:05\t2412\t-60\t[ESS]\tLab\\x00B\n"));
    QList<QByteArray> bytes;
    QStringList shown;
    for (const WiFiNetwork &n : scanned) {
        bytes << n.ssidBytes;
        shown << n.ssid;
    }
    // This order is strongest first (-40 down to -60), which here is also the order of the lines
    // in the reply.
    QCOMPARE(
        bytes,
        (QList<QByteArray> { QByteArray("\xd5\xef\xcb\xf9"), QByteArray("\xca\xd3\xc1\xa6"),
                             QByteArray("  Lobby  "), QByteArray("Lab\0A", 5), QByteArray("Lab\0B", 5) }));
    // Both Lab entries display as "Lab" because display stops at the zero byte. They still stay
    // two networks because their bytes differ after it.
    QCOMPARE(
        shown,
        (QStringList { QString::fromUtf8("诊所"), QString::fromUtf8("视力"), "  Lobby  ", "Lab", "Lab" }));

    WiFiNetworkList marked = scanned;
    const WiFiNetworkList saved
        = parseSavedNetworks(QStringLiteral("network id / ssid / bssid / flags\n"
                                            "3\t\\xca\\xd3\\xc1\\xa6\tany\t[CURRENT]\n"
                                            "4\t  Lobby  \tany\t\n"
                                            "5\tLab\\x00B\tany\t\n"));
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved[1].ssidBytes, QByteArray("  Lobby  "));
    // Matching by bytes gives these results. The first GBK name has no saved entry and keeps -1.
    // The second matches id 3. The spaced name matches id 4. Lab\0A does not match Lab\0B, so it
    // keeps -1, and Lab\0B takes id 5.
    markSavedNetworks(marked, saved);
    QList<int> ids;
    for (const WiFiNetwork &n : marked)
        ids << n.networkId;
    QCOMPARE(ids, (QList<int> { -1, 3, 4, -1, 5 }));

    const WiFiStatus status
        = parseStatus(QStringLiteral("wpa_state=COMPLETED\nssid=  Lobby  \r\nip_address=10.0.0.5\n"));
    QCOMPARE(status.ssid, QStringLiteral("  Lobby  "));
    QCOMPARE(status.ssidBytes, QByteArray("  Lobby  "));
    QCOMPARE(parseStatus(QStringLiteral("wpa_state=COMPLETED\nssid=Lab\\x00B\n")).ssidBytes,
             QByteArray("Lab\0B", 5));
    // ssidValue writes each byte as two lowercase hex digits, including the zero byte as 00. This
    // gives 4c 61 62 00 42 for the five bytes.
    QCOMPARE(ssidValue(QByteArray("Lab\0B", 5)), QStringLiteral("4c61620042"));
    QCOMPARE(ssidValue(QByteArray("\xd5\xef")), QStringLiteral("d5ef"));
}

// Security codes: 3 for any WPA2 tag (PSK or EAP), 2 for WPA alone, 1 for WEP, and 0 otherwise.
// Tags are matched case-sensitively.
void TestWifiReplies::securityFromFlags_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("security");
    // A network offering both WPA and WPA2 gets 3, so WPA2 takes precedence.
    QTest::newRow("wpa and wpa2") << "[WPA-PSK-TKIP][WPA2-PSK-CCMP][ESS]" << 3;
    QTest::newRow("wpa2 enterprise") << "[WPA2-EAP-CCMP][ESS]" << 3;
    QTest::newRow("wpa") << "[WPA-PSK-CCMP][ESS]" << 2;
    QTest::newRow("wep") << "[WEP][ESS]" << 1;
    QTest::newRow("open") << "[ESS]" << 0;
    QTest::newRow("lower case is not wpa") << "[wpa2-psk]" << 0;
}

void TestWifiReplies::securityFromFlags()
{
    QFETCH(QString, flags);
    QFETCH(int, security);
    QCOMPARE(int(::securityFromFlags(flags)), security);
}

// The first line of a scan reply is a header and is always skipped, whatever it says.
void TestWifiReplies::scanResults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected"); // "ssid|bssid|level|security", in order

    const QString header = QStringLiteral("bssid / frequency / signal level / flags / ssid\n");
    QTest::newRow("header only") << header << QStringList();
    // A null QString must also parse to an empty list.
    QTest::newRow("empty reply") << QString() << QStringList();
    QTest::newRow("sorted strongest first")
        << header
            + "aa:00:00:00:00:01\t2412\t-70\t[ESS]\tWeak\n"
              "aa:00:00:00:00:02\t2437\t-40\t[WPA2-PSK-CCMP][ESS]\tStrong\n"
        << QStringList { "Strong|aa:00:00:00:00:02|-40|3", "Weak|aa:00:00:00:00:01|-70|0" };
    // Duplicate SSIDs collapse into one entry that keeps the stronger access point: -50 beats -70
    // even though it comes second.
    QTest::newRow("duplicate keeps the stronger") << header
            + "aa:00:00:00:00:01\t2412\t-70\t[ESS]\tClinic\n"
              "aa:00:00:00:00:02\t5180\t-50\t[ESS]\tClinic\n"
                                                  << QStringList { "Clinic|aa:00:00:00:00:02|-50|0" };
    // At equal signal levels the first line seen wins, so bssid 01 is kept rather than 02.
    QTest::newRow("duplicate at equal level keeps the first")
        << header
            + "aa:00:00:00:00:01\t2412\t-50\t[ESS]\tClinic\n"
              "aa:00:00:00:00:02\t5180\t-50\t[ESS]\tClinic\n"
        << QStringList { "Clinic|aa:00:00:00:00:01|-50|0" };
    // An empty SSID and an SSID made only of zero bytes both count as hidden and are dropped,
    // although they are the strongest rows.
    QTest::newRow("hidden network dropped") << header
            + "aa:00:00:00:00:01\t2412\t-40\t[WPA2-PSK-CCMP][ESS]\t\n"
              "aa:00:00:00:00:03\t2412\t-45\t[WPA2-PSK-CCMP][ESS]\t\\x00\\x00\n"
              "aa:00:00:00:00:02\t2412\t-60\t[ESS]\tSeen\n"
                                            << QStringList { "Seen|aa:00:00:00:00:02|-60|0" };
    // A line with fewer than the five tab-separated fields is discarded.
    QTest::newRow("short line dropped") << header + "aa:00:00:00:00:01\t2412\t-40\n" << QStringList();
    QTest::newRow("escaped ssid")
        << header + "aa:00:00:00:00:01\t2412\t-40\t[ESS]\tCaf\\xc3\\xa9 \\\"Ojo\\\"\n"
        << QStringList { QString::fromUtf8("Café \"Ojo\"|aa:00:00:00:00:01|-40|0") };
    // A level that is not a number reads as 0, but the network is still kept.
    QTest::newRow("level not a number reads 0") << header + "aa:00:00:00:00:01\t2412\tx\t[ESS]\tOdd\n"
                                                << QStringList { "Odd|aa:00:00:00:00:01|0|0" };
    // Blank lines are skipped, each field is trimmed (the bssid and " -55 "), and the trailing \r
    // is removed.
    QTest::newRow("blank lines and carriage returns")
        << header + "\n aa:00:00:00:00:01 \t2412\t -55 \t[ESS]\tSpaced\r\n\n"
        << QStringList { "Spaced|aa:00:00:00:00:01|-55|0" };
}

void TestWifiReplies::scanResults()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);
    QStringList got;
    // Scan parsing alone never marks anything as saved or current. The id stays -1 until
    // markSavedNetworks runs.
    for (const WiFiNetwork &n : parseScanResults(reply)) {
        QCOMPARE(n.networkId, -1);
        QVERIFY(!n.isSaved && !n.isCurrent);
        // The enum is cast to int so that it prints as the number used in the expected strings.
        got << QStringLiteral("%1|%2|%3|%4").arg(n.ssid, n.bssid).arg(n.signalLevel).arg(int(n.security));
    }
    QCOMPARE(got, expected);
}

// Three lines are dropped: one whose id is not a number, one with only an id, and one with an
// empty SSID. A line with just an id and an SSID is kept with an empty bssid, which leaves 3 of
// the 6 lines.
void TestWifiReplies::savedNetworks()
{
    const WiFiNetworkList list = parseSavedNetworks(QStringLiteral("network id / ssid / bssid / flags\n"
                                                                   "0\tClinic\tany\t[CURRENT]\n"
                                                                   "1\tGuest\tany\t[DISABLED]\n"
                                                                   "x\tNot a number\tany\t\n"
                                                                   "2\n"
                                                                   "3\t\tany\t\n"
                                                                   "4\tCaf\\xc3\\xa9\n"));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].networkId, 0);
    QCOMPARE(list[0].ssid, QStringLiteral("Clinic"));
    QCOMPARE(list[0].bssid, QStringLiteral("any"));
    // The [CURRENT] flag sets isCurrent. [DISABLED] does not set it.
    QVERIFY(list[0].isCurrent);
    QCOMPARE(list[1].networkId, 1);
    QVERIFY(!list[1].isCurrent);
    QCOMPARE(list[2].networkId, 4);
    QCOMPARE(list[2].ssid, QString::fromUtf8("Café"));
    QVERIFY(list[2].bssid.isEmpty());
    QCOMPARE(list[2].signalLevel, 0);
    // A reply holding only the header yields no networks.
    QVERIFY(parseSavedNetworks(QStringLiteral("network id / ssid / bssid / flags\n")).isEmpty());
}

void TestWifiReplies::markSaved()
{
    // The header line "h" is arbitrary because the first line is skipped.
    WiFiNetworkList scanned
        = parseScanResults(QStringLiteral("h\n"
                                          "aa:00:00:00:00:01\t2412\t-40\t[ESS]\tClinic\n"
                                          "aa:00:00:00:00:02\t2412\t-50\t[ESS]\tOther\n"));
    // Two saved entries share the SSID Clinic. The scanned entry takes id 5 from the first one
    // even though its bssid differs from the scan, and it is not marked current although entry 6
    // is [CURRENT].
    markSavedNetworks(scanned,
                      parseSavedNetworks(QStringLiteral("h\n5\tClinic\t11:22:33:44:55:66\t\n"
                                                        "6\tClinic\tany\t[CURRENT]\n")));
    QCOMPARE(scanned[0].networkId, 5);
    QVERIFY(scanned[0].isSaved);
    QVERIFY(!scanned[0].isCurrent);
    QCOMPARE(scanned[1].networkId, -1);
    QVERIFY(!scanned[1].isSaved);
}

// Rules fixed by these rows. connected needs the exact state COMPLETED. A positive auth_failures
// or last_auth_fail sets AUTHENTICATION_FAILED, unless connected with an IP address. WRONG_KEY and
// AUTH_FAILED states become the error themselves. Keys are case-insensitive, and the value starts
// after the first '='.
void TestWifiReplies::status_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("error");

    QTest::newRow("connected")
        << "bssid=aa:00:00:00:00:01\nssid=Clinic\nwpa_state=COMPLETED\nip_address=10.0.0.5\n"
        << true << "Clinic"
        << "10.0.0.5"
        << "COMPLETED"
        << "";
    QTest::newRow("connected clears auth failures")
        << "wpa_state=COMPLETED\nssid=Clinic\nip_address=10.0.0.5\nauth_failures=2\n"
        << true << "Clinic"
        << "10.0.0.5"
        << "COMPLETED"
        << "";
    // Without an ip_address the earlier failure count still reports an error, even though the
    // state is COMPLETED.
    QTest::newRow("connected without address keeps the error")
        << "wpa_state=COMPLETED\nssid=Clinic\nauth_failures=2\n"
        << true << "Clinic"
        << ""
        << "COMPLETED"
        << "AUTHENTICATION_FAILED";
    QTest::newRow("auth failures") << "wpa_state=DISCONNECTED\nauth_failures=1\n"
                                   << false << ""
                                   << ""
                                   << "DISCONNECTED"
                                   << "AUTHENTICATION_FAILED";
    QTest::newRow("last auth fail") << "wpa_state=SCANNING\nlast_auth_fail=3\n"
                                    << false << ""
                                    << ""
                                    << "SCANNING"
                                    << "AUTHENTICATION_FAILED";
    QTest::newRow("zero failures") << "wpa_state=SCANNING\nauth_failures=0\n"
                                   << false << ""
                                   << ""
                                   << "SCANNING"
                                   << "";
    QTest::newRow("failures not a number") << "wpa_state=SCANNING\nauth_failures=many\n"
                                           << false << ""
                                           << ""
                                           << "SCANNING"
                                           << "";
    QTest::newRow("wrong key state") << "wpa_state=WRONG_KEY\n"
                                     << false << ""
                                     << ""
                                     << "WRONG_KEY"
                                     << "WRONG_KEY";
    // The state name takes precedence over the failure count, so the error is AUTH_FAILED and not
    // AUTHENTICATION_FAILED.
    QTest::newRow("auth failed state") << "wpa_state=AUTH_FAILED\nauth_failures=1\n"
                                       << false << ""
                                       << ""
                                       << "AUTH_FAILED"
                                       << "AUTH_FAILED";
    QTest::newRow("key in capitals") << "SSID=Upper\nWPA_STATE=COMPLETED\n"
                                     << true << "Upper"
                                     << ""
                                     << "COMPLETED"
                                     << "";
    // Only the first '=' separates key from value, so the SSID keeps the rest intact.
    QTest::newRow("ssid holding =") << "wpa_state=COMPLETED\nssid=a=b==c\nip_address=10.0.0.9\n"
                                    << true << "a=b==c"
                                    << "10.0.0.9"
                                    << "COMPLETED"
                                    << "";
    QTest::newRow("escaped ssid") << "wpa_state=COMPLETED\nssid=caf\\xc3\\xa9 \\\"x\\\"\n"
                                  << true << QString::fromUtf8("café \"x\"") << ""
                                  << "COMPLETED"
                                  << "";
    // The key is case-insensitive but the state value is not: "completed" does not count as
    // connected, though it is still reported as the state.
    QTest::newRow("lowercase state is not completed") << "wpa_state=completed\n"
                                                      << false << ""
                                                      << ""
                                                      << "completed"
                                                      << "";
    QTest::newRow("lines without =") << "garbage\n\nwpa_state=INACTIVE\n"
                                     << false << ""
                                     << ""
                                     << "INACTIVE"
                                     << "";
    QTest::newRow("empty") << "" << false << ""
                           << ""
                           << ""
                           << "";
}

void TestWifiReplies::status()
{
    QFETCH(QString, reply);
    const WiFiStatus s = parseStatus(reply);
    QTEST(s.connected, "connected");
    QTEST(s.ssid, "ssid");
    QTEST(s.ipAddress, "ip");
    QTEST(s.wpaState, "state");
    QTEST(s.error, "error");
    // signal stays 0 in every row, so a status reply alone never sets it.
    QCOMPARE(s.signal, 0);
}

// A reply counts as status when a line starts with the wpa_state key, in any case. The same text
// appearing inside an SSID value does not count.
void TestWifiReplies::statusReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("isStatus");
    QTest::newRow("status") << "bssid=aa:00:00:00:00:01\nssid=Clinic\nwpa_state=COMPLETED\n" << true;
    QTest::newRow("key in capitals") << "WPA_STATE=SCANNING\n" << true;
    QTest::newRow("OK") << "OK\n" << false;
    QTest::newRow("FAIL") << "FAIL\n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("saved networks") << "network id / ssid / bssid / flags\n0\tClinic\tany\t[CURRENT]\n"
                                    << false;
    QTest::newRow("signal poll") << "RSSI=-48\nLINKSPEED=65\n" << false;
    QTest::newRow("state in an ssid") << "ssid=wpa_state=COMPLETED\n" << false;
}

void TestWifiReplies::statusReply()
{
    QFETCH(QString, reply);
    QTEST(isStatusReply(reply), "isStatus");
}

// The RSSI line may be on any line and may be signed. If it is missing or not a number, the result
// is -1.
void TestWifiReplies::signalPoll_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("rssi");
    QTest::newRow("negative") << "RSSI=-48\nLINKSPEED=65\nNOISE=9999\nFREQUENCY=5180\n" << -48;
    QTest::newRow("positive") << "RSSI=5\n" << 5;
    QTest::newRow("not first line") << "LINKSPEED=65\nRSSI=-70\n" << -70;
    QTest::newRow("none") << "LINKSPEED=65\n" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("not a number") << "RSSI=abc\n" << -1;
}

void TestWifiReplies::signalPoll()
{
    QFETCH(QString, reply);
    QTEST(parseSignalPoll(reply), "rssi");
}

// Only a plain non-negative decimal number, with surrounding whitespace allowed, is accepted.
// FAIL, negative numbers, empty text and hex prefixes give -1.
void TestWifiReplies::networkId_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << "3\n" << 3;
    QTest::newRow("spaces") << "  12 " << 12;
    QTest::newRow("FAIL") << "FAIL" << -1;
    QTest::newRow("negative") << "-4" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("hex") << "0x3" << -1;
}

void TestWifiReplies::networkId()
{
    QFETCH(QString, reply);
    QTEST(parseNetworkId(reply), "id");
}

// ssidValue sends the UTF-8 bytes as hex, so quotes need no escaping. passphraseValue wraps the
// text in double quotes and leaves inner quotes and backslashes as they are. isStorablePassphrase
// accepts spaces, quotes, backslash, '=' and non-ASCII, but rejects line breaks and tabs.
void TestWifiReplies::values()
{
    QCOMPARE(ssidValue(QStringLiteral("ab")), QStringLiteral("6162"));
    // é is the two bytes c3 a9 in UTF-8, followed by 22 for the double quote and 27 for the single
    // quote.
    QCOMPARE(ssidValue(QString::fromUtf8("é\"'")), QStringLiteral("c3a92227"));
    QCOMPARE(passphraseValue(QStringLiteral("a\"b\\c 'd=e")), QStringLiteral("\"a\"b\\c 'd=e\""));
    QVERIFY(isStorablePassphrase(QString::fromUtf8("pass wörd \"'\\=")));
    QVERIFY(!isStorablePassphrase(QStringLiteral("line\nbreak")));
    QVERIFY(!isStorablePassphrase(QStringLiteral("tab\there")));
    QCOMPARE(wifiSecurityText(0), QStringLiteral("None"));
    QCOMPARE(wifiSecurityText(3), QStringLiteral("WPA2-PSK"));
    // A code outside the known range falls back to "Unknown".
    QCOMPARE(wifiSecurityText(7), QStringLiteral("Unknown"));
}

// The event name must follow directly after an optional <n> priority prefix and an optional
// IFNAME= prefix. It must also be followed by a space or the end of the text. Values come from
// key=value fields after the name.
void TestWifiReplies::events_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value"); // bssid, ssid or state, whichever the type carries

    // The real connected message carries no bssid= field, so the bssid stays empty.
    QTest::newRow("connected, real form")
        << "<3>CTRL-EVENT-CONNECTED - Connection to 02:11:22:33:44:01 completed [id=0 id_str=]"
        << int(WpaEvent::Connected) << "";
    QTest::newRow("connected with bssid=") << "<3>CTRL-EVENT-CONNECTED bssid=02:11:22:33:44:01"
                                           << int(WpaEvent::Connected) << "02:11:22:33:44:01";
    QTest::newRow("disconnected")
        << "<3>CTRL-EVENT-DISCONNECTED bssid=aa:bb:cc:dd:ee:ff reason=3 locally_generated=1"
        << int(WpaEvent::Disconnected) << "aa:bb:cc:dd:ee:ff";
    QTest::newRow("scan results") << "<2>CTRL-EVENT-SCAN-RESULTS " << int(WpaEvent::ScanResults) << "";
    QTest::newRow("global socket prefix")
        << "<2>IFNAME=wlan0 CTRL-EVENT-SCAN-RESULTS" << int(WpaEvent::ScanResults) << "";
    // Both AUTH-REJECT and ASSOC-REJECT map to AuthReject, and no value is checked for them.
    QTest::newRow("auth reject") << "<3>CTRL-EVENT-AUTH-REJECT 02:11:22:33:44:01 auth_type=0 status_code=1"
                                 << int(WpaEvent::AuthReject) << "";
    QTest::newRow("assoc reject") << "<3>CTRL-EVENT-ASSOC-REJECT bssid=02:11:22:33:44:01 status_code=1"
                                  << int(WpaEvent::AuthReject) << "";
    QTest::newRow("not found") << "<3>CTRL-EVENT-NETWORK-NOT-FOUND" << int(WpaEvent::NetworkNotFound) << "";
    QTest::newRow("wrong key") << "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"Clinic\" auth_failures=1 "
                                  "duration=10 reason=WRONG_KEY"
                               << int(WpaEvent::WrongKey) << "Clinic";
    // The quoted SSID is unescaped, so an escaped quote does not end it, and the '=' and space
    // inside it are kept.
    QTest::newRow("wrong key, escaped ssid") << "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"a\\\" "
                                                "b=c\\xc3\\xa9\" auth_failures=1 reason=WRONG_KEY"
                                             << int(WpaEvent::WrongKey) << QString::fromUtf8("a\" b=cé");
    QTest::newRow("temp disabled, other reason") << "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"Clinic\" "
                                                    "auth_failures=1 duration=10 reason=CONN_FAILED"
                                                 << int(WpaEvent::Other) << "";
    // reason is read from outside the quoted SSID, so the name's text cannot change the type. The
    // real reason here is CONN_FAILED.
    QTest::newRow("ssid cannot fake the reason") << "<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"x "
                                                    "reason=WRONG_KEY\" auth_failures=1 reason=CONN_FAILED"
                                                 << int(WpaEvent::Other) << "";
    // The state number is kept as text. The upper-case BSSID and SSID fields are not checked for
    // this type.
    QTest::newRow("state change") << "<3>CTRL-EVENT-STATE-CHANGE id=0 state=9 BSSID=aa:bb:cc:dd:ee:ff SSID=x"
                                  << int(WpaEvent::StateChange) << "9";
    // A state change with no state= field is reported as Other.
    QTest::newRow("state change without state")
        << "<3>CTRL-EVENT-STATE-CHANGE id=0" << int(WpaEvent::Other) << "";
    // Names inside other events' text (an access point's name in a scan or log line) are not events.
    QTest::newRow("name later in text")
        << "<3>Trying to associate with SSID 'CTRL-EVENT-CONNECTED bssid=1'" << int(WpaEvent::Other) << "";
    // The name must end at a space or the end of the text, so a longer name sharing the prefix is
    // not the event.
    QTest::newRow("prefix of a longer name") << "<3>CTRL-EVENT-CONNECTED-FAKE" << int(WpaEvent::Other) << "";
    QTest::newRow("no priority prefix") << "CTRL-EVENT-DISCONNECTED bssid=aa:bb:cc:dd:ee:ff"
                                        << int(WpaEvent::Disconnected) << "aa:bb:cc:dd:ee:ff";
    // A prefix without its closing '>' is not stripped, so the text does not start with an event
    // name and the result is Other.
    QTest::newRow("unclosed prefix") << "<3CTRL-EVENT-CONNECTED" << int(WpaEvent::Other) << "";
    QTest::newRow("empty") << "" << int(WpaEvent::Other) << "";
}

// Only the field that the event type carries is compared. For every other type the value column is
// ignored.
void TestWifiReplies::events()
{
    QFETCH(QString, message);
    QFETCH(int, type);
    QFETCH(QString, value);
    const WpaEvent e = WpaEvent::parse(message);
    QCOMPARE(int(e.type), type);
    // default covers AuthReject, ScanResults, NetworkNotFound and Other, which carry no checked
    // value.
    switch (e.type) {
    case WpaEvent::Connected:
    case WpaEvent::Disconnected:
        QCOMPARE(e.bssid, value);
        break;
    case WpaEvent::WrongKey:
        QCOMPARE(e.ssid, value);
        break;
    case WpaEvent::StateChange:
        QCOMPARE(e.state, value);
        break;
    default:
        break;
    }
}

// This creates a QCoreApplication without a GUI and runs every slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWifiReplies)
#include "tst_wifireplies.moc"
