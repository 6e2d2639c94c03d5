/*
 * make asks ffmpeg to encode a synthetic test pattern into a raw Annex B file. It then splits the
 * file on start codes into NAL units and groups them into pictures, each closed by its slice.
 * accessUnits holds each group again with four-byte start codes, ready to be written as one frame.
 * error carries the reason when encoding or reading fails. probeFrameCount and decodesCleanly give
 * a recorded file to ffprobe and ffmpeg as decoders independent of the code under test.
 */
#pragma once

// A short real H.264 stream made with Debian's ffmpeg (libx264, every picture a key frame), split
// into pictures, plus ffprobe/ffmpeg checks of a recorded file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

struct H264Fixture
{
    // One NAL unit; type is the low five bits of its first byte, the H.264 nal_unit_type.
    struct Nal
    {
        int type;
        QByteArray bytes; // without start code
    };
    int width = 64;
    int height = 48;
    std::vector<std::vector<Nal>> pictures; // NAL units of each picture, parameter sets first
    std::vector<QByteArray> accessUnits; // the same, Annex B
    QString error;

    // A stream with no unit of type 1 or 5 yields no pictures and so counts as a failure too.
    bool ok() const { return error.isEmpty() && !pictures.empty(); }

    static H264Fixture make(const QString &dir, int frames)
    {
        H264Fixture f;
        const QString out = QDir(dir).filePath(QStringLiteral("fixture.h264"));
        QProcess p;
        // -g 1 makes every picture a key frame and -bf 0 forbids B-frames, so each access unit
        // decodes on its own and in file order.
        p.start(QStringLiteral("/usr/bin/ffmpeg"),
                { "-nostdin",  "-v",
                  "error",     "-y",
                  "-f",        "lavfi",
                  "-i",        QStringLiteral("testsrc=size=%1x%2:rate=60").arg(f.width).arg(f.height),
                  "-frames:v", QString::number(frames),
                  "-c:v",      "libx264",
                  "-g",        "1",
                  "-bf",       "0",
                  "-pix_fmt",  "yuv420p",
                  "-f",        "h264",
                  out });
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            f.error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return f;
        }
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) {
            f.error = QStringLiteral("no ffmpeg output");
            return f;
        }
        const QByteArray s = file.readAll();
        std::vector<Nal> current;
        int i = 0;
        auto startCodeAt
            = [&](int at) { return at + 3 <= s.size() && s[at] == 0 && s[at + 1] == 0 && s[at + 2] == 1; };
        while (i < s.size() && !startCodeAt(i))
            ++i;
        while (i < s.size()) {
            const int begin = i + 3;
            int end = begin;
            while (end < s.size() && !startCodeAt(end))
                ++end;
            int stop = end;
            // A four-byte start code 00 00 00 01 is found at its last three bytes, so its leading
            // zero is trimmed from the previous unit. For example, in 67 xx 00 00 00 01, end stops
            // at offset 3 and stop steps back to 2. This is done only when another start code
            // follows.
            while (end < s.size() && stop > begin && s[stop - 1] == 0)
                --stop; // the zero of a four-byte start code
            const QByteArray nal = s.mid(begin, stop - begin);
            i = end;
            // Two adjacent start codes give an empty unit, which is dropped.
            if (nal.isEmpty())
                continue;
            const int type = nal[0] & 0x1f;
            current.push_back({ type, nal });
            // Types 1 and 5 are coded slices: the units gathered since the last slice, parameter
            // sets first, close one picture, one slice per picture. Units after the last slice are
            // never flushed.
            if (type == 1 || type == 5) {
                QByteArray au;
                for (const Nal &n : current)
                    au += QByteArray("\0\0\0\1", 4) + n.bytes;
                f.accessUnits.push_back(au);
                f.pictures.push_back(std::move(current));
                current.clear();
            }
        }
        return f;
    }

    // Frames ffprobe counts by decoding, or -1.
    static int probeFrameCount(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/ffprobe"),
                { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path });
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return -1;
        // With csv=p=0 the output is one line such as h264,12: the codec name, then the frame
        // count found by decoding.
        const QStringList fields = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(',');
        if (fields.size() != 2 || fields[0] != QLatin1String("h264"))
            return -1;
        bool ok = false;
        const int n = fields[1].toInt(&ok);
        return ok ? n : -1;
    }

    // ffmpeg decodes the whole file without an error message.
    static bool decodesCleanly(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/ffmpeg"),
                { "-nostdin", "-v", "error", "-i", path, "-f", "null", "-" });
        // At -v error any text on stderr means a decode problem, even when the exit code is 0.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
            && p.readAllStandardError().trimmed().isEmpty();
    }
};
