#pragma once

#include "framepool.h"
#include "g2dblitter.h"
#include "mediakit.h"

#include <atomic>
#include <string>
#include <thread>

// The live infrared preview: camera input (VI) with the image processor in its infrared tuning,
// a capture thread that has the blitter crop, scale and rotate every camera frame into a frame of
// the pool, and a display thread that queues those frames to a display layer (VO), which hands
// each back through the release callback. Every tenth camera frame gives the mean brightness.
//
// Set-up records each completed step in a flag; tear-down undoes exactly the flagged steps in
// reverse order, so a failed set-up and a repeated tear-down are both safe. The GUI thread calls
// the public operations.
class MPPVirVi2Vo
{
public:
    MPPVirVi2Vo();
    ~MPPVirVi2Vo();
    MPPVirVi2Vo(const MPPVirVi2Vo &) = delete;
    MPPVirVi2Vo &operator=(const MPPVirVi2Vo &) = delete;

    int init();
    int start();
    int stop();
    void deinit();

    bool isInitialised() const { return m_initialised; }
    bool isStarted() const { return m_started; }

    // The latest mean brightness of the camera image (0..255), -1 before the first measurement.
    std::atomic<int> meanLuma { -1 };

    // Mean of the Y bytes at every 16th column of every 16th row; -1 without a Y plane or size.
    static int sampleMeanLuma(const VIDEO_FRAME_INFO_S &frame);
    // -1 when the file is missing or holds no integer.
    static int readSysfsInt(const std::string &path);

    static int voCallbackStatic(void *cookie, int channel, int event, void *data);
    static std::atomic<int> sCallbackCount;

    // Layout in use (from the panel orientation).
    int rotation() const { return m_rotation; }
    int displayX() const { return m_dispX; }
    int displayY() const { return m_dispY; }
    int displayWidth() const { return m_dispWidth; }
    int displayHeight() const { return m_dispHeight; }
    int displayFrameWidth() const { return m_frameWidth; }
    int displayFrameHeight() const { return m_frameHeight; }
    int cropWidth() const { return m_cropWidth; }
    int cropHeight() const { return m_cropHeight; }
    const G2dBlitConfig &blitConfig() const { return m_blitConfig; }
    FramePool &framePool() { return m_pool; }
    G2dBlitter &blitter() { return m_blitter; }

private:
    void detectPanelLayout();
    int setupVi();
    int startIsp();
    int setupVo();
    void teardownVo();
    void teardownVi();
    // Undoes the steps of a start() that failed part-way.
    void undoStart();
    void primeBlackFrames(int count);
    void captureLoop();
    void displayLoop();
    void measureMeanLuma(const VIDEO_FRAME_INFO_S &frame);
    void onVoFrameReleased(const VIDEO_FRAME_INFO_S *frame);

    int m_viDev = 0;
    int m_viChn = 0;
    int m_captureWidth = 1920;
    int m_captureHeight = 1080;
    int m_pixelFormat = MppPixelFormatNV21;
    int m_voLayer = 0;
    int m_voChn = 0;
    int m_dispX = 140;
    int m_dispY = 192;
    int m_dispWidth = 880;
    int m_dispHeight = 336;
    int m_dispBufNum = 2;
    int m_cropWidth = 1728;
    int m_cropHeight = 656;
    int m_rotation = 0;
    int m_frameWidth = 1728;
    int m_frameHeight = 656;
    int m_poolSize = 6;

    bool m_initialised = false;
    bool m_started = false;
    bool m_ispRunning = false;
    bool m_viPipeCreated = false;
    bool m_voSetUp = false;
    bool m_sysInitHere = false;
    bool m_voDevEnabled = false;
    bool m_voChnCreated = false;
    bool m_viChnCreated = false;
    bool m_poolInitialised = false;
    bool m_blitterOpen = false;
    bool m_callbackRegistered = false;
    bool m_viPipeEnabled = false;
    bool m_voLayerOpen = false;
    // The layer stays enabled while closed between previews; its tear-down needs its own mark.
    bool m_voLayerEnabled = false;

    FramePool m_pool;
    G2dBlitter m_blitter;
    G2dBlitConfig m_blitConfig;
    ViAttr m_viAttr {};
    std::thread m_captureThread;
    std::thread m_displayThread;
    std::atomic<bool> m_stopRequest { false };
    int m_lumaCounter = 0;
};
