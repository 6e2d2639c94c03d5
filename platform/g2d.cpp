#include "g2d.h"

#ifdef OCULANE_DEVICE_BUILD

#include <sys/ioctl.h>

namespace platform {

int g2dBitBlit(int fd, G2dBlitRequest *request)
{
    return ::ioctl(fd, G2D_CMD_BITBLT_H, request) < 0 ? -1 : 0;
}

} // namespace platform

#else

#include "hostmediakit.h"

#include <cerrno>
#include <vector>

// The host's 2D engine: crop, scale (nearest sample) and rotate semi-planar frames in software.
// Plane lines are as long as the frame is wide.

namespace platform {

namespace {

struct Planes
{
    uint8_t *y = nullptr;
    uint8_t *uv = nullptr;
};

bool resolve(const G2dImage &image, Planes &out)
{
    if (image.usePhysAddr != 1 || image.width == 0 || image.height == 0)
        return false;
    if (image.format != G2dFormatNv12 && image.format != G2dFormatNv21)
        return false;
    const uint32_t ySize = image.width * image.height;
    out.y = hostkit::resolvePhysical(image.addr[0], ySize);
    out.uv = hostkit::resolvePhysical(image.addr[1], ySize / 2);
    return out.y && out.uv;
}

uint32_t clipW(const G2dImage &image)
{
    return image.clipWidth ? image.clipWidth : image.width;
}

uint32_t clipH(const G2dImage &image)
{
    return image.clipHeight ? image.clipHeight : image.height;
}

} // namespace

int g2dBitBlit(int fd, G2dBlitRequest *request)
{
    if (fd < 0 || !request) {
        errno = EBADF;
        return -1;
    }
    const G2dImage &src = request->source;
    const G2dImage &dst = request->destination;
    Planes s, d;
    if (!resolve(src, s) || !resolve(dst, d)) {
        errno = EINVAL;
        return -1;
    }
    const uint32_t cx = src.clipX, cy = src.clipY, cw = clipW(src), ch = clipH(src);
    const uint32_t dx0 = dst.clipX, dy0 = dst.clipY, dw = clipW(dst), dh = clipH(dst);
    if (cw == 0 || ch == 0 || dw == 0 || dh == 0 || uint64_t(cx) + cw > src.width
        || uint64_t(cy) + ch > src.height || uint64_t(dx0) + dw > dst.width
        || uint64_t(dy0) + dh > dst.height) {
        errno = EINVAL;
        return -1;
    }
    const uint32_t rotation = request->flags & 0xf00;
    const bool swapped = rotation == G2dRotate90 || rotation == G2dRotate270;
    // Size of the crop after rotation, which is scaled onto the destination rectangle.
    const uint32_t rw = swapped ? ch : cw;
    const uint32_t rh = swapped ? cw : ch;

    // Source position of destination pixel (x, y) inside the destination rectangle.
    auto sourceOf = [&](uint32_t x, uint32_t y, uint32_t &sx, uint32_t &sy) {
        const uint32_t rx = uint32_t(uint64_t(x) * rw / dw);
        const uint32_t ry = uint32_t(uint64_t(y) * rh / dh);
        switch (rotation) {
        case G2dRotate90: // clockwise
            sx = ry;
            sy = ch - 1 - rx;
            break;
        case G2dRotate180:
            sx = cw - 1 - rx;
            sy = ch - 1 - ry;
            break;
        case G2dRotate270:
            sx = cw - 1 - ry;
            sy = rx;
            break;
        default:
            sx = rx;
            sy = ry;
            break;
        }
        sx += cx;
        sy += cy;
    };

    for (uint32_t y = 0; y < dh; ++y) {
        uint8_t *out = d.y + size_t(dy0 + y) * dst.width + dx0;
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t sx, sy;
            sourceOf(x, y, sx, sy);
            out[x] = s.y[size_t(sy) * src.width + sx];
        }
    }
    const bool swapUv = src.format != dst.format;
    for (uint32_t y = 0; y < dh / 2; ++y) {
        uint8_t *out = d.uv + size_t(dy0 / 2 + y) * dst.width + (dx0 & ~1u);
        for (uint32_t x = 0; x < dw / 2; ++x) {
            uint32_t sx, sy;
            sourceOf(x * 2, y * 2, sx, sy);
            const uint8_t *in = s.uv + size_t(sy / 2) * src.width + (sx & ~1u);
            out[2 * x] = in[swapUv ? 1 : 0];
            out[2 * x + 1] = in[swapUv ? 0 : 1];
        }
    }
    return 0;
}

} // namespace platform

#endif
