#pragma once

#include "firmwareversion.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Parsed update manifest: entries by version text, and the optional upgrade path.
struct UpgradeManifest
{
    QMap<QString, FirmwareVersion> versions;
    QStringList upgradePath;
    bool valid = false; // at least one entry
};

// "v1.0.7-beta" -> 1, 0, 7, beta. Never holds empty parts.
QStringList splitVersion(const QString &text);

// Whether candidate is newer than current. A part that only one side has counts against its holder,
// so 1.0.7 is newer than 1.0.7-beta and 1.0.7.1 is not newer than 1.0.7.
bool compareVersions(const QString &candidate, const QString &current);

// The version to install next: along upgradePath when it is given, the first step that is newer than
// current and that the map holds; else the lowest of the newer versions in compareVersions order.
// "" when there is none.
QString selectNextVersion(const QMap<QString, FirmwareVersion> &versions, const QStringList &upgradePath,
                          const QString &current);

// A package file name that can only name a file in the download directory: letters, digits, ".",
// "_" and "-", no "..", and not "." alone.
bool isPlainPackageName(const QString &name);

// Reads the update server's version file: "version;fileName;size;md5[;extra]" lines in the unnamed
// section and in sections whose name starts with "v", the steps of "[upgradePath]", "#" comments.
// A malformed line, or one whose file name is not a plain package name, is skipped.
UpgradeManifest parseUpgradeManifest(const QString &text);
