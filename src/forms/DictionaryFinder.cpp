/*
 * Moves the dictionary memo to dream-book entries from its key presses. eventFilter sends letters
 * and Backspace to typeAhead and F3 to findNext, and LookUp comes from outside. Each ends in go,
 * which fills the box if needed and selects the headword. m_typed or m_lookedUp holds whichever
 * search came last, and m_current holds the entry shown, which is where findNext starts.
 */
#include "DictionaryFinder.h"

#include "AppDreamBook.h"
#include "rtl/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

TDictionaryFinder::TDictionaryFinder(TMemo *dictionary) : QObject(dictionary), m_memo(dictionary)
{
    setObjectName(QStringLiteral("DictionaryFinder"));
    m_steady.start();
    m_clock = [this] { return m_steady.elapsed(); };
    dictionary->installEventFilter(this);
}

void TDictionaryFinder::Fill()
{
    // Only an empty box is filled, so a later call keeps the text, selection and scroll as they
    // are.
    if (!m_memo->document()->isEmpty())
        return;
    m_memo->SetReadingFace();
    m_memo->setPlainText(DreamBookText());
}

bool TDictionaryFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_memo || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier) {
        findNext();
        return true;
    }
    // Keys with Ctrl, Alt or Meta pass on to the box, so its own shortcuts still work.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const qint64 now = m_clock();
    // Letters within kPause of the last key extend the word: "к" at 0 ms and "о" at 400 ms search
    // "ко", while a "т" at 1600 ms starts "т" afresh.
    const bool goingOn = !m_typed.isEmpty() && now - m_lastKey < kPause;
    // Backspace only edits a word still being typed; once the word is empty, the next letter
    // begins a new one.
    if (key->key() == Qt::Key_Backspace && goingOn) {
        m_lastKey = now;
        m_typed.chop(1);
        if (!m_typed.isEmpty())
            typeAhead(m_typed);
        return true;
    }
    const QString text = key->text();
    // A space can only continue a word, never start one; keys that give no printable text are left
    // to the box.
    if (text.isEmpty() || !text.at(0).isPrint() || (text.at(0).isSpace() && !goingOn))
        return false;
    m_lastKey = now;
    typeAhead(goingOn ? m_typed + text : text);
    return true;
}

void TDictionaryFinder::typeAhead(const QString &letters)
{
    m_typed = letters;
    m_lookedUp.clear();
    const int found = DreamBook().FindHeadword(m_typed);
    if (m_note) {
        m_note(found < 0 ? QStringLiteral("В соннике нет слов на «%1»").arg(m_typed)
                         : QStringLiteral("Поиск в соннике: %1").arg(m_typed));
    }
    // The letters are kept even when nothing matches, so Backspace can take back the letter that
    // failed.
    if (found < 0) {
        QApplication::beep();
        return;
    }
    go(found);
}

bool TDictionaryFinder::LookUp(const QString &words)
{
    const QList<int> found = DreamBook().LookUp(words);
    if (found.isEmpty())
        return false;
    m_typed.clear();
    m_lookedUp = found;
    go(found.first());
    m_memo->setFocus(Qt::OtherFocusReason);
    return true;
}

void TDictionaryFinder::findNext()
{
    int next = -1;
    if (!m_lookedUp.isEmpty()) {
        // The next entry of the looked-up list, wrapping: with {4, 9, 17} and 17 shown, 4 comes
        // next; an entry not in the list gives indexOf -1, so the first one comes.
        const qsizetype at = m_lookedUp.indexOf(m_current);
        next = m_lookedUp.at(at + 1 < m_lookedUp.size() ? at + 1 : 0);
    } else if (!m_typed.isEmpty()) {
        // Searches from the entry after the current one, then again from the start, for the
        // wrap-around.
        next = DreamBook().FindHeadword(m_typed, m_current + 1);
        if (next < 0)
            next = DreamBook().FindHeadword(m_typed);
    }
    if (next >= 0) {
        go(next);
        if (m_note) {
            const dreambook::Entry &entry = DreamBook().Entries().at(next);
            m_note(QStringLiteral("«%1» — %2").arg(entry.headword, PartName(entry.part)));
        }
    }
}

QString PartName(dreambook::Part part)
{
    switch (part) {
    case dreambook::Part::Alphabetical:
        return QStringLiteral("часть 1 из 4, сонник по алфавиту");
    case dreambook::Part::LunarDays:
        return QStringLiteral("часть 2 из 4, дни от новолуния");
    case dreambook::Part::Short:
        return QStringLiteral("часть 3 из 4, народные приметы");
    case dreambook::Part::Capitals:
        return QStringLiteral("часть 4 из 4, образы и состояния души");
    }
    return {};
}

// Puts the entry's line at the top of the box and selects its headword.
void TDictionaryFinder::go(int entry)
{
    // The text is put in just after the window first shows; a look-up may come sooner.
    Fill();
    const dreambook::Entry &e = DreamBook().Entries().at(entry);
    const QTextBlock block = m_memo->document()->findBlockByNumber(e.line);
    if (!block.isValid())
        return;
    m_current = entry;
    // Scrolling up to a line brings it to the top: go to the end first.
    QTextCursor cursor(m_memo->document());
    cursor.movePosition(QTextCursor::End);
    m_memo->setTextCursor(cursor);
    // Anchor at the headword's start, cursor at its end: with the block at 1200, headBegin 0 and
    // "Кот", the selection runs from 1200 to 1203.
    cursor.setPosition(block.position() + int(e.headBegin));
    cursor.setPosition(block.position() + int(e.headBegin + e.headword.size()),
                       QTextCursor::KeepAnchor);
    m_memo->setTextCursor(cursor);
}
