#pragma once

#include <QString>

// Where an export or a copy may be written.
namespace exporting
{

// The file to write for `path`: the path itself, or the file a link there points to. Refuses,
// with EExportError, the diary itself (the file the program keeps its entries in, or a link to
// it) and anything that is not a file to be replaced (a folder, a FIFO or a device, a link to
// nowhere).
QString CheckTarget(const QString &path, const QString &diaryPath);

} // namespace exporting
