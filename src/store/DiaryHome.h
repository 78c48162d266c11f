#pragma once

#include <QString>

// Where the diary file, Save.vnx, lives.
//
// A copy of the program kept in a folder of the user's own keeps its diary beside itself, so the
// folder can be carried about or backed up whole. A copy installed the way Linux programs are
// installed (/usr/bin, /usr/local/bin, /opt/...) cannot write beside itself, and there the diary
// lives in the user's data folder instead: $XDG_DATA_HOME/velnora/Save.vnx, by default
// ~/.local/share/velnora/Save.vnx.
//
// The diary stays beside the program when
//   - a Save.vnx is already there (an existing diary is never left behind), or
//   - the program's folder belongs to the user running it, its owner may write and enter it (the
//     permission bits say so, and the system agrees), and it is not one of the system's own
//     folders (/usr and everything under it, /bin, /sbin, /opt).
// Root may write anywhere, but an installed copy run as root still keeps root's diary in root's
// data folder, never in /usr/bin. A shared folder such as /tmp, writable by all but owned by
// none of them, is nobody's diary folder either.
//
// The data folder is $XDG_DATA_HOME when that is an absolute path other than "/", or else
// .local/share in the home folder: $HOME, or the home the system's user list gives when HOME is
// unset, relative or
// "/". With no home at all the diary stays beside the program, where a save is refused with a
// message naming the file if the folder cannot be written; it is never put in "/" or in the
// current folder.
//
// Nothing is written here: the data folder is made by the first save (TIniFile::Folder).
QString DiaryFileName(const QString &programFolder);
