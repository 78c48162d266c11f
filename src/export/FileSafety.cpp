/*
 * Checks the file an export is about to write: a link at the path is followed to its target, and
 * the target is refused when it is the diary itself or exists as something other than a regular
 * file. CheckTarget returns the path to actually write to.
 */
#include "FileSafety.h"

#include "DiaryExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace exporting
{

namespace
{

bool statOf(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Where a file not there yet would be made: its folder as it really is (through any links to
// it), and its name.
QString placeOf(const QString &file)
{
    const QFileInfo info(file);
    // canonicalFilePath is empty when the folder does not exist; the cleaned absolute path stands
    // in then.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + u'/' + info.fileName();
}

} // namespace

QString CheckTarget(const QString &path, const QString &diaryPath)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat link {
    };
    QString target = absolute;
    // lstat sees the link itself, so only a link is resolved, and a link to nowhere is refused.
    if (::lstat(QFile::encodeName(absolute).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        target = QFileInfo(absolute).canonicalFilePath();
        if (target.isEmpty())
            throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
    }
    struct stat st {
    };
    const bool exists = statOf(target, st);
    struct stat diary {
    };
    // An existing file is the diary when device and inode match, whatever name reaches it;
    // otherwise the two places are compared.
    const bool sameAsDiary =
        exists ? statOf(diaryPath, diary) && diary.st_dev == st.st_dev && diary.st_ino == st.st_ino
               : placeOf(target) == placeOf(diaryPath);
    if (sameAsDiary)
        throw EExportError(
            QStringLiteral("%1 — это сам дневник: записать в него нельзя, выберите другой файл")
                .arg(path));
    // A folder or FIFO could not be replaced by a finished file.
    if (exists && !S_ISREG(st.st_mode))
        throw EExportError(
            QStringLiteral("%1 — не обычный файл: записать в него нельзя, выберите другой файл")
                .arg(path));
    return target;
}

} // namespace exporting
