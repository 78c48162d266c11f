#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

// A drop-down box that the user may type into. Typed text completes from the list: the first
// item it begins (letter case ignored) fills the box with the rest selected, and choosing an
// item this way counts as picking it, as a mouse click or an arrow key does. The list never opens
// by itself while the user types, and typed text is never added to it.
class TComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr);

    // Puts text in the box as a program does: nothing counts as picked.
    void SetText(const QString &text);

    // Replaces the list, keeping the text in the box and picking nothing.
    void SetItems(const QStringList &items);

    // Replaces the list with what `items` gives, in the next turn of the event loop (or, while
    // the window is not yet on screen, just after its first paint), so that a window can show
    // before a long list is made. The list is made at once instead whenever it is reached for
    // before that: a key or the wheel in the box, the list opening, or TakeItemsNow(). A SetItems
    // meanwhile makes the wait moot.
    void SetItemsSoon(std::function<QStringList()> items);
    // Makes a list that SetItemsSoon left waiting; nothing when none waits.
    void TakeItemsNow();

    // The item picked last, or -1 once the text was typed past or edited away.
    int ItemIndex() const { return m_itemIndex; }

    // Picks the item at this row as the user does: the item's text fills the box and Click
    // follows.
    void Pick(int row);

    // What the box held when the user set about the last pick: before the first of the keys that
    // led to it (typed since the box came into focus, or since the pick before), the list's
    // opening or the wheel's turn, all while the box kept the focus. By the time Click comes, the
    // box holds the item's text instead.
    QString TextBeforePick() const { return m_beforePick; }

    void showPopup() override;

signals:
    void Click();    // an item was picked
    void DropDown(); // the list is about to open

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void complete();
    void noteBeforePick();

    int m_itemIndex = -1;
    QString m_beforePick;
    bool m_editing = false; // the user has set about a pick, and not made it
    std::function<QStringList()> m_itemsWaiting;
};

// A multi-line text box. Its text is the lines joined by CR LF, as diary files keep them; every
// other character stays exactly as typed.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    QString Text() const;
    void SetText(const QString &text);
    // Selects a stretch of Text(), which counts a line break as CR LF, and scrolls it into view.
    void SelectText(qsizetype begin, qsizetype length);

    // For the texts we ship to be read: their lines are set for a narrow face, in which they fit
    // the box whole instead of breaking in the middle.
    void SetReadingFace();
};

// The strip along the bottom of a window: panels side by side, left to right, each a label of
// its own width. A panel's text is never cut short: a panel too narrow for its text widens to
// show it whole, and the panel chosen to give way narrows by as much, so that the others keep
// their places.
class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);

    int PanelCount() const { return int(panels().size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    // The width the panel takes in the bar.
    int PanelWidth(int index) const;
    // The panel itself, where it stands on the screen.
    QWidget *Panel(int index) const;
    // The width the panel is given; it takes more only while its text needs more.
    void SetPanelWidth(int index, int width);
    // The panel that narrows when another widens for its text; -1, the default, for none.
    void SetPanelGivingWay(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QLabel *> panels() const;
    void arrange();

    mutable QList<QLabel *> m_panels;
    QList<int> m_widths;
    int m_givingWay = -1;
};

// The size a label needs to show its caption whole, the same as QLabel::sizeHint(). For a label
// of plain text on one line it is found with one layout of the text, where the label's own lays
// the text out three times, for its preferred and its two minimum sizes; any other label is asked
// for its size hint.
QSize CaptionSize(const QLabel *label);

// Shows a note in a status panel until the user next presses a key or a mouse button; then the
// panel's own text comes back.
void ShowNoteUntilNextAction(TStatusBar *bar, int panel, const QString &note);

// Shows a note in a status panel for a while, whatever the user does meanwhile; then the panel's
// own text comes back.
void ShowNoteFor(TStatusBar *bar, int panel, const QString &note, int milliseconds);
