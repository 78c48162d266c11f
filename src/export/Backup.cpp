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

// What the disk holds now, not what the page cache remembers of the write: the file is flushed,
// its cached pages are dropped, and it is read again from the start.
bool readsBackAs(int fd, const QByteArray &bytes)
{
    if (::fdatasync(fd) != 0)
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // One byte more than was written: a longer file is not the copy either.
    const std::optional<QByteArray> back = inifile::readAt(fd, 0, bytes.size() + 1);
    return back && *back == bytes;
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
    // A FIFO or a device put in the diary's place is not waited on: it is not a diary.
    const inifile::DiskText diary = inifile::readDiary(diaryPath);
    if (diary.state == inifile::DiskText::State::Missing)
        throw EExportError(
            QStringLiteral("Дневник ещё пуст: копировать нечего (%1 нет)").arg(diaryPath));
    if (diary.state != inifile::DiskText::State::Whole)
        throw EExportError(QStringLiteral("Unable to read %1").arg(diaryPath));
    const QByteArray &bytes = diary.bytes;

    const QString target = CheckTarget(path, diaryPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    // The copy is made as a file without a name in the target's folder, which a crash leaves
    // nowhere; it is given its staging name only once it has been checked. Such a file is named
    // through /proc: where there is none (a chroot, a small container), the copy is made under its
    // staging name from the start.
    QString staging;
    int fd = ::access("/proc/self/fd", F_OK) == 0
                 ? ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR)
                 : -1;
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
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !inifile::writeAll(fd, bytes) ||
        !readsBackAs(fd, bytes))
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
