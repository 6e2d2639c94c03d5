// The camera preview on the host media kit in its fast mode: the set-up and tear-down order
// against the kit's call log, a failure at every step, the panel layout, the mean brightness,
// repeated start/stop, and the frame on the display.
#include "hostmediakit.h"
#include "mppvirvi2vo.h"
#include "stderrcapture.h"
#include "tempdeviceroot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>
#include <memory>

namespace {

using Log = std::vector<std::string>;

// The call log without the frame pool's memory calls, which are counted separately.
Log controlCalls(int *allocs = nullptr, int *frees = nullptr)
{
    Log out;
    // Alloc and free calls are left out of the list and only counted. A null counter pointer means
    // that kind is dropped without counting.
    for (const std::string &name : hostkit::callLog()) {
        if (name == "AW_MPI_SYS_MmzAlloc_Cached") {
            if (allocs)
                ++*allocs;
        } else if (name == "AW_MPI_SYS_MmzFree") {
            if (frees)
                ++*frees;
        } else {
            out.push_back(name);
        }
    }
    return out;
}

// One space-separated string makes a mismatch readable in a single QCOMPARE message.
QString joined(const Log &log)
{
    QStringList l;
    for (const std::string &s : log)
        l << QString::fromStdString(s);
    return l.join(QLatin1Char(' '));
}

// Nothing of the kit is left in use.
void verifyAllReleased()
{
    // After a full release, no channel is open, no frame is held by the display, no pool block is
    // allocated and the ISP is stopped.
    QCOMPARE(hostkit::openChannelCount(), 0);
    QCOMPARE(hostkit::heldFrameCount(), 0);
    QCOMPARE(hostkit::allocatedBlockCount(), 0);
    QVERIFY(!hostkit::ispState().running);
    // The display device is off again: enabling it succeeds instead of reporting it enabled.
    QCOMPARE(AW_MPI_VO_Enable(0), 0);
    // Disabling again keeps the check itself from leaving the display device on.
    QCOMPARE(AW_MPI_VO_Disable(0), 0);
}

// framesShown() accumulates within a test, so callers pass an absolute total, e.g. shown + 3.
// Returns false after 20 s.
bool waitForShownFrames(int64_t count)
{
    return QTest::qWaitFor([&] { return hostkit::framesShown() >= count; }, 20000);
}

} // namespace

// Each test starts from a freshly reset, unpaced kit and the 1024x600 landscape panel that most
// rows expect.
class TestMPPVirVi2Vo : public QObject
{
    Q_OBJECT

private:
    // Made once for all tests; the preview reads the panel size from it and opens its /dev/g2d.
    std::unique_ptr<TempDeviceRoot> root;

    // Written as given, so rows can pass values without a newline, non-numbers or empty content.
    void setPanel(const QByteArray &xres, const QByteArray &yres)
    {
        QVERIFY(root->write(QStringLiteral("/sys/class/disp/disp/attr/xres"), xres));
        QVERIFY(root->write(QStringLiteral("/sys/class/disp/disp/attr/yres"), yres));
    }

private slots:
    void initTestCase()
    {
        root = std::make_unique<TempDeviceRoot>();
        QVERIFY(root->isValid());
    }
    void init()
    {
        hostkit::reset();
        hostkit::setPaced(false);
        setPanel("1024\n", "600\n");
    }
    // Leaves the kit reset for whatever runs after the last test.
    void cleanupTestCase() { hostkit::reset(); }

    // First: the release callback's log lines are counted per process.
    void setUpAndTearDownOrder()
    {
        StderrCapture err;
        auto preview = std::make_unique<MPPVirVi2Vo>();
        QCOMPARE(preview->init(), 0);
        // The second init adds no calls: the log holds exactly one set-up sequence.
        QCOMPARE(preview->init(), 0); // already initialised
        int allocs = 0;
        const Log init = controlCalls(&allocs);
        QCOMPARE(
            joined(init),
            QStringLiteral("AW_MPI_SYS_SetConf AW_MPI_SYS_Init AW_MPI_VI_CreateVipp AW_MPI_VI_SetVippAttr "
                           "AW_MPI_ISP_Run AW_MPI_ISP_SwitchIspConfig AW_MPI_VO_Enable "
                           "AW_MPI_VO_EnableVideoLayer AW_MPI_VO_GetVideoLayerAttr "
                           "AW_MPI_VO_SetVideoLayerAttr AW_MPI_VO_CreateChn AW_MPI_VO_SetChnDispBufNum"));
        // Twelve pool blocks are allocated during init; the teardown below expects the same twelve
        // freed.
        QCOMPARE(allocs, 12);
        QVERIFY(err.contains(QStringLiteral("[ISP] Switched to IR (night) mode")));
        QVERIFY(err.contains(QStringLiteral("[MPP] Initialization completed")));
        QCOMPARE(hostkit::ispState().config, 2);

        // Cleared so only start's calls are compared.
        hostkit::clearCallLog();
        QCOMPARE(preview->start(), 0);
        // The second start adds neither calls nor threads; one "Thread started" line proves it.
        QCOMPARE(preview->start(), 0); // no second pair of threads
        QCOMPARE(joined(controlCalls()),
                 QStringLiteral("AW_MPI_VI_SetVippAttr AW_MPI_VI_EnableVipp AW_MPI_VI_CreateVirChn "
                                "AW_MPI_VI_EnableVirChn AW_MPI_VO_RegisterCallback AW_MPI_VO_StartChn"));
        QVERIFY(waitForShownFrames(20));
        QCOMPARE(err.count(QStringLiteral("[CaptureLoop] Thread started")), 1);
        // The release count relies on this test running first: numbering starts at #1 with frame
        // id 0.
        QCOMPARE(err.count(QStringLiteral("[VO Callback] Release #")), 6);
        QVERIFY(err.contains(QStringLiteral("[VO Callback] Release #1 id=0 phy=0x")));

        hostkit::clearCallLog();
        err.clear();
        QCOMPARE(preview->stop(), 0);
        // The second stop adds no calls. The display channel is stopped and its layer closed
        // before the camera channels go.
        QCOMPARE(preview->stop(), 0);
        QCOMPARE(joined(controlCalls()),
                 QStringLiteral("AW_MPI_VO_StopChn AW_MPI_VO_CloseVideoLayer AW_MPI_VO_RegisterCallback "
                                "AW_MPI_VI_DisableVirChn AW_MPI_VI_DestroyVirChn AW_MPI_VI_DisableVipp"));
        const QStringList stopLines { "[MPP] Stopping preview...",
                                      "[FramePool] Interrupted all waiting threads",
                                      "[MPP] Waiting for capture thread...",
                                      "[MPP] Capture thread joined",
                                      "[MPP] Waiting for display thread...",
                                      "[MPP] Display thread joined",
                                      "[MPP] Preview stopped" };
        // Each search starts where the previous line was found, so the lines must appear in this
        // order.
        int at = 0;
        for (const QString &line : stopLines) {
            at = err.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable(line));
        }
        QVERIFY(!err.contains(QStringLiteral("Force releasing")));
        QCOMPARE(hostkit::heldFrameCount(), 0);
        // Stop keeps what init set up; only init's counterpart releases these.
        QCOMPARE(hostkit::openChannelCount(), 2); // camera pipe and display channel stay

        // A second start opens the layer that the stop closed.
        hostkit::clearCallLog();
        // After a stop, start also calls AW_MPI_VO_OpenVideoLayer, which the first start did not.
        QCOMPARE(preview->start(), 0);
        QCOMPARE(joined(controlCalls()),
                 QStringLiteral("AW_MPI_VI_SetVippAttr AW_MPI_VI_EnableVipp AW_MPI_VI_CreateVirChn "
                                "AW_MPI_VI_EnableVirChn AW_MPI_VO_RegisterCallback AW_MPI_VO_OpenVideoLayer "
                                "AW_MPI_VO_StartChn"));

        hostkit::clearCallLog();
        // Destroying a started preview runs stop's sequence, then the full teardown down to
        // AW_MPI_SYS_Exit.
        preview.reset();
        int frees = 0;
        QCOMPARE(joined(controlCalls(nullptr, &frees)),
                 QStringLiteral("AW_MPI_VO_StopChn AW_MPI_VO_CloseVideoLayer AW_MPI_VO_RegisterCallback "
                                "AW_MPI_VI_DisableVirChn AW_MPI_VI_DestroyVirChn AW_MPI_VI_DisableVipp "
                                "AW_MPI_VO_StopChn AW_MPI_VO_DestroyChn AW_MPI_VO_DisableVideoLayer "
                                "AW_MPI_VO_Disable AW_MPI_VI_DestroyVipp AW_MPI_ISP_Stop AW_MPI_SYS_Exit"));
        // Twelve frees balance init's twelve allocations.
        QCOMPARE(frees, 12);
        verifyAllReleased();
    }

    // skip is passed on to injectFailure. The frame pool row uses 7, so the failure comes after
    // earlier allocations, and verifyAllReleased still demands zero blocks. The blitter row
    // removes /dev/g2d instead.
    void initFailureAtEachStep_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("SetConf") << "AW_MPI_SYS_SetConf" << 0
                                 << "[MPP] AW_MPI_SYS_SetConf failed: 0xa0028003";
        QTest::newRow("Init") << "AW_MPI_SYS_Init" << 0 << "[MPP] AW_MPI_SYS_Init failed: 0xa0028003";
        QTest::newRow("CreateVipp") << "AW_MPI_VI_CreateVipp" << 0 << "[VI] CreateVipp failed: 0xa0028003";
        QTest::newRow("SetVippAttr") << "AW_MPI_VI_SetVippAttr" << 0 << "[VI] SetVippAttr failed: 0xa0028003";
        QTest::newRow("ISP Run") << "AW_MPI_ISP_Run" << 0 << "[ISP] AW_MPI_ISP_Run failed: 0xa0028003";
        QTest::newRow("VO Enable") << "AW_MPI_VO_Enable" << 0 << "[VO] Enable dev failed: 0xa0028003";
        QTest::newRow("EnableVideoLayer")
            << "AW_MPI_VO_EnableVideoLayer" << 0 << "[VO] EnableVideoLayer failed: 0xa0028003";
        QTest::newRow("GetVideoLayerAttr")
            << "AW_MPI_VO_GetVideoLayerAttr" << 0 << "[VO] GetVideoLayerAttr failed: 0xa0028003";
        QTest::newRow("SetVideoLayerAttr")
            << "AW_MPI_VO_SetVideoLayerAttr" << 0 << "[VO] SetVideoLayerAttr failed: 0xa0028003";
        QTest::newRow("VO CreateChn") << "AW_MPI_VO_CreateChn" << 0 << "[VO] CreateChn failed: 0xa0028003";
        QTest::newRow("frame pool") << "AW_MPI_SYS_MmzAlloc_Cached" << 7 << "[FramePool] init failed";
        QTest::newRow("blitter") << "/dev/g2d" << 0 << "[G2D] init failed";
    }

    void initFailureAtEachStep()
    {
        QFETCH(QString, call);
        QFETCH(int, skip);
        QFETCH(QString, logLine);
        StderrCapture err;
        const QString g2d = root->path(QStringLiteral("/dev/g2d"));
        // A row naming a path is a device file to remove rather than a call to fail.
        if (call.startsWith(QLatin1Char('/')))
            QVERIFY(QFile::remove(g2d));
        else
            hostkit::injectFailure(call.toStdString(), 0xa0028003, skip);
        {
            MPPVirVi2Vo preview;
            QCOMPARE(preview.init(), -1);
            QVERIFY(!preview.isInitialised());
            QVERIFY2(err.contains(logLine), qPrintable(err.lines().join(QLatin1Char('\n'))));
            // A pipeline whose init failed also refuses to start.
            QCOMPARE(preview.start(), -1);
            // Everything set up so far is undone at once.
            verifyAllReleased();
        }
        verifyAllReleased();
        // /dev/g2d is recreated as an empty file for the rest of this test and the tests after it.
        if (!QFile::exists(g2d))
            QVERIFY(QFile(g2d).open(QIODevice::WriteOnly));

        // A new pipeline (the next camera visit) starts normally.
        MPPVirVi2Vo again;
        // Succeeding here shows the injected failure did not carry over from the first pipeline.
        QCOMPARE(again.init(), 0);
        QCOMPARE(again.start(), 0);
        QVERIFY(waitForShownFrames(3));
        again.deinit();
        // A second deinit must do nothing.
        again.deinit();
        verifyAllReleased();
    }

    // These failures are logged but init still succeeds. The row with an empty log line is handled
    // by its own branch.
    void nonFatalSetUpFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("IR mode") << "AW_MPI_ISP_SwitchIspConfig"
                                 << "[ISP] Switch to IR mode failed: 0xa0028003";
        QTest::newRow("buffer count") << "AW_MPI_VO_SetChnDispBufNum"
                                      << "[VO] SetChnDispBufNum failed: 0xa0028003";
        QTest::newRow("VI exists") << "AW_MPI_VI_CreateVirChn"
                                   << "";
    }

    void nonFatalSetUpFailures()
    {
        QFETCH(QString, call);
        QFETCH(QString, logLine);
        StderrCapture err;
        MPPVirVi2Vo preview;
        if (logLine.isEmpty()) {
            // The channel already exists: accepted as success.
            QCOMPARE(preview.init(), 0);
            // Enabling pipe 0 and creating virtual channel 0 beforehand makes the channel exist
            // when start creates it. The pipe is then disabled again, so start still finds it as
            // init left it.
            QCOMPARE(AW_MPI_VI_EnableVipp(0), 0);
            QCOMPARE(AW_MPI_VI_CreateVirChn(0, 0, nullptr), 0);
            QCOMPARE(AW_MPI_VI_DisableVipp(0), 0);
        } else {
            hostkit::injectFailure(call.toStdString(), 0xa0028003);
            QCOMPARE(preview.init(), 0);
            QVERIFY(err.contains(logLine));
        }
        QCOMPARE(preview.start(), 0);
        QVERIFY(waitForShownFrames(3));
        preview.deinit();
        verifyAllReleased();
    }

    void startFailureUndoesWhatItDid_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("SetVippAttr") << "AW_MPI_VI_SetVippAttr"
                                     << "[VI] SetVippAttr(start) failed: 0xa0028003";
        QTest::newRow("EnableVipp") << "AW_MPI_VI_EnableVipp"
                                    << "[VI] EnableVipp failed: 0xa0028003";
        QTest::newRow("CreateVirChn") << "AW_MPI_VI_CreateVirChn"
                                      << "[VI] CreateVirChn failed: 0xa0028003";
        QTest::newRow("EnableVirChn") << "AW_MPI_VI_EnableVirChn"
                                      << "[VI] EnableVirChn failed: 0xa0028003";
        QTest::newRow("StartChn") << "AW_MPI_VO_StartChn"
                                  << "[VO] StartChn failed: 0xa0028003";
    }

    void startFailureUndoesWhatItDid()
    {
        QFETCH(QString, call);
        QFETCH(QString, logLine);
        StderrCapture err;
        MPPVirVi2Vo preview;
        QCOMPARE(preview.init(), 0);
        // Injected after init, so only the call made by start fails.
        hostkit::injectFailure(call.toStdString(), 0xa0028003);
        QCOMPARE(preview.start(), -1);
        QVERIFY(err.contains(logLine));
        QVERIFY(!preview.isStarted());
        // Back to what init left: the camera pipe and the display channel.
        QCOMPARE(hostkit::openChannelCount(), 2);
        QCOMPARE(hostkit::heldFrameCount(), 0);
        // The next visit starts again.
        QCOMPARE(preview.start(), 0);
        QVERIFY(waitForShownFrames(3));
        QCOMPARE(preview.stop(), 0);
        preview.deinit();
        verifyAllReleased();
    }

    void displayThatKeepsItsFramesIsForcedBack()
    {
        StderrCapture err;
        // The display never returns its frames, so stop waits 1000 ms and then takes back all 6
        // frames itself.
        hostkit::setDisplayHoldsFrames(true);
        MPPVirVi2Vo preview;
        QCOMPARE(preview.init(), 0);
        QCOMPARE(preview.start(), 0);
        QVERIFY(waitForShownFrames(6));
        QCOMPARE(preview.stop(), 0);
        QVERIFY(err.contains(QStringLiteral("[VO] Warning: buffers not idle after 1000ms")));
        QVERIFY(err.contains(QStringLiteral("[VO] Force releasing remaining buffers (6)")));
        // One log line per frame taken back, and the pool ends with no busy frame.
        QCOMPARE(err.count(QStringLiteral("[FramePool] Force releasing frame id=")), 6);
        QCOMPARE(preview.framePool().busyCount(), 0);
        preview.deinit();
        verifyAllReleased();
    }

    void panelLayout_data()
    {
        QTest::addColumn<QByteArray>("xres");
        QTest::addColumn<QByteArray>("yres");
        // Landscape places a 1728x656 frame at (140, 192), sized 880x336. Portrait rotates by 90,
        // so the frame is 656x1728 at (60, 184), sized 416x1088.
        QTest::addColumn<QList<int>>("layout"); // rotation, frame w, h, rect x, y, w, h
        QTest::addColumn<QString>("logLine");
        const QList<int> landscape { 0, 1728, 656, 140, 192, 880, 336 };
        QTest::newRow("portrait") << QByteArray("600\n") << QByteArray("1024\n")
                                  << QList<int> { 90, 656, 1728, 60, 184, 416, 1088 }
                                  << "[MPP] panel 600x1024 (portrait), switching to rotated layout";
        QTest::newRow("landscape") << QByteArray("1024") << QByteArray("600") << landscape
                                   << "[MPP] panel 1024x600 (landscape), using native layout";
        // Equal sides count as landscape; only yres > xres switches to the rotated layout.
        QTest::newRow("square") << QByteArray("800") << QByteArray("800") << landscape
                                << "[MPP] panel 800x800 (landscape), using native layout";
        // Missing, non-numeric and zero sizes all keep the landscape defaults and log
        // "unreadable".
        QTest::newRow("missing") << QByteArray() << QByteArray("1024") << landscape
                                 << "[MPP] disp xres/yres unreadable, keeping landscape defaults";
        QTest::newRow("not a number") << QByteArray("wide") << QByteArray("1024") << landscape
                                      << "[MPP] disp xres/yres unreadable, keeping landscape defaults";
        QTest::newRow("zero") << QByteArray("0") << QByteArray("1024") << landscape
                              << "[MPP] disp xres/yres unreadable, keeping landscape defaults";
    }

    void panelLayout()
    {
        QFETCH(QByteArray, xres);
        QFETCH(QByteArray, yres);
        QFETCH(QList<int>, layout);
        QFETCH(QString, logLine);
        setPanel(xres, yres);
        // setPanel leaves an empty file; the "missing" row removes it entirely.
        if (xres.isEmpty())
            QVERIFY(QFile::remove(root->path(QStringLiteral("/sys/class/disp/disp/attr/xres"))));
        StderrCapture err;
        MPPVirVi2Vo preview;
        // The layout is chosen in the constructor, so the log line is there before init.
        QVERIFY(err.contains(logLine));
        QCOMPARE(QList<int>({ preview.rotation(), preview.displayFrameWidth(), preview.displayFrameHeight(),
                              preview.displayX(), preview.displayY(), preview.displayWidth(),
                              preview.displayHeight() }),
                 layout);
        // The crop is the same in both orientations; only the display frame and rectangle change.
        QCOMPARE(preview.cropWidth(), 1728);
        QCOMPARE(preview.cropHeight(), 656);

        // The display layer gets the rectangle, the frame size, 30 frames per second and NV21.
        QCOMPARE(preview.init(), 0);
        VoLayerAttr attr {};
        QCOMPARE(AW_MPI_VO_GetVideoLayerAttr(0, &attr), 0);
        QCOMPARE(QList<int>({ attr.x, attr.y, attr.width, attr.height, attr.frameWidth, attr.frameHeight }),
                 layout.mid(3, 4) + layout.mid(1, 2));
        QCOMPARE(attr.frameRate, 30);
        QCOMPARE(attr.pixelFormat, 32);
        // The crop offset is the same in both orientations.
        QCOMPARE(preview.blitConfig().cropX, 96);
        QCOMPARE(preview.blitConfig().cropY, 212);
        QCOMPARE(preview.blitConfig().rotation, layout.at(0));
    }

    void meanBrightnessOfAKnownPattern()
    {
        // Only every 16th pixel of every 16th row counts: those alternate 50 and 100 by column;
        // every other pixel is 255.
        hostkit::setCameraLuma([](int x, int y) -> uint8_t {
            if (x % 16 == 0 && y % 16 == 0)
                return (x / 16) % 2 ? 100 : 50;
            return 255;
        });
        MPPVirVi2Vo preview;
        // -1 means no frame has been measured yet.
        QCOMPARE(preview.meanLuma.load(), -1);
        QCOMPARE(preview.init(), 0);
        QCOMPARE(preview.start(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(preview.meanLuma.load() != -1, 20000);
        // Equal numbers of 50 and 100 samples give (50 + 100) / 2 = 75; any 255 pixel that counted
        // would raise it.
        QCOMPARE(preview.meanLuma.load(), 75);
        preview.deinit();
    }

    void sampledBrightness()
    {
        uint8_t pixels[4 * 3] = { 10, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3 };
        VIDEO_FRAME_INFO_S f {};
        f.virAddr[0] = pixels;
        f.width = 1;
        f.height = 1;
        QCOMPARE(MPPVirVi2Vo::sampleMeanLuma(f), 10); // 1 x 1: its own value, stride 0 = width
        f.width = 0;
        // A zero width and a null plane address both give -1 instead of a mean.
        QCOMPARE(MPPVirVi2Vo::sampleMeanLuma(f), -1);
        f.width = 1;
        f.virAddr[0] = nullptr;
        QCOMPARE(MPPVirVi2Vo::sampleMeanLuma(f), -1);

        // 17 x 17 with stride 0: samples (0,0), (16,0), (0,16), (16,16).
        std::vector<uint8_t> big(17 * 17, 1);
        big[0] = 10;
        big[16] = 20;
        big[16 * 17] = 30;
        // The pixels valued 1 are never sampled. 10 + 20 + 30 + 41 = 101, and integer division by
        // 4 gives 25.
        big[16 * 17 + 16] = 41;
        f.virAddr[0] = big.data();
        f.width = 17;
        f.height = 17;
        QCOMPARE(MPPVirVi2Vo::sampleMeanLuma(f), 25); // 101 / 4
    }

    void fiftyStartStopCycles()
    {
        StderrCapture err;
        MPPVirVi2Vo preview;
        QCOMPARE(preview.init(), 0);
        // One init serves all 50 cycles; each start must show 3 new frames and each stop must hand
        // every frame back.
        for (int cycle = 0; cycle < 50; ++cycle) {
            const int64_t shown = hostkit::framesShown();
            QCOMPARE(preview.start(), 0);
            QVERIFY(waitForShownFrames(shown + 3));
            QCOMPARE(preview.stop(), 0);
            QCOMPARE(hostkit::heldFrameCount(), 0);
            QCOMPARE(preview.framePool().busyCount(), 0);
        }
        QVERIFY(!err.contains(QStringLiteral("Force releasing")));
        QVERIFY(!err.contains(QStringLiteral("Release miss")));
        // Each cycle's capture thread exits exactly once.
        QCOMPARE(err.count(QStringLiteral("[CaptureLoop] Thread exiting")), 50);
        preview.deinit();
        verifyAllReleased();
    }

    // The face after crop and rotation, as the display layer shows it: the pupils of the camera
    // picture (x 720 and 1200 at y 500) land where the crop (96, 212) and the rotation put them.
    void displayedFrame_data()
    {
        QTest::addColumn<QByteArray>("xres");
        QTest::addColumn<QByteArray>("yres");
        QTest::addColumn<QPoint>("pupil1");
        QTest::addColumn<QPoint>("pupil2");
        // Landscape subtracts the crop: (720 − 96, 500 − 212) = (624, 288), and 1200 − 96 = 1104.
        QTest::newRow("landscape") << QByteArray("1024") << QByteArray("600") << QPoint(624, 288)
                                   << QPoint(1104, 288);
        // Rotating the cropped point (x, y) by 90 in a 656-wide frame gives (655 − y, x): (624,
        // 288) becomes (367, 624).
        QTest::newRow("portrait") << QByteArray("600") << QByteArray("1024") << QPoint(367, 624)
                                  << QPoint(367, 1104);
    }

    void displayedFrame()
    {
        QFETCH(QByteArray, xres);
        QFETCH(QByteArray, yres);
        QFETCH(QPoint, pupil1);
        QFETCH(QPoint, pupil2);
        setPanel(xres, yres);
        MPPVirVi2Vo preview;
        QCOMPARE(preview.init(), 0);
        QCOMPARE(preview.start(), 0);
        // Past the two black frames that open every start.
        QVERIFY(waitForShownFrames(4));
        const hostkit::DisplaySnapshot shot = hostkit::displaySnapshot();
        QVERIFY(shot.layerOpen);
        QCOMPARE(shot.frameWidth, preview.displayFrameWidth());
        QCOMPARE(shot.frameHeight, preview.displayFrameHeight());
        // The image wraps shot's luma buffer with stride equal to the frame width; shot stays
        // alive for as long as image is used.
        QImage image(shot.luma.data(), shot.frameWidth, shot.frameHeight, shot.frameWidth,
                     QImage::Format_Grayscale8);
        for (const QPoint &p : { pupil1, pupil2 }) {
            // A pupil centre must be bright: gray 215 or more.
            QVERIFY2(qGray(image.pixel(p)) >= 215, qPrintable(QString::number(qGray(image.pixel(p)))));
            // 40 pixels beside the pupil's centre lies the darker iris.
            QVERIFY(qGray(image.pixel(p + QPoint(0, 40))) < 60 || qGray(image.pixel(p + QPoint(40, 0))) < 60);
        }
        // Optional: setting OCULANE_LOOK_DIR saves each displayed frame, named after its data tag,
        // for inspection.
        const QString lookDir = qEnvironmentVariable("OCULANE_LOOK_DIR");
        if (!lookDir.isEmpty()) {
            QDir().mkpath(lookDir);
            QVERIFY(image.save(QDir(lookDir).filePath(
                QStringLiteral("displayed_frame_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())))));
        }
        preview.deinit();
    }
};

QTEST_GUILESS_MAIN(TestMPPVirVi2Vo)
#include "tst_mppvirvi2vo.moc"
