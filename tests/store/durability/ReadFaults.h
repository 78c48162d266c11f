#pragma once

#include <QString>

// A disk that fails part-way through a file, as a bad sector does: once armed, every read() of
// that file (by whatever part of the program, Qt included) from the given offset on fails with
// EIO, while the bytes before it read as usual. The test program itself provides read(), so the
// code under test needs no hook of its own.
namespace ReadFaults
{
bool failReadsOf(const QString &path, long long fromOffset);
void stop();
} // namespace ReadFaults
