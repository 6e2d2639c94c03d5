// Runs the camera preview on the paced host media kit (60 camera frames per second) for 10 s and
// prints the camera frames delivered, the frames the display showed and their ratio (aim: at
// least 0.98), with the process's CPU time per shown frame. The reference beside it is the CPU
// time of the camera alone for the same 10 s (frames taken and given back, nothing drawn).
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

// The camera alone: a virtual channel read and released at the kit's pace.
double cameraOnlyCpu(double seconds, int64_t &frames)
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
    const double cpu0 = cpuSeconds();
    const int64_t frames0 = hostkit::cameraFramesDelivered();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (AW_MPI_VI_GetFrame(0, 0, &f, 200) == 0)
            AW_MPI_VI_ReleaseFrame(0, 0, &f);
    }
    frames = hostkit::cameraFramesDelivered() - frames0;
    const double cpu = cpuSeconds() - cpu0;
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
    const double cameraCpu = cameraOnlyCpu(seconds, cameraFrames);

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
    const double cpu0 = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int64_t delivered = hostkit::cameraFramesDelivered() - delivered0;
    const int64_t shown = hostkit::framesShown() - shown0;
    const double cpu = cpuSeconds() - cpu0;
    preview.deinit();

    std::printf("preview on the paced host kit, %.0f s, %s layout (rotation %d)\n", seconds,
                portrait ? "portrait" : "landscape", preview.rotation());
    std::printf("camera frames delivered:              %8lld (%.1f per second)\n", (long long)delivered,
                delivered / seconds);
    std::printf("frames shown:                         %8lld (%.1f per second)\n", (long long)shown,
                shown / seconds);
    std::printf("ratio shown / delivered:              %8.3f (aim: at least 0.98)\n",
                delivered ? double(shown) / double(delivered) : 0.0);
    std::printf("CPU time per shown frame:             %8.2f ms (%.0f%% of one core)\n",
                shown ? cpu * 1000.0 / double(shown) : 0.0, cpu * 100.0 / seconds);
    std::printf("reference, camera alone, per frame:   %8.2f ms (%lld frames)\n",
                cameraFrames ? cameraCpu * 1000.0 / double(cameraFrames) : 0.0, (long long)cameraFrames);
    return 0;
}
