#pragma once

#include "IniFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the editor held, as typed: the date text, the time of night, the four texts and the
// degree of lucidity, with the moment it was kept.
struct Draft {
    QDateTime Time; // when it was last kept from the editor, or set aside from it
    QString Date;
    QString When;
    QString Feelings;
    QString Description;
    QString Seen;
    QString Interpretation;
    QString Degree;

    // The same text in every field; the time does not count.
    bool SameText(const Draft &other) const;
};

// The drafts of unsaved text, kept in a file of their own beside the diary ("Save.vnx.drafts"
// beside "Save.vnx"), private to the user (mode 0600). The diary itself is never read or written
// here.
//
// The file holds
//   - for each running copy of the program, its pending draft: what its editor holds now and has
//     not saved. A copy that ends normally sets it aside first, so one found pending after its
//     copy is gone was left by a crash, a kill or a power cut;
//   - the drafts set aside (discarded from the editor), newest first: the last kKept of them, none
//     set aside more than kMaxAgeDays ago. A pending draft left behind is set aside when a copy
//     takes it over, however long ago it was typed.
//
// Every change reads the file, changes it and writes it whole again: into a new file that is
// flushed to disk and only then renamed over the old one, so a crash leaves the old file or the
// new one. Copies of the program that change it at once take turns through a lock on its folder
// (waiting two seconds at most; a change that cannot have its turn fails). What is in the place
// of the file and is not a regular file of the user's own (a link, a pipe, another user's file, a
// file too big to be ours) is never followed or read: it reads as no drafts and is replaced by
// the next change.
// A file that cannot be made sense of reads as no drafts in the same way.
//
// Changes report failure by returning false, with the file as it was; drafts are a safety net and
// never stop the editor.
class TDraftFile
{
public:
    static constexpr int kKept = 50;
    static constexpr int kMaxAgeDays = 92;
    static constexpr qint64 kMaxBytes = 256 * 1024 * 1024;

    // The drafts of this diary file; the folder is made, as a save of the diary makes it, when the
    // first draft is kept.
    explicit TDraftFile(const QString &diaryFileName,
                        TIniFile::Folder folder = TIniFile::Folder::MustExist);

    const QString &FileName() const { return m_fileName; }
    static QString FileNameFor(const QString &diaryFileName);

    // Keeps what this copy's editor holds as its pending draft. Keeping the same text again writes
    // nothing.
    bool Keep(const Draft &state);
    // This copy's editor holds nothing unsaved any more (it was saved, or put back as it was).
    bool EndPending();
    // Sets what the editor held aside among the discarded drafts, in place of this copy's pending
    // draft. The same text set aside again moves to the top rather than being listed twice.
    bool SetAside(const Draft &state);
    // Sets aside the pending drafts of copies that are no longer running; returns how many.
    int TakeOverLeftBehind(const QDateTime &now);

    // The drafts to offer, newest first: those set aside and those other running copies hold.
    QList<Draft> Recent(const QDateTime &now) const;

    // The program a pending draft belongs to: its process number, and what tells it from a later
    // program given the same number (the system's boot, the process's start), where the system
    // says.
    struct Process {
        qint64 pid = 0;
        QString boot;
        qint64 started = 0;
        static Process This();
    };

private:
    struct Contents;
    std::optional<Contents> read() const;
    bool change(const std::function<bool(Contents &)> &edit);

    QString m_fileName;
    TIniFile::Folder m_folder;
    QString m_copy; // this running copy among others on the same diary
    std::optional<Process> m_process;
    std::optional<Draft> m_kept; // what this copy last kept as its pending draft
};
