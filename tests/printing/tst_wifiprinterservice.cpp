// The cloud printer client against the loopback cloud printer: the print texts, the request form
// and its security code, the answers, network errors, time-outs and retries; against a raw loopback
// peer: replies over the 1 MiB cap, cut inside their body, or ended by the close.
#include "cloudprinterpeer.h"
#include "fakeclock.h"
#include "logcapture.h"
#include "rawhttppeer.h"
#include "scopedenv.h"
#include "tempdeviceroot.h"
#include "testrecord.h"
#include "wifiprinterservice.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The key the loopback peer signs with; it may only enter the security code, and the tests check
// that it shows up in neither the request body nor any log line.
const QString apiKey = QStringLiteral("ZX9KEY42");
// Thirty-two lowercase hexadecimal characters, the form pcRunAccountIsOnLoopback asks of a member
// code; the peer refuses any other member code as "unknown member".
const QString memberCode = QStringLiteral("0123456789abcdef0123456789abcdef");
// Passes isValidDeviceId, as oneInstance checks, and is sent as the deviceID field of every
// request.
const QString deviceId = QStringLiteral("ABC123");

// A fixed UTC instant for FakeClock, so the printed "Time:" lines and the request's reqTime are
// the same on every run.
QDateTime clockTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
}

// Lines, each followed by its number of tags.
QString tagged(const QList<QPair<QString, int>> &lines)
{
    // For example, {{"A", 2}, {"B", 1}} gives "A<gpCut/><gpCut/>B<gpCut/>"; a count of 0 would
    // join two lines with no tag between them.
    QString out;
    for (const auto &line : lines)
        out += line.first + QStringLiteral("<gpCut/>").repeated(line.second);
    return out;
}

// A complete record. Its remarks are set but never reach the page: reportText expects the "Note: "
// line to stay empty.
TestRecord record()
{
    TestRecord r;
    r.userName = QStringLiteral("Ana Li");
    r.gender = QStringLiteral("Female");
    r.birthDate = QStringLiteral("2018-03-09");
    r.testTime = QStringLiteral("2024-05-01 09:30");
    r.rightSphere = QStringLiteral("-1.25");
    r.rightCylinder = QStringLiteral("-0.50");
    r.rightAxis = QStringLiteral("180");
    r.leftSphere = QStringLiteral("+0.75");
    r.leftCylinder = QStringLiteral("-0.25");
    r.leftAxis = QStringLiteral("90");
    r.ipd = QStringLiteral("52");
    r.judgement = QStringLiteral("Pass");
    r.remarks = QStringLiteral("not printed");
    return r;
}

// One scripted reply for CloudPrinterPeer, the HTTP status to send and its body; the data rows
// queue these in a QJsonArray, one per request in order.
QJsonObject answer(int status, const QByteArray &body)
{
    // With its length: a NUL in it is sent as well.
    return QJsonObject { { "status", status }, { "body", QString::fromUtf8(body.constData(), body.size()) } };
}

// A scripted behaviour in place of a reply. The rows use "hang", where no answer comes and the
// attempt times out, and "close", where the connection is dropped without an answer.
QJsonObject action(const char *name)
{
    return QJsonObject { { "action", QString::fromLatin1(name) } };
}

// A JSON answer with code 0 of exactly size bytes.
QByteArray acceptedAnswerOfSize(int size)
{
    // The head is 24 bytes and the tail 2, so size must be at least 26. For example, size 40 gives
    // 14 'x' characters in the message.
    const QByteArray head = "{\"code\": 0, \"message\": \"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The cloud printer account pointed at a loopback URL while it lives.
class AccountAt
{
public:
    // Members are built before the body runs, so env already exists when qputenv points
    // OCULANE_DEPLOYMENT at the file below. The service then reads the URL, key and member code
    // from that file.
    explicit AccountAt(const QString &url)
    {
        const QString path = dir.filePath(QStringLiteral("deployment.ini"));
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("cloud_printer/url"), url);
        ini.setValue(QStringLiteral("cloud_printer/api_key"), apiKey);
        ini.setValue(QStringLiteral("cloud_printer/member_code"), memberCode);
        ini.sync();
        // Valid only if the temporary directory was made and the settings were written without
        // error; callers must check isValid before printing.
        valid = dir.isValid() && ini.status() == QSettings::NoError;
        // Set even when the account is not valid, so a failed setup is caught only through
        // isValid.
        qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(path));
    }
    bool isValid() const { return valid; }

private:
    ScopedEnv env { "OCULANE_DEPLOYMENT" };
    QTemporaryDir dir;
    bool valid = false;
};

} // namespace

// QtTest runs the private slots in the order they are declared. Each *_data slot feeds the slot
// after it, one run per newRow.
class TestWiFiPrinterService : public QObject
{
    Q_OBJECT
private slots:
    void testPageText();
    void reportText();
    void reportGender_data();
    void reportGender();
    void sanitizeText_data();
    void sanitizeText();
    void requestFormAndSecurityCode();
    void answers_data();
    void answers();
    void retries_data();
    void retries();
    void longReplies_data();
    void longReplies();
    void answerEndedByTheClose_data();
    void answerEndedByTheClose();
    void missingAccount();
    void pcRunAccountIsOnLoopback();
    void oneInstance();
    void everyServiceEndsWithTheApplicationsLoop();
};

void TestWiFiPrinterService::testPageText()
{
    // While clock lives, the page's "Time:" line reads the fixed instant from clockTime.
    FakeClock clock(clockTime());
    WiFiPrinterService service;
    const QString text = service.buildTestPage();
    QCOMPARE(text,
             QStringLiteral("========== Test Page ==========<gpCut/>"
                            "This is a WiFi printer test page<gpCut/><gpCut/>"
                            "Device: Oculane Vision Screener<gpCut/>"
                            "Time: 2024-03-05 14:07:09<gpCut/><gpCut/>"
                            "If you can see this page,<gpCut/>"
                            "the printer is working properly.<gpCut/>"
                            "================================<gpCut/><gpCut/><gpCut/><gpCut/>"));
    // The tags after each of the seven lines are 1+2+1+2+1+1+4, which makes 12.
    QCOMPARE(text.count("<gpCut/>"), 12);
    // Line ends on the page are tags only; the text carries no newline character at all.
    QVERIFY(!text.contains(QLatin1Char('\n')));
}

void TestWiFiPrinterService::reportText()
{
    FakeClock clock(clockTime());
    WiFiPrinterService service;
    // The separator line is 32 dashes, used twice around each eye's block.
    const QString rule(32, QLatin1Char('-'));
    const QString text = service.buildReportText(record());
    // The expected rows fit three right-aligned columns of 6, 5 and 3 characters with 7 spaces
    // between them. " -1.25" fills the first, "-0.50" the second and "180" the third; the left
    // eye's "90" takes one extra space of padding.
    QCOMPARE(text,
             tagged({ { "===== Vision Screening Report =====", 2 },
                      { "Patient Information:", 1 },
                      { "Name: Ana Li", 1 },
                      { "Gender: Female", 1 },
                      { "Birthday: 2018-03-09", 1 },
                      { "Test Time: 2024-05-01 09:30", 2 },
                      { "REF.DATA", 1 },
                      { "VD: 12.00", 2 },
                      { rule, 1 },
                      { "<OD> Right Eye", 1 },
                      { "SPH        CYL       AXIS", 1 },
                      { " -1.25       -0.50       180", 1 },
                      { rule, 2 },
                      { rule, 1 },
                      { "<OS> Left Eye", 1 },
                      { "SPH        CYL       AXIS", 1 },
                      { " +0.75       -0.25        90", 1 },
                      { rule, 2 },
                      { "PD: 52", 1 },
                      { "Screening Result: Pass", 2 },
                      { "Note: ", 2 },
                      { "           2024-03-05 14:07:09", 4 } }));
    // The tag counts in the list above add up to 32.
    QCOMPARE(text.count("<gpCut/>"), 32);

    // Values from the server keep their text but not their control characters; empty values
    // keep the columns; a value that looks like a marker stays as it is.
    TestRecord odd = record();
    // The newline goes and "-1.25" aligns as if it had never been there, as the check at 525
    // shows.
    odd.rightSphere = QStringLiteral("-1.25\n");
    odd.rightCylinder = QStringLiteral("%2");
    // An empty axis still takes its column: 7 spaces plus 3 spaces of padding give the 10 spaces
    // before the tag at 525.
    odd.rightAxis = QString();
    odd.leftSphere = QString();
    // The literal is split because \x takes every following hex digit; written in one piece, '2'
    // would join the escape as \x1B2.
    odd.ipd = QStringLiteral("5\x1B"
                             "2");
    // The carriage return is dropped, so the result line reads "Refer" followed directly by its
    // tags.
    odd.judgement = QStringLiteral("Refer\r");
    const QString oddText = service.buildReportText(odd);
    // "%2" stays literal and right-aligns in the 5-character column: 7 spaces plus 3 spaces of
    // padding give 10.
    QVERIFY(oddText.contains("<gpCut/> -1.25" + QString(10, ' ') + "%2" + QString(10, ' ') + "<gpCut/>"));
    // The empty sphere is 6 spaces of column plus 7 spaces, which gives 13 before "-0.25".
    QVERIFY(oddText.contains("<gpCut/>" + QString(13, ' ') + "-0.25" + QString(8, ' ') + "90<gpCut/>"));
    QVERIFY(
        oddText.contains(QStringLiteral("<gpCut/>PD: 52<gpCut/>Screening Result: Refer<gpCut/><gpCut/>")));
    // Removing control characters adds and drops no tags, so the count stays 32.
    QCOMPARE(oddText.count("<gpCut/>"), 32);
}

void TestWiFiPrinterService::reportGender_data()
{
    // Only the exact text "Male" prints as Male; every other value, including lower case and
    // empty, prints as Female.
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("line");
    QTest::newRow("Male") << "Male"
                          << "Gender: Male";
    QTest::newRow("male in lower case") << "male"
                                        << "Gender: Female";
    QTest::newRow("empty") << ""
                           << "Gender: Female";
    QTest::newRow("Female") << "Female"
                            << "Gender: Female";
}

void TestWiFiPrinterService::reportGender()
{
    QFETCH(QString, gender);
    QFETCH(QString, line);
    TestRecord r = record();
    r.gender = gender;
    WiFiPrinterService service;
    // Anchoring between the preceding tag and "Birthday" makes sure the match is the Gender line
    // itself.
    QVERIFY(service.buildReportText(r).contains("<gpCut/>" + line + "<gpCut/>Birthday"));
}

void TestWiFiPrinterService::sanitizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("empty") << ""
                           << "";
    // The brackets are removed, so text from the server cannot form a tag of its own.
    QTest::newRow("markup loses its brackets") << "<b>Ann</b>"
                                               << "bAnn/b";
    // A whole tag becomes a space. Bracket removal would otherwise have turned it into "gpCut/",
    // so the tag must be replaced first.
    QTest::newRow("line tag becomes a space") << "Ann<gpCut/>Lee"
                                              << "Ann Lee";
    // Only the exact lower-case tag is replaced; this one just loses its brackets.
    QTest::newRow("tag is case-sensitive") << "Ann<GPCUT/>Lee"
                                           << "AnnGPCUT/Lee";
    QTest::newRow("trimmed") << "  Ann  "
                             << "Ann";
    QTest::newRow("250 letters keep 200") << QString(250, 'a') << QString(200, 'a');
    // 198 'a' plus "   bbb" is cut to 200 characters, which ends in two spaces, and trimming then
    // leaves the 198 letters. The cut therefore comes before the trim.
    QTest::newRow("cut, then trimmed") << QString(198, 'a') + "   bbb" << QString(198, 'a');
    // ESC, newline and tab are removed, not turned into spaces; the '@' after ESC stays. Because
    // '@' is not a hex digit, this literal needs no split.
    QTest::newRow("control characters go") << "An\x1B@n\nLee\t"
                                           << "An@nLee";
    // The control character is removed before tags are looked for, so the hidden tag still becomes
    // a space. The split keeps 'C' out of the \x escape.
    QTest::newRow("hidden tag after control characters") << "A<gp\x01"
                                                            "Cut/>B"
                                                         << "A B";
    // Letters outside Latin-1 pass through unchanged.
    QTest::newRow("Chinese") << QStringLiteral("王小明") << QStringLiteral("王小明");
}

void TestWiFiPrinterService::sanitizeText()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    WiFiPrinterService service;
    QCOMPARE(service.sanitizeText(text), clean);
}

void TestWiFiPrinterService::requestFormAndSecurityCode()
{
    CloudPrinterPeer peer(apiKey, memberCode);
    QVERIFY(peer.isValid());
    FakeClock clock(clockTime());
    LogCapture log;
    WiFiPrinterService service;
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    // The call returns at once. The outcome arrives later as printFinished(bool, QString), which
    // the spy records.
    service.printScreeningResult(record(), deviceId);
    // QTRY processes events while it waits, which lets the network request and its reply run.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The loopback service checked the member code and the security code itself.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Print successful"));

    const QList<QJsonObject> requests = peer.requests();
    // A single request: the first attempt succeeded and nothing was retried.
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first();
    QCOMPARE(request.value("path").toString(), QStringLiteral("/apisc/sendMsg"));
    QCOMPARE(request.value("content_type").toString(), QStringLiteral("application/x-www-form-urlencoded"));
    const QString body = request.value("body").toString();
    // reqTime 1709647629 is 2024-03-05 14:07:09 UTC; the security code is
    // MD5("0123456789abcdef0123456789abcdef" "ABC123" "" "1709647629" "ZX9KEY42").
    QVERIFY2(
        body.startsWith("charset=1&reqTime=1709647629&memberCode=0123456789abcdef0123456789abcdef"
                        "&deviceID=ABC123&token=&securityCode=b3d61ab748ce5f1dd6a6755a11c271cf&msgDetail="),
        qPrintable(body));
    // The request ends with an empty msgNo, reprint=0 and mode=2.
    QVERIFY(body.endsWith("&msgNo=&reprint=0&mode=2"));
    // Completely encoded: a "+" would read back as a space.
    QVERIFY(!body.contains('+'));
    QVERIFY(!body.contains(' '));
    // The plus sign is sent as %2B and each space as %20, and the tag's '<', '/' and '>' become
    // %3C, %2F and %3E.
    QVERIFY(body.contains("%3CgpCut%2F%3E%20%2B0.75%20%20%20%20%20%20%20-0.25"));
    const QJsonObject fields = request.value("fields").toObject();
    // The ten fields of the body: charset, reqTime, memberCode, deviceID, token, securityCode,
    // msgDetail, msgNo, reprint and mode.
    QCOMPARE(fields.size(), 10);
    // Decoded, msgDetail is exactly the report text, so the encoding loses nothing.
    QCOMPARE(fields.value("msgDetail").toString(), service.buildReportText(record()));
    QVERIFY(fields.value("msgDetail").toString().contains(" +0.75       -0.25        90<gpCut/>"));
    // The key only feeds the hash and is never sent itself.
    QVERIFY(!body.contains(apiKey));

    // printed() gives the text as the peer rendered it; each tag reads back as a newline, so two
    // tags give "\n\n".
    const QStringList printed = peer.printed();
    QCOMPARE(printed.size(), 1);
    QVERIFY(printed.first().startsWith(
        "===== Vision Screening Report =====\n\nPatient Information:\nName: Ana Li\n"));

    QVERIFY(log.contains("[WiFiPrinter] Sending print request to device: ABC123"));
    QVERIFY(log.contains("[WiFiPrinter] Response: {\"code\": 0, \"message\": \"ok\"}"));
    for (const QString &line : log.texts())
        QVERIFY2(!line.contains(apiKey), qPrintable(line));
}

void TestWiFiPrinterService::answers_data()
{
    QTest::addColumn<QJsonArray>("replies");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    // The reply as its log line shows it, where the row looks at it.
    QTest::addColumn<QString>("response");

    // Wraps one body in a one-element array with HTTP 200, so the peer gives that single answer.
    const auto reply = [](const QByteArray &body) { return QJsonArray { answer(200, body) }; };
    QTest::newRow("code 0") << reply(R"({"code": 0})") << apiKey << memberCode << true << "Print successful"
                            << ""
                            << "";
    // A code written as 0.0 still counts as the whole number 0 and is accepted.
    QTest::newRow("code 0.0 is a whole number")
        << reply(R"({"code": 0.0, "message": "ok"})") << apiKey << memberCode << true << "Print successful"
        << ""
        << "";
    QTest::newRow("refused with a message") << reply(R"({"code": 7, "message": "Printer offline"})") << apiKey
                                            << memberCode << false << "Printer offline"
                                            << ""
                                            << "";
    // What the operator is shown never carries a control character or a broken byte.
    QTest::newRow("message with control characters")
        << reply("{\"code\": 7, \"message\": \"Printer\\u0000 offline\\u0007\\nretry\"}") << apiKey
        << memberCode << false << QStringLiteral("Printer\uFFFD offline\uFFFD\nretry") << ""
        << "";
    // A NUL sent as it is: the message shown and the reply in the log go on past it, as U+FFFD.
    QTest::newRow("reply with a NUL")
        << reply(QByteArrayLiteral("{\"code\": 7, \"message\": \"Printer\0 offline\"}")) << apiKey
        << memberCode << false << QStringLiteral("Printer\uFFFD offline") << ""
        << QStringLiteral("{\"code\": 7, \"message\": \"Printer\uFFFD offline\"}");
    // Without a usable message, which means missing, empty or not a string, the operator sees the
    // fixed fallback text.
    QTest::newRow("refused without a message")
        << reply(R"({"code": 7})") << apiKey << memberCode << false << "Print failed with unknown error"
        << ""
        << "";
    QTest::newRow("refused with an empty message") << reply(R"({"code": 7, "message": ""})") << apiKey
                                                   << memberCode << false << "Print failed with unknown error"
                                                   << ""
                                                   << "";
    QTest::newRow("message that is not text") << reply(R"({"code": -3, "message": 12})") << apiKey
                                              << memberCode << false << "Print failed with unknown error"
                                              << ""
                                              << "";
    // The code must be a JSON number with a whole value; text, a fraction, true and null all get
    // the same message and warning.
    QTest::newRow("code as text is not a number")
        << reply(R"({"code": "0"})") << apiKey << memberCode << false << "Invalid server response format"
        << "[WiFiPrinter] Response 'code' is not a number"
        << "";
    QTest::newRow("code as a fraction")
        << reply(R"({"code": 1.5})") << apiKey << memberCode << false << "Invalid server response format"
        << "[WiFiPrinter] Response 'code' is not a number"
        << "";
    QTest::newRow("code true") << reply(R"({"code": true})") << apiKey << memberCode << false
                               << "Invalid server response format"
                               << "[WiFiPrinter] Response 'code' is not a number"
                               << "";
    QTest::newRow("code null") << reply(R"({"code": null})") << apiKey << memberCode << false
                               << "Invalid server response format"
                               << "[WiFiPrinter] Response 'code' is not a number"
                               << "";
    // Valid JSON whose top level is not an object is refused on its shape.
    QTest::newRow("array") << reply("[1, 2]") << apiKey << memberCode << false
                           << "Invalid server response format"
                           << "[WiFiPrinter] Response is not a JSON object"
                           << "";
    QTest::newRow("not JSON") << reply("<html>busy</html>") << apiKey << memberCode << false
                              << "Invalid server response (JSON parse error)"
                              << "[WiFiPrinter] JSON parse error:"
                              << "";
    // An empty body fails as a parse error, the same as HTML does.
    QTest::newRow("empty body") << reply("") << apiKey << memberCode << false
                                << "Invalid server response (JSON parse error)"
                                << "[WiFiPrinter] JSON parse error:"
                                << "";
    QTest::newRow("missing code") << reply(R"({"message": "hello"})") << apiKey << memberCode << false
                                  << "Invalid server response (missing code)"
                                  << "[WiFiPrinter] Response missing 'code' field"
                                  << "";
    // The loopback service's own checks.
    QTest::newRow("wrong key gives a security code the service refuses")
        << QJsonArray() << QStringLiteral("WRONGKEY") << memberCode << false << "security code mismatch"
        << ""
        << "";
    // With no scripted replies, the peer's own checks answer: the wrong key's signature and the
    // unknown member are refused by it.
    QTest::newRow("unknown member code")
        << QJsonArray() << apiKey << QStringLiteral("ffffffffffffffffffffffffffffffff") << false
        << "unknown member"
        << ""
        << "";
}

// Answers that arrive end the chain at once, without a retry.
void TestWiFiPrinterService::answers()
{
    QFETCH(QJsonArray, replies);
    QFETCH(QString, key);
    QFETCH(QString, member);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    QFETCH(QString, response);
    CloudPrinterPeer peer(apiKey, memberCode, replies);
    QVERIFY(peer.isValid());
    // Overrides the account the peer wrote, so the wrong key or member is what the service signs
    // and sends with.
    QVERIFY(peer.writeDeployment(peer.url(), key, member));
    LogCapture log;
    WiFiPrinterService service;
    // 20 s for an attempt and a 10 ms base delay before retries; none is expected here.
    service.setTimeouts(20000, 10);
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    service.printTestPage(deviceId);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), ok);
    // endsWith, because the shown message may carry a prefix before the row's text.
    QVERIFY2(finished.at(0).at(1).toString().endsWith(message), qPrintable(finished.at(0).at(1).toString()));
    // Any answer that arrives ends the chain, whether it accepts, refuses or cannot be parsed.
    QCOMPARE(peer.requests().size(), 1);
    QVERIFY(!log.contains("Retry"));
    if (!logged.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, logged));
    // Only the NUL row checks the logged reply, to see the U+FFFD where the NUL was.
    if (!response.isEmpty())
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[WiFiPrinter] Response: ") + response));
}

void TestWiFiPrinterService::retries_data()
{
    QTest::addColumn<QJsonArray>("replies");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("logged");

    // The same status-500 reply reused for every failing attempt in the rows below.
    const QJsonObject error500 = answer(500, "broken");
    QTest::newRow("HTTP 500 three times") << QJsonArray { error500, error500, error500 } << false
                                          << "server replied: Internal Server Error" << 3
                                          << QStringList { "[WiFiPrinter] Network error:",
                                                           "[WiFiPrinter] Retrying due to network error...",
                                                           "[WiFiPrinter] Retry attempt 2 of 3",
                                                           "[WiFiPrinter] Network error:",
                                                           "[WiFiPrinter] Retrying due to network error...",
                                                           "[WiFiPrinter] Retry attempt 3 of 3",
                                                           "[WiFiPrinter] Network error:" };
    // Two scripted failures. The third request finds the script used up and gets the peer's
    // accepting answer, as the row's success shows.
    QTest::newRow("fails twice, then prints")
        << QJsonArray { error500, answer(503, "busy") } << true << "Print successful" << 3
        << QStringList { "[WiFiPrinter] Retry attempt 2 of 3", "[WiFiPrinter] Retry attempt 3 of 3",
                         "[WiFiPrinter] Response:" };
    // Three attempts that each hang end as a timeout and no further attempt is made, so there are
    // 3 at most.
    QTest::newRow("no answer three times")
        << QJsonArray { action("hang"), action("hang"), action("hang") } << false << "Print request timeout"
        << 3
        << QStringList { "[WiFiPrinter] Request timeout, retrying...", "[WiFiPrinter] Retry attempt 2 of 3",
                         "[WiFiPrinter] Request timeout, retrying...", "[WiFiPrinter] Retry attempt 3 of 3" };
    // A service that closes the connection without answering: one request per attempt, never one
    // sent again by the network layer (the receipt could come out twice).
    QTest::newRow("closed without an answer three times")
        << QJsonArray { action("close"), action("close"), action("close"), action("close"), action("close") }
        << false << "Connection closed" << 3
        << QStringList { "[WiFiPrinter] Network error: Connection closed",
                         "[WiFiPrinter] Retry attempt 2 of 3",
                         "[WiFiPrinter] Network error: Connection closed",
                         "[WiFiPrinter] Retry attempt 3 of 3",
                         "[WiFiPrinter] Network error: Connection closed" };
    // One drop, and then the second attempt finds an accepting answer.
    QTest::newRow("closed once, then prints")
        << QJsonArray { action("close") } << true << "Print successful" << 2
        << QStringList { "[WiFiPrinter] Retry attempt 2 of 3", "[WiFiPrinter] Response:" };
    QTest::newRow("no answer once, then prints")
        << QJsonArray { action("hang") } << true << "Print successful" << 2
        << QStringList { "[WiFiPrinter] Request timeout, retrying...", "[WiFiPrinter] Retry attempt 2 of 3",
                         "[WiFiPrinter] Response:" };
}

void TestWiFiPrinterService::retries()
{
    QFETCH(QJsonArray, replies);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, requests);
    QFETCH(QStringList, logged);
    CloudPrinterPeer peer(apiKey, memberCode, replies);
    QVERIFY(peer.isValid());
    LogCapture log;
    WiFiPrinterService service;
    // 1.5 s for an attempt, 20 and 40 ms before the retries (30 s, 2 s and 4 s in service).
    service.setTimeouts(1500, 20);
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    service.printTestPage(deviceId);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), ok);
    QVERIFY2(finished.at(0).at(1).toString().endsWith(message), qPrintable(finished.at(0).at(1).toString()));
    // The service reads a request just before it stops answering it; wait for its record.
    QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), requests, 10000);

    // Each attempt signs anew, and every one of them carries the same print text.
    for (const QJsonObject &request : peer.requests())
        QCOMPARE(request.value("fields").toObject().value("msgDetail").toString().left(31),
                 QStringLiteral("========== Test Page =========="));
    // Each line is searched for from just after the previous match, so the order is checked and a
    // repeated line needs its own entry to match a second time.
    int from = 0;
    for (const QString &line : logged) {
        const int at = log.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing in order: ") + line));
        from = at + 1;
    }
}

void TestWiFiPrinterService::longReplies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");

    // 1048576 bytes, the number in the refusal's log line.
    const int cap = 1024 * 1024;
    const QString refused = QStringLiteral("Invalid server response format");
    // Each would read as a print accepted, if it were read whole.
    QTest::newRow("announced length over the cap")
        << RawHttpPeer::reply(200, acceptedAnswerOfSize(cap + 1)) << false << refused << 1;
    QTest::newRow("no length, over the cap")
        << RawHttpPeer::reply(200, acceptedAnswerOfSize(cap + 1), QByteArray(), -2) << false << refused << 1;
    QStringList pieces;
    const QByteArray over = acceptedAnswerOfSize(cap + 1);
    // cap + 1 bytes in 64 KiB pieces makes 16 full pieces and a final piece of one byte.
    for (int at = 0; at < over.size(); at += 64 * 1024)
        pieces << QString::fromLatin1(over.mid(at, 64 * 1024));
    QTest::newRow("chunked, over the cap")
        << RawHttpPeer::reply(200, RawHttpPeer::chunked(pieces), "Transfer-Encoding: chunked\r\n", -2)
        << false << refused << 1;
    // Refused on its header, without waiting for a body that never comes.
    QTest::newRow("announces 50 MiB, sends a few bytes")
        << RawHttpPeer::reply(200, "{\"code\": 0}", QByteArray(), 50 * cap) << false << refused << 1;
    // A reply of exactly the cap is accepted, so the limit itself is allowed.
    QTest::newRow("no length, exactly the cap")
        << RawHttpPeer::reply(200, acceptedAnswerOfSize(cap), QByteArray(), -2) << true
        << QStringLiteral("Print successful") << 1;
    // An error reply's body is never read: a long one is dropped as it comes, and the error is tried
    // again as any other.
    QTest::newRow("HTTP 500 with a body over the cap")
        << RawHttpPeer::reply(500, QByteArray(2 * cap, 'e')) << false
        << QStringLiteral("server replied: Status") << 3;
    // Never parsed in part (its start reads as accepted): a network error, tried again as one.
    QTest::newRow("cut inside its body")
        << RawHttpPeer::reply(200, "{\"code\": 0}" + QByteArray(100, ' '), QByteArray(), 4096) << false
        << QStringLiteral("Connection closed") << 3;
}

// A reply is read as it arrives and never held beyond 1 MiB: a longer one is refused (the service
// did answer, so it is not tried again), and one cut inside its body is no answer.
void TestWiFiPrinterService::longReplies()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, requests);
    // The raw peer sends the prepared bytes exactly as given, including lengths that do not match
    // the body.
    RawHttpPeer peer({ RawHttpPeer::answer({ RawHttpPeer::send(answer) }) });
    QVERIFY(peer.isValid());
    // Points the deployment's URL at the raw peer, with the path the service posts to.
    AccountAt account(peer.url(QStringLiteral("/apisc/sendMsg")));
    QVERIFY(account.isValid());
    LogCapture log;
    WiFiPrinterService service;
    service.setTimeouts(20000, 10);
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    service.printTestPage(deviceId);
    // 60 s, because the rows with over-cap and 2 MiB bodies move more data than the other tests.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), ok);
    QVERIFY2(finished.at(0).at(1).toString().endsWith(message), qPrintable(finished.at(0).at(1).toString()));
    // Here requests() is a count of connections, compared with the row's expected attempts.
    QCOMPARE(peer.requests(), requests);
    if (message == QLatin1String("Invalid server response format"))
        QVERIFY(log.contains(QtWarningMsg, "[WiFiPrinter] Response longer than 1048576 bytes, refused"));
    if (requests == 1)
        QVERIFY(!log.contains("Retry"));
    else
        QCOMPARE(log.count("[WiFiPrinter] Network error:"), 3);
}

void TestWiFiPrinterService::answerEndedByTheClose_data()
{
    QTest::addColumn<int>("size");
    // 40 bytes is a message of 14 'x' characters.
    QTest::newRow("a short answer") << 40;
    // Exactly the cap, which is still accepted when ended by the close.
    QTest::newRow("1 MiB") << 1024 * 1024;
}

// An answer without a length is ended by the close, and is whole. The network layer at times takes
// that close for a reason to send the request again: each print still succeeds with one request.
void TestWiFiPrinterService::answerEndedByTheClose()
{
    QFETCH(int, size);
    RawHttpPeer peer({ RawHttpPeer::answer(
        { RawHttpPeer::send(RawHttpPeer::reply(200, acceptedAnswerOfSize(size), QByteArray(), -2)) }) });
    QVERIFY(peer.isValid());
    AccountAt account(peer.url(QStringLiteral("/apisc/sendMsg")));
    QVERIFY(account.isValid());
    WiFiPrinterService service;
    service.setTimeouts(20000, 10);
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    // Twenty prints in a row. A request sent again by the network layer would show up as a count
    // above i.
    for (int i = 1; i <= 20; ++i) {
        service.printTestPage(deviceId);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), i, 30000);
        QCOMPARE(finished.last(), QList<QVariant>({ true, QStringLiteral("Print successful") }));
        QCOMPARE(peer.requests(), i);
    }
}

void TestWiFiPrinterService::missingAccount()
{
    CloudPrinterPeer peer(apiKey, memberCode);
    QVERIFY(peer.isValid());
    // An empty URL: the service must refuse before sending anything.
    QVERIFY(peer.writeDeployment(QString(), apiKey, memberCode));
    LogCapture log;
    WiFiPrinterService service;
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    service.printTestPage(deviceId);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Cloud printer is not configured"));
    QVERIFY(log.contains(QtWarningMsg, "[WiFiPrinter] No cloud printer account in the deployment file"));
    // The peer got nothing, so the check really did come before any request.
    QCOMPARE(peer.requests().size(), 0);
}

void TestWiFiPrinterService::pcRunAccountIsOnLoopback()
{
    // The simulator's deployment file in the source tree, checked so that a PC run prints only to
    // loopback.
    const QString file = TempDeviceRoot::sourceDir() + QStringLiteral("/sim/deployment.ini");
    QSettings ini(file, QSettings::IniFormat);
    const QUrl url(ini.value("cloud_printer/url").toString());
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.path(), QStringLiteral("/apisc/sendMsg"));
    // QUrl::port() returns -1 when no port is given, so this requires an explicit one.
    QVERIFY(url.port() > 0);
    // The forms of a real account, with fake values.
    QVERIFY(
        QRegularExpression("^[A-Z0-9]{8}$").match(ini.value("cloud_printer/api_key").toString()).hasMatch());
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                .match(ini.value("cloud_printer/member_code").toString())
                .hasMatch());
}

void TestWiFiPrinterService::oneInstance()
{
    // instance() returns the same pointer each time it is called.
    WiFiPrinterService *service = WiFiPrinterService::instance();
    QVERIFY(service);
    QCOMPARE(WiFiPrinterService::instance(), service);
    QVERIFY(WiFiPrinterService::isValidDeviceId("ABC123"));
    // The hyphen makes the ID invalid.
    QVERIFY(!WiFiPrinterService::isValidDeviceId("AB-123"));
}

// Last: the application's loop ends here, as at the program's end.
void TestWiFiPrinterService::everyServiceEndsWithTheApplicationsLoop()
{
    // A print's own service (each print has one), its request held by a printer that never answers.
    QTcpServer printer;
    // Accepts the connection but never reads or answers, so the request stays in flight.
    QVERIFY(printer.listen(QHostAddress::LocalHost));
    AccountAt account(QStringLiteral("http://127.0.0.1:%1/apisc/sendMsg").arg(printer.serverPort()));
    QVERIFY(account.isValid());
    WiFiPrinterService service;
    QSignalSpy finished(&service, &WiFiPrinterService::printFinished);
    service.printTestPage(deviceId);
    // Starting a print has made the service's network manager as a child object.
    QVERIFY(service.findChild<QNetworkAccessManager *>());
    // Queued with a 0 delay: exec() starts, handles this event and returns almost at once.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // Running and ending the loop is what the service's network objects are torn down by.
    QCoreApplication::exec();
    // Its network objects, and the request in flight with them, are gone; nothing is reported.
    QVERIFY(!service.findChild<QNetworkAccessManager *>());
    QVERIFY(!service.findChild<QNetworkReply *>());
    // No printFinished is emitted while the network objects are torn down.
    QCOMPARE(finished.count(), 0);
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough for the network and timers.
QTEST_GUILESS_MAIN(TestWiFiPrinterService)
#include "tst_wifiprinterservice.moc"
