#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One entry of the update version file: "version;fileName;size;md5[;extra]".
struct FirmwareVersion
{
    QString version;
    QString fileName;
    qint64 size = 0;
    QString md5;
    QString extra; // stored, not used
};

Q_DECLARE_METATYPE(FirmwareVersion)
