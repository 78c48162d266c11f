/*
 * Adds a dream-book look-up to a memo's context menu. wordsAt picks the selection or the word at
 * the click, MayBeInBook decides whether to offer it, and Shown shortens it for the item's text.
 */
#include "DreamBookLookUp.h"

#include "dreambook/DreamBook.h"
#include "rtl/Controls.h"
#include "words/Words.h"

#include <QMenu>
#include <QTextBlock>

namespace
{

// The words to look up from a memo: the selection, or else the word at the point.
QString wordsAt(const TMemo *memo, const QPoint &point)
{
    const QString selected = memo->textCursor().selectedText().simplified();
    // A selection counts only if words::Split finds a word in it.
    if (!words::Split(selected).isEmpty())
        return selected;
    const QTextCursor cursor = memo->cursorForPosition(point);
    const QString line = cursor.block().text();
    const qsizetype at = cursor.positionInBlock();
    for (const words::Span &span : words::Split(line)) {
        // The end bound is inclusive, so a click just after a word's last letter still takes it:
        // in "кот бежал", position 3 gives "кот".
        if (span.begin <= at && at <= span.begin + span.length)
            return line.mid(span.begin, span.length);
    }
    return {};
}

} // namespace

QString Shown(const QString &words)
{
    if (words.size() <= 30)
        return words;
    // Never half of a character that takes two code units (an emoji, say).
    const qsizetype cut = words.at(28).isHighSurrogate() ? 28 : 29;
    // A 40-character selection shows as its first 29 characters and "…", 30 in all.
    return words.left(cut) + QChar(0x2026);
}

void AddDreamBookLookUp(TMemo *memo, std::function<void(const QString &)> lookUp)
{
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        memo, &QWidget::customContextMenuRequested, memo, [memo, lookUp](const QPoint &point) {
            QMenu *menu = memo->createStandardContextMenu(point);
            // The menu deletes itself when closed, since popup does not wait for it.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            const QString words = wordsAt(memo, point);
            if (dreambook::MayBeInBook(words)) {
                menu->addAction(QStringLiteral("Найти «%1» в соннике").arg(Shown(words)), memo,
                                [lookUp, words] { lookUp(words); });
            }
            menu->popup(memo->viewport()->mapToGlobal(point));
        });
}
