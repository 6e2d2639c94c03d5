// The raw-socket multipart uploader against the loopback screening server.

#include "lockpoints.h"
#include "nativehttpuploader.h"
#include "rawhttppeer.h"
#include "screeningserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <netdb.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The transport's clock: still until advanced (manual), or the real monotonic one; counts its
// readings, so that a test knows the transfer has looked at the time.
struct TestClock
{
    // A manual clock stands still at zero until a test stores a new value in now. A real clock
    // counts milliseconds from construction, so real is started in either mode.
    explicit TestClock(bool manual = true)
        : manual(manual)
    {
        real.start();
    }
    // Each reading is counted before the value is returned. A test that waits for reads to rise by
    // two knows the transfer has taken at least one reading after the test's latest store to now.
    qint64 read()
    {
        ++reads;
        // now is atomic because the test thread writes it while the transfer's thread reads it.
        return manual ? now.load() : real.elapsed();
    }
    const bool manual;
    QElapsedTimer real;
    // Milliseconds shown by a manual clock; a test only ever moves it forward, in steps it
    // chooses.
    std::atomic<qint64> now { 0 };
    // Number of readings so far; tests poll it to learn that a waiting loop has looked at the
    // time.
    std::atomic<int> reads { 0 };
};

// A name look-up that waits until released, then answers for loopback.
struct HeldLookup
{
    // Released once by the look-up as it starts, so a test can wait until the transfer is inside
    // its name look-up.
    QSemaphore entered;
    // The look-up waits here for the test's permit. Scope guards in the tests release it on every
    // exit path, and a second release only raises the count.
    QSemaphore release;
    // Set only after getaddrinfo has returned, so a test can tell that the look-up's thread has
    // finished touching the shared state.
    std::atomic<bool> returned { false };
};

// Builds the Timing that the uploader uses in place of its own clock and look-up. Both lambdas
// capture shared_ptr copies, so the clock and the hold outlive the uploader even if a transfer
// runs on after it. Without held, the look-up passes the host through to getaddrinfo unchanged.
NativeHttpUploader::Timing timingWith(const std::shared_ptr<TestClock> &clock,
                                      const std::shared_ptr<HeldLookup> &held = nullptr)
{
    NativeHttpUploader::Timing t;
    t.clockMs = [clock]() { return clock->read(); };
    // Short slices make a waiting loop read the clock often, so tests that advance a manual clock
    // see it reacted to within tens of milliseconds.
    t.waitSliceMs = 20;
    t.lookup = [held](const char *host, const char *service, const addrinfo *hints, addrinfo **result) {
        if (held) {
            held->entered.release();
            // The wait is bounded at 120 s, so a look-up that is never released still returns and
            // its thread ends.
            held->release.tryAcquire(1, 120000);
        }
        // A held look-up always resolves loopback, whatever host the URL named; an unheld one
        // resolves the real host.
        const int status = ::getaddrinfo(held ? "127.0.0.1" : host, service, hints, result);
        if (held)
            held->returned = true;
        return status;
    };
    return t;
}

// Interrupts every thread of the process with a signal whose handler does nothing, every few
// milliseconds while it lives (as signals from child processes do).
class SignalStorm
{
public:
    // Installs a do-nothing handler for SIGUSR2 for the whole process, then starts a thread that
    // signals every other thread of the process every 20 ms until destruction.
    SignalStorm()
    {
        struct sigaction action
        {
        };
        // A lambda without captures converts to the plain function pointer that sa_handler needs.
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: blocking calls return EINTR
        // The action is process-wide, so every thread that the storm signals runs the empty
        // handler instead of the default action, which would end the process.
        sigaction(SIGUSR2, &action, nullptr);
        storm = std::thread([this]() {
            // The storm thread's own kernel thread id; it skips itself, so its own sleep is never
            // cut short.
            const pid_t self = pid_t(::syscall(SYS_gettid));
            while (!stop) {
                // The list of threads is read again each round, so pool and helper threads that
                // start after the storm still receive signals.
                const QStringList tasks
                    = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                for (const QString &task : tasks) {
                    const pid_t tid = task.toInt();
                    if (tid != self)
                        ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR2);
                }
                // Counts finished rounds, so a test can prove that signals were actually sent
                // while it ran.
                ++rounds;
                // A 20 ms gap makes interruptions far more frequent than any time-out the tests
                // use, which are one second or more.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~SignalStorm()
    {
        // Stop is set before join, so the loop ends after its current round at most.
        stop = true;
        storm.join();
        // The handler stays: a signal sent just before the end may still be pending for a thread
        // that a crowded machine has not run since, and its default action would end the test.
    }
    // Read by the test after the transfer; it is atomic because the storm thread increments it.
    std::atomic<int> rounds { 0 };

private:
    // Written by the destructor and polled by the storm thread, hence atomic.
    std::atomic<bool> stop { false };
    std::thread storm;
};

// The real clock, whose copy runs a hook once it is armed: a transfer copies its timing as it is
// made, under the uploader's lock.
struct ClockCopyHook
{
    // One-shot: the first copy after arming swaps it back to false and runs the hook; later copies
    // do not.
    std::atomic<bool> armed { false };
    // Runs on whichever thread makes the copy, and may block that thread for as long as it likes.
    std::function<void()> hook;
    // The time source that the hooked clock reports; the test starts it before use.
    QElapsedTimer real;
};

// A callable stored as the Timing's clockMs. Calling it returns real elapsed milliseconds. Copying
// it is the point: a transfer copies its timing as it is made, so the copy constructor lets a test
// pause a start at exactly that moment.
struct HookedClock
{
    // Takes shared ownership of the state, so every copy sees the same armed flag and hook.
    explicit HookedClock(std::shared_ptr<ClockCopyHook> state)
        : state(std::move(state))
    {
    }
    // The copy shares the state; the hook runs only if the state was armed. Copies made while it
    // is disarmed, as in setTiming before arming, do nothing extra.
    HookedClock(const HookedClock &other)
        : state(other.state)
    {
        if (state->armed.exchange(false))
            state->hook();
    }
    // Const, so a const copy inside std::function can still be called.
    qint64 operator()() const { return state->real.elapsed(); }
    std::shared_ptr<ClockCopyHook> state;
};

} // namespace

// Each private slot is one QtTest case. A slot ending in _data fills the rows that its namesake
// fetches, and the test runs once per row. Servers and peers live on the test's stack, so each
// case ends with its sockets closed.
class TestNativeHttpUploader : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole run; test files are created in it and go when the
    // object is destroyed.
    QTemporaryDir files;
    // The one form field the screening server requires. A form without student_info is refused, as
    // fieldsInNameOrderAndDefaultPath shows.
    QMap<QString, QString> standardFields() const
    {
        return { { QStringLiteral("student_info"), QStringLiteral("0__0__0__0") } };
    }

private slots:
    void exactRequestBytes();
    void fieldsInNameOrderAndDefaultPath();
    void replies_data();
    void replies();
    void hostileReplies_data();
    void hostileReplies();
    void completeReplyNeedsNoClose();
    void connectionClosesInOrderOnlyAfterAWholeReply_data();
    void connectionClosesInOrderOnlyAfterAWholeReply();
    void progressThenOutcome();
    void refusals();
    void cancelMidSend();
    void stalls_data();
    void stalls();
    void peerClosesWhileSending();
    void requestLineCarriesTheEncodedPath_data();
    void requestLineCarriesTheEncodedPath();
    void cancelAtEveryStep_data();
    void cancelAtEveryStep();
    void connectToASilentPeerTimesOut();
    void oneDeadlineForLookupAndEveryAddress_data();
    void oneDeadlineForLookupAndEveryAddress();
    void sendTimeoutCountsFromTheLastAcceptedByte();
    void signalsDoNotRestartTheTimeout_data();
    void signalsDoNotRestartTheTimeout();
    void slowLinkIsNotATimeout();
    void destroyedDuringTransfer_data();
    void destroyedDuringTransfer();
    void cancelBesideATransfersStart();
    void statusAndBodyParsing_data();
    void statusAndBodyParsing();
    void readerKeepsTheFramingHoweverTheReplyIsCut_data();
    void readerKeepsTheFramingHoweverTheReplyIsCut();
    void readerRefusesMoreThanItsCap();
};

// Compares every byte the server received. The query and fragment are dropped from the request
// line. Content-Length counts only the multipart body: 245 preamble bytes, as
// fieldsInNameOrderAndDefaultPath checks, plus 1000 file bytes, plus the 39-byte closing boundary
// with its CR LFs, gives 1284. The part's filename comes from the field name plus .avi, not from
// the local file's name.
void TestNativeHttpUploader::exactRequestBytes()
{
    ScreeningServer server;
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("video-1000.avi"), 1000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(server.url(QStringLiteral("/a/b?x=1#frag")), file, QStringLiteral("pupil_video"),
                             standardFields());
    // The outcome arrives as a queued signal, so the event loop must turn; QTRY keeps processing
    // events for up to 30 s.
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
    // The server keeps each request whole, so index 0 is this transfer's only request.
    QCOMPARE(server.savedRequest(0), expected);

    // A success carries the parsed status, the trimmed body and an empty error string.
    const auto result = finished.at(0).at(0).value<NativeHttpUploader::UploadResult>();
    QVERIFY(result.success);
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.response, QStringLiteral("Pass,-0.25,-0.50,-0.25,-0.50,64,90,180"));
    QVERIFY(result.error.isEmpty());
}

void TestNativeHttpUploader::fieldsInNameOrderAndDefaultPath()
{
    // The preamble is everything from the first boundary to the blank line before the file data.
    // Its size is pinned here, since exactRequestBytes derives Content-Length from it.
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
    // The server's refusal comes back as a failure whose text is the reply body, as the next check
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Bad upload: student_info missing"));
    const QByteArray request = server.savedRequest(0);
    // A URL without a path sends "/"; Host carries the name as written, not the address it
    // resolved to.
    QVERIFY(request.startsWith("POST / HTTP/1.1\r\nHost: localhost:"));
    // QMap iterates in key order whatever order the initializer lists, so a comes before b in the
    // body. The checks confirm that the uploader writes fields in that iteration order.
    const int a = request.indexOf("name=\"a\"\r\n\r\n1\r\n");
    const int b = request.indexOf("name=\"b\"\r\n\r\n2\r\n");
    // Greater than zero as well as found, since the request line starts the request.
    QVERIFY(a > 0);
    QVERIFY(b > a);
}

// Each row is a script for the screening server and the outcome expected from it. The text column
// holds the response of a success or the error of a failure. The rows show the body trimmed of
// surrounding blanks and CR LF. A status other than 200 with an empty body gives "HTTP" plus the
// code. A reply without a blank line keeps its whole text as the body. Text that is not HTTP fails
// with status 0.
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
    // The whole request read, then closed with an empty reply.
    QTest::newRow("closed without answer") << "200 raw" << false << 0 << "No response from server";
}

// A success must come only as uploadFinished and a failure only as uploadFailed. Summing the spies
// waits for whichever comes first.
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
    // The uploader is free again as soon as either outcome has been delivered.
    QVERIFY(!uploader.isBusy());
}

namespace {

using Peer = RawHttpPeer;

// The answer of the screening server, and what it is when cut after 32 of its 36 bytes.
const QByteArray line = "Pass,0.50,0.25,-0.75,-0.50,62,90,180";
const QByteArray cutLine = line.left(32); // ...,62,90

// A header padded to headerBytes with a filler field, ending with the given fields.
QByteArray paddedHeader(int headerBytes, const QByteArray &fields)
{
    // Status line and the start of the filler field; the filler's value is sized so the header
    // totals exactly headerBytes.
    const QByteArray start = "HTTP/1.1 200 OK\r\nX-Filler: ";
    // The row's own fields come last, after the filler, followed by Connection: close and the
    // blank line.
    const QByteArray end = "\r\n" + fields + "Connection: close\r\n\r\n";
    // The filler length is headerBytes minus both ends; a headerBytes smaller than their sum would
    // give a negative size.
    return start + QByteArray(headerBytes - start.size() - end.size(), 'f') + end;
}

} // namespace

// Registers Answer with the meta-type system so it can be a QTest column.
Q_DECLARE_METATYPE(RawHttpPeer::Answer)

void TestNativeHttpUploader::hostileReplies_data()
{
    // Each row is a scripted peer answer; text is the response of a success or the error of a
    // failure. Only the error text is compared for failures.
    QTest::addColumn<RawHttpPeer::Answer>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // the body of a success, else the error
    const QString incomplete = QStringLiteral("Incomplete response from server");
    const QString invalid = QStringLiteral("Invalid response from server");
    // With a header of cap − 32 bytes and the 36-byte line, the reply totals cap + 4, so the cap
    // falls four bytes before the end of the line. With cap − 36 it totals exactly cap and must
    // still pass.
    const int cap = NativeHttpUploader::MaxReplyBytes;
    // Announces exactly the 36 bytes of line.
    const QByteArray length = "Content-Length: 36\r\n";

    // A reply cut short is no reply: whatever the framing said was coming must come.
    QTest::newRow("length, reset inside the line")
        << Peer::answer({ Peer::send(Peer::reply(200, cutLine, {}, 36)), Peer::reset() }) << false << 0
        << incomplete;
    QTest::newRow("length, closed inside the line")
        << Peer::answer({ Peer::send(Peer::reply(200, cutLine, {}, 36)), Peer::close() }) << false << 0
        << incomplete;
    QTest::newRow("no length, reset inside the line")
        << Peer::answer({ Peer::send(Peer::reply(200, cutLine, {}, -2)), Peer::reset() }) << false << 0
        << incomplete;
    // With no announced length the body runs until the close; the close arrives after the whole
    // line, so this succeeds.
    QTest::newRow("no length, closed after the line")
        << Peer::answer({ Peer::send(Peer::reply(200, line, {}, -2)), Peer::close() }) << true << 200
        << QString::fromLatin1(line);
    // Bytes past the announced length are ignored; the body stops at 36 and the trailing ",junk"
    // is dropped.
    QTest::newRow("length, more bytes than announced")
        << Peer::answer({ Peer::send(Peer::reply(200, line + ",junk", {}, 36)) }) << true << 200
        << QString::fromLatin1(line);
    QTest::newRow("header cut, reset")
        << Peer::answer({ Peer::send("HTTP/1.1 200 OK\r\nContent-Le"), Peer::reset() }) << false << 0
        << incomplete;
    QTest::newRow("header cut after its length, closed")
        << Peer::answer({ Peer::send("HTTP/1.1 200 OK\r\n" + length), Peer::close() }) << false << 0
        << incomplete;
    // Even a header that frames nothing must reach its blank line; a close before it is an
    // incomplete reply.
    QTest::newRow("header cut after a field that frames nothing, closed")
        << Peer::answer({ Peer::send("HTTP/1.1 200 OK\r\nServer: screening\r\n"), Peer::close() }) << false
        << 0 << incomplete;
    QTest::newRow("header cut inside a value, closed")
        << Peer::answer({ Peer::send("HTTP/1.1 200 OK\r\nServer: scr"), Peer::close() }) << false << 0
        << incomplete;
    QTest::newRow("status line alone, closed")
        << Peer::answer({ Peer::send("HTTP/1.1 200 OK\r\n"), Peer::close() }) << false << 0 << incomplete;
    QTest::newRow("header cut after chunked, closed") << Peer::answer(
        { Peer::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: b\r\n"), Peer::close() })
                                                      << false << 0 << incomplete;
    // The reply cap falls inside the line.
    QTest::newRow("cap inside the line, length")
        << Peer::answer({ Peer::send(paddedHeader(cap - 32, length) + line) }) << false << 0 << incomplete;
    QTest::newRow("cap inside the line, no length")
        << Peer::answer({ Peer::send(paddedHeader(cap - 32, {}) + line) }) << false << 0 << incomplete;
    QTest::newRow("reply exactly at the cap, no length")
        << Peer::answer({ Peer::send(paddedHeader(cap - 36, {}) + line) }) << true << 200
        << QString::fromLatin1(line);

    // HTTP/1.1: chunked bodies and interim replies.
    const QByteArray chunkedHeader = "Transfer-Encoding: chunked\r\n";
    // Chunked bodies must be decoded, and the success carries the joined data without sizes.
    QTest::newRow("chunked, one chunk")
        << Peer::answer({ Peer::send(Peer::reply(200, Peer::chunked({ line }), chunkedHeader, -2)) }) << true
        << 200 << QString::fromLatin1(line);
    // Two chunks of hex 12, that is 18 bytes each, make the 36-byte line. The first chunk is split
    // across two sends with a pause between them, so the decoder must keep its state across
    // receives.
    QTest::newRow("chunked, two chunks in two pieces")
        << Peer::answer({ Peer::send(Peer::reply(200, {}, chunkedHeader, -2) + "12\r\n" + line.left(18)),
                          Peer::pause(100), Peer::send("\r\n12\r\n" + line.mid(18) + "\r\n0\r\n\r\n") })
        << true << 200 << QString::fromLatin1(line);
    // Hex 24 is 36. The coding name is matched with different case and extra blanks. A chunk
    // extension, a zero-size last chunk with leading zeros and an extension, and a trailer field
    // are all skipped.
    QTest::newRow("chunked, extensions and trailers")
        << Peer::answer({ Peer::send(Peer::reply(200, {}, "Transfer-Encoding:  Chunked \r\n", -2)
                                     + "24;name=value\r\n" + line + "\r\n000 ; last\r\nX-Check: 1\r\n\r\n") })
        << true << 200 << QString::fromLatin1(line);
    // Chunked framing is used even though a Content-Length of 5 is also sent.
    QTest::newRow("chunked wins over a length")
        << Peer::answer({ Peer::send(Peer::reply(200, Peer::chunked({ line }), chunkedHeader, 5)) }) << true
        << 200 << QString::fromLatin1(line);
    QTest::newRow("chunked, size not hexadecimal") << Peer::answer(
        { Peer::send(Peer::reply(200, "2x\r\n" + line + "\r\n0\r\n\r\n", chunkedHeader, -2)) })
                                                   << false << 0 << invalid;
    // Hex 20 announces 32 bytes while 36 follow, so the chunk is not followed by CR LF where it
    // should end.
    QTest::newRow("chunked, data longer than its size") << Peer::answer(
        { Peer::send(Peer::reply(200, "20\r\n" + line + "\r\n0\r\n\r\n", chunkedHeader, -2)) })
                                                        << false << 0 << invalid;
    QTest::newRow("chunked, closed inside a chunk") << Peer::answer(
        { Peer::send(Peer::reply(200, "24\r\n" + cutLine, chunkedHeader, -2)), Peer::close() })
                                                    << false << 0 << incomplete;
    QTest::newRow("chunked, reset before the last chunk") << Peer::answer(
        { Peer::send(Peer::reply(200, "24\r\n" + line + "\r\n", chunkedHeader, -2)), Peer::reset() })
                                                          << false << 0 << incomplete;
    QTest::newRow("unknown transfer coding")
        << Peer::answer({ Peer::send(Peer::reply(200, line, "Transfer-Encoding: gzip\r\n", -2)) }) << false
        << 0 << invalid;
    // Two Content-Length values that disagree, 35 and 36, make the reply invalid rather than
    // picking one.
    QTest::newRow("two different lengths")
        << Peer::answer({ Peer::send(Peer::reply(200, line, "Content-Length: 35\r\n", 36)) }) << false << 0
        << invalid;
    QTest::newRow("length not a number")
        << Peer::answer({ Peer::send(Peer::reply(200, line, "Content-Length: 3x\r\n", -2)) }) << false << 0
        << invalid;
    // Interim 1xx replies are skipped; the outcome comes from the final reply after them.
    QTest::newRow("100 Continue, then 200") << Peer::answer(
        { Peer::send("HTTP/1.1 100 Continue\r\n\r\n"), Peer::pause(100), Peer::send(Peer::reply(200, line)) })
                                            << true << 200 << QString::fromLatin1(line);
    // Two interim replies and the final one arrive in a single receive; the 500 still fails with
    // its body as the error.
    QTest::newRow("100 and 102 in one piece, then 500") << Peer::answer({ Peer::send(
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n" + Peer::reply(500, "boom")) })
                                                        << false << 500 << "boom";
    QTest::newRow("100 Continue, then closed")
        << Peer::answer({ Peer::send("HTTP/1.1 100 Continue\r\n\r\n"), Peer::close() }) << false << 0
        << incomplete;
    // A 204 has no body by definition, so the reply ends at its blank line. The peer's 60 s pause
    // outlasts the 30 s wait, which proves the uploader does not wait for more.
    QTest::newRow("204 ends at its header")
        << Peer::answer({ Peer::send("HTTP/1.1 204 No Content\r\n\r\n"), Peer::pause(60000) }) << false << 204
        << "HTTP 204";
}

// Runs one scripted answer per row and checks that the peer saw exactly one request, whatever the
// reply did.
void TestNativeHttpUploader::hostileReplies()
{
    QFETCH(RawHttpPeer::Answer, answer);
    QFETCH(bool, success);
    QFETCH(int, status);
    QFETCH(QString, text);
    RawHttpPeer peer({ answer });
    QVERIFY(peer.isValid());
    const QString file = makeFile(files, QStringLiteral("hostile.avi"), 5000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(peer.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    if (success) {
        // A success must not also report a failure.
        QCOMPARE(failed.count(), 0);
        const auto result = finished.at(0).at(0).value<NativeHttpUploader::UploadResult>();
        QCOMPARE(result.httpStatus, status);
        QCOMPARE(result.response, text);
    } else {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.at(0).at(0).toString(), text);
    }
    // Every row, hostile or not, sees exactly one request at the peer.
    QCOMPARE(peer.requests(), 1);
}

void TestNativeHttpUploader::completeReplyNeedsNoClose()
{
    // A server that keeps the connection open after a reply whose length it gave: the reply is
    // whole, so the transfer ends at once instead of waiting for the time-out (90 s).
    RawHttpPeer peer({ RawHttpPeer::answer(
        { RawHttpPeer::send(RawHttpPeer::reply(200, line)), RawHttpPeer::pause(120000) }) });
    QVERIFY(peer.isValid());
    const QString file = makeFile(files, QStringLiteral("open.avi"), 5000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(peer.url(), file, QStringLiteral("pupil_video"), standardFields());
    // The peer holds the connection open for 120 s, longer than this 30 s wait, so only the
    // reply's own length can end the transfer in time.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).value<NativeHttpUploader::UploadResult>().response,
             QString::fromLatin1(line));
}

// Registers the connection-end enum so it can be a QTest column.
Q_DECLARE_METATYPE(RawHttpPeer::Connection::End)

void TestNativeHttpUploader::connectionClosesInOrderOnlyAfterAWholeReply_data()
{
    QTest::addColumn<RawHttpPeer::Answer>("answer");
    QTest::addColumn<QString>("error"); // empty: a success
    QTest::addColumn<RawHttpPeer::Connection::End>("end"); // how the server sees the client's close
    const auto closed = RawHttpPeer::Connection::Closed;
    const auto reset = RawHttpPeer::Connection::Reset;

    // A whole reply, even one the peer follows with its own close, leads to an orderly close from
    // the client.
    QTest::newRow("whole reply") << Peer::answer({ Peer::send(Peer::reply(200, line)), Peer::close() })
                                 << QString() << closed;
    // An error reply that is whole still counts as read: the failure carries its body and the
    // close is orderly.
    QTest::newRow("whole reply of an error")
        << Peer::answer({ Peer::send(Peer::reply(500, "boom")) }) << "boom" << closed;
    // Cut four bytes short of its announced 36, the reply is incomplete and the client resets.
    QTest::newRow("reply cut short") << Peer::answer(
        { Peer::send(Peer::reply(200, cutLine, {}, 36)), Peer::close() })
                                     << "Incomplete response from server" << reset;
    QTest::newRow("no reply") << Peer::answer({ Peer::close() }) << "No response from server" << reset;
    // A chunk of hex 20, that is 32 bytes, holds 36 bytes of data. The framing is broken, so the
    // client resets rather than closing in order.
    QTest::newRow("broken framing") << Peer::answer({ Peer::send(
        Peer::reply(200, "20\r\n" + line + "\r\n0\r\n\r\n", "Transfer-Encoding: chunked\r\n", -2)) })
                                    << "Invalid response from server" << reset;
}

// An attempt without a whole reply resets its connection when it closes it; one that read its
// reply closes in order.
void TestNativeHttpUploader::connectionClosesInOrderOnlyAfterAWholeReply()
{
    QFETCH(RawHttpPeer::Answer, answer);
    QFETCH(QString, error);
    QFETCH(RawHttpPeer::Connection::End, end);
    RawHttpPeer peer({ answer });
    QVERIFY(peer.isValid());
    const QString file = makeFile(files, QStringLiteral("close.avi"), 5000);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(peer.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    if (error.isEmpty())
        QCOMPARE(finished.count(), 1);
    else
        QCOMPARE(failed.at(0).at(0).toString(), error);
    // The peer records the connection's end a little after the outcome, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(int(peer.connections().size()), 1, 30000);
    QCOMPARE(peer.connections().front().end, end);
    QVERIFY(peer.connections().front().whole());
}

// Sends a file of 3 MiB plus 17 bytes to a server that answers normally. Progress totals count
// file bytes, not Content-Length. Reports must rise strictly, end at the full size, number between
// 2 and 101, and none may follow the outcome.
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
    // Connected directly to a lambda, so the check on total runs for every report, and any report
    // delivered after uploadFinished is recorded.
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
    // An upper bound of 101 shows reports are limited in number rather than sent once per write.
    QVERIFY(sent.size() <= 101);
    QCOMPARE(sent.last(), size);
    for (int i = 1; i < sent.size(); ++i)
        QVERIFY(sent.at(i) > sent.at(i - 1));
}

// Refusals of several kinds. A missing file and a second start while busy fail at once, inside the
// call. A URL without a host and a name that cannot resolve fail only through the asynchronous
// path.
void TestNativeHttpUploader::refusals()
{
    ScreeningServer server({ QStringLiteral("200 slow Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(server.url(), files.filePath(QStringLiteral("absent.avi")),
                             QStringLiteral("pupil_video"), standardFields());
    // No event processing has happened yet, so the failure was emitted during uploadFileAsync
    // itself.
    QCOMPARE(failed.count(), 1); // at once
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("File not found"));

    // 400 KiB to a slow server keeps the first transfer running while the second call is made.
    const QString file = makeFile(files, QStringLiteral("busy.avi"), 400 * 1024);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    // The second start is refused synchronously, and the running transfer is untouched: it still
    // finishes and adds no further failure.
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Upload already in progress"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(failed.count(), 2);

    uploader.uploadFileAsync(QStringLiteral("http:///nohost"), file, QStringLiteral("pupil_video"),
                             standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 3, 30000);
    QCOMPARE(failed.at(2).at(0).toString(), QStringLiteral("Invalid URL"));
    // The .invalid top-level name is reserved and never resolves, so this reaches the resolver's
    // failure.
    uploader.uploadFileAsync(QStringLiteral("http://no-such-host.invalid/x"), file,
                             QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 4, 30000);
    QCOMPARE(failed.at(3).at(0).toString(), QStringLiteral("Failed to resolve hostname"));
}

// Cancels from the first progress report. Depending on where the transfer is when the cancel
// lands, it reports the cancel itself or the send that the cancel cut short. Either way it never
// finishes and the uploader is free again.
void TestNativeHttpUploader::cancelMidSend()
{
    ScreeningServer server({ QStringLiteral("200 slow Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("cancel.avi"), 40 * 1024 * 1024);
    NativeHttpUploader uploader;
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    // With no connection type given, a report emitted on another thread reaches cancel queued, on
    // the uploader's thread.
    connect(&uploader, &NativeHttpUploader::uploadProgress, &uploader, &NativeHttpUploader::cancel);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QVERIFY2(failed.at(0).at(0).toString() == QLatin1String("Upload cancelled")
                 || failed.at(0).at(0).toString() == QLatin1String("Failed to send file data"),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!uploader.isBusy());
}

// Each row is a server that stops cooperating, the file size it needs and the error expected after
// the 1 s time-out.
void TestNativeHttpUploader::stalls_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    QTest::newRow("no answer") << "200 stall" << qint64(1000) << "No response from server";
    // 48 MiB is far more than socket buffers hold, so a peer that stops reading blocks the send
    // until the time-out.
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
    // The failure needs the 1 s time-out plus the time to fill the buffers, well inside 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
    QCOMPARE(failed.at(0).at(0).toString(), error);
}

void TestNativeHttpUploader::peerClosesWhileSending()
{
    // The server closes after the header; the sends that follow must fail, not raise SIGPIPE.
    ScreeningServer server({ QStringLiteral("200 close") }, false);
    QVERIFY(server.isValid());
    // 16 MiB keeps the client sending well after the server's close. Depending on when the close
    // is noticed, the error is a send failure or a missing reply.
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

// Each row is a URL path and the request line it must produce. Already encoded sequences pass
// through unchanged. Raw CR LF, blanks and tabs become percent escapes. Non-ASCII text is encoded
// as percent-escaped UTF-8. Colons stay as they are.
void TestNativeHttpUploader::requestLineCarriesTheEncodedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::newRow("encoded CR LF") << "/a%0D%0AX-Injected:%201/b"
                                   << QByteArray("POST /a%0D%0AX-Injected:%201/b HTTP/1.1\r\n");
    QTest::newRow("raw CR LF") << "/a\r\nX-Injected: 1"
                               << QByteArray("POST /a%0D%0AX-Injected:%201 HTTP/1.1\r\n");
    QTest::newRow("blank and tab") << "/a b\tc" << QByteArray("POST /a%20b%09c HTTP/1.1\r\n");
    QTest::newRow("non-ASCII") << "/caf\u00e9" << QByteArray("POST /caf%C3%A9 HTTP/1.1\r\n");
    QTest::newRow("MAC address") << "/production/02:11:22:33:44:55"
                                 << QByteArray("POST /production/02:11:22:33:44:55 HTTP/1.1\r\n");
}

void TestNativeHttpUploader::requestLineCarriesTheEncodedPath()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, requestLine);
    ScreeningServer server;
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("path.avi"), 100);
    NativeHttpUploader uploader;
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(server.url(path), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    const QByteArray request = server.savedRequest(0);
    // The request line and Host follow each other directly, so no header line was slipped in
    // between.
    QVERIFY2(request.startsWith(requestLine + "Host: 127.0.0.1:"), request.left(80).constData());
    // Whether encoded or raw, a CR LF in the path never becomes a header line.
    QVERIFY(!request.contains("\r\nX-Injected"));
}

// Each row names the step at which the transfer is cancelled and the failures it may report from
// there.
void TestNativeHttpUploader::cancelAtEveryStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("errors"); // what the cancelled transfer may report from there

    QTest::newRow("look-up") << "look-up" << QStringList { "Upload cancelled" };
    QTest::newRow("connect") << "connect" << QStringList { "Upload cancelled" };
    QTest::newRow("send") << "send" << QStringList { "Upload cancelled", "Failed to send file data" };
    // Once the whole file is sent, the cancel may surface as a missing reply or as a failed final
    // boundary, depending on what it interrupts.
    QTest::newRow("reply") << "reply" << QStringList { "No response from server", "Failed to send body end" };
}

void TestNativeHttpUploader::cancelAtEveryStep()
{
    QFETCH(QString, step);
    QFETCH(QStringList, errors);
    // The peer of the cancelled transfer never gives up by itself; the time-out (90 s) is longer than
    // any wait below, so only the cancel can end it.
    BlackholeListener hole;
    QVERIFY(hole.isValid());
    // A peer that stops reading for the send step, so the send blocks; for the other steps one
    // that never answers.
    ScreeningServer peer(
        { step == QLatin1String("send") ? QStringLiteral("200 stopread") : QStringLiteral("200 stall") },
        false);
    QVERIFY(peer.isValid());
    ScreeningServer next({ QStringLiteral("200 normal Pass,1,2,3,4,5,6") }, false);
    QVERIFY(next.isValid());
    // 16 MiB fills the socket buffers in the send step; 1000 bytes are enough for the others.
    const qint64 size = step == QLatin1String("send") ? 16 * 1024 * 1024 : 1000;
    const QString file = makeFile(files, QStringLiteral("cancel-%1.avi").arg(step), size);

    // A real clock with 20 ms slices, so waiting loops read it often and the connect step can
    // count readings.
    auto clock = std::make_shared<TestClock>(false);
    auto held = std::make_shared<HeldLookup>();
    // Releases a held look-up on every exit, so its thread does not sit out its full 120 s.
    const auto letGo = qScopeGuard([&] { held->release.release(); });
    NativeHttpUploader uploader;
    uploader.setTiming(timingWith(clock, step == QLatin1String("look-up") ? held : nullptr));
    QSignalSpy progress(&uploader, &NativeHttpUploader::uploadProgress);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    // The last argument is the transfer's id; outcome signals carry it as their second argument,
    // as the checks below show.
    uploader.uploadFileAsync(step == QLatin1String("connect") ? hole.url() : peer.url(), file,
                             QStringLiteral("pupil_video"), standardFields(), 1);

    // Each branch waits until the transfer is inside the named step. For the reply step that means
    // progress has reached the full size, so the whole file has been handed to the socket.
    if (step == QLatin1String("look-up")) {
        QVERIFY(held->entered.tryAcquire(1, 30000));
    } else if (step == QLatin1String("connect")) {
        // The wait for the connection reads the clock on every slice.
        QVERIFY(QTest::qWaitFor([&] { return clock->reads >= 5; }, 30000));
    } else if (step == QLatin1String("send")) {
        QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == size, 30000);
    }
    // Cancel returns with the uploader free, even though the cancelled transfer's failure may be
    // delivered later.
    uploader.cancel();
    QVERIFY(!uploader.isBusy());

    // The next transfer starts at once, and each outcome carries its own transfer's id.
    uploader.setTiming(NativeHttpUploader::Timing());
    const QString small = makeFile(files, QStringLiteral("next.avi"), 1000);
    uploader.uploadFileAsync(next.url(), small, QStringLiteral("pupil_video"), standardFields(), 2);
    // The second transfer finishes with id 2. The cancelled one's failure, id 1, may arrive before
    // or after it, so each is checked on its own.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(1).toULongLong(), 2ULL);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(1).toULongLong(), 1ULL);
    QVERIFY2(errors.contains(failed.at(0).at(0).toString()), qPrintable(failed.at(0).at(0).toString()));
}

// With a manual clock and a 92 s time-out, the connect to a silent listener must still wait at
// 91999 ms and fail at exactly 92000 ms.
void TestNativeHttpUploader::connectToASilentPeerTimesOut()
{
    BlackholeListener hole;
    QVERIFY(hole.isValid());
    const QString file = makeFile(files, QStringLiteral("silent.avi"), 1000);
    auto clock = std::make_shared<TestClock>();
    NativeHttpUploader uploader;
    uploader.setTimeoutSeconds(92);
    uploader.setTiming(timingWith(clock));
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(hole.url(), file, QStringLiteral("pupil_video"), standardFields());
    // Five readings show the connect wait is running and reading the clock on each slice.
    QVERIFY(QTest::qWaitFor([&] { return clock->reads >= 5; }, 30000));

    // Just before the time-out the connect still waits, just after it the transfer fails.
    clock->now = 91999;
    const int seen = clock->reads;
    // Two further readings guarantee that at least one was taken after 91999 was stored; a single
    // reading might have begun before the store.
    QVERIFY(QTest::qWaitFor([&] { return clock->reads >= seen + 2; }, 30000));
    QCOMPARE(failed.count(), 0);
    clock->now = 92000;
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    // The time-out is reported in the same form as a failed connect, with the system's text for
    // timed out.
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Failed to connect: Connection timed out"));
    QVERIFY(!uploader.isBusy());
}

// Rows give how many never-answering addresses come first in the look-up's answer, and whether a
// live server follows them.
void TestNativeHttpUploader::oneDeadlineForLookupAndEveryAddress_data()
{
    QTest::addColumn<int>("silent"); // addresses that never answer a connect, first in the list
    QTest::addColumn<bool>("live"); // a live server after them
    QTest::newRow("one silent address") << 1 << false;
    QTest::newRow("three silent addresses") << 3 << false;
    QTest::newRow("two silent, then a live one") << 2 << true;
}

void TestNativeHttpUploader::oneDeadlineForLookupAndEveryAddress()
{
    QFETCH(int, silent);
    QFETCH(bool, live);
    // Each silent address is a listener that never answers a connect; their ports are collected in
    // order.
    std::vector<std::unique_ptr<BlackholeListener>> holes;
    std::vector<int> ports;
    for (int i = 0; i < silent; ++i) {
        holes.push_back(std::make_unique<BlackholeListener>());
        QVERIFY(holes.back()->isValid());
        ports.push_back(holes.back()->port);
    }
    ScreeningServer server({ QStringLiteral("200 normal Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    if (live)
        ports.push_back(server.port);
    const QString file = makeFile(files, QStringLiteral("addresses.avi"), 1000);

    // The host's name stands for all these addresses, in order; the look-up itself takes 30 s.
    auto clock = std::make_shared<TestClock>();
    auto lookedUp = std::make_shared<std::atomic<bool>>(false);
    NativeHttpUploader::Timing timing = timingWith(clock);
    // Replaces the look-up: it costs 30 s of the manual clock and answers with loopback at every
    // collected port, in order. The host and port in the URL are ignored.
    timing.lookup
        = [clock, ports, lookedUp](const char *, const char *, const addrinfo *hints, addrinfo **result) {
              // Marks the look-up as done on every return, failure included, so the test never
              // waits for a look-up that has already ended.
              const auto done = qScopeGuard([&] { *lookedUp = true; });
              clock->now += 30000;
              addrinfo *head = nullptr;
              addrinfo **tail = &head;
              for (int port : ports) {
                  // Each call's list is appended at tail, the next-pointer of the last node so
                  // far, so the answers chain into one list.
                  if (::getaddrinfo("127.0.0.1", std::to_string(port).c_str(), hints, tail) != 0) {
                      if (head)
                          ::freeaddrinfo(head);
                      return EAI_FAIL;
                  }
                  // Moves tail to the end of the list just added, since one getaddrinfo call can
                  // return several entries.
                  while (*tail)
                      tail = &(*tail)->ai_next;
              }
              *result = head;
              return 0;
          };
    NativeHttpUploader uploader;
    uploader.setTimeoutSeconds(92);
    uploader.setTiming(timing);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    uploader.uploadFileAsync(QStringLiteral("http://screening.example:15000/upload"), file,
                             QStringLiteral("pupil_video"), standardFields());

    // Once the look-up has answered, time goes on in steps of 2 s, each looked at by the transfer
    // before the next, until it ends.
    QVERIFY(QTest::qWaitFor([&] { return lookedUp->load(); }, 30000));
    const auto ended = [&] { return !failed.isEmpty() || !finished.isEmpty(); };
    while (!ended() && clock->now < 400000) {
        const int seen = clock->reads;
        QVERIFY(QTest::qWaitFor([&] { return clock->reads >= seen + 2 || ended(); }, 30000));
        if (!ended())
            clock->now += 2000;
    }
    // The attempt's one time-out counts from its start: look-up and every connect inside it.
    QVERIFY2(clock->now < 92000 + 2000, qPrintable(QString::number(clock->now)));
    if (live) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(failed.count(), 0);
    } else {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Failed to connect: Connection timed out"));
        // The failure must not come early either: only once the shared deadline of 92 s has
        // passed.
        QVERIFY2(clock->now >= 92000, qPrintable(QString::number(clock->now)));
    }
}

// Checks that the send time-out runs from the last byte the socket accepted, not from the moment
// sending first stalled.
void TestNativeHttpUploader::sendTimeoutCountsFromTheLastAcceptedByte()
{
    // The peer stops reading after the header, reads 256 KB more when told to, then stops again:
    // the socket takes what its buffers hold, then some more in the middle of a wait, then nothing.
    ScreeningServer server({ QStringLiteral("200 hold") }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("deadline.avi"), 16 * 1024 * 1024);
    auto clock = std::make_shared<TestClock>();
    NativeHttpUploader uploader;
    uploader.setTimeoutSeconds(92);
    uploader.setTiming(timingWith(clock));
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy progress(&uploader, &NativeHttpUploader::uploadProgress);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);

    // Time goes on in steps of 4 s, each looked at by the transfer before the next.
    auto step = [&] {
        const int seen = clock->reads;
        const bool looked
            = QTest::qWaitFor([&] { return clock->reads >= seen + 2 || !failed.isEmpty(); }, 30000);
        if (looked && failed.isEmpty())
            clock->now += 4000;
        return looked;
    };
    // Ten steps reach 40 s, short of the 92 s time-out, so no failure yet.
    while (clock->now < 40000)
        QVERIFY(step());
    QCOMPARE(failed.count(), 0);
    // 40 s into the stall the peer takes some bytes.
    const int before = progress.count();
    server.resume();
    // Progress rising proves that the socket took more bytes after the resume.
    QTRY_VERIFY_WITH_TIMEOUT(progress.count() > before, 30000);
    // Steps again until the failure; the 400 s cap ends the loop if none comes.
    while (failed.isEmpty() && clock->now < 400000)
        QVERIFY(step());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Failed to send file data"));
    // One time-out after the last byte the socket took (at 40 s, or a few steps later while the
    // 256 KB went): not from the first stall, and never two.
    QVERIFY2(clock->now >= 40000 + 92000 && clock->now < 2 * 92000, qPrintable(QString::number(clock->now)));
}

// Rows give a server that stalls either the send or the reply, the file size that produces the
// stall, and the error expected.
void TestNativeHttpUploader::signalsDoNotRestartTheTimeout_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    QTest::newRow("send") << "200 stopread" << qint64(16 * 1024 * 1024) << "Failed to send file data";
    QTest::newRow("reply") << "200 stall" << qint64(1000) << "No response from server";
}

// A signal arrives every 20 ms, far inside the 1 s time-out. If a wait restarted its full time-out
// after each interrupted call, it would never expire and the 30 s wait below would fail.
void TestNativeHttpUploader::signalsDoNotRestartTheTimeout()
{
    QFETCH(QString, script);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    ScreeningServer server({ script }, false);
    QVERIFY(server.isValid());
    const QString file = makeFile(files, QStringLiteral("signals.avi"), size);
    NativeHttpUploader uploader;
    uploader.setTimeoutSeconds(1);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    // Started before the upload, so the transfer's threads exist while the storm runs; it stops
    // when the test returns.
    SignalStorm storm;
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(failed.at(0).at(0).toString(), error);
    // Proves the storm sent signals during the transfer rather than passing trivially.
    QVERIFY(storm.rounds > 0);
}

void TestNativeHttpUploader::slowLinkIsNotATimeout()
{
    // About 80 KB/s for the first 400 KB: sending the file lasts longer than the time-out, but bytes
    // keep moving (on loopback in bursts of one 64 KiB segment, under a second apart).
    ScreeningServer server({ QStringLiteral("200 trickle Pass,1,2,3,4,5,6") }, false);
    QVERIFY(server.isValid());
    const qint64 size = 1024 * 1024;
    const QString file = makeFile(files, QStringLiteral("trickle.avi"), size);
    NativeHttpUploader uploader;
    // A 3 s time-out, shorter than the whole send, so only progress-based timing lets the transfer
    // finish.
    uploader.setTimeoutSeconds(3);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    uploader.uploadFileAsync(server.url(), file, QStringLiteral("pupil_video"), standardFields());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 60000);
    QCOMPARE(failed.count(), 0);
    const auto result = finished.at(0).at(0).value<NativeHttpUploader::UploadResult>();
    QCOMPARE(result.response, QStringLiteral("Pass,1,2,3,4,5,6"));
    // The transfer took longer than its time-out and still succeeded, which is what this case
    // proves.
    QVERIFY2(result.uploadTimeMs > 3000, qPrintable(QString::number(result.uploadTimeMs)));
}

// The same four steps as cancelAtEveryStep, now ended by destroying the uploader.
void TestNativeHttpUploader::destroyedDuringTransfer_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("look-up") << "look-up";
    QTest::newRow("connect") << "connect";
    QTest::newRow("send") << "send";
    QTest::newRow("reply") << "reply";
}

void TestNativeHttpUploader::destroyedDuringTransfer()
{
    QFETCH(QString, step);
    BlackholeListener hole;
    QVERIFY(hole.isValid());
    ScreeningServer peer(
        { step == QLatin1String("send") ? QStringLiteral("200 stopread") : QStringLiteral("200 stall") },
        false);
    QVERIFY(peer.isValid());
    // 16 MiB fills the socket buffers in the send step; 1000 bytes are enough for the others.
    const qint64 size = step == QLatin1String("send") ? 16 * 1024 * 1024 : 1000;
    const QString file = makeFile(files, QStringLiteral("destroyed-%1.avi").arg(step), size);
    auto clock = std::make_shared<TestClock>(false);
    auto held = std::make_shared<HeldLookup>();
    const auto letGo = qScopeGuard([&] { held->release.release(); });

    // The transfer's own time-out (90 s) is longer than the wait below: only the cancel made by the
    // destructor ends it in time.
    auto *uploader = new NativeHttpUploader;
    uploader->setTiming(timingWith(clock, step == QLatin1String("look-up") ? held : nullptr));
    QSignalSpy progress(uploader, &NativeHttpUploader::uploadProgress);
    uploader->uploadFileAsync(step == QLatin1String("connect") ? hole.url() : peer.url(), file,
                              QStringLiteral("pupil_video"), standardFields());
    if (step == QLatin1String("look-up"))
        QVERIFY(held->entered.tryAcquire(1, 30000));
    else if (step == QLatin1String("connect"))
        QVERIFY(QTest::qWaitFor([&] { return clock->reads >= 5; }, 30000));
    else if (step == QLatin1String("send"))
        QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == size, 30000);

    // Deleted while the transfer is inside the chosen step.
    delete uploader;
    // The task ends soon after, touching only what it holds; the look-up's helper too once it answers.
    held->release.release();
    // The transfer runs as a task on the global pool, so an empty pool shows that it has ended
    // after the destruction.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    if (step == QLatin1String("look-up"))
        QVERIFY(QTest::qWaitFor([&] { return held->returned.load(); }, 30000));
}

// The first attempt of a screening upload starts on a thread of the pool while the GUI thread may
// cancel it: a cancel that comes while the attempt is being made (held inside the start, where its
// transfer copies its clock) ends that attempt, which never reaches the server whole.
void TestNativeHttpUploader::cancelBesideATransfersStart()
{
    // A peer that reads 16 KiB of the request, then holds until readOn, then answers with a pass.
    RawHttpPeer peer({ RawHttpPeer::holdAfter(
                         16 * 1024, { RawHttpPeer::send(RawHttpPeer::reply(200, "Pass,1,2,3,4,5,6")) }) },
                     16 * 1024);
    QVERIFY(peer.isValid());
    const QString file = makeFile(files, QStringLiteral("start.avi"), 4 * 1024 * 1024);
    NativeHttpUploader uploader;
    auto clock = std::make_shared<ClockCopyHook>();
    clock->real.start();
    NativeHttpUploader::Timing timing;
    // The hooked clock is stored while disarmed, so the copies made here and in setTiming do not
    // run the hook.
    timing.clockMs = HookedClock(clock);
    uploader.setTiming(timing);
    QSignalSpy failed(&uploader, &NativeHttpUploader::uploadFailed);
    QSignalSpy finished(&uploader, &NativeHttpUploader::uploadFinished);

    const pid_t gui = currentThreadId();
    std::atomic<bool> held { false };
    std::atomic<bool> cancelling { false };
    std::atomic<bool> cancelled { false };
    // Runs inside the transfer's start when it copies its clock, and holds the start there. It
    // lets go once cancelled is set, or once cancelling is set and sleepsOnALock(gui) holds for
    // the GUI thread.
    clock->hook = [&] {
        held = true;
        pollUntil([&] { return cancelled || (cancelling && sleepsOnALock(gui)); });
    };
    // Armed only now, so the first copy after this point, the transfer's own, is the one that
    // blocks.
    clock->armed = true;
    // The start is made from another thread, as a pool thread would make it, with id 7.
    std::thread starter([&] {
        uploader.uploadFileAsync(peer.url(), file, QStringLiteral("pupil_video"), standardFields(), 7);
    });
    // On every exit, including a failed check, the hook is let go before the starter thread is
    // joined, so the join cannot hang on the hook.
    const auto join = qScopeGuard([&] {
        cancelled = true;
        starter.join();
    });
    QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 30000));
    // Set before cancel, so the hook may let the start go while the cancel is still waiting.
    cancelling = true;
    uploader.cancel();
    // After cancel returns, the hook lets go in any case.
    cancelled = true;

    // The server reads on: only a transfer that the cancel missed could end its request now.
    peer.readOn();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count() + finished.count(), 1, 30000);
    QCOMPARE(finished.count(), 0);
    // The only outcome is a failure carrying the held start's id.
    QCOMPARE(failed.at(0).at(1).toULongLong(), 7ULL);
    // No request ever reached the peer whole.
    QCOMPARE(peer.requests(), 0);
    QVERIFY(!uploader.isBusy());
}

// Each row is a raw reply with the status and body that the one-shot parsers must find. A status
// needs "HTTP/" followed by a blank and digits; otherwise it is 0. The body is what follows the
// blank line, trimmed, or the whole trimmed text when there is no blank line.
void TestNativeHttpUploader::statusAndBodyParsing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ok") << QByteArray("HTTP/1.1 200 OK\r\nA: b\r\n\r\n Pass,1 \r\n") << 200
                        << QByteArray("Pass,1");
    QTest::newRow("no reason") << QByteArray("HTTP/1.0 503") << 503 << QByteArray("HTTP/1.0 503");
    // "HTTP/1.1" with nothing after it has no code to read, so the status is 0.
    QTest::newRow("no blank") << QByteArray("HTTP/1.1") << 0 << QByteArray("HTTP/1.1");
    QTest::newRow("blank at end") << QByteArray("HTTP/1.1 ") << 0 << QByteArray("HTTP/1.1");
    QTest::newRow("letters") << QByteArray("HTTP/1.1 OK 200\r\n\r\nx") << 0 << QByteArray("x");
    // The only text after the blank line is a tab and CR LF; trimming leaves an empty body.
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

Q_DECLARE_METATYPE(NativeHttpUploader::Reply::Framing)

void TestNativeHttpUploader::readerKeepsTheFramingHoweverTheReplyIsCut_data()
{
    using Reply = NativeHttpUploader::Reply;
    // Each row gives a raw reply, whether the peer closes after it, and the framing, status and
    // body the reader must end with.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closes"); // the peer closes after the last byte
    QTest::addColumn<Reply::Framing>("framing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";

    QTest::newRow("length") << ok + "Content-Length: 36\r\n\r\n" + line << false << Reply::Complete << 200
                            << line;
    // Content-Length 4 keeps only "Pass"; the rest of the line is ignored.
    QTest::newRow("length, more bytes than announced")
        << ok + "Content-Length: 4\r\n\r\n" + line << false << Reply::Complete << 200 << line.left(4);
    QTest::newRow("length, closed inside the body")
        << ok + "Content-Length: 36\r\n\r\n" + cutLine << true << Reply::Partial << 200 << QByteArray();
    QTest::newRow("body until the close") << ok + "\r\n" + line << true << Reply::Complete << 200 << line;
    // Without a length or chunked coding, the body ends only at the close, so the same bytes stay
    // Partial while the connection is open.
    QTest::newRow("body until the close, still open")
        << ok + "\r\n" + line << false << Reply::Partial << 200 << QByteArray();
    QTest::newRow("chunked, extensions and trailers") << chunked + "12;a=b\r\n" + line.left(18) + "\r\n12\r\n"
            + line.mid(18) + "\r\n000 ; last\r\nX-A: b\r\n\r\n"
                                                      << false << Reply::Complete << 200 << line;
    // The zero-size last chunk has arrived, so a trailer cut by the close does not undo a complete
    // reply.
    QTest::newRow("chunked, closed inside the trailer")
        << chunked + "24\r\n" + line + "\r\n0\r\nX-A: b" << true << Reply::Complete << 200 << line;
    QTest::newRow("chunked, closed inside a chunk")
        << chunked + "24\r\n" + cutLine << true << Reply::Partial << 200 << QByteArray();
    // Sixteen hex digits are refused as a size even though their value is only 36.
    QTest::newRow("chunked, size of 16 hex digits")
        << chunked + "0000000000000024\r\n" + line + "\r\n0\r\n\r\n"
        << false << Reply::Invalid << 200 << QByteArray();
    QTest::newRow("chunked, data longer than its size") << chunked + "20\r\n" + line + "\r\n0\r\n\r\n"
                                                        << false << Reply::Invalid << 200 << QByteArray();
    QTest::newRow("chunked, bare LF in an extension") << chunked + "24;a\nb\r\n" + line + "\r\n0\r\n\r\n"
                                                      << false << Reply::Invalid << 200 << QByteArray();
    QTest::newRow("100 and 102, then 500")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                      "HTTP/1.1 500 Internal\r\nContent-Length: 4\r\n\r\nboom")
        << false << Reply::Complete << 500 << QByteArray("boom");
    // Only the interim reply arrived, so there is no final status: the status is 0 and the reply
    // stays Partial.
    QTest::newRow("100 Continue, then closed")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << true << Reply::Partial << 0 << QByteArray();
    QTest::newRow("header cut inside a value, closed")
        << ok + "Server: scr" << true << Reply::Partial << 0 << QByteArray();
    QTest::newRow("body without the blank line, closed")
        << ok + line << true << Reply::Complete << 200 << ok + line;
    // Bare LF does not end header lines, so the header never ends and the close leaves it Partial
    // with status 0.
    QTest::newRow("LF line ends, closed")
        << "HTTP/1.1 200 OK\nContent-Length: 36\n\n" + line << true << Reply::Partial << 0 << QByteArray();
    QTest::newRow("two lengths") << ok + "Content-Length: 35\r\nContent-Length: 36\r\n\r\n" + line << false
                                 << Reply::Invalid << 200 << QByteArray();
    // A list of codings is refused as a whole, even though it ends in chunked.
    QTest::newRow("two codings") << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + line << false
                                 << Reply::Invalid << 200 << QByteArray();
    // A 204 ends at its blank line whatever Content-Length says, so the four trailing bytes are
    // not a body.
    QTest::newRow("204 ends at its header")
        << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\nleft") << false << Reply::Complete
        << 204 << QByteArray();
    // Text that is not HTTP still completes at the close, with status 0 and the bytes after its
    // blank line as the body.
    QTest::newRow("not HTTP, closed") << "hello\r\n\r\n" + line << true << Reply::Complete << 0 << line;
}

// After every piece the reader reads the reply as it reads the bytes so far in one piece; a receive
// loop stops once the framing has decided.
void TestNativeHttpUploader::readerKeepsTheFramingHoweverTheReplyIsCut()
{
    using Reply = NativeHttpUploader::Reply;
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closes);
    QFETCH(Reply::Framing, framing);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const std::string all = bytes.toStdString();
    // Feeds the reply in pieces cut at the given offsets and stops feeding once the framing is
    // decided. While the reader is still undecided, a one-shot parse of the bytes so far must be
    // undecided too, so the reader is never slower than a full parse. It returns an empty string
    // on success, else what differed.
    const auto read = [&](const std::vector<size_t> &cuts) {
        NativeHttpUploader::ReplyReader reader;
        size_t from = 0;
        for (size_t i = 0; i <= cuts.size() && reader.reply().framing == Reply::Partial; ++i) {
            const size_t to = i < cuts.size() ? cuts[i] : all.size();
            // Only the bytes since the last cut are fed, so the reader must carry its state from
            // piece to piece.
            reader.feed(all.data() + from, to - from);
            if (reader.reply().framing == Reply::Partial) {
                const Reply sofar = NativeHttpUploader::parseReply(all.substr(0, to), false);
                if (sofar.framing != Reply::Partial)
                    return std::string("undecided after ") + std::to_string(to) + " bytes";
            }
            from = to;
        }
        // The close comes after the last piece the loop fed, as a receive loop would see it.
        if (closes)
            reader.close();
        const Reply r = reader.reply();
        if (r.framing != framing || r.status != status || r.body != body.toStdString())
            return "framing " + std::to_string(r.framing) + ", status " + std::to_string(r.status) + ", body "
                + r.body;
        return std::string();
    };
    // Three ways in: the whole reply at once, every single cut point, and every byte on its own.
    QCOMPARE(QString::fromStdString(read({})), QString());
    std::vector<size_t> bytewise;
    for (size_t at = 1; at < all.size(); ++at) {
        QCOMPARE(QString::fromStdString(read({ at })), QString());
        bytewise.push_back(at);
    }
    QCOMPARE(QString::fromStdString(read(bytewise)), QString());
    // The one-shot parse of the whole reply, told whether it closed, must agree with the reader's
    // framing and body.
    const Reply whole = NativeHttpUploader::parseReply(all, closes);
    QCOMPARE(whole.framing, framing);
    QCOMPARE(QByteArray::fromStdString(whole.body), body);
}

void TestNativeHttpUploader::readerRefusesMoreThanItsCap()
{
    // 17 bytes of status line, 20 of Content-Length and 2 of blank line make 39, plus the 36-byte
    // line: 75 bytes.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 36\r\n\r\n" + line.toStdString();
    // A cap of exactly 75 bytes takes the whole reply.
    NativeHttpUploader::ReplyReader exact(reply.size());
    exact.feed(reply.data(), reply.size());
    QVERIFY(!exact.tooLong());
    QCOMPARE(exact.reply().framing, NativeHttpUploader::Reply::Complete);

    // The byte after the cap is refused even where the reply ends before it.
    NativeHttpUploader::ReplyReader over(reply.size() - 1);
    over.feed(reply.data(), 10);
    QVERIFY(!over.tooLong());
    over.feed(reply.data() + 10, reply.size() - 10);
    // Once the cap is crossed, the reader reports too long and keeps neither a complete framing
    // nor a body.
    QVERIFY(over.tooLong());
    QCOMPARE(over.reply().framing, NativeHttpUploader::Reply::Partial);
    QVERIFY(over.reply().body.empty());
}

// Runs the tests under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestNativeHttpUploader)
#include "tst_nativehttpuploader.moc"
