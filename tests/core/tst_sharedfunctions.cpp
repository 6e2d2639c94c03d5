/*
 * Data-driven tests for free helper functions used across the program. They cover region codes,
 * server URLs read from a deployment ini file, upgrade URLs, version splitting and comparison,
 * upgrade manifest parsing with the choice of the next version, and display formatting of
 * refraction values. They also cover input checks for mail addresses, printer ids, Wi-Fi and text,
 * and the parsing of the server's comma-separated result reply. Most checks come in pairs: a _data
 * slot fills a table of named rows, and the matching slot fetches each row and compares a single
 * call's result with it. The URL tests point an environment variable at a temporary ini file
 * through ScopedEnv.
 */
#include "displaytexts.h"
#include "inputchecks.h"
#include "resultreply.h"
#include "scopedenv.h"
#include "serverurls.h"
#include "versions.h"

#include <QTemporaryDir>
#include <QtTest>

// Slots are grouped by topic: URLs, then versions and manifests, then display texts, then input
// checks, then result replies.
class TestSharedFunctions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void regionCode_data();
    void regionCode();
    void serverUrlsFromDeployment();
    void serverUrlsDefaultToLocalhost();
    void buildUpgradeUrl_data();
    void buildUpgradeUrl();

    void splitVersion_data();
    void splitVersion();
    void compareVersions_data();
    void compareVersions();
    void parseUpgradeManifest_data();
    void parseUpgradeManifest();
    void isPlainPackageName_data();
    void isPlainPackageName();
    void selectNextVersion_data();
    void selectNextVersion();

    void formatDiopter_data();
    void formatDiopter();
    void displayAxis_data();
    void displayAxis();
    void displayOrDash();

    void isValidEmail_data();
    void isValidEmail();
    void isValidPrinterId_data();
    void isValidPrinterId();
    void wifiChecks();
    void textChecks();

    void parseResultReply_data();
    void parseResultReply();
    void replyTextsOfAnyLength();
};

void TestSharedFunctions::regionCode_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("code");
    // Regions 0 to 2 map to their own codes. Any other value, above or below that range, falls
    // back to "us".
    QTest::newRow("America") << 0 << "us";
    QTest::newRow("India") << 1 << "in";
    QTest::newRow("China") << 2 << "cn";
    QTest::newRow("7") << 7 << "us";
    QTest::newRow("-1") << -1 << "us";
}

void TestSharedFunctions::regionCode()
{
    QFETCH(int, region);
    QFETCH(QString, code);
    // The global-scope qualifier calls the free function rather than this slot, which has the same
    // name.
    QCOMPARE(::regionCode(region), code);
}

void TestSharedFunctions::serverUrlsFromDeployment()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("deployment.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes one [screening] group with a host for each upload target. serverBaseUrl puts each
    // host between the scheme and port 15000, then adds a path that differs only for the China
    // target.
    f.write("[screening]\nchina_host=cn.screen.test\nindia_host=in.screen.test\n"
            "philippines_host=ph.screen.test\nus_host=us.screen.test\n");
    f.close();
    // The file is closed before this line so that its contents are on disk when the URL functions
    // read it.
    const ScopedEnv deployment("OCULANE_DEPLOYMENT", QFile::encodeName(ini));

    QCOMPARE(serverBaseUrl(UploadChina), QStringLiteral("http://cn.screen.test:15000/upload_pupil_images"));
    QCOMPARE(serverBaseUrl(UploadIndia), QStringLiteral("http://in.screen.test:15000/production"));
    QCOMPARE(serverBaseUrl(UploadPhilip), QStringLiteral("http://ph.screen.test:15000/production"));
    QCOMPARE(serverBaseUrl(UploadUs), QStringLiteral("http://us.screen.test:15000/production"));
    // Targets outside the known four, such as 9 and -1, fall back to the China URL, whereas
    // regionCode falls back to "us".
    QCOMPARE(serverBaseUrl(9), QStringLiteral("http://cn.screen.test:15000/upload_pupil_images"));
    QCOMPARE(serverBaseUrl(-1), QStringLiteral("http://cn.screen.test:15000/upload_pupil_images"));
    // The MAC goes in unescaped, colons and all.
    QCOMPARE(serverEndpointUrl(UploadUs, QStringLiteral("02:0C:43:5A:7E:19")),
             QStringLiteral("http://us.screen.test:15000/production/02:0C:43:5A:7E:19"));
    // A path with a %-sequence is not taken for a placeholder.
    QCOMPARE(serverEndpointUrl(UploadIndia, QStringLiteral("%1x")),
             QStringLiteral("http://in.screen.test:15000/production/%1x"));
}

void TestSharedFunctions::serverUrlsDefaultToLocalhost()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path names a file that is never created, so every host becomes localhost while the port
    // and paths stay the same.
    const ScopedEnv deployment("OCULANE_DEPLOYMENT",
                               QFile::encodeName(dir.filePath(QStringLiteral("missing.ini"))));
    QCOMPARE(serverBaseUrl(UploadChina), QStringLiteral("http://localhost:15000/upload_pupil_images"));
    QCOMPARE(serverBaseUrl(UploadUs), QStringLiteral("http://localhost:15000/production"));
}

void TestSharedFunctions::buildUpgradeUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("url");

    // The product name is lowercased, but the region keeps its case ("IN" stays upper case). Any
    // run of trailing slashes on the base collapses, so a single slash joins each part.
    QTest::newRow("plain") << "http://upd.test/ota"
                           << "TessaView"
                           << "us"
                           << "versionMulti.txt"
                           << "http://upd.test/ota/tessaview/us/versionMulti.txt";
    QTest::newRow("one slash") << "http://upd.test/ota/"
                               << "TV"
                               << "cn"
                               << "Fw_1.0.8.tar.gz"
                               << "http://upd.test/ota/tv/cn/Fw_1.0.8.tar.gz";
    QTest::newRow("two slashes") << "http://upd.test/ota//"
                                 << "TV"
                                 << "IN"
                                 << "a.txt"
                                 << "http://upd.test/ota/tv/IN/a.txt";
}

void TestSharedFunctions::buildUpgradeUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, product);
    QFETCH(QString, region);
    QFETCH(QString, file);
    QFETCH(QString, url);
    QCOMPARE(::buildUpgradeUrl(base, product, region, file), url);
}

void TestSharedFunctions::splitVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    // One leading v or V is dropped, the rest splits on dots and hyphens, and empty parts are
    // discarded, so "1..2.-3-" gives 1, 2, 3. In the comma row, "a-b" after the comma stays whole.
    // "vv2" shows that only one v is removed.
    QTest::newRow("beta") << "v1.0.7-beta" << QStringList { "1", "0", "7", "beta" };
    QTest::newRow("Ext") << "V1.0.7-Ext" << QStringList { "1", "0", "7", "Ext" };
    QTest::newRow("empty parts") << "1..2.-3-" << QStringList { "1", "2", "3" };
    QTest::newRow("comma before hyphen") << "1.2,a-b" << QStringList { "1", "2", "a-b" };
    QTest::newRow("only v") << "v" << QStringList {};
    QTest::newRow("one v dropped") << "vv2" << QStringList { "v2" };
}

void TestSharedFunctions::splitVersion()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(::splitVersion(text), parts);
}

void TestSharedFunctions::compareVersions_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    // compareVersions is true only when the candidate is strictly newer, so equal versions give
    // false.
    QTest::newRow("equal") << "1.0.7"
                           << "1.0.7" << false;
    // Parts compare as numbers, so 10 beats 9 even though "1.0.10" sorts before "1.0.9" as text.
    QTest::newRow("numeric, not text order") << "1.0.10"
                                             << "1.0.9" << true;
    QTest::newRow("numeric reverse") << "1.0.9"
                                     << "1.0.10" << false;
    QTest::newRow("v prefix") << "v1.0.8"
                              << "1.0.7" << true;
    // With the same numbers, a release beats any text suffix. Suffixes compare as text while
    // ignoring case, so "RC" comes after "beta" and "BETA" equals "beta".
    QTest::newRow("release over beta") << "1.0.7"
                                       << "1.0.7-beta" << true;
    QTest::newRow("beta under release") << "1.0.7-beta"
                                        << "1.0.7" << false;
    QTest::newRow("release over device suffix") << "1.0.7"
                                                << "v1.0.7-Ext" << true;
    QTest::newRow("RC after beta") << "1.0.7-RC"
                                   << "1.0.7-beta" << true;
    QTest::newRow("text case-insensitive") << "1.0.7-BETA"
                                           << "1.0.7-beta" << false;
    QTest::newRow("extra part counts against") << "1.0.7.1"
                                               << "1.0.7" << false;
    QTest::newRow("V and v") << "V1.2"
                             << "v1.2" << false;
    QTest::newRow("older") << "1.0.6"
                           << "1.0.7" << false;
    // Both sides split to nothing, and nothing is not newer than nothing.
    QTest::newRow("both empty after split") << "v"
                                            << "." << false;
    // These parts are too large for a 32-bit int and must still compare by value.
    QTest::newRow("huge numbers") << "1.99999999999"
                                  << "1.99999999998" << true;
}

void TestSharedFunctions::compareVersions()
{
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(::compareVersions(candidate, current), newer);
}

namespace {

// "version=fileName/size/md5/extra" per entry, in key order.
QStringList describe(const QMap<QString, FirmwareVersion> &versions)
{
    QStringList out;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        const FirmwareVersion &v = it.value();
        // The chained arg calls fill %1 and %2 with the key and file name, %3 with the size as a
        // number, then %4 and %5 with the md5 and extra. An empty extra leaves a trailing slash,
        // as in "1.0.10=fw.tgz/1/m/".
        out << QStringLiteral("%1=%2/%3/%4/%5").arg(it.key(), v.fileName).arg(v.size).arg(v.md5, v.extra);
    }
    return out;
}

} // namespace

void TestSharedFunctions::parseUpgradeManifest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("path");

    // Per the rows below, an entry line reads version;file;size;md5 with an optional fifth field.
    // Lines starting with # and blank lines are skipped. Entries may sit before any header or
    // under a section, and [upgradePath] lists versions one per line.
    QTest::newRow("empty") << "" << QStringList {} << QStringList {};
    QTest::newRow("comments and a path only") << "# list\n\n[upgradePath]\n1.0.8\n"
                                              << QStringList {} << QStringList { "1.0.8" };
    // CR LF line ends are accepted, and each field is trimmed.
    QTest::newRow("unnamed section, CR LF, trimmed fields")
        << "# update list\r\n  1.0.8 ; fw_108.tgz ; 2048 ; BBB ; note \r\n"
        << QStringList { "1.0.8=fw_108.tgz/2048/BBB/note" } << QStringList {};
    // A line with fewer than four fields is skipped. A line whose version, file or md5 is empty
    // after trimming is also skipped, while the other lines still parse.
    QTest::newRow("three fields skipped") << "1.0.8;fw.tgz;1\n" << QStringList {} << QStringList {};
    QTest::newRow("empty version, file or digest skipped")
        << ";fw.tgz;1;m\n1.0.8;;1;m\n1.0.9;fw.tgz;1; \n1.0.10;fw.tgz;1;m\n"
        << QStringList { "1.0.10=fw.tgz/1/m/" } << QStringList {};
    // A size that is not a number becomes 0, and the entry is kept.
    QTest::newRow("size not a number")
        << "1.0.8;fw.tgz;big;m\n1.0.9;fw.tgz;-;m\n"
        << QStringList { "1.0.8=fw.tgz/0/m/", "1.0.9=fw.tgz/0/m/" } << QStringList {};
    // Fields beyond the fifth are ignored.
    QTest::newRow("six fields keep the fifth") << "1.0.8;fw.tgz;1;m;x;y\n"
                                               << QStringList { "1.0.8=fw.tgz/1/m/x" } << QStringList {};
    // When two lines name the same version, the later line replaces the earlier one in the map.
    QTest::newRow("later line of a version wins") << "[v1]\n1.0.8;a.tgz;1;m\n[v2]\n1.0.8;b.tgz;2;n\n"
                                                  << QStringList { "1.0.8=b.tgz/2/n/" } << QStringList {};
    // In [upgradePath], each trimmed line is taken whole as a version, even if it looks like an
    // entry.
    QTest::newRow("entry-like line in the path taken whole")
        << "[upgradePath]\n1.0.8;fw.tgz;1;m\n 1.0.9 \n"
        << QStringList {} << QStringList { "1.0.8;fw.tgz;1;m", "1.0.9" };
    // Only section names that begin with a lower-case v hold entries, and upgradePath is matched
    // case-sensitively. The lines under [V1], [Other] and [upgradepath] are therefore dropped,
    // while [v] on its own counts.
    QTest::newRow("upper-case V and other sections ignored")
        << "[V1]\n1.0.8;a.tgz;1;m\n[Other]\n1.0.9;b.tgz;1;m\n[upgradepath]\n1.0.9\n[v]\n2.0;c.tgz;3;k\n"
        << QStringList { "2.0=c.tgz/3/k/" } << QStringList {};
    QTest::newRow("unnamed section before sections, path in file order")
        << "1.0.6;a.tgz;1;m\n[upgradePath]\n1.0.9\n1.0.8\n[v1]\n1.0.8;b.tgz;1;m\n"
        << QStringList { "1.0.6=a.tgz/1/m/", "1.0.8=b.tgz/1/m/" } << QStringList { "1.0.9", "1.0.8" };
    // "[]" opens a section with an empty name, and its lines are dropped.
    QTest::newRow("[] is a section without a name") << "[]\n1.0.8;a.tgz;1;m\n"
                                                    << QStringList {} << QStringList {};
    // A lone "[" is not a header. It is read as a short entry line and skipped, so the entry after
    // it still parses in the unnamed section.
    QTest::newRow("lone [ is an entry line") << "[\n1.0.8;a.tgz;1;m\n"
                                             << QStringList { "1.0.8=a.tgz/1/m/" } << QStringList {};
    // The file name becomes a path in the download directory.
    QTest::newRow("file names that are not plain")
        << "1.0.1;../x.tgz;1;m\n1.0.2;sub/x.tgz;1;m\n1.0.3;/tmp/x;1;m\n1.0.4;..;1;m\n1.0.5;.;1;m\n"
           "1.0.6;a b.tgz;1;m\n1.0.7;x.tgz?a=1;1;m\n1.0.8;a..b.tgz;1;m\n1.0.9;fw\\x.tgz;1;m\n"
           "1.1.0;f\u00fc.tgz;1;m\n1.1.1;Fw_1.1-1.tar.gz;1;m\n"
        << QStringList { "1.1.1=Fw_1.1-1.tar.gz/1/m/" } << QStringList {};
}

void TestSharedFunctions::parseUpgradeManifest()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, path);
    const UpgradeManifest m = ::parseUpgradeManifest(text);
    // describe walks the QMap in key order, which is string order, so each expected list is
    // written in that order.
    QCOMPARE(describe(m.versions), entries);
    QCOMPARE(m.upgradePath, path);
    // A manifest is valid exactly when at least one entry survives. A path on its own does not
    // make it valid.
    QCOMPARE(m.valid, !entries.isEmpty());
    // Each stored FirmwareVersion repeats its map key in its version field.
    for (auto it = m.versions.cbegin(); it != m.versions.cend(); ++it)
        QCOMPARE(it.value().version, it.key());
}

void TestSharedFunctions::isPlainPackageName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    // Accepted names are non-empty and contain only ASCII letters, digits, dots, underscores and
    // hyphens, with no ".." anywhere. A single leading dot is allowed.
    QTest::newRow("ordinary") << "tessaview-1.0.8_rk52.tar.gz" << true;
    QTest::newRow("one letter") << "a" << true;
    QTest::newRow("hidden file") << ".pkg" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot dot inside") << "a..b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("query") << "a?b" << false;
    // A percent sign is rejected too, so an encoded separator cannot get through.
    QTest::newRow("percent") << "a%2fb" << false;
    QTest::newRow("non-ASCII letter") << "f\u00fc" << false;
    QTest::newRow("line feed") << "a\nb" << false;
}

void TestSharedFunctions::isPlainPackageName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(::isPlainPackageName(name), plain);
}

void TestSharedFunctions::selectNextVersion_data()
{
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");

    // Without a path, the result is the lowest available version that is newer than the current
    // one, using compareVersions order.
    QTest::newRow("lowest newer") << QStringList { "1.0.9", "1.0.8" } << QStringList {} << "1.0.7"
                                  << "1.0.8";
    // In text order 1.0.10 would come first.
    QTest::newRow("version order, not text order")
        << QStringList { "1.0.10", "1.0.8", "1.0.6" } << QStringList {} << "1.0.7"
        << "1.0.8";
    QTest::newRow("two-digit step") << QStringList { "1.0.10", "1.0.9", "1.0.11" } << QStringList {}
                                    << "1.0.9"
                                    << "1.0.10";
    // The running "v1.0.7-Ext" is older than the release 1.0.7, so that release comes before
    // 1.0.8.
    QTest::newRow("release of the running suffix")
        << QStringList { "1.0.7", "1.0.8" } << QStringList {} << "v1.0.7-Ext"
        << "1.0.7";
    // When nothing is newer, or the table is empty, the result is an empty string.
    QTest::newRow("none newer") << QStringList { "1.0.6", "1.0.7" } << QStringList {} << "1.0.7"
                                << "";
    QTest::newRow("empty table") << QStringList {} << QStringList {} << "1.0.7"
                                 << "";
    QTest::newRow("path: first newer step the table holds")
        << QStringList { "1.0.6", "1.0.8", "1.0.9", "1.0.10" }
        << QStringList { "1.0.6", "1.0.7.5", "1.0.9", "1.0.8" } << "1.0.7"
        << "1.0.9";
    // When the path names only versions missing from the table, the result is empty, and the newer
    // versions in the table are not used instead.
    QTest::newRow("path naming only missing versions")
        << QStringList { "1.0.8", "1.0.9" } << QStringList { "1.0.6", "2.0" } << "1.0.7"
        << "";
}

void TestSharedFunctions::selectNextVersion()
{
    QFETCH(QStringList, available);
    QFETCH(QStringList, path);
    QFETCH(QString, current);
    QFETCH(QString, next);
    QMap<QString, FirmwareVersion> versions;
    for (const QString &v : available)
        versions.insert(v, FirmwareVersion { v, QStringLiteral("f.tgz"), 1, QStringLiteral("m"), {} });
    QCOMPARE(::selectNextVersion(versions, path, current), next);
}

void TestSharedFunctions::formatDiopter_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    // Values are rounded to two decimals, with halves going away from zero: 0.005 becomes +0.01
    // and -0.125 becomes -0.13. Positive results get a plus sign. Zero, anything that rounds to
    // zero and empty input all give "-0.00".
    QTest::newRow("empty") << ""
                           << "-0.00";
    QTest::newRow("abc") << "abc"
                         << "ERR";
    // Text that does not parse as a finite number gives "ERR", including a single blank, "inf" and
    // "nan".
    QTest::newRow("blank") << " "
                           << "ERR";
    QTest::newRow("0") << "0"
                       << "-0.00";
    QTest::newRow("0.004") << "0.004"
                           << "-0.00";
    QTest::newRow("-0.004") << "-0.004"
                            << "-0.00";
    QTest::newRow("0.005") << "0.005"
                           << "+0.01";
    QTest::newRow("0.006") << "0.006"
                           << "+0.01";
    QTest::newRow("-0.125 half up") << "-0.125"
                                    << "-0.13";
    QTest::newRow("-2") << "-2"
                        << "-2.00";
    QTest::newRow("+1.5") << "+1.5"
                          << "+1.50";
    QTest::newRow("1.25") << "1.25"
                          << "+1.25";
    QTest::newRow("-0.75") << "-0.75"
                           << "-0.75";
    QTest::newRow("10") << "10"
                        << "+10.00";
    QTest::newRow("9.999") << "9.999"
                           << "+10.00";
    QTest::newRow("infinity") << "inf"
                              << "ERR";
    QTest::newRow("nan") << "nan"
                         << "ERR";
    // Never longer than the longest value (16 characters) once written out.
    QTest::newRow("16 characters written out") << "-999999999999.99"
                                               << "-999999999999.99";
    // Written out with a sign and two decimals, 9999999999999.99 needs 17 characters, one over the
    // limit.
    QTest::newRow("17 characters written out") << "9999999999999.99"
                                               << "ERR";
    // Sixteen digits would need twenty characters once a sign and ".00" are added.
    QTest::newRow("16 digits") << "5666666666666666"
                               << "ERR";
    // 1e300 parses as a number, but written out it is far too long.
    QTest::newRow("exponent form") << "1e300"
                                   << "ERR";
}

void TestSharedFunctions::formatDiopter()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(::formatDiopter(value), text);
}

void TestSharedFunctions::displayAxis_data()
{
    QTest::addColumn<QString>("cylinder");
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("text");

    // Small cylinders replace the axis with a fixed value whatever the axis is: 0, 0.25 and -0.25
    // give "5", while 0.3 and -0.5 give "10".
    QTest::newRow("cyl 0.25") << "0.25"
                              << "120"
                              << "5";
    QTest::newRow("cyl -0.25") << "-0.25"
                               << "120"
                               << "5";
    QTest::newRow("cyl 0") << "0"
                           << "33"
                           << "5";
    QTest::newRow("cyl 0.3") << "0.3"
                             << "120"
                             << "10";
    QTest::newRow("cyl -0.5") << "-0.5"
                              << "120"
                              << "10";
    // For larger cylinders, the axis is rounded and clamped to 0..180. An axis of 90 or less then
    // gains 5, and one above 90 loses 5: 90 gives 95, 91 gives 86, 0 gives 5 and 180 gives 175.
    QTest::newRow("axis 90") << "0.75"
                             << "90"
                             << "95";
    QTest::newRow("axis 91") << "0.75"
                             << "91"
                             << "86";
    QTest::newRow("axis 0") << "-1.0"
                            << "0"
                            << "5";
    QTest::newRow("axis 180") << "-1.0"
                              << "180"
                              << "175";
    // Clamping sends 200 and 1e30 to 180, which shows 175, and sends -10 to 0, which shows 5.
    QTest::newRow("axis 200") << "0.75"
                              << "200"
                              << "175";
    QTest::newRow("axis -10") << "0.75"
                              << "-10"
                              << "5";
    // 90.5 rounds to 91, so it takes the minus-5 branch. 89.5 rounds to 90 and takes the plus-5
    // branch.
    QTest::newRow("axis 90.5 rounds up") << "0.75"
                                         << "90.5"
                                         << "86";
    QTest::newRow("axis 89.5 rounds up") << "0.75"
                                         << "89.5"
                                         << "95";
    QTest::newRow("huge axis") << "0.75"
                               << "1e30"
                               << "175";
    // An axis that is not a number is returned unchanged. A cylinder that does not parse, or is
    // empty, also leaves the axis unchanged.
    QTest::newRow("axis not a number") << "0.75"
                                       << "n/a"
                                       << "n/a";
    QTest::newRow("cylinder not a number") << "ERR"
                                           << "45"
                                           << "45";
    QTest::newRow("empty cylinder") << ""
                                    << "45"
                                    << "45";
}

void TestSharedFunctions::displayAxis()
{
    QFETCH(QString, cylinder);
    QFETCH(QString, axis);
    QFETCH(QString, text);
    QCOMPARE(::displayAxis(cylinder, axis), text);
}

void TestSharedFunctions::displayOrDash()
{
    // displayOrDash dashes only empty text. displayOrDashIfZero also dashes the exact text "0" but
    // not "0.0", so it compares strings, not numeric values.
    QCOMPARE(::displayOrDash(QString()), QStringLiteral("--"));
    QCOMPARE(::displayOrDash(QStringLiteral("0")), QStringLiteral("0"));
    QCOMPARE(::displayOrDashIfZero(QString()), QStringLiteral("--"));
    QCOMPARE(::displayOrDashIfZero(QStringLiteral("0")), QStringLiteral("--"));
    QCOMPARE(::displayOrDashIfZero(QStringLiteral("0.0")), QStringLiteral("0.0"));
    QCOMPARE(::displayOrDashIfZero(QStringLiteral("62.5")), QStringLiteral("62.5"));
}

void TestSharedFunctions::isValidEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // The local part may contain dots, hyphens, underscores, plus signs and percent signs. The
    // domain needs a final part of at least two letters.
    QTest::newRow("plain") << "a.b-c_d+e%f@mail.example.org" << true;
    QTest::newRow("two-letter tld") << "x@y.io" << true;
    QTest::newRow("one-letter tld") << "x@y.c" << false;
    QTest::newRow("no tld") << "x@localhost" << false;
    // A leading blank, a trailing or embedded line break, or a doubled @ each makes the address
    // invalid.
    QTest::newRow("leading blank") << " x@y.io" << false;
    QTest::newRow("trailing line feed") << "x@y.io\n" << false;
    QTest::newRow("CR LF inside") << "x@y.io\r\nBcc: z@w.io" << false;
    QTest::newRow("two at signs") << "x@@y.io" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSharedFunctions::isValidEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(::isValidEmail(address), valid);
    // Whatever passes carries no line break into a mail header.
    if (valid)
        QVERIFY(!containsLineBreak(address));
}

void TestSharedFunctions::isValidPrinterId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    // Printer ids are ASCII letters and digits only, 6 to 20 characters long. The rows sit on
    // either side of both length limits.
    QTest::newRow("5") << "AB12C" << false;
    QTest::newRow("6") << "AB12CD" << true;
    QTest::newRow("20") << "ABCDEFGHIJ0123456789" << true;
    QTest::newRow("21") << "ABCDEFGHIJ0123456789X" << false;
    QTest::newRow("hyphen") << "ABC-123" << false;
    QTest::newRow("blank") << "ABC 123" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("ABC12\xc3\xa9") << false;
    QTest::newRow("trailing line feed") << "ABC123\n" << false;
}

void TestSharedFunctions::isValidPrinterId()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(::isValidPrinterId(id), valid);
}

void TestSharedFunctions::wifiChecks()
{
    // Thresholds of -50, -60 and -70 dBm give 3, 2 and 1 bars. Anything weaker than -70 gives 0,
    // and anything stronger than -50 stays at 3.
    QCOMPARE(wifiSignalBars(-50), 3);
    QCOMPARE(wifiSignalBars(-20), 3);
    QCOMPARE(wifiSignalBars(-51), 2);
    QCOMPARE(wifiSignalBars(-60), 2);
    QCOMPARE(wifiSignalBars(-61), 1);
    QCOMPARE(wifiSignalBars(-70), 1);
    QCOMPARE(wifiSignalBars(-71), 0);

    // A network is usable when its name is non-empty and its signal is -75 or stronger.
    QVERIFY(!isUsableWifiNetwork(QString(), -40));
    QVERIFY(isUsableWifiNetwork(QStringLiteral("Clinic"), -75));
    QVERIFY(!isUsableWifiNetwork(QStringLiteral("Clinic"), -76));

    // The match is case-sensitive: the same tag in lower case does not count as secured, and a
    // flags string holding only [ESS] does not count either.
    QVERIFY(isSecuredNetwork(QStringLiteral("[WPA2-PSK-CCMP][ESS]")));
    QVERIFY(!isSecuredNetwork(QStringLiteral("[wpa2-psk][ESS]")));
    QVERIFY(!isSecuredNetwork(QStringLiteral("[ESS]")));
}

void TestSharedFunctions::textChecks()
{
    QVERIFY(containsLineBreak(QStringLiteral("a\nb")));
    QVERIFY(containsLineBreak(QStringLiteral("a\rb")));
    QVERIFY(!containsLineBreak(QStringLiteral("a b")));
    // The second argument decides whether whitespace-only text counts as blank. Empty text is
    // blank either way.
    QVERIFY(isBlank(QStringLiteral(" \t"), true));
    QVERIFY(!isBlank(QStringLiteral(" \t"), false));
    QVERIFY(isBlank(QString(), false));
    QVERIFY(!isBlank(QStringLiteral(" x "), true));
}

void TestSharedFunctions::parseResultReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("fields");
    QTest::addColumn<QStringList>("values"); // LS, RS, LC, RC, ipd, left axis, right axis

    // A reply with fewer than seven fields is not ok, and every value stays empty. fieldCount
    // still reports how many fields arrived.
    QTest::newRow("empty") << "" << false << false << 0 << QStringList({ "", "", "", "", "", "", "" });
    QTest::newRow("6 fields") << "Pass,1,2,3,4,5" << false << false << 6
                              << QStringList({ "", "", "", "", "", "", "" });
    // Judgements are matched case-sensitively. "pass" leaves the reply unknown and not ok, even
    // with seven fields.
    QTest::newRow("lower-case pass") << "pass,1,2,3,4,5,6" << false << false << 7
                                     << QStringList({ "", "", "", "", "", "", "" });
    // Fields are trimmed. With exactly seven fields there is no PD field, so PD becomes "0" and
    // the last two fields are the left and right axes: 90 and 180 here.
    QTest::newRow("7 fields") << " Refer , -1.25, 0.5 ,-0.75,0,90,180" << true << true << 7
                              << QStringList { "-1.25", "0.5", "-0.75", "0", "0", "90", "180" };
    // With eight fields, the sixth field is the PD: 61.5 here. The axes follow it. "success" is
    // also a known judgement.
    QTest::newRow("8 fields") << "success,1,2,3,4,61.5,10,20" << true << true << 8
                              << QStringList { "1", "2", "3", "4", "61.5", "10", "20" };
    // Fields past the eighth only raise fieldCount.
    QTest::newRow("extra fields ignored") << "Pass,1,2,3,4,60,10,20,x,y" << true << true << 10
                                          << QStringList { "1", "2", "3", "4", "60", "10", "20" };
    // A field containing a control character or U+FFFD becomes "ERR". Here the bell marks the
    // right sphere, U+FFFD marks the PD and the trailing NUL marks the right axis, while the
    // judgement stays known.
    QTest::newRow("control characters and U+FFFD are malformed")
        << QStringLiteral("Pass,1,2\u0007,3,4,6\uFFFD,10,20") + QChar(0) << true << true << 8
        << QStringList { "1", "ERR", "3", "4", "ERR", "10", "ERR" };
}

void TestSharedFunctions::parseResultReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(bool, known);
    QFETCH(int, fields);
    QFETCH(QStringList, values);

    const ResultReply r = ::parseResultReply(reply);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.judgementKnown, known);
    QCOMPARE(r.fieldCount, fields);
    QCOMPARE(QStringList({ r.leftSphere, r.rightSphere, r.leftCylinder, r.rightCylinder, r.ipd, r.leftAxis,
                           r.rightAxis }),
             values);
    // Whenever seven or more fields arrive, the judgement is the trimmed first field, even when it
    // is not known.
    if (fields >= 7)
        QCOMPARE(r.judgement, reply.section(QLatin1Char(','), 0, 0).trimmed());
}

// A field longer than any value is malformed wherever it stands; a server's text shown in a box
// is its beginning, cut between whole characters.
void TestSharedFunctions::replyTextsOfAnyLength()
{
    // "-0.5000000000000" is 16 characters long and is kept. "+0.25000000000000" is 17 characters
    // long and becomes "ERR", as does the million-digit PD. The other fields still parse, and the
    // reply stays ok.
    const ResultReply values
        = ::parseResultReply(QStringLiteral("Pass,-0.5000000000000,+0.25000000000000,3,4,")
                             + QString(1000000, QLatin1Char('6')) + QStringLiteral(",10,20"));
    QVERIFY(values.ok);
    QCOMPARE(QStringList({ values.leftSphere, values.rightSphere, values.leftCylinder, values.rightCylinder,
                           values.ipd, values.leftAxis, values.rightAxis }),
             QStringList({ "-0.5000000000000", "ERR", "3", "4", "ERR", "10", "20" }));
    // An overlong judgement is stored as "ERR", is not known, and leaves the reply not ok.
    const ResultReply judgement
        = ::parseResultReply(QString(1000000, QLatin1Char('P')) + QStringLiteral(",1,2,3,4,5,6"));
    QVERIFY(!judgement.ok);
    QVERIFY(!judgement.judgementKnown);
    QCOMPARE(judgement.judgement, QStringLiteral("ERR"));

    const QString ellipsis(QChar(0x2026));
    // At most 200 characters are kept, and U+2026 is appended only when text was cut. Exactly 200
    // characters pass through unchanged.
    QCOMPARE(printableReplyText(QString(1000000, QLatin1Char('b'))),
             QString(200, QLatin1Char('b')) + ellipsis);
    QCOMPARE(printableReplyText(QString(200, QLatin1Char('b'))), QString(200, QLatin1Char('b')));
    // A line break sent as CR LF is one character; a character outside the BMP stays whole.
    QCOMPARE(printableReplyText(QString(99, QLatin1Char('a')) + QStringLiteral("\r\n")
                                + QString(100, QLatin1Char('b'))),
             QString(99, QLatin1Char('a')) + QLatin1Char('\n') + QString(100, QLatin1Char('b')));
    // The emoji is a surrogate pair, two QChars counted as one character. 199 letters plus the
    // emoji reach the 200 limit, so the 'z' after it is cut and the ellipsis is added.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    QCOMPARE(printableReplyText(QString(199, QLatin1Char('a')) + smile + QLatin1Char('z')),
             QString(199, QLatin1Char('a')) + smile + ellipsis);
}

// No GUI application is needed here, since nothing renders pixmaps or fonts.
QTEST_GUILESS_MAIN(TestSharedFunctions)
#include "tst_sharedfunctions.moc"
