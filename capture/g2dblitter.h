#pragma once

#include "g2d.h"
#include "mediakit.h"

#include <cstdint>
#include <functional>

struct G2dBlitConfig
{
    int cropX = 0;
    int cropY = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    int dstX = 0;
    int dstY = 0;
    int dstWidth = 0;
    int dstHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    int rotation = 0; // degrees
};

// Drives the 2D engine ("/dev/g2d"): crops a rectangle out of a camera frame and scales and
// rotates it into a display frame, both physically addressed. Times every request; too many slow
// or failed requests reopen the device, at most three times and not within 5 s of the last time.
// Used by the preview's capture thread only (open and close happen while that thread is stopped).
class G2dBlitter
{
public:
    // Issues one request on the descriptor; 0 or -1.
    using Request = std::function<int(int fd, G2dBlitRequest *request)>;
    // Milliseconds of a monotonic clock.
    using MonotonicMs = std::function<int64_t()>;

    G2dBlitter();
    ~G2dBlitter();
    G2dBlitter(const G2dBlitter &) = delete;
    G2dBlitter &operator=(const G2dBlitter &) = delete;

    int open(const G2dBlitConfig &config);
    void close();
    bool reopen();
    int blit(const VIDEO_FRAME_INFO_S &source, const VIDEO_FRAME_INFO_S &destination);

    bool isOpen() const { return m_fd >= 0; }
    const G2dBlitConfig &config() const { return m_config; }
    int errorCount() const { return m_errorCount; }
    int slowCount() const { return m_slowCount; }
    int resetCount() const { return m_resetCount; }
    int fastStreak() const { return m_fastStreak; }

    // Test seams: the device request and the clock.
    void setRequest(Request request);
    void setClock(MonotonicMs clock);

    static constexpr int slowThresholdMs = 51;
    static constexpr int slowResetCount = 10;
    static constexpr int errorResetCount = 5;
    static constexpr int resetCooldownMs = 5000;
    static constexpr int maxResets = 3;
    static constexpr int fastStreakForgive = 100;

private:
    bool openDevice();
    // Whether a reset is allowed now; 0 as the last reset time means "never reset".
    bool inCooldown(int64_t now) const;
    void resetDevice();

    int m_fd = -1;
    G2dBlitConfig m_config;
    int m_errorCount = 0;
    int m_slowCount = 0;
    int m_resetCount = 0;
    int m_fastStreak = 0;
    int64_t m_lastResetMs = 0;
    Request m_request;
    MonotonicMs m_clock;
};
