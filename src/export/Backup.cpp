#include "Backup.h"

#include "DiaryExport.h"
#include "FileSafety.h"
#include "store/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exporting
{

namespace
{

[[noreturn]] void failWrite(const QString &path)
{
    throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
}

// The diary's bytes; nothing when it is there but cannot be read in full. A FIFO or a device put
// in its place is not waited on: it is not a diary.
std::optional<QByteArray> readWhole(const QString &path, bool &missing)
{
    missing = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::nullopt;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray bytes;
    if (!inifile::readAll(fd, st.st_size, bytes))
        return std::nullopt;
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += qsizetype(put);
    }
    return true;
}

// What the disk holds now, not what the page cache remembers of the write: the file is flushed,
// its cached pages are dropped, and it is read again from the start.
bool readsBackAs(int fd, const QByteArray &bytes)
{
    if (::fdatasync(fd) != 0)
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    QByteArray back(bytes.size() + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < back.size()) {
        const ssize_t got =
            ::pread(fd, back.data() + size, size_t(back.size() - size), off_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        size += qsizetype(got);
    }
    return size == bytes.size() && QByteArrayView(back.constData(), size) == bytes;
}

QString stagingName(const QString &target)
{
    return target + QStringLiteral(".velnora-copy-%1")
                        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

QString BackupFileName(QDate day)
{
    return QStringLiteral("Save-%1.vnx").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

void Backup(const QString &diaryPath, const QString &path)
{
    bool missing = false;
    const std::optional<QByteArray> bytes = readWhole(diaryPath, missing);
    if (missing)
        throw EExportError(
            QStringLiteral("Дневник ещё пуст: копировать нечего (%1 нет)").arg(diaryPath));
    if (!bytes)
        throw EExportError(QStringLiteral("Unable to read %1").arg(diaryPath));

    const QString target = CheckTarget(path, diaryPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    // The copy is made as a file without a name in the target's folder, which a crash leaves
    // nowhere; it is given its staging name only once it has been checked.
    QString staging;
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        staging = stagingName(target);
        fd = ::open(QFile::encodeName(staging).constData(),
                    O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0)
            failWrite(path);
    }
    bool placed = false;
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (!staging.isEmpty() && !placed)
            ::unlink(QFile::encodeName(staging).constData());
    });
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !writeAll(fd, *bytes) || !readsBackAs(fd, *bytes))
        failWrite(path);
    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; staging.isEmpty() && attempt < 8; ++attempt) {
            const QString name = stagingName(target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                staging = name;
            else if (errno != EEXIST)
                break;
        }
        if (staging.isEmpty())
            failWrite(path);
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) !=
        0)
        failWrite(path);
    placed = true;
    if (!inifile::syncFolder(target))
        failWrite(path);
}

} // namespace exporting
