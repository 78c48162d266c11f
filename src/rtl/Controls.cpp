#include "Controls.h"

#include "Forms.h"

#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPicture>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    // Editable from the start. Given its typing line this way, the box makes its list only when
    // the list first opens; setEditable would make it at once, at a cost to every window with a
    // box in it before the window can show.
    auto *edit = new QLineEdit(this);
    // The box completes what is typed in its own way (below): Qt's completion would not count as
    // picking. A typing line that comes without a completer is given one by the box, bound to its
    // list, which is three times the work of an empty one and is thrown away at once; so the line
    // comes with an empty one, which taking the completer away deletes.
    edit->setCompleter(new QCompleter(edit));
    setLineEdit(edit);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt picks the item that matches the box's text whenever the text is finished with: on Enter,
    // and whenever the box loses the focus, which opening the list itself does. Here an item is
    // picked only by the user's choosing it, so that opening the list, leaving the box or
    // pressing Enter never loads an entry over what was typed into the editor.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // A plain list of texts: years of dates go in at once, without an item object for each.
    setModel(new QStringListModel(this));
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_itemIndex = index;
        emit Click();
        m_editing = false;
    });
}

void TComboBox::SetText(const QString &text)
{
    m_itemIndex = -1;
    m_editing = false;
    setEditText(text);
}

void TComboBox::noteBeforePick()
{
    // Only the first of a stretch of keys: the ones after it change what was typed, not the date
    // the editor's text was written under.
    if (m_editing)
        return;
    m_beforePick = currentText();
    m_editing = true;
}

// Off to its own list and back the user goes on where they were; anywhere else, and what they
// do in the box next is something new.
void TComboBox::focusInEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        m_editing = false;
    QComboBox::focusInEvent(event);
}

void TComboBox::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        m_editing = false;
    QComboBox::focusOutEvent(event);
}

void TComboBox::SetItems(const QStringList &items)
{
    m_itemsWaiting = nullptr;
    // Boxes stand where the window's design puts them, at its sizes: no need to measure every
    // item of a long list for a size the box would prefer. Said here, where long lists come in,
    // rather than when the box is made: saying it makes the drop-down list at once.
    if (sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon)
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const QString text = currentText();
    {
        const QSignalBlocker blocker(this);
        static_cast<QStringListModel *>(model())->setStringList(items);
        setCurrentIndex(-1);
    }
    m_itemIndex = -1;
    setEditText(text);
}

void TComboBox::SetItemsSoon(std::function<QStringList()> items)
{
    const bool queued = bool(m_itemsWaiting);
    m_itemsWaiting = std::move(items);
    if (queued)
        return;
    // In the next turn of the event loop when the window is on screen; a window not yet on screen
    // paints first, since that next turn would come before its first paint and hold it back.
    WhenOnScreen(window(), [box = QPointer<TComboBox>(this)] {
        if (box)
            box->TakeItemsNow();
    });
}

void TComboBox::TakeItemsNow()
{
    const std::function<QStringList()> items = std::exchange(m_itemsWaiting, nullptr);
    if (!items)
        return;
    // The list comes in behind the user's back, maybe on the very key they pressed: the typing
    // line keeps its caret and selection as well as its text.
    QLineEdit *edit = lineEdit();
    const int caret = edit->cursorPosition();
    const int start = edit->selectionStart();
    const int length = int(edit->selectedText().size());
    SetItems(items());
    if (length == 0)
        edit->setCursorPosition(caret);
    else if (caret == start)
        edit->setSelection(start + length, -length);
    else
        edit->setSelection(start, length);
}

void TComboBox::Pick(int row)
{
    noteBeforePick();
    setCurrentIndex(row);
    emit activated(row); // as a click on the item: the box remembers it
}

void TComboBox::showPopup()
{
    noteBeforePick();
    emit DropDown();
    TakeItemsNow(); // unless the list was just made afresh
    QComboBox::showPopup();
}

void TComboBox::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    TakeItemsNow(); // the keys that complete or move along the list see all of it
    noteBeforePick();
    QComboBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        m_itemIndex = -1;
    else if (printable && isEditable())
        complete();
}

void TComboBox::wheelEvent(QWheelEvent *event)
{
    TakeItemsNow();
    noteBeforePick();
    QComboBox::wheelEvent(event);
}

void TComboBox::complete()
{
    QLineEdit *edit = lineEdit();
    const QString typed = edit->text();
    int match = -1;
    for (int i = 0; i < count() && match < 0; ++i) {
        if (itemText(i).startsWith(typed, Qt::CaseInsensitive))
            match = i;
    }
    if (match < 0 || typed.isEmpty()) {
        m_itemIndex = -1;
        return;
    }
    const QString item = itemText(match);
    const bool picked = match != m_itemIndex;
    if (picked) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(match);
    }
    edit->setText(item);
    edit->setSelection(int(item.size()), -int(item.size() - typed.size()));
    if (picked) {
        m_itemIndex = match;
        emit Click();
        m_editing = false;
    }
}

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

QString TMemo::Text() const
{
    // The raw text, not toPlainText(): that one turns no-break spaces into plain ones.
    QString text = document()->toRawText();
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (const QChar ch : text) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            out += QLatin1StringView("\r\n");
        else
            out += ch;
    }
    return out;
}

void TMemo::SetText(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    setPlainText(lines);
}

void TMemo::SelectText(qsizetype begin, qsizetype length)
{
    // The document holds one character for each line break, where Text() holds two.
    const QString text = Text();
    const auto documentPosition = [&text](qsizetype at) {
        at = std::clamp<qsizetype>(at, 0, text.size());
        return int(at - QStringView(text).first(at).count(QLatin1StringView("\r\n")));
    };
    QTextCursor cursor = textCursor();
    cursor.setPosition(documentPosition(begin));
    cursor.setPosition(documentPosition(begin + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::SetReadingFace()
{
    QFont narrow = font();
    const QString face = FirstInstalledFace({QStringLiteral("PT Sans Narrow"),
                                             QStringLiteral("Liberation Sans Narrow"),
                                             QStringLiteral("Nimbus Sans Narrow")});
    if (!face.isEmpty())
        narrow.setFamily(face);
    narrow.setPixelSize(11);
    setFont(narrow);
    document()->setDocumentMargin(2);
}

TStatusBar::TStatusBar(QWidget *parent) : QWidget(parent) {}

QList<QLabel *> TStatusBar::panels() const
{
    // The order is the design's, taken once: widths change afterwards, places with them.
    if (m_panels.isEmpty()) {
        m_panels = findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        std::stable_sort(m_panels.begin(), m_panels.end(),
                         [](const QLabel *a, const QLabel *b) { return a->x() < b->x(); });
    }
    return m_panels;
}

QString TStatusBar::PanelText(int index) const
{
    return panels().at(index)->text();
}

int TStatusBar::PanelWidth(int index) const
{
    return panels().at(index)->width();
}

QWidget *TStatusBar::Panel(int index) const
{
    return panels().at(index);
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    panels().at(index)->setText(text);
    arrange();
}

void TStatusBar::SetPanelWidth(int index, int width)
{
    if (m_widths.isEmpty()) {
        for (const QLabel *panel : panels())
            m_widths.append(panel->width());
    }
    m_widths[index] = width;
    arrange();
}

void TStatusBar::SetPanelGivingWay(int index)
{
    m_givingWay = index;
    arrange();
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TStatusBar::arrange()
{
    const QList<QLabel *> list = panels();
    if (m_widths.isEmpty()) {
        for (const QLabel *panel : list)
            m_widths.append(panel->width());
    }
    QList<int> widths = m_widths;
    for (int i = 0; i < list.size(); ++i) {
        if (i == m_givingWay)
            continue;
        // The frame, the indent and the text: what the label needs to show its text whole.
        const int needed = CaptionSize(list[i]).width();
        if (needed > widths[i]) {
            if (m_givingWay >= 0 && m_givingWay < widths.size())
                widths[m_givingWay] = std::max(0, widths[m_givingWay] - (needed - widths[i]));
            widths[i] = needed;
        }
    }
    int x = 0;
    for (int i = 0; i < list.size(); ++i) {
        list[i]->setGeometry(x, 0, widths.at(i), height());
        x += widths.at(i);
    }
}

QSize CaptionSize(const QLabel *label)
{
    label->ensurePolished(); // as the size hint does: the style may give the label its font
    const QString text = label->text();
    const bool plain = label->textFormat() == Qt::PlainText ||
                       (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    const bool selectable =
        label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (text.isEmpty() || !plain || selectable || label->wordWrap() || text.contains(u'\n') ||
        !label->pixmap().isNull() || !label->picture().isNull() || label->movie())
        return label->sizeHint();

    const QFontMetrics metrics = label->fontMetrics();
    const int align = int(QStyle::visualAlignment(
        text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, label->alignment()));
    int across = 2 * label->margin();
    int down = across;
    // The indent is taken on the side the text is aligned to; a label with a frame and no indent
    // of its own is given the width of an "x" less the margins.
    int indent = label->indent();
    if (indent < 0 && label->frameWidth())
        indent = metrics.horizontalAdvance(u'x') - 2 * label->margin();
    if (indent > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            across += indent;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            down += indent;
    }
    // Centring would only round the position; the size is the same without it.
    int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    // A label that names a control by a letter does not show the "&" before it.
    if (label->buddy() && text.contains(u'&'))
        flags |= Qt::TextShowMnemonic;
    const QMargins margins = label->contentsMargins();
    const QRect textBox = metrics.boundingRect(
        QRect(0, 0, 2000 - across - margins.left() - margins.right(), 2000), flags, text);
    return QSize(textBox.width() + across + margins.left() + margins.right(),
                 textBox.height() + down + margins.top() + margins.bottom())
        .expandedTo(label->minimumSize());
}

namespace
{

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

    // A narrow window cuts a long note short: it is then shown whole just above the panel as
    // well, for as long as the note lasts. A note given while the window is being made waits
    // for it to be on screen.
    void ShowWhole(const QString &note)
    {
        auto *panel = static_cast<QLabel *>(m_bar->Panel(m_panel));
        if (!panel->isVisible()) {
            QTimer::singleShot(0, this, [this, note] {
                if (m_bar->isVisible())
                    ShowWhole(note);
            });
            return;
        }
        if (panel->text() != note || panel->sizeHint().width() <= panel->width()) {
            delete m_whole;
            return;
        }
        if (!m_whole) {
            m_whole = new QLabel(panel, Qt::ToolTip);
            m_whole->setObjectName(QStringLiteral("WholeNote"));
            m_whole->setForegroundRole(QPalette::ToolTipText);
            m_whole->setBackgroundRole(QPalette::ToolTipBase);
            m_whole->setAutoFillBackground(true);
            m_whole->setFrameShape(QFrame::Box);
            m_whole->setMargin(2);
            m_whole->setTextFormat(Qt::PlainText);
        }
        m_whole->setText(note);
        m_whole->adjustSize();
        // Over the window as far as it goes, from the panel leftwards.
        const QPoint at = panel->mapToGlobal(QPoint(0, -m_whole->height() - 2));
        const QRect window = panel->window()->geometry();
        const int x =
            std::max(window.left(), std::min(at.x(), window.right() + 1 - m_whole->width()));
        m_whole->move(x, at.y());
        m_whole->show();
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
        delete m_whole;
        m_bar->SetPanelText(m_panel, m_own);
        qApp->removeEventFilter(this);
        setObjectName(QString()); // a note that comes next is a note of its own
        deleteLater();
    }

    TStatusBar *m_bar;
    int m_panel;
    QString m_own;
    QTimer m_timer;
    QPointer<QLabel> m_whole;
};

void showNote(TStatusBar *bar, int panel, const QString &note, int milliseconds)
{
    // A note over a note still gives way to the panel's own text.
    auto *shown = static_cast<PanelNote *>(
        bar->findChild<QObject *>(QStringLiteral("PanelNote"), Qt::FindDirectChildrenOnly));
    if (!shown)
        shown = new PanelNote(bar, panel);
    shown->Last(milliseconds);
    bar->SetPanelText(panel, note);
    shown->ShowWhole(note);
}

} // namespace

void ShowNoteUntilNextAction(TStatusBar *bar, int panel, const QString &note)
{
    showNote(bar, panel, note, 0);
}

void ShowNoteFor(TStatusBar *bar, int panel, const QString &note, int milliseconds)
{
    showNote(bar, panel, note, milliseconds);
}
