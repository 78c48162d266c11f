#pragma once

#include <QString>

// A disk that fails, for the test program that links this in: the program itself provides read()
// and syncfs(), so the code under test needs no hook of its own.
namespace DiskFaults
{
// As a bad sector does: every read() of that file (by whatever part of the program, Qt included)
// from the given offset on fails with EIO, while the bytes before it read as usual.
bool failReadsOf(const QString &path, long long fromOffset);
// Every syncfs() fails with EIO, as on a disk that has stopped taking writes.
void failFileSystemSyncs();
void stop();
} // namespace DiskFaults
