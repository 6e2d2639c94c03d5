#pragma once

// The 2D engine's device interface: one bit-blit request (crop, scale, rotate) on physically
// addressed frames. On the device the request goes to the kernel driver of "/dev/g2d"; a host
// build does the same work in software on the host kit's memory.

#include <cstddef>
#include <cstdint>

constexpr unsigned long G2D_CMD_BITBLT_H = 0x55;

// Blitter pixel formats.
enum G2dFormat : int { G2dFormatNv12 = 0x2a, G2dFormatNv21 = 0x2b };

// Rotation flags of the request.
enum G2dRotation : uint32_t { G2dRotate90 = 0x100, G2dRotate180 = 0x200, G2dRotate270 = 0x300 };

struct G2dImage
{
    uint32_t reserved0[2];
    uint32_t format; // 8
    uint32_t addr[3]; // 12, 16, 20: plane physical addresses
    uint32_t reserved1[3];
    uint32_t width; // 36
    uint32_t height; // 40
    uint32_t reserved2[3];
    uint32_t clipX; // 56
    uint32_t clipY; // 60
    uint32_t clipWidth; // 64
    uint32_t clipHeight; // 68
    uint32_t reserved3[5];
    uint32_t usePhysAddr; // 92
    uint32_t reserved4;
};
static_assert(sizeof(G2dImage) == 100, "image record");
static_assert(offsetof(G2dImage, format) == 8 && offsetof(G2dImage, addr) == 12, "image format/planes");
static_assert(offsetof(G2dImage, width) == 36 && offsetof(G2dImage, height) == 40, "image size");
static_assert(offsetof(G2dImage, clipX) == 56 && offsetof(G2dImage, clipHeight) == 68, "image clip");
static_assert(offsetof(G2dImage, usePhysAddr) == 92, "image address mode");

struct G2dBlitRequest
{
    uint32_t flags; // 0: rotation
    G2dImage source; // 4
    G2dImage destination; // 104
};
static_assert(sizeof(G2dBlitRequest) == 204, "blit request");
static_assert(offsetof(G2dBlitRequest, source) == 4 && offsetof(G2dBlitRequest, destination) == 104,
              "blit request layout");

namespace platform {

// Issues one request on an open "/dev/g2d" descriptor; 0 on success, -1 on failure.
int g2dBitBlit(int fd, G2dBlitRequest *request);

} // namespace platform
