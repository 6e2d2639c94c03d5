// CPU time of the GUI thread while the camera page takes about 100 sensor snapshots a second: the
// IMU's event FIFO is fed at 100 samples a second from another thread, so every snapshot runs the
// whole way (notifier, event decoding, tilt, battery and light files, distance lock, read-outs,
// overlay). The reference is the same window on the same page with the feed stopped, measured in
// the same run: it already holds the page's own work (its timers, and on a PC the host's repaint
// of the video layer), so the snapshots cost the increment of the first over the second. The two
// are measured in turn, twice each, and averaged.
#include "application.h"
#include "imufeed.h"
#include "maindialogfixture.h"
#include "sensorstandins.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <time.h>

namespace {

constexpr int measureMs = 5000;
constexpr int rounds = 2;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Figure
{
    double cpuShare = 0.0;
    int snapshots = 0;
};

Figure measure(SensorManager *sensors, const QString &fifo, bool feed)
{
    std::atomic<bool> stop { false };
    std::thread feeder;
    if (feed) {
        feeder = std::thread([&] {
            ImuFeed imu(fifo);
            qint64 t = 1000000;
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                imu.write(ImuFeed::sample(0, 1000, -20, 0, 0, 0, t += 10000));
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }
    int snapshots = 0;
    const QMetaObject::Connection counting
        = QObject::connect(sensors, &SensorManager::readingsUpdated, [&snapshots] { ++snapshots; });
    // Let the feed settle before measuring.
    QTest::qWait(500);
    snapshots = 0;
    QElapsedTimer wall;
    const double cpuStart = threadCpuSeconds();
    wall.start();
    QTest::qWait(measureMs);
    const double cpu = threadCpuSeconds() - cpuStart;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(counting);
    stop.store(true);
    if (feeder.joinable())
        feeder.join();
    return { cpu / elapsed, snapshots };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    Application app(argc, argv);

    MainDialogFixture fixture;
    if (!fixture.isValid() || !createSensorStandIns(fixture.deviceRoot())) {
        std::fprintf(stderr, "no device tree\n");
        return 1;
    }
    fixture.setLiveSensors(true);
    MainDialog *w = fixture.create();
    MainDialogTestAccess::openCameraPage(w);
    SensorManager *sensors = MainDialogTestAccess::sensorManager(w);
    const QString fifo = fixture.deviceRoot().path(QStringLiteral("/dev/input/event1"));

    Figure fed, idle;
    for (int round = 0; round < rounds; ++round) {
        const Figure i = measure(sensors, fifo, false);
        const Figure f = measure(sensors, fifo, true);
        idle.cpuShare += i.cpuShare / rounds;
        idle.snapshots += i.snapshots;
        fed.cpuShare += f.cpuShare / rounds;
        fed.snapshots += f.snapshots;
    }
    const double seconds = double(rounds) * measureMs / 1000.0;
    const double snapshotRate = fed.snapshots / seconds - idle.snapshots / seconds;
    const double increment = fed.cpuShare - idle.cpuShare;

    std::printf("GUI thread on the camera page, %d x %d s each, in turn:\n", rounds, measureMs / 1000);
    std::printf("  with the sensor feed:          %5.2f %% of one core, %.0f snapshots/s\n",
                fed.cpuShare * 100.0, fed.snapshots / seconds);
    std::printf("  reference, the page, no feed:  %5.2f %% of one core, %.0f snapshots/s\n",
                idle.cpuShare * 100.0, idle.snapshots / seconds);
    std::printf("  the snapshots' cost:           %5.2f %% of one core, %.1f us per snapshot\n",
                increment * 100.0, snapshotRate > 0 ? increment * 1e6 / snapshotRate : 0.0);
    std::printf("  aim: the snapshots at most 5 %% -> %s\n", increment <= 0.05 ? "met" : "NOT met");
    return 0;
}
