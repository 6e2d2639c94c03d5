// The AVI writer's file layout, its failures, and the reader on good and broken files. The
// recordings are checked with Debian's ffprobe and ffmpeg.
#include "avifile.h"
#include "h264fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Reads a little-endian 32-bit value at byte offset at, the byte order of every RIFF size and AVI
// header field.
uint32_t le32(const QByteArray &b, int at)
{
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8)
        | (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}

// An unreadable file gives an empty array, so the size checks that follow fail instead of
// crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAviFile : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole test object; each test uses its own file name, except
    // broken.avi, which every data row truncates and rewrites.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // A closed file with no frames has a fixed 2048-byte header ending in an empty movi list, then
    // an idx1 chunk of length 0: 2056 bytes in all.
    void emptyFileLayout()
    {
        AviFile *avi = AVI_open_output_file(path("empty.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_set_video(avi, 1920, 1080, 60.0, "H264");
        QCOMPARE(AVI_close(avi), 0);
        const QByteArray b = readAll(path("empty.avi"));
        QCOMPARE(b.size(), 2056);
        QCOMPARE(b.mid(0, 4), QByteArray("RIFF"));
        // The RIFF size counts everything after its own 8 bytes: 2056 - 8.
        QCOMPARE(le32(b, 4), 2048u);
        QCOMPARE(b.mid(8, 4), QByteArray("AVI "));
        QCOMPARE(b.mid(12, 4), QByteArray("LIST"));
        QCOMPARE(le32(b, 16), 192u);
        QCOMPARE(b.mid(24, 4), QByteArray("avih"));
        // 1e6 / 60 = 16666.7, stored rounded as 16667.
        QCOMPARE(le32(b, 32), 16667u); // microseconds per frame
        // In the AVI format 0x10 is AVIF_HASINDEX and 0x100 is AVIF_ISINTERLEAVED.
        QCOMPARE(le32(b, 44), 0x110u); // flags
        QCOMPARE(le32(b, 48), 0u); // total frames
        QCOMPARE(le32(b, 56), 1u); // streams
        QCOMPARE(le32(b, 64), 1920u);
        QCOMPARE(le32(b, 68), 1080u);
        QCOMPARE(b.mid(88, 4), QByteArray("LIST"));
        QCOMPARE(le32(b, 92), 116u);
        QCOMPARE(b.mid(100, 4), QByteArray("strh"));
        QCOMPARE(b.mid(108, 8), QByteArray("vidsH264"));
        QCOMPARE(le32(b, 128), 1000000u); // scale
        // rate / scale = 60000000 / 1000000 = 60 frames per second.
        QCOMPARE(le32(b, 132), 60000000u); // rate
        QCOMPARE(le32(b, 148), 0xFFFFFFFFu); // quality
        QCOMPARE(b.mid(164, 4), QByteArray("strf"));
        QCOMPARE(le32(b, 172), 40u);
        QCOMPARE(b.mid(188, 4), QByteArray("H264"));
        // 1920 * 1080 * 3 bytes.
        QCOMPARE(le32(b, 192), 6220800u); // image size
        QCOMPARE(b.mid(212, 4), QByteArray("LIST"));
        QCOMPARE(le32(b, 216), 76u);
        QCOMPARE(b.mid(220, 8), QByteArray("INFOISFT"));
        QCOMPARE(b.mid(296, 4), QByteArray("JUNK"));
        // The JUNK chunk fills the gap up to the movi list: 296 + 8 + 1732 = 2036.
        QCOMPARE(le32(b, 300), 1732u);
        QCOMPARE(b.mid(2036, 4), QByteArray("LIST"));
        // The movi list holds only its own fourcc.
        QCOMPARE(le32(b, 2040), 4u);
        QCOMPARE(b.mid(2044, 4), QByteArray("movi"));
        QCOMPARE(b.mid(2048, 4), QByteArray("idx1"));
        QCOMPARE(le32(b, 2052), 0u);
    }

    // Before close, the header is already on disk with placeholder sizes and no INFO list. The
    // JUNK chunk starts where INFO goes later and still reaches 2036: 212 + 8 + 1816.
    void placeholderHeaderBeforeClose()
    {
        AviFile *avi = AVI_open_output_file(path("open.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_set_video(avi, 64, 48, 25.0, "H264");
        const QByteArray b = readAll(path("open.avi"));
        QCOMPARE(b.size(), 2048);
        QCOMPARE(le32(b, 4), 0xFEFFF003u);
        // 1e6 / 25.
        QCOMPARE(le32(b, 32), 40000u);
        QCOMPARE(b.mid(212, 4), QByteArray("JUNK"));
        QCOMPARE(le32(b, 216), 1816u);
        QCOMPARE(le32(b, 2040), 0xFEFFF003u);
        QCOMPARE(AVI_close(avi), 0);
    }

    void chunksPaddingAndIndex()
    {
        AviFile *avi = AVI_open_output_file(path("chunks.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_set_video(avi, 64, 48, 60.0, "RGB24");
        const QByteArray odd(1001, 'a');
        const QByteArray even(10, 'b');
        QCOMPARE(AVI_write_frame(avi, odd.constData(), odd.size(), 1), 0);
        QCOMPARE(AVI_write_frame(avi, even.constData(), even.size(), 0), 0);
        QCOMPARE(AVI_close(avi), 0);
        const QByteArray b = readAll(path("chunks.avi"));
        // 2048 header, 8+1001+1 and 8+10 chunks, then idx1 with two entries.
        QCOMPARE(b.size(), 2048 + 1010 + 18 + 8 + 32);
        QCOMPARE(le32(b, 4), uint32_t(b.size() - 8));
        QCOMPARE(b.mid(108, 8), QByteArray("vids\0\0\0\0", 8)); // RGB gives no handler tag
        QCOMPARE(le32(b, 48), 2u);
        // The movi size is its fourcc plus both padded chunks: 4 + 1010 + 18.
        QCOMPARE(le32(b, 2040), 4u + 1010u + 18u);
        QCOMPARE(b.mid(2048, 4), QByteArray("00db"));
        QCOMPARE(le32(b, 2052), 1001u);
        // The 1001-byte chunk gets one zero pad byte, so the next chunk starts at the even offset
        // 3058.
        QCOMPARE(b.at(2056 + 1001), '\0');
        QCOMPARE(b.mid(3058, 4), QByteArray("00db"));
        QCOMPARE(le32(b, 3062), 10u);
        QCOMPARE(b.mid(3076, 4), QByteArray("idx1"));
        QCOMPARE(le32(b, 3080), 32u);
        QCOMPARE(b.mid(3084, 4), QByteArray("00db"));
        // The key frame's entry carries 0x10 (AVIIF_KEYFRAME); the second entry, at 3104, carries
        // 0. Offsets are the chunk headers' positions in the file, and sizes are unpadded.
        QCOMPARE(le32(b, 3088), 0x10u);
        QCOMPARE(le32(b, 3092), 2048u);
        QCOMPARE(le32(b, 3096), 1001u);
        QCOMPARE(le32(b, 3104), 0u);
        QCOMPARE(le32(b, 3108), 3058u);
        QCOMPARE(le32(b, 3112), 10u);

        AviFile *in = AVI_open_input_file(path("chunks.avi").toLocal8Bit().constData());
        QVERIFY(in);
        QCOMPARE(AVI_video_frames(in), 2L);
        QCOMPARE(AVI_video_width(in), 64);
        QCOMPARE(AVI_frame_rate(in), 60.0);
        QByteArray buf(2000, '\0');
        int key = -1;
        // read_frame returns the frame's length and sets key from the index entry's flag.
        QCOMPARE(AVI_read_frame(in, 0, buf.data(), buf.size(), &key), 1001L);
        QCOMPARE(key, 1);
        QCOMPARE(buf.left(1001), odd);
        QCOMPARE(AVI_read_frame(in, 1, buf.data(), buf.size(), &key), 10L);
        QCOMPARE(key, 0);
        // Index 2 is past the last frame, and a 5-byte buffer can't hold frame 0; both return -1.
        QCOMPARE(AVI_read_frame(in, 2, buf.data(), buf.size(), &key), -1L);
        QCOMPARE(AVI_read_frame(in, 0, buf.data(), 5, &key), -1L);
        AVI_errno = 0;
        // A file opened for reading refuses writes with error 7.
        QCOMPARE(AVI_write_frame(in, odd.constData(), 4, 1), -1);
        QCOMPARE(AVI_errno, 7);
        QCOMPARE(AVI_close(in), 0);
    }

    void sizeLimitRefusedBeforeWriting()
    {
        AviFile *avi = AVI_open_output_file(path("limit.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_errno = 0;
        // The check comes before the data is touched: a large length is refused at once.
        const char one = 'x';
        // The length is one byte over what the expression allows, while only one byte at &one is
        // readable. A result of -1 with nothing read shows the length is checked first.
        QCOMPARE(AVI_write_frame(avi, &one, 0xFEFFF7FFL - 2048 - 16 - 16 + 1, 1), -1);
        QCOMPARE(AVI_errno, 1);
        QCOMPARE(AVI_close(avi), 0);
        // AVI_set_video is never called here, yet close still writes the 2056-byte empty layout.
        QCOMPARE(QFileInfo(path("limit.avi")).size(), qint64(2056));
    }

    void writeFailuresOnASizeLimitedFile()
    {
        const QByteArray small(100, 's');
        const QByteArray big(1000, 'B');
        struct rlimit old
        {
        };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
        // process.
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // The first 108-byte chunk ends at 2156, under 2600, but a 1008-byte chunk after it would
        // pass the limit. The second small chunk (to 2264) and the 40-byte index (to 2304) fit
        // again.
        limited.rlim_cur = 2600;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        AviFile *avi = AVI_open_output_file(path("full.avi").toLocal8Bit().constData());
        // Results are kept here and checked only after the limit and the handler are restored,
        // because a failed check returns from the test at once.
        int first = -2, failed = -2, errnoAfterFail = 0, after = -2, closed = -2;
        if (avi) {
            AVI_set_video(avi, 64, 48, 60.0, "H264");
            first = AVI_write_frame(avi, small.constData(), small.size(), 1);
            AVI_errno = 0;
            failed = AVI_write_frame(avi, big.constData(), big.size(), 1);
            errnoAfterFail = AVI_errno;
            after = AVI_write_frame(avi, small.constData(), small.size(), 0);
            closed = AVI_close(avi);
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(avi);
        QCOMPARE(first, 0);
        QCOMPARE(failed, -1);
        QCOMPARE(errnoAfterFail, 4);
        QCOMPARE(after, 0);
        QCOMPARE(closed, 0);
        // The partial chunk was overwritten: two frames, no trace of the failed one.
        const QByteArray b = readAll(path("full.avi"));
        QCOMPARE(b.size(), 2048 + 108 + 108 + 8 + 32);
        QCOMPARE(le32(b, 48), 2u);
        // The second chunk's length field reads 100: the frame written after the failure took the
        // failed chunk's place.
        QCOMPARE(le32(b, 2048 + 108 + 4), 100u);
        AviFile *in = AVI_open_input_file(path("full.avi").toLocal8Bit().constData());
        QVERIFY(in);
        QCOMPARE(AVI_video_frames(in), 2L);
        AVI_close(in);

        // Writing the index fails: the header says so and close reports it.
        limited.rlim_cur = 2048 + 108 + 4;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        // 2048 + 108 + 4 = 2160: the frame ends at 2156, but the 8-byte idx1 header would end at
        // 2164.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        avi = AVI_open_output_file(path("noindex.avi").toLocal8Bit().constData());
        int indexClose = -2, indexErrno = 0;
        if (avi) {
            AVI_set_video(avi, 64, 48, 60.0, "H264");
            first = AVI_write_frame(avi, small.constData(), small.size(), 1);
            AVI_errno = 0;
            indexClose = AVI_close(avi);
            indexErrno = AVI_errno;
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(avi);
        QCOMPARE(first, 0);
        QCOMPARE(indexClose, -1);
        QCOMPARE(indexErrno, 5);
        const QByteArray n = readAll(path("noindex.avi"));
        // The HASINDEX bit is cleared, leaving only 0x100.
        QCOMPARE(le32(n, 44), 0x100u);
    }

    // A missing directory gives error 2. /dev/full gives 4, the code a failed write gives in the
    // test above.
    void openFailures()
    {
        AVI_errno = 0;
        QVERIFY(!AVI_open_output_file(path("missing/dir/x.avi").toLocal8Bit().constData()));
        QCOMPARE(AVI_errno, 2);
        AVI_errno = 0;
        QVERIFY(!AVI_open_output_file("/dev/full"));
        QCOMPARE(AVI_errno, 4);
    }

    void readerRejectsBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        // Codes: 9 for a file that isn't a RIFF AVI, 10 when the hdrl list is missing, and 11 when
        // the movi list is missing or list sizes run past the end of the file.
        QTest::newRow("empty") << QByteArray() << 9;
        QTest::newRow("not riff") << QByteArray("RIFX\0\0\0\0AVI ", 12) << 9;
        QTest::newRow("wave") << QByteArray("RIFF\4\0\0\0WAVE", 12) << 9;
        QTest::newRow("no header list") << QByteArray("RIFF\x10\0\0\0AVI LIST\4\0\0\0movi", 24) << 10;
        QByteArray noMovi("RIFF\0\0\0\0AVI LIST\x04\0\0\0hdrl", 24);
        QTest::newRow("no movi") << noMovi << 11;
        QByteArray huge("RIFF\xff\xff\xff\xff"
                        "AVI LIST\xff\xff\xff\xffhdrl",
                        24);
        QTest::newRow("sizes past the end") << huge << 11;
    }

    void readerRejectsBrokenFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFile f(path("broken.avi"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        AVI_errno = 0;
        QVERIFY(!AVI_open_input_file(path("broken.avi").toLocal8Bit().constData()));
        QCOMPARE(AVI_errno, code);
    }

    void truncatedRecordingKeepsWholeFrames()
    {
        AviFile *avi = AVI_open_output_file(path("cut.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_set_video(avi, 64, 48, 60.0, "H264");
        const QByteArray frame(300, 'f');
        for (int i = 0; i < 3; ++i)
            QCOMPARE(AVI_write_frame(avi, frame.constData(), frame.size(), 1), 0);
        QCOMPARE(AVI_close(avi), 0);
        QFile f(path("cut.avi"));
        // Each chunk takes 308 bytes. The cut keeps the first whole, leaves 100 bytes of the
        // second and removes the index, and the reader counts one frame.
        QVERIFY(f.resize(2048 + 308 + 100)); // index gone, second chunk cut
        AviFile *in = AVI_open_input_file(path("cut.avi").toLocal8Bit().constData());
        QVERIFY(in);
        QCOMPARE(AVI_video_frames(in), 1L);
        AVI_close(in);
    }

    void ffprobeReadsARecording()
    {
        // Twelve real key-frame pictures: ffprobe must decode all 12, and ffmpeg must report no
        // error.
        const H264Fixture h264 = H264Fixture::make(m_dir.path(), 12);
        QVERIFY2(h264.ok(), qPrintable(h264.error));
        AviFile *avi = AVI_open_output_file(path("real.avi").toLocal8Bit().constData());
        QVERIFY(avi);
        AVI_set_video(avi, h264.width, h264.height, 60.0, "H264");
        for (const QByteArray &picture : h264.accessUnits)
            QCOMPARE(AVI_write_frame(avi, picture.constData(), picture.size(), 1), 0);
        QCOMPARE(AVI_close(avi), 0);
        QCOMPARE(H264Fixture::probeFrameCount(path("real.avi")), 12);
        QVERIFY(H264Fixture::decodesCleanly(path("real.avi")));
    }
};

QTEST_GUILESS_MAIN(TestAviFile)
#include "tst_avifile.moc"
