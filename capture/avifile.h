#pragma once

// A small AVI file writer (one H.264 video stream, no audio) and its reading counterpart.
// C-style functions around a handle; the last failure's code is in AVI_errno.

#include <cstdint>

enum AviError : int {
    AVI_ERR_SIZELIM = 1, // file size limit reached
    AVI_ERR_OPEN = 2, // opening the file failed
    AVI_ERR_WRITE = 4, // write error
    AVI_ERR_WRITE_INDEX = 5, // writing the index failed (the file may still be usable)
    AVI_ERR_CLOSE = 6, // rewriting the header or truncating the file failed
    AVI_ERR_NOT_PERM = 7, // operation not permitted on this handle
    AVI_ERR_NO_MEM = 8,
    AVI_ERR_NO_AVI = 9,
    AVI_ERR_NO_HDRL = 10,
    AVI_ERR_NO_MOVI = 11,
    AVI_ERR_NO_VIDS = 12,
    AVI_ERR_NO_IDX = 13,
    AVI_ERR_READ = 3,
};

enum AviMode : int { AVI_MODE_WRITE = 0, AVI_MODE_READ = 1 };

constexpr int AVI_MAX_AUDIO_TRACKS = 8;

// One frame of a file being read: where its data starts, its length and whether it is a key frame.
struct AviVideoIndex
{
    int64_t pos;
    uint32_t len;
    uint32_t key;
};

struct AviFile
{
    int fdes;
    int mode;
    int width;
    int height;
    double fps;
    char compressor[5];
    int video_frames;
    uint32_t max_len;
    int64_t pos;
    // Writer: the idx1 entries, 16 bytes each.
    int64_t n_idx;
    int64_t max_idx;
    unsigned char (*idx)[16];
    int64_t last_pos;
    uint32_t last_len;
    int must_use_index;
    int anum;
    // Reader: the video frames found in the index (or the movi list).
    AviVideoIndex *video_index;
    int64_t movi_start;
    int64_t file_size;
};

extern int AVI_errno;
extern const char *const avi_errors[15];

AviFile *AVI_open_output_file(const char *filename);
void AVI_set_video(AviFile *avi, int width, int height, double fps, const char *compressor);
int AVI_write_frame(AviFile *avi, const char *data, long bytes, int keyframe);
int AVI_close(AviFile *avi);

AviFile *AVI_open_input_file(const char *filename);
AviFile *AVI_open_fd(int fd);

// Reading accessors.
long AVI_video_frames(const AviFile *avi);
int AVI_video_width(const AviFile *avi);
int AVI_video_height(const AviFile *avi);
double AVI_frame_rate(const AviFile *avi);
const char *AVI_video_compressor(const AviFile *avi);
// Length of frame n, or -1.
long AVI_frame_size(const AviFile *avi, long frame);
// Copies frame n into buffer (at most size bytes); its length, or -1.
long AVI_read_frame(AviFile *avi, long frame, char *buffer, long size, int *keyframe);
