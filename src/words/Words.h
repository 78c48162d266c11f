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

// Whether a character belongs to a word: a letter, a digit or a mark over a letter. The letters
// a diary is mostly made of are told at once, without a look in the Unicode tables.
inline bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (u >= 0x410 && u <= 0x44F)
        return true;
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

// Calls visit(begin, length) for each word of a text, in order, without making a list: what
// goes through the whole diary (the search index) sees millions of words.
template <typename Visit> void ForEachWord(QStringView text, Visit &&visit)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && !IsWordChar(text[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype begin = i;
        while (i < n) {
            if (IsWordChar(text[i]))
                ++i;
            else if (text[i] == u'-' && i + 1 < n && IsWordChar(text[i + 1]))
                i += 2;
            else
                break;
        }
        visit(begin, i - begin);
    }
}

// The words of a text, in order.
QList<Span> Split(QStringView text);

// Lower case, ё as е, letters written as a base and a combining mark composed.
QString Fold(QStringView word);

// The stem of a word: folded, then cut by the stemmer. Words of other alphabets keep their
// folded form.
QString Stem(QStringView word);

// Words too common to say anything about a dream ("и", "в", "был", "это"...), given folded.
bool IsCommon(QStringView folded);

} // namespace words
