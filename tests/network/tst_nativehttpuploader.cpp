// The raw-socket multipart uploader against the loopback screening server.

#include "nativehttpuploader.h"
#include "screeningserver.h"

#include <QSignalSpy>
#include <QtTest>

class TestNativeHttpUploader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir files;
    QMap<QString, QString> standardFields() const
    {
        return { { QStringLiteral("student_info"), QStringLiteral("0__0__0__0") } };
    }

private slots:
    void exactRequestBytes();
    void fieldsInNameOrderAndDefaultPath();
    void replies_data();
    void replies();
    void progressThenOutcome();
    void refusals();
    void cancelMidSend();
    void stalls_data();
    void stalls();
    void peerClosesWhileSending();
    void statusAndBodyParsing_data();
    void statusAndBodyParsing();
};

void TestNativeHttpUploader::exactRequestBytes()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("video-1000.avi"), 1000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(server.url(QStringLiteral("/a/b?x=1#frag")), file, QStringLiteral("pupil_video"),
                             standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray expected = "POST /a/b HTTP/1.1\r\n"
                                "Host: 127.0.0.1:"
        + QByteArray::number(server.port)
        + "\r\n"
          "Content-Type: multipart/form-data; boundary=----NativeUploaderBoundary12345\r\n"
          "Content-Length: 1284\r\n"
          "Connection: close\r\n"
          "User-Agent: NativeUploader/1.0\r\n"
          "\r\n"
          "------NativeUploaderBoundary12345\r\n"
          "Content-Disposition: form-data; name=\"student_info\"\r\n"
          "\r\n"
          "0__0__0__0\r\n"
          "------NativeUploaderBoundary12345\r\n"
          "Content-Disposition: form-data; name=\"pupil_video\"; filename=\"pupil_video.avi\"\r\n"
          "Content-Type: video/mpeg\r\n"
          "\r\n"
        + f.readAll() + "\r\n------NativeUploaderBoundary12345--\r\n";
    QCOMPARE(server.savedRequest(0), expected);

    const auto result = finished.at(0).at(0).value<NativeHttpUploader::UploadResult>();
    QVERIFY(result.success);
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.response, QStringLiteral("Pass,-0.25,-0.50,-0.25,-0.50,64,90,180"));
    QVERIFY(result.error.isEmpty());
}

void TestNativeHttpUploader::fieldsInNameOrderAndDefaultPath()
{
    QCOMPARE(NativeHttpUploader::buildPreamble(QStringLiteral("pupil_video"), standardFields()).size(), 245);
    ScreeningServer server({ QStringLiteral("200 normal Pass,1,2,3,4,5,6") });
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("video-10.avi"), 10);
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    // "localhost" goes through the name look-up. The server refuses a form without student_info.
    uploader.uploadFileAsync(
        QStringLiteral("http://localhost:%1").arg(server.port), file, QStringLiteral("f"),
        { { QStringLiteral("b"), QStringLiteral("2") }, { QStringLiteral("a"), QStringLiteral("1") } });
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Bad upload: student_info missing"));
    const QByteArray request = server.savedRequest(0);
    QVERIFY(request.startsWith("POST / HTTP/1.1\r\nHost: localhost:"));
    const int a = request.indexOf("name=\"a\"\r\n\r\n1\r\n");
    const int b = request.indexOf("name=\"b\"\r\n\r\n2\r\n");
    QVERIFY(a > 0);
    QVERIFY(b > a);
}

void TestNativeHttpUploader::replies_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // the body of a success, else the error

    QTest::newRow("200 with blanks") << "200 normal   Pass,1,2,3,4,5,6 " << true << 200 << "Pass,1,2,3,4,5,6";
    QTest::newRow("200 raw, CR LF at the end")
        << "200 raw HTTP/1.1 200 OK\\r\\n\\r\\n  Pass,1,2,3,4,5,6 \\r\\n"
        << true << 200 << "Pass,1,2,3,4,5,6";
    QTest::newRow("500 boom") << "500 normal boom" << false << 500 << "boom";
    QTest::newRow("500 empty body") << "500 normal" << false << 500 << "HTTP 500";
    QTest::newRow("404 empty body") << "404 normal" << false << 404 << "HTTP 404";
    QTest::newRow("no blank line") << "200 raw HTTP/1.1 200 OK\\r\\nPass" << true << 200
                                   << "HTTP/1.1 200 OK\r\nPass";
    QTest::newRow("not HTTP") << "200 raw hello there" << false << 0 << "hello there";
    QTest::newRow("closed without answer") << "200 close" << false << 0 << "No response from server";
}

void TestNativeHttpUploader::replies()
{
    QFETCH(QString, script);
    QFETCH(bool, success);
    QFETCH(int, status);
    QFETCH(QString, text);
    ScreeningServer server({ script });
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("reply.avi"), 5000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    if (success) {
        QCOMPARE(finished.count(), 1);
        const auto result = finished.at(0).at(0).value<NativeHttpUploader::UploadResult>();
        QCOMPARE(result.httpStatus, status);
        QCOMPARE(result.response, text);
    } else {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), text);
    }
    QVERIFY(!uploader.isBusy());
}

void TestNativeHttpUploader::progressThenOutcome()
{
    ScreeningServer server({}, false);
    QVERIFY(server.isValid());
    const qint64 size = 3 * 1024 * 1024 + 17;
    const QString file = makeFile(files, QStringLiteral("progress.avi"), size);
    NativeHttpUploader uploader;
    QList<qint64> sent;
    bool outcomeSeen = false;
    bool progressAfterOutcome = false;
    connect(&uploader, &NativeHttpUploader::uploadProgress, this, [&](qint64 s, qint64 total) {
        QCOMPARE(total, size);
        progressAfterOutcome |= outcomeSeen;
        sent << s;
    });
    connect(&uploader, &NativeHttpUploader::uploadFinished, this, [&]() { outcomeSeen = true; });
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_VERIFY_WITH_TIMEOUT(outcomeSeen, 30000);
    QVERIFY(!progressAfterOutcome);
    QVERIFY(sent.size() >= 2);
    QVERIFY(sent.size() <= 101);
    QCOMPARE(sent.last(), size);
    for (int i = 1; i < sent.size(); ++i)
        QVERIFY(sent.at(i) > sent.at(i - 1));
}

void TestNativeHttpUploader::refusals()
{
    ScreeningServer server({ QStringLiteral("200 slow Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(server.url(), files.filePath(QStringLiteral("absent.avi")),
                             QStringLiteral("pupil_video"), standardFields());
    QCOMPARE(failed.count(), 1); // at once
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("File not found"));

    const QString file = makeFile(files, QStringLiteral("busy.avi"), 400 * 1024);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Upload already in progress"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(failed.count(), 2);

    uploader.uploadFileAsync(QStringLiteral("http:///nohost"), file, QStringLiteral("pupil_video"),
                             standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 3, 30000);
    QCOMPARE(failed.at(2).at(0).toString(), QStringLiteral("Invalid URL"));
    uploader.uploadFileAsync(QStringLiteral("http://no-such-host.invalid/x"), file,
                             QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 4, 30000);
    QCOMPARE(failed.at(3).at(0).toString(), QStringLiteral("Failed to resolve hostname"));
}

void TestNativeHttpUploader::cancelMidSend()
{
    ScreeningServer server({ QStringLiteral("200 slow Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("cancel.avi"), 40 * 1024 * 1024);
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    connect(&uploader, &NativeHttpUploader::uploadProgress, &uploader, &NativeHttpUploader::cancel);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QVERIFY2(failed.at(0).at(0).toString() == QLatin1String("Upload cancelled")
                 || failed.at(0).at(0).toString() == QLatin1String("Failed to send file data"),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!uploader.isBusy());
}

void TestNativeHttpUploader::stalls_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    QTest::newRow("no answer") << "200 stall" << qint64(1000) << "No response from server";
    QTest::newRow("stops reading") << "200 stopread" << qint64(48 * 1024 * 1024)
                                   << "Failed to send file data";
}

void TestNativeHttpUploader::stalls()
{
    QFETCH(QString, script);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    ScreeningServer server({ script }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("stall.avi"), size);
    NativeHttpUploader uploader;
    uploader.setTimeoutSeconds(1);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
    QCOMPARE(failed.at(0).at(0).toString(), error);
}

void TestNativeHttpUploader::peerClosesWhileSending()
{
    // The server closes after the header; the sends that follow must fail, not raise SIGPIPE.
    ScreeningServer server({ QStringLiteral("200 close") }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("closed.avi"), 16 * 1024 * 1024);
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
    const QString error = failed.at(0).at(0).toString();
    QVERIFY2(error.startsWith(QLatin1String("Failed to send"))
                 || error == QLatin1String("No response from server"),
             qPrintable(error));
}

void TestNativeHttpUploader::statusAndBodyParsing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ok") << QByteArray("HTTP/1.1 200 OK\r\nA: b\r\n\r\n Pass,1 \r\n") << 200
                        << QByteArray("Pass,1");
    QTest::newRow("no reason") << QByteArray("HTTP/1.0 503") << 503 << QByteArray("HTTP/1.0 503");
    QTest::newRow("no blank") << QByteArray("HTTP/1.1") << 0 << QByteArray("HTTP/1.1");
    QTest::newRow("blank at end") << QByteArray("HTTP/1.1 ") << 0 << QByteArray("HTTP/1.1");
    QTest::newRow("letters") << QByteArray("HTTP/1.1 OK 200\r\n\r\nx") << 0 << QByteArray("x");
    QTest::newRow("not http") << QByteArray("FTP 200\r\n\r\n\t\r\n") << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
}

void TestNativeHttpUploader::statusAndBodyParsing()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QCOMPARE(NativeHttpUploader::parseStatusCode(reply.toStdString()), status);
    QCOMPARE(QByteArray::fromStdString(NativeHttpUploader::extractBody(reply.toStdString())), body);
}

QTEST_GUILESS_MAIN(TestNativeHttpUploader)
#include "tst_nativehttpuploader.moc"
