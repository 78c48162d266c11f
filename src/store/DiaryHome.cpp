#include "DiaryHome.h"

#include <QDir>
#include <QFile>

#include <array>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kDiaryName = QStringLiteral("Save.vnx");
const QString kAppFolder = QStringLiteral("velnora");

bool isUsableFolderName(const QString &path)
{
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) != QDir::rootPath();
}

// Where packages and administrators put programs: a diary has no place among them.
bool isSystemFolder(const QString &folder)
{
    static const std::array<QString, 4> roots = {QStringLiteral("/usr"), QStringLiteral("/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/opt")};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (const QString &root : roots) {
        if (path == root || path.startsWith(root + u'/'))
            return true;
    }
    return false;
}

bool isOwnWritableFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {
    };
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The permission bits are asked even of root, for whom the system would say yes to all; the
    // system is asked too, for a read-only mount.
    constexpr mode_t ownerWriteEnter = S_IWUSR | S_IXUSR;
    return (st.st_mode & ownerWriteEnter) == ownerWriteEnter &&
           ::euidaccess(name.constData(), W_OK | X_OK) == 0;
}

QString homeFromUserList()
{
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

QString dataFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (isUsableFolderName(dataHome))
        return QDir::cleanPath(dataHome);
    QString home = qEnvironmentVariable("HOME");
    if (!isUsableFolderName(home))
        home = homeFromUserList();
    if (!isUsableFolderName(home))
        return {};
    return QDir::cleanPath(home) + QStringLiteral("/.local/share");
}

} // namespace

QString DiaryFileName(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(kDiaryName);
    struct stat st {
    };
    // A relative folder would be the current folder, which says nothing about the program.
    const bool known = QDir::isAbsolutePath(programFolder);
    const bool diaryBeside = known && ::lstat(QFile::encodeName(beside).constData(), &st) == 0;
    if (diaryBeside ||
        (known && isOwnWritableFolder(programFolder) && !isSystemFolder(programFolder)))
        return beside;
    const QString data = dataFolder();
    if (data.isEmpty())
        return beside;
    return data + u'/' + kAppFolder + u'/' + kDiaryName;
}
