// CPU time of the GUI thread while the camera page takes about 100 sensor snapshots a second: the
// IMU's event FIFO is fed at 100 samples a second from another thread, so every snapshot runs the
// whole way (notifier, event decoding, tilt, battery and light files, distance lock, read-outs,
// overlay). Printed as a share of one core beside the same window on the same page with the feed
// stopped (only the window's own timers), measured in the same run.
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

    const Figure fed = measure(sensors, fifo, true);
    const Figure idle = measure(sensors, fifo, false);

    std::printf("GUI thread on the camera page, %d s each:\n", measureMs / 1000);
    std::printf("  with the sensor feed: %5.2f %% of one core, %.0f snapshots/s, %.1f us per snapshot\n",
                fed.cpuShare * 100.0, fed.snapshots * 1000.0 / measureMs,
                fed.snapshots > 0 ? fed.cpuShare * measureMs * 1000.0 / fed.snapshots : 0.0);
    std::printf("  reference, no feed:   %5.2f %% of one core, %.0f snapshots/s\n", idle.cpuShare * 100.0,
                idle.snapshots * 1000.0 / measureMs);
    std::printf("  aim: at most 5 %% with the feed -> %s\n", fed.cpuShare <= 0.05 ? "met" : "NOT met");
    return 0;
}
