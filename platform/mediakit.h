#pragma once

// The subset of the camera chip's media kit that the application calls: media system, memory,
// camera input (VI), image processor (ISP), display (VO), H.264 encoder (VENC) and muxer (MUX).
// Every function returns 0 or an error code (mppErrorCode below). On a PC the host kit
// (hostmediakit.h) implements them; its test surface is declared there.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- Error codes -------------------------------------------------------------------------------

enum MppModule : unsigned {
    MppModuleSys = 2,
    MppModuleVenc = 8,
    MppModuleVo = 15,
    MppModuleVi = 16,
    MppModuleIsp = 17,
    MppModuleMux = 102,
};

constexpr int mppErrorCode(unsigned module, unsigned number)
{
    return static_cast<int>(0xA0000000u | (module << 16) | 0x8000u | number);
}

enum MppErrorNumber : unsigned {
    MppErrInvalidDevice = 0x01,
    MppErrInvalidChannel = 0x02,
    MppErrIllegalParam = 0x03,
    MppErrUnexist = 0x05,
    MppErrNullPointer = 0x06,
    MppErrNotPermitted = 0x09,
    MppErrNoMemory = 0x0c,
    MppErrBusy = 0x12,
    MppErrNoData = 0x13,
    MppErrNotReady = 0x40,
    MppErrEnabled = 0x42,
    MppErrExists = 0x48,
};

// The codes that callers treat specially.
constexpr int MPP_ERR_VI_EXIST = mppErrorCode(MppModuleVi, MppErrExists); // 0xa0108048
constexpr int MPP_ERR_VO_DEV_ENABLED = mppErrorCode(MppModuleVo, MppErrEnabled); // 0xa00f8042
constexpr int MPP_ERR_VENC_NO_PACKET = mppErrorCode(MppModuleVenc, MppErrNoData); // 0xa0088013
constexpr int MPP_ERR_VENC_RETRY = mppErrorCode(MppModuleVenc, MppErrBusy); // 0xa0088012
static_assert(static_cast<unsigned>(MPP_ERR_VI_EXIST) == 0xa0108048u, "VI exists");
static_assert(static_cast<unsigned>(MPP_ERR_VO_DEV_ENABLED) == 0xa00f8042u, "VO enabled");
static_assert(static_cast<unsigned>(MPP_ERR_VENC_NO_PACKET) == 0xa0088013u, "VENC no packet");
static_assert(static_cast<unsigned>(MPP_ERR_VENC_RETRY) == 0xa0088012u, "VENC retry");

// ---- Pixel formats (kit codes) -----------------------------------------------------------------

enum MppPixelFormat : int {
    MppPixelFormatYU12 = 20,
    MppPixelFormatNV12 = 23,
    MppPixelFormatYV12 = 30,
    MppPixelFormatNV21 = 32,
};

// ---- Media system and memory -------------------------------------------------------------------

struct MppSysConf
{
    uint32_t alignment;
    uint32_t reserved[7];
};
static_assert(sizeof(MppSysConf) == 32 && offsetof(MppSysConf, alignment) == 0, "system configuration");

// Modules of a binding: camera input 16, encoder 8, muxer 102.
enum MppBindModule : int { MppBindVi = 16, MppBindVenc = 8, MppBindMux = 102 };

struct MppChannel
{
    int module;
    int device;
    int channel;
};

int AW_MPI_SYS_SetConf(const MppSysConf *conf);
int AW_MPI_SYS_Init();
int AW_MPI_SYS_Exit();
int AW_MPI_SYS_Bind(const MppChannel *source, const MppChannel *destination);
int AW_MPI_SYS_UnBind(const MppChannel *source, const MppChannel *destination);

// Physically contiguous, CPU-cached memory: a physical address (for the blitter and the display)
// and a virtual one (for the CPU).
int AW_MPI_SYS_MmzAlloc_Cached(uint32_t *physAddr, void **virAddr, uint32_t size);
int AW_MPI_SYS_MmzFree(uint32_t physAddr, void *virAddr);
int AW_MPI_SYS_MmzFlushCache(uint32_t physAddr, void *virAddr, uint32_t size);

// ---- Video frame record ------------------------------------------------------------------------

// One picture: what the camera input delivers, the frame pool holds, the blitter reads and
// writes and the display takes back.
struct VIDEO_FRAME_INFO_S
{
    uint32_t width;
    uint32_t height;
    uint32_t field; // 4: progressive frame
    int32_t pixelFormat; // MppPixelFormat
    uint32_t videoFormat; // 0
    uint32_t compressMode; // 0
    uint32_t physAddr[3]; // planes: Y, first chroma, second chroma
    void *virAddr[3];
    uint32_t stride[3]; // line stride of each plane, bytes
    int16_t offsetTop; // crop rectangle
    int16_t offsetBottom;
    int16_t offsetLeft;
    int16_t offsetRight;
    uint64_t pts; // microseconds
    uint32_t frameId;
};
static_assert(std::is_trivially_copyable<VIDEO_FRAME_INFO_S>::value, "frame record is copied by value");

// ---- Camera input (VI) -------------------------------------------------------------------------

// Capture attributes of a camera pipe (V4L2 style).
struct ViAttr
{
    uint32_t bufferType; // 9: multi-planar capture
    uint32_t memoryType; // 1: memory-mapped
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat; // fourcc
    uint32_t field; // 1: progressive
    uint8_t reserved[176];
    uint32_t bufferCount; // byte 200
    uint32_t captureMode; // byte 204
    uint32_t fps; // byte 208
    uint32_t reserved3[11];
};
static_assert(offsetof(ViAttr, width) == 8 && offsetof(ViAttr, field) == 20, "VI attribute head");
static_assert(offsetof(ViAttr, bufferCount) == 200 && offsetof(ViAttr, captureMode) == 204
                  && offsetof(ViAttr, fps) == 208,
              "VI attribute tail");
static_assert(sizeof(ViAttr) == 256, "VI attribute size");

constexpr uint32_t mppFourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16
        | uint32_t(uint8_t(d)) << 24;
}

// Attributes of a virtual channel; all zero takes the pipe's.
struct ViChnAttr
{
    uint32_t words[16];
};

int AW_MPI_VI_CreateVipp(int device);
int AW_MPI_VI_SetVippAttr(int device, const ViAttr *attr);
int AW_MPI_VI_EnableVipp(int device);
int AW_MPI_VI_DisableVipp(int device);
int AW_MPI_VI_DestroyVipp(int device);
// attr may be null. Each virtual channel gets every frame once it is enabled.
int AW_MPI_VI_CreateVirChn(int device, int channel, const ViChnAttr *attr);
int AW_MPI_VI_EnableVirChn(int device, int channel);
int AW_MPI_VI_DisableVirChn(int device, int channel);
int AW_MPI_VI_DestroyVirChn(int device, int channel);
int AW_MPI_VI_GetFrame(int device, int channel, VIDEO_FRAME_INFO_S *frame, int timeoutMs);
int AW_MPI_VI_ReleaseFrame(int device, int channel, const VIDEO_FRAME_INFO_S *frame);

// ---- Image processor (ISP) ---------------------------------------------------------------------

enum IspConfig : int { IspConfigInfrared = 2 };

int AW_MPI_ISP_Run(int ispDevice);
int AW_MPI_ISP_Stop(int ispDevice);
int AW_MPI_ISP_SwitchIspConfig(int ispDevice, int config);

// Configuration groups of the ISP's tuning interface; negative on failure.
// Group 1 with mask 1 is the exposure/gain block below.
struct IspExposureGainBlock
{
    int32_t testMode;
    int32_t gain; // Q8: 256 = 1x
    int32_t exposure; // Q4: 16 = one line
    int32_t field4;
    int32_t field5;
};
static_assert(sizeof(IspExposureGainBlock) == 20 && offsetof(IspExposureGainBlock, exposure) == 8,
              "ISP exposure/gain block");

int isp_get_cfg(int ispDevice, int group, int mask, void *cfg);
int isp_set_cfg(int ispDevice, int group, int mask, void *cfg);
int isp_update(int ispDevice);

// ---- Display (VO) ------------------------------------------------------------------------------

// Video layer attributes; the first eight words are the display rectangle, the size of the
// frames shown in it, the frame rate and the pixel format.
struct VoLayerAttr
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t frameWidth;
    int32_t frameHeight;
    int32_t frameRate;
    int32_t pixelFormat;
    int32_t reserved[8];
};
static_assert(offsetof(VoLayerAttr, pixelFormat) == 28 && sizeof(VoLayerAttr) == 64, "VO layer attribute");

enum VoEvent : int { VoEventFrameReleased = 1 };

// Called on the kit's render thread; for VoEventFrameReleased, data is the kit's copy of the
// released VIDEO_FRAME_INFO_S.
using VoCallback = int (*)(void *cookie, int channel, int event, void *data);

struct VoCallbackInfo
{
    void *cookie;
    VoCallback callback;
};

int AW_MPI_VO_Enable(int device);
int AW_MPI_VO_Disable(int device);
int AW_MPI_VO_EnableVideoLayer(int layer);
int AW_MPI_VO_DisableVideoLayer(int layer);
int AW_MPI_VO_OpenVideoLayer(int layer);
int AW_MPI_VO_CloseVideoLayer(int layer);
int AW_MPI_VO_GetVideoLayerAttr(int layer, VoLayerAttr *attr);
int AW_MPI_VO_SetVideoLayerAttr(int layer, const VoLayerAttr *attr);
int AW_MPI_VO_CreateChn(int layer, int channel);
int AW_MPI_VO_DestroyChn(int layer, int channel);
int AW_MPI_VO_SetChnDispBufNum(int layer, int channel, int count);
int AW_MPI_VO_StartChn(int layer, int channel);
int AW_MPI_VO_StopChn(int layer, int channel);
// A null cookie and callback unregister.
int AW_MPI_VO_RegisterCallback(int layer, int channel, const VoCallbackInfo *info);
// The frame stays in use until its release event.
int AW_MPI_VO_SendFrame(int layer, int channel, VIDEO_FRAME_INFO_S *frame, int timeoutMs);

// ---- H.264 encoder (VENC) ----------------------------------------------------------------------

struct VENC_CHN_ATTR_S
{
    uint32_t words[116];
};
static_assert(sizeof(VENC_CHN_ATTR_S) == 464, "encoder channel record");

struct VencRcParam
{
    uint32_t words[81];
};
static_assert(sizeof(VencRcParam) == 324, "rate-control record");

struct VencFrameRate
{
    int32_t sourceRate;
    int32_t targetRate;
};

struct VencH264SpsPpsInfo
{
    uint8_t data[256];
    uint32_t size;
};

// NAL unit types as the encoder numbers them.
enum VencNalType : int { VencNalSlice = 1, VencNalIdr = 5, VencNalSei = 6, VencNalSps = 7, VencNalPps = 8 };

struct VencPacket
{
    uint8_t *addr[3];
    uint32_t length[3];
    uint64_t pts;
    int32_t nalType;
};

// The caller provides room for packetCount packets.
struct VENC_STREAM_S
{
    VencPacket *packets;
    uint32_t packetCount;
    uint32_t sequence;
};

int CedarPluginVENCInit_h264();
int AW_MPI_VENC_CreateChn(int channel, const VENC_CHN_ATTR_S *attr);
int AW_MPI_VENC_DestroyChn(int channel);
int AW_MPI_VENC_GetRcParam(int channel, VencRcParam *param);
int AW_MPI_VENC_SetRcParam(int channel, const VencRcParam *param);
int AW_MPI_VENC_SetFrameRate(int channel, const VencFrameRate *rate);
int AW_MPI_VENC_StartRecvPic(int channel);
int AW_MPI_VENC_StopRecvPic(int channel);
int AW_MPI_VENC_GetH264SpsPpsInfo(int channel, VencH264SpsPpsInfo *info);
// MPP_ERR_VENC_NO_PACKET when no packet came within timeoutMs.
int AW_MPI_VENC_GetStream(int channel, VENC_STREAM_S *stream, int timeoutMs);
int AW_MPI_VENC_ReleaseStream(int channel, VENC_STREAM_S *stream);

// ---- Muxer (MUX) -------------------------------------------------------------------------------

struct MUX_CHN_ATTR_S
{
    uint32_t words[68];
};
static_assert(sizeof(MUX_CHN_ATTR_S) == 272, "muxer channel record");

int AW_MPI_MUX_CreateChn(int channel, const MUX_CHN_ATTR_S *attr, int fd, int flags);
int AW_MPI_MUX_SetH264SpsPpsInfo(int channel, int vencChannel, const VencH264SpsPpsInfo *info);
int AW_MPI_MUX_StartChn(int channel);
// Finishes the file.
int AW_MPI_MUX_StopChn(int channel, int flags);
int AW_MPI_MUX_DestroyChn(int channel);

// ---- Blitter format mapping --------------------------------------------------------------------

// Kit pixel format to blitter pixel format (g2d.h); non-zero if unsupported.
int convert_PIXEL_FORMAT_E_to_g2d_fmt_enh(int kitFormat, int *g2dFormat);
