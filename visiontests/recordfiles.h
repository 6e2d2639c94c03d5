#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The store directory of the three vision-test result files: "/mnt/UDISK/CAMCFG" (a device path)
// when that directory exists at the moment of the call, else "CAMCFG" beside the executable.
QString recordStoreDirectory();

// Adds line and a line feed to the end of the file at path, creating the file and its directory.
// True only when every byte is on the disk: the file is synced, and so is its directory when the
// line is the file's first. The file's lock (platform::FileLock) is held from before the append
// through its sync, so no other writer's rewrite replaces the file meanwhile. A failed append
// removes its own bytes and no others; a file whose last line was torn earlier (no final line
// feed) gets one first, so the new record always starts a line of its own. *openFailed (when
// given) tells whether the file could not be opened (or locked) at all.
bool appendRecordLine(const QString &path, const QString &line, QString *error = nullptr,
                      bool *openFailed = nullptr);

// Replaces the file at path with the lines, each followed by a line feed, through a temporary
// file that is flushed to the disk and renamed over the old one: the file holds either the old
// or the new records, never a part. Creates the directory.
bool rewriteRecordLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// The raw lines of the file (split at line feeds, the line feeds removed, a last empty piece
// dropped); empty when the file cannot be read.
QByteArrayList readRecordLines(const QString &path);

// Rewrites the file at path (as rewriteRecordLines does) without the records at the given
// positions, counted among the lines that isRecord accepts. Every other line stays as it was, byte
// for byte, except blank ones, which go: a torn line or one from another version is never lost to
// an unrelated delete. Duplicate and out-of-range positions do no harm. The file is read without
// its lock and replaced only if it is still as read; after another writer's append it is read
// again, and after any other change the removal fails, the file as that writer left it.
bool removeRecordLines(const QString &path, const QList<int> &positions,
                       const std::function<bool(const QByteArray &line)> &isRecord, QString *error = nullptr);
