#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace platform {

// A chip on a bus of the host stand-in. Each call is one whole transfer; false means the chip did
// not acknowledge it.
class I2cChip
{
public:
    virtual ~I2cChip() = default;
    virtual bool write(const std::uint8_t *data, std::size_t count) = 0;
    virtual bool read(std::uint8_t *data, std::size_t count) = 0;
};

// The Linux i2c-dev character device ("/dev/i2c-N"): open, choose the chip's address, whole-message
// write and read. The device build calls the kernel. A host build finds the bus file under
// OCULANE_ROOT and talks to the chips attached to it; a bus file that names a chip ("0x29 vl53l1x",
// one per line) gets that chip simulated the first time its address is chosen.
//
// Failures return -1 with errno set, like the system calls they stand for.
namespace i2cdev {

int open(const QString &absolutePath);
int selectAddress(int fd, int address);
ssize_t write(int fd, const void *data, std::size_t count);
ssize_t read(int fd, void *data, std::size_t count);
int close(int fd);

// Host stand-in: puts chip at address on the bus named by the device path (resolved under the
// current OCULANE_ROOT), in place of whatever was there. No effect on the device build.
void attachChip(const QString &absolutePath, int address, std::shared_ptr<I2cChip> chip);
// The chip at address on that bus, if one is attached or was created from the bus file.
std::shared_ptr<I2cChip> attachedChip(const QString &absolutePath, int address);
// Removes every chip of that bus.
void detachChips(const QString &absolutePath);

} // namespace i2cdev
} // namespace platform
