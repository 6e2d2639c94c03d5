#pragma once

#include "mediakit.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

enum class PoolFrameState { Idle = 0, Filling = 1, Ready = 2, Displaying = 3 };

// One display frame of the pool: the kit's frame record (handed to the blitter and the display)
// and its planes.
struct PoolFrame
{
    VIDEO_FRAME_INFO_S frame {};
    size_t ySize = 0;
    size_t uvSize = 0;
    size_t vSize = 0; // 0 for semi-planar formats
    PoolFrameState state = PoolFrameState::Idle;
};

// The fixed set of display frames between the preview's capture thread (claims Idle, fills,
// marks Ready), its display thread (claims Ready, queues to the display) and the display's
// release callback (back to Idle). One mutex guards every state.
class FramePool
{
public:
    FramePool() = default;
    ~FramePool();
    FramePool(const FramePool &) = delete;
    FramePool &operator=(const FramePool &) = delete;

    // 0, or -1 when a plane could not be allocated (nothing stays allocated then).
    int init(size_t count, int pixelFormat, int width, int height);
    void destroy();

    // A frame now in Filling (or Displaying), or null after timeoutMs or an interrupt.
    PoolFrame *acquireIdle(int timeoutMs);
    PoolFrame *acquireReady(int timeoutMs);
    // The frame may be the pool's own record or a copy with the same id and Y address.
    void markReady(const VIDEO_FRAME_INFO_S *frame);
    void release(const VIDEO_FRAME_INFO_S *frame);

    void flushFrame(const PoolFrame *frame);
    void fillBlack(PoolFrame *frame);

    void interruptAll();
    void clearInterrupt();
    bool waitAllIdle(int timeoutMs);
    int busyCount();
    void forceReleaseAll();
    void recycleReady();

    size_t size();
    bool isInitialised();
    PoolFrameState stateOf(size_t index);
    // The record of frame index (for tests and the benchmark).
    const PoolFrame *frameAt(size_t index);

private:
    PoolFrame *acquire(int timeoutMs, PoolFrameState from, PoolFrameState to, std::condition_variable &cv);
    PoolFrame *findFrame(const VIDEO_FRAME_INFO_S *frame);
    void freePlanes(PoolFrame &f);

    std::vector<PoolFrame> m_frames;
    int m_pixelFormat = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_initialised = false;
    bool m_interrupted = false;
    std::mutex m_mutex;
    std::condition_variable m_idleAvailable;
    std::condition_variable m_readyAvailable;
};
