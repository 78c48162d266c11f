#include "DictionaryFinder.h"

#include "rtl/Controls.h"
#include "words/Words.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

namespace
{

QString dictionaryText()
{
    QFile file(QStringLiteral(":/velnora/dictionary.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

const dreambook::Book &DreamBook()
{
    static const dreambook::Book book(dictionaryText());
    return book;
}

TDictionaryFinder::TDictionaryFinder(TMemo *dictionary) : QObject(dictionary), m_memo(dictionary)
{
    setObjectName(QStringLiteral("DictionaryFinder"));
    m_steady.start();
    m_clock = [this] { return m_steady.elapsed(); };
    dictionary->installEventFilter(this);
}

void TDictionaryFinder::Fill()
{
    if (!m_memo->document()->isEmpty())
        return;
    m_memo->SetReadingFace();
    m_memo->setPlainText(dictionaryText());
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
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const qint64 now = m_clock();
    const bool goingOn = !m_typed.isEmpty() && now - m_lastKey < kPause;
    if (key->key() == Qt::Key_Backspace && goingOn) {
        m_lastKey = now;
        m_typed.chop(1);
        if (!m_typed.isEmpty())
            typeAhead(m_typed);
        return true;
    }
    const QString text = key->text();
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
        const qsizetype at = m_lookedUp.indexOf(m_current);
        next = m_lookedUp.at(at + 1 < m_lookedUp.size() ? at + 1 : 0);
    } else if (!m_typed.isEmpty()) {
        next = DreamBook().FindHeadword(m_typed, m_current + 1);
        if (next < 0)
            next = DreamBook().FindHeadword(m_typed);
    }
    if (next >= 0)
        go(next);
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
    cursor.setPosition(block.position() + int(e.headBegin));
    cursor.setPosition(block.position() + int(e.headBegin + e.headword.size()),
                       QTextCursor::KeepAnchor);
    m_memo->setTextCursor(cursor);
}

namespace
{

// The words to look up from a memo: the selection, or else the word at the point.
QString wordsAt(const TMemo *memo, const QPoint &point)
{
    const QString selected = memo->textCursor().selectedText().simplified();
    if (!words::Split(selected).isEmpty())
        return selected;
    const QTextCursor cursor = memo->cursorForPosition(point);
    const QString line = cursor.block().text();
    const qsizetype at = cursor.positionInBlock();
    for (const words::Span &span : words::Split(line)) {
        if (span.begin <= at && at <= span.begin + span.length)
            return line.mid(span.begin, span.length);
    }
    return {};
}

// The note's own text and the panel it covers, until the next key or mouse button, or for a
// while whatever the user does.
class PanelNote : public QObject
{
public:
    PanelNote(TStatusBar *bar, int panel)
        : QObject(bar), m_bar(bar), m_panel(panel), m_own(bar->PanelText(panel))
    {
        setObjectName(QStringLiteral("PanelNote"));
        qApp->installEventFilter(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PanelNote::end);
    }

    // 0: until the next key or mouse button.
    void Last(int milliseconds)
    {
        if (milliseconds > 0)
            m_timer.start(milliseconds);
        else
            m_timer.stop();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_timer.isActive())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            end();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void end()
    {
        m_bar->SetPanelText(m_panel, m_own);
        qApp->removeEventFilter(this);
        setObjectName(QString()); // a note that comes next is a note of its own
        deleteLater();
    }

    TStatusBar *m_bar;
    int m_panel;
    QString m_own;
    QTimer m_timer;
};

} // namespace

QString Shown(const QString &words)
{
    if (words.size() <= 30)
        return words;
    // Never half of a character that takes two code units (an emoji, say).
    const qsizetype cut = words.at(28).isHighSurrogate() ? 28 : 29;
    return words.left(cut) + QChar(0x2026);
}

void AddDreamBookLookUp(TMemo *memo, std::function<void(const QString &)> lookUp)
{
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        memo, &QWidget::customContextMenuRequested, memo, [memo, lookUp](const QPoint &point) {
            QMenu *menu = memo->createStandardContextMenu(point);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            const QString words = wordsAt(memo, point);
            if (!words.isEmpty()) {
                menu->addAction(QStringLiteral("Найти «%1» в соннике").arg(Shown(words)), memo,
                                [lookUp, words] { lookUp(words); });
            }
            menu->popup(memo->viewport()->mapToGlobal(point));
        });
}

static void showNote(TStatusBar *bar, int panel, const QString &note, int milliseconds)
{
    // A note over a note still gives way to the panel's own text.
    auto *shown = static_cast<PanelNote *>(
        bar->findChild<QObject *>(QStringLiteral("PanelNote"), Qt::FindDirectChildrenOnly));
    if (!shown)
        shown = new PanelNote(bar, panel);
    shown->Last(milliseconds);
    bar->SetPanelText(panel, note);
}

void ShowNoteUntilNextAction(TStatusBar *bar, int panel, const QString &note)
{
    showNote(bar, panel, note, 0);
}

void ShowNoteFor(TStatusBar *bar, int panel, const QString &note, int milliseconds)
{
    showNote(bar, panel, note, milliseconds);
}
