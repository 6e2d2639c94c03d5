/*
 * Builds one bit-blit request per call from the stored crop and destination settings and the two
 * frames' physical plane addresses, sends it through the replaceable request function, and times
 * it with the replaceable clock. The outcome feeds four counters: consecutive errors, a slow count
 * that decays on fast calls, resets done, and a fast streak that slowly forgives resets. Open
 * stores the settings; blit reopens lazily when the descriptor is closed. Reopening clears the
 * error, slow and streak counters but keeps the reset count and last reset time, so the cap and
 * the cooldown survive resets.
 */
#include "g2dblitter.h"

#include "devicepath.h"
#include "stderrlog.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using platform::stderrLog;

namespace {

const char g2dDevice[] = "/dev/g2d";
// Shared by every blitter in the process; the first four blits (numbered 0 to 3) are logged in
// detail, then never again.
std::atomic<int> callLogCounter { 0 };

// Any other angle, such as 0, -90 or 360, gives 0, meaning no rotation flag.
uint32_t rotationFlags(int degrees)
{
    switch (degrees) {
    case 90:
        return G2dRotate90;
    case 180:
        return G2dRotate180;
    case 270:
        return G2dRotate270;
    default:
        return 0;
    }
}

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

G2dBlitter::G2dBlitter()
    : m_request(platform::g2dBitBlit)
    , m_clock(steadyMs)
{
}

G2dBlitter::~G2dBlitter()
{
    close();
}

void G2dBlitter::setRequest(Request request)
{
    // A null function restores the real device request; the same holds for the clock below.
    m_request = request ? std::move(request) : Request(platform::g2dBitBlit);
}

void G2dBlitter::setClock(MonotonicMs clock)
{
    m_clock = clock ? std::move(clock) : MonotonicMs(steadyMs);
}

bool G2dBlitter::openDevice()
{
    const std::string path = platform::devicePath(std::string(g2dDevice));
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return m_fd >= 0;
}

int G2dBlitter::open(const G2dBlitConfig &config)
{
    // The old descriptor is closed first. On failure the previous settings stay stored, but the
    // device is left closed.
    close();
    if (!openDevice()) {
        stderrLog("[G2D] ERROR: open /dev/g2d failed\n");
        return -1;
    }
    m_config = config;
    return 0;
}

void G2dBlitter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool G2dBlitter::reopen()
{
    close();
    if (!openDevice()) {
        stderrLog("[G2D] ERROR: failed to reopen /dev/g2d\n");
        return false;
    }
    stderrLog("[G2D] Device reopened successfully\n");
    m_errorCount = 0;
    m_slowCount = 0;
    m_fastStreak = 0;
    return true;
}

bool G2dBlitter::inCooldown(int64_t now) const
{
    // With the last reset at 10000 ms, now = 14999 is in cooldown (4999 < 5000) and now = 15000 is
    // not.
    return m_lastResetMs != 0 && now - m_lastResetMs < resetCooldownMs;
}

void G2dBlitter::resetDevice()
{
    // The time is taken before reopening, so the cooldown and the count apply even when the reopen
    // fails; the next blit then retries the reopen.
    m_lastResetMs = m_clock();
    ++m_resetCount;
    close();
    reopen();
}

int G2dBlitter::blit(const VIDEO_FRAME_INFO_S &source, const VIDEO_FRAME_INFO_S &destination)
{
    if (m_fd < 0 && !reopen())
        return -1;

    int srcFormat = 0;
    int dstFormat = 0;
    if (convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(source.pixelFormat, &srcFormat) != 0) {
        stderrLog("[G2D] ERROR: unsupported src pixel format %d\n", source.pixelFormat);
        return -1;
    }
    if (convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(destination.pixelFormat, &dstFormat) != 0) {
        stderrLog("[G2D] ERROR: unsupported dst pixel format %d\n", destination.pixelFormat);
        return -1;
    }

    G2dBlitRequest request;
    // Zeroing leaves every field that is not set below at 0.
    std::memset(&request, 0, sizeof request);
    request.flags = rotationFlags(m_config.rotation);
    G2dImage &src = request.source;
    src.format = uint32_t(srcFormat);
    for (int p = 0; p < 3; ++p)
        src.addr[p] = source.physAddr[p];
    src.width = source.width;
    src.height = source.height;
    src.clipX = uint32_t(m_config.cropX);
    src.clipY = uint32_t(m_config.cropY);
    // A crop size of 0 or less means the whole frame: with cropWidth 0 and a 1920-wide source,
    // clipWidth is 1920.
    src.clipWidth = uint32_t(m_config.cropWidth > 0 ? m_config.cropWidth : int(source.width));
    src.clipHeight = uint32_t(m_config.cropHeight > 0 ? m_config.cropHeight : int(source.height));
    src.usePhysAddr = 1;
    G2dImage &dst = request.destination;
    dst.format = uint32_t(dstFormat);
    for (int p = 0; p < 3; ++p)
        dst.addr[p] = destination.physAddr[p];
    dst.width = destination.width;
    dst.height = destination.height;
    dst.clipX = uint32_t(m_config.dstX);
    dst.clipY = uint32_t(m_config.dstY);
    dst.clipWidth = uint32_t(m_config.dstWidth > 0 ? m_config.dstWidth : int(destination.width));
    dst.clipHeight = uint32_t(m_config.dstHeight > 0 ? m_config.dstHeight : int(destination.height));
    dst.usePhysAddr = 1;

    int call = callLogCounter.load();
    // On failure, compare_exchange_weak reloads call, so each thread claims a distinct number;
    // once the counter reaches 4, the loop stops without changing it.
    while (call < 4 && !callLogCounter.compare_exchange_weak(call, call + 1)) { }
    if (call < 4) {
        stderrLog("[G2D] Call #%d: src[0x%08x,0x%08x] %dx%d crop(%d,%d %dx%d) -> dst[0x%08x,0x%08x] %dx%d "
                  "rot=%d\n",
                  call, source.physAddr[0], source.physAddr[1], int(source.width), int(source.height),
                  int(src.clipX), int(src.clipY), int(src.clipWidth), int(src.clipHeight),
                  destination.physAddr[0], destination.physAddr[1], int(destination.width),
                  int(destination.height), m_config.rotation);
    }

    const int64_t start = m_clock();
    const int rc = m_request(m_fd, &request);
    const int64_t elapsed = m_clock() - start;

    // 51 ms or more counts as slow, so 50 ms does not. A slow call still succeeded and always
    // returns 0.
    if (rc == 0 && elapsed >= slowThresholdMs) {
        ++m_slowCount;
        // Logs the first five slow calls and then every hundredth.
        if (m_slowCount < 6 || m_slowCount % 100 == 0)
            stderrLog("[G2D] WARNING: ioctl took %ldms (slow count: %d)\n", long(elapsed), m_slowCount);
        if (m_slowCount < slowResetCount)
            return 0;
        if (inCooldown(m_clock())) {
            stderrLog("[G2D] Reset cooldown active, skipping slow reset\n");
        } else if (m_resetCount < maxResets) {
            stderrLog("[G2D] Too many slow operations, resetting device (reset #%d)...\n", m_resetCount + 1);
            resetDevice();
        } else {
            stderrLog("[G2D] Max resets (%d) reached, ignoring slow operations\n", maxResets);
        }
        // Cleared on every branch, so ten more slow calls are needed before the next attempt.
        m_slowCount = 0;
        return 0;
    }
    // Each fast call removes one slow mark. The streak grows only while resets are outstanding and
    // no slow marks remain; every 100 such calls forgive one reset, so 3 resets need 300 fast
    // calls to fall back to 0.
    if (rc == 0) {
        m_errorCount = 0;
        if (m_slowCount > 0)
            --m_slowCount;
        if (m_resetCount > 0 && m_slowCount == 0) {
            if (++m_fastStreak >= fastStreakForgive) {
                m_fastStreak = 0;
                --m_resetCount;
            }
        } else {
            m_fastStreak = 0;
        }
        return 0;
    }

    // During cooldown or at the cap the error count keeps growing, so each later failure checks
    // again; a successful reopen clears it.
    ++m_errorCount;
    stderrLog("[G2D] ERROR: ioctl G2D_CMD_BITBLT_H failed (error count: %d)\n", m_errorCount);
    if (m_errorCount >= errorResetCount) {
        if (inCooldown(m_clock())) {
            stderrLog("[G2D] Reset cooldown active, skipping reset\n");
        } else if (m_resetCount >= maxResets) {
            stderrLog("[G2D] Max resets (%d) reached, giving up\n", maxResets);
        } else {
            stderrLog("[G2D] Too many errors, resetting device (reset #%d)...\n", m_resetCount + 1);
            resetDevice();
        }
    }
    return -1;
}
