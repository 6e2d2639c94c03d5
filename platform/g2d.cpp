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
#include <cstring>
#include <vector>

// The host's 2D engine: crop, scale (nearest sample) and rotate semi-planar frames in software.
// Plane lines are as long as the frame is wide. It runs on the preview's capture thread for every
// camera frame, so it stays cheap: no division per pixel.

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
    const hostkit::StandInCpuScope cpu(hostkit::StandInPart::Blitter);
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

    // Destination pixel (x, y) of the rectangle samples the rotated crop at (x * rw / dw,
    // y * rh / dh). Each rotation makes the source column depend on one of x and y and the source
    // row on the other, so a sample's offset in a source plane is the sum of a term of x and a
    // term of y: both are tabulated once per call, and the pixel loops only add and look up.
    // sourceX/sourceY give the source column or row of a rotated-crop position.
    auto sourceX = [&](uint32_t r) { return cx + r; };
    auto sourceXReversed = [&](uint32_t r) { return cx + cw - 1 - r; };
    auto sourceY = [&](uint32_t r) { return cy + r; };
    auto sourceYReversed = [&](uint32_t r) { return cy + ch - 1 - r; };
    // Column (of x) and row (of y) terms of a plane whose lines are `stride` bytes; `uv` gives the
    // chroma plane's terms for the sample of destination pixel (2x, 2y).
    thread_local std::vector<size_t> xTerms, yTerms;
    auto tabulate = [&](bool uv) {
        const uint32_t nx = uv ? dw / 2 : dw;
        const uint32_t ny = uv ? dh / 2 : dh;
        const uint32_t step = uv ? 2 : 1;
        xTerms.resize(nx);
        yTerms.resize(ny);
        auto column = [uv](uint32_t sx) { return size_t(uv ? sx & ~1u : sx); };
        auto row = [uv, &src](uint32_t sy) { return size_t(uv ? sy / 2 : sy) * src.width; };
        for (uint32_t x = 0; x < nx; ++x) {
            const uint32_t rx = uint32_t(uint64_t(x * step) * rw / dw);
            switch (rotation) {
            case G2dRotate90: // clockwise
                xTerms[x] = row(sourceYReversed(rx));
                break;
            case G2dRotate180:
                xTerms[x] = column(sourceXReversed(rx));
                break;
            case G2dRotate270:
                xTerms[x] = row(sourceY(rx));
                break;
            default:
                xTerms[x] = column(sourceX(rx));
                break;
            }
        }
        for (uint32_t y = 0; y < ny; ++y) {
            const uint32_t ry = uint32_t(uint64_t(y * step) * rh / dh);
            switch (rotation) {
            case G2dRotate90:
                yTerms[y] = column(sourceX(ry));
                break;
            case G2dRotate180:
                yTerms[y] = row(sourceYReversed(ry));
                break;
            case G2dRotate270:
                yTerms[y] = column(sourceXReversed(ry));
                break;
            default:
                yTerms[y] = row(sourceY(ry));
                break;
            }
        }
    };

    tabulate(false);
    // Unscaled and unrotated, a destination line is a run of one source line.
    const bool straight
        = rotation != G2dRotate90 && rotation != G2dRotate180 && rotation != G2dRotate270 && rw == dw;
    for (uint32_t y = 0; y < dh; ++y) {
        uint8_t *out = d.y + size_t(dy0 + y) * dst.width + dx0;
        const uint8_t *in = s.y + yTerms[y];
        if (straight) {
            std::memcpy(out, in + xTerms[0], dw);
            continue;
        }
        for (uint32_t x = 0; x < dw; ++x)
            out[x] = in[xTerms[x]];
    }
    tabulate(true);
    const bool swapUv = src.format != dst.format;
    const int first = swapUv ? 1 : 0;
    for (uint32_t y = 0; y < dh / 2; ++y) {
        uint8_t *out = d.uv + size_t(dy0 / 2 + y) * dst.width + (dx0 & ~1u);
        const uint8_t *in = s.uv + yTerms[y];
        for (uint32_t x = 0; x < dw / 2; ++x) {
            const uint8_t *pair = in + xTerms[x];
            out[2 * x] = pair[first];
            out[2 * x + 1] = pair[1 - first];
        }
    }
    return 0;
}

} // namespace platform

#endif
