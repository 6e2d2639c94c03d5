// The screening uploader: file checks, address, retries, cancel, settings and the reply parser,
// against the loopback screening server.

#include "lockpoints.h"
#include "logcapture.h"
#include "rawhttppeer.h"
#include "resultreply.h"
#include "screeningresult.h"
#include "screeningserver.h"
#include "settingstext.h"
#include "tempdeviceroot.h"
#include "visionscreeninguploader.h"

#include <QDir>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <memory>

using Result = VisionScreeningUploader::VisionResult;
// Lets RawHttpPeer::Answer be held in a QVariant, which the first column of
// replyNotReadWholeIsRetried_data needs.
Q_DECLARE_METATYPE(RawHttpPeer::Answer)

namespace {

// A file that cannot be opened gives an empty array rather than an error. The callers compare or
// parse whatever comes back.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps every thread of the global pool busy while it lives (or until released), so that work
// queued meanwhile waits in the pool's queue.
class PoolHold
{
public:
    // Queues one task per pool thread; each announces itself on started, then waits on gate. Each
    // task waits at most 60 s on the gate, so a hold that is never released still frees the pool
    // in the end.
    PoolHold()
        : threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // The tasks hold their own copies of the shared semaphores, so they may outlive this
        // object without touching it.
        auto gate = this->gate;
        auto started = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([gate, started] {
                started->release();
                gate->tryAcquire(1, 60000);
            });
        // Taking all permits succeeds only once every task has started. With fewer after 30 s it
        // takes none and returns false, and isHolding reports false.
        holding = started->tryAcquire(threads, 30000);
    }
    ~PoolHold() { release(); }
    bool isHolding() const { return holding; }
    // Zeroing threads makes a second call, such as the destructor's after an explicit release,
    // release nothing more.
    void release()
    {
        gate->release(threads);
        threads = 0;
    }

private:
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    int threads = 0;
    bool holding = false;
};

// The transport's clock: still until the test moves it; counts its readings, so that a test knows
// the transfer has looked at the time.
struct StillClock
{
    // Read on the transfer's thread and moved on the test's, hence atomic. reads grows by one at
    // every reading of now.
    std::atomic<qint64> now { 0 };
    std::atomic<int> reads { 0 };
};

} // namespace

// Runs the uploader against loopback peers whose port comes from a deployment file written per
// test. Its store and config.ini are redirected into a temporary directory.
class TestVisionScreeningUploader : public QObject
{
    Q_OBJECT

private:
    // Holds deployment.ini, config.ini (reached through the current directory), the store and the
    // recordings.
    QTemporaryDir work;
    std::unique_ptr<TempDeviceRoot> root;
    // The recording made once in initTestCase and shared by most tests.
    QString video;
    // The current directory before initTestCase moves into work; cleanupTestCase restores it.
    QString previousDir;

    // Points every region's server at this port of loopback.
    void useServer(const ScreeningServer &server) { usePort(server.port); }
    void usePort(int port)
    {
        const QString path = work.filePath(QStringLiteral("deployment.ini"));
        QSettings d(path, QSettings::IniFormat);
        for (const char *key : { "china_host", "india_host", "philippines_host", "us_host" })
            d.setValue(QStringLiteral("screening/") + QLatin1String(key), QStringLiteral("127.0.0.1"));
        d.setValue(QStringLiteral("screening/port"), port);
        d.sync();
        qputenv("OCULANE_DEPLOYMENT", QFile::encodeName(path));
    }
    // Starts from the uploader's loaded config and changes only the retry count and delay. The 10
    // ms default keeps retried tests quick, while cancelStopsPendingRetry passes ten minutes so
    // that a retry stays pending.
    std::unique_ptr<VisionScreeningUploader> makeUploader(int maxRetries = 3, int retryDelayMs = 10)
    {
        auto uploader = std::make_unique<VisionScreeningUploader>();
        UploaderConfig c = uploader->currentConfig();
        c.maxRetries = maxRetries;
        c.retryDelayMs = retryDelayMs;
        uploader->updateConfig(c);
        return uploader;
    }
    // Found by organisation and application name; initTestCase points the user-scope native path
    // into work.
    QSettings store() const { return QSettings(QStringLiteral("Oculane"), QStringLiteral("Tessaview")); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void uploadsTheGivenRecording();
    void emptyArgumentUsesConfiguredFile();
    void retries_data();
    void retries();
    void unparsableSuccessIsNotRetried();
    void replyNotReadWholeIsRetried_data();
    void replyNotReadWholeIsRetried();
    void serverTextShownWithoutControlCharacters_data();
    void serverTextShownWithoutControlCharacters();
    void valueOfAnyLengthReadsErr_data();
    void valueOfAnyLengthReadsErr();
    void serverTextOfAnyLengthShownShort_data();
    void serverTextOfAnyLengthShownShort();
    void refusals_data();
    void refusals();
    void busyLeavesRunningUploadAlone();
    void cancelStopsPendingRetry();
    void cancelBeforeTheFirstAttempt();
    void cancelBesideTheFirstAttemptsStart();
    void lateOutcomeAfterCancelIsDropped_data();
    void lateOutcomeAfterCancelIsDropped();
    void givenUpAttemptLeavesNothingAtTheServer_data();
    void givenUpAttemptLeavesNothingAtTheServer();
    void destroyedDuringUpload_data();
    void destroyedDuringUpload();
    void loadConfig_data();
    void loadConfig();
    void storeValueThatIsNotText_data();
    void storeValueThatIsNotText();
    void storeTextShapedLikeAnObject_data();
    void storeTextShapedLikeAnObject();
    void regionFollowsMainSettings();
    void setRegionWritesOnlyOnChange();
    void parse_data();
    void parse();
    void parseFailureLeavesRecord();
    void resultText();
};

void TestVisionScreeningUploader::initTestCase()
{
    QVERIFY(work.isValid());
    // The uploader's own store and "config.ini" live in this test's directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.filePath(QStringLiteral("xdg")));
    previousDir = QDir::currentPath();
    // config.ini is opened by a relative path, so moving into work keeps each test's config.ini in
    // the temporary directory, where init removes it.
    QVERIFY(QDir::setCurrent(work.path()));
    // The MAC given here is expected at the end of the request path and as the stored mac_address.
    root = std::make_unique<TempDeviceRoot>(QStringLiteral("02:11:22:33:44:55"));
    QVERIFY(root->isValid());
    // 200 KB and 3 bytes is an odd size that no chunk size divides. The last progress value and
    // the Content-Length must match it exactly.
    video = makeFile(work, QStringLiteral("recording-1.avi"), 200 * 1024 + 3);
}

void TestVisionScreeningUploader::cleanupTestCase()
{
    // The device root is dropped before the directory change is undone.
    root.reset();
    QDir::setCurrent(previousDir);
}

void TestVisionScreeningUploader::init()
{
    // Each test starts with an empty store and no config.ini, so what one test writes does not
    // reach the next.
    store().clear();
    QFile::remove(work.filePath(QStringLiteral("config.ini")));
}

void TestVisionScreeningUploader::uploadsTheGivenRecording()
{
    // The script line's first word is the HTTP status; the text after the second word is the reply
    // body, here an eight-field result line.
    ScreeningServer server({ QStringLiteral("200 normal Refer,-1.25,-0.50,-0.75,0.00,62,90,180") });
    QVERIFY(server.isValid());
    useServer(server);
    // A file at the old fixed path must not replace the recording given.
    QVERIFY(root->write(QStringLiteral("/tmp/pupil_video.avi"), QByteArray("stale")));
    auto uploader = makeUploader();
    LogCapture log;
    QSignalSpy started(uploader.get(), &VisionScreeningUploader::uploadStarted);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy progress(uploader.get(), &VisionScreeningUploader::uploadProgress);
    // uploadStarted is checked without waiting: it comes from inside uploadVideo on the caller's
    // thread, and the upload counts as running at once.
    uploader->uploadVideo(video);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), video);
    QVERIFY(uploader->isUploading());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QVERIFY(!uploader->isUploading());
    // The last progress value is the whole file in bytes. In the log line, 65536 of 204803 bytes
    // is 31.99% and is written as 31%, so the percentage is cut off, not rounded.
    QCOMPARE(progress.last().at(0).toLongLong(), 200 * 1024 + 3);
    // The progress log gives kilobytes with one decimal, from the first chunk on.
    QVERIFY(log.contains(
        QStringLiteral("[UploadTimer] Progress:  31% (64.0/200.0 KB) | Instant: 0.0 KB/s | Avg: 0.0 KB/s")));

    const Result r = finished.at(0).at(0).value<Result>();
    QVERIFY(r.success);
    QCOMPARE(r.judgement, QStringLiteral("Refer"));
    QCOMPARE(r.ipd, QStringLiteral("62"));
    QCOMPARE(r.displayLeftSphere, QStringLiteral("-1.25"));
    // A zero cylinder is shown as -0.00. Only values above zero get a plus sign, as the parse rows
    // also show.
    QCOMPARE(r.displayRightCylinder, QStringLiteral("-0.00"));
    // rawResponse keeps the reply body as the server sent it.
    QCOMPARE(r.rawResponse, QStringLiteral("Refer,-1.25,-0.50,-0.75,0.00,62,90,180"));

    // config.ini's default region is America: the US server, the MAC of wlan0 at the end.
    const QByteArray request = server.savedRequest(0);
    QVERIFY2(request.startsWith("POST /production/02:11:22:33:44:55 HTTP/1.1\r\n"),
             request.left(80).constData());
    // 284 bytes of multipart framing come on top of the file: 204803 + 284 = 205087 here, and 1000
    // + 284 = 1284 in cancelBeforeTheFirstAttempt.
    QVERIFY(request.contains("Content-Length: " + QByteArray::number(200 * 1024 + 3 + 284) + "\r\n"));
    QFile f(video);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The body carries the file's bytes unchanged.
    QVERIFY(request.contains(f.readAll()));
}

void TestVisionScreeningUploader::emptyArgumentUsesConfiguredFile()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    useServer(server);
    QVERIFY(root->write(QStringLiteral("/tmp/pupil_video.avi"), QByteArray("configured file")));
    auto uploader = makeUploader();
    QSignalSpy started(uploader.get(), &VisionScreeningUploader::uploadStarted);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    // An empty path makes the uploader use videoPath from its config, which lies under the device
    // root.
    uploader->uploadVideo(QString());
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), root->path(QStringLiteral("/tmp/pupil_video.avi")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The body ends with the file's bytes, a CR LF and the closing boundary.
    QVERIFY(
        server.savedRequest(0).contains("\r\n\r\nconfigured file\r\n------NativeUploaderBoundary12345--"));
}

void TestVisionScreeningUploader::retries_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("maxRetries");
    // How many retrying signals the upload emits before its outcome.
    QTest::addColumn<int>("retryings");
    QTest::addColumn<QString>("failure"); // empty: finished
    QTest::addColumn<int>("requests"); // uploads the server read to the end

    // Three attempts, two retries, then success. The server reads only two of the three uploads to
    // the end.
    QTest::newRow("fail twice then succeed")
        << QStringList { "500 normal boom", "200 close", "200 normal Pass,0,0,0,0,0,0" } << 3 << 2
        << QString() << 2;
    // One script line serves every attempt here: 1 attempt plus 3 retries makes 4 requests, and
    // the failure carries the last body.
    QTest::newRow("always 500") << QStringList { "500 normal boom" } << 3 << 3 << "boom" << 4;
    // A 4xx is retried too. With one retry, the second answer has no body and is reported as HTTP
    // 403.
    QTest::newRow("4xx, last text") << QStringList { "404 normal nope", "403 normal" } << 1 << 1 << "HTTP 403"
                                    << 2;
    // With maxRetries 0 there is a single attempt and no retrying signal.
    QTest::newRow("no retries") << QStringList { "500 normal boom" } << 0 << 0 << "boom" << 1;
}

void TestVisionScreeningUploader::retries()
{
    QFETCH(QStringList, script);
    QFETCH(int, maxRetries);
    QFETCH(int, retryings);
    QFETCH(QString, failure);
    QFETCH(int, requests);
    ScreeningServer server(script);
    QVERIFY(server.isValid());
    useServer(server);
    auto uploader = makeUploader(maxRetries);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    // Either outcome ends the wait, so a wrong outcome is caught by the checks below rather than
    // by a time-out.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 60000);
    QCOMPARE(retrying.count(), retryings);
    // retrying carries the retry's number, counting from 1, and the configured maximum.
    for (int i = 0; i < retrying.count(); ++i) {
        QCOMPARE(retrying.at(i).at(0).toInt(), i + 1);
        QCOMPARE(retrying.at(i).at(1).toInt(), maxRetries);
    }
    if (failure.isEmpty()) {
        QCOMPARE(finished.count(), 1);
    } else {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), failure);
    }
    QCOMPARE(server.savedCount(), requests);
    QVERIFY(!uploader->isUploading());
}

void TestVisionScreeningUploader::unparsableSuccessIsNotRetried()
{
    // The first body has six fields, one too few. A 200 whose body does not parse is a final
    // failure with the body as its text, so the second answer is never asked for.
    ScreeningServer server(
        { QStringLiteral("200 normal Pass,1,2,3,4,5"), QStringLiteral("200 normal Pass,1,2,3,4,5,6") });
    QVERIFY(server.isValid());
    useServer(server);
    auto uploader = makeUploader();
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Pass,1,2,3,4,5"));
    QCOMPARE(retrying.count(), 0);
    QCOMPARE(server.savedCount(), 1);
}

void TestVisionScreeningUploader::replyNotReadWholeIsRetried_data()
{
    QTest::addColumn<RawHttpPeer::Answer>("first");
    using Peer = RawHttpPeer;
    // 36 bytes long; each bad first answer below delivers no more than its first 32.
    const QByteArray line = "Pass,0.50,0.25,-0.75,-0.50,62,90,180";
    const QByteArray filler = "HTTP/1.1 200 OK\r\nX-Filler: ";
    const QByteArray headerEnd = "\r\nConnection: close\r\n\r\n";
    // Only the first 32 of the line's 36 bytes are sent before the connection is reset, or, in the
    // next row, closed.
    QTest::newRow("reset inside the line")
        << Peer::answer({ Peer::send(Peer::reply(200, line.left(32), {}, 36)), Peer::reset() });
    QTest::newRow("closed inside the line")
        << Peer::answer({ Peer::send(Peer::reply(200, line.left(32), {}, 36)), Peer::close() });
    // The padding makes the headers plus 32 bytes of the line fill MaxReplyBytes exactly. The
    // line's last 4 bytes lie beyond the cap, so the reply cannot be read whole.
    QTest::newRow("reply cap inside the line") << Peer::answer({ Peer::send(
        filler + QByteArray(NativeHttpUploader::MaxReplyBytes - 32 - filler.size() - headerEnd.size(), 'f')
        + headerEnd + line) });
    // The chunk header announces 0x20 = 32 bytes, but 36 follow, so the chunked framing does not
    // line up.
    QTest::newRow("broken chunk framing") << Peer::answer({ Peer::send(
        Peer::reply(200, "20\r\n" + line + "\r\n0\r\n\r\n", "Transfer-Encoding: chunked\r\n", -2)) });
}

void TestVisionScreeningUploader::replyNotReadWholeIsRetried()
{
    QFETCH(RawHttpPeer::Answer, first);
    // The second answer is a whole, valid reply, so one retry must turn each bad first answer into
    // success.
    RawHttpPeer peer({ first,
                       RawHttpPeer::answer({ RawHttpPeer::send(
                           RawHttpPeer::reply(200, "Pass,0.50,0.25,-0.75,-0.50,62,90,180")) }) });
    QVERIFY(peer.isValid());
    usePort(peer.port());
    auto uploader = makeUploader();
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 60000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(retrying.count(), 1);
    QCOMPARE(peer.requests(), 2);
    const Result r = finished.at(0).at(0).value<Result>();
    // All four values come from the second, whole reply; the left axis 90 is shown as 95.
    QCOMPARE(QStringList({ r.ipd, r.leftAxis, r.rightAxis, r.displayLeftAxis }),
             QStringList({ "62", "90", "180", "95" }));
}

void TestVisionScreeningUploader::serverTextShownWithoutControlCharacters_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    // NUL and BEL each become U+FFFD in the text the failure shows.
    QTest::newRow("500 with NUL and BEL")
        << RawHttpPeer::reply(500, QByteArray("boom\0\a!", 7)) << QStringLiteral("boom\uFFFD\uFFFD!");
    // A NUL in the judgement makes even a 200 fail, and the cleaned line becomes the failure text.
    QTest::newRow("200 whose judgement holds a NUL")
        << RawHttpPeer::reply(200, QByteArray("Pass\0,1,2,3,4,5,6", 17))
        << QStringLiteral("Pass\uFFFD,1,2,3,4,5,6");
    // CR LF becomes LF and the tab stays. The lone UTF-8 lead byte \xc3 before ( is no valid
    // sequence and becomes U+FFFD.
    QTest::newRow("lines kept, bytes that are no UTF-8 marked")
        << RawHttpPeer::reply(500, "Bad\r\nrequest\t\xc3(") << QStringLiteral("Bad\nrequest\t\uFFFD(");
}

void TestVisionScreeningUploader::serverTextShownWithoutControlCharacters()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    RawHttpPeer peer({ RawHttpPeer::answer({ RawHttpPeer::send(reply) }) });
    QVERIFY(peer.isValid());
    usePort(peer.port());
    // No retries, so the first attempt's failure is the one reported.
    auto uploader = makeUploader(0);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), shown);
}

void TestVisionScreeningUploader::valueOfAnyLengthReadsErr_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("raw"); // LS, RS, LC, RC, ipd, axisL, axisR
    QTest::addColumn<QStringList>("shown"); // LS, RS, LC, RC, axisL, axisR
    // A million digits is longer than any value, yet the whole reply stays under the reply cap, as
    // the test checks.
    const QByteArray million(1000000, '6');

    // Eight fields: the pupil distance reads ERR and every other value is kept.
    QTest::newRow("pupil distance of a million digits")
        << "Pass,0.50,0.25,-0.75,-1.00," + million + ",90,180"
        << QStringList { "0.50", "0.25", "-0.75", "-1.00", "ERR", "90", "180" }
        << QStringList { "+0.50", "+0.25", "-0.75", "-1.00", "95", "175" };
    // Seven fields, so the pupil distance is 0 and the long sixth field is the left axis.
    QTest::newRow("axis of a million digits, seven fields")
        << "Refer,-1.25,-0.50,-0.75,-1.00," + million + ",180"
        << QStringList { "-1.25", "-0.50", "-0.75", "-1.00", "0", "ERR", "180" }
        << QStringList { "-1.25", "-0.50", "-0.75", "-1.00", "ERR", "175" };
    // -0.5000000000000 has 16 characters and is kept; +0.25000000000000 has 17 and reads ERR. A
    // kept value is still shown with two decimals.
    QTest::newRow("16 characters are a value, 17 are none")
        << QByteArray("Pass,-0.5000000000000,+0.25000000000000,-0.75,-1.00,62,90,180")
        << QStringList { "-0.5000000000000", "ERR", "-0.75", "-1.00", "62", "90", "180" }
        << QStringList { "-0.50", "ERR", "-0.75", "-1.00", "95", "175" };
    // Seven values of 100000 digits each, about 700 KB in all.
    QByteArray everyValueLong = "Pass";
    for (int i = 0; i < 7; ++i)
        everyValueLong += ',' + QByteArray(100000, '1');
    QTest::newRow("every value long")
        << everyValueLong << QStringList { "ERR", "ERR", "ERR", "ERR", "ERR", "ERR", "ERR" }
        << QStringList { "ERR", "ERR", "ERR", "ERR", "ERR", "ERR" };
    const QByteArray blanks(500, ' ');
    // The 500 blanks on each side are trimmed, leaving 62.
    QTest::newRow("blanks around a value do not count")
        << "Pass,0.50,0.25,-0.75,-1.00," + blanks + "62" + blanks + ",90,180"
        << QStringList { "0.50", "0.25", "-0.75", "-1.00", "62", "90", "180" }
        << QStringList { "+0.50", "+0.25", "-0.75", "-1.00", "95", "175" };
}

// A reply line from the server whose values are longer than any value: each reads "ERR" in the
// result, on the page and in the history line made from it, which stay as short as ever.
void TestVisionScreeningUploader::valueOfAnyLengthReadsErr()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, raw);
    QFETCH(QStringList, shown);
    // Keeps the line and its HTTP headers under the reply cap, so the long values decide the
    // outcome rather than the cap.
    QVERIFY(line.size() < NativeHttpUploader::MaxReplyBytes - 200);
    RawHttpPeer peer({ RawHttpPeer::answer({ RawHttpPeer::send(RawHttpPeer::reply(200, line)) }) });
    QVERIFY(peer.isValid());
    usePort(peer.port());
    auto uploader = makeUploader(0);
    LogCapture log;
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    QCOMPARE(failed.count(), 0);
    const Result r = finished.at(0).at(0).value<Result>();
    QCOMPARE(QStringList({ r.leftSphere, r.rightSphere, r.leftCylinder, r.rightCylinder, r.ipd, r.leftAxis,
                           r.rightAxis }),
             raw);
    QCOMPARE(QStringList({ r.displayLeftSphere, r.displayRightSphere, r.displayLeftCylinder,
                           r.displayRightCylinder, r.displayLeftAxis, r.displayRightAxis }),
             shown);
    // rawResponse is cut to MaxShownReplyChars plus one character for the ellipsis, and what
    // remains is the start of the line.
    QVERIFY2(r.rawResponse.size() <= MaxShownReplyChars + 1,
             qPrintable(QString::number(r.rawResponse.size())));
    QVERIFY(line.startsWith(r.rawResponse.left(MaxShownReplyChars).toLatin1()));

    // The result as the result page makes it: its display texts and the pupil distance.
    ScreeningResult result;
    result.person = { QStringLiteral("Ann Page"), false, QStringLiteral("2019-05-01") };
    result.rightSphere = r.displayRightSphere;
    result.rightCylinder = r.displayRightCylinder;
    result.rightAxis = r.displayRightAxis;
    result.leftSphere = r.displayLeftSphere;
    result.leftCylinder = r.displayLeftCylinder;
    result.leftAxis = r.displayLeftAxis;
    result.ipd = r.ipd;
    result.time = QDateTime(QDate(2026, 2, 3), QTime(9, 41));
    // The history line made from the result must stay under 120 characters, even when its values
    // read ERR.
    const QString record = result.record().toLine();
    QVERIFY2(record.size() < 120, qPrintable(record.left(200)));
    // No captured log line may carry a long value in full.
    for (const LogCapture::Line &l : log.lines())
        QVERIFY2(l.text.size() < 1000, qPrintable(l.text.left(200)));
}

void TestVisionScreeningUploader::serverTextOfAnyLengthShownShort_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    // U+2026, the single-character ellipsis appended when text is cut.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("judgement of a million characters")
        << RawHttpPeer::reply(200, QByteArray(1000000, 'P') + ",1,2,3,4,5,6") << QString(200, 'P') + ellipsis;
    QTest::newRow("500 with a million characters")
        << RawHttpPeer::reply(500, QByteArray(1000000, 'b')) << QString(200, 'b') + ellipsis;
    // Exactly 200 characters are shown whole, without an ellipsis; the 201-character row below is
    // cut to 200 plus the ellipsis.
    QTest::newRow("500 with 200 characters")
        << RawHttpPeer::reply(500, QByteArray(200, 'b')) << QString(200, 'b');
    QTest::newRow("200 unparsable with 201 characters")
        << RawHttpPeer::reply(200, QByteArray(201, 'x')) << QString(200, 'x') + ellipsis;
}

// What a box shows of a server's text (a refused reply line, an error body) is its beginning.
void TestVisionScreeningUploader::serverTextOfAnyLengthShownShort()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    RawHttpPeer peer({ RawHttpPeer::answer({ RawHttpPeer::send(reply) }) });
    QVERIFY(peer.isValid());
    usePort(peer.port());
    auto uploader = makeUploader(0);
    LogCapture log;
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), shown);
    for (const LogCapture::Line &l : log.lines())
        QVERIFY2(l.text.size() < 1000, qPrintable(l.text.left(200)));
}

void TestVisionScreeningUploader::refusals_data()
{
    QTest::addColumn<qint64>("size"); // -1: no file
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << qint64(-1) << "Video file not found";
    QTest::newRow("empty") << qint64(0) << "Video file is empty";
    // 52428801 bytes is 50 × 1048576 + 1, one byte over a 50 MiB limit, shown as 50.00 MB.
    QTest::newRow("one byte over 50 MB")
        << qint64(52428801) << "Video file too large (50.00 MB, limit 50 MB)";
    // 62914560 is exactly 60 × 1048576.
    QTest::newRow("60 MB") << qint64(62914560) << "Video file too large (60.00 MB, limit 50 MB)";
}

void TestVisionScreeningUploader::refusals()
{
    QFETCH(qint64, size);
    QFETCH(QString, error);
    const QString path = work.filePath(QStringLiteral("refused.avi"));
    QFile::remove(path);
    // A size of -1 leaves no file at the path, since it was removed above.
    if (size >= 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size)); // sparse
    }
    auto uploader = makeUploader();
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    QSignalSpy started(uploader.get(), &VisionScreeningUploader::uploadStarted);
    uploader->uploadVideo(path);
    QCOMPARE(failed.count(), 1); // at once, on the caller's thread
    QCOMPARE(failed.at(0).at(0).toString(), error);
    // A refused file never starts an upload and leaves the uploader free for the next one.
    QCOMPARE(started.count(), 0);
    QVERIFY(!uploader->isUploading());
}

void TestVisionScreeningUploader::busyLeavesRunningUploadAlone()
{
    // A slow answer keeps the first upload running while the second call arrives.
    ScreeningServer server({ QStringLiteral("200 slow Pass,1,2,3,4,5,6") });
    QVERIFY(server.isValid());
    useServer(server);
    auto uploader = makeUploader();
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    // A slot that asks the uploader while it emits must not lock up.
    connect(uploader.get(), &VisionScreeningUploader::uploadFailed, this,
            [&]() { QVERIFY(uploader->isUploading()); });
    uploader->uploadVideo(video);
    // The second call is refused at once with its own message. The first upload goes on and is the
    // only one to finish.
    uploader->uploadVideo(video);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Upload already in progress"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // The running upload's end adds no further failure.
    QCOMPARE(failed.count(), 1);
}

void TestVisionScreeningUploader::cancelStopsPendingRetry()
{
    ScreeningServer server(
        { QStringLiteral("500 normal boom"), QStringLiteral("200 normal Pass,1,2,3,4,5,6") });
    QVERIFY(server.isValid());
    useServer(server);
    // A delay of 600000 ms, ten minutes, keeps the retry pending long enough to cancel it.
    auto uploader = makeUploader(3, 600000);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(retrying.count(), 1, 30000);
    // retrying has been emitted, and the retry now waits out its delay.
    QVERIFY(uploader->isRetryPending());
    uploader->cancelUpload();
    QVERIFY(!uploader->isRetryPending());
    QVERIFY(!uploader->isUploading());

    // A new upload is accepted and is the only one that goes on.
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The server read the failed first attempt and the new upload; the cancelled retry never ran.
    QCOMPARE(server.savedCount(), 2);
}

void TestVisionScreeningUploader::cancelBeforeTheFirstAttempt()
{
    ScreeningServer server({ QStringLiteral("200 normal Refer,-1.00,-2.00,0,0,60,10,20") });
    QVERIFY(server.isValid());
    useServer(server);
    // 1000 bytes, so its request has Content-Length 1284 and can be told apart from the first
    // recording's.
    const QString second = makeFile(work, QStringLiteral("recording-2.avi"), 1000);
    auto uploader = makeUploader();
    LogCapture log;
    QSignalSpy started(uploader.get(), &VisionScreeningUploader::uploadStarted);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    {
        // While the hold lives, no attempt can start, so the cancel and the second upload both
        // come before the first attempt runs.
        PoolHold hold;
        QVERIFY(hold.isHolding());
        uploader->uploadVideo(video); // its first attempt waits in the pool's queue
        uploader->cancelUpload();
        QVERIFY(!uploader->isUploading());
        uploader->uploadVideo(second); // and the next upload's behind it
    }
    // Leaving the block releases the pool. The cancelled attempt then ends and is logged as
    // ignored, while the second upload finishes.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("[VisionScreeningUploader] Upload was cancelled, ignoring failure")),
        30000);
    // Both uploads were started, though only the second reports an outcome.
    QCOMPARE(started.count(), 2);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(retrying.count(), 0);
    QCOMPARE(finished.at(0).at(0).value<Result>().judgement, QStringLiteral("Refer"));
    // Only the second recording reached the server.
    QCOMPARE(server.savedCount(), 1);
    QVERIFY(server.savedRequest(0).contains("Content-Length: 1284\r\n"));
}

// The first attempt starts on a thread of the pool; the operator's cancel on the GUI thread may come
// while it does, here while the attempt is held between its look at the upload's id and the start of
// its transfer. Whatever the order, the cancelled upload's transfer is ended, and its request never
// reaches the server whole.
void TestVisionScreeningUploader::cancelBesideTheFirstAttemptsStart()
{
    // The peer stops reading after 16 KB of body and holds. Only a request that still arrives
    // whole would get the valid 200.
    RawHttpPeer peer({ RawHttpPeer::holdAfter(
                         16 * 1024, { RawHttpPeer::send(RawHttpPeer::reply(200, "Pass,1,2,3,4,5,6")) }) },
                     16 * 1024);
    QVERIFY(peer.isValid());
    usePort(peer.port());
    // 4 MB, far more than the peer reads before holding, so the transfer cannot finish by itself.
    const QString file = makeFile(work, QStringLiteral("beside-start.avi"), 4 * 1024 * 1024);
    auto uploader = makeUploader();
    // The transport is reached as the uploader's child, to watch each attempt's own outcome.
    auto *transport = uploader->findChild<NativeHttpUploader *>();
    QVERIFY(transport);
    QSignalSpy attemptFailed(transport, &NativeHttpUploader::uploadFailed);
    QSignalSpy attemptFinished(transport, &NativeHttpUploader::uploadFinished);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);

    // Taken here on the GUI thread, for the hook to look at from the pool thread.
    const pid_t gui = currentThreadId();
    std::atomic<bool> held { false };
    std::atomic<bool> cancelling { false };
    std::atomic<bool> cancelled { false };
    // Sets cancelled when the test leaves this scope, even through a failed check, so a hook still
    // polling on the pool thread returns.
    const auto letGo = qScopeGuard([&] { cancelled = true; });
    // When the attempt logs this line on its pool thread, the hook holds it there. The hook marks
    // held, then waits until the cancel has returned, or until the cancel has begun and
    // sleepsOnALock(gui) holds. A cancel that waits on a lock the attempt holds is then not stuck,
    // and both orders of the two threads can happen.
    LogHook hook({ { QStringLiteral("[VisionScreeningUploader] Using Native Socket Uploader"), [&] {
                        held = true;
                        pollUntil([&] { return cancelled || (cancelling && sleepsOnALock(gui)); });
                    } } });
    uploader->uploadVideo(file);
    // Cancel only once the attempt is held at its start.
    QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 30000));
    // cancelling goes up before cancelUpload so that the hook may let go while the cancel waits;
    // cancelled goes up once the cancel has returned.
    cancelling = true;
    uploader->cancelUpload();
    cancelled = true;
    QVERIFY(!uploader->isUploading());

    // The server reads on: only a transfer that the cancel missed could end its request now.
    peer.readOn();
    // Exactly one attempt outcome arrives, and it must be a failure.
    QTRY_COMPARE_WITH_TIMEOUT(attemptFailed.count() + attemptFinished.count(), 1, 30000);
    QCOMPARE(attemptFinished.count(), 0);
    // No request reached the peer whole, and the cancelled upload emitted nothing.
    QCOMPARE(peer.requests(), 0);
    QCOMPARE(finished.count() + failed.count() + retrying.count(), 0);
}

void TestVisionScreeningUploader::lateOutcomeAfterCancelIsDropped_data()
{
    QTest::addColumn<QString>("step"); // where the first upload is when it is cancelled
    QTest::addColumn<QString>("script"); // its server's answer
    // The host is the BlackholeListener's port, so the upload is cancelled while it connects.
    QTest::newRow("connect") << "connect" << QString();
    // A 16 MB file, cancelled once progress has begun, while it is still sending.
    QTest::newRow("send") << "send"
                          << "200 stopread";
    // A small file, cancelled once all of it has been sent and the answer is still due.
    QTest::newRow("reply") << "reply"
                           << "200 late Pass,1,2,3,4,5,6";
}

void TestVisionScreeningUploader::lateOutcomeAfterCancelIsDropped()
{
    QFETCH(QString, step);
    QFETCH(QString, script);
    BlackholeListener hole;
    QVERIFY(hole.isValid());
    ScreeningServer first({ script }, false);
    QVERIFY(first.isValid());
    ScreeningServer second({ QStringLiteral("200 normal Refer,-1.00,-2.00,0,0,60,10,20") });
    QVERIFY(second.isValid());
    // Only the send step needs a file large enough to be still sending when cancelled.
    const qint64 size = step == QLatin1String("send") ? 16 * 1024 * 1024 : 1000;
    const QString file = makeFile(work, QStringLiteral("first-%1.avi").arg(step), size);
    usePort(step == QLatin1String("connect") ? hole.port : first.port);
    auto uploader = makeUploader();
    LogCapture log;
    QSignalSpy started(uploader.get(), &VisionScreeningUploader::uploadStarted);
    QSignalSpy progress(uploader.get(), &VisionScreeningUploader::uploadProgress);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    uploader->uploadVideo(file);
    // Each step waits for its own sign of how far the upload got: the host logged, the first
    // progress, or progress of the whole size.
    if (step == QLatin1String("connect"))
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[NativeUploader] Host:")), 30000);
    else if (step == QLatin1String("send"))
        QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == size, 30000);

    // Cancelled (the operator, or a lost link), and the next person's upload begins at once: whatever
    // the first one still reports arrives after that.
    uploader->cancelUpload();
    useServer(second);
    uploader->uploadVideo(video);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The first upload's end is logged as cancelled and ignored, not reported as a failure.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("[VisionScreeningUploader] Upload was cancelled, ignoring failure")),
        30000);
    QCOMPARE(finished.at(0).at(0).value<Result>().judgement, QStringLiteral("Refer"));
    QCOMPARE(started.count(), 2);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(retrying.count(), 0);
    // The second server got exactly the one upload.
    QCOMPARE(second.savedCount(), 1);
    QVERIFY(!uploader->isUploading());
}

void TestVisionScreeningUploader::givenUpAttemptLeavesNothingAtTheServer_data()
{
    QTest::addColumn<bool>("timesOut"); // else the operator cancels
    QTest::addColumn<qint64>("size");
    // 200 KB: the whole request fits in the client's send buffer and the server's window, so the
    // kernel would still deliver all of it once the server reads on. 4 MB: the attempt stalls
    // while it sends.
    QTest::newRow("cancel, request within the buffers") << false << qint64(200 * 1024);
    QTest::newRow("cancel, request beyond the buffers") << false << qint64(4 * 1024 * 1024);
    QTest::newRow("time-out, request within the buffers") << true << qint64(200 * 1024);
    QTest::newRow("time-out, request beyond the buffers") << true << qint64(4 * 1024 * 1024);
}

// The server stops reading after 16 KB of the body, with a window of a few KB; it reads on only
// once the attempt has ended. Whatever was still on its way is gone by then: the server sees the
// connection reset before the request's end, and a time-out's retry is the only whole request.
void TestVisionScreeningUploader::givenUpAttemptLeavesNothingAtTheServer()
{
    QFETCH(bool, timesOut);
    QFETCH(qint64, size);
    const QByteArray line = "Pass,0.50,0.25,-0.75,-0.50,62,90,180";
    // The first connection holds after 16 KB of body; a second connection, if one comes, gets a
    // whole valid answer.
    RawHttpPeer peer({ RawHttpPeer::holdAfter(16 * 1024),
                       RawHttpPeer::answer({ RawHttpPeer::send(RawHttpPeer::reply(200, line)) }) },
                     16 * 1024);
    QVERIFY(peer.isValid());
    usePort(peer.port());
    const QString file = makeFile(work, QStringLiteral("given-up.avi"), size);
    auto uploader = makeUploader();
    auto *transport = uploader->findChild<NativeHttpUploader *>();
    QVERIFY(transport);
    // The transfer reads time from this clock, so a time-out comes only when the test moves it.
    auto clock = std::make_shared<StillClock>();
    NativeHttpUploader::Timing timing;
    // Counts each reading, so the test can tell the transfer has seen the current time before
    // moving it on.
    timing.clockMs = [clock] {
        ++clock->reads;
        return clock->now.load();
    };
    timing.waitSliceMs = 20;
    transport->setTiming(timing);
    QSignalSpy attemptEnded(transport, &NativeHttpUploader::uploadFailed);
    QSignalSpy progress(uploader.get(), &VisionScreeningUploader::uploadProgress);
    QSignalSpy retrying(uploader.get(), &VisionScreeningUploader::retrying);
    QSignalSpy finished(uploader.get(), &VisionScreeningUploader::uploadFinished);
    QSignalSpy failed(uploader.get(), &VisionScreeningUploader::uploadFailed);
    uploader->uploadVideo(file);
    QTRY_VERIFY_WITH_TIMEOUT(peer.isHolding(), 30000);
    if (size < 1024 * 1024) // the client has handed the kernel its whole file
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == size, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 30000);

    if (timesOut) {
        // Time goes on in steps of 10 s, each looked at by the transfer, until it gives up.
        while (attemptEnded.isEmpty() && clock->now < 1000000) {
            // Each step waits until the transfer has read the clock at least twice since the last
            // move, or the attempt has ended, and only then adds 10 s. The cap of 1000000 ms, 1000
            // s, stops the loop if the attempt never gives up.
            const int seen = clock->reads;
            QVERIFY(
                QTest::qWaitFor([&] { return clock->reads >= seen + 2 || !attemptEnded.isEmpty(); }, 30000));
            if (attemptEnded.isEmpty())
                clock->now += 10000;
        }
    } else {
        uploader->cancelUpload();
    }
    QTRY_COMPARE_WITH_TIMEOUT(attemptEnded.count(), 1, 30000);
    // The peer reads on only after the attempt is over, so anything still sent after the end would
    // show up now.
    peer.readOn();
    QTRY_VERIFY_WITH_TIMEOUT(!peer.connections().empty(), 30000);
    const RawHttpPeer::Connection first = peer.connections().front();
    QCOMPARE(first.end, RawHttpPeer::Connection::Reset);
    // The request announced the file plus 284 bytes of framing, but fewer body bytes arrived
    // before the reset.
    QCOMPARE(first.announced, size + 284);
    QVERIFY2(first.bodyBytes < first.announced, qPrintable(QString::number(first.bodyBytes)));

    if (timesOut) {
        // A time-out is a failed attempt and is retried once. The retry's request is the peer's
        // only complete one.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(retrying.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<Result>().ipd, QStringLiteral("62"));
        QCOMPARE(peer.requests(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(int(peer.connections().size()), 2, 30000);
        QVERIFY(peer.connections().back().whole());
    } else {
        // A cancel brings no retry and no outcome of any kind.
        QCOMPARE(peer.requests(), 0);
        QCOMPARE(int(peer.connections().size()), 1);
        QCOMPARE(retrying.count(), 0);
        QCOMPARE(finished.count() + failed.count(), 0);
    }
}

void TestVisionScreeningUploader::destroyedDuringUpload_data()
{
    QTest::addColumn<bool>("queued"); // before its first attempt has started
    QTest::newRow("first attempt queued") << true;
    QTest::newRow("transfer running") << false;
}

void TestVisionScreeningUploader::destroyedDuringUpload()
{
    QFETCH(bool, queued);
    ScreeningServer server({ QStringLiteral("200 stopread") });
    QVERIFY(server.isValid());
    useServer(server);
    // 16 MB keeps a running transfer busy when the uploader is destroyed.
    const QString big = makeFile(work, QStringLiteral("big.avi"), 16 * 1024 * 1024);
    auto uploader = makeUploader();
    QSignalSpy progress(uploader.get(), &VisionScreeningUploader::uploadProgress);
    // Holding the pool means that, when queued, the first attempt has not started at the moment of
    // destruction.
    PoolHold hold;
    QVERIFY(hold.isHolding());
    uploader->uploadVideo(big);
    if (!queued) {
        // Here the attempt may run until progress shows a transfer under way.
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);
    }
    uploader.reset();
    // After the earlier release this releases nothing more, since release zeroes its count.
    hold.release();
    // What was queued or running ends soon after, without touching the destroyed uploader.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // An attempt still queued when the uploader is destroyed never sends anything.
    if (queued)
        QCOMPARE(server.savedCount(), 0);
}

void TestVisionScreeningUploader::loadConfig_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QVariant>("timeout");
    QTest::addColumn<int>("wantRegion");
    QTest::addColumn<int>("wantTimeout");
    // US gives 3, india 1, Philip 2, and an unknown name such as Germany gives 0, as do the china
    // rows.
    QTest::newRow("US upper case") << "US" << QVariant(30) << 3 << 30;
    QTest::newRow("india") << "india" << QVariant(600) << 1 << 600;
    QTest::newRow("philip") << "Philip" << QVariant(1) << 2 << 1;
    QTest::newRow("country name") << "Germany" << QVariant(92) << 0 << 92;
    // A time-out that is not a number, or lies outside 1 to 600 s, falls back to 92. The rows for
    // 1 and 600 show that both ends are kept.
    QTest::newRow("timeout no number") << "china" << QVariant("abc") << 0 << 92;
    QTest::newRow("timeout 0") << "china" << QVariant(0) << 0 << 92;
    QTest::newRow("timeout negative") << "china" << QVariant(-5) << 0 << 92;
    QTest::newRow("timeout 601") << "china" << QVariant(601) << 0 << 92;
}

void TestVisionScreeningUploader::loadConfig()
{
    QFETCH(QString, region);
    QFETCH(QVariant, timeout);
    QFETCH(int, wantRegion);
    QFETCH(int, wantTimeout);
    QSettings s(work.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    s.clear();
    s.setValue(QStringLiteral("VisionScreening/region"), region);
    s.setValue(QStringLiteral("VisionScreening/timeout_seconds"), timeout);
    s.setValue(QStringLiteral("VisionScreening/max_retries"), 0);
    s.sync();
    UploaderConfig c;
    // loadConfig takes the file's text. Keys the file lacks keep their defaults: a 2000 ms delay,
    // the fixed video path and the MAC of the device root made in initTestCase.
    VisionScreeningUploader::loadConfig(c, fileBytes(s.fileName()));
    QCOMPARE(c.region, wantRegion);
    QCOMPARE(c.timeoutSeconds, wantTimeout);
    QCOMPARE(c.maxRetries, 0);
    QCOMPARE(c.retryDelayMs, 2000);
    QCOMPARE(c.videoPath, QStringLiteral("/tmp/pupil_video.avi"));
    QCOMPARE(c.macAddress, QStringLiteral("02:11:22:33:44:55"));
}

void TestVisionScreeningUploader::storeValueThatIsNotText_data()
{
    QTest::addColumn<QByteArray>("line"); // in place of the key's line (or beside them, in another group)
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("storedVideoPath");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("delay");

    // The video path the file gives. Rows that break another key expect it kept; the row breaking
    // video_path expects the default.
    const QString stored = QStringLiteral("/data/clip.avi");
    // Each row breaks one key, which alone falls back to its default (time-out 92, retries 3,
    // delay 2000, the fixed video path). The others keep the file's 30, 1 and 500.
    QTest::newRow("@Variant with a count in the video path")
        << QByteArray("video_path=@Variant(\\0\\0\\0GGGGG)") << "video_path"
        << "/tmp/pupil_video.avi" << 30 << 1 << 500;
    QTest::newRow("@Variant of a list in the region")
        << QByteArray("region=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)") << "region" << stored << 30 << 1
        << 500;
    QTest::newRow("@Rect in the time-out")
        << QByteArray("timeout_seconds=@Rect(1 2 3 4)") << "timeout_seconds" << stored << 92 << 1 << 500;
    // Quotes around a form Qt decodes do not make it text: the retries still fall back to 3.
    QTest::newRow("@ByteArray in quotes in the retries")
        << QByteArray("max_retries=\"@ByteArray(5)\"") << "max_retries" << stored << 30 << 3 << 500;
    // As the row's name says, the escape stands for the @ of the form, so the value still counts
    // as an object.
    QTest::newRow("@Point as an escape in the delay")
        << QByteArray("retry_delay_ms=\\100Point(1 2)") << "retry_delay_ms" << stored << 30 << 1 << 2000;
    // A broken key in a group the uploader does not read gives no warning on loading, but a save
    // still takes it out.
    QTest::newRow("@DateTime in another group") << QByteArray("[Other]\nwhen=@DateTime(\\0\\0\\0\\x10GGGG)")
                                                << "Other/when" << stored << 30 << 1 << 500;
}

void TestVisionScreeningUploader::storeValueThatIsNotText()
{
    // The uploader's store is outside input too: a value that Qt's reader would decode as a stored
    // object (believing the counts in it, at every start) gives its key's default, and a later save,
    // which Qt does by reading the whole file first, takes it out of the store.
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, storedVideoPath);
    QFETCH(int, timeout);
    QFETCH(int, retries);
    QFETCH(int, delay);
    QList<QByteArray> lines = { "[VisionScreening]",
                                "video_path=/data/clip.avi",
                                "region=india",
                                "timeout_seconds=30",
                                "max_retries=1",
                                "retry_delay_ms=500",
                                "mac_address=02:00:00:00:00:01" };
    // lineNumber is the 1-based line of the replaced key, or lines.size() + 1 = 8 when the row's
    // text is appended. The loop starts at 1 to skip the group header.
    int lineNumber = lines.size() + 1;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(key.toLatin1() + "=")) {
            lines[i] = line;
            lineNumber = i + 1;
        }
    }
    // An appended row begins with its own group header, so its key lies on the next line, 9. That
    // is why takenOut adds 1 for keys with a slash.
    if (lineNumber > lines.size())
        lines.append(line);
    const QString file = VisionScreeningUploader::storeFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lines.join('\n') + "\n");
    }

    LogCapture log;
    {
        VisionScreeningUploader uploader;
        const UploaderConfig c = uploader.currentConfig();
        QCOMPARE(c.videoPath, storedVideoPath);
        QCOMPARE(c.timeoutSeconds, timeout);
        QCOMPARE(c.maxRetries, retries);
        QCOMPARE(c.retryDelayMs, delay);
        // Keys of the uploader's group warn on loading, by their bare name. A key of another group
        // is only met when the store is rewritten.
        if (!key.contains(QLatin1Char('/'))) {
            const QString warning
                = QStringLiteral("[VisionScreeningUploader] The stored %1 (line %2 of the store) "
                                 "is not text (it has the form of a stored object); its default "
                                 "is used")
                      .arg(key)
                      .arg(lineNumber);
            QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
        }
        // America in config.ini: region 3. A new one is saved, the whole record with it.
        uploader.setRegion(1);
    }
    // The save's warning names the key with its group, its line and the store file.
    const QString path = key.contains(QLatin1Char('/')) ? key : QStringLiteral("VisionScreening/") + key;
    const QString takenOut
        = QStringLiteral("[VisionScreeningUploader] %1 on line %2 of %3 is not text (it has the "
                         "form of a stored object); it is taken out of the store")
              .arg(path)
              .arg(key.contains(QLatin1Char('/')) ? lineNumber + 1 : lineNumber)
              .arg(file);
    QVERIFY2(log.contains(QtWarningMsg, takenOut), qPrintable(log.texts().join('\n')));
    QVERIFY(log.contains(QStringLiteral("[VisionScreeningUploader] Region changed to: 1")));
    const QByteArray saved = fileBytes(file);
    // The rewritten file holds no entry in the form of a stored object.
    QVERIFY2(!firstObjectEntry(readIniEntries(saved)), saved.constData());
    QSettings s = store();
    // setRegion(1) stores india, so the region reads india whether or not it was the broken key.
    QCOMPARE(s.value(QStringLiteral("VisionScreening/region")).toString(), QStringLiteral("india"));
    QCOMPARE(s.value(QStringLiteral("VisionScreening/video_path")).toString(), storedVideoPath);
    QCOMPARE(s.value(QStringLiteral("VisionScreening/timeout_seconds")).toInt(), timeout);
    // The other group's broken key is gone from the store.
    QVERIFY(!s.contains(QStringLiteral("Other/when")));
}

void TestVisionScreeningUploader::storeTextShapedLikeAnObject_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    // None of these is a form Qt decodes as an object: an unknown type name, empty parentheses, a
    // missing opening parenthesis, Size with three numbers, and a quoted unknown form, whose
    // quotes go when it is read.
    QTest::newRow("a word and a number in parentheses") << QByteArray("@Lab(2)") << QStringLiteral("@Lab(2)");
    QTest::newRow("empty parentheses") << QByteArray("@Foo()") << QStringLiteral("@Foo()");
    QTest::newRow("'@' and ')' alone") << QByteArray("@home)") << QStringLiteral("@home)");
    QTest::newRow("a form of Qt's with too few numbers")
        << QByteArray("@Size(1 2 3)") << QStringLiteral("@Size(1 2 3)");
    QTest::newRow("in quotes") << QByteArray("\"@Secret(2024)\"") << QStringLiteral("@Secret(2024)");
}

void TestVisionScreeningUploader::storeTextShapedLikeAnObject()
{
    // A value written by hand that only looks like a stored object's form is the text Qt reads: it
    // counts, and a save keeps it, also in a group the uploader does not read.
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    const QString file = VisionScreeningUploader::storeFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The same text goes into the uploader's group and into another group, to show that a save
        // keeps both.
        out.write("[VisionScreening]\nvideo_path=" + value + "\nregion=india\n[Other]\nnote=" + value + "\n");
    }
    LogCapture log;
    {
        VisionScreeningUploader uploader;
        QCOMPARE(uploader.currentConfig().videoPath, text);
        uploader.setRegion(1);
    }
    // No value here may be reported as not text.
    QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("is not text")), qPrintable(log.texts().join('\n')));
    QVERIFY(log.contains(QStringLiteral("[VisionScreeningUploader] Region changed to: 1")));
    QSettings s = store();
    QCOMPARE(s.value(QStringLiteral("VisionScreening/video_path")).toString(), text);
    QCOMPARE(s.value(QStringLiteral("Other/note")).toString(), text);
    // A new uploader reads the rewritten store and finds the same text.
    VisionScreeningUploader again;
    QCOMPARE(again.currentConfig().videoPath, text);
}

void TestVisionScreeningUploader::regionFollowsMainSettings()
{
    {
        QSettings s = store();
        s.setValue(QStringLiteral("VisionScreening/region"), QStringLiteral("india"));
        s.sync();
        // config.ini's server region wins over the store: China makes the upload region 0 although
        // the store says india.
        QSettings main(QStringLiteral("config.ini"), QSettings::IniFormat);
        main.setValue(QStringLiteral("global/server_region"), QStringLiteral("China"));
    }
    VisionScreeningUploader uploader;
    QCOMPARE(uploader.currentConfig().region, 0);
    // Server region 0 gives upload region 3 and 1 gives 1; 2 and any other number give 0.
    QCOMPARE(VisionScreeningUploader::uploadRegionForServerRegion(0), 3);
    QCOMPARE(VisionScreeningUploader::uploadRegionForServerRegion(1), 1);
    QCOMPARE(VisionScreeningUploader::uploadRegionForServerRegion(2), 0);
    QCOMPARE(VisionScreeningUploader::uploadRegionForServerRegion(7), 0);
}

void TestVisionScreeningUploader::setRegionWritesOnlyOnChange()
{
    VisionScreeningUploader uploader; // America in config.ini: region 3
    LogCapture log;
    // Setting the region the uploader already has writes nothing, so the store stays empty and
    // nothing is logged.
    uploader.setRegion(3);
    QVERIFY(store().allKeys().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("Region changed")));
    // A change writes the whole record, defaults included, not the region alone.
    uploader.setRegion(1);
    QSettings s = store();
    s.sync();
    QCOMPARE(s.value(QStringLiteral("VisionScreening/region")).toString(), QStringLiteral("india"));
    QCOMPARE(s.value(QStringLiteral("VisionScreening/mac_address")).toString(),
             QStringLiteral("02:11:22:33:44:55"));
    QCOMPARE(s.value(QStringLiteral("VisionScreening/timeout_seconds")).toInt(), 92);
    QCOMPARE(s.value(QStringLiteral("VisionScreening/max_retries")).toInt(), 3);
    QCOMPARE(s.value(QStringLiteral("VisionScreening/retry_delay_ms")).toInt(), 2000);
    QCOMPARE(s.value(QStringLiteral("VisionScreening/video_path")).toString(),
             QStringLiteral("/tmp/pupil_video.avi"));
    QVERIFY(log.contains(QStringLiteral("[VisionScreeningUploader] Region changed to: 1")));
}

void TestVisionScreeningUploader::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("raw"); // judgement, LS, RS, LC, RC, ipd, axisL, axisR
    QTest::addColumn<QStringList>("shown"); // LS, RS, LC, RC, axisL, axisR

    // Seven fields lack the pupil distance: ipd becomes 0 and the last two fields are the axes.
    QTest::newRow("seven fields") << "Refer,-1.25,-0.50,-0.75,0.00,90,180" << true
                                  << QStringList { "Refer", "-1.25", "-0.50", "-0.75",
                                                   "0.00",  "0",     "90",    "180" }
                                  << QStringList { "-1.25", "-0.50", "-0.75", "-0.00", "95", "5" };
    // Display texts get a sign and two decimals: 0.5 becomes +0.50 and 1 becomes +1.00.
    QTest::newRow("eight fields") << "Pass,0.5,1,-1.5,-0.25,63,12,170" << true
                                  << QStringList { "Pass", "0.5", "1", "-1.5", "-0.25", "63", "12", "170" }
                                  << QStringList { "+0.50", "+1.00", "-1.50", "-0.25", "17", "5" };
    // Fields after the eighth are dropped, and zero is shown as -0.00.
    QTest::newRow("ninth field ignored") << "success,0,0,0,0,60,1,2,extra" << true
                                         << QStringList { "success", "0", "0", "0", "0", "60", "1", "2" }
                                         << QStringList { "-0.00", "-0.00", "-0.00", "-0.00", "5", "5" };
    // Blanks around each field are trimmed; with seven fields ipd is again 0.
    QTest::newRow("blanks") << " Pass , 1 ,2, 3,4 , 5 ,6 " << true
                            << QStringList { "Pass", "1", "2", "3", "4", "0", "5", "6" }
                            << QStringList { "+1.00", "+2.00", "+3.00", "+4.00", "10", "11" };
    // Letters keep their raw text but are shown as ERR, and the line is still accepted.
    QTest::newRow("letters in a sphere")
        << "Pass,abc,1,0,0,0,0" << true << QStringList { "Pass", "abc", "1", "0", "0", "0", "0", "0" }
        << QStringList { "ERR", "+1.00", "-0.00", "-0.00", "5", "5" };
    // Empty fields are accepted: empty spheres and cylinders show -0.00, and empty axes show
    // nothing.
    QTest::newRow("unmeasured eye") << "Pass,,,,,64,," << true
                                    << QStringList { "Pass", "", "", "", "", "64", "", "" }
                                    << QStringList { "-0.00", "-0.00", "-0.00", "-0.00", "", "" };
    // Only judgements written as accepted words pass. Lower-case pass, Pass wrapped in markup and
    // an empty judgement are all refused.
    QTest::newRow("lower-case judgement")
        << "pass,1,2,3,4,5,6" << false << QStringList { "pass" } << QStringList();
    QTest::newRow("seven empty fields") << ",,,,,," << false << QStringList { "" } << QStringList();
    QTest::newRow("markup judgement")
        << "<b>Pass</b>,1,2,3,4,5,6" << false << QStringList { "<b>Pass</b>" } << QStringList();
    // Characters that are no text make a value malformed: it reads "ERR" wherever it goes.
    QTest::newRow("NULs after the right axis")
        << QStringLiteral("Pass,1,2,0.75,0.75,63,90,180") + QString(3, QChar(0)) << true
        << QStringList { "Pass", "1", "2", "0.75", "0.75", "63", "90", "ERR" }
        << QStringList { "+1.00", "+2.00", "+0.75", "+0.75", "95", "ERR" };
    // U+FFFD inside the pupil distance makes only that value read ERR.
    QTest::newRow("undecodable bytes in the pupil distance")
        << "Pass,1,2,0,0,6\uFFFD3,10,20" << true
        << QStringList { "Pass", "1", "2", "0", "0", "ERR", "10", "20" }
        << QStringList { "+1.00", "+2.00", "-0.00", "-0.00", "5", "5" };
    // A tab inside a sphere and U+202E inside an axis each make their value ERR.
    QTest::newRow("tab inside a sphere, bidirectional override in an axis")
        << "Refer,1\t5,2,0,0,63,\u202E09,20" << true
        << QStringList { "Refer", "ERR", "2", "0", "0", "63", "ERR", "20" }
        << QStringList { "ERR", "+2.00", "-0.00", "-0.00", "ERR", "5" };
}

void TestVisionScreeningUploader::parse()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QStringList, raw);
    QFETCH(QStringList, shown);
    Result r;
    QCOMPARE(VisionScreeningUploader::parseResponse(line, r), ok);
    QCOMPARE(r.success, ok);
    // The judgement is compared even when the line is refused. A refused judgement is still
    // stored, unlike the too-short lines of parseFailureLeavesRecord.
    QCOMPARE(r.judgement, raw.at(0));
    if (!ok)
        return;
    QCOMPARE(QStringList({ r.judgement, r.leftSphere, r.rightSphere, r.leftCylinder, r.rightCylinder, r.ipd,
                           r.leftAxis, r.rightAxis }),
             raw);
    QCOMPARE(QStringList({ r.displayLeftSphere, r.displayRightSphere, r.displayLeftCylinder,
                           r.displayRightCylinder, r.displayLeftAxis, r.displayRightAxis }),
             shown);
}

void TestVisionScreeningUploader::parseFailureLeavesRecord()
{
    // An empty line and a six-field line are refused before anything is written, so the earlier
    // judgement and ipd stay.
    for (const QString &line : { QString(), QStringLiteral("Pass,1,2,3,4,5") }) {
        Result r;
        r.judgement = QStringLiteral("before");
        r.ipd = QStringLiteral("61");
        QVERIFY(!VisionScreeningUploader::parseResponse(line, r));
        QCOMPARE(r.judgement, QStringLiteral("before"));
        QCOMPARE(r.ipd, QStringLiteral("61"));
        QVERIFY(!r.success);
    }
}

void TestVisionScreeningUploader::resultText()
{
    Result r;
    // A result that was never parsed has success false and gives only the failure text.
    QCOMPARE(VisionScreeningUploader::buildResultText(r), QStringLiteral("Vision screening failed"));
    QVERIFY(VisionScreeningUploader::parseResponse(QStringLiteral("Pass,1,2,3,4,63,5,6"), r));
    const QString text = VisionScreeningUploader::buildResultText(r);
    QVERIFY(text.startsWith(QStringLiteral("[Detection Status]\n")));
    // The left eye shows fields 1 and 3 of the line, the left sphere and the left cylinder, each
    // signed with two decimals.
    QVERIFY(text.contains(
        QStringLiteral("Left Eye Data:\n  Sphere:   +1.00 Diopter\n  Cylinder: +3.00 Diopter\n")));
    // In the eight-field form 63 is the pupil distance, shown in millimetres on the last line.
    QVERIFY(text.endsWith(QStringLiteral("\nIPD: 63 mm\n")));
}

QTEST_GUILESS_MAIN(TestVisionScreeningUploader)
#include "tst_visionscreeninguploader.moc"
