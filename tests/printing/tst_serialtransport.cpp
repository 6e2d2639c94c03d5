// The serial transport on a pseudo-terminal: line settings, the timed write and its deadline, a
// stalled and a closed peer, opening errors.
#include "btlinkwarmer.h"
#include "i2cdev.h"
#include "logcapture.h"
#include "posixserialtransport.h"
#include "programrunner.h"
#include "ptypair.h"
#include "tempdeviceroot.h"

#include <QtTest>
#include <atomic>
#include <termios.h>

namespace {
const QString device = QStringLiteral("/dev/rfcomm0");
}

class TestSerialTransport : public QObject
{
    Q_OBJECT
private slots:
    void lineSettings_data();
    void lineSettings();
    void openTwiceKeepsDescriptor();
    void missingDeviceNode();
    void hostBuildWithoutRootOpensNothing();
    void writesReachThePeer();
    void writeWhenClosed();
    void stalledPeerTimesOut();
    void lastBytesAfterDeadlineStillSucceed();
    void partialWriteAfterDeadlineFails();
    void closedPeerFailsTheWrite();
    void closeTwice();
    void drainThatNeverEndsIsBounded();
    void heldDevicesStayOutOfChildren_data();
    void heldDevicesStayOutOfChildren();
};

void TestSerialTransport::lineSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("speed");
    QTest::newRow("9600") << 9600 << int(B9600);
    QTest::newRow("4800 falls back to 9600") << 4800 << int(B9600);
    QTest::newRow("0 falls back to 9600") << 0 << int(B9600);
    QTest::newRow("19200") << 19200 << int(B19200);
    QTest::newRow("115200") << 115200 << int(B115200);
    QTest::newRow("230400") << 230400 << int(B230400);
}

// The settings stay on the terminal while the pair's own slave descriptor holds it. A pty has no
// modem lines, so this also shows that open() succeeds when they cannot be read.
void TestSerialTransport::lineSettings()
{
    QFETCH(int, baud);
    QFETCH(int, speed);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid());
    QVERIFY(pty.linkAs(root, device));

    termios before {};
    QCOMPARE(tcgetattr(pty.slaveDescriptor(), &before), 0);
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag |= PARENB | CSTOPB;
    QCOMPARE(tcsetattr(pty.slaveDescriptor(), TCSANOW, &before), 0);

    PosixSerialTransport transport(device, baud);
    QVERIFY(transport.open());
    termios tio {};
    QCOMPARE(tcgetattr(pty.slaveDescriptor(), &tio), 0);
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    QCOMPARE(tio.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    QCOMPARE(tio.c_iflag, tcflag_t(0));
    QCOMPARE(tio.c_oflag, tcflag_t(0));
    QCOMPARE(tio.c_lflag, tcflag_t(0));
    QCOMPARE(int(tio.c_cc[VTIME]), 5);
    QCOMPARE(int(tio.c_cc[VMIN]), 0);
}

void TestSerialTransport::openTwiceKeepsDescriptor()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    PosixSerialTransport transport(device, 9600);
    QVERIFY(!transport.isOpen());
    QVERIFY(transport.open());
    const int fd = transport.descriptor();
    QVERIFY(fd >= 0);
    QVERIFY(transport.open());
    QCOMPARE(transport.descriptor(), fd);
}

void TestSerialTransport::missingDeviceNode()
{
    TempDeviceRoot root;
    QVERIFY(root.isValid());
    LogCapture log;
    PosixSerialTransport transport(device, 9600);
    QVERIFY(!transport.open());
    QVERIFY(!transport.isOpen());
    QVERIFY(log.contains(QtWarningMsg,
                         "[SerialTransport] Device not found: /dev/rfcomm0 (run rfcomm bind first)"));
}

void TestSerialTransport::hostBuildWithoutRootOpensNothing()
{
    // Without OCULANE_ROOT a PC build must not reach the machine's own serial devices.
    const QByteArray previous = qgetenv("OCULANE_ROOT");
    qunsetenv("OCULANE_ROOT");
    PosixSerialTransport transport(QStringLiteral("/dev/null"), 9600);
    const bool opened = transport.open();
    qputenv("OCULANE_ROOT", previous);
    QVERIFY(!opened);
}

void TestSerialTransport::writesReachThePeer()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    PosixSerialTransport transport(device, 9600);
    QVERIFY(transport.open());
    QVERIFY(transport.write("", 0));
    const QByteArray bytes("\x1B\x40line\n\x00\xFF", 9);
    QVERIFY(transport.write(bytes.constData(), bytes.size()));
    QVERIFY(transport.flush(3000));
    QCOMPARE(pty.read(bytes.size()), bytes);
    QCOMPARE(transport.bytesWritten(), qint64(9));
    QVERIFY(!transport.lastWriteStalled());
    // Counted from each opening.
    transport.close();
    QVERIFY(transport.open());
    QCOMPARE(transport.bytesWritten(), qint64(0));
}

void TestSerialTransport::writeWhenClosed()
{
    LogCapture log;
    PosixSerialTransport transport(device, 9600);
    QVERIFY(!transport.write("x", 1));
    QVERIFY(!transport.flush(100));
    QVERIFY(log.contains(QtWarningMsg, "[SerialTransport] write failed: port not open"));
}

void TestSerialTransport::stalledPeerTimesOut()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    PosixSerialTransport::Options options;
    options.writeTimeoutMs = 150;
    PosixSerialTransport transport(device, 9600, options);
    QVERIFY(transport.open());
    // After the open: opening discards what is queued on the link.
    QVERIFY(pty.stall() > 0);
    LogCapture log;
    QVERIFY(!transport.write("receipt\n", 8));
    QVERIFY(log.contains(QtWarningMsg, "[SerialTransport] write select timeout"));
    QVERIFY(transport.isOpen()); // the caller decides what to do with the port
    // A stall, not a failure for good: nothing of it was taken, and a later write may go on.
    QVERIFY(transport.lastWriteStalled());
    QCOMPARE(transport.bytesWritten(), qint64(0));
}

// A line whose output queue does not empty in time (a printer that takes data slowly, or stopped
// taking it): flush() gives up at its deadline instead of blocking in tcdrain() for ever, and leaves
// what is queued to the link; a queue that empties drains at once.
void TestSerialTransport::drainThatNeverEndsIsBounded()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    auto now = std::make_shared<std::atomic<qint64>>(0);
    auto queued = std::make_shared<std::atomic<int>>(120);
    PosixSerialTransport::Options options;
    options.monotonicMs = [now] { return now->fetch_add(400); };
    options.outputQueued = [queued](int) { return queued->load(); };
    PosixSerialTransport transport(device, 9600, options);
    QVERIFY(transport.open());
    // More than the unread side of the link holds, so that part of it is still queued on the line.
    QByteArray page;
    for (int i = 0; page.size() < 12000; ++i)
        page += QByteArray::number(i) + '\n';
    QVERIFY(transport.write(page.constData(), page.size()));
    LogCapture log;
    QVERIFY(!transport.flush(3000));
    QVERIFY(
        log.contains(QtWarningMsg, "[SerialTransport] flush timeout after 3000 ms, 120 bytes still queued"));
    const QByteArray got = pty.read(page.size());
    QCOMPARE(got.size(), page.size());
    QCOMPARE(got, page);

    queued->store(0);
    QVERIFY(transport.flush(3000));
}

// A fake monotonic clock that jumps past the deadline after the first write has gone out.
static std::function<qint64()> clockJumpingAfterFirstWrite(std::shared_ptr<std::atomic<int>> calls)
{
    return [calls] { return calls->fetch_add(1) < 2 ? qint64(0) : qint64(6000); };
}

void TestSerialTransport::lastBytesAfterDeadlineStillSucceed()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    auto calls = std::make_shared<std::atomic<int>>(0);
    PosixSerialTransport::Options options;
    options.monotonicMs = clockJumpingAfterFirstWrite(calls);
    PosixSerialTransport transport(device, 9600, options);
    QVERIFY(transport.open());
    LogCapture log;
    QVERIFY(transport.write("0123456789", 10));
    QVERIFY(!log.contains("timeout"));
    QCOMPARE(pty.read(10), QByteArray("0123456789"));
}

void TestSerialTransport::partialWriteAfterDeadlineFails()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    auto calls = std::make_shared<std::atomic<int>>(0);
    PosixSerialTransport::Options options;
    options.monotonicMs = clockJumpingAfterFirstWrite(calls);
    PosixSerialTransport transport(device, 9600, options);
    QVERIFY(transport.open());
    LogCapture log;
    // More than the link holds: the first write takes only part of it.
    const QByteArray big(4 * 1024 * 1024, 'x');
    QVERIFY(!transport.write(big.constData(), big.size()));
    const QStringList lines
        = log.texts().filter("[SerialTransport] write timeout after transfer, elapsed 6000 ms,");
    QCOMPARE(lines.size(), 1);
    const QRegularExpression pattern("elapsed 6000 ms, (\\d+) bytes remaining$");
    const QRegularExpressionMatch match = pattern.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    const int remaining = match.captured(1).toInt();
    QVERIFY(remaining > 0 && remaining < big.size());
    // What the link took before the deadline counts as written, though the write failed.
    QCOMPARE(transport.bytesWritten(), qint64(big.size() - remaining));
    QVERIFY(transport.lastWriteStalled());
}

void TestSerialTransport::closedPeerFailsTheWrite()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    PosixSerialTransport transport(device, 9600);
    QVERIFY(transport.open());
    pty.closeMaster();
    LogCapture log;
    QVERIFY(!transport.write("gone\n", 5));
    QVERIFY(log.contains(QtWarningMsg, "[SerialTransport] write failed: Input/output error"));
    QVERIFY(!transport.lastWriteStalled()); // failed for good: no point waiting
}

void TestSerialTransport::closeTwice()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, device));
    PosixSerialTransport transport(device, 9600);
    QVERIFY(transport.open());
    transport.close();
    QVERIFY(!transport.isOpen());
    QCOMPARE(transport.descriptor(), -1);
    transport.close();
    QVERIFY(!transport.isOpen());
    QVERIFY(transport.open()); // a closed transport opens again
}

void TestSerialTransport::heldDevicesStayOutOfChildren_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("serial transport of a print job") << "transport";
    QTest::newRow("link warmer") << "warmer";
    QTest::newRow("I2C bus of the distance sensor") << "i2c";
}

// The programs the application starts (bluetoothctl, rfcomm, wpa_cli, udhcpc, an update's script)
// must not inherit the devices it holds: rfcomm would keep the printer's link open.
void TestSerialTransport::heldDevicesStayOutOfChildren()
{
    QFETCH(QString, holder);
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid());
    QVERIFY(pty.linkAs(root, device));
    // rfcomm, as the bind step runs it, lists the files it was started with.
    const QString rfcomm = root.path(QStringLiteral("/bin/rfcomm"));
    QVERIFY(root.write(QStringLiteral("/bin/rfcomm"),
                       "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done\nexit 0\n"));
    QVERIFY(QFile::setPermissions(rfcomm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QString held;
    PosixSerialTransport transport(device, 9600);
    BtLinkWarmer warmer(nullptr, device);
    int bus = -1;
    if (holder == QLatin1String("transport")) {
        QVERIFY(transport.open());
        held = pty.slavePath();
    } else if (holder == QLatin1String("warmer")) {
        warmer.enable();
        QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 30000);
        held = pty.slavePath();
    } else {
        bus = platform::i2cdev::open(QStringLiteral("/dev/i2c-3"));
        QVERIFY(bus >= 0);
        held = QFileInfo(root.path(QStringLiteral("/dev/i2c-3"))).canonicalFilePath();
    }

    const platform::ProgramResult child = platform::ProgramRunner::run(
        QStringLiteral("rfcomm"), { QStringLiteral("release"), QStringLiteral("0") });
    if (bus >= 0)
        platform::i2cdev::close(bus);
    QVERIFY2(child.succeeded(), qPrintable(child.error));
    const QStringList files
        = QString::fromLocal8Bit(child.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The listing itself works: the child's own standard streams are in it.
    QVERIFY2(files.size() >= 3, qPrintable(files.join(QLatin1Char(' '))));
    QVERIFY2(!files.contains(held), qPrintable(files.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestSerialTransport)
#include "tst_serialtransport.moc"
