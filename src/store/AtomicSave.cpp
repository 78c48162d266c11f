#include "AtomicSave.h"

#include "Exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace inifile
{
namespace
{

[[noreturn]] void failWrite(const QString &fileName)
{
    throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A block the size of the diary is fresh memory each time it is read: asking for all its pages at
// once costs far less than taking a fault on each page as the read fills it.
void prepare(QByteArray &block)
{
#ifdef MADV_POPULATE_WRITE
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto begin = (quintptr(block.data()) + quintptr(page) - 1) & ~quintptr(page - 1);
    const auto end = (quintptr(block.data()) + quintptr(block.size())) & ~quintptr(page - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    Q_UNUSED(block);
#endif
}

} // namespace

// Reads from where the descriptor stands to the end of the file. One byte more than the file
// holds is asked for, so that a file that grew meanwhile is read to its end.
bool readAll(int fd, off_t sizeHint, QByteArray &out)
{
    qsizetype room = qsizetype(sizeHint) + 1;
    qsizetype size = 0;
    out.resize(room);
    prepare(out);
    for (;;) {
        const ssize_t got = ::read(fd, out.data() + size, size_t(room - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        size += qsizetype(got);
        if (size == room) {
            room *= 2;
            out.resize(room);
        }
    }
    out.resize(size);
    return true;
}

std::optional<QByteArray> readAt(int fd, off_t at, qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + size, size_t(count - size), at + off_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += qsizetype(got);
    }
    bytes.resize(size);
    return bytes;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, at, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        left -= put;
    }
    return true;
}

namespace
{

// Where the save really happens: a symbolic link is followed and its target replaced, never the
// link itself. A link to nothing (a diary on a volume not mounted just now) is refused by the
// target's name: replacing it would split the diary in two.
QString savedFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    struct stat st {
    };
    if (::lstat(encoded(fileName).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return info.absoluteFilePath();
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        failWrite(info.symLinkTarget());
    return target;
}

// The diary held against other saves for as long as this lives. The lock is taken on the diary
// file itself; a save that renames a new file over it leaves those waiting with the old one,
// so the lock only counts once the file locked is still the one at the diary's name.
class DiaryLock
{
public:
    explicit DiaryLock(const QString &target, const QString &fileName)
    {
        const QByteArray path = encoded(target);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // Looked at before it is opened: opening a FIFO would wait for a writer, a device
            // might do anything.
            if (::stat(path.constData(), &st) != 0) {
                if (errno == ENOENT)
                    return; // no diary yet: nothing to lock
                failWrite(fileName);
            }
            if (!S_ISREG(st.st_mode))
                failWrite(fileName);
            constexpr int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
            fd = ::open(path.constData(), O_RDONLY | flags);
            if (fd < 0 && errno == EACCES)
                fd = ::open(path.constData(), O_WRONLY | flags); // a diary its owner cannot read
            if (fd < 0 && errno == ENOENT)
                continue;
            if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
                failWrite(fileName);
            if (!lock())
                failWrite(fileName);
            struct stat now {
            };
            if (::stat(path.constData(), &now) == 0 && now.st_dev == st.st_dev &&
                now.st_ino == st.st_ino) {
                ::fstat(fd, &st); // as it is once ours
                exists = true;
                return;
            }
            ::close(fd); // another save put a new file in place meanwhile
            fd = -1;
        }
        failWrite(fileName);
    }
    ~DiaryLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DiaryLock(const DiaryLock &) = delete;
    DiaryLock &operator=(const DiaryLock &) = delete;

    bool exists = false;
    int fd = -1;
    struct stat st {
    };

private:
    // Another save holds it for as long as writing a large diary takes; a holder stuck far longer
    // (a hung network mount) must not hang this one for good.
    bool lock() const
    {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(60);
        for (auto pause = microseconds(200);;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno == EINTR)
                continue;
            // A file system without locks: the check of the file before the rename still guards.
            if (errno != EWOULDBLOCK)
                return true;
            if (steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, duration_cast<microseconds>(milliseconds(20)));
        }
    }
};

// The staging name's pattern: "<diary>.velnora-new.XXXXXX", made by mkostemp. Earlier versions
// staged through "<diary>.velnora-new" itself, and through that name with a six-character random
// ending. A crash between the staging and the rename leaves such a file behind: whole, but never
// taken for the diary. These names are ours alone, so removing them cannot touch anything of the
// user's, such as a "Save.vnx.backup", nor the drafts kept beside the diary.
const QString kStagingSuffix = QStringLiteral(".velnora-new");

bool isLeftoverName(QStringView name, QStringView staging)
{
    constexpr qsizetype kRandomPart = 6;
    if (name == staging)
        return true;
    if (name.size() != staging.size() + 1 + kRandomPart || !name.startsWith(staging) ||
        name[staging.size()] != u'.')
        return false;
    for (const QChar ch : name.last(kRandomPart)) {
        const char16_t c = ch.unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Only while the diary is locked: no other save is between staging and renaming then. Only our
// own files: in a folder others may write, theirs are not ours to remove.
void removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString staging = info.fileName() + kStagingSuffix;
    QDirIterator it(info.absolutePath(), {staging + u'*'},
                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (!isLeftoverName(it.fileName(), staging))
            continue;
        struct stat st {
        };
        const QByteArray path = encoded(it.filePath());
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

} // namespace

// The rename that replaced the diary is an entry in its folder; until the folder itself reaches
// the disk, a power cut could bring back the old file, or (for a new diary) no file at all. A
// folder we may write into but not list cannot be opened to be synced: then the whole file
// system that holds the diary is synced instead, which takes the folder with it.
bool syncFolder(const QString &target)
{
    const QFileInfo saved(target);
    int fd = ::open(encoded(saved.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool folderOpened = fd >= 0;
    if (!folderOpened) {
        const QByteArray file = encoded(saved.absoluteFilePath());
        fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(file.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    int rc;
    do {
        rc = folderOpened ? ::fsync(fd) : ::syncfs(fd);
    } while (rc != 0 && errno == EINTR);
    // EINVAL: the file system has no way to sync a folder (some network and FUSE mounts).
    const bool ok = rc == 0 || (folderOpened && errno == EINVAL);
    ::close(fd);
    return ok;
}

namespace
{

std::optional<QByteArray> attribute(int fd, const char *name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = ::fgetxattr(fd, name, value.data(), size_t(value.size()));
        if (got >= 0) {
            value.resize(got);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QList<QByteArray>> attributeNames(int fd)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return (errno == ENOTSUP || errno == ENOSYS) ? std::optional(QList<QByteArray>())
                                                         : std::nullopt;
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.resize(got);
            QList<QByteArray> names = list.split('\0');
            names.removeAll(QByteArray());
            return names;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The new file takes the diary's extended attributes (its access list among them), and only
// those: one inherited from the folder would give someone access the diary did not give.
bool copyAttributes(int from, int to)
{
    const auto wanted = attributeNames(from);
    const auto had = attributeNames(to);
    if (!wanted || !had)
        return false;
    for (const QByteArray &name : *had) {
        if (!wanted->contains(name) && ::fremovexattr(to, name.constData()) != 0 &&
            errno != ENODATA)
            return false;
    }
    for (const QByteArray &name : *wanted) {
        const auto value = attribute(from, name.constData());
        if (!value) {
            if (errno == ENODATA)
                continue; // gone meanwhile
            return false;
        }
        if (attribute(to, name.constData()) == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
    return true;
}

// Owner, group, mode and extended attributes of the diary given to the new file, or false.
bool takeOver(const struct stat &diary, int lockFd, int staged)
{
    struct stat mine {
    };
    if (::fstat(staged, &mine) != 0)
        return false;
    if ((mine.st_uid != diary.st_uid || mine.st_gid != diary.st_gid) &&
        ::fchown(staged, diary.st_uid, diary.st_gid) != 0)
        return false;
    if (::fchmod(staged, diary.st_mode & 07777) != 0)
        return false;
    return copyAttributes(lockFd, staged);
}

// Puts the new file at the diary's name only while there is none: another process making the
// first entry at the same moment must not be overwritten. Returns 0, or an errno value.
int placeNew(const QByteArray &staged, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without that kind of rename: a hard link fails just as well when the name is
    // taken.
    if (::link(staged.constData(), target.constData()) == 0) {
        ::unlink(staged.constData());
        return 0;
    }
    if (errno == EEXIST)
        return errno;
    // Nor links (vfat and some network mounts): the plain rename, checked just before.
    return ::rename(staged.constData(), target.constData()) == 0 ? 0 : errno;
}

bool canWrite(const QByteArray &path, const struct stat &st)
{
    // A file without any write permission is read-only for us, whoever we run as; the system is
    // asked as well, for a read-only mount. A diary of another user's is not ours to write, but
    // root writes any (keeping its owner).
    return (st.st_mode & 0222) != 0 &&
           ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0 &&
           (st.st_uid == ::geteuid() || ::geteuid() == 0);
}

} // namespace

bool makePrivateFolder(const QString &folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at);
         at = QFileInfo(at).absolutePath()) {
        if (at == QDir::rootPath())
            return false;
        missing.prepend(at);
    }
    for (const QString &at : std::as_const(missing)) {
        if (::mkdir(encoded(at).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    // A data folder that is a link to one of the user's own (on another disk, in a synced
    // folder) is that folder.
    const QByteArray path = encoded(QDir::cleanPath(folder));
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), st.st_mode & 0700) == 0;
}

void checkWritable(const QString &fileName)
{
    const QByteArray path = encoded(fileName);
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0)
        return; // no file: whether one can be made is seen when it is made
    if (!S_ISREG(st.st_mode) || !canWrite(path, st))
        failWrite(fileName);
}

namespace
{

// The diary opened for reading, never waiting on a FIFO or device put in its place: `fd` is -1,
// with the state said in `text`, when it is not a regular file that can be read.
struct OpenedDiary {
    explicit OpenedDiary(const QString &fileName)
    {
        const QByteArray path = encoded(fileName);
        if (::stat(path.constData(), &st) != 0) {
            text.state = errno == ENOENT ? DiskText::State::Missing : DiskText::State::Unreadable;
            return;
        }
        text.state = DiskText::State::Unreadable;
        if (!S_ISREG(st.st_mode))
            return;
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno == ENOENT)
                text.state = DiskText::State::Missing;
            return;
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fd = -1;
            return;
        }
        text.stamp = FileStamp::Of(st);
    }
    ~OpenedDiary()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenedDiary(const OpenedDiary &) = delete;
    OpenedDiary &operator=(const OpenedDiary &) = delete;

    DiskText text;
    struct stat st {
    };
    int fd = -1;
};

} // namespace

DiskText readDiary(const QString &fileName)
{
    OpenedDiary diary(fileName);
    if (diary.fd < 0)
        return diary.text;
    if (readAll(diary.fd, diary.st.st_size, diary.text.bytes))
        diary.text.state = DiskText::State::Whole;
    else
        diary.text.bytes.clear();
    return diary.text;
}

DiskText streamDiary(const QString &fileName, const std::function<void(QByteArrayView)> &take)
{
    OpenedDiary diary(fileName);
    if (diary.fd < 0)
        return diary.text;
    // Small enough to stay in the processor's cache while it is looked through.
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(diary.fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return diary.text;
        if (got == 0)
            break;
        take(QByteArrayView(piece, got));
    }
    diary.text.state = DiskText::State::Whole;
    return diary.text;
}

std::optional<QByteArray> readPiece(const QString &fileName, const FileStamp &stamp,
                                    qsizetype begin, qsizetype end)
{
    const OpenedDiary diary(fileName);
    if (diary.fd < 0 || !(diary.text.stamp == stamp))
        return std::nullopt;
    auto bytes = readAt(diary.fd, off_t(begin), end - begin);
    if (!bytes || bytes->size() != end - begin)
        return std::nullopt;
    return bytes;
}

std::optional<FileStamp> saveAtomically(const QString &fileName, bool createPrivateFolder,
                                        const DiskText &known, const MakeText &make)
{
    // The folder made private is the diary's own, where the program keeps it; a diary that is a
    // link leaves the folder it points into as the user keeps it.
    if (createPrivateFolder && !makePrivateFolder(QFileInfo(fileName).absolutePath()))
        failWrite(fileName);
    const QString target = savedFile(fileName);
    const QByteArray targetPath = encoded(target);

    // Another save that changes the diary between our reading it and our rename (one that does
    // not take the lock: an older version, a synced folder's client) makes us start over on the
    // fresh text; one that keeps doing so makes the save fail rather than lose either.
    for (int round = 0; round < 8; ++round) {
        const DiaryLock lock(target, fileName);
        DiskText now;
        if (lock.exists) {
            if (!canWrite(targetPath, lock.st))
                failWrite(fileName);
            now.stamp = FileStamp::Of(lock.st);
            if (known.state == DiskText::State::Whole && known.stamp == now.stamp) {
                now = known;
            } else if (readAll(lock.fd, lock.st.st_size, now.bytes)) {
                now.state = DiskText::State::Whole;
            } else {
                failWrite(fileName); // saving what little was read would lose the rest
            }
        }
        const std::optional<Pieces> pieces = make(now);
        if (!pieces)
            return std::nullopt;
        if (lock.exists)
            removeLeftovers(target);

        QByteArray staged = targetPath + encoded(kStagingSuffix) + ".XXXXXX";
        // Exclusive, never through a link, and for its owner only from its first instant.
        const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
        if (fd < 0)
            failWrite(fileName);
        bool placed = false;
        const auto cleanUp = qScopeGuard([&] {
            if (!placed)
                ::unlink(staged.constData());
            ::close(fd);
        });
        for (const QByteArrayView piece : *pieces) {
            if (!writeAll(fd, piece))
                failWrite(fileName);
        }
        const bool attributes =
            lock.exists ? takeOver(lock.st, lock.fd, fd) : ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        if (!attributes)
            failWrite(fileName);
        int rc;
        do {
            rc = ::fsync(fd);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            failWrite(fileName);

        struct stat current {
        };
        const bool there = ::stat(targetPath.constData(), &current) == 0;
        if (lock.exists) {
            if (!there || !(FileStamp::Of(current) == now.stamp))
                continue;
            if (::rename(staged.constData(), targetPath.constData()) != 0)
                failWrite(fileName);
        } else {
            if (there)
                continue;
            const int error = placeNew(staged, targetPath);
            if (error == EEXIST)
                continue;
            if (error != 0)
                failWrite(fileName);
        }
        placed = true;
        struct stat saved {
        };
        ::fstat(fd, &saved);
        if (!syncFolder(target))
            failWrite(fileName);
        return FileStamp::Of(saved);
    }
    failWrite(fileName);
}

} // namespace inifile
