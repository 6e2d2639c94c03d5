// Feeds arbitrary bytes to the AVI reader. It must never crash, and every frame it lists lies
// inside the file and reads back with the length it reports.
#include "avifile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("avi", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    AviFile *avi = AVI_open_fd(fd);
    if (!avi) {
        ::close(fd);
        return 0;
    }
    std::vector<char> buffer;
    const long frames = AVI_video_frames(avi);
    for (long i = 0; i < frames; ++i) {
        const long length = AVI_frame_size(avi, i);
        if (length < 0 || size_t(length) > size)
            std::abort();
        buffer.resize(size_t(length) + 1);
        int key = -1;
        if (AVI_read_frame(avi, i, buffer.data(), long(buffer.size()), &key) != length
            || (key != 0 && key != 1))
            std::abort();
    }
    if (AVI_write_frame(avi, "x", 1, 1) != -1)
        std::abort();
    AVI_close(avi);
    return 0;
}
