#pragma once

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

// The dream book as the dictionary box shows it: plain lines in four parts, one after another,
// the parts separated by two or more empty lines.
//
//   1. Alphabetical: an entry's first line is five spaces, the headword (perhaps with a
//      qualifier in parentheses), a colon and the meanings; its other lines have no indent.
//      An entry may only point to another: "Голый: см. Нагота."
//   2. Days from the new moon: a title and a heading, then paragraphs "1. ..." to "30. ...".
//   3. Short: "Image - meaning", letter groups separated by one empty line.
//   4. Capitals: "HEADWORD - meaning", letter groups separated by one empty line.
//
// An entry's first line starts with its headword; the lines up to the next entry are its own.
// Nothing here depends on particular entries, only on that form: text of another form is
// indexed as far as it goes and never fails.
namespace dreambook
{

enum class Part { Alphabetical, LunarDays, Short, Capitals };

struct Entry {
    Part part = Part::Alphabetical;
    int line = 0;      // the headword's line, counted from 0
    int lineCount = 1; // that line and the lines that go on with the entry
    qsizetype headBegin = 0;
    QString headword; // as written, qualifier included: "Абажур (бумажный)", "ГРОБ", "7."
    QString folded; // the headword without letter case or ё, for typing ahead
    // Stems of the words that name the thing (the qualifier in parentheses and words like "в"
    // left out): what a word of the user's must agree with to find the entry.
    QStringList stems;
    // For an entry that only points to another ("Голый: см. Нагота."), the entry it points to
    // (through further pointers, if any); -1 for every other entry, and for a pointer to a
    // headword the book does not have.
    int target = -1;
};

// What the book says about one thing the user saw: the thing as the user wrote it, and the
// entries about it: those in the very form written first, then the book's order.
struct Reading {
    QString thing;
    QList<int> entries;
};

// A reading of everything seen: what the book knows, thing by thing, and the things it does not
// know at all, as written, in the order written ("учительница", "число 7").
struct Interpretation {
    QList<Reading> readings;
    QStringList unknown;
};

class Book
{
public:
    explicit Book(const QString &text = {});

    const QString &Text() const { return m_text; }
    const QList<Entry> &Entries() const { return m_entries; }

    // The entry's text as one line: its lines joined by a space, without the indent.
    QString EntryText(int index) const;

    // The first entry at or after `from`, in the book's order, whose headword begins with
    // `typed` (Russian collation; letter case and ё/е make no difference); -1 when none does.
    int FindHeadword(QStringView typed, int from = 0) const;

    // The entries about a word or a few words in any grammatical form: first those whose
    // headword names exactly that (one in the very form looked up first, then those without a
    // qualifier), then those that name it with more, then those that name a part of it; each
    // group otherwise in the book's order. An entry that points to another stands for the one
    // it points to. Empty when the book does not know it.
    QList<int> LookUp(QStringView words) const;

    // Each thing in a text of things seen that the book knows, in the order written: the
    // entries whose headword's words are all in the text (any form), grouped by the words of
    // the text they stand for; with a thing, too, the entries whose headword begins with it in
    // the form written and goes on with words not seen ("Дом горящий" for "дом"). Where some
    // entries name the thing in the very form written, the others, which only share its stem,
    // are left out ("цвет" is not "Цветы"). Pointers stand for the entries they point to.
    QList<Reading> Interpret(QStringView seen) const;

    // Interpret, and the things of the text that the book does not know: the parts of the text
    // between commas, semicolons and line breaks none of whose words is read.
    Interpretation InterpretAll(QStringView seen) const;

private:
    void index();
    void addEntry(Part part, int line, qsizetype headBegin, const QString &headword);
    void resolvePointers();
    bool beginsWith(const QString &folded, const QString &typed) const;
    int rank(int entry, const QString &asWritten) const;
    QList<int> followed(const QList<int> &entries) const;

    QString m_text;
    QStringList m_lines;
    QList<Entry> m_entries;
    QCollator m_collator;
};

// The stems a word or a few words are looked up by: common words ("в", "и", "был") left out,
// unless nothing else is left.
QStringList StemsOf(QStringView words);

// Whether the words could name something the book has: false when every one of them is a single
// letter, a preposition, a conjunction or a particle ("в", "и", "не", "через"), which no
// dream book takes as a headword.
bool MayBeInBook(QStringView words);

} // namespace dreambook
