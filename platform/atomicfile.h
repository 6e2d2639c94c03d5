#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Makes the entries of dir (a rename, a new file) survive a power cut.
void syncDirectory(const QString &dir);

// Writes data to "<path>.tmp", flushes it to the disk and renames it over path, then syncs the
// directory: afterwards path holds either its old contents or all of data, never a part.
// On failure returns false with the reason in *error (when given) and leaves path as it was.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Renames from over to in one step and syncs the directory of to.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform
