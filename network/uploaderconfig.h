#pragma once

#include <QString>

// Settings of the screening uploader, kept in its own store (group "VisionScreening").
struct UploaderConfig
{
    QString macAddress = QStringLiteral("78:22:88:55:1C:3B");
    QString videoPath = QStringLiteral("/tmp/pupil_video.avi");
    int region = 0; // UploadRegion
    int timeoutSeconds = 92;
    int maxRetries = 3;
    int retryDelayMs = 2000;
};
