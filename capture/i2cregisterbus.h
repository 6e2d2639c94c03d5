#pragma once

#include <cstdint>

// Register access to the one chip on the i2c-dev bus: 16-bit register indices and multi-byte
// values big-endian on the bus. One process-wide bus descriptor, -1 while closed. Every call
// returns 0 on success and -1 on failure, after printing what failed on standard output.
class I2cRegisterBus
{
public:
    static int open(int bus, std::uint8_t address);
    static int close();
    static bool isOpen();

    // At most 253 data bytes per write and 255 per read.
    static int write(std::uint16_t index, const std::uint8_t *data, std::uint32_t count);
    static int read(std::uint16_t index, std::uint8_t *buffer, std::uint32_t count);

    static int writeByte(std::uint16_t index, std::uint8_t value);
    static int writeWord(std::uint16_t index, std::uint16_t value);
    static int writeDWord(std::uint16_t index, std::uint32_t value);
    static int readByte(std::uint16_t index, std::uint8_t &value);
    static int readWord(std::uint16_t index, std::uint16_t &value);
    static int readDWord(std::uint16_t index, std::uint32_t &value);

    static constexpr std::uint32_t maxWriteData = 253;
    static constexpr std::uint32_t maxRead = 255;
};
