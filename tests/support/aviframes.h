#pragma once

// For tests that link the capture library: the number of video frames in an AVI file, read back
// with the project's own AVI reader, or -1 when the file does not open as an AVI.

#include "avifile.h"

#include <QString>

inline int aviFrames(const QString &path)
{
    AviFile *avi = AVI_open_input_file(path.toLocal8Bit().constData());
    if (!avi)
        return -1;
    const int n = int(AVI_video_frames(avi));
    AVI_close(avi);
    return n;
}
