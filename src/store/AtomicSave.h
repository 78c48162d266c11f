#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

// Getting the diary's bytes from the disk and putting new ones in their place, safe against
// crashes, other processes saving the same diary, special files and other users.
namespace inifile
{

// The diary as read from the disk.
struct DiskText {
    enum class State {
        Missing,    // no file: an empty diary
        Whole,      // read to its end
        Unreadable, // there, but not a regular file or not readable in full
    };
    State state = State::Missing;
    QByteArray bytes;
    FileStamp stamp; // of the file read, taken before reading it
};

// Reads the file whole. Never blocks on a FIFO or a device put in the diary's place: anything but
// a regular file is Unreadable.
DiskText readDiary(const QString &fileName);
// Reads the file the same way, handing it to `take` piece by piece, in order, and keeping none of
// it: `bytes` stays empty.
DiskText streamDiary(const QString &fileName, const std::function<void(QByteArrayView)> &take);
// The bytes [begin, end) of the file, if it is still the very file `stamp` was taken of and they
// can be read; nothing otherwise.
std::optional<QByteArray> readPiece(const QString &fileName, const FileStamp &stamp,
                                    qsizetype begin, qsizetype end);

// Reads from where the descriptor stands to the end of the file into `out`: room is made for
// `sizeHint` bytes (the size the file had) and one more, and a file that grew meanwhile is read to
// its end. False on a read error.
bool readAll(int fd, off_t sizeHint, QByteArray &out);
// Up to `count` bytes from the place `at` in the file, fewer where the file ends there; nothing on
// a read error.
std::optional<QByteArray> readAt(int fd, off_t at, qsizetype count);
// Writes all of `bytes` where the descriptor stands. False on a write error.
bool writeAll(int fd, QByteArrayView bytes);

// Brings the folder of the file `target` to the disk, so that a file just renamed into place
// survives a power cut. A folder that cannot be opened (written into but not listed) has its
// whole file system synced instead. False when that fails.
bool syncFolder(const QString &target);

// Refuses, with "Unable to write to <path>", a file there that a save would be refused for: not a
// regular file, no write permission (none at all counts even for root), or another user's.
void checkWritable(const QString &fileName);

// What a save puts in the file, in pieces written one after another (so that a change in the
// middle of a large diary never needs a second copy of it in memory).
using Pieces = std::vector<QByteArrayView>;
// Given the diary as it is on the disk now (Missing or Whole), returns the new text, or nothing
// when the save would change nothing. It may be called more than once, and may throw.
using MakeText = std::function<std::optional<Pieces>(const DiskText &now)>;

// Makes the folder and whichever of its parents are missing, each for its owner only (0700); the
// folder (or the folder a link in its place points to) must be the user's own, and one that others
// may look into or write is made private. False when that cannot be done.
bool makePrivateFolder(const QString &folder);

// Saves a new version of the diary in one atomic step, and returns the stamp of the new file, or
// nothing when `make` had nothing to change.
//
// While the new file is made, the diary is locked against every other save made through here, in
// this process or another (an advisory lock on the diary file itself). The new file is written
// under a name of its own, "<diary>.velnora-new.XXXXXX", created exclusively and never through a
// link, for its owner only from its first instant; it gets the diary's owner, group, mode and
// extended attributes (so its access lists), is flushed to disk, and renamed over the diary only
// if the diary is still the very file `make` was given: if anything else changed it meanwhile,
// `make` is called again on the fresh text. Leftovers of interrupted saves under that name
// pattern, and only those, are removed while the lock is held.
//
// `known`, when its stamp is that of the diary, stands for reading it again.
//
// Refused with "Unable to write to <path>" (and nothing left behind): the diary is not a regular
// file, cannot be read in full or written, is owned by another user (unless we are root), its
// ownership or attributes cannot be given to the new file, or the folder refuses; a symbolic link
// whose target is missing names the target and is left as it is. Also when the folder could not
// be synced after the rename.
std::optional<FileStamp> saveAtomically(const QString &fileName, bool createPrivateFolder,
                                        const DiskText &known, const MakeText &make);

} // namespace inifile
