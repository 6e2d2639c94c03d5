/*
 * Gives the rest of the program one set of i2c-dev calls that either go straight to the kernel or,
 * on a host build, to chip objects in memory. In the host form, open records each descriptor in a
 * process-wide table guarded by one mutex. selectAddress binds that descriptor to the chip at an
 * address on its bus, and write and read then hand each whole transfer to the bound chip. Calls
 * must come in the order open, selectAddress, then write or read, then close.
 */
#include "i2cdev.h"

#include "devicepath.h"
#include "simulatedtofchip.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

#ifdef OCULANE_DEVICE_BUILD
#include <sys/ioctl.h>
#endif

namespace platform {
namespace i2cdev {

#ifdef OCULANE_DEVICE_BUILD

namespace {
constexpr unsigned long i2cSlaveRequest = 0x0703;
}

int open(const QString &absolutePath)
{
    return ::open(QFile::encodeName(absolutePath).constData(), O_RDWR | O_CLOEXEC);
}

int selectAddress(int fd, int address)
{
    return ::ioctl(fd, i2cSlaveRequest, address);
}

ssize_t write(int fd, const void *data, std::size_t count)
{
    return ::write(fd, data, count);
}

ssize_t read(int fd, void *data, std::size_t count)
{
    return ::read(fd, data, count);
}

int close(int fd)
{
    return ::close(fd);
}

// On the device build the chip registry functions do nothing, and attachedChip always returns
// null.
void attachChip(const QString &, int, std::shared_ptr<I2cChip>) { }
std::shared_ptr<I2cChip> attachedChip(const QString &, int)
{
    return nullptr;
}
void detachChips(const QString &) { }

#else

namespace {

// chip stays null until selectAddress succeeds, so write or read before that fails with EREMOTEIO.
struct OpenBus
{
    QString hostPath;
    std::shared_ptr<I2cChip> chip;
};

// Both tables are keyed through devicePath, so attachChip and open meet on the same host path for
// the same device path.
struct HostBuses
{
    std::mutex mutex;
    // host path of the bus file -> address -> chip
    QHash<QString, std::map<int, std::shared_ptr<I2cChip>>> chips;
    // descriptor (of the opened bus file) -> what it talks to
    QHash<int, OpenBus> open;
};

HostBuses &buses()
{
    static HostBuses b;
    return b;
}

// The chip kind that the bus file names for address, or empty.
QString chipNamedInBusFile(const QString &hostPath, int address)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        bool ok = false;
        const int named = words.at(0).toInt(&ok, 0);
        if (ok && named == address)
            return words.at(1).toLower();
    }
    return QString();
}

} // namespace

int open(const QString &absolutePath)
{
    const QString hostPath = devicePath(absolutePath);
    // The host file is really opened so the descriptor is a live number that ::close accepts. On
    // failure errno is left as ::open set it.
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    HostBuses &b = buses();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.open.insert(fd, OpenBus { hostPath, nullptr });
    return fd;
}

int selectAddress(int fd, int address)
{
    HostBuses &b = buses();
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.open.find(fd);
    if (it == b.open.end()) {
        errno = EBADF;
        return -1;
    }
    // operator[] creates an empty address map the first time a bus is seen.
    auto &onBus = b.chips[it->hostPath];
    auto chip = onBus.find(address);
    if (chip == onBus.end()) {
        // The bus file is read only when nothing is attached at the address. The simulated chip is
        // stored, so later selects and attachedChip see the same instance.
        const QString kind = chipNamedInBusFile(it->hostPath, address);
        if (kind == QLatin1String("vl53l1x")) {
            auto simulated = std::make_shared<SimulatedTofChip>();
            simulated->setSceneFile(devicePath(QStringLiteral("/sim/tof")));
            chip = onBus.emplace(address, simulated).first;
        }
    }
    // On ENXIO the descriptor keeps whatever chip it was bound to before.
    if (chip == onBus.end()) {
        errno = ENXIO;
        return -1;
    }
    // The descriptor holds its own reference, so a later attachChip or detachChips does not affect
    // it until the next selectAddress.
    it->chip = chip->second;
    return 0;
}

ssize_t write(int fd, const void *data, std::size_t count)
{
    std::shared_ptr<I2cChip> chip;
    {
        HostBuses &b = buses();
        std::lock_guard<std::mutex> lock(b.mutex);
        auto it = b.open.find(fd);
        if (it == b.open.end()) {
            errno = EBADF;
            return -1;
        }
        // The reference is copied under the lock and the transfer runs outside it. A slow chip
        // then does not block other descriptors, and the chip survives a concurrent detach.
        chip = it->chip;
    }
    if (!chip || !chip->write(static_cast<const std::uint8_t *>(data), count)) {
        errno = EREMOTEIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

ssize_t read(int fd, void *data, std::size_t count)
{
    std::shared_ptr<I2cChip> chip;
    {
        HostBuses &b = buses();
        std::lock_guard<std::mutex> lock(b.mutex);
        auto it = b.open.find(fd);
        if (it == b.open.end()) {
            errno = EBADF;
            return -1;
        }
        chip = it->chip;
    }
    if (!chip || !chip->read(static_cast<std::uint8_t *>(data), count)) {
        errno = EREMOTEIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

int close(int fd)
{
    {
        HostBuses &b = buses();
        std::lock_guard<std::mutex> lock(b.mutex);
        // The record is removed before ::close. Otherwise another thread could reuse the number in
        // open, and its new record would be erased here.
        b.open.remove(fd);
    }
    return ::close(fd);
}

void attachChip(const QString &absolutePath, int address, std::shared_ptr<I2cChip> chip)
{
    HostBuses &b = buses();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.chips[devicePath(absolutePath)][address] = std::move(chip);
}

std::shared_ptr<I2cChip> attachedChip(const QString &absolutePath, int address)
{
    HostBuses &b = buses();
    std::lock_guard<std::mutex> lock(b.mutex);
    const auto bus = b.chips.constFind(devicePath(absolutePath));
    if (bus == b.chips.constEnd())
        return nullptr;
    const auto chip = bus->find(address);
    return chip == bus->end() ? nullptr : chip->second;
}

void detachChips(const QString &absolutePath)
{
    HostBuses &b = buses();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.chips.remove(devicePath(absolutePath));
}

#endif

} // namespace i2cdev
} // namespace platform
