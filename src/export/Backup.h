#pragma once

#include <QDate>
#include <QString>

// A copy of the diary file kept somewhere safe.
namespace exporting
{

// The name a copy made on that day is offered under: "Save-2026-12-13.vnx".
QString BackupFileName(QDate day);

// Copies the diary, byte for byte, to `path`. The copy is written beside its place, flushed to
// disk, read back from the disk and compared with the diary's bytes, and only then renamed into
// place, so that `path` holds either what it held before or a whole, checked copy. The copy is
// readable by its owner only (mode 0600), whatever was there before.
//
// Refused with EExportError, leaving `path` as it was:
//   "Unable to read <diary>"     the diary is there but could not be read in full (no read
//                                permission, a read error part-way, not a file): a copy must
//                                never be the diary cut short;
//   a message that the diary is empty, when there is no diary file yet;
//   "Unable to write to <path>"  the copy could not be written, or did not read back the same;
//   a message of its own when `path` is the diary itself or not a file (FileSafety.h).
void Backup(const QString &diaryPath, const QString &path);

} // namespace exporting
