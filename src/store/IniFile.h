#pragma once

#include "Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace inifile
{
struct Splice;
class Text;
} // namespace inifile

// The diary file: an initialization-format text file of sections ("[name]") holding key lines
// ("key=value"). Every operation goes to the file itself at once (a batch, below, holds its writes
// until it is committed), so nothing needs saving at exit. The file is taken apart one way
// (IniText.h), and what was read is kept with the file's stamp (FileStamp.h) to answer the reads
// that follow; a read looks at the stamp each time and reads the file again whenever it is not
// the very file read last (another file put in its place, another size or change time) or the
// last reading failed. A look at the diary (its dates, an entry) passes once over the file and
// keeps only where its sections start, then reads the section asked for from that very file (if
// the file is another by then, it is read again, whole); reading every entry, a write or a batch
// reads the whole text and keeps it. A write works on the file as it is at that moment, under
// the diary's lock.
//
// Only a missing file is an empty diary. A file that is there but cannot be read in full (no read
// permission, a folder in its place, a read error part-way) reads as empty too, since reading
// never fails, but no write or erasure is made from what little could be read: see the failures
// below.
//   ReadSections   empties the list, then adds each section name in file order (a name that
//                  appears twice, in any letter case, is listed once), without the blanks at the
//                  ends of its header's name.
//   SectionExists  true when the section is there and holds at least one key.
//   ReadString     the key's value as the platform's profile functions read it (IniCodec.h): so
//                  whatever WriteString wrote, exactly; Default, less trailing blanks, when the
//                  section or key is missing.
// Writing replaces the whole file atomically: the new file is written beside the old one, flushed
// to disk and renamed over it, so a crash leaves the old file or the new one, never a mix. The
// new file keeps the old one's owner, group, mode and extended attributes; a new diary is for
// its owner only. A symbolic link is followed and kept.
//
// Several objects or processes may write the same diary: a save holds an advisory lock on it
// from reading it to renaming the new file over it, stages under a name no other save uses, and
// renames only if the file is still the one it read; otherwise (a writer that takes no lock) it
// makes its writes again on the file as it is now. So every write that returns is in the file,
// and no save removes another's work in progress.
//   WriteString    creates the file, the section (at the end of the file, its name as given) and
//                  the key (at the end of its section) as needed, or replaces the key's value
//                  where it stands.
//   EraseSection   removes the section's header and every line under it up to the next header.
// Everything else in the file stays byte for byte: other sections, comments (";"), blank lines,
// lines of other programs, text before the first section. Names match regardless of letter case,
// and section names regardless of blanks at their ends, as they did for the profile functions;
// where a name appears twice, the first one is read and written and the later ones are kept.
// A write that changes nothing leaves the file untouched.
//
// Several writes that belong together (the fields of one entry) can be made as one save with a
// Batch: while it lives, writes change a copy of the file held in memory, reads see that copy,
// and Commit() puts it on disk in one atomic save. A batch dropped without Commit(), such as when
// one of its writes throws, leaves the file exactly as it was. The copy is taken at the batch's
// first change and written back whole, so the batch is meant to be short: the writes of one
// command, not a place to keep the diary. If another save changed the file since the copy was
// taken, Commit() makes the batch's writes again on the file as it is then. Opening a second batch
// on a file while one is open throws std::logic_error and leaves the open one as it was.
//
// Failures raise EIniFileException:
//   "Unable to write to <path>"  the file, its folder or the disk refused the write (a file with
//                                no write permission counts as read-only even for root), or the
//                                file is there but could not be read in full, or is not a regular
//                                file (a FIFO or device is never opened in a way that waits), or
//                                belongs to another user and we are not root, or its owner,
//                                group or attributes could not be given to the new file; the file
//                                stays exactly as it was and no temporary file is left. A link
//                                whose target is missing is named by that target, and kept. Also
//                                when the new file is in place but its folder could not be synced
//                                to disk after the rename: the save might not survive a power cut.
//   "Unable to read <path>"      ReadEntries only: the file is there but could not be read in
//                                full.
//   a message about the name     a name that cannot be stored as it stands (empty, line breaks
//                                or control characters, characters the file's code page cannot
//                                hold; a section name of blanks only; a key name with blanks at
//                                either end, "=", or a leading ";" or "["); nothing is written.
class TIniFile
{
public:
    // Whether a save may make the file's folder when it is missing. Normally it must be there
    // already, and a save into a missing folder is refused like any other; a diary kept in the
    // user's data folder has the folder, and its missing parents, made by its first save, each
    // with mode 0700; a folder already there (or the folder a link in its place points to) must
    // be the user's own, and is made private.
    enum class Folder { MustExist, CreatePrivate };

    explicit TIniFile(const QString &FileName, Folder folder = Folder::MustExist);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    // Whether the file as it is now can be read through: true for a missing file (an empty
    // diary), false for one that is there but cannot be read, which the reads below take for an
    // empty diary.
    bool ReadsInFull() const;

    void ReadSections(QStringList &Strings) const;
    bool SectionExists(const QString &Section) const;
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    void EraseSection(const QString &Section);

    // Every entry with the values of the keys asked for, read in one pass over the file, for what
    // looks at the whole diary at once (a section at a time would look the file up again for each
    // value). The entries are the sections ReadSections lists that SectionExists holds true of, in
    // file order; a key that is missing gives empty text, as ReadString with a blank default.
    // `visit` is called once for each entry, in order; the list form collects them.
    // Unlike the reads above, this one fails: a file that is there but cannot be read in full
    // raises "Unable to read <path>" before any entry is visited, since a view of the whole diary
    // (its figures, a search through it) made from nothing would pass for the diary's.
    struct Entry {
        QString Section;
        QStringList Values; // in the order of the keys asked for
    };
    QList<Entry> ReadEntries(const QStringList &Idents) const;
    void ReadEntries(
        const QStringList &Idents,
        const std::function<void(const QString &Section, const QStringList &Values)> &visit) const;
    // The same entries from one reading of the file, but only those the caller chooses and in its
    // order: `choose` is given the entries' names in file order and returns the places in that
    // list of the ones to visit, in the order wanted (a place outside the list is passed over);
    // `visit` is then called for each in turn, and returns false to stop. An entry's values are
    // decoded only when it is visited, so that going through the whole diary in an order of its
    // own (by date, for an export) holds one entry at a time beside the file's text, and a save
    // made meanwhile by another process cannot mix two versions of the diary. Fails as
    // ReadEntries does, before `choose` is called.
    void ReadEntriesInOrder(
        const QStringList &Idents,
        const std::function<QList<qsizetype>(const QStringList &Sections)> &choose,
        const std::function<bool(const QString &Section, const QStringList &Values)> &visit) const;

    class Batch;

private:
    struct Reading;
    struct Change;
    struct Unsaved;
    // The file as it is now: its text held, or (hold false) at least where its sections start.
    std::shared_ptr<Reading> reading(bool hold) const;
    // The section and key asked for, and the text they were found in.
    struct Found;
    Found find(const QString &section, const QString &ident) const;
    std::optional<inifile::Splice> spliceFor(const inifile::Text &text, const Change &change) const;
    void change(const Change &change);
    void changeInBatch(const Change &change);
    void commit();
    void endBatch();

    QString m_fileName;
    Folder m_folder;
    mutable std::shared_ptr<Reading> m_read; // the file as last read
    bool m_batching = false;
    std::unique_ptr<Unsaved> m_unsaved; // the file as the batch has changed it, unsaved
};

// Writes made while a Batch lives go to disk together when it is committed, or not at all.
// Batches do not nest: a second one on the same file throws std::logic_error.
class TIniFile::Batch
{
public:
    explicit Batch(TIniFile &file);
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // Saves the batch's changes, if it made any, as one atomic save of the file, and ends the
    // batch whether or not the save succeeds. Throws as WriteString does.
    void Commit();

private:
    TIniFile *m_file;
};
