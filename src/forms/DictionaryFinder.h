#pragma once

#include "dreambook/DreamBook.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class TMemo;

// Takes the dictionary box to headwords. While the box has the focus, typed letters go to the
// first headword that begins with them; after a pause the next letter begins a new word. A word
// looked up from the editor goes to the first entry about it. F3 goes on to the next match of
// whichever came last, through all four parts, and from the last back to the first.
class TDictionaryFinder : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kPause = 1000; // milliseconds

    explicit TDictionaryFinder(TMemo *dictionary);

    // Puts the dictionary's text in the box, in its reading face, unless it is there already.
    void Fill();

    // Goes to the first entry about the word or words and gives the box the focus; false, with
    // the box left as it was, when the book does not know them.
    bool LookUp(const QString &words);

    // A steady clock in milliseconds, for telling a pause between letters.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // Where to say what is going on: the letters typed so far, that no headword begins with
    // them, and which part of the book F3 has reached.
    void SetNote(std::function<void(const QString &)> note) { m_note = std::move(note); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typeAhead(const QString &letters);
    void findNext();
    void go(int entry);

    TMemo *m_memo;
    QString m_typed;
    qint64 m_lastKey = 0;
    QList<int> m_lookedUp; // the entries of the last word looked up, empty after typing
    int m_current = -1;
    QElapsedTimer m_steady;
    std::function<qint64()> m_clock;
    std::function<void(const QString &)> m_note;
};

// A part of the dream book as a note names it: "часть 3 из 4, народные приметы".
QString PartName(dreambook::Part part);
