// Runs the camera preview on the paced host media kit (60 camera frames per second) for 10 s and
// prints the camera frames delivered, the frames the display showed and their ratio (aim: at
// least 0.98). The CPU time per camera frame is split into the program's own work (the capture and
// display threads, the release callbacks) and the host's stand-ins for the camera, the 2D engine
// and the display, which the device does in hardware. The reference beside each figure is the
// camera alone for the same time: a loop that takes every frame and gives it back, nothing drawn.
//
//   preview_bench [SECONDS] [portrait]
#include "hostmediakit.h"
#include "mediakit.h"
#include "mppvirvi2vo.h"
#include "stderrlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// CPU time of one measured span, in seconds: the whole process and the stand-ins' share of it.
struct Cpu
{
    double process = 0;
    hostkit::StandInCpu standIns;
    double own() const { return process - standIns.total(); }
};

Cpu cpuNow()
{
    return Cpu { cpuSeconds(), hostkit::standInCpu() };
}

Cpu cpuSince(const Cpu &start)
{
    const Cpu now = cpuNow();
    Cpu d;
    d.process = now.process - start.process;
    d.standIns.camera = now.standIns.camera - start.standIns.camera;
    d.standIns.blitter = now.standIns.blitter - start.standIns.blitter;
    d.standIns.display = now.standIns.display - start.standIns.display;
    d.standIns.other = now.standIns.other - start.standIns.other;
    return d;
}

// The camera alone: a virtual channel read and released at the kit's pace.
Cpu cameraOnlyCpu(double seconds, int64_t &frames)
{
    hostkit::reset();
    hostkit::setPaced(true);
    ViAttr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.width = 1920;
    attr.height = 1080;
    AW_MPI_VI_CreateVipp(0);
    AW_MPI_VI_SetVippAttr(0, &attr);
    AW_MPI_VI_EnableVipp(0);
    AW_MPI_VI_CreateVirChn(0, 0, nullptr);
    AW_MPI_VI_EnableVirChn(0, 0);
    VIDEO_FRAME_INFO_S f;
    AW_MPI_VI_GetFrame(0, 0, &f, 1000); // the first frame renders the picture
    AW_MPI_VI_ReleaseFrame(0, 0, &f);
    const Cpu start = cpuNow();
    const int64_t frames0 = hostkit::cameraFramesDelivered();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (AW_MPI_VI_GetFrame(0, 0, &f, 200) == 0)
            AW_MPI_VI_ReleaseFrame(0, 0, &f);
    }
    frames = hostkit::cameraFramesDelivered() - frames0;
    const Cpu cpu = cpuSince(start);
    hostkit::reset();
    return cpu;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const bool portrait = argc > 2 && std::strcmp(argv[2], "portrait") == 0;

    QTemporaryDir root;
    if (!root.isValid() || !writeFile(root.path() + "/dev/g2d", QByteArray())
        || !writeFile(root.path() + "/sys/class/disp/disp/attr/xres", portrait ? "600\n" : "1024\n")
        || !writeFile(root.path() + "/sys/class/disp/disp/attr/yres", portrait ? "1024\n" : "600\n")) {
        std::fprintf(stderr, "cannot make a device tree\n");
        return 1;
    }
    qputenv("OCULANE_ROOT", QFile::encodeName(root.path()));
    // The pipeline's log lines would only cost time here.
    std::freopen("/dev/null", "w", stderr);

    int64_t cameraFrames = 0;
    const Cpu camera = cameraOnlyCpu(seconds, cameraFrames);

    hostkit::reset();
    hostkit::setPaced(true);
    MPPVirVi2Vo preview;
    if (preview.init() != 0 || preview.start() != 0) {
        std::printf("the preview did not start\n");
        return 1;
    }
    // Settle past the start (black frames, the first picture).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int64_t delivered0 = hostkit::cameraFramesDelivered();
    const int64_t shown0 = hostkit::framesShown();
    const Cpu start = cpuNow();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int64_t delivered = hostkit::cameraFramesDelivered() - delivered0;
    const int64_t shown = hostkit::framesShown() - shown0;
    const Cpu cpu = cpuSince(start);
    preview.deinit();

    std::printf("preview on the paced host kit, %.0f s, %s layout (rotation %d)\n", seconds,
                portrait ? "portrait" : "landscape", preview.rotation());
    std::printf("camera frames delivered:  %8lld (%.1f per second)\n", (long long)delivered,
                delivered / seconds);
    std::printf("frames shown:             %8lld (%.1f per second)\n", (long long)shown, shown / seconds);
    std::printf("ratio shown / delivered:  %8.3f (aim: at least 0.98)\n",
                delivered ? double(shown) / double(delivered) : 0.0);
    // Per camera frame, in ms, with the share of one core.
    auto row = [&](const char *what, double previewSeconds, double cameraSeconds) {
        std::printf("  %-34s %6.3f ms %5.1f %%   %6.3f ms %5.1f %%\n", what,
                    delivered ? previewSeconds * 1000.0 / double(delivered) : 0.0,
                    previewSeconds * 100.0 / seconds,
                    cameraFrames ? cameraSeconds * 1000.0 / double(cameraFrames) : 0.0,
                    cameraSeconds * 100.0 / seconds);
    };
    std::printf("CPU time per camera frame (share of one core): preview; reference, the camera alone "
                "(%lld frames)\n",
                (long long)cameraFrames);
    row("our capture and display threads", cpu.own(), camera.own());
    row("host stand-ins, all", cpu.standIns.total(), camera.standIns.total());
    row("  camera", cpu.standIns.camera, camera.standIns.camera);
    row("  2D engine (in software)", cpu.standIns.blitter, camera.standIns.blitter);
    row("  display", cpu.standIns.display, camera.standIns.display);
    row("  memory and the rest", cpu.standIns.other, camera.standIns.other);
    row("whole process", cpu.process, camera.process);
    return 0;
}
