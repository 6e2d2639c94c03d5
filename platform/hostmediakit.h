#pragma once

// The host media kit's control surface, for tests, benchmarks and the PC's display of the video
// layer. The kit itself implements mediakit.h: a camera that shows a synthetic infrared face
// with two bright pupils at 60 frames per second, memory blocks with physical addresses, the ISP
// block in memory, a display layer with a render thread that returns every shown frame through
// the release callback, and an encoder fed by an exchangeable H.264 packet source. As on the
// device, no encoder channel can be made before CedarPluginVENCInit_h264() has registered the
// encoder, once per process (reset() keeps the registration). The camera's own buffers live while
// a camera pipe exists and go with the last one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostkit {

// Forgets every channel, block, failure and counter (for the start of a test). Channels still
// open are dropped; the render thread is stopped.
void reset();

// Paced (the default): the camera delivers one frame every 16,667 us and the display shows one
// frame per period. Unpaced: the camera has a new frame whenever asked and the display shows at
// once; for tests.
void setPaced(bool paced);
bool isPaced();

constexpr int cameraFps = 60;

// Control calls in order, by function name (e.g. "AW_MPI_VO_Enable"). The per-frame calls
// (GetFrame, ReleaseFrame, SendFrame, MmzFlushCache, GetStream, ReleaseStream) are counted
// instead of logged.
std::vector<std::string> callLog();
void clearCallLog();

// The next calls of function `name` fail with `code`: `skip` calls still succeed first, then
// `times` calls fail (times < 0: every further call).
void injectFailure(const std::string &name, int code, int skip = 0, int times = 1);
void clearFailures();
// How often a function was called since the last reset (per-frame calls included).
int callCount(const std::string &name);

// Open camera pipes and virtual channels, display channels, encoder and muxer channels.
int openChannelCount();
// Camera frames handed out and not released, plus frames sent to the display and not released.
int heldFrameCount();
int heldCameraFrames();
int heldDisplayFrames();
int allocatedBlockCount();

// Camera frames delivered by AW_MPI_VI_GetFrame, and frames the display put on screen, since reset.
int64_t cameraFramesDelivered();
int64_t framesShown();

// The display keeps every frame it was sent (no release events at all) until the channel is
// destroyed: a display that hangs on to its buffers.
void setDisplayHoldsFrames(bool hold);

// Replaces the camera picture: luma(x, y) for every pixel of the 1920x1080 frame (chroma
// neutral). An empty function restores the synthetic face.
void setCameraLuma(std::function<uint8_t(int x, int y)> luma);

// CPU time the stand-ins spent since reset, in seconds, by part: the camera (the VI calls), the
// 2D engine, the display (the VO calls and the render thread, without the release callbacks it
// makes into the program) and the rest (memory, ISP, encoder, muxer). A benchmark subtracts it
// from the process's CPU time to see the program's own work.
enum class StandInPart { Camera, Blitter, Display, Other };
struct StandInCpu
{
    double camera = 0;
    double blitter = 0;
    double display = 0;
    double other = 0;
    double total() const { return camera + blitter + display + other; }
};
StandInCpu standInCpu();

// Adds the calling thread's CPU time between construction and destruction to a part; a scope
// inside another one on the same thread adds nothing of its own.
class StandInCpuScope
{
public:
    explicit StandInCpuScope(StandInPart part);
    ~StandInCpuScope();
    StandInCpuScope(const StandInCpuScope &) = delete;
    StandInCpuScope &operator=(const StandInCpuScope &) = delete;

private:
    StandInPart m_part;
    int64_t m_startNs = -1;
};

// The CPU address of a physical address inside an allocated block with at least `size` bytes
// from there; null otherwise.
uint8_t *resolvePhysical(uint32_t physAddr, uint32_t size);

// The ISP's exposure/gain block as the kit holds it, and whether isp_update applied it.
struct IspState
{
    int32_t testMode = 0;
    int32_t gain = 256;
    int32_t exposure = 13000;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int updates = 0;
    bool running = false;
    int config = 0;
};
IspState ispState();

// The picture on the video layer now: the last frame shown (luma plane only), the layer's
// rectangle and whether the layer is open. generation counts shown frames.
struct DisplaySnapshot
{
    bool layerOpen = false;
    int x = 0, y = 0, width = 0, height = 0; // layer rectangle, panel coordinates
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> luma; // frameWidth * frameHeight, empty when nothing is shown
    uint64_t generation = 0;
};
// Copies the luma only when generation differs from `knownGeneration`.
DisplaySnapshot displaySnapshot(uint64_t knownGeneration = ~uint64_t(0));
uint64_t displayGeneration();

// The encoder's source of H.264 packets: called once per camera frame that reaches a receiving
// encoder channel, with the frame's number since the channel started receiving; returns the NAL
// units (without start codes) of that picture, in order. The default source gives a fixed
// parameter set and one fixed slice per frame.
struct H264Nal
{
    int type;
    std::vector<uint8_t> bytes;
};
using H264PacketSource = std::function<std::vector<H264Nal>(uint64_t frameNumber)>;
void setH264PacketSource(H264PacketSource source);
// The parameter sets (SPS, PPS) that AW_MPI_VENC_GetH264SpsPpsInfo reports, Annex B form.
void setH264ParameterSets(std::vector<uint8_t> annexB);

} // namespace hostkit
