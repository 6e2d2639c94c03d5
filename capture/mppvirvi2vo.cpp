/*
 * Runs the live infrared preview on the media platform, from camera input through the blitter to a
 * display layer. init() sets up the media system, the camera pipe with its image processor, the
 * display device, layer and channel, the frame pool and the blitter, and sets a flag after each
 * step it completes. start() enables the camera channel, registers the release callback, starts
 * the display channel, queues black frames and launches the capture and display threads. A frame
 * goes from Idle, to blitted and Ready on the capture thread, to sent on the display thread, and
 * back to the pool through the release callback. The order of calls is init, start, stop, deinit.
 * start() refuses to run before init(), and deinit() calls stop() itself.
 */
#include "mppvirvi2vo.h"

#include "devicepath.h"
#include "stderrlog.h"

#include <chrono>
#include <cstdio>
#include <cstring>

using platform::stderrLog;

// Counts release callbacks across every instance; it is used only to limit logging to the first
// few releases.
std::atomic<int> MPPVirVi2Vo::sCallbackCount { 0 };

namespace {

// Timeout for each blocking wait in the two loops and in priming, so each loop checks the stop
// flag at least this often.
constexpr int waitMs = 200;
constexpr int voDevice = 0;
constexpr int displayFrameRate = 30;
// stop() waits this long for every pool frame to come back, then extraIdleWaitMs more, and only
// after that forces the release.
constexpr int idleWaitMs = 1000;
constexpr int extraIdleWaitMs = 500;
constexpr int loggedCallbacks = 6;

// Reinterprets an error code so %x prints its bit pattern; for example -1 prints as ffffffff.
unsigned hex(int code)
{
    return static_cast<unsigned>(code);
}

} // namespace

// The layout is detected at construction, so the layout getters already report the final values
// before init().
MPPVirVi2Vo::MPPVirVi2Vo()
{
    detectPanelLayout();
}

MPPVirVi2Vo::~MPPVirVi2Vo()
{
    // deinit() joins the threads and undoes every flagged step before the pool and blitter are
    // closed here.
    deinit();
    m_blitter.close();
    m_pool.destroy();
}

// Also returns -1 when the file holds -1, so callers treat any value of zero or below as
// unreadable. The "e" mode flag is the glibc close-on-exec option.
int MPPVirVi2Vo::readSysfsInt(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "re");
    if (!f)
        return -1;
    int value = -1;
    if (std::fscanf(f, "%d", &value) != 1)
        value = -1;
    std::fclose(f);
    return value;
}

// A portrait panel gets frames of 656x1728 instead of 1728x656, with rotation 90, so the blitter
// turns the unchanged 1728x656 landscape crop into an upright frame. An unreadable size or a
// landscape panel keeps the defaults.
void MPPVirVi2Vo::detectPanelLayout()
{
    const int xres = readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/xres")));
    const int yres = readSysfsInt(platform::devicePath(std::string("/sys/class/disp/disp/attr/yres")));
    if (xres <= 0 || yres <= 0) {
        stderrLog("[MPP] disp xres/yres unreadable, keeping landscape defaults\n");
        return;
    }
    // A square panel counts as landscape.
    if (xres >= yres) {
        stderrLog("[MPP] panel %dx%d (landscape), using native layout\n", xres, yres);
        return;
    }
    stderrLog("[MPP] panel %dx%d (portrait), switching to rotated layout\n", xres, yres);
    m_rotation = 90;
    m_frameWidth = 656;
    m_frameHeight = 1728;
    m_dispX = 60;
    m_dispY = 184;
    m_dispWidth = 416;
    m_dispHeight = 1088;
}

int MPPVirVi2Vo::init()
{
    // A second call does nothing. Every failure below goes through deinit(), which undoes only the
    // steps whose flags are set.
    if (m_initialised)
        return 0;

    MppSysConf conf;
    std::memset(&conf, 0, sizeof conf);
    conf.alignment = 32;
    int rc = AW_MPI_SYS_SetConf(&conf);
    if (rc != 0) {
        stderrLog("[MPP] AW_MPI_SYS_SetConf failed: 0x%x\n", hex(rc));
        return -1;
    }
    rc = AW_MPI_SYS_Init();
    if (rc != 0) {
        stderrLog("[MPP] AW_MPI_SYS_Init failed: 0x%x\n", hex(rc));
        return -1;
    }
    // Set only after SYS_Init succeeds, so deinit() calls SYS_Exit only when this object
    // initialised the system.
    m_sysInitHere = true;

    // Short-circuit evaluation skips stages that an earlier, partly failed init() already
    // completed. A setupVo() that fails midway leaves its completed steps flagged for
    // teardownVo().
    if ((!m_viPipeCreated && setupVi() != 0) || (!m_voSetUp && setupVo() != 0)) {
        deinit();
        return -1;
    }

    if (m_pool.init(size_t(m_poolSize), m_pixelFormat, m_frameWidth, m_frameHeight) != 0) {
        stderrLog("[FramePool] init failed\n");
        deinit();
        return -1;
    }
    m_poolInitialised = true;

    m_blitConfig = G2dBlitConfig();
    // Centres the crop in the camera image: (1920-1728)/2 = 96 and (1080-656)/2 = 212. The
    // destination is the whole pool frame.
    m_blitConfig.cropX = (m_captureWidth - m_cropWidth) / 2;
    m_blitConfig.cropY = (m_captureHeight - m_cropHeight) / 2;
    m_blitConfig.cropWidth = m_cropWidth;
    m_blitConfig.cropHeight = m_cropHeight;
    m_blitConfig.dstX = 0;
    m_blitConfig.dstY = 0;
    m_blitConfig.dstWidth = m_frameWidth;
    m_blitConfig.dstHeight = m_frameHeight;
    m_blitConfig.outWidth = m_frameWidth;
    m_blitConfig.outHeight = m_frameHeight;
    m_blitConfig.rotation = m_rotation;
    if (m_blitter.open(m_blitConfig) != 0) {
        stderrLog("[G2D] init failed\n");
        deinit();
        return -1;
    }
    m_blitterOpen = true;

    m_initialised = true;
    stderrLog("[MPP] Initialization completed\n");
    return 0;
}

int MPPVirVi2Vo::setupVi()
{
    // The attributes are kept in m_viAttr because start() applies them again before enabling the
    // pipe.
    std::memset(&m_viAttr, 0, sizeof m_viAttr);
    m_viAttr.bufferType = 9;
    m_viAttr.memoryType = 1;
    m_viAttr.width = uint32_t(m_captureWidth);
    m_viAttr.height = uint32_t(m_captureHeight);
    m_viAttr.pixelFormat = mppFourcc('N', 'V', '1', '2');
    m_viAttr.field = 1;
    m_viAttr.bufferCount = 5;
    m_viAttr.captureMode = 2;
    m_viAttr.fps = 30;

    int rc = AW_MPI_VI_CreateVipp(m_viDev);
    // MPP_ERR_VI_EXIST is accepted, so an existing pipe is reused. Later failures destroy the pipe
    // and leave m_viPipeCreated false.
    if (rc != 0 && rc != MPP_ERR_VI_EXIST) {
        stderrLog("[VI] CreateVipp failed: 0x%x\n", hex(rc));
        return -1;
    }
    rc = AW_MPI_VI_SetVippAttr(m_viDev, &m_viAttr);
    if (rc != 0) {
        stderrLog("[VI] SetVippAttr failed: 0x%x\n", hex(rc));
        AW_MPI_VI_DestroyVipp(m_viDev);
        return -1;
    }
    if (startIsp() != 0) {
        AW_MPI_VI_DestroyVipp(m_viDev);
        return -1;
    }
    m_viPipeCreated = true;
    return 0;
}

int MPPVirVi2Vo::startIsp()
{
    if (m_ispRunning)
        return 0;
    int rc = AW_MPI_ISP_Run(m_viDev);
    if (rc != 0) {
        stderrLog("[ISP] AW_MPI_ISP_Run failed: 0x%x\n", hex(rc));
        return -1;
    }
    // If the switch to the infrared config fails, the error is only logged; the processor still
    // counts as running and set-up continues.
    rc = AW_MPI_ISP_SwitchIspConfig(m_viDev, IspConfigInfrared);
    if (rc != 0)
        stderrLog("[ISP] Switch to IR mode failed: 0x%x\n", hex(rc));
    else
        stderrLog("[ISP] Switched to IR (night) mode\n");
    m_ispRunning = true;
    return 0;
}

int MPPVirVi2Vo::setupVo()
{
    int rc = AW_MPI_VO_Enable(voDevice);
    // An already enabled device is accepted, and it is flagged for tear-down in the same way.
    if (rc != 0 && rc != MPP_ERR_VO_DEV_ENABLED) {
        stderrLog("[VO] Enable dev failed: 0x%x\n", hex(rc));
        return -1;
    }
    m_voDevEnabled = true;

    rc = AW_MPI_VO_EnableVideoLayer(m_voLayer);
    if (rc != 0) {
        stderrLog("[VO] EnableVideoLayer failed: 0x%x\n", hex(rc));
        return -1;
    }
    m_voLayerEnabled = true;
    // Enabling the layer also opens it, so the first start() after set-up does not open it again.
    m_voLayerOpen = true;

    VoLayerAttr attr;
    std::memset(&attr, 0, sizeof attr);
    // Reads the current layer attributes so that fields not set below keep their values. Only the
    // window, the frame size, the rate and the format are overwritten.
    rc = AW_MPI_VO_GetVideoLayerAttr(m_voLayer, &attr);
    if (rc != 0) {
        stderrLog("[VO] GetVideoLayerAttr failed: 0x%x\n", hex(rc));
        return -1;
    }
    attr.x = m_dispX;
    attr.y = m_dispY;
    attr.width = m_dispWidth;
    attr.height = m_dispHeight;
    attr.frameWidth = m_frameWidth;
    attr.frameHeight = m_frameHeight;
    attr.frameRate = displayFrameRate;
    attr.pixelFormat = m_pixelFormat;
    rc = AW_MPI_VO_SetVideoLayerAttr(m_voLayer, &attr);
    if (rc != 0) {
        stderrLog("[VO] SetVideoLayerAttr failed: 0x%x\n", hex(rc));
        return -1;
    }

    rc = AW_MPI_VO_CreateChn(m_voLayer, m_voChn);
    if (rc != 0) {
        stderrLog("[VO] CreateChn failed: 0x%x\n", hex(rc));
        return -1;
    }
    m_voChnCreated = true;

    rc = AW_MPI_VO_SetChnDispBufNum(m_voLayer, m_voChn, m_dispBufNum);
    // A failure to set the display buffer count is only logged.
    if (rc != 0)
        stderrLog("[VO] SetChnDispBufNum failed: 0x%x\n", hex(rc));
    m_voSetUp = true;
    return 0;
}

int MPPVirVi2Vo::start()
{
    if (!m_initialised)
        return -1;
    if (m_started)
        return 0;

    // Applies the attributes stored by setupVi() again before enabling the pipe. If enabling
    // fails, nothing is flagged yet, so there is nothing to undo.
    int rc = AW_MPI_VI_SetVippAttr(m_viDev, &m_viAttr);
    if (rc != 0) {
        stderrLog("[VI] SetVippAttr(start) failed: 0x%x\n", hex(rc));
        return -1;
    }
    rc = AW_MPI_VI_EnableVipp(m_viDev);
    if (rc != 0) {
        stderrLog("[VI] EnableVipp failed: 0x%x\n", hex(rc));
        return -1;
    }
    m_viPipeEnabled = true;

    rc = AW_MPI_VI_CreateVirChn(m_viDev, m_viChn, nullptr);
    if (rc != 0 && rc != MPP_ERR_VI_EXIST) {
        stderrLog("[VI] CreateVirChn failed: 0x%x\n", hex(rc));
        // undoStart() reverses only the flagged steps of this call. The display layer and channel
        // set up by init() stay as they are.
        undoStart();
        return -1;
    }
    m_viChnCreated = true;
    rc = AW_MPI_VI_EnableVirChn(m_viDev, m_viChn);
    if (rc != 0) {
        stderrLog("[VI] EnableVirChn failed: 0x%x\n", hex(rc));
        undoStart();
        return -1;
    }

    // The cookie is this object, which voCallbackStatic casts back. If registration fails, the
    // error is only logged and the preview starts anyway.
    const VoCallbackInfo callback { this, &MPPVirVi2Vo::voCallbackStatic };
    rc = AW_MPI_VO_RegisterCallback(m_voLayer, m_voChn, &callback);
    if (rc == 0)
        m_callbackRegistered = true;
    else
        stderrLog("[VO] RegisterCallback failed: 0x%x\n", hex(rc));

    // A layer closed by an earlier stop() is reopened here.
    if (!m_voLayerOpen) {
        rc = AW_MPI_VO_OpenVideoLayer(m_voLayer);
        if (rc == 0)
            m_voLayerOpen = true;
        else
            stderrLog("[VO] OpenVideoLayer failed: 0x%x\n", hex(rc));
    }

    rc = AW_MPI_VO_StartChn(m_voLayer, m_voChn);
    if (rc != 0) {
        stderrLog("[VO] StartChn failed: 0x%x\n", hex(rc));
        undoStart();
        return -1;
    }

    // Clears the interrupt that the previous stop() set, so the pool waits block normally again.
    m_pool.clearInterrupt();
    // Queues m_dispBufNum black frames (2 by default) before the threads start. Each of these
    // frames comes back through the release callback like a camera frame.
    primeBlackFrames(m_dispBufNum);

    // Must be cleared before the threads are created, or after a previous stop() they would exit
    // at once.
    m_stopRequest.store(false);
    m_captureThread = std::thread(&MPPVirVi2Vo::captureLoop, this);
    m_displayThread = std::thread(&MPPVirVi2Vo::displayLoop, this);
    m_started = true;
    stderrLog("[MPP] Preview started\n");
    return 0;
}

void MPPVirVi2Vo::undoStart()
{
    // The steps are undone in reverse order of start(): the callback first, then the camera
    // channel, then the pipe.
    if (m_callbackRegistered) {
        const VoCallbackInfo none { nullptr, nullptr };
        AW_MPI_VO_RegisterCallback(m_voLayer, m_voChn, &none);
        m_callbackRegistered = false;
    }
    if (m_viChnCreated) {
        AW_MPI_VI_DisableVirChn(m_viDev, m_viChn);
        AW_MPI_VI_DestroyVirChn(m_viDev, m_viChn);
        m_viChnCreated = false;
    }
    if (m_viPipeEnabled) {
        AW_MPI_VI_DisableVipp(m_viDev);
        m_viPipeEnabled = false;
    }
}

void MPPVirVi2Vo::primeBlackFrames(int count)
{
    // Stops at the first missing idle frame or failed send, and returns a frame whose send failed
    // to the pool.
    for (int sent = 0; sent < count; ++sent) {
        PoolFrame *frame = m_pool.acquireIdle(waitMs);
        if (!frame) {
            stderrLog("[MPP] primeBlackFrames: no idle frame (%d/%d)\n", sent, count);
            return;
        }
        frame->frame.width = uint32_t(m_frameWidth);
        frame->frame.height = uint32_t(m_frameHeight);
        frame->frame.pixelFormat = m_pixelFormat;
        m_pool.fillBlack(frame);
        const int rc = AW_MPI_VO_SendFrame(m_voLayer, m_voChn, &frame->frame, 0);
        if (rc != 0) {
            stderrLog("[VO] primeBlackFrames SendFrame failed: 0x%x\n", hex(rc));
            m_pool.release(&frame->frame);
            return;
        }
    }
}

void MPPVirVi2Vo::captureLoop()
{
    stderrLog("[CaptureLoop] Thread started\n");
    while (!m_stopRequest.load()) {
        VIDEO_FRAME_INFO_S camera;
        std::memset(&camera, 0, sizeof camera);
        // A failed or timed-out GetFrame is simply retried while no stop is requested.
        if (AW_MPI_VI_GetFrame(m_viDev, m_viChn, &camera, waitMs) != 0)
            continue;

        // The counter runs from 1 to 10 and resets at 10, so frames 10, 20, 30 and so on are
        // measured.
        if (++m_lumaCounter > 9) {
            m_lumaCounter = 0;
            measureMeanLuma(camera);
        }

        PoolFrame *frame = m_pool.acquireIdle(waitMs);
        if (!frame) {
            // With no idle pool frame the camera frame is dropped, but it must still go back to
            // the pipe.
            AW_MPI_VI_ReleaseFrame(m_viDev, m_viChn, &camera);
            continue;
        }
        frame->frame.width = uint32_t(m_frameWidth);
        frame->frame.height = uint32_t(m_frameHeight);
        frame->frame.pixelFormat = m_pixelFormat;
        // A blitted frame is flushed and marked Ready for the display thread; a failed blit
        // returns the frame to the pool at once. In both cases the camera frame is released
        // afterwards.
        if (m_blitter.blit(camera, frame->frame) == 0) {
            m_pool.flushFrame(frame);
            m_pool.markReady(&frame->frame);
        } else {
            m_pool.release(&frame->frame);
        }
        AW_MPI_VI_ReleaseFrame(m_viDev, m_viChn, &camera);
    }
    stderrLog("[CaptureLoop] Thread exiting\n");
}

int MPPVirVi2Vo::sampleMeanLuma(const VIDEO_FRAME_INFO_S &frame)
{
    const int w = int(frame.width);
    const int h = int(frame.height);
    const auto *y = static_cast<const uint8_t *>(frame.virAddr[0]);
    if (!y || w <= 0 || h <= 0)
        return -1;
    // A stride of 0 falls back to the width. At 1920x1080 the grid takes columns 0..1904 and rows
    // 0..1072, which gives 120 × 68 = 8160 samples. The checks above ensure sample (0,0) exists,
    // so count is never zero.
    const int stride = int(frame.stride[0]) > 0 ? int(frame.stride[0]) : w;
    uint64_t sum = 0;
    uint64_t count = 0;
    for (int row = 0; row < h; row += 16)
        for (int col = 0; col < w; col += 16) {
            sum += y[size_t(row) * size_t(stride) + size_t(col)];
            ++count;
        }
    return int(sum / count);
}

void MPPVirVi2Vo::measureMeanLuma(const VIDEO_FRAME_INFO_S &frame)
{
    meanLuma.store(sampleMeanLuma(frame));
}

void MPPVirVi2Vo::displayLoop()
{
    stderrLog("[DisplayLoop] Thread started\n");
    while (!m_stopRequest.load()) {
        PoolFrame *frame = m_pool.acquireReady(waitMs);
        if (!frame)
            continue;
        // After a successful send the display owns the frame until the release callback; a failed
        // send returns the frame to the pool directly.
        const int rc = AW_MPI_VO_SendFrame(m_voLayer, m_voChn, &frame->frame, 0);
        if (rc != 0) {
            stderrLog("[VO] SendFrame failed: 0x%x\n", hex(rc));
            m_pool.release(&frame->frame);
        }
    }
    stderrLog("[DisplayLoop] Thread exiting\n");
}

int MPPVirVi2Vo::voCallbackStatic(void *cookie, int, int event, void *data)
{
    // Ignores calls with a null cookie or null data and every other event. The return value is
    // always 0.
    if (!cookie || !data || event != VoEventFrameReleased)
        return 0;
    static_cast<MPPVirVi2Vo *>(cookie)->onVoFrameReleased(static_cast<const VIDEO_FRAME_INFO_S *>(data));
    return 0;
}

void MPPVirVi2Vo::onVoFrameReleased(const VIDEO_FRAME_INFO_S *frame)
{
    // Logs only the first loggedCallbacks (6) releases counted across every instance.
    const int n = ++sCallbackCount;
    if (n <= loggedCallbacks)
        stderrLog("[VO Callback] Release #%d id=%u phy=0x%08x\n", n, frame->frameId, frame->physAddr[0]);
    m_pool.release(frame);
}

int MPPVirVi2Vo::stop()
{
    // Does nothing unless start() succeeded. The return value is always 0.
    if (!m_started)
        return 0;

    stderrLog("[MPP] Stopping preview...\n");
    // The flag and interruptAll() together wake threads blocked in pool waits, so both joins can
    // finish.
    m_stopRequest.store(true);
    m_pool.interruptAll();

    stderrLog("[MPP] Waiting for capture thread...\n");
    if (m_captureThread.joinable())
        m_captureThread.join();
    stderrLog("[MPP] Capture thread joined\n");
    stderrLog("[MPP] Waiting for display thread...\n");
    if (m_displayThread.joinable())
        m_displayThread.join();
    stderrLog("[MPP] Display thread joined\n");
    // Frames the capture side finished after the display thread's last pass were never sent:
    // the display will not give them back, so they go back to Idle here.
    m_pool.recycleReady();

    AW_MPI_VO_StopChn(m_voLayer, m_voChn);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const int rc = AW_MPI_VO_CloseVideoLayer(m_voLayer);
    if (rc == 0)
        m_voLayerOpen = false;
    else
        stderrLog("[VO] CloseVideoLayer failed: 0x%x\n", hex(rc));

    // The callback stays registered during this wait, so frames the display still gives back reach
    // the pool.
    bool allIdle = m_pool.waitAllIdle(idleWaitMs);
    if (!allIdle) {
        stderrLog("[VO] Warning: buffers not idle after %dms\n", idleWaitMs);
        allIdle = m_pool.waitAllIdle(extraIdleWaitMs);
    }

    if (m_callbackRegistered) {
        const VoCallbackInfo none { nullptr, nullptr };
        AW_MPI_VO_RegisterCallback(m_voLayer, m_voChn, &none);
        m_callbackRegistered = false;
    }

    if (m_viChnCreated) {
        AW_MPI_VI_DisableVirChn(m_viDev, m_viChn);
        AW_MPI_VI_DestroyVirChn(m_viDev, m_viChn);
        m_viChnCreated = false;
    }
    if (m_viPipeEnabled) {
        AW_MPI_VI_DisableVipp(m_viDev);
        m_viPipeEnabled = false;
    }

    // The remaining frames are forced back only after the callback is unregistered and the camera
    // channel is gone.
    if (!allIdle) {
        stderrLog("[VO] Force releasing remaining buffers (%d)\n", m_pool.busyCount());
        m_pool.forceReleaseAll();
    }

    m_started = false;
    stderrLog("[MPP] Preview stopped\n");
    return 0;
}

// Runs from deinit() after stop(). Each part checks its own flag, and closing the layer also
// clears the open mark.
void MPPVirVi2Vo::teardownVo()
{
    if (m_voChnCreated) {
        AW_MPI_VO_StopChn(m_voLayer, m_voChn);
        if (m_callbackRegistered) {
            const VoCallbackInfo none { nullptr, nullptr };
            AW_MPI_VO_RegisterCallback(m_voLayer, m_voChn, &none);
            m_callbackRegistered = false;
        }
        AW_MPI_VO_DestroyChn(m_voLayer, m_voChn);
        m_voChnCreated = false;
    }
    if (m_voLayerEnabled) {
        AW_MPI_VO_DisableVideoLayer(m_voLayer);
        m_voLayerEnabled = false;
        m_voLayerOpen = false;
    }
    if (m_voDevEnabled) {
        AW_MPI_VO_Disable(voDevice);
        m_voDevEnabled = false;
    }
    m_voSetUp = false;
}

// The camera channel and pipe are undone only when the pipe exists. The image processor is stopped
// after the pipe is destroyed.
void MPPVirVi2Vo::teardownVi()
{
    if (m_viPipeCreated) {
        if (m_viChnCreated) {
            AW_MPI_VI_DisableVirChn(m_viDev, m_viChn);
            AW_MPI_VI_DestroyVirChn(m_viDev, m_viChn);
            m_viChnCreated = false;
        }
        if (m_viPipeEnabled) {
            AW_MPI_VI_DisableVipp(m_viDev);
            m_viPipeEnabled = false;
        }
        AW_MPI_VI_DestroyVipp(m_viDev);
        m_viPipeCreated = false;
    }
    if (m_ispRunning) {
        const int rc = AW_MPI_ISP_Stop(m_viDev);
        if (rc != 0)
            stderrLog("[ISP] AW_MPI_ISP_Stop failed: 0x%x\n", hex(rc));
        m_ispRunning = false;
    }
}

void MPPVirVi2Vo::deinit()
{
    // stop() joins the threads first, so neither of them can still use the pool or the blitter
    // when these are destroyed. A second deinit() finds every flag clear and does nothing.
    stop();
    if (m_poolInitialised) {
        m_pool.destroy();
        m_poolInitialised = false;
    }
    if (m_blitterOpen) {
        m_blitter.close();
        m_blitterOpen = false;
    }
    teardownVo();
    teardownVi();
    if (m_sysInitHere) {
        // Runs last, and only when init() started the system itself.
        AW_MPI_SYS_Exit();
        m_sysInitHere = false;
    }
    m_initialised = false;
}
