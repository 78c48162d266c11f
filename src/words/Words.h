#pragma once

#include <QString>
#include <QStringList>

// Words of the user's texts as search and statistics see them. Qt Core and the Snowball Russian
// stemmer only, so that both can be tested and measured without a display.
//
// A word is a run of letters and digits (a hyphen between letters stays inside: "кто-то").
// Folding takes letter case and the difference between ё and е away, as a reader would not count
// them. A stem is the folded word with its grammatical ending cut by the Snowball Russian
// stemmer, so that "лодка", "лодку" and "лодкой" share one.
namespace words
{

// A word found in a text: where it starts and how long it is, in UTF-16 code units.
struct Span {
    qsizetype begin = 0;
    qsizetype length = 0;
};

// The words of a text, in order.
QList<Span> Split(QStringView text);

// Lower case, ё as е.
QString Fold(QStringView word);

// The stem of a word: folded, then cut by the stemmer. Words of other alphabets keep their
// folded form.
QString Stem(QStringView word);

// Words too common to say anything about a dream ("и", "в", "был", "это"...), given folded.
bool IsCommon(QStringView folded);

} // namespace words
