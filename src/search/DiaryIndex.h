#pragma once

#include "store/FileStamp.h"
#include "words/Words.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TIniFile;

// Finding diary entries by the words in them.
//
// What the user types is a list of words; an entry is found when every one of them matches a word
// of the entry: of its time of night, its four texts or its date. Two words match when their
// Snowball stems agree once letter case and ё/е are set aside, so "лодку" finds "лодка" and
// "Лодкой". The word still being typed (the last one, with nothing after it yet) also matches
// every word that begins with it: results come from the first letters on and only narrow as the
// word grows, and once a space ends it, only its own forms are left. Numbers joined by dots,
// slashes or dashes ("12.2026") are a part of a date: they match an entry whose date holds them
// side by side in that order.
//
// The index reads the diary through TIniFile, as the editor does: the entries are the sections
// ReadSections lists and SectionExists accepts, their fields what ReadString gives. It keeps, for
// each stem, the entries that hold it, and for each entry its date, time of night and lucidity;
// the texts themselves stay in the file and are read again for the few results on screen.
// Refresh() reads the diary again whenever the file is not the one read last, so that what is
// found is always the diary as it is now. A missing diary has no entries; one that is there but
// cannot be read makes Refresh() throw EIniFileException and leaves the index empty.
namespace search
{

// What was typed, taken apart.
struct Query {
    struct Word {
        QString folded; // lower case, ё as е
        QString stem;
        bool typing = false; // the last word, not yet ended: its beginnings match as well
    };
    QList<Word> words;
    // Numbers of a date, in order ("12.2026" is {"12", "2026"}); the last one may be typing.
    struct DatePart {
        QStringList numbers;
        bool typing = false;
    };
    QList<DatePart> dates;

    bool isEmpty() const { return words.isEmpty() && dates.isEmpty(); }
};

Query ParseQuery(QStringView typed);

// A line of an entry's text around what was found, with the words that matched marked.
struct Snippet {
    QString text;
    QList<words::Span> marks; // in `text`, in order
    // Where the first word found stands in the entry: the field (0 the time of night, 1 to 4 the
    // four texts in the editor's order; -1 when only the date matched) and its place in that
    // field's text as the diary gives it, line breaks as CR LF.
    int field = -1;
    words::Span first;
};

class DiaryIndex
{
public:
    explicit DiaryIndex(const QString &fileName);
    ~DiaryIndex();
    DiaryIndex(const DiaryIndex &) = delete;
    DiaryIndex &operator=(const DiaryIndex &) = delete;

    const QString &FileName() const { return m_fileName; }

    // Reads the diary again if the file changed since it was read last (or was never read, or
    // could not be). True when it did; throws EIniFileException when the file cannot be read.
    bool Refresh();

    struct Entry {
        QString date;
        QString when;   // "Сон был"
        QString degree; // "Степень ОС", as stored
    };
    const std::vector<Entry> &Entries() const { return m_entries; }

    // The entries found, as indexes into Entries(), in the order of the diary; with the stems
    // that made words match, for marking them.
    struct Found {
        QList<int> entries;
        std::vector<int> stems; // sorted
    };
    Found Find(const Query &query) const;

    // The text around the first word that matched, from the time of night and the four texts in
    // the editor's order; the beginning of the entry's first text when only its date matched.
    // Read from the file as it is now.
    Snippet SnippetOf(int entry, const Found &found) const;

    // Bytes the index holds on the heap, counted from its own containers.
    qsizetype MemoryBytes() const;

private:
    // A word of the diary, folded, and its stem's number.
    struct Word {
        QString folded;
        int stem = 0;
    };

    void rebuild();
    std::vector<int> stemsOf(const Query::Word &word) const;
    int stemOfFolded(const QString &folded) const;

    QString m_fileName;
    std::unique_ptr<TIniFile> m_file;
    bool m_read = false;
    FileStamp m_stamp;
    std::vector<Entry> m_entries;
    std::vector<Word> m_words; // sorted by the folded form
    QHash<QString, int> m_stemNumbers;
    std::vector<std::vector<int>> m_has; // by stem number: the entries holding it, in order
};

} // namespace search
