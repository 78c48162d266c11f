#pragma once

#include <QString>

// Where an export or a copy may be written, and making sure it reaches the disk.
namespace exporting
{

// The file to write for `path`: the path itself, or the file a link there points to. Refuses,
// with EExportError, the diary itself (the file the program keeps its entries in, or a link to
// it) and anything that is not a file to be replaced (a folder, a FIFO or a device, a link to
// nowhere).
QString CheckTarget(const QString &path, const QString &diaryPath);

// Brings the file's folder to the disk, so that a file just renamed into place survives a power
// cut. A folder that cannot be opened (written into but not listed) has its whole file system
// synced instead.
bool SyncFolderOf(const QString &fileName);

} // namespace exporting
