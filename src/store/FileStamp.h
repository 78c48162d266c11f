#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

// What tells one state of a file from another without reading it: a save puts a new file in
// place (another inode), and any other change moves its size or its change times. Whatever
// keeps what it read of the diary looks at this to know when to read it again.
struct FileStamp {
    bool exists = false; // a regular file is there
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // Of the regular file at that name, following links; another kind of file counts as none.
    static FileStamp Of(const QString &fileName);
    // Of a regular file already looked at.
    static FileStamp Of(const struct stat &st);
    bool operator==(const FileStamp &o) const;
};
