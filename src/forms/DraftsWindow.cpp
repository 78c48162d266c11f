/*
 * Lists set-aside drafts, one line each from Line, and hands the chosen one back. SetDrafts copies
 * the list into m_drafts, whose rows match the list widget's, so choose maps the current row back
 * to its draft.
 */
#include "DraftsWindow.h"

#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

namespace
{

constexpr int kFirstWords = 60; // characters; the list's line ends where the box does anyway

// The first text of the dream, on one line: what happened, else what was felt, seen or read.
QString firstWords(const Draft &d)
{
    for (const QString *text : {&d.Description, &d.Feelings, &d.Seen, &d.Interpretation}) {
        // Only the first 240 characters are simplified, which bounds the work on a long text.
        const QString line = text->left(kFirstWords * 4).simplified();
        if (line.isEmpty())
            continue;
        if (line.size() <= kFirstWords)
            return line;
        // Cuts at 60, or at 59 when the 60th unit opens a surrogate pair, so a 70-character line
        // becomes 60 characters and "…".
        const qsizetype cut =
            line.at(kFirstWords - 1).isHighSurrogate() ? kFirstWords - 1 : kFirstWords;
        return line.left(cut) + QChar(0x2026);
    }
    return QStringLiteral("(без текста)");
}

} // namespace

TDraftsWindow::TDraftsWindow(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    SetUpReadingWindow(this);
    CloseOnEscape(this);
    connect(DraftsView, &QListWidget::itemActivated, this,
            [this] { Guarded([this] { choose(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { choose(); }); });
}

QString TDraftsWindow::Line(const Draft &d)
{
    const QDateTime local = d.Time.toLocalTime();
    const QString date = d.Date.simplified();
    return QStringLiteral("%1 %2 · %3 · %4")
        .arg(DateToStr(local.date()), local.time().toString(QStringLiteral("H:mm")),
             date.isEmpty() ? QStringLiteral("без даты") : date, firstWords(d));
}

void TDraftsWindow::SetDrafts(const QList<Draft> &drafts)
{
    m_drafts = drafts;
    DraftsView->clear();
    for (const Draft &d : drafts) {
        auto *item = new QListWidgetItem(Line(d), DraftsView);
        item->setToolTip(firstWords(d));
    }
    if (!drafts.isEmpty())
        DraftsView->setCurrentRow(0);
    Label2->setText(drafts.isEmpty() ? QStringLiteral("Нет несохранённого текста")
                                     : QStringLiteral("Отложено: %1").arg(drafts.size()));
    Button1->setEnabled(!drafts.isEmpty());
    DraftsView->setFocus();
}

void TDraftsWindow::choose()
{
    const int row = DraftsView->currentRow();
    if (row < 0 || row >= m_drafts.size())
        return;
    // Taken by value before the window closes; the signal carries this copy.
    const Draft chosen = m_drafts.at(row);
    close();
    emit Chosen(chosen);
}
