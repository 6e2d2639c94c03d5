// The blitter's request and its slow, error and reset policy, with the device request and the
// monotonic clock replaced.
#include "g2dblitter.h"
#include "hostmediakit.h"
#include "stderrcapture.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <QtTest>
#include <cstring>

namespace {

// The device: each request takes `durationMs` on the fake clock and succeeds or fails.
struct FakeDevice
{
    // Each request advances this clock by durationMs, so the blitter measures every call's
    // duration on the fake clock alone.
    int64_t now = 1000; // a monotonic clock shortly after boot
    int durationMs = 5;
    bool fail = false;
    int requests = 0;
    G2dBlitRequest last {};

    void attach(G2dBlitter &blitter)
    {
        blitter.setClock([this] { return now; });
        // The first argument is ignored. The request returns -1 when fail is set, and last keeps a
        // copy for the byte checks in requestLayout.
        blitter.setRequest([this](int, G2dBlitRequest *request) {
            ++requests;
            last = *request;
            now += durationMs;
            return fail ? -1 : 0;
        });
    }
};

// The UV plane sits 0x100000 above Y, so the second address in logs and requests is phys +
// 0x100000.
VIDEO_FRAME_INFO_S frame(int w, int h, int format, uint32_t phys)
{
    VIDEO_FRAME_INFO_S f;
    std::memset(&f, 0, sizeof f);
    f.width = uint32_t(w);
    f.height = uint32_t(h);
    f.pixelFormat = format;
    f.physAddr[0] = phys;
    f.physAddr[1] = phys + 0x100000;
    return f;
}

// A 1728×656 crop at (96,212). Only 90 swaps the destination to 656×1728; 270 keeps it landscape.
G2dBlitConfig previewConfig(int rotation)
{
    G2dBlitConfig c;
    c.cropX = 96;
    c.cropY = 212;
    c.cropWidth = 1728;
    c.cropHeight = 656;
    c.dstWidth = rotation == 90 ? 656 : 1728;
    c.dstHeight = rotation == 90 ? 1728 : 656;
    c.outWidth = c.dstWidth;
    c.outHeight = c.dstHeight;
    c.rotation = rotation;
    return c;
}

} // namespace

class TestG2dBlitter : public QObject
{
    Q_OBJECT

private:
    // It holds the /dev/g2d node that open and reopen find; missingDeviceNode renames it away and
    // back.
    TempDeviceRoot root;
    VIDEO_FRAME_INFO_S camera = frame(1920, 1080, MppPixelFormatNV12, 0x40000000);
    VIDEO_FRAME_INFO_S display = frame(1728, 656, MppPixelFormatNV21, 0x50000000);

    // Returns how many of the n blits gave a non-zero result.
    int blitN(G2dBlitter &b, int n)
    {
        int failures = 0;
        for (int i = 0; i < n; ++i)
            if (b.blit(camera, display) != 0)
                ++failures;
        return failures;
    }

private slots:
    void initTestCase() { QVERIFY(root.isValid()); }

    // First, while the process-wide counter is still at 0.
    void firstFourCallsAreLogged()
    {
        StderrCapture err;
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(90)), 0);
        QCOMPARE(blitN(b, 6), 0);
        // The call counter is process-wide, so of six blits only Call #0 to #3 are logged, and
        // only while no earlier test has blitted.
        QCOMPARE(err.count(QStringLiteral("[G2D] Call #")), 4);
        QVERIFY(err.contains(QStringLiteral("[G2D] Call #0: src[0x40000000,0x40100000] 1920x1080 crop(96,212 "
                                            "1728x656) -> dst[0x50000000,0x50100000] 1728x656 rot=90")));
        QVERIFY(err.contains(QStringLiteral("[G2D] Call #3:")));
    }

    void requestLayout_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<uint32_t>("flags");
        QTest::newRow("0") << 0 << 0u;
        // Each 90° adds 0x100 to the flag word; 45, like any other value, adds nothing.
        QTest::newRow("90") << 90 << 0x100u;
        QTest::newRow("180") << 180 << 0x200u;
        QTest::newRow("270") << 270 << 0x300u;
        QTest::newRow("45 is no rotation") << 45 << 0u;
    }

    void requestLayout()
    {
        QFETCH(int, rotation);
        QFETCH(uint32_t, flags);
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(rotation)), 0);
        QCOMPARE(b.blit(camera, display), 0);

        // The request is read as raw words: flags at offset 0, the source block from 4 and the
        // destination block from 104. Each block holds format at +8, plane addresses at +12 and
        // +16, size at +36 and +40, and region origin and size from +56.
        uint8_t bytes[204];
        std::memcpy(bytes, &dev.last, sizeof bytes);
        auto word = [&](int offset) {
            uint32_t v;
            std::memcpy(&v, bytes + offset, 4);
            return v;
        };
        QCOMPARE(word(0), flags);
        QCOMPARE(word(4 + 8), uint32_t(G2dFormatNv12));
        QCOMPARE(word(4 + 12), 0x40000000u);
        QCOMPARE(word(4 + 16), 0x40100000u);
        QCOMPARE(word(4 + 36), 1920u);
        QCOMPARE(word(4 + 40), 1080u);
        QCOMPARE(word(4 + 56), 96u);
        QCOMPARE(word(4 + 60), 212u);
        QCOMPARE(word(4 + 64), 1728u);
        QCOMPARE(word(4 + 68), 656u);
        QCOMPARE(word(4 + 92), 1u);
        QCOMPARE(word(104 + 8), uint32_t(G2dFormatNv21));
        QCOMPARE(word(104 + 12), 0x50000000u);
        QCOMPARE(word(104 + 36), 1728u);
        QCOMPARE(word(104 + 40), 656u);
        QCOMPARE(word(104 + 56), 0u);
        QCOMPARE(word(104 + 64), rotation == 90 ? 656u : 1728u);
        QCOMPARE(word(104 + 92), 1u);
        // A word the blitter never sets reads 0.
        QCOMPARE(word(104 + 24), 0u); // an unset word
    }

    void unsupportedFormatsAreRefused()
    {
        StderrCapture err;
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(0)), 0);
        VIDEO_FRAME_INFO_S planar = display;
        planar.pixelFormat = MppPixelFormatYU12;
        // YU12 is refused on either side before any request reaches the device.
        QCOMPARE(b.blit(planar, display), -1);
        QCOMPARE(b.blit(camera, planar), -1);
        QVERIFY(err.contains(QStringLiteral("[G2D] ERROR: unsupported src pixel format 20")));
        QVERIFY(err.contains(QStringLiteral("[G2D] ERROR: unsupported dst pixel format 20")));
        QCOMPARE(dev.requests, 0);
    }

    void slowCallsWarnThenResetWithCooldown()
    {
        StderrCapture err;
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(0)), 0);
        // 51 ms counts as slow and 50 ms does not, as the last steps of this test show.
        dev.durationMs = 51;
        QCOMPARE(blitN(b, 9), 0);
        QCOMPARE(err.count(QStringLiteral("[G2D] WARNING: ioctl took 51ms")), 5);
        QVERIFY(err.contains(QStringLiteral("[G2D] WARNING: ioctl took 51ms (slow count: 5)")));
        QCOMPARE(b.resetCount(), 0);
        QCOMPARE(b.slowCount(), 9);

        // The tenth: no reset ever happened, so the cool-down does not apply.
        QCOMPARE(b.blit(camera, display), 0);
        QVERIFY(
            err.contains(QStringLiteral("[G2D] Too many slow operations, resetting device (reset #1)...")));
        QVERIFY(err.contains(QStringLiteral("[G2D] Device reopened successfully")));
        QCOMPARE(b.resetCount(), 1);
        QCOMPARE(b.slowCount(), 0);
        QVERIFY(b.isOpen());

        // Ten more within 5000 ms of that reset: cool-down.
        QCOMPARE(blitN(b, 10), 0);
        QVERIFY(err.contains(QStringLiteral("[G2D] Reset cooldown active, skipping slow reset")));
        QCOMPARE(b.resetCount(), 1);
        QCOMPARE(b.slowCount(), 0);

        // A fast call lowers the slow count.
        dev.durationMs = 50;
        QCOMPARE(blitN(b, 3), 0);
        dev.durationMs = 51;
        QCOMPARE(blitN(b, 2), 0);
        QCOMPARE(b.slowCount(), 2);
    }

    void failuresResetOnceAndCountAgain()
    {
        StderrCapture err;
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(0)), 0);
        dev.fail = true;
        // The fifth failure resets the device and clears the error count, so the next failure logs
        // count 1.
        QCOMPARE(blitN(b, 5), 5);
        QVERIFY(err.contains(QStringLiteral("[G2D] ERROR: ioctl G2D_CMD_BITBLT_H failed (error count: 5)")));
        QCOMPARE(err.count(QStringLiteral("[G2D] Too many errors, resetting device (reset #1)...")), 1);
        QCOMPARE(b.resetCount(), 1);
        QCOMPARE(b.errorCount(), 0);
        QCOMPARE(b.blit(camera, display), -1);
        QCOMPARE(b.errorCount(), 1);
        QVERIFY(err.contains(QStringLiteral("(error count: 1)")));
        // Four more reach five again within the cool-down.
        QCOMPARE(blitN(b, 4), 4);
        QVERIFY(err.contains(QStringLiteral("[G2D] Reset cooldown active, skipping reset")));
        QCOMPARE(b.resetCount(), 1);
        // A success clears the error count.
        dev.fail = false;
        QCOMPARE(b.blit(camera, display), 0);
        QCOMPARE(b.errorCount(), 0);
    }

    void maxResetsAndForgivenessByFastCalls()
    {
        StderrCapture err;
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(0)), 0);
        for (int reset = 1; reset <= 3; ++reset) {
            // Adding 6000 ms puts each round past the 5000 ms cool-down, so every round of five
            // failures resets once, up to three.
            dev.now += 6000;
            dev.fail = true;
            QCOMPARE(blitN(b, 5), 5);
            QCOMPARE(b.resetCount(), reset);
        }
        dev.fail = false;
        dev.now += 6000;
        dev.durationMs = 60;
        // With three resets used, slow calls and failures are only logged, never answered by a
        // reset.
        QCOMPARE(blitN(b, 10), 0);
        QVERIFY(err.contains(QStringLiteral("[G2D] Max resets (3) reached, ignoring slow operations")));
        QCOMPARE(b.resetCount(), 3);
        dev.fail = true;
        QCOMPARE(blitN(b, 5), 5);
        QVERIFY(err.contains(QStringLiteral("[G2D] Max resets (3) reached, giving up")));

        dev.fail = false;
        dev.durationMs = 2;
        // 99 fast calls of 2 ms build the streak to 99. The hundredth lowers the reset count from
        // 3 to 2 and starts the streak again at 0.
        QCOMPARE(blitN(b, 99), 0);
        QCOMPARE(b.resetCount(), 3);
        QCOMPARE(b.fastStreak(), 99);
        QCOMPARE(b.blit(camera, display), 0);
        QCOMPARE(b.resetCount(), 2);
        QCOMPARE(b.fastStreak(), 0);
    }

    void missingDeviceNode()
    {
        StderrCapture err;
        // With the node gone, open fails, and each blit first tries to reopen and stops before any
        // request.
        QVERIFY(QFile::rename(root.path("/dev/g2d"), root.path("/dev/g2d.away")));
        G2dBlitter b;
        FakeDevice dev;
        dev.attach(b);
        QCOMPARE(b.open(previewConfig(0)), -1);
        QVERIFY(err.contains(QStringLiteral("[G2D] ERROR: open /dev/g2d failed")));
        QCOMPARE(b.blit(camera, display), -1);
        QVERIFY(err.contains(QStringLiteral("[G2D] ERROR: failed to reopen /dev/g2d")));
        QCOMPARE(dev.requests, 0);
        // The node comes back: the next blit reopens first.
        QVERIFY(QFile::rename(root.path("/dev/g2d.away"), root.path("/dev/g2d")));
        // Once the node is back, the next blit reopens the device and sends exactly one request.
        QCOMPARE(b.blit(camera, display), 0);
        QVERIFY(b.isOpen());
        QCOMPARE(dev.requests, 1);
    }
};

QTEST_GUILESS_MAIN(TestG2dBlitter)
#include "tst_g2dblitter.moc"
