/*
 * Runs every transfer under one mutex that guards both the process-wide descriptor and the shared
 * transfer buffer. Opening replaces any descriptor already open. A write sends the index and the
 * data in one transfer. A read writes the index and then reads in a separate transfer. The byte,
 * word and double-word helpers split values into bytes or assemble them, most significant first,
 * around write and read.
 */
#include "i2cregisterbus.h"

#include "i2cdev.h"

#include <QString>
#include <cstdio>
#include <mutex>

namespace {

// Guards busFd and transferBuffer.
std::mutex busMutex;
int busFd = -1;
// The register index followed by the data of one write.
std::uint8_t transferBuffer[2 + I2cRegisterBus::maxWriteData];

} // namespace

int I2cRegisterBus::open(int bus, std::uint8_t address)
{
    std::lock_guard<std::mutex> lock(busMutex);
    std::printf("I2C Bus number is %d\n", bus);
    const QString name = QStringLiteral("/dev/i2c-%1").arg(bus);
    // The old descriptor is closed before the new open, so a failed open leaves the bus closed.
    if (busFd >= 0) {
        platform::i2cdev::close(busFd);
        busFd = -1;
    }
    const int fd = platform::i2cdev::open(name);
    if (fd < 0) {
        std::printf(" Open failed, returned value = %d, i2c_hdl_name = %s\n", fd, qPrintable(name));
        std::perror("Open bus ");
        std::fflush(stdout);
        return -1;
    }
    // On failure the new descriptor is closed and busFd stays -1.
    if (platform::i2cdev::selectAddress(fd, address) < 0) {
        std::printf("Failed to acquire bus access and/or talk to slave.\n");
        std::fflush(stdout);
        platform::i2cdev::close(fd);
        return -1;
    }
    busFd = fd;
    std::fflush(stdout);
    return 0;
}

int I2cRegisterBus::close()
{
    std::lock_guard<std::mutex> lock(busMutex);
    // Closing a bus that is already closed returns -1.
    if (busFd < 0)
        return -1;
    platform::i2cdev::close(busFd);
    busFd = -1;
    return 0;
}

bool I2cRegisterBus::isOpen()
{
    std::lock_guard<std::mutex> lock(busMutex);
    return busFd >= 0;
}

int I2cRegisterBus::write(std::uint16_t index, const std::uint8_t *data, std::uint32_t count)
{
    // Checked before locking; 253 data bytes plus the 2 index bytes fill the 255-byte buffer.
    if (count > maxWriteData)
        return -1;
    std::lock_guard<std::mutex> lock(busMutex);
    // Index 0x3012 goes out as 0x30, then 0x12.
    transferBuffer[0] = static_cast<std::uint8_t>(index >> 8);
    transferBuffer[1] = static_cast<std::uint8_t>(index & 0xFF);
    for (std::uint32_t i = 0; i < count; ++i)
        transferBuffer[2 + i] = data[i];
    // A closed bus counts as a failed write of -1, and a short write also fails.
    const ssize_t written = busFd < 0 ? -1 : platform::i2cdev::write(busFd, transferBuffer, 2 + count);
    if (written != ssize_t(2 + count)) {
        std::printf("Write failed with %d\n", int(written));
        std::fflush(stdout);
        return -1;
    }
    return 0;
}

int I2cRegisterBus::read(std::uint16_t index, std::uint8_t *buffer, std::uint32_t count)
{
    // The data goes into the caller's buffer, which must hold count bytes; the shared buffer only
    // carries the 2 index bytes.
    if (count > maxRead)
        return -1;
    std::lock_guard<std::mutex> lock(busMutex);
    transferBuffer[0] = static_cast<std::uint8_t>(index >> 8);
    transferBuffer[1] = static_cast<std::uint8_t>(index & 0xFF);
    // The index write and the read both run under the lock, so no other transfer from this process
    // comes between them.
    const ssize_t written = busFd < 0 ? -1 : platform::i2cdev::write(busFd, transferBuffer, 2);
    if (written != 2) {
        std::printf("Write failed with %d\n", int(written));
        std::fflush(stdout);
        return -1;
    }
    const ssize_t got = platform::i2cdev::read(busFd, buffer, count);
    if (got != ssize_t(count)) {
        std::printf("Read failed with %d\n", int(got));
        std::fflush(stdout);
        return -1;
    }
    return 0;
}

int I2cRegisterBus::writeByte(std::uint16_t index, std::uint8_t value)
{
    return write(index, &value, 1);
}

int I2cRegisterBus::writeWord(std::uint16_t index, std::uint16_t value)
{
    // 0x1234 is sent as 0x12, 0x34.
    const std::uint8_t bytes[2] = { std::uint8_t(value >> 8), std::uint8_t(value & 0xFF) };
    return write(index, bytes, 2);
}

int I2cRegisterBus::writeDWord(std::uint16_t index, std::uint32_t value)
{
    const std::uint8_t bytes[4] = { std::uint8_t(value >> 24), std::uint8_t((value >> 16) & 0xFF),
                                    std::uint8_t((value >> 8) & 0xFF), std::uint8_t(value & 0xFF) };
    return write(index, bytes, 4);
}

int I2cRegisterBus::readByte(std::uint16_t index, std::uint8_t &value)
{
    return read(index, &value, 1);
}

int I2cRegisterBus::readWord(std::uint16_t index, std::uint16_t &value)
{
    std::uint8_t bytes[2] = {};
    const int status = read(index, bytes, 2);
    // The value is assembled whatever the status, from bytes that start at zero, so callers must
    // check the status.
    value = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    return status;
}

int I2cRegisterBus::readDWord(std::uint16_t index, std::uint32_t &value)
{
    std::uint8_t bytes[4] = {};
    const int status = read(index, bytes, 4);
    // Bytes 01 02 03 04 give 0x01020304.
    value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | bytes[3];
    return status;
}
