/*
 * Reads the QMI8658 accelerometer and gyroscope through Linux input events and keeps a filtered
 * acceleration, a bias-corrected rotation rate and a gravity vector of standard length. start()
 * opens lazily. open() finds the two input devices in /proc/bus/input/devices, switches them on
 * and sets their delay through sysfs, then opens the accelerometer's event device. A
 * QSocketNotifier calls onEventReady(), which drains the pending events through readEvents() and
 * emits sampleReady() when anything changed. A failed open is retried no sooner than 2 s later,
 * and a read error closes the device so that the next start() opens it again.
 */
#include "qmi8658reader.h"

#include "capturelog.h"
#include "devicepath.h"
#include "inputevents.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

// The parser reads 16-byte records: seconds and microseconds (4 bytes each), type and code (2
// bytes each) and a 4-byte value. Reads of any other length are skipped.
constexpr int eventSize = 16;
constexpr int retryAfterFailureMs = 2000;
// A bias estimate needs 60 consecutive stationary samples. After the first estimate, updates come
// at most once every 5 s.
constexpr int biasSamples = 60;
constexpr std::int64_t biasIntervalMs = 5000;
constexpr float standardGravity = 9.80665f;

// Monotonic milliseconds counted from the first call. Because of the offset, the first
// ensureOpen() never waits.
std::int64_t readerClockMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Offset so that "0" stays before every real reading.
    return timer.elapsed() + 1000000;
}

using Vector = Qmi8658Reader::Vector;

Vector operator+(Vector a, Vector b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
Vector operator-(Vector a, Vector b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
Vector operator*(float s, Vector v)
{
    return { s * v.x, s * v.y, s * v.z };
}
Vector cross(Vector a, Vector b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
float lengthSquared(Vector v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
// Divides by the length, so callers first check that lengthSquared exceeds 1e-6.
Vector scaledTo(Vector v, float length)
{
    const float l = std::sqrt(lengthSquared(v));
    return (length / l) * v;
}

// Writes "sensor value" with no newline; true when it reached the file.
bool writeAttribute(const QString &path, const QByteArray &text)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Succeeds only when every byte was written and the flush worked.
    return file.write(text) == text.size() && file.flush();
}

} // namespace

Qmi8658Reader::Qmi8658Reader(QObject *parent)
    : QObject(parent)
{
}

Qmi8658Reader::~Qmi8658Reader()
{
    stop();
}

bool Qmi8658Reader::start()
{
    // Returns false while the retry delay after a failed open is still running.
    if (!ensureOpen())
        return false;
    // The notifier is created only once. The immediate read drains events that were already queued
    // before watching began.
    if (!m_notifier) {
        watch();
        readEvents();
    }
    return true;
}

void Qmi8658Reader::watch()
{
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Qmi8658Reader::onEventReady);
}

void Qmi8658Reader::unwatch()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    // deleteLater is used because unwatch() can run inside the notifier's own activated signal
    // (onEventReady, then readEvents, then close).
    m_notifier->deleteLater();
    m_notifier = nullptr;
}

bool Qmi8658Reader::ensureOpen()
{
    if (m_opened)
        return true;
    const std::int64_t now = readerClockMs();
    if (now < m_nextOpenAttemptMs)
        return false;
    if (open()) {
        m_nextOpenAttemptMs = 0;
        return true;
    }
    // A failed open blocks further attempts for retryAfterFailureMs; a success clears the block.
    m_nextOpenAttemptMs = now + retryAfterFailureMs;
    return false;
}

void Qmi8658Reader::stop()
{
    unwatch();
    close();
}

void Qmi8658Reader::close()
{
    // A notifier on a closed descriptor would fire for ever, or watch a reused number.
    unwatch();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_opened = false;
    m_accIndex = -1;
    m_gyrIndex = -1;
}

bool Qmi8658Reader::locateDevices()
{
    QFile file(platform::devicePath(QStringLiteral("/proc/bus/input/devices")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcCapture) << "QMI8658: failed to open /proc/bus/input/devices";
        return false;
    }
    const QString all = QString::fromUtf8(file.readAll());
    // Entries are separated by blank lines. In each entry, the first "eventN" found gives the
    // handler number, and the name is matched case-insensitively. If several entries match, the
    // last one wins.
    const QStringList blocks
        = all.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")), Qt::SkipEmptyParts);

    m_accIndex = m_gyrIndex = -1;
    m_accSysfsPath.clear();
    m_gyrSysfsPath.clear();

    static const QRegularExpression eventPattern(QStringLiteral("event(\\d+)"));
    static const QRegularExpression sysfsPattern(QStringLiteral("^S:\\s*Sysfs=(\\S+)\\s*$"),
                                                 QRegularExpression::MultilineOption);
    for (const QString &block : blocks) {
        const QRegularExpressionMatch event = eventPattern.match(block);
        if (!event.hasMatch())
            continue;
        bool ok = false;
        const int number = event.captured(1).toInt(&ok);
        if (!ok || number < 0)
            continue;
        const QString lower = block.toLower();
        const bool acc = lower.contains(QLatin1String("name=\"qmi8658_acc\""));
        const bool gyr = !acc && lower.contains(QLatin1String("name=\"qmi8658_gyr\""));
        if (!acc && !gyr)
            continue;
        // The sysfs directory is the device's own (its input number), which differs from the
        // number of its event handler.
        const QRegularExpressionMatch sysfs = sysfsPattern.match(block);
        const QString path = sysfs.hasMatch()
            ? QStringLiteral("/sys") + sysfs.captured(1)
            : QStringLiteral("/sys/devices/virtual/input/input%1").arg(number);
        if (acc) {
            m_accIndex = number;
            m_accSysfsPath = path;
        } else {
            m_gyrIndex = number;
            m_gyrSysfsPath = path;
        }
    }

    if (m_accIndex >= 0)
        qCDebug(lcCapture) << "QMI8658: acc input index =" << m_accIndex << ", path =" << m_accSysfsPath;
    else
        qCWarning(lcCapture) << "QMI8658: acc input index not found";
    if (m_gyrIndex >= 0)
        qCDebug(lcCapture) << "QMI8658: gyr input index =" << m_gyrIndex << ", path =" << m_gyrSysfsPath;
    else
        qCWarning(lcCapture) << "QMI8658: gyr input index not found";
    // Success needs only the accelerometer; open() then also requires the gyroscope.
    return m_accIndex >= 0;
}

bool Qmi8658Reader::open()
{
    // Closing first means that reopening resets the descriptor, the notifier and the device
    // numbers.
    close();
    if (!locateDevices()) {
        qCWarning(lcCapture) << "QMI8658: failed to locate input devices";
        return false;
    }
    if (m_accIndex < 0 || m_gyrIndex < 0) {
        qCWarning(lcCapture) << "QMI8658: missing accelerometer or gyroscope input";
        return false;
    }
    // Switching the chip on changes the machine: a PC run only ever writes inside its device tree.
    const auto attribute = [](const QString &dir, const char *name) {
        return platform::guardedDevicePath(dir + QLatin1Char('/') + QLatin1String(name));
    };
    // Enable failures are only logged, and the delay writes are not checked. Only the
    // accelerometer's event device is opened; readEvents takes both the acceleration and the rate
    // codes from it.
    if (!writeAttribute(attribute(m_accSysfsPath, "enable"), "1 1"))
        qCWarning(lcCapture) << "QMI8658: failed to enable accelerometer";
    if (!writeAttribute(attribute(m_gyrSysfsPath, "enable"), "2 1"))
        qCWarning(lcCapture) << "QMI8658: failed to enable gyroscope";
    writeAttribute(attribute(m_accSysfsPath, "delay"), "1 10");
    writeAttribute(attribute(m_gyrSysfsPath, "delay"), "2 10");

    const int fd = platform::openInputEventDevice(QStringLiteral("/dev/input/event%1").arg(m_accIndex));
    if (fd < 0) {
        qCWarning(lcCapture) << "QMI8658: failed to open event device";
        return false;
    }
    m_fd = fd;
    m_opened = true;
    return true;
}

void Qmi8658Reader::onEventReady()
{
    if (readEvents())
        emit sampleReady();
}

bool Qmi8658Reader::readEvents()
{
    if (m_fd < 0)
        return false;

    // Starts from the stored values, so an axis with no event in this batch keeps its last value.
    Vector acc = m_acc;
    Vector rate = m_rate;
    std::int64_t timestamp = m_timestampUs;
    bool accUpdated = false;
    bool rateUpdated = false;

    for (;;) {
        unsigned char record[eventSize];
        // Reads until end of data or EAGAIN and retries on EINTR. Any other error closes the
        // device and drops the batch.
        const ssize_t got = ::read(m_fd, record, sizeof record);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            qCWarning(lcCapture).noquote()
                << "QMI8658: read error" << QString::fromLocal8Bit(std::strerror(errno));
            close();
            return false;
        }
        if (got != eventSize)
            continue;
        std::int32_t seconds, micros, value;
        std::uint16_t type, code;
        std::memcpy(&seconds, record, 4);
        std::memcpy(&micros, record + 4, 4);
        std::memcpy(&type, record + 8, 2);
        std::memcpy(&code, record + 10, 2);
        std::memcpy(&value, record + 12, 4);
        // For EV_ABS, codes 0..2 are scaled by g/1000 (1000 becomes 9.80665 m/s²) and codes 3..5
        // by π/180 (180 becomes π rad/s). An EV_SYN/SYN_REPORT record sets the timestamp, so the
        // last one in the batch wins.
        if (type == 3) {
            if (code <= 2) {
                const float v = static_cast<float>(value * 0.00980665);
                (code == 0 ? acc.x : code == 1 ? acc.y : acc.z) = v;
                accUpdated = true;
            } else if (code <= 5) {
                const float v = static_cast<float>(value * 0.017453292519943295);
                (code == 3 ? rate.x : code == 4 ? rate.y : rate.z) = v;
                rateUpdated = true;
            }
        } else if (type == 0 && code == 0) {
            timestamp = std::int64_t(seconds) * 1000000 + micros;
        }
    }

    if (!accUpdated && !rateUpdated)
        return false;
    // If no timestamp has ever been seen, wall-clock time in microseconds is used.
    if (timestamp == 0)
        timestamp = QDateTime::currentMSecsSinceEpoch() * 1000;

    // A low-pass filter: 30% new reading and 70% previous filtered value. For example, 9.8 then
    // 10.8 gives 10.1.
    const Vector filtered = 0.3f * acc + 0.7f * m_acc;

    const double accLength = std::sqrt(double(lengthSquared(filtered)));
    const double rateLength = std::sqrt(double(lengthSquared(rate)));
    // The device counts as stationary when the filtered acceleration is within 0.35 of g and the
    // rate is under 0.02 rad/s. Any moving sample discards the partial sum.
    if (std::fabs(accLength - 9.80665) < 0.35 && rateLength < 0.02) {
        m_biasSum = m_biasSum + rate;
        ++m_stationaryCount;
        const std::int64_t now = readerClockMs();
        if (m_stationaryCount >= biasSamples
            && (!m_biasEverUpdated || now - m_lastBiasUpdateMs > biasIntervalMs)) {
            m_bias = (1.0f / float(m_stationaryCount)) * m_biasSum;
            m_lastBiasUpdateMs = now;
            m_biasEverUpdated = true;
            m_biasSum = Vector();
            m_stationaryCount = 0;
        }
    } else {
        m_biasSum = Vector();
        m_stationaryCount = 0;
    }

    const Vector corrected = rate - m_bias;

    Vector g = m_gravity;
    // The interval counts only when a previous sample exists with a positive timestamp and 0 ≤ dt
    // ≤ 2 s; otherwise gravity keeps its last value.
    const std::int64_t dt = timestamp - m_timestampUs;
    const bool dtCounts = m_hasSample && m_timestampUs >= 1 && dt >= 0 && dt <= 2000000;
    if (dtCounts && m_gravityInitialised) {
        const float seconds = float(dt) / 1000000.0f;
        if (seconds > 0.0f) {
            // A small-angle rotation of g by the corrected rate times dt. It is then blended as 5%
            // accelerometer direction and 95% propagated value, and scaled back to 9.80665.
            g = g + cross(seconds * corrected, g);
            if (double(lengthSquared(filtered)) > 1e-6) {
                const Vector a = scaledTo(filtered, standardGravity);
                g = 0.05f * a + 0.95f * g;
            }
            if (double(lengthSquared(g)) > 1e-6)
                g = scaledTo(g, standardGravity);
        }
    }
    // The first estimate comes straight from the filtered acceleration. It stays uninitialised
    // while that acceleration is near zero.
    if (!m_gravityInitialised) {
        g = filtered;
        if (double(lengthSquared(g)) > 1e-6) {
            g = scaledTo(g, standardGravity);
            m_gravityInitialised = true;
        }
    }

    m_gravity = g;
    m_hasSample = true;
    m_acc = filtered;
    // The rate is stored after the bias is removed, and the acceleration is stored filtered; the
    // next batch starts from these values.
    m_rate = corrected;
    m_timestampUs = timestamp;
    return true;
}
