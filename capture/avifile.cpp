/*
 * Writes a single-video-stream AVI file and reads one back, through C-style functions around an
 * AviFile handle. Writing reserves a 2048-byte header and appends each frame as a "00db" chunk,
 * keeping an idx1 entry for it in memory. On close it appends the idx1 index, rewrites the header
 * with final sizes and counts, and truncates the file. Reading walks the top-level RIFF chunks,
 * takes stream parameters from the first hdrl list, and builds a per-frame table of data offsets
 * from idx1 or, lacking it, by walking the movi list. Failures set the global AVI_errno to an
 * AviError code.
 */
#include "avifile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Code of the most recent failure; no function here resets it to 0 on success, so read it only
// after a call reports failure.
int AVI_errno = 0;

// Indexed by AVI_errno: entry k describes the AviError whose value is k, with 0 meaning no error
// and 14 a fallback.
const char *const avi_errors[15] = {
    "avilib - No Error",
    "avilib - AVI file size limit reached",
    "avilib - Error opening AVI file",
    "avilib - Error reading from AVI file",
    "avilib - Error writing to AVI file",
    "avilib - Error writing index (file may still be useable)",
    "avilib - Error closing AVI file",
    "avilib - Operation (read/write) not permitted",
    "avilib - Out of memory (malloc failed)",
    "avilib - Not an AVI file",
    "avilib - AVI file has no header list (corrupted?)",
    "avilib - AVI file has no MOVI list (corrupted?)",
    "avilib - AVI file has no video data",
    "avilib - operation needs an index",
    "avilib - Unknown Error",
};

namespace {

// Reserved size of the header; the first movi chunk starts at this offset, and buildHeader always
// fills exactly this many bytes.
constexpr int HEADERBYTES = 2048;
// AVI_write_frame refuses a frame once its chunk, the idx1 header and all index entries would pass
// this length.
constexpr int64_t AVI_MAX_LEN = 0xFEFFF7FF; // stay below 4 GB with the index
constexpr uint32_t PLACEHOLDER_SIZE = 0xFEFFF003;
// Index entries added per reallocation, 16 bytes each, so 64 KiB at a time.
constexpr int64_t INDEX_GROWTH = 4096;
// Standard AVI main-header flags and, below, the index-entry key frame flag.
constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_MUSTUSEINDEX = 0x20;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// Stores v little-endian, as AVI integers are.
void putLong(unsigned char *p, uint32_t v)
{
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
    p[2] = (v >> 16) & 0xff;
    p[3] = (v >> 24) & 0xff;
}

// Reads a little-endian 32-bit value; the inverse of putLong.
uint32_t getLong(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Writes all of buffer unless the file refuses; the bytes written.
int64_t writeAll(int fd, const void *buffer, size_t length)
{
    const char *p = static_cast<const char *>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, p + done, length - done);
        // A signal interrupted the call before any byte moved; retry rather than treat it as a
        // failure.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes or a real error ends the loop; the short count tells the caller.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

// Reads up to length bytes at offset with pread, which leaves the file position alone, so the
// reader never seeks. Retries on EINTR and returns the count read, which is short at end of file
// or on error.
int64_t readAt(int fd, void *buffer, size_t length, int64_t offset)
{
    char *p = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, p + done, length - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

// Assembles the 2048-byte header. Final: the sizes, counts and INFO list of a closed file;
// otherwise placeholders.
class HeaderBuilder
{
public:
    // Zeroes the whole buffer first, so every field skipped or left unwritten stays zero.
    explicit HeaderBuilder(unsigned char *out)
        : m_out(out)
    {
        std::memset(out, 0, HEADERBYTES);
    }
    // Copies exactly 4 bytes; t must be a four-character code.
    void tag(const char *t)
    {
        std::memcpy(m_out + m_n, t, 4);
        m_n += 4;
    }
    void word(uint32_t v)
    {
        putLong(m_out + m_n, v);
        m_n += 4;
    }
    void half(uint16_t v)
    {
        m_out[m_n] = v & 0xff;
        m_out[m_n + 1] = (v >> 8) & 0xff;
        m_n += 2;
    }
    // Advances the cursor over bytes that keep their zero value.
    void skip(int bytes) { m_n += bytes; }
    int at() const { return m_n; }

private:
    unsigned char *m_out;
    // Write cursor; there is no bounds check, so callers must keep the layout within HEADERBYTES.
    int m_n = 0;
};

// Lays out RIFF, the hdrl list with avih and strl (strh, strf), an optional INFO list, a JUNK pad
// and the movi list header, so the movi tag always ends at byte 2048. final selects real sizes and
// counts; otherwise those fields hold PLACEHOLDER_SIZE or zero.
void buildHeader(const AviFile *avi, unsigned char *out, bool final, bool indexOk, int64_t moviEnd,
                 int64_t fileLength)
{
    HeaderBuilder h(out);
    // Microseconds per frame, rounded: 25 fps gives 40000. A near-zero rate gives 0 so it is never
    // divided by.
    const uint32_t usPerFrame = avi->fps < 0.001 ? 0 : uint32_t(1000000.0 / avi->fps + 0.5);
    const uint32_t frames = final ? uint32_t(avi->video_frames) : 0;
    uint32_t flags = AVIF_HASINDEX | AVIF_ISINTERLEAVED;
    // A failed index write drops AVIF_HASINDEX so readers do not look for idx1.
    if (final && !indexOk)
        flags = AVIF_ISINTERLEAVED;
    if (avi->must_use_index)
        flags |= AVIF_MUSTUSEINDEX;

    h.tag("RIFF");
    // The RIFF size counts everything after this chunk's 8 header bytes.
    h.word(final ? uint32_t(fileLength - 8) : PLACEHOLDER_SIZE);
    h.tag("AVI ");
    h.tag("LIST");
    h.word(192);
    h.tag("hdrl");

    h.tag("avih");
    h.word(56);
    h.word(usPerFrame);
    h.word(0); // max bytes per second
    h.word(0); // padding granularity
    h.word(flags);
    h.word(frames);
    h.word(0); // initial frames
    h.word(1); // streams
    h.word(0); // suggested buffer size
    h.word(uint32_t(avi->width));
    h.word(uint32_t(avi->height));
    h.skip(16);

    h.tag("LIST");
    h.word(116);
    h.tag("strl");
    h.tag("strh");
    h.word(56);
    h.tag("vids");
    // The stream handler is the compressor code, all zero for RGB (see AVI_set_video).
    std::memcpy(out + h.at(), avi->compressor, 4);
    h.skip(4);
    h.word(0); // flags
    h.word(0); // priority, language
    h.word(0); // initial frames
    // Scale 1000000 with rate fps×1000000 keeps fractional rates: 29.97 fps becomes rate 29970000.
    h.word(1000000);
    h.word(uint32_t(avi->fps * 1000000.0 + 0.5));
    h.word(0); // start
    h.word(frames);
    h.word(0); // suggested buffer size
    h.word(0xFFFFFFFF); // quality
    h.word(0); // sample size
    h.skip(8); // frame rectangle

    h.tag("strf");
    // BITMAPINFOHEADER: size 40, width, height, 1 plane, 24 bits, compression, then an image size
    // of width×height×3.
    h.word(40);
    h.word(40);
    h.word(uint32_t(avi->width));
    h.word(uint32_t(avi->height));
    h.half(1);
    h.half(24);
    std::memcpy(out + h.at(), avi->compressor, 4);
    h.skip(4);
    h.word(uint32_t(avi->width) * uint32_t(avi->height) * 3u);
    h.skip(16);

    // Only the final header carries the INFO list with a zero-filled 64-byte ISFT entry; the JUNK
    // pad below shrinks by its 84 bytes.
    if (final) {
        h.tag("LIST");
        h.word(76);
        h.tag("INFO");
        h.tag("ISFT");
        h.word(64);
        h.skip(64);
    }
    // Pad so that the JUNK header, the JUNK data and the 12-byte movi list header end exactly at
    // HEADERBYTES. After the pad the cursor sits at 2036, leaving room for LIST, the size and
    // "movi".
    const int junk = HEADERBYTES - 12 - h.at() - 8;
    h.tag("JUNK");
    h.word(uint32_t(junk));
    h.skip(junk);

    h.tag("LIST");
    // The movi list size counts from the movi tag at byte 2044 to the end of the last frame chunk.
    // Example: one 1000-byte frame ending at 3056 gives 1012.
    h.word(final ? uint32_t(moviEnd - (HEADERBYTES - 4)) : PLACEHOLDER_SIZE);
    h.tag("movi");
}

// Rewrites the placeholder header at offset 0, then seeks back to pos so later chunks append where
// they left off; it seeks back on failure as well.
bool avi_update_header(AviFile *avi)
{
    unsigned char header[HEADERBYTES];
    buildHeader(avi, header, false, true, 0, 0);
    if (::lseek(avi->fdes, 0, SEEK_SET) < 0 || writeAll(avi->fdes, header, HEADERBYTES) != HEADERBYTES) {
        ::lseek(avi->fdes, off_t(avi->pos), SEEK_SET);
        AVI_errno = AVI_ERR_CLOSE;
        return false;
    }
    ::lseek(avi->fdes, off_t(avi->pos), SEEK_SET);
    return true;
}

// Appends a 16-byte idx1 entry (tag, flags, offset, length), growing the table by INDEX_GROWTH
// entries when full. Returns false with AVI_ERR_NO_MEM if growth fails, leaving the old table
// intact.
bool avi_add_index_entry(AviFile *avi, const char *tag, uint32_t flags, int64_t pos, uint32_t len)
{
    if (avi->n_idx >= avi->max_idx) {
        const int64_t capacity = avi->max_idx + INDEX_GROWTH;
        void *grown = std::realloc(avi->idx, size_t(capacity) * 16);
        if (!grown) {
            AVI_errno = AVI_ERR_NO_MEM;
            return false;
        }
        avi->idx = static_cast<unsigned char(*)[16]>(grown);
        avi->max_idx = capacity;
    }
    unsigned char *e = avi->idx[avi->n_idx];
    std::memcpy(e, tag, 4);
    putLong(e + 4, flags);
    // The offset is the absolute file position of the chunk header, which the reader treats as
    // absolute because it is not below movi_start.
    putLong(e + 8, uint32_t(pos));
    putLong(e + 12, len);
    ++avi->n_idx;
    // max_len tracks the longest chunk recorded.
    if (len > avi->max_len)
        avi->max_len = len;
    return true;
}

// Writes one chunk: "00db", the length, the data, and a zero pad byte when the length is odd, so
// the next chunk starts on an even offset.
bool avi_write_data(AviFile *avi, const char *data, uint32_t length)
{
    unsigned char head[8];
    std::memcpy(head, "00db", 4);
    putLong(head + 4, length);
    bool ok = writeAll(avi->fdes, head, 8) == 8 && writeAll(avi->fdes, data, length) == int64_t(length);
    if (ok && (length & 1)) {
        const char pad = 0;
        ok = writeAll(avi->fdes, &pad, 1) == 1;
    }
    // On any short write the file position goes back to pos, so the next chunk overwrites the
    // partial one; pos itself is unchanged.
    if (!ok) {
        ::lseek(avi->fdes, off_t(avi->pos), SEEK_SET);
        AVI_errno = AVI_ERR_WRITE;
        return false;
    }
    // Example: a 1001-byte frame at pos 2048 moves pos to 2048+8+1001+1 = 3058.
    avi->pos += 8 + length + (length & 1);
    return true;
}

// Finalises a written file: appends idx1 at pos, rewrites the header with real sizes, then
// truncates at pos. Returns 0, or -1 when the index or the header failed.
int avi_close_output_file(AviFile *avi)
{
    // The frame data ends here; the header's movi size is taken from this value before idx1 moves
    // pos.
    const int64_t moviEnd = avi->pos;
    bool indexOk = true;
    {
        const size_t bytes = size_t(avi->n_idx) * 16;
        unsigned char head[8];
        std::memcpy(head, "idx1", 4);
        putLong(head + 4, uint32_t(bytes));
        if (writeAll(avi->fdes, head, 8) != 8
            || (bytes && writeAll(avi->fdes, avi->idx, bytes) != int64_t(bytes))) {
            AVI_errno = AVI_ERR_WRITE_INDEX;
            // pos is not advanced, so the truncation below cuts off any partial index.
            indexOk = false;
        } else {
            avi->pos += 8 + int64_t(bytes);
        }
    }
    unsigned char header[HEADERBYTES];
    buildHeader(avi, header, true, indexOk, moviEnd, avi->pos);
    // ftruncate drops any bytes beyond the written data, including those of a longer file already
    // at that name, since the output file is opened without O_TRUNC.
    if (::lseek(avi->fdes, 0, SEEK_SET) < 0 || writeAll(avi->fdes, header, HEADERBYTES) != HEADERBYTES
        || ::ftruncate(avi->fdes, off_t(avi->pos)) != 0) {
        AVI_errno = AVI_ERR_CLOSE;
        return -1;
    }
    return indexOk ? 0 : -1;
}

// ---- Reader ------------------------------------------------------------------------------------

constexpr int64_t MAX_HEADER_LIST = 1 << 20;

// Video data chunks of stream 00: "00db" (uncompressed) or "00dc" (compressed).
bool isVideoChunk(const unsigned char *tag)
{
    return tag[0] == '0' && tag[1] == '0' && tag[2] == 'd' && (tag[3] == 'b' || tag[3] == 'c');
}

// Appends a frame to video_index, doubling capacity from 1024. Returns false, which ends the scan,
// at 2^26 entries or when realloc fails (the latter with AVI_ERR_NO_MEM).
bool appendFrame(AviFile *avi, int64_t &capacity, int64_t pos, uint32_t len, uint32_t key)
{
    if (avi->video_frames >= capacity) {
        if (capacity >= (int64_t(1) << 26))
            return false;
        const int64_t grown = capacity ? capacity * 2 : 1024;
        void *p = std::realloc(avi->video_index, size_t(grown) * sizeof(AviVideoIndex));
        if (!p) {
            AVI_errno = AVI_ERR_NO_MEM;
            return false;
        }
        avi->video_index = static_cast<AviVideoIndex *>(p);
        capacity = grown;
    }
    avi->video_index[avi->video_frames++] = AviVideoIndex { pos, len, key };
    return true;
}

// Walks the hdrl list bytes, descending into nested LISTs. Takes compressor, frame rate and size
// from the first video stream and counts audio streams; each field read is checked against length.
void parseHeaderList(AviFile *avi, const unsigned char *list, int64_t length, bool &haveVideo)
{
    int64_t i = 0;
    // Set only by a video strh, so only the strf that follows it supplies width and height.
    bool lastWasVideo = false;
    while (i + 8 <= length) {
        const unsigned char *chunk = list + i;
        if (std::memcmp(chunk, "LIST", 4) == 0) {
            // Skips the LIST tag, size and list type, so the next chunk read is the list's first
            // child.
            i += 12; // step into the list
            continue;
        }
        const int64_t n = getLong(chunk + 4);
        const unsigned char *data = chunk + 8;
        const int64_t avail = length - i - 8;
        // A strh needs 28 bytes to reach the rate field at offset 24.
        if (std::memcmp(chunk, "strh", 4) == 0 && avail >= 28 && n >= 28) {
            lastWasVideo = false;
            if (std::memcmp(data, "vids", 4) == 0 && !haveVideo) {
                std::memcpy(avi->compressor, data + 4, 4);
                avi->compressor[4] = 0;
                const uint32_t scale = getLong(data + 20);
                const uint32_t rate = getLong(data + 24);
                // fps = rate/scale, e.g. 30000/1001 gives 29.97; a zero scale gives 0.
                avi->fps = scale ? double(rate) / double(scale) : 0.0;
                haveVideo = true;
                lastWasVideo = true;
            } else if (std::memcmp(data, "auds", 4) == 0) {
                if (avi->anum >= AVI_MAX_AUDIO_TRACKS)
                    std::fprintf(stderr, "error - only %d audio tracks supported\n", AVI_MAX_AUDIO_TRACKS);
                else
                    ++avi->anum;
            }
        } else if (std::memcmp(chunk, "strf", 4) == 0 && lastWasVideo && avail >= 12 && n >= 12) {
            // Width and height sit at offsets 4 and 8 of the BITMAPINFOHEADER; the top bit is
            // cleared so the int stays non-negative.
            avi->width = int(getLong(data + 4) & 0x7fffffff);
            avi->height = int(getLong(data + 8) & 0x7fffffff);
            lastWasVideo = false;
        }
        // Chunks are padded to even length: a 5-byte chunk advances 8+5+1 = 14. A huge n simply
        // ends the loop.
        i += 8 + n + (n & 1);
    }
}

// Checks the RIFF/AVI signature and scans top-level chunks for the first hdrl, movi and idx1. It
// then fills video_index from idx1 if present, otherwise from the movi chunks.
bool avi_parse_input_file(AviFile *avi)
{
    unsigned char head[12];
    if (readAt(avi->fdes, head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "AVI ", 4) != 0) {
        AVI_errno = AVI_ERR_NO_AVI;
        return false;
    }
    bool haveHeader = false;
    bool haveVideo = false;
    int64_t moviEnd = -1;
    int64_t idxPos = -1;
    int64_t idxLen = 0;
    int64_t pos = 12;
    while (pos + 8 <= avi->file_size) {
        unsigned char chunk[12];
        if (readAt(avi->fdes, chunk, 8, pos) != 8)
            break;
        int64_t n = getLong(chunk + 4);
        // Clamps a size that runs past the end of the file, so pos stays within it while always
        // advancing by at least 8.
        if (n > avi->file_size - pos - 8)
            n = avi->file_size - pos - 8;
        if (std::memcmp(chunk, "LIST", 4) == 0 && n >= 4 && readAt(avi->fdes, chunk + 8, 4, pos + 8) == 4) {
            if (std::memcmp(chunk + 8, "hdrl", 4) == 0 && !haveHeader) {
                // The header list is capped at MAX_HEADER_LIST bytes; the extra byte keeps malloc
                // from being asked for 0.
                const int64_t len = n - 4 > MAX_HEADER_LIST ? MAX_HEADER_LIST : n - 4;
                auto *list = static_cast<unsigned char *>(std::malloc(size_t(len) + 1));
                if (!list) {
                    AVI_errno = AVI_ERR_NO_MEM;
                    return false;
                }
                // A short read leaves haveHeader false, so a later hdrl list may still be tried.
                if (readAt(avi->fdes, list, size_t(len), pos + 12) == len) {
                    haveHeader = true;
                    parseHeaderList(avi, list, len, haveVideo);
                }
                std::free(list);
            } else if (std::memcmp(chunk + 8, "movi", 4) == 0 && avi->movi_start < 0) {
                // movi_start is the offset of the "movi" list type, right after the LIST header;
                // moviEnd is the end of the list data.
                avi->movi_start = pos + 8;
                moviEnd = pos + 8 + n;
            }
        } else if (std::memcmp(chunk, "idx1", 4) == 0 && idxPos < 0) {
            idxPos = pos + 8;
            idxLen = n;
        }
        pos += 8 + n + (n & 1);
    }
    if (!haveHeader) {
        AVI_errno = AVI_ERR_NO_HDRL;
        return false;
    }
    if (avi->movi_start < 0) {
        AVI_errno = AVI_ERR_NO_MOVI;
        return false;
    }

    int64_t capacity = 0;
    if (idxPos >= 0) {
        // Offsets are either absolute or relative to the "movi" tag; the first entry tells.
        const int64_t entries = idxLen / 16;
        int64_t base = -1;
        unsigned char e[16];
        for (int64_t k = 0; k < entries; ++k) {
            if (readAt(avi->fdes, e, 16, idxPos + k * 16) != 16)
                break;
            if (!isVideoChunk(e))
                continue;
            const int64_t offset = getLong(e + 8);
            if (base < 0)
                base = offset < avi->movi_start ? avi->movi_start : 0;
            const int64_t chunkPos = base + offset;
            const uint32_t len = getLong(e + 12);
            // Entries whose data would run past the end of the file are dropped.
            if (chunkPos + 8 + int64_t(len) > avi->file_size)
                continue;
            // video_index keeps the data offset, past the 8-byte chunk header.
            if (!appendFrame(avi, capacity, chunkPos + 8, len, (getLong(e + 4) & AVIIF_KEYFRAME) ? 1 : 0))
                break;
        }
    } else {
        // Without idx1, walks the chunks after the movi tag; every frame found this way is marked
        // as a key frame.
        int64_t p = avi->movi_start + 4;
        while (p + 8 <= moviEnd) {
            unsigned char c[8];
            if (readAt(avi->fdes, c, 8, p) != 8)
                break;
            const int64_t n = getLong(c + 4);
            if (std::memcmp(c, "LIST", 4) == 0) {
                // Descends into nested lists by skipping their 12-byte header.
                p += 12;
                continue;
            }
            // A chunk that overruns the file ends the walk.
            if (n > avi->file_size - p - 8)
                break;
            if (isVideoChunk(c) && !appendFrame(avi, capacity, p + 8, uint32_t(n), 1))
                break;
            p += 8 + n + (n & 1);
        }
    }
    // Fails only when neither a video stream header nor any video chunk was found.
    if (!haveVideo && avi->video_frames == 0) {
        AVI_errno = AVI_ERR_NO_VIDS;
        return false;
    }
    return true;
}

// Builds a read handle on fd, zeroed by calloc, with movi_start -1 meaning not found. On failure
// the handle is freed but fd is left open for the caller.
AviFile *openReader(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        AVI_errno = AVI_ERR_OPEN;
        return nullptr;
    }
    auto *avi = static_cast<AviFile *>(std::calloc(1, sizeof(AviFile)));
    if (!avi) {
        AVI_errno = AVI_ERR_NO_MEM;
        return nullptr;
    }
    avi->fdes = fd;
    avi->mode = AVI_MODE_READ;
    avi->movi_start = -1;
    avi->file_size = st.st_size;
    if (!avi_parse_input_file(avi)) {
        std::free(avi->video_index);
        std::free(avi);
        return nullptr;
    }
    return avi;
}

} // namespace

// Creates or opens filename for writing and reserves HEADERBYTES of zeros, so the first frame
// chunk goes at 2048. The real header comes from AVI_set_video and AVI_close.
AviFile *AVI_open_output_file(const char *filename)
{
    auto *avi = static_cast<AviFile *>(std::calloc(1, sizeof(AviFile)));
    if (!avi) {
        AVI_errno = AVI_ERR_NO_MEM;
        return nullptr;
    }
    avi->fdes = ::open(filename, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (avi->fdes < 0) {
        AVI_errno = AVI_ERR_OPEN;
        std::free(avi);
        return nullptr;
    }
    unsigned char zeros[HEADERBYTES] = {};
    if (writeAll(avi->fdes, zeros, HEADERBYTES) != HEADERBYTES) {
        ::close(avi->fdes);
        AVI_errno = AVI_ERR_WRITE;
        std::free(avi);
        return nullptr;
    }
    avi->pos = HEADERBYTES;
    avi->mode = AVI_MODE_WRITE;
    avi->anum = 0;
    avi->movi_start = -1;
    return avi;
}

// Records the video parameters and rewrites the placeholder header; a failure there only sets
// AVI_errno. A null compressor, or one beginning with "RGB", leaves the code all zero.
void AVI_set_video(AviFile *avi, int width, int height, double fps, const char *compressor)
{
    if (!avi || avi->mode == AVI_MODE_READ)
        return;
    avi->width = width;
    avi->height = height;
    avi->fps = fps;
    std::memset(avi->compressor, 0, sizeof avi->compressor);
    if (compressor && std::strncmp(compressor, "RGB", 3) != 0)
        std::strncpy(avi->compressor, compressor, 4);
    avi_update_header(avi);
}

// Appends one frame chunk and its index entry. Returns 0 on success, or -1 with AVI_errno set.
int AVI_write_frame(AviFile *avi, const char *data, long bytes, int keyframe)
{
    if (!avi || avi->mode == AVI_MODE_READ) {
        AVI_errno = AVI_ERR_NOT_PERM;
        return -1;
    }
    // The check counts the chunk header, the data, the idx1 header and all index entries including
    // this one. At pos 2048 with no entries, a 1000-byte frame needs 2048+8+1000+8+16 = 3080.
    if (bytes < 0 || avi->pos + 8 + bytes + 8 + (avi->n_idx + 1) * 16 > AVI_MAX_LEN) {
        AVI_errno = AVI_ERR_SIZELIM;
        return -1;
    }
    const uint32_t length = uint32_t(bytes);
    // The index entry goes first, so a failed allocation leaves the file untouched.
    if (!avi_add_index_entry(avi, "00db", keyframe ? AVIIF_KEYFRAME : 0, avi->pos, length))
        return -1;
    if (!avi_write_data(avi, data, length)) {
        --avi->n_idx; // the index lists only written chunks
        return -1;
    }
    // Start of the chunk just written, recovered from the advanced pos.
    avi->last_pos = avi->pos - 8 - length - (length & 1);
    avi->last_len = length;
    ++avi->video_frames;
    return 0;
}

// Finalises a write handle, then closes fd and frees the handle and both tables. Returns the
// finalisation result, or 0 for read handles; the handle must not be used afterwards.
int AVI_close(AviFile *avi)
{
    if (!avi)
        return -1;
    int ret = 0;
    if (avi->mode == AVI_MODE_WRITE)
        ret = avi_close_output_file(avi);
    ::close(avi->fdes);
    std::free(avi->idx);
    std::free(avi->video_index);
    std::free(avi);
    return ret;
}

// Opens filename read-only and parses it, closing the descriptor again if parsing fails.
AviFile *AVI_open_input_file(const char *filename)
{
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        AVI_errno = AVI_ERR_OPEN;
        return nullptr;
    }
    AviFile *avi = openReader(fd);
    if (!avi)
        ::close(fd);
    return avi;
}

// Parses an already open descriptor; on failure fd stays open and belongs to the caller, while on
// success AVI_close closes it.
AviFile *AVI_open_fd(int fd)
{
    return openReader(fd);
}

long AVI_video_frames(const AviFile *avi)
{
    return avi ? avi->video_frames : 0;
}

int AVI_video_width(const AviFile *avi)
{
    return avi ? avi->width : 0;
}

int AVI_video_height(const AviFile *avi)
{
    return avi ? avi->height : 0;
}

double AVI_frame_rate(const AviFile *avi)
{
    return avi ? avi->fps : 0.0;
}

const char *AVI_video_compressor(const AviFile *avi)
{
    return avi ? avi->compressor : "";
}

// Returns -1 for null or write handles, or for a frame outside 0..video_frames-1.
long AVI_frame_size(const AviFile *avi, long frame)
{
    if (!avi || avi->mode != AVI_MODE_READ || !avi->video_index || frame < 0 || frame >= avi->video_frames)
        return -1;
    return long(avi->video_index[frame].len);
}

// Reads the frame into buffer, which must hold at least its length, and stores the key flag when
// keyframe is non-null. Returns the length, or -1 with AVI_errno set.
long AVI_read_frame(AviFile *avi, long frame, char *buffer, long size, int *keyframe)
{
    if (!avi || avi->mode != AVI_MODE_READ) {
        AVI_errno = AVI_ERR_NOT_PERM;
        return -1;
    }
    const long length = AVI_frame_size(avi, frame);
    if (length < 0 || !buffer || size < length) {
        AVI_errno = AVI_ERR_READ;
        return -1;
    }
    const AviVideoIndex &e = avi->video_index[frame];
    if (readAt(avi->fdes, buffer, size_t(length), e.pos) != length) {
        AVI_errno = AVI_ERR_READ;
        return -1;
    }
    if (keyframe)
        *keyframe = int(e.key);
    return length;
}
