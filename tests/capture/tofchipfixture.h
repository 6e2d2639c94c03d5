#pragma once

// A device tree with the time-of-flight chip's bus "/dev/i2c-3" and a simulated chip at 0x29 on
// it, made fresh for one test.

#include "i2cdev.h"
#include "simulatedtofchip.h"
#include "tempdeviceroot.h"

#include <QFile>
#include <memory>

class TofChipFixture
{
public:
    explicit TofChipFixture(bool withBusDevice = true)
        : chip(std::make_shared<SimulatedTofChip>())
    {
        if (!root.isValid())
            return;
        if (withBusDevice)
            root.write(QStringLiteral("/dev/i2c-3"), QByteArray());
        else
            QFile::remove(root.path(QStringLiteral("/dev/i2c-3")));
        platform::i2cdev::attachChip(QStringLiteral("/dev/i2c-3"), 0x29, chip);
        valid = true;
    }

    ~TofChipFixture() { platform::i2cdev::detachChips(QStringLiteral("/dev/i2c-3")); }

    TofChipFixture(const TofChipFixture &) = delete;
    TofChipFixture &operator=(const TofChipFixture &) = delete;

    TempDeviceRoot root;
    std::shared_ptr<SimulatedTofChip> chip;
    bool valid = false;
};
