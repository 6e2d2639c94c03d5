#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QSocketNotifier;

// The QMI8658 accelerometer and gyroscope, seen through their two Linux input devices. Reads the
// accelerometer's event device on the GUI thread; each batch of events becomes one sample with a
// low-passed acceleration, a bias-corrected angular rate and a gravity vector kept by a
// complementary filter.
class Qmi8658Reader : public QObject
{
    Q_OBJECT
public:
    struct Vector
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    explicit Qmi8658Reader(QObject *parent = nullptr);
    ~Qmi8658Reader() override;

    bool start();
    void stop();
    bool ensureOpen();
    bool open();
    void close();
    // Drains the pending events; true when a sample was stored.
    bool readEvents();
    // Finds both devices in "/proc/bus/input/devices"; true when the accelerometer was found.
    bool locateDevices();

    bool isOpen() const { return m_opened; }
    bool isWatching() const { return m_notifier != nullptr; }
    int accelerometerIndex() const { return m_accIndex; }
    int gyroscopeIndex() const { return m_gyrIndex; }
    QString accelerometerSysfsPath() const { return m_accSysfsPath; }
    QString gyroscopeSysfsPath() const { return m_gyrSysfsPath; }

    bool hasSample() const { return m_hasSample; }
    Vector acceleration() const { return m_acc; }
    Vector angularRate() const { return m_rate; }
    Vector gyroBias() const { return m_bias; }
    Vector gravity() const { return m_gravity; }
    std::int64_t timestampUs() const { return m_timestampUs; }
    bool gravityInitialised() const { return m_gravityInitialised; }

Q_SIGNALS:
    void sampleReady();

public Q_SLOTS:
    void onEventReady();

private:
    void watch();
    void unwatch();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_accIndex = -1;
    int m_gyrIndex = -1;
    QString m_accSysfsPath;
    QString m_gyrSysfsPath;
    std::int64_t m_nextOpenAttemptMs = 0; // monotonic
    bool m_opened = false;
    Vector m_bias;
    Vector m_biasSum;
    int m_stationaryCount = 0;
    std::int64_t m_lastBiasUpdateMs = 0; // monotonic
    bool m_biasEverUpdated = false;
    bool m_hasSample = false;
    Vector m_acc;
    Vector m_rate;
    std::int64_t m_timestampUs = 0;
    Vector m_gravity { 0.0f, 9.81f, 0.0f };
    bool m_gravityInitialised = false;
};
