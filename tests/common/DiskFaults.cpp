/*
 * Replaces the C library's read() and syncfs() in the test program with versions that first check
 * flags set by failReadsOf(), failFileSystemSyncs() and stop(), then either fail with EIO or pass
 * the call on to the next definition found through dlsym(RTLD_NEXT). The file to fail is matched
 * by device and inode taken when reads are armed, so any descriptor later opened on it is caught,
 * whatever path it was opened by.
 */
#include "DiskFaults.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The flags are read on each call by whatever thread makes it; the device, inode and offset are
// written before `armed` is set.
std::atomic<bool> armed{false};
std::atomic<bool> syncsFail{false};
dev_t failingDevice = 0;
ino_t failingInode = 0;
off_t failingFrom = 0;

using ReadFunction = ssize_t (*)(int, void *, size_t);

ReadFunction realRead()
{
    // Looked up once, on the first call, and kept.
    static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
    return next;
}

} // namespace

bool DiskFaults::failReadsOf(const QString &path, long long fromOffset)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    failingDevice = st.st_dev;
    failingInode = st.st_ino;
    failingFrom = off_t(fromOffset);
    armed = true;
    return true;
}

void DiskFaults::failFileSystemSyncs()
{
    syncsFail = true;
}

void DiskFaults::stop()
{
    armed = false;
    syncsFail = false;
}

extern "C" int syncfs(int fd)
{
    using SyncFunction = int (*)(int);
    static const auto next = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "syncfs"));
    if (syncsFail) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    if (armed) {
        struct stat st {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == failingDevice &&
            st.st_ino == failingInode) {
            // For a read that starts before failingFrom, the count is cut to end there: at offset
            // 100 with failingFrom 150, a read of 4096 bytes asks for 50.
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= failingFrom) {
                errno = EIO;
                return -1;
            }
            // The bytes before the bad place still read, and no further.
            if (at >= 0 && off_t(count) > failingFrom - at)
                count = size_t(failingFrom - at);
        }
    }
    return realRead()(fd, buffer, count);
}
