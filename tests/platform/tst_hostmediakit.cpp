// The host media kit: camera, memory, display render thread, ISP block, encoder packets, the
// software 2D engine and the test surface (call log, failure injection, counters).
#include "g2d.h"
#include "heldcall.h"
#include "hostmediakit.h"
#include "mediakit.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QtTest>
#include <atomic>
#include <cstring>

namespace {

// Counts frames handed back through the display callback and keeps the last one's id; atomic
// because the callback is called on the display's render thread.
struct Released
{
    std::atomic<int> count { 0 };
    std::atomic<uint32_t> lastId { 0 };
};

// Display callback: only VoEventFrameReleased with frame data is counted, the data being the
// released VIDEO_FRAME_INFO_S.
int onRelease(void *cookie, int, int event, void *data)
{
    auto *r = static_cast<Released *>(cookie);
    if (event == VoEventFrameReleased && data) {
        r->lastId = static_cast<VIDEO_FRAME_INFO_S *>(data)->frameId;
        ++r->count;
    }
    return 0;
}

// Opens camera pipe 0 at 1920x1080 and creates and enables its virtual channel 0, each step
// expected to return 0.
void openCamera()
{
    QCOMPARE(AW_MPI_VI_CreateVipp(0), 0);
    ViAttr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.width = 1920;
    attr.height = 1080;
    QCOMPARE(AW_MPI_VI_SetVippAttr(0, &attr), 0);
    QCOMPARE(AW_MPI_VI_EnableVipp(0), 0);
    QCOMPARE(AW_MPI_VI_CreateVirChn(0, 0, nullptr), 0);
    QCOMPARE(AW_MPI_VI_EnableVirChn(0, 0), 0);
}

// An NV12/NV21 frame of w x h in kit memory.
VIDEO_FRAME_INFO_S allocFrame(int w, int h, int format)
{
    // Luma takes w*h bytes and the interleaved chroma plane half that, with both strides equal to
    // w; e.g. 64x32 gives 2048 and 1024 bytes.
    VIDEO_FRAME_INFO_S f;
    std::memset(&f, 0, sizeof f);
    f.width = uint32_t(w);
    f.height = uint32_t(h);
    f.pixelFormat = format;
    f.stride[0] = f.stride[1] = uint32_t(w);
    AW_MPI_SYS_MmzAlloc_Cached(&f.physAddr[0], &f.virAddr[0], uint32_t(w * h));
    AW_MPI_SYS_MmzAlloc_Cached(&f.physAddr[1], &f.virAddr[1], uint32_t(w * h / 2));
    return f;
}

// Describes the frame by its physical addresses, with no clip, which the blitter and referenceBlit
// read as the whole image.
G2dImage image(const VIDEO_FRAME_INFO_S &f, int format)
{
    G2dImage i;
    std::memset(&i, 0, sizeof i);
    i.format = uint32_t(format);
    i.addr[0] = f.physAddr[0];
    i.addr[1] = f.physAddr[1];
    i.width = f.width;
    i.height = f.height;
    i.usePhysAddr = 1;
    return i;
}

// Reads through the virtual address, using the luma stride as the row length.
uint8_t lumaAt(const VIDEO_FRAME_INFO_S &f, int x, int y)
{
    return static_cast<const uint8_t *>(f.virAddr[0])[y * int(f.stride[0]) + x];
}

// The software 2D engine's result worked out the plain way, pixel by pixel: the destination
// pixel (x, y) of the rectangle takes the rotated crop's sample at (x * rw / dw, y * rh / dh);
// a chroma pair takes the pair of the sample of its top-left pixel, swapped between NV12 and NV21.
void referenceBlit(const G2dBlitRequest &r, const uint8_t *srcY, const uint8_t *srcUv, uint8_t *dstY,
                   uint8_t *dstUv)
{
    const G2dImage &s = r.source;
    const G2dImage &d = r.destination;
    // A clip size of zero means the whole image.
    const uint32_t cw = s.clipWidth ? s.clipWidth : s.width, ch = s.clipHeight ? s.clipHeight : s.height;
    const uint32_t dw = d.clipWidth ? d.clipWidth : d.width, dh = d.clipHeight ? d.clipHeight : d.height;
    // The rotation is chosen from the flags' bits under this mask and compared with the G2dRotate
    // values; any other value draws unrotated.
    const uint32_t rotation = r.flags & 0xf00;
    const bool swapped = rotation == G2dRotate90 || rotation == G2dRotate270;
    // The crop's size after rotation: 90 and 270 swap width and height, so an 8x4 crop turns into
    // 4x8.
    const uint32_t rw = swapped ? ch : cw, rh = swapped ? cw : ch;
    auto sample = [&](uint32_t x, uint32_t y, uint32_t &sx, uint32_t &sy) {
        // Scales the destination position down to the rotated crop with truncation, in 64 bits so
        // large frames cannot overflow; e.g. x = 15, rw = 8, dw = 16 gives 7.
        const uint32_t rx = uint32_t(uint64_t(x) * rw / dw), ry = uint32_t(uint64_t(y) * rh / dh);
        // For 90 degrees destination (0, 0) samples crop (0, ch - 1), its bottom-left corner,
        // which is why the "90 clockwise" row expects 30 at the top-left.
        if (rotation == G2dRotate90) {
            sx = ry;
            sy = ch - 1 - rx;
        } else if (rotation == G2dRotate180) {
            sx = cw - 1 - rx;
            sy = ch - 1 - ry;
        } else if (rotation == G2dRotate270) {
            // For 270 degrees destination (0, 0) samples crop (cw - 1, 0), the top-right corner,
            // giving 20 in that row.
            sx = cw - 1 - ry;
            sy = rx;
        } else {
            sx = rx;
            sy = ry;
        }
        // Crop coordinates become source coordinates.
        sx += s.clipX;
        sy += s.clipY;
    };
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t sx, sy;
            sample(x, y, sx, sy);
            // d.width and s.width serve as strides, as allocFrame makes them equal.
            dstY[(d.clipY + y) * d.width + d.clipX + x] = srcY[sy * s.width + sx];
        }
    // The chroma bytes swap only when the two formats differ.
    const bool swapUv = s.format != d.format;
    for (uint32_t y = 0; y < dh / 2; ++y)
        for (uint32_t x = 0; x < dw / 2; ++x) {
            uint32_t sx, sy;
            // Each chroma pair follows the sample of the top-left luma pixel of its 2x2 block.
            sample(2 * x, 2 * y, sx, sy);
            // Source chroma row sy / 2, and sx rounded down to an even byte to start a pair; e.g.
            // sx = 5, sy = 7 gives row 3, byte 4.
            const uint8_t *in = srcUv + (sy / 2) * s.width + (sx & ~1u);
            // The target rectangle's offsets are halved for the row and made even for the column.
            uint8_t *out = dstUv + (d.clipY / 2 + y) * d.width + (d.clipX & ~1u) + 2 * x;
            out[0] = in[swapUv ? 1 : 0];
            out[1] = in[swapUv ? 0 : 1];
        }
}

} // namespace

class TestHostMediaKit : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from a fresh kit whose camera delivers without pacing.
    void init()
    {
        hostkit::reset();
        hostkit::setPaced(false);
    }
    void cleanupTestCase() { hostkit::reset(); }

    void memoryBlocksHavePhysicalAddresses()
    {
        uint32_t phys[2] = {};
        void *vir[2] = {};
        QCOMPARE(AW_MPI_SYS_MmzAlloc_Cached(&phys[0], &vir[0], 1000), 0);
        QCOMPARE(AW_MPI_SYS_MmzAlloc_Cached(&phys[1], &vir[1], 5000), 0);
        QVERIFY(phys[0] != 0 && phys[1] != 0 && phys[0] != phys[1]);
        QCOMPARE(hostkit::allocatedBlockCount(), 2);
        // A physical address inside a block maps to the same offset from its virtual address.
        QCOMPARE(hostkit::resolvePhysical(phys[1] + 10, 100), static_cast<uint8_t *>(vir[1]) + 10);
        // Offset 900 plus 200 bytes runs past the 1000-byte block, so nothing is resolved.
        QVERIFY(!hostkit::resolvePhysical(phys[0] + 900, 200)); // runs past the block
        QCOMPARE(AW_MPI_SYS_MmzFlushCache(phys[1], vir[1], 5000), 0);
        // Flushing one byte more than the block holds fails.
        QVERIFY(AW_MPI_SYS_MmzFlushCache(phys[1], vir[1], 5001) != 0);
        QCOMPARE(AW_MPI_SYS_MmzFree(phys[0], vir[0]), 0);
        // A second free of the same block fails.
        QVERIFY(AW_MPI_SYS_MmzFree(phys[0], vir[0]) != 0);
        QCOMPARE(hostkit::allocatedBlockCount(), 1);
    }

    void cameraShowsAFaceWithTwoBrightPupils()
    {
        openCamera();
        VIDEO_FRAME_INFO_S f;
        // 200 is the wait in milliseconds for a frame.
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &f, 200), 0);
        QCOMPARE(f.width, 1920u);
        QCOMPARE(f.height, 1080u);
        QCOMPARE(f.pixelFormat, int(MppPixelFormatNV12));
        // The frame counts as held until released.
        QCOMPARE(hostkit::heldCameraFrames(), 1);
        // Pupils glow; the iris around them, the skin and the room are darker.
        QVERIFY(lumaAt(f, 720, 500) >= 215);
        QVERIFY(lumaAt(f, 1200, 500) >= 215);
        QVERIFY(lumaAt(f, 720 + 40, 500) < 60);
        QVERIFY(lumaAt(f, 960, 300) > 60 && lumaAt(f, 960, 300) < 140);
        QVERIFY(lumaAt(f, 10, 10) < 30);
        QCOMPARE(static_cast<const uint8_t *>(f.virAddr[1])[1000], uint8_t(128));
        QVERIFY(hostkit::resolvePhysical(f.physAddr[0], 1920 * 1080));

        QCOMPARE(AW_MPI_VI_ReleaseFrame(0, 0, &f), 0);
        QCOMPARE(hostkit::heldCameraFrames(), 0);
        // A second release of the same frame fails.
        QVERIFY(AW_MPI_VI_ReleaseFrame(0, 0, &f) != 0); // released twice
    }

    // The camera's buffers go with its last pipe (a program that closes its camera leaves none of
    // them behind), and a camera opened again shows its picture from the first frame.
    void closedCameraFreesItsBuffers()
    {
        // Every camera pixel's luma is taken from this function; a constant makes the reopened
        // camera's picture easy to check.
        hostkit::setCameraLuma([](int, int) { return uint8_t(77); });
        openCamera();
        // Pipe 1 stays open after pipe 0 is destroyed, so the buffers must survive until it goes
        // too.
        QCOMPARE(AW_MPI_VI_CreateVipp(1), 0);
        VIDEO_FRAME_INFO_S f;
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &f, 200), 0);
        const uint32_t phys = f.physAddr[0];
        QCOMPARE(AW_MPI_VI_ReleaseFrame(0, 0, &f), 0);
        QCOMPARE(AW_MPI_VI_DisableVirChn(0, 0), 0);
        QCOMPARE(AW_MPI_VI_DestroyVirChn(0, 0), 0);
        QCOMPARE(AW_MPI_VI_DisableVipp(0), 0);
        QCOMPARE(AW_MPI_VI_DestroyVipp(0), 0);
        // Pipe 0 is destroyed, yet its frame's memory is still mapped.
        QVERIFY(hostkit::resolvePhysical(phys, 1920 * 1080)); // pipe 1 is still open
        QCOMPARE(AW_MPI_VI_DestroyVipp(1), 0);
        // With the last pipe gone, not even one byte of the old buffer resolves.
        QVERIFY(!hostkit::resolvePhysical(phys, 1));

        openCamera();
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &f, 200), 0);
        QVERIFY(hostkit::resolvePhysical(f.physAddr[0], 1920 * 1080));
        // The reopened camera's very first frame already shows the set luma.
        QCOMPARE(lumaAt(f, 960, 540), uint8_t(77));
        QCOMPARE(AW_MPI_VI_ReleaseFrame(0, 0, &f), 0);
    }

    void eachVirtualChannelGetsEveryFrameOnce()
    {
        openCamera();
        QCOMPARE(AW_MPI_VI_CreateVirChn(0, 1, nullptr), 0);
        QCOMPARE(AW_MPI_VI_EnableVirChn(0, 1), 0);
        // Creating a channel that exists fails with MPP_ERR_VI_EXIST.
        QCOMPARE(AW_MPI_VI_CreateVirChn(0, 1, nullptr), MPP_ERR_VI_EXIST);
        VIDEO_FRAME_INFO_S a, b, c;
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &a, 200), 0);
        QCOMPARE(AW_MPI_VI_GetFrame(0, 1, &b, 200), 0);
        // Both channels get the same frame, by id.
        QCOMPARE(a.frameId, b.frameId);
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &c, 200), 0);
        // Channel 0's next frame is the following one, so no frame is given twice to one channel.
        QCOMPARE(c.frameId, a.frameId + 1);
        // Three frames delivered and none released, so all three are held.
        QCOMPARE(hostkit::heldCameraFrames(), 3);
        QCOMPARE(hostkit::cameraFramesDelivered(), qint64(3));
    }

    void pacedCameraDeliversSixtyFramesPerSecond()
    {
        hostkit::setPaced(true);
        openCamera();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 13; ++i) {
            VIDEO_FRAME_INFO_S f;
            QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &f, 1000), 0);
            QCOMPARE(AW_MPI_VI_ReleaseFrame(0, 0, &f), 0);
        }
        // The first frame may come at the end of its period; the twelve after it take at least
        // eleven more periods (a camera that fast would show here).
        QVERIFY2(timer.nsecsElapsed() >= 11 * 16667000LL, qPrintable(QString::number(timer.elapsed())));
    }

    void disabledChannelTimesOut()
    {
        openCamera();
        QCOMPARE(AW_MPI_VI_DisableVirChn(0, 0), 0);
        VIDEO_FRAME_INFO_S f;
        // A disabled channel gives no frame and returns the no-data error after the 20 ms wait.
        QCOMPARE(AW_MPI_VI_GetFrame(0, 0, &f, 20), mppErrorCode(MppModuleVi, MppErrNoData));
    }

    void callLogAndInjectedFailures()
    {
        // With these arguments the first call goes through, the next two return 0x1234 and later
        // calls go through again, as the calls below show.
        hostkit::injectFailure("AW_MPI_VI_CreateVipp", 0x1234, 1, 2);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0);
        QCOMPARE(AW_MPI_VI_DestroyVipp(0), 0);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0x1234);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0x1234);
        QCOMPARE(AW_MPI_VI_CreateVipp(0), 0);
        // Failed calls are counted and logged too.
        QCOMPARE(hostkit::callCount("AW_MPI_VI_CreateVipp"), 4);
        const std::vector<std::string> expected { "AW_MPI_VI_CreateVipp", "AW_MPI_VI_DestroyVipp",
                                                  "AW_MPI_VI_CreateVipp", "AW_MPI_VI_CreateVipp",
                                                  "AW_MPI_VI_CreateVipp" };
        QVERIFY(hostkit::callLog() == expected);
        // Only the last creation leaves a pipe open: the first was destroyed and the two failed
        // ones opened nothing.
        QCOMPARE(hostkit::openChannelCount(), 1);
        hostkit::clearCallLog();
        QVERIFY(hostkit::callLog().empty());
    }

    void errorCodesCarryModuleAndNumber()
    {
        QCOMPARE(unsigned(mppErrorCode(MppModuleVi, MppErrExists)), 0xa0108048u);
        QCOMPARE(AW_MPI_VO_Enable(0), 0);
        // Enabling an enabled display fails with MPP_ERR_VO_DEV_ENABLED.
        QCOMPARE(AW_MPI_VO_Enable(0), MPP_ERR_VO_DEV_ENABLED);
        int g2d = 0;
        QCOMPARE(convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(MppPixelFormatNV21, &g2d), 0);
        QCOMPARE(g2d, int(G2dFormatNv21));
        // YU12 has no 2D engine format.
        QVERIFY(convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(MppPixelFormatYU12, &g2d) != 0);
    }

    void displayReleasesEveryFrameThroughTheCallback()
    {
        Released released;
        QCOMPARE(AW_MPI_VO_Enable(0), 0);
        QCOMPARE(AW_MPI_VO_EnableVideoLayer(0), 0);
        QCOMPARE(AW_MPI_VO_CreateChn(0, 0), 0);
        const VoCallbackInfo cb { &released, onRelease };
        QCOMPARE(AW_MPI_VO_RegisterCallback(0, 0, &cb), 0);
        // Sending the same frame five times with new ids stands for five frames.
        VIDEO_FRAME_INFO_S frame = allocFrame(64, 32, MppPixelFormatNV21);
        // A channel not yet started refuses frames.
        QVERIFY(AW_MPI_VO_SendFrame(0, 0, &frame, 0) != 0); // not started
        QCOMPARE(AW_MPI_VO_StartChn(0, 0), 0);
        for (uint32_t id = 0; id < 5; ++id) {
            frame.frameId = id;
            QCOMPARE(AW_MPI_VO_SendFrame(0, 0, &frame, 0), 0);
        }
        // The last frame stays on screen; the four before it come back.
        QTRY_COMPARE_WITH_TIMEOUT(hostkit::framesShown(), qint64(5), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(released.count.load(), 4, 10000);
        QCOMPARE(hostkit::heldDisplayFrames(), 1);
        // Stopping the channel gives back what it shows.
        QCOMPARE(AW_MPI_VO_StopChn(0, 0), 0);
        // Checked without waiting: the stop returned the frame on screen before it returned.
        QCOMPARE(released.count.load(), 5);
        QCOMPARE(released.lastId.load(), 4u);
        QCOMPARE(hostkit::heldDisplayFrames(), 0);
    }

    // A display set to hold frames returns nothing through the callback; its frames go only when
    // the channel is destroyed.
    void displayThatHoldsFramesDropsThemWithTheChannel()
    {
        Released released;
        hostkit::setDisplayHoldsFrames(true);
        QCOMPARE(AW_MPI_VO_Enable(0), 0);
        QCOMPARE(AW_MPI_VO_EnableVideoLayer(0), 0);
        QCOMPARE(AW_MPI_VO_CreateChn(0, 0), 0);
        const VoCallbackInfo cb { &released, onRelease };
        QCOMPARE(AW_MPI_VO_RegisterCallback(0, 0, &cb), 0);
        QCOMPARE(AW_MPI_VO_StartChn(0, 0), 0);
        VIDEO_FRAME_INFO_S frame = allocFrame(64, 32, MppPixelFormatNV21);
        QCOMPARE(AW_MPI_VO_SendFrame(0, 0, &frame, 0), 0);
        QCOMPARE(AW_MPI_VO_SendFrame(0, 0, &frame, 0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(hostkit::framesShown(), qint64(2), 10000);
        QCOMPARE(AW_MPI_VO_StopChn(0, 0), 0);
        QCOMPARE(released.count.load(), 0);
        QCOMPARE(hostkit::heldDisplayFrames(), 2);
        QCOMPARE(AW_MPI_VO_DestroyChn(0, 0), 0);
        QCOMPARE(hostkit::heldDisplayFrames(), 0);
    }

    // A release in progress on the render thread when the callback is unregistered: unregistering
    // returns only after it, so that what the callback uses may go then, and nothing comes back
    // through the callback afterwards.
    void unregisteringWaitsForAReleaseInProgress()
    {
        // first holds the first release callback on the render thread; count counts every release.
        struct Releases
        {
            HeldCall first;
            std::atomic<int> count { 0 };
        } releases;
        // However the test ends, the held release goes and the render thread ends before the
        // callback's cookie does.
        const auto stopDisplay = qScopeGuard([&releases] {
            releases.first.ended();
            hostkit::reset();
        });
        QCOMPARE(AW_MPI_VO_Enable(0), 0);
        QCOMPARE(AW_MPI_VO_EnableVideoLayer(0), 0);
        QCOMPARE(AW_MPI_VO_CreateChn(0, 0), 0);
        // The callback counts first, then holds, so the count shows a release that arrived even
        // while held.
        const VoCallbackInfo cb { &releases, [](void *cookie, int, int event, void *) {
                                     auto *r = static_cast<Releases *>(cookie);
                                     if (event == VoEventFrameReleased) {
                                         ++r->count;
                                         r->first.hold();
                                     }
                                     return 0;
                                 } };
        QCOMPARE(AW_MPI_VO_RegisterCallback(0, 0, &cb), 0);
        QCOMPARE(AW_MPI_VO_StartChn(0, 0), 0);
        // The second frame on screen gives the first back.
        VIDEO_FRAME_INFO_S frame = allocFrame(64, 32, MppPixelFormatNV21);
        QCOMPARE(AW_MPI_VO_SendFrame(0, 0, &frame, 0), 0);
        QCOMPARE(AW_MPI_VO_SendFrame(0, 0, &frame, 0), 0);
        // The render thread is now inside the callback, releasing the first frame.
        QTRY_VERIFY_WITH_TIMEOUT(releases.first.holding(), scaledMs(30000));

        // From here the held call goes once this thread sleeps in the kernel, as when
        // unregistering waits on a lock the render thread holds, so a waiting unregister returns
        // after the callback.
        releases.first.ending();
        const VoCallbackInfo none { nullptr, nullptr };
        const int unregistered = AW_MPI_VO_RegisterCallback(0, 0, &none);
        // Read at once: a call still held means unregistering returned while the callback was
        // running.
        const bool stillHeld = releases.first.holding();
        releases.first.ended();
        QCOMPARE(unregistered, 0);
        QVERIFY2(!stillHeld, "unregistering returned while a release callback was still in progress");
        // A time-out would mean this thread never waited and the hold ran for its full minute.
        QVERIFY(!releases.first.timedOut());
        // The frame on screen comes back with the channel's stop, to no callback.
        QCOMPARE(AW_MPI_VO_StopChn(0, 0), 0);
        QCOMPARE(hostkit::heldDisplayFrames(), 0);
        // Only the first release reached the callback; the one at the stop went to none.
        QCOMPARE(releases.count.load(), 1);
    }

    void ispBlockLivesInMemory()
    {
        IspExposureGainBlock block {};
        // Reading the block fails until the ISP runs.
        QCOMPARE(isp_get_cfg(0, 1, 1, &block), -1); // ISP not running
        QCOMPARE(AW_MPI_ISP_Run(0), 0);
        QCOMPARE(isp_get_cfg(0, 1, 1, &block), 0);
        QCOMPARE(block.exposure, 13000);
        QCOMPARE(block.gain, 256);
        // Fields in the order testMode, gain, exposure, field4, as the reads below check.
        block = IspExposureGainBlock { 4, 512, 1600, 5500, 0 };
        QCOMPARE(isp_set_cfg(0, 1, 1, &block), 0);
        // A set block is pending and takes effect only with isp_update.
        QCOMPARE(hostkit::ispState().exposure, 13000); // pending until applied
        QCOMPARE(isp_update(0), 0);
        IspExposureGainBlock read {};
        QCOMPARE(isp_get_cfg(0, 1, 1, &read), 0);
        QCOMPARE(read.testMode, 4);
        QCOMPARE(read.gain, 512);
        QCOMPARE(read.exposure, 1600);
        QCOMPARE(read.field4, 5500);
        QCOMPARE(hostkit::ispState().updates, 1);
        // Another block number is refused.
        QCOMPARE(isp_get_cfg(0, 2, 1, &read), -1);
    }

    void encoderGivesOnePictureOfTheSourcePerCameraFrame()
    {
        openCamera();
        // Channel 1 is created but not enabled, so no frames reach the encoder yet.
        QCOMPARE(AW_MPI_VI_CreateVirChn(0, 1, nullptr), 0);
        VENC_CHN_ATTR_S attr {};
        QCOMPARE(CedarPluginVENCInit_h264(), 0);
        QCOMPARE(AW_MPI_VENC_CreateChn(0, &attr), 0);
        const MppChannel vi { MppBindVi, 0, 1 };
        const MppChannel venc { MppBindVenc, 0, 0 };
        QCOMPARE(AW_MPI_SYS_Bind(&vi, &venc), 0);
        QCOMPARE(AW_MPI_VENC_StartRecvPic(0), 0);
        // Picture n comes out as one two-byte IDR NAL whose second byte is n, so each packet shows
        // which picture it is.
        hostkit::setH264PacketSource([](uint64_t n) {
            return std::vector<hostkit::H264Nal> { { VencNalIdr, { 0x65, uint8_t(n) } } };
        });

        VencPacket packet;
        // A stream of one packet.
        VENC_STREAM_S stream { &packet, 1, 0 };
        // The channel is not enabled yet: no packet.
        QCOMPARE(AW_MPI_VENC_GetStream(0, &stream, 20), MPP_ERR_VENC_NO_PACKET);
        QCOMPARE(AW_MPI_VI_EnableVirChn(0, 1), 0);
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(AW_MPI_VENC_GetStream(0, &stream, 1000), 0);
            QCOMPARE(packet.nalType, int(VencNalIdr));
            QCOMPARE(packet.length[0], 2u);
            QCOMPARE(packet.addr[0][1], uint8_t(n));
            // The next packet waits until this one is released.
            QCOMPARE(AW_MPI_VENC_GetStream(0, &stream, 0), MPP_ERR_VENC_RETRY); // not released yet
            QCOMPARE(AW_MPI_VENC_ReleaseStream(0, &stream), 0);
        }
        VencH264SpsPpsInfo info {};
        QCOMPARE(AW_MPI_VENC_GetH264SpsPpsInfo(0, &info), 0);
        QVERIFY(info.size > 8);
        QCOMPARE(info.data[4] & 0x1f, 7); // SPS first
    }

    void muxerWritesTheBoundEncodersStream()
    {
        openCamera();
        QCOMPARE(AW_MPI_VI_CreateVirChn(0, 1, nullptr), 0);
        VENC_CHN_ATTR_S venc {};
        QCOMPARE(AW_MPI_VENC_CreateChn(0, &venc), 0);
        QTemporaryFile file;
        QVERIFY(file.open());
        MUX_CHN_ATTR_S mux {};
        // The muxer writes to the temporary file's descriptor.
        QCOMPARE(AW_MPI_MUX_CreateChn(0, &mux, file.handle(), 0), 0);
        VencH264SpsPpsInfo info {};
        QCOMPARE(AW_MPI_VENC_GetH264SpsPpsInfo(0, &info), 0);
        QCOMPARE(AW_MPI_MUX_SetH264SpsPpsInfo(0, 0, &info), 0);
        const MppChannel vi { MppBindVi, 0, 1 };
        const MppChannel enc { MppBindVenc, 0, 0 };
        const MppChannel muxer { MppBindMux, 0, 0 };
        QCOMPARE(AW_MPI_SYS_Bind(&vi, &enc), 0);
        QCOMPARE(AW_MPI_SYS_Bind(&enc, &muxer), 0);
        hostkit::setH264PacketSource([](uint64_t) {
            return std::vector<hostkit::H264Nal> { { VencNalIdr, { 0x65, 0x11, 0x22 } } };
        });
        QCOMPARE(AW_MPI_VENC_StartRecvPic(0), 0);
        QCOMPARE(AW_MPI_MUX_StartChn(0), 0);
        QCOMPARE(AW_MPI_VI_EnableVirChn(0, 1), 0);
        // Bound frames flow by themselves: parameter sets, then 7-byte pictures with start codes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file.fileName()).size() >= qint64(info.size) + 3 * 7, 20000);
        // Torn down from the end of the chain back to the camera.
        QCOMPARE(AW_MPI_MUX_StopChn(0, 0), 0);
        QCOMPARE(AW_MPI_VI_DisableVirChn(0, 1), 0);
        QCOMPARE(AW_MPI_VENC_StopRecvPic(0), 0);
        QCOMPARE(AW_MPI_SYS_UnBind(&enc, &muxer), 0);
        QCOMPARE(AW_MPI_SYS_UnBind(&vi, &enc), 0);
        QCOMPARE(AW_MPI_MUX_DestroyChn(0), 0);
        QCOMPARE(AW_MPI_VENC_DestroyChn(0), 0);
        QCOMPARE(AW_MPI_VI_DestroyVirChn(0, 1), 0);

        QFile in(file.fileName());
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QVERIFY(bytes.startsWith(QByteArray(reinterpret_cast<const char *>(info.data), int(info.size))));
        QCOMPARE(bytes.mid(int(info.size), 7), QByteArray("\x00\x00\x00\x01\x65\x11\x22", 7));
        // Only whole pictures follow the parameter sets.
        QCOMPARE((bytes.size() - int(info.size)) % 7, 0);
    }

    void softwareBlitterCropsScalesAndRotates_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<int>("dstWidth");
        QTest::addColumn<int>("dstHeight");
        // Luma at four corners of the destination: top-left, top-right, bottom-left, bottom-right.
        QTest::addColumn<QList<int>>("corners");
        // The crop's corners hold 10 (top-left), 20 (top-right), 30 (bottom-left), 40 (bottom-right).
        QTest::newRow("none") << 0u << 8 << 4 << QList<int> { 10, 20, 30, 40 };
        QTest::newRow("scaled 2x") << 0u << 16 << 8 << QList<int> { 10, 20, 30, 40 };
        // A 90-degree turn makes the 8x4 crop 4x8; the corners follow from referenceBlit's
        // mapping.
        QTest::newRow("90 clockwise") << uint32_t(G2dRotate90) << 4 << 8 << QList<int> { 30, 10, 40, 20 };
        QTest::newRow("180") << uint32_t(G2dRotate180) << 8 << 4 << QList<int> { 40, 30, 20, 10 };
        QTest::newRow("270") << uint32_t(G2dRotate270) << 4 << 8 << QList<int> { 20, 40, 10, 30 };
    }

    void softwareBlitterCropsScalesAndRotates()
    {
        QFETCH(uint32_t, flags);
        QFETCH(int, dstWidth);
        QFETCH(int, dstHeight);
        QFETCH(QList<int>, corners);

        // Source 16x8 with an 8x4 crop at (4, 2).
        VIDEO_FRAME_INFO_S src = allocFrame(16, 8, MppPixelFormatNV12);
        // Pixels outside the crop are 99, so a sample taken outside it shows.
        auto *y = static_cast<uint8_t *>(src.virAddr[0]);
        std::memset(y, 99, 16 * 8);
        // Rows 2–3 and columns 4–7 form the crop's top and left halves, giving 10, 20, 30 and 40
        // for its four quadrants.
        for (int row = 2; row < 6; ++row)
            for (int col = 4; col < 12; ++col)
                y[row * 16 + col] = uint8_t((row < 4 ? 10 : 30) + (col < 8 ? 0 : 10));
        auto *uv = static_cast<uint8_t *>(src.virAddr[1]);
        // 64 bytes, the whole chroma plane of a 16x8 frame: U 100 and V 200 in every pair.
        for (int i = 0; i < 16 * 4; i += 2) {
            uv[i] = 100; // U in NV12
            uv[i + 1] = 200;
        }
        VIDEO_FRAME_INFO_S dst = allocFrame(dstWidth, dstHeight, MppPixelFormatNV21);

        G2dBlitRequest request;
        std::memset(&request, 0, sizeof request);
        request.flags = flags;
        request.source = image(src, G2dFormatNv12);
        request.source.clipX = 4;
        request.source.clipY = 2;
        request.source.clipWidth = 8;
        request.source.clipHeight = 4;
        request.destination = image(dst, G2dFormatNv21);
        request.destination.clipWidth = uint32_t(dstWidth);
        request.destination.clipHeight = uint32_t(dstHeight);
        QCOMPARE(platform::g2dBitBlit(3, &request), 0);

        QCOMPARE(int(lumaAt(dst, 0, 0)), corners[0]);
        QCOMPARE(int(lumaAt(dst, dstWidth - 1, 0)), corners[1]);
        QCOMPARE(int(lumaAt(dst, 0, dstHeight - 1)), corners[2]);
        QCOMPARE(int(lumaAt(dst, dstWidth - 1, dstHeight - 1)), corners[3]);
        // NV12 to NV21 swaps the chroma bytes.
        const auto *outUv = static_cast<const uint8_t *>(dst.virAddr[1]);
        // The NV21 destination holds the pair swapped.
        QCOMPARE(int(outUv[0]), 200);
        QCOMPARE(int(outUv[1]), 100);
    }

    void softwareBlitterMatchesThePlainComputation_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("crop"); // an empty rectangle: the whole source
        QTest::addColumn<QSize>("destination");
        QTest::addColumn<QRect>("target"); // an empty rectangle: the whole destination
        QTest::addColumn<bool>("swapChroma"); // NV12 to NV21, else NV21 to NV21

        // The crop leaves equal borders: 96 + 1728 + 96 = 1920 and 212 + 656 + 212 = 1080.
        const QRect previewCrop(96, 212, 1728, 656);
        QTest::newRow("preview, landscape")
            << 0u << QSize(1920, 1080) << previewCrop << QSize(1728, 656) << QRect() << true;
        QTest::newRow("preview, portrait") << uint32_t(G2dRotate90) << QSize(1920, 1080) << previewCrop
                                           << QSize(656, 1728) << QRect() << true;
        QTest::newRow("preview, 180") << uint32_t(G2dRotate180) << QSize(1920, 1080) << previewCrop
                                      << QSize(1728, 656) << QRect() << true;
        // NV21 to NV21, so chroma is copied unswapped.
        QTest::newRow("preview, 270") << uint32_t(G2dRotate270) << QSize(1920, 1080) << previewCrop
                                      << QSize(656, 1728) << QRect() << false;
        QTest::newRow("whole frame, same format")
            << 0u << QSize(64, 32) << QRect() << QSize(64, 32) << QRect() << false;
        QTest::newRow("shrunk by an odd factor")
            << 0u << QSize(90, 50) << QRect(3, 5, 81, 39) << QSize(34, 22) << QRect() << true;
        QTest::newRow("enlarged unevenly")
            << 0u << QSize(40, 20) << QRect(1, 1, 13, 7) << QSize(100, 60) << QRect() << true;
        QTest::newRow("odd target rectangle, 90")
            << uint32_t(G2dRotate90) << QSize(48, 30) << QRect(5, 3, 37, 21) << QSize(70, 90)
            << QRect(3, 5, 41, 63) << true;
        QTest::newRow("target rectangle, 270")
            << uint32_t(G2dRotate270) << QSize(48, 30) << QRect(0, 2, 48, 25) << QSize(64, 80)
            << QRect(8, 6, 50, 71) << false;
        QTest::newRow("odd crop, 180, enlarged") << uint32_t(G2dRotate180) << QSize(34, 18)
                                                 << QRect(1, 1, 31, 15) << QSize(70, 36) << QRect() << true;
        QTest::newRow("unknown rotation flag draws unrotated")
            << 0x400u << QSize(32, 16) << QRect(2, 2, 20, 10) << QSize(20, 10) << QRect() << true;
        // Every destination pixel maps to rx = ry = 0, so a single source pixel fills the 6x4
        // frame.
        QTest::newRow("single column and row")
            << 0u << QSize(16, 8) << QRect(7, 3, 1, 1) << QSize(6, 4) << QRect() << true;
    }

    void softwareBlitterMatchesThePlainComputation()
    {
        QFETCH(uint32_t, flags);
        QFETCH(QSize, source);
        QFETCH(QRect, crop);
        QFETCH(QSize, destination);
        QFETCH(QRect, target);
        QFETCH(bool, swapChroma);

        VIDEO_FRAME_INFO_S src = allocFrame(source.width(), source.height(), MppPixelFormatNV12);
        VIDEO_FRAME_INFO_S dst = allocFrame(destination.width(), destination.height(), MppPixelFormatNV21);
        const int ySize = source.width() * source.height();
        auto *srcY = static_cast<uint8_t *>(src.virAddr[0]);
        auto *srcUv = static_cast<uint8_t *>(src.virAddr[1]);
        // Neighbouring bytes differ, so a sample from a wrong place shows. (Frames have even sizes:
        // a chroma line serves two lines.)
        for (int i = 0; i < ySize; ++i)
            srcY[i] = uint8_t(i * 7 + i / source.width() * 13);
        for (int i = 0; i < ySize / 2; ++i)
            srcUv[i] = uint8_t(i * 11 + 5);
        const int dSize = destination.width() * destination.height();
        // Pixels outside the target must keep these fill values; the expected arrays start from
        // the same fill.
        std::memset(dst.virAddr[0], 0xAA, size_t(dSize));
        std::memset(dst.virAddr[1], 0x55, size_t(dSize / 2));

        G2dBlitRequest request;
        std::memset(&request, 0, sizeof request);
        request.flags = flags;
        request.source = image(src, swapChroma ? G2dFormatNv12 : G2dFormatNv21);
        request.source.clipX = uint32_t(crop.x());
        request.source.clipY = uint32_t(crop.y());
        request.source.clipWidth = uint32_t(crop.width());
        request.source.clipHeight = uint32_t(crop.height());
        request.destination = image(dst, G2dFormatNv21);
        request.destination.clipX = uint32_t(target.x());
        request.destination.clipY = uint32_t(target.y());
        request.destination.clipWidth = uint32_t(target.width());
        request.destination.clipHeight = uint32_t(target.height());

        QByteArray expectedY(dSize, char(0xAA));
        QByteArray expectedUv(dSize / 2, char(0x55));
        // The expected result is computed pixel by pixel from the same request and source.
        referenceBlit(request, srcY, srcUv, reinterpret_cast<uint8_t *>(expectedY.data()),
                      reinterpret_cast<uint8_t *>(expectedUv.data()));

        QCOMPARE(platform::g2dBitBlit(3, &request), 0);
        QCOMPARE(QByteArray(static_cast<const char *>(dst.virAddr[0]), dSize), expectedY);
        QCOMPARE(QByteArray(static_cast<const char *>(dst.virAddr[1]), dSize / 2), expectedUv);
    }

    void softwareBlitterRefusesBadRequests()
    {
        VIDEO_FRAME_INFO_S src = allocFrame(16, 8, MppPixelFormatNV12);
        VIDEO_FRAME_INFO_S dst = allocFrame(8, 4, MppPixelFormatNV12);
        G2dBlitRequest request;
        std::memset(&request, 0, sizeof request);
        request.source = image(src, G2dFormatNv12);
        request.destination = image(dst, G2dFormatNv12);
        QCOMPARE(platform::g2dBitBlit(3, &request), 0);
        request.source.clipX = 10;
        // Crop starting at 10 and 8 wide ends at 18, past the 16-pixel source.
        request.source.clipWidth = 8; // runs past the source
        QCOMPARE(platform::g2dBitBlit(3, &request), -1);
        request.source.clipX = 0;
        // An address outside kit memory is refused.
        request.destination.addr[0] = 0x1000; // not kit memory
        QCOMPARE(platform::g2dBitBlit(3, &request), -1);
        request.destination = image(dst, G2dFormatNv12);
        // The same valid request is refused with -1 as the first argument.
        QCOMPARE(platform::g2dBitBlit(-1, &request), -1);
    }
};

QTEST_GUILESS_MAIN(TestHostMediaKit)
#include "tst_hostmediakit.moc"
