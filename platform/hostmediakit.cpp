// The media kit of a host build: mediakit.h on plain memory and threads.
#include "hostmediakit.h"
#include "mediakit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto framePeriod = std::chrono::microseconds(16667);
constexpr int cameraWidth = 1920;
constexpr int cameraHeight = 1080;
constexpr int cameraBufferCount = 3;
constexpr int maxHeldPerChannel = 5;

int err(unsigned module, unsigned number)
{
    return mppErrorCode(module, number);
}

struct Block
{
    uint8_t *mem = nullptr;
    uint32_t size = 0;
};

struct Failure
{
    int code = 0;
    int skip = 0;
    int times = 0;
};

struct ViPipe
{
    bool created = false;
    bool attrSet = false;
    bool enabled = false;
    ViAttr attr {};
    Clock::time_point enabledAt;
    uint64_t fastSequence = 0;
};

struct ViChannel
{
    bool enabled = false;
    bool boundToEncoder = false;
    int64_t lastSequence = -1;
    std::multiset<uint32_t> held; // frame ids handed out and not released
};

struct CameraBuffer
{
    uint32_t phys[2] = { 0, 0 };
    uint8_t *mem[2] = { nullptr, nullptr };
};

struct EncoderChannel
{
    VENC_CHN_ATTR_S attr {};
    VencRcParam rc {};
    VencFrameRate rate { 60, 60 };
    bool receiving = false;
    int viDevice = -1;
    int viChannel = -1;
    int muxChannel = -1;
    uint64_t frameNumber = 0;
    std::deque<std::pair<hostkit::H264Nal, uint64_t>> pending; // NAL and pts
    std::vector<uint8_t> outstanding;
    bool hasOutstanding = false;
};

struct MuxChannel
{
    MUX_CHN_ATTR_S attr {};
    int fd = -1;
    int vencChannel = -1;
    bool started = false;
    bool stopRequest = false;
    std::thread writer;
    std::vector<uint8_t> parameterSets;
};

struct VideoOut
{
    bool deviceEnabled = false;
    bool layerEnabled = false;
    bool layerOpen = false;
    VoLayerAttr attr {};
    bool channelCreated = false;
    bool channelStarted = false;
    int dispBufNum = 2;
    VoCallbackInfo callback { nullptr, nullptr };
    std::deque<VIDEO_FRAME_INFO_S> queue;
    bool hasShown = false;
    VIDEO_FRAME_INFO_S shown {};
    std::vector<VIDEO_FRAME_INFO_S> hoarded;
    std::thread render;
    bool renderStop = false;
};

struct Kit
{
    std::mutex mutex;
    std::condition_variable cameraCv;
    std::condition_variable renderCv;
    std::mutex callbackMutex;

    bool paced = true;
    bool sysConfigured = false;
    bool sysInitialised = false;
    bool encoderRegistered = false;
    bool holdDisplayFrames = false;

    std::vector<std::string> log;
    std::map<std::string, int> counts;
    std::map<std::string, Failure> failures;

    uint32_t nextPhys = 0x40000000u;
    std::map<uint32_t, Block> blocks; // allocated by callers
    std::map<uint32_t, Block> cameraBlocks; // the camera's own buffers (never reused while alive)
    std::vector<CameraBuffer> cameraBuffers;
    std::function<uint8_t(int, int)> cameraLuma;
    std::vector<uint8_t> cameraPicture; // cameraLuma (or the face) rendered, for the next buffers

    std::map<int, ViPipe> pipes;
    std::map<std::pair<int, int>, ViChannel> viChannels;
    int64_t camerasDelivered = 0;

    hostkit::IspState isp;
    IspExposureGainBlock ispPending {};

    VideoOut vo;
    int64_t shownCount = 0;
    uint64_t generation = 0;

    std::map<int, EncoderChannel> encoders;
    std::map<int, MuxChannel> muxers;
    hostkit::H264PacketSource packetSource;
    std::vector<uint8_t> parameterSets;
};

Kit &kit()
{
    static Kit instance;
    return instance;
}

// ---- CPU time of the stand-ins ---------------------------------------------------------------------

std::atomic<int64_t> standInNs[4] {};
thread_local int standInDepth = 0;

int64_t threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

hostkit::StandInPart partOf(const char *function)
{
    if (std::strncmp(function, "AW_MPI_VI_", 10) == 0)
        return hostkit::StandInPart::Camera;
    if (std::strncmp(function, "AW_MPI_VO_", 10) == 0)
        return hostkit::StandInPart::Display;
    return hostkit::StandInPart::Other;
}

bool isPerFrameCall(const std::string &name)
{
    static const std::set<std::string> perFrame {
        "AW_MPI_VI_GetFrame",       "AW_MPI_VI_ReleaseFrame", "AW_MPI_VO_SendFrame",
        "AW_MPI_SYS_MmzFlushCache", "AW_MPI_VENC_GetStream",  "AW_MPI_VENC_ReleaseStream",
    };
    return perFrame.count(name) > 0;
}

// Logs and counts a call and returns the injected failure code for it, or 0. Kit mutex held.
int enter(Kit &k, const char *name)
{
    const std::string n(name);
    ++k.counts[n];
    if (!isPerFrameCall(n))
        k.log.push_back(n);
    auto it = k.failures.find(n);
    if (it == k.failures.end())
        return 0;
    Failure &f = it->second;
    if (f.skip > 0) {
        --f.skip;
        return 0;
    }
    if (f.times == 0)
        return 0;
    if (f.times > 0)
        --f.times;
    return f.code;
}

uint32_t allocPhys(Kit &k, uint32_t size)
{
    const uint32_t phys = k.nextPhys;
    k.nextPhys += (size + 4095u) & ~4095u;
    k.nextPhys += 4096u; // a gap, so that a plane overrun never lands in the next block
    return phys;
}

uint8_t *allocMem(uint32_t size)
{
    void *p = nullptr;
    if (posix_memalign(&p, 64, std::max<uint32_t>(size, 1)) != 0)
        return nullptr;
    std::memset(p, 0, size);
    return static_cast<uint8_t *>(p);
}

// ---- The synthetic infrared face ----------------------------------------------------------------

double ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy;
}

uint8_t faceLuma(int x, int y)
{
    // Background: a dark room.
    double v = 18;
    const double face = ellipse(x, y, 960, 560, 600, 560);
    if (face < 1.0) {
        // Skin lit by the IR ring: brightest in the middle, falling off to the edge.
        v = 70 + 50 * (1.0 - face);
        // Eyebrows.
        for (double ex : { 720.0, 1200.0 })
            if (ellipse(x, y, ex, 405, 130, 22) < 1.0)
                v = 45;
        // Nose ridge and mouth.
        if (std::abs(x - 960) < 40 && y > 470 && y < 700)
            v += 12;
        if (ellipse(x, y, 960, 840, 150, 28) < 1.0)
            v = 55;
        for (double ex : { 720.0, 1200.0 }) {
            const double eye = ellipse(x, y, ex, 500, 120, 58);
            if (eye < 1.0)
                v = 62; // sclera under IR
            const double iris = ellipse(x, y, ex, 500, 50, 50);
            if (iris < 1.0)
                v = 38;
            // The pupil glows with the light reflected from the retina.
            const double pupil = ellipse(x, y, ex, 500, 24, 24);
            if (pupil < 1.0)
                v = 215 + 25 * (1.0 - pupil);
            // Corneal glint of the LED ring.
            if (ellipse(x, y, ex + 12, 488, 5, 5) < 1.0)
                v = 255;
        }
    }
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

void renderCameraBuffers(Kit &k)
{
    // Earlier buffers stay allocated (a held frame may still point at them) until the camera
    // closes.
    k.cameraBuffers.clear();
    const uint32_t ySize = cameraWidth * ((cameraHeight + 15) & ~15);
    const uint32_t uvSize = ySize / 2;
    std::vector<uint8_t> &luma = k.cameraPicture;
    if (luma.empty()) {
        luma.resize(size_t(cameraWidth) * cameraHeight);
        for (int y = 0; y < cameraHeight; ++y)
            for (int x = 0; x < cameraWidth; ++x)
                luma[size_t(y) * cameraWidth + x] = k.cameraLuma ? k.cameraLuma(x, y) : faceLuma(x, y);
    }
    for (int i = 0; i < cameraBufferCount; ++i) {
        CameraBuffer b;
        const uint32_t sizes[2] = { ySize, uvSize };
        for (int p = 0; p < 2; ++p) {
            b.phys[p] = allocPhys(k, sizes[p]);
            b.mem[p] = allocMem(sizes[p]);
            k.cameraBlocks[b.phys[p]] = Block { b.mem[p], sizes[p] };
        }
        std::memcpy(b.mem[0], luma.data(), luma.size());
        std::memset(b.mem[1], 128, uvSize);
        k.cameraBuffers.push_back(b);
    }
}

// The camera's buffers belong to its open pipes: they go with the last one, when no frame of
// them can be held any more. The next pipe's first frame makes them again.
void releaseCameraBuffers(Kit &k)
{
    for (auto &b : k.cameraBlocks)
        std::free(b.second.mem);
    k.cameraBlocks.clear();
    k.cameraBuffers.clear();
}

// Fills a frame record with camera frame `sequence`.
void fillCameraFrame(Kit &k, uint64_t sequence, VIDEO_FRAME_INFO_S *frame)
{
    if (k.cameraBuffers.empty())
        renderCameraBuffers(k);
    const CameraBuffer &b = k.cameraBuffers[sequence % k.cameraBuffers.size()];
    std::memset(frame, 0, sizeof *frame);
    frame->width = cameraWidth;
    frame->height = cameraHeight;
    frame->field = 4;
    frame->pixelFormat = MppPixelFormatNV12;
    frame->physAddr[0] = b.phys[0];
    frame->physAddr[1] = b.phys[1];
    frame->virAddr[0] = b.mem[0];
    frame->virAddr[1] = b.mem[1];
    frame->stride[0] = cameraWidth;
    frame->stride[1] = cameraWidth;
    frame->offsetBottom = cameraHeight;
    frame->offsetRight = cameraWidth;
    frame->pts = sequence * 16667u;
    frame->frameId = static_cast<uint32_t>(sequence);
}

// Waits (kit lock held through `lock`) for the next frame of a virtual channel and returns its
// sequence number, or -1 on time-out or when the channel stops delivering.
int64_t nextCameraSequence(Kit &k, std::unique_lock<std::mutex> &lock, int device, int channel, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        auto pipeIt = k.pipes.find(device);
        auto chIt = k.viChannels.find({ device, channel });
        if (pipeIt == k.pipes.end() || chIt == k.viChannels.end())
            return -1;
        ViPipe &pipe = pipeIt->second;
        ViChannel &ch = chIt->second;
        if (pipe.enabled && ch.enabled && int(ch.held.size()) < maxHeldPerChannel) {
            if (!k.paced) {
                if (ch.lastSequence >= int64_t(pipe.fastSequence))
                    ++pipe.fastSequence;
                ch.lastSequence = int64_t(pipe.fastSequence);
                return ch.lastSequence;
            }
            const int64_t current = (Clock::now() - pipe.enabledAt) / framePeriod;
            if (current > ch.lastSequence) {
                ch.lastSequence = current;
                return current;
            }
            const auto next = pipe.enabledAt + framePeriod * (ch.lastSequence + 1);
            if (next > deadline) {
                k.cameraCv.wait_until(lock, deadline);
                return -1;
            }
            k.cameraCv.wait_until(lock, next);
            continue;
        }
        if (Clock::now() >= deadline)
            return -1;
        k.cameraCv.wait_until(lock, deadline);
    }
}

// ---- Display -------------------------------------------------------------------------------------

void invokeRelease(Kit &k, const std::vector<VIDEO_FRAME_INFO_S> &frames)
{
    if (frames.empty())
        return;
    std::lock_guard<std::mutex> callbackLock(k.callbackMutex);
    VoCallbackInfo cb;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        cb = k.vo.callback;
    }
    for (VIDEO_FRAME_INFO_S frame : frames)
        if (cb.callback)
            cb.callback(cb.cookie, 0, VoEventFrameReleased, &frame);
}

void renderLoop()
{
    Kit &k = kit();
    auto nextVsync = Clock::now();
    for (;;) {
        std::vector<VIDEO_FRAME_INFO_S> released;
        {
            const hostkit::StandInCpuScope cpu(hostkit::StandInPart::Display);
            std::unique_lock<std::mutex> lock(k.mutex);
            k.renderCv.wait(lock, [&] { return k.vo.renderStop || !k.vo.queue.empty(); });
            if (!k.vo.renderStop && k.paced) {
                // One frame per display period.
                const auto now = Clock::now();
                if (nextVsync < now - framePeriod)
                    nextVsync = now;
                k.renderCv.wait_until(lock, nextVsync, [&] { return k.vo.renderStop; });
                nextVsync += framePeriod;
            }
            if (k.vo.renderStop) {
                // The channel stops: everything it holds comes back.
                if (!k.holdDisplayFrames) {
                    released.assign(k.vo.queue.begin(), k.vo.queue.end());
                    if (k.vo.hasShown)
                        released.push_back(k.vo.shown);
                    k.vo.queue.clear();
                    k.vo.hasShown = false;
                }
                lock.unlock();
                invokeRelease(k, released);
                return;
            }
            const VIDEO_FRAME_INFO_S next = k.vo.queue.front();
            k.vo.queue.pop_front();
            if (k.vo.hasShown) {
                if (k.holdDisplayFrames)
                    k.vo.hoarded.push_back(k.vo.shown);
                else
                    released.push_back(k.vo.shown);
            }
            k.vo.shown = next;
            k.vo.hasShown = true;
            ++k.shownCount;
            ++k.generation;
        }
        invokeRelease(k, released);
    }
}

void stopRender(Kit &k, std::unique_lock<std::mutex> &lock)
{
    if (!k.vo.render.joinable())
        return;
    k.vo.renderStop = true;
    k.renderCv.notify_all();
    std::thread t = std::move(k.vo.render);
    lock.unlock();
    t.join();
    lock.lock();
    k.vo.renderStop = false;
}

// ---- Encoder and muxer ---------------------------------------------------------------------------

// A recorded H.264 stream (Annex B) named by OCULANE_HOST_H264, split into pictures: the PC run
// encodes it in place of the fixed slice, so its recordings play. Read once.
struct HostStream
{
    std::vector<std::vector<hostkit::H264Nal>> pictures;
    std::vector<uint8_t> parameterSets;
};

const HostStream &hostStream()
{
    static const HostStream stream = [] {
        HostStream h;
        const char *path = std::getenv("OCULANE_HOST_H264");
        if (!path || !*path)
            return h;
        FILE *f = std::fopen(path, "rbe");
        if (!f)
            return h;
        std::vector<uint8_t> s;
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            s.insert(s.end(), buffer, buffer + n);
        std::fclose(f);
        auto startAt
            = [&](size_t i) { return i + 3 <= s.size() && s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1; };
        size_t i = 0;
        while (i < s.size() && !startAt(i))
            ++i;
        std::vector<hostkit::H264Nal> current;
        while (i < s.size()) {
            const size_t begin = i + 3;
            size_t end = begin;
            while (end < s.size() && !startAt(end))
                ++end;
            size_t stop = end;
            while (end < s.size() && stop > begin && s[stop - 1] == 0)
                --stop;
            i = end;
            if (stop <= begin)
                continue;
            hostkit::H264Nal nal { s[begin] & 0x1f,
                                   std::vector<uint8_t>(s.begin() + long(begin), s.begin() + long(stop)) };
            if ((nal.type == 7 || nal.type == 8) && h.pictures.empty()) {
                h.parameterSets.insert(h.parameterSets.end(), { 0, 0, 0, 1 });
                h.parameterSets.insert(h.parameterSets.end(), nal.bytes.begin(), nal.bytes.end());
            }
            const bool picture = nal.type == 1 || nal.type == 5;
            current.push_back(std::move(nal));
            if (picture) {
                h.pictures.push_back(std::move(current));
                current.clear();
            }
        }
        return h;
    }();
    return stream;
}

const std::vector<uint8_t> &defaultParameterSets()
{
    if (!hostStream().parameterSets.empty())
        return hostStream().parameterSets;
    static const std::vector<uint8_t> bytes { 0,    0,    0,    1,    0x67, 0x42, 0xc0, 0x28, 0xda,
                                              0x01, 0xe0, 0x08, 0x9f, 0x96, 0x10, 0x00, 0x00, 0x03,
                                              0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0xc8, 0xf1, 0x83,
                                              0x2a, 0,    0,    0,    1,    0x68, 0xce, 0x3c, 0x80 };
    return bytes;
}

std::vector<hostkit::H264Nal> defaultPackets(uint64_t frameNumber)
{
    const HostStream &stream = hostStream();
    if (!stream.pictures.empty())
        return stream.pictures[frameNumber % stream.pictures.size()];
    std::vector<hostkit::H264Nal> out;
    if (frameNumber == 0) {
        out.push_back(
            { VencNalSps, { 0x67, 0x42, 0xc0, 0x28, 0xda, 0x01, 0xe0, 0x08, 0x9f, 0x96, 0x10, 0x00,
                            0x00, 0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0xc8, 0xf1, 0x83, 0x2a } });
        out.push_back({ VencNalPps, { 0x68, 0xce, 0x3c, 0x80 } });
    }
    std::vector<uint8_t> slice { 0x65, 0x88, 0x84, 0x00, 0x33, 0xff };
    slice.resize(64, 0x5a);
    out.push_back({ VencNalIdr, slice });
    return out;
}

// Fetches the encoder's next packet (kit lock held); 0, or an error code.
int nextPacket(Kit &k, std::unique_lock<std::mutex> &lock, int channel, int timeoutMs, hostkit::H264Nal &nal,
               uint64_t &pts)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        auto it = k.encoders.find(channel);
        if (it == k.encoders.end())
            return err(MppModuleVenc, MppErrUnexist);
        EncoderChannel &enc = it->second;
        if (!enc.pending.empty()) {
            nal = enc.pending.front().first;
            pts = enc.pending.front().second;
            enc.pending.pop_front();
            return 0;
        }
        const auto remaining
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (enc.receiving && enc.viDevice >= 0) {
            const int64_t seq = nextCameraSequence(k, lock, enc.viDevice, enc.viChannel,
                                                   int(std::max<int64_t>(remaining, 0)));
            auto again = k.encoders.find(channel);
            if (again == k.encoders.end())
                return err(MppModuleVenc, MppErrUnexist);
            if (seq < 0)
                return MPP_ERR_VENC_NO_PACKET;
            EncoderChannel &e = again->second;
            const auto source = k.packetSource ? k.packetSource : hostkit::H264PacketSource(defaultPackets);
            for (hostkit::H264Nal &n : source(e.frameNumber))
                e.pending.emplace_back(std::move(n), uint64_t(seq) * 16667u);
            ++e.frameNumber;
            continue;
        }
        if (Clock::now() >= deadline)
            return MPP_ERR_VENC_NO_PACKET;
        k.cameraCv.wait_until(lock, deadline);
    }
}

void muxLoop(int channel)
{
    Kit &k = kit();
    std::unique_lock<std::mutex> lock(k.mutex);
    for (;;) {
        auto it = k.muxers.find(channel);
        if (it == k.muxers.end() || it->second.stopRequest)
            return;
        const int venc = it->second.vencChannel;
        const int fd = it->second.fd;
        hostkit::H264Nal nal;
        uint64_t pts = 0;
        if (nextPacket(k, lock, venc, 50, nal, pts) != 0)
            continue;
        static const uint8_t startCode[4] = { 0, 0, 0, 1 };
        lock.unlock();
        // Annex B stream; a failed write loses the packet, as a full card would.
        if (fd >= 0 && ::write(fd, startCode, 4) == 4)
            (void)!::write(fd, nal.bytes.data(), nal.bytes.size());
        lock.lock();
    }
}

int findViChannel(Kit &k, int device, int channel, ViChannel *&out)
{
    auto it = k.viChannels.find({ device, channel });
    if (it == k.viChannels.end())
        return err(MppModuleVi, MppErrUnexist);
    out = &it->second;
    return 0;
}

} // namespace

// ==== The kit's functions ===========================================================================

#define KIT_ENTER()                                                                                          \
    const hostkit::StandInCpuScope standInCpuScope(partOf(__func__));                                        \
    Kit &k = kit();                                                                                          \
    std::unique_lock<std::mutex> lock(k.mutex);                                                              \
    if (const int injected = enter(k, __func__))                                                             \
    return injected

int AW_MPI_SYS_SetConf(const MppSysConf *conf)
{
    KIT_ENTER();
    if (!conf)
        return err(MppModuleSys, MppErrNullPointer);
    k.sysConfigured = true;
    return 0;
}

int AW_MPI_SYS_Init()
{
    KIT_ENTER();
    if (!k.sysConfigured)
        return err(MppModuleSys, MppErrNotReady);
    k.sysInitialised = true;
    return 0;
}

int AW_MPI_SYS_Exit()
{
    KIT_ENTER();
    k.sysInitialised = false;
    return 0;
}

int AW_MPI_SYS_Bind(const MppChannel *source, const MppChannel *destination)
{
    KIT_ENTER();
    if (!source || !destination)
        return err(MppModuleSys, MppErrNullPointer);
    if (source->module == MppBindVi && destination->module == MppBindVenc) {
        auto vi = k.viChannels.find({ source->device, source->channel });
        auto enc = k.encoders.find(destination->channel);
        if (vi == k.viChannels.end() || enc == k.encoders.end())
            return err(MppModuleSys, MppErrUnexist);
        vi->second.boundToEncoder = true;
        enc->second.viDevice = source->device;
        enc->second.viChannel = source->channel;
        return 0;
    }
    if (source->module == MppBindVenc && destination->module == MppBindMux) {
        auto enc = k.encoders.find(source->channel);
        auto mux = k.muxers.find(destination->channel);
        if (enc == k.encoders.end() || mux == k.muxers.end())
            return err(MppModuleSys, MppErrUnexist);
        enc->second.muxChannel = destination->channel;
        mux->second.vencChannel = source->channel;
        return 0;
    }
    return err(MppModuleSys, MppErrIllegalParam);
}

int AW_MPI_SYS_UnBind(const MppChannel *source, const MppChannel *destination)
{
    KIT_ENTER();
    if (!source || !destination)
        return err(MppModuleSys, MppErrNullPointer);
    if (source->module == MppBindVi && destination->module == MppBindVenc) {
        auto vi = k.viChannels.find({ source->device, source->channel });
        if (vi != k.viChannels.end())
            vi->second.boundToEncoder = false;
        auto enc = k.encoders.find(destination->channel);
        if (enc != k.encoders.end())
            enc->second.viDevice = enc->second.viChannel = -1;
        return 0;
    }
    if (source->module == MppBindVenc && destination->module == MppBindMux) {
        auto enc = k.encoders.find(source->channel);
        if (enc != k.encoders.end())
            enc->second.muxChannel = -1;
        auto mux = k.muxers.find(destination->channel);
        if (mux != k.muxers.end())
            mux->second.vencChannel = -1;
        return 0;
    }
    return err(MppModuleSys, MppErrIllegalParam);
}

int AW_MPI_SYS_MmzAlloc_Cached(uint32_t *physAddr, void **virAddr, uint32_t size)
{
    KIT_ENTER();
    if (!physAddr || !virAddr)
        return err(MppModuleSys, MppErrNullPointer);
    if (size == 0)
        return err(MppModuleSys, MppErrIllegalParam);
    uint8_t *mem = allocMem(size);
    if (!mem)
        return err(MppModuleSys, MppErrNoMemory);
    const uint32_t phys = allocPhys(k, size);
    k.blocks[phys] = Block { mem, size };
    *physAddr = phys;
    *virAddr = mem;
    return 0;
}

int AW_MPI_SYS_MmzFree(uint32_t physAddr, void *virAddr)
{
    KIT_ENTER();
    auto it = k.blocks.find(physAddr);
    if (it == k.blocks.end() || it->second.mem != virAddr)
        return err(MppModuleSys, MppErrUnexist);
    std::free(it->second.mem);
    k.blocks.erase(it);
    return 0;
}

int AW_MPI_SYS_MmzFlushCache(uint32_t physAddr, void *virAddr, uint32_t size)
{
    KIT_ENTER();
    auto it = k.blocks.upper_bound(physAddr);
    if (it == k.blocks.begin())
        return err(MppModuleSys, MppErrUnexist);
    --it;
    const uint32_t offset = physAddr - it->first;
    if (uint64_t(offset) + size > it->second.size || it->second.mem + offset != virAddr)
        return err(MppModuleSys, MppErrIllegalParam);
    return 0;
}

// ---- VI ----

int AW_MPI_VI_CreateVipp(int device)
{
    KIT_ENTER();
    if (device < 0 || device > 3)
        return err(MppModuleVi, MppErrInvalidDevice);
    ViPipe &pipe = k.pipes[device];
    if (pipe.created)
        return MPP_ERR_VI_EXIST;
    pipe = ViPipe();
    pipe.created = true;
    return 0;
}

int AW_MPI_VI_SetVippAttr(int device, const ViAttr *attr)
{
    KIT_ENTER();
    auto it = k.pipes.find(device);
    if (it == k.pipes.end() || !it->second.created)
        return err(MppModuleVi, MppErrUnexist);
    if (!attr)
        return err(MppModuleVi, MppErrNullPointer);
    if (attr->width == 0 || attr->height == 0)
        return err(MppModuleVi, MppErrIllegalParam);
    it->second.attr = *attr;
    it->second.attrSet = true;
    return 0;
}

int AW_MPI_VI_EnableVipp(int device)
{
    KIT_ENTER();
    auto it = k.pipes.find(device);
    if (it == k.pipes.end() || !it->second.created)
        return err(MppModuleVi, MppErrUnexist);
    if (!it->second.attrSet)
        return err(MppModuleVi, MppErrNotReady);
    if (!it->second.enabled) {
        it->second.enabled = true;
        it->second.enabledAt = Clock::now();
        // Channels start over with the pipe's first frame.
        for (auto &ch : k.viChannels)
            if (ch.first.first == device)
                ch.second.lastSequence = -1;
        it->second.fastSequence = 0;
    }
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_DisableVipp(int device)
{
    KIT_ENTER();
    auto it = k.pipes.find(device);
    if (it == k.pipes.end() || !it->second.created)
        return err(MppModuleVi, MppErrUnexist);
    it->second.enabled = false;
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_DestroyVipp(int device)
{
    KIT_ENTER();
    auto it = k.pipes.find(device);
    if (it == k.pipes.end() || !it->second.created)
        return err(MppModuleVi, MppErrUnexist);
    for (const auto &ch : k.viChannels)
        if (ch.first.first == device)
            return err(MppModuleVi, MppErrNotPermitted);
    k.pipes.erase(it);
    if (k.pipes.empty())
        releaseCameraBuffers(k);
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_CreateVirChn(int device, int channel, const ViChnAttr *)
{
    KIT_ENTER();
    auto it = k.pipes.find(device);
    if (it == k.pipes.end() || !it->second.created)
        return err(MppModuleVi, MppErrUnexist);
    if (channel < 0 || channel > 3)
        return err(MppModuleVi, MppErrInvalidChannel);
    if (k.viChannels.count({ device, channel }))
        return MPP_ERR_VI_EXIST;
    k.viChannels[{ device, channel }] = ViChannel();
    return 0;
}

int AW_MPI_VI_EnableVirChn(int device, int channel)
{
    KIT_ENTER();
    ViChannel *ch = nullptr;
    if (const int e = findViChannel(k, device, channel, ch))
        return e;
    if (!ch->enabled) {
        ch->enabled = true;
        // A channel enabled later starts with the next frame.
        auto pipe = k.pipes.find(device);
        if (pipe != k.pipes.end() && pipe->second.enabled)
            ch->lastSequence = k.paced ? (Clock::now() - pipe->second.enabledAt) / framePeriod
                                       : int64_t(pipe->second.fastSequence);
    }
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_DisableVirChn(int device, int channel)
{
    KIT_ENTER();
    ViChannel *ch = nullptr;
    if (const int e = findViChannel(k, device, channel, ch))
        return e;
    ch->enabled = false;
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_DestroyVirChn(int device, int channel)
{
    KIT_ENTER();
    ViChannel *ch = nullptr;
    if (const int e = findViChannel(k, device, channel, ch))
        return e;
    if (ch->enabled)
        return err(MppModuleVi, MppErrNotPermitted);
    // Frames still held by the caller are taken back with the channel.
    k.viChannels.erase({ device, channel });
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VI_GetFrame(int device, int channel, VIDEO_FRAME_INFO_S *frame, int timeoutMs)
{
    KIT_ENTER();
    if (!frame)
        return err(MppModuleVi, MppErrNullPointer);
    ViChannel *ch = nullptr;
    if (const int e = findViChannel(k, device, channel, ch))
        return e;
    if (ch->boundToEncoder)
        return err(MppModuleVi, MppErrNotPermitted);
    const int64_t seq = nextCameraSequence(k, lock, device, channel, timeoutMs);
    if (seq < 0)
        return err(MppModuleVi, MppErrNoData);
    auto again = k.viChannels.find({ device, channel });
    if (again == k.viChannels.end())
        return err(MppModuleVi, MppErrUnexist);
    fillCameraFrame(k, uint64_t(seq), frame);
    again->second.held.insert(frame->frameId);
    ++k.camerasDelivered;
    return 0;
}

int AW_MPI_VI_ReleaseFrame(int device, int channel, const VIDEO_FRAME_INFO_S *frame)
{
    KIT_ENTER();
    if (!frame)
        return err(MppModuleVi, MppErrNullPointer);
    ViChannel *ch = nullptr;
    if (const int e = findViChannel(k, device, channel, ch))
        return e;
    auto it = ch->held.find(frame->frameId);
    if (it == ch->held.end())
        return err(MppModuleVi, MppErrIllegalParam);
    ch->held.erase(it);
    k.cameraCv.notify_all();
    return 0;
}

// ---- ISP ----

int AW_MPI_ISP_Run(int ispDevice)
{
    KIT_ENTER();
    if (ispDevice != 0)
        return err(MppModuleIsp, MppErrInvalidDevice);
    k.isp.running = true;
    return 0;
}

int AW_MPI_ISP_Stop(int ispDevice)
{
    KIT_ENTER();
    if (ispDevice != 0 || !k.isp.running)
        return err(MppModuleIsp, MppErrNotPermitted);
    k.isp.running = false;
    return 0;
}

int AW_MPI_ISP_SwitchIspConfig(int ispDevice, int config)
{
    KIT_ENTER();
    if (ispDevice != 0 || !k.isp.running)
        return err(MppModuleIsp, MppErrNotReady);
    k.isp.config = config;
    return 0;
}

int isp_get_cfg(int ispDevice, int group, int mask, void *cfg)
{
    KIT_ENTER();
    if (ispDevice != 0 || group != 1 || mask != 1 || !cfg || !k.isp.running)
        return -1;
    const IspExposureGainBlock block { k.isp.testMode, k.isp.gain, k.isp.exposure, k.isp.field4,
                                       k.isp.field5 };
    std::memcpy(cfg, &block, sizeof block);
    return 0;
}

int isp_set_cfg(int ispDevice, int group, int mask, void *cfg)
{
    KIT_ENTER();
    if (ispDevice != 0 || group != 1 || mask != 1 || !cfg || !k.isp.running)
        return -1;
    std::memcpy(&k.ispPending, cfg, sizeof k.ispPending);
    return 0;
}

int isp_update(int ispDevice)
{
    KIT_ENTER();
    if (ispDevice != 0 || !k.isp.running)
        return -1;
    k.isp.testMode = k.ispPending.testMode;
    k.isp.gain = k.ispPending.gain;
    k.isp.exposure = k.ispPending.exposure;
    k.isp.field4 = k.ispPending.field4;
    k.isp.field5 = k.ispPending.field5;
    ++k.isp.updates;
    return 0;
}

// ---- VO ----

namespace {
bool validLayer(int layer, int channel = 0)
{
    return layer == 0 && channel == 0;
}
} // namespace

int AW_MPI_VO_Enable(int device)
{
    KIT_ENTER();
    if (device != 0)
        return err(MppModuleVo, MppErrInvalidDevice);
    if (k.vo.deviceEnabled)
        return MPP_ERR_VO_DEV_ENABLED;
    k.vo.deviceEnabled = true;
    return 0;
}

int AW_MPI_VO_Disable(int device)
{
    KIT_ENTER();
    if (device != 0)
        return err(MppModuleVo, MppErrInvalidDevice);
    if (k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotPermitted);
    k.vo.deviceEnabled = false;
    return 0;
}

int AW_MPI_VO_EnableVideoLayer(int layer)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (!k.vo.deviceEnabled)
        return err(MppModuleVo, MppErrNotReady);
    k.vo.layerEnabled = true;
    k.vo.layerOpen = true;
    if (k.vo.attr.width == 0) {
        // Full screen until told otherwise.
        k.vo.attr.width = 1024;
        k.vo.attr.height = 600;
        k.vo.attr.frameRate = 60;
        k.vo.attr.pixelFormat = MppPixelFormatNV21;
    }
    ++k.generation;
    return 0;
}

int AW_MPI_VO_DisableVideoLayer(int layer)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (k.vo.channelCreated)
        return err(MppModuleVo, MppErrNotPermitted);
    k.vo.layerEnabled = false;
    k.vo.layerOpen = false;
    ++k.generation;
    return 0;
}

int AW_MPI_VO_OpenVideoLayer(int layer)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (!k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotReady);
    k.vo.layerOpen = true;
    ++k.generation;
    return 0;
}

int AW_MPI_VO_CloseVideoLayer(int layer)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (!k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotReady);
    k.vo.layerOpen = false;
    ++k.generation;
    return 0;
}

int AW_MPI_VO_GetVideoLayerAttr(int layer, VoLayerAttr *attr)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (!attr)
        return err(MppModuleVo, MppErrNullPointer);
    if (!k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotReady);
    *attr = k.vo.attr;
    return 0;
}

int AW_MPI_VO_SetVideoLayerAttr(int layer, const VoLayerAttr *attr)
{
    KIT_ENTER();
    if (!validLayer(layer))
        return err(MppModuleVo, MppErrInvalidDevice);
    if (!attr)
        return err(MppModuleVo, MppErrNullPointer);
    if (!k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotReady);
    if (attr->width <= 0 || attr->height <= 0 || attr->frameWidth <= 0 || attr->frameHeight <= 0)
        return err(MppModuleVo, MppErrIllegalParam);
    k.vo.attr = *attr;
    ++k.generation;
    return 0;
}

int AW_MPI_VO_CreateChn(int layer, int channel)
{
    KIT_ENTER();
    if (!validLayer(layer, channel))
        return err(MppModuleVo, MppErrInvalidChannel);
    if (!k.vo.layerEnabled)
        return err(MppModuleVo, MppErrNotReady);
    if (k.vo.channelCreated)
        return err(MppModuleVo, MppErrExists);
    k.vo.channelCreated = true;
    k.vo.dispBufNum = 2;
    return 0;
}

int AW_MPI_VO_DestroyChn(int layer, int channel)
{
    KIT_ENTER();
    if (!validLayer(layer, channel) || !k.vo.channelCreated)
        return err(MppModuleVo, MppErrUnexist);
    stopRender(k, lock);
    k.vo.channelStarted = false;
    // Whatever the display still holds is dropped with the channel, without release events.
    k.vo.queue.clear();
    k.vo.hoarded.clear();
    k.vo.hasShown = false;
    k.vo.channelCreated = false;
    return 0;
}

int AW_MPI_VO_SetChnDispBufNum(int layer, int channel, int count)
{
    KIT_ENTER();
    if (!validLayer(layer, channel) || !k.vo.channelCreated)
        return err(MppModuleVo, MppErrUnexist);
    if (count < 1)
        return err(MppModuleVo, MppErrIllegalParam);
    k.vo.dispBufNum = count;
    return 0;
}

int AW_MPI_VO_StartChn(int layer, int channel)
{
    KIT_ENTER();
    if (!validLayer(layer, channel) || !k.vo.channelCreated)
        return err(MppModuleVo, MppErrUnexist);
    if (!k.vo.channelStarted) {
        k.vo.channelStarted = true;
        k.vo.renderStop = false;
        k.vo.render = std::thread(renderLoop);
    }
    return 0;
}

int AW_MPI_VO_StopChn(int layer, int channel)
{
    KIT_ENTER();
    if (!validLayer(layer, channel) || !k.vo.channelCreated)
        return err(MppModuleVo, MppErrUnexist);
    k.vo.channelStarted = false;
    stopRender(k, lock);
    return 0;
}

int AW_MPI_VO_RegisterCallback(int layer, int channel, const VoCallbackInfo *info)
{
    Kit &k = kit();
    // Waits for a release callback in progress, so that none runs after unregistering.
    std::lock_guard<std::mutex> callbackLock(k.callbackMutex);
    std::unique_lock<std::mutex> lock(k.mutex);
    if (const int injected = enter(k, __func__))
        return injected;
    if (!validLayer(layer, channel))
        return err(MppModuleVo, MppErrInvalidChannel);
    if (!info)
        return err(MppModuleVo, MppErrNullPointer);
    k.vo.callback = *info;
    return 0;
}

int AW_MPI_VO_SendFrame(int layer, int channel, VIDEO_FRAME_INFO_S *frame, int)
{
    KIT_ENTER();
    if (!validLayer(layer, channel) || !k.vo.channelCreated)
        return err(MppModuleVo, MppErrUnexist);
    if (!frame)
        return err(MppModuleVo, MppErrNullPointer);
    if (!k.vo.channelStarted)
        return err(MppModuleVo, MppErrNotReady);
    const uint32_t ySize = frame->stride[0] * frame->height;
    auto inBlock = [&](uint32_t phys, uint32_t size) {
        auto it = k.blocks.upper_bound(phys);
        if (it == k.blocks.begin())
            return false;
        --it;
        return uint64_t(phys - it->first) + size <= it->second.size;
    };
    if (frame->width == 0 || frame->height == 0 || !inBlock(frame->physAddr[0], ySize))
        return err(MppModuleVo, MppErrIllegalParam);
    k.vo.queue.push_back(*frame);
    k.renderCv.notify_all();
    return 0;
}

// ---- VENC ----

int CedarPluginVENCInit_h264()
{
    KIT_ENTER();
    k.encoderRegistered = true;
    return 0;
}

int AW_MPI_VENC_CreateChn(int channel, const VENC_CHN_ATTR_S *attr)
{
    KIT_ENTER();
    if (!attr)
        return err(MppModuleVenc, MppErrNullPointer);
    if (channel < 0 || channel > 15)
        return err(MppModuleVenc, MppErrInvalidChannel);
    if (k.encoders.count(channel))
        return err(MppModuleVenc, MppErrExists);
    // As on the device: without the H.264 encoder registered there is no codec to create.
    if (!k.encoderRegistered)
        return err(MppModuleVenc, MppErrNotPermitted);
    EncoderChannel &enc = k.encoders[channel];
    enc.attr = *attr;
    return 0;
}

int AW_MPI_VENC_DestroyChn(int channel)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (it->second.receiving)
        return err(MppModuleVenc, MppErrNotPermitted);
    k.encoders.erase(it);
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VENC_GetRcParam(int channel, VencRcParam *param)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (!param)
        return err(MppModuleVenc, MppErrNullPointer);
    *param = it->second.rc;
    return 0;
}

int AW_MPI_VENC_SetRcParam(int channel, const VencRcParam *param)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (!param)
        return err(MppModuleVenc, MppErrNullPointer);
    it->second.rc = *param;
    return 0;
}

int AW_MPI_VENC_SetFrameRate(int channel, const VencFrameRate *rate)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (!rate)
        return err(MppModuleVenc, MppErrNullPointer);
    if (rate->sourceRate <= 0 || rate->targetRate <= 0)
        return err(MppModuleVenc, MppErrIllegalParam);
    it->second.rate = *rate;
    return 0;
}

int AW_MPI_VENC_StartRecvPic(int channel)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (!it->second.receiving) {
        it->second.receiving = true;
        it->second.frameNumber = 0;
        it->second.pending.clear();
    }
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VENC_StopRecvPic(int channel)
{
    KIT_ENTER();
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    it->second.receiving = false;
    k.cameraCv.notify_all();
    return 0;
}

int AW_MPI_VENC_GetH264SpsPpsInfo(int channel, VencH264SpsPpsInfo *info)
{
    KIT_ENTER();
    if (!k.encoders.count(channel))
        return err(MppModuleVenc, MppErrUnexist);
    if (!info)
        return err(MppModuleVenc, MppErrNullPointer);
    const std::vector<uint8_t> &bytes = k.parameterSets.empty() ? defaultParameterSets() : k.parameterSets;
    if (bytes.size() > sizeof info->data)
        return err(MppModuleVenc, MppErrNoMemory);
    std::memcpy(info->data, bytes.data(), bytes.size());
    info->size = uint32_t(bytes.size());
    return 0;
}

int AW_MPI_VENC_GetStream(int channel, VENC_STREAM_S *stream, int timeoutMs)
{
    KIT_ENTER();
    if (!stream || !stream->packets || stream->packetCount < 1)
        return err(MppModuleVenc, MppErrNullPointer);
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (it->second.hasOutstanding)
        return MPP_ERR_VENC_RETRY;
    if (it->second.muxChannel >= 0)
        return err(MppModuleVenc, MppErrNotPermitted); // the muxer takes this channel's packets
    hostkit::H264Nal nal;
    uint64_t pts = 0;
    if (const int e = nextPacket(k, lock, channel, timeoutMs, nal, pts))
        return e;
    EncoderChannel &enc = k.encoders[channel];
    enc.outstanding = std::move(nal.bytes);
    enc.hasOutstanding = true;
    VencPacket &p = stream->packets[0];
    std::memset(&p, 0, sizeof p);
    p.addr[0] = enc.outstanding.data();
    p.length[0] = uint32_t(enc.outstanding.size());
    p.pts = pts;
    p.nalType = nal.type;
    stream->packetCount = 1;
    ++stream->sequence;
    return 0;
}

int AW_MPI_VENC_ReleaseStream(int channel, VENC_STREAM_S *stream)
{
    KIT_ENTER();
    if (!stream)
        return err(MppModuleVenc, MppErrNullPointer);
    auto it = k.encoders.find(channel);
    if (it == k.encoders.end())
        return err(MppModuleVenc, MppErrUnexist);
    if (!it->second.hasOutstanding)
        return err(MppModuleVenc, MppErrIllegalParam);
    it->second.hasOutstanding = false;
    it->second.outstanding.clear();
    return 0;
}

// ---- MUX ----

int AW_MPI_MUX_CreateChn(int channel, const MUX_CHN_ATTR_S *attr, int fd, int)
{
    KIT_ENTER();
    if (!attr)
        return err(MppModuleMux, MppErrNullPointer);
    if (k.muxers.count(channel))
        return err(MppModuleMux, MppErrExists);
    MuxChannel &mux = k.muxers[channel];
    mux.attr = *attr;
    mux.fd = fd;
    return 0;
}

int AW_MPI_MUX_SetH264SpsPpsInfo(int channel, int, const VencH264SpsPpsInfo *info)
{
    KIT_ENTER();
    auto it = k.muxers.find(channel);
    if (it == k.muxers.end())
        return err(MppModuleMux, MppErrUnexist);
    if (!info || info->size > sizeof info->data)
        return err(MppModuleMux, MppErrIllegalParam);
    it->second.parameterSets.assign(info->data, info->data + info->size);
    return 0;
}

int AW_MPI_MUX_StartChn(int channel)
{
    KIT_ENTER();
    auto it = k.muxers.find(channel);
    if (it == k.muxers.end())
        return err(MppModuleMux, MppErrUnexist);
    if (it->second.started)
        return 0;
    if (it->second.fd >= 0 && !it->second.parameterSets.empty()
        && ::write(it->second.fd, it->second.parameterSets.data(), it->second.parameterSets.size()) < 0)
        return err(MppModuleMux, MppErrNotPermitted);
    it->second.started = true;
    it->second.stopRequest = false;
    it->second.writer = std::thread(muxLoop, channel);
    return 0;
}

int AW_MPI_MUX_StopChn(int channel, int)
{
    KIT_ENTER();
    auto it = k.muxers.find(channel);
    if (it == k.muxers.end())
        return err(MppModuleMux, MppErrUnexist);
    if (!it->second.started)
        return 0;
    it->second.stopRequest = true;
    k.cameraCv.notify_all();
    std::thread t = std::move(it->second.writer);
    lock.unlock();
    t.join();
    lock.lock();
    auto again = k.muxers.find(channel);
    if (again != k.muxers.end())
        again->second.started = false;
    return 0;
}

int AW_MPI_MUX_DestroyChn(int channel)
{
    KIT_ENTER();
    auto it = k.muxers.find(channel);
    if (it == k.muxers.end())
        return err(MppModuleMux, MppErrUnexist);
    if (it->second.started)
        return err(MppModuleMux, MppErrNotPermitted);
    k.muxers.erase(it);
    return 0;
}

int convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(int kitFormat, int *g2dFormat)
{
    if (!g2dFormat)
        return -1;
    switch (kitFormat) {
    case MppPixelFormatNV12:
        *g2dFormat = 0x2a;
        return 0;
    case MppPixelFormatNV21:
        *g2dFormat = 0x2b;
        return 0;
    default:
        return -1;
    }
}

// ==== Control surface ================================================================================

namespace hostkit {

void reset()
{
    Kit &k = kit();
    std::unique_lock<std::mutex> lock(k.mutex);
    stopRender(k, lock);
    std::vector<std::thread> writers;
    for (auto &m : k.muxers) {
        m.second.stopRequest = true;
        if (m.second.writer.joinable())
            writers.push_back(std::move(m.second.writer));
    }
    k.cameraCv.notify_all();
    lock.unlock();
    for (std::thread &t : writers)
        t.join();
    lock.lock();
    for (auto &b : k.blocks)
        std::free(b.second.mem);
    k.blocks.clear();
    releaseCameraBuffers(k);
    k.cameraLuma = nullptr;
    k.cameraPicture.clear();
    k.pipes.clear();
    k.viChannels.clear();
    k.encoders.clear();
    k.muxers.clear();
    k.vo.queue.clear();
    k.vo.hoarded.clear();
    k.vo.hasShown = false;
    k.vo.deviceEnabled = k.vo.layerEnabled = k.vo.layerOpen = false;
    k.vo.channelCreated = k.vo.channelStarted = false;
    k.vo.attr = VoLayerAttr {};
    k.vo.callback = VoCallbackInfo { nullptr, nullptr };
    k.log.clear();
    k.counts.clear();
    k.failures.clear();
    k.isp = IspState();
    k.ispPending = IspExposureGainBlock {};
    k.sysConfigured = k.sysInitialised = false;
    k.holdDisplayFrames = false;
    k.camerasDelivered = 0;
    k.shownCount = 0;
    ++k.generation;
    k.packetSource = nullptr;
    k.parameterSets.clear();
    for (auto &ns : standInNs)
        ns.store(0);
}

StandInCpu standInCpu()
{
    auto seconds = [](StandInPart part) { return double(standInNs[int(part)].load()) / 1e9; };
    StandInCpu cpu;
    cpu.camera = seconds(StandInPart::Camera);
    cpu.blitter = seconds(StandInPart::Blitter);
    cpu.display = seconds(StandInPart::Display);
    cpu.other = seconds(StandInPart::Other);
    return cpu;
}

StandInCpuScope::StandInCpuScope(StandInPart part)
    : m_part(part)
{
    if (standInDepth++ == 0)
        m_startNs = threadCpuNs();
}

StandInCpuScope::~StandInCpuScope()
{
    --standInDepth;
    if (m_startNs >= 0)
        standInNs[int(m_part)] += threadCpuNs() - m_startNs;
}

void setPaced(bool paced)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.paced = paced;
    k.cameraCv.notify_all();
    k.renderCv.notify_all();
}

bool isPaced()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.paced;
}

std::vector<std::string> callLog()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.log;
}

void clearCallLog()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.log.clear();
}

void injectFailure(const std::string &name, int code, int skip, int times)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.failures[name] = Failure { code, skip, times };
}

void clearFailures()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.failures.clear();
}

int callCount(const std::string &name)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto it = k.counts.find(name);
    return it == k.counts.end() ? 0 : it->second;
}

int openChannelCount()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return int(k.pipes.size() + k.viChannels.size() + (k.vo.channelCreated ? 1 : 0) + k.encoders.size()
               + k.muxers.size());
}

int heldCameraFrames()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    int n = 0;
    for (const auto &ch : k.viChannels)
        n += int(ch.second.held.size());
    return n;
}

int heldDisplayFrames()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return int(k.vo.queue.size() + k.vo.hoarded.size() + (k.vo.hasShown ? 1 : 0));
}

int heldFrameCount()
{
    return heldCameraFrames() + heldDisplayFrames();
}

int allocatedBlockCount()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return int(k.blocks.size());
}

int64_t cameraFramesDelivered()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.camerasDelivered;
}

int64_t framesShown()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.shownCount;
}

void setDisplayHoldsFrames(bool hold)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.holdDisplayFrames = hold;
}

void setCameraLuma(std::function<uint8_t(int, int)> luma)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.cameraLuma = std::move(luma);
    k.cameraPicture.clear();
    // A closed camera gets the picture with its first frame.
    if (!k.cameraBuffers.empty())
        renderCameraBuffers(k);
}

uint8_t *resolvePhysical(uint32_t physAddr, uint32_t size)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    for (const auto *blocks : { &k.blocks, &k.cameraBlocks }) {
        auto it = blocks->upper_bound(physAddr);
        if (it == blocks->begin())
            continue;
        --it;
        const uint32_t offset = physAddr - it->first;
        if (uint64_t(offset) + size <= it->second.size)
            return it->second.mem + offset;
    }
    return nullptr;
}

IspState ispState()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.isp;
}

DisplaySnapshot displaySnapshot(uint64_t knownGeneration)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    DisplaySnapshot s;
    s.layerOpen = k.vo.layerEnabled && k.vo.layerOpen;
    s.x = k.vo.attr.x;
    s.y = k.vo.attr.y;
    s.width = k.vo.attr.width;
    s.height = k.vo.attr.height;
    s.generation = k.generation;
    if (!k.vo.hasShown || knownGeneration == k.generation)
        return s;
    const VIDEO_FRAME_INFO_S &f = k.vo.shown;
    const uint32_t stride = f.stride[0] ? f.stride[0] : f.width;
    // Only memory that is still allocated is read (a frame freed under a display that kept it).
    auto block = k.blocks.find(f.physAddr[0]);
    if (block == k.blocks.end() || block->second.mem != f.virAddr[0]
        || uint64_t(stride) * f.height > block->second.size)
        return s;
    const uint8_t *y = block->second.mem;
    s.frameWidth = int(f.width);
    s.frameHeight = int(f.height);
    s.luma.resize(size_t(f.width) * f.height);
    for (uint32_t row = 0; row < f.height; ++row)
        std::memcpy(s.luma.data() + size_t(row) * f.width, y + size_t(row) * stride, f.width);
    return s;
}

uint64_t displayGeneration()
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.generation;
}

void setH264PacketSource(H264PacketSource source)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.packetSource = std::move(source);
}

void setH264ParameterSets(std::vector<uint8_t> annexB)
{
    Kit &k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.parameterSets = std::move(annexB);
}

} // namespace hostkit
