/*
 * Keeps a fixed set of frame buffers in cached MPI memory and hands them between a producer and a
 * consumer by state. acquireIdle moves a frame from Idle to Filling, markReady moves it to Ready,
 * acquireReady moves it to Displaying, and release returns it to Idle. One mutex guards all
 * states, while m_idleAvailable and m_readyAvailable wake the waiters in acquire. interruptAll
 * makes each acquire return null until clearInterrupt, and init must succeed before frames are
 * handed out.
 */
#include "framepool.h"

#include "stderrlog.h"

#include <chrono>
#include <cstring>

using platform::stderrLog;

namespace {

// Three-plane formats get separate U and V planes; others get one interleaved chroma plane.
bool isPlanar(int format)
{
    return format == MppPixelFormatYU12 || format == MppPixelFormatYV12;
}

} // namespace

FramePool::~FramePool()
{
    destroy();
}

// Frees a plane only when both addresses are set and then clears them, so a second call frees
// nothing.
void FramePool::freePlanes(PoolFrame &f)
{
    for (int p = 0; p < 3; ++p) {
        if (f.frame.virAddr[p] && f.frame.physAddr[p])
            AW_MPI_SYS_MmzFree(f.frame.physAddr[p], f.frame.virAddr[p]);
        f.frame.virAddr[p] = nullptr;
        f.frame.physAddr[p] = 0;
    }
}

int FramePool::init(size_t count, int pixelFormat, int width, int height)
{
    // destroy takes the mutex itself, so it runs before the lock here.
    if (isInitialised())
        destroy();

    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = false;
    m_pixelFormat = pixelFormat;
    m_width = width;
    m_height = height;
    m_frames.clear();

    // Strides and plane sizes use dimensions rounded up to 16. Example: 1920×1080 gives 1920×1088,
    // a 2088960-byte Y plane, and chroma planes of 522240 bytes each (planar) or one of 1044480
    // (interleaved).
    const uint32_t alignedWidth = (uint32_t(width) + 15) & ~15u;
    const uint32_t alignedHeight = (uint32_t(height) + 15) & ~15u;
    const size_t ySize = size_t(alignedWidth) * alignedHeight;
    const bool planar = isPlanar(pixelFormat);
    const size_t uvSize = planar ? ySize / 4 : ySize / 2;

    m_frames.resize(count);
    for (size_t i = 0; i < count; ++i) {
        PoolFrame &f = m_frames[i];
        VIDEO_FRAME_INFO_S &v = f.frame;
        v.width = uint32_t(width);
        v.height = uint32_t(height);
        v.field = 4;
        v.pixelFormat = pixelFormat;
        v.stride[0] = alignedWidth;
        v.stride[1] = planar ? alignedWidth / 2 : alignedWidth;
        v.stride[2] = planar ? alignedWidth / 2 : 0;
        v.offsetTop = 0;
        // The crop offsets cover the visible size, not the aligned one.
        v.offsetBottom = int16_t(height);
        v.offsetLeft = 0;
        v.offsetRight = int16_t(width);
        // frameId is the pool index; findFrame matches it together with the Y physical address.
        v.frameId = uint32_t(i);
        f.ySize = ySize;
        f.uvSize = uvSize;
        f.vSize = planar ? uvSize : 0;

        bool ok = AW_MPI_SYS_MmzAlloc_Cached(&v.physAddr[0], &v.virAddr[0], uint32_t(ySize)) == 0;
        if (ok) {
            stderrLog("[FramePool] frame[%zu] Y phy=0x%08x size=%zu\n", i, v.physAddr[0], ySize);
            ok = AW_MPI_SYS_MmzAlloc_Cached(&v.physAddr[1], &v.virAddr[1], uint32_t(uvSize)) == 0;
        }
        if (ok) {
            stderrLog("[FramePool] frame[%zu] UV phy=0x%08x size=%zu\n", i, v.physAddr[1], uvSize);
            if (planar)
                ok = AW_MPI_SYS_MmzAlloc_Cached(&v.physAddr[2], &v.virAddr[2], uint32_t(uvSize)) == 0;
        }
        // On failure, frees every frame allocated so far including the partial one, empties the
        // pool, and returns -1 with m_initialised false.
        if (!ok) {
            for (size_t j = 0; j <= i; ++j)
                freePlanes(m_frames[j]);
            m_frames.clear();
            return -1;
        }
        f.state = PoolFrameState::Idle;
    }
    m_initialised = true;
    return 0;
}

void FramePool::destroy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (PoolFrame &f : m_frames) {
        freePlanes(f);
        f.state = PoolFrameState::Idle;
    }
    m_frames.clear();
    m_initialised = false;
}

// Waits until timeoutMs from now for a frame in state from, then moves the first one found to
// state to and returns it. Returns null at once when already interrupted, on interrupt, or on
// timeout with no frame free. Example: timeoutMs 0 only takes a frame that is free right now.
PoolFrame *FramePool::acquire(int timeoutMs, PoolFrameState from, PoolFrameState to,
                              std::condition_variable &cv)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_interrupted)
        return nullptr;
    auto available = [&] {
        for (const PoolFrame &f : m_frames)
            if (f.state == from)
                return true;
        return false;
    };
    while (!available()) {
        cv.wait_until(lock, deadline);
        // At the deadline, falls through to one last scan, which picks up a frame freed just
        // before it.
        if (std::chrono::steady_clock::now() >= deadline) {
            if (m_interrupted)
                return nullptr;
            break;
        }
        if (m_interrupted)
            return nullptr;
    }
    if (m_interrupted)
        return nullptr;
    for (PoolFrame &f : m_frames) {
        if (f.state == from) {
            f.state = to;
            return &f;
        }
    }
    return nullptr;
}

PoolFrame *FramePool::acquireIdle(int timeoutMs)
{
    return acquire(timeoutMs, PoolFrameState::Idle, PoolFrameState::Filling, m_idleAvailable);
}

PoolFrame *FramePool::acquireReady(int timeoutMs)
{
    return acquire(timeoutMs, PoolFrameState::Ready, PoolFrameState::Displaying, m_readyAvailable);
}

// The caller holds m_mutex. Matches by address first; a copy of the frame info is matched by
// frameId and Y physical address.
PoolFrame *FramePool::findFrame(const VIDEO_FRAME_INFO_S *frame)
{
    if (!frame)
        return nullptr;
    for (PoolFrame &f : m_frames)
        if (&f.frame == frame)
            return &f;
    for (PoolFrame &f : m_frames)
        if (f.frame.frameId == frame->frameId && f.frame.physAddr[0] == frame->physAddr[0])
            return &f;
    return nullptr;
}

void FramePool::markReady(const VIDEO_FRAME_INFO_S *frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PoolFrame *f = findFrame(frame);
        if (!f)
            return;
        f->state = PoolFrameState::Ready;
    }
    // Notified after unlocking; waking one waiter suffices since one frame became ready.
    m_readyAvailable.notify_one();
}

void FramePool::release(const VIDEO_FRAME_INFO_S *frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PoolFrame *f = findFrame(frame);
        if (!f) {
            stderrLog("[FramePool] Release miss for id=%u phy=0x%08x\n", frame ? frame->frameId : 0u,
                      frame ? frame->physAddr[0] : 0u);
            return;
        }
        f->state = PoolFrameState::Idle;
    }
    m_idleAvailable.notify_one();
}

// Writes cached CPU data back for each allocated plane, so readers of the physical memory see it.
void FramePool::flushFrame(const PoolFrame *frame)
{
    if (!frame)
        return;
    const size_t sizes[3] = { frame->ySize, frame->uvSize, frame->vSize };
    for (int p = 0; p < 3; ++p)
        if (frame->frame.virAddr[p] && frame->frame.physAddr[p] && sizes[p])
            AW_MPI_SYS_MmzFlushCache(frame->frame.physAddr[p], frame->frame.virAddr[p], uint32_t(sizes[p]));
}

void FramePool::fillBlack(PoolFrame *frame)
{
    if (!frame)
        return;
    if (frame->frame.virAddr[0])
        std::memset(frame->frame.virAddr[0], 0, frame->ySize);
    // Y at 0 with chroma at 128 is black in YUV.
    if (frame->frame.virAddr[1])
        std::memset(frame->frame.virAddr[1], 128, frame->uvSize);
    if (frame->frame.virAddr[2] && frame->vSize)
        std::memset(frame->frame.virAddr[2], 128, frame->vSize);
    flushFrame(frame);
}

// Sets a sticky flag and wakes all waiters, so blocked acquire calls return null. clearInterrupt
// ends it, and init also clears it.
void FramePool::interruptAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
    }
    m_idleAvailable.notify_all();
    m_readyAvailable.notify_all();
    stderrLog("[FramePool] Interrupted all waiting threads\n");
}

void FramePool::clearInterrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = false;
}

// Waits up to timeoutMs for every frame to be Idle and returns whether they are at the end. Woken
// by release, forceReleaseAll and recycleReady.
bool FramePool::waitAllIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto allIdle = [&] {
        for (const PoolFrame &f : m_frames)
            if (f.state != PoolFrameState::Idle)
                return false;
        return true;
    };
    while (!allIdle()) {
        m_idleAvailable.wait_until(lock, deadline);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return allIdle();
}

int FramePool::busyCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const PoolFrame &f : m_frames)
        if (f.state != PoolFrameState::Idle)
            ++n;
    return n;
}

// Returns every frame to Idle whatever holds it, logging each one; a later release of such a frame
// just sets Idle again.
void FramePool::forceReleaseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (PoolFrame &f : m_frames) {
            if (f.state != PoolFrameState::Idle) {
                stderrLog("[FramePool] Force releasing frame id=%u from state %d\n", f.frame.frameId,
                          static_cast<int>(f.state));
                f.state = PoolFrameState::Idle;
            }
        }
    }
    m_idleAvailable.notify_all();
}

// Drops Ready frames that no consumer took, returning them to Idle.
void FramePool::recycleReady()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (PoolFrame &f : m_frames)
            if (f.state == PoolFrameState::Ready)
                f.state = PoolFrameState::Idle;
    }
    m_idleAvailable.notify_all();
}

size_t FramePool::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

bool FramePool::isInitialised()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

PoolFrameState FramePool::stateOf(size_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An index out of range reads as Idle.
    return index < m_frames.size() ? m_frames[index].state : PoolFrameState::Idle;
}

// The pointer stays valid until the next init or destroy clears the vector.
const PoolFrame *FramePool::frameAt(size_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < m_frames.size() ? &m_frames[index] : nullptr;
}
