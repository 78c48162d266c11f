/*
 * The diary search window: opening it, typing, and any change the watcher sees in the diary's file
 * or folder first bring the index up to date (refresh) and then run the typed query again (find),
 * handing the results to a table model that the list view shows. The model reads each result's
 * surrounding text only when a row asks for it, and a delegate paints that text with the found
 * words in bold. Key filtering moves the focus between the line edit and the list, and Enter or a
 * double-click asks the main window to show the chosen date.
 */
#include "Unit4.h"

#include "Unit1.h"
#include "rtl/Forms.h"
#include "search/DiaryIndex.h"
#include "store/Exception.h"
#include "store/IniFile.h"

#include <QAbstractTableModel>
#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>

TForm4 *Form4 = nullptr;

namespace
{

// The text of a result as rich text, the words found in bold.
constexpr int kMarkedRole = Qt::UserRole + 1;

// Builds the HTML piece by piece along the marks, escaping every piece; for text "a cat b" with
// one mark at begin 2, length 3 the result is "a <b>cat</b> b".
QString markedHtml(const search::Snippet &s)
{
    QString html;
    qsizetype at = 0;
    for (const words::Span &m : s.marks) {
        html += s.text.mid(at, m.begin - at).toHtmlEscaped();
        html += QStringLiteral("<b>") + s.text.mid(m.begin, m.length).toHtmlEscaped() +
                QStringLiteral("</b>");
        // After the loop, at points just past the last mark, so the return adds whatever text
        // follows it.
        at = m.begin + m.length;
    }
    return html + s.text.mid(at).toHtmlEscaped();
}

// Paints a result's text with its found words in bold, on one line, clipped to the column.
class TMarkedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The style still draws the row's background, selection and focus, but with the text
        // cleared it draws no plain text under the rich text painted next.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString html = index.data(kMarkedRole).toString();
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(opt.font);
        doc.setHtml(html);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = opt.palette;
        // Selected rows take the highlighted-text colour, so the bold words stay readable on the
        // selection.
        context.palette.setColor(QPalette::Text, opt.state & QStyle::State_Selected
                                                     ? opt.palette.color(QPalette::HighlightedText)
                                                     : opt.palette.color(QPalette::Text));
        painter->save();
        painter->setClipRect(rect);
        // Centred vertically in the text area and indented 2 pixels from its left edge; the clip
        // keeps a long line inside the column.
        const int y = rect.top() + (rect.height() - int(doc.size().height())) / 2;
        painter->translate(rect.left() + 2, y);
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

} // namespace

// The entries found: date, time of night, lucidity and the text around the words found. The
// texts are read from the diary only for the rows the list shows.
class TFoundEntries : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetFound(const search::DiaryIndex *index, search::DiaryIndex::Found found)
    {
        // The reset makes the view drop every row; the cached snippets belong to the old results
        // and are emptied along with them.
        beginResetModel();
        m_index = index;
        m_found = std::move(found);
        m_snippets.clear();
        endResetModel();
    }

    QString DateAt(int row) const
    {
        // A row outside the results gives an empty date rather than an out-of-range read.
        return row >= 0 && row < rowCount() ? entry(row).date : QString();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // With no index yet the model has no rows, so data and entry never touch a null index.
        return parent.isValid() || !m_index ? 0 : int(m_found.entries.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titles = {QStringLiteral("Дата"), QStringLiteral("Сон был"),
                                           QStringLiteral("ОС"), QStringLiteral("Текст")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == 2)
            return QStringLiteral("Степень осознанности");
        return {};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const search::DiaryIndex::Entry &e = entry(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            switch (index.column()) {
            case 0:
                return e.date;
            case 1:
                return e.when;
            case 2:
                return e.degree;
            default:
                return snippet(index.row()).text;
            }
        }
        if (role == kMarkedRole && index.column() == 3)
            return markedHtml(snippet(index.row()));
        if (role == Qt::TextAlignmentRole && index.column() == 2)
            return int(Qt::AlignCenter);
        return {};
    }

private:
    const search::DiaryIndex::Entry &entry(int row) const
    {
        // Each found entry is a position in the index's entry list, so a row maps to an entry
        // through it.
        return m_index->Entries()[size_t(m_found.entries[row])];
    }

    const search::Snippet &snippet(int row) const
    {
        // A snippet is made only the first time a row's text is asked for, by painting or a
        // tooltip, and kept until the next SetFound; the hash is mutable because data is const.
        auto it = m_snippets.find(row);
        if (it == m_snippets.end())
            it = m_snippets.insert(row, m_index->SnippetOf(m_found.entries[row], m_found));
        return *it;
    }

    const search::DiaryIndex *m_index = nullptr;
    search::DiaryIndex::Found m_found;
    mutable QHash<int, search::Snippet> m_snippets;
};

TForm4::TForm4(QWidget *parent) : QWidget(parent)
{
    Form4 = this;
    setupUi(this);
    // A window of its own beside the main one, never in front of a message box.
    setWindowFlags(Qt::Window);
    m_found = new TFoundEntries(this);
    ListView1->setModel(m_found);
    // Only the text column gets the delegate; the other three are drawn as plain text with the
    // model's alignment.
    ListView1->setItemDelegateForColumn(3, new TMarkedTextDelegate(ListView1));
    QHeaderView *header = ListView1->header();
    header->setStretchLastSection(true);
    header->setSectionsMovable(false);
    header->resizeSection(0, 76);
    header->resizeSection(1, 170);
    header->resizeSection(2, 30);
    // The line edit's own button that empties it.
    for (QToolButton *clear : Edit1->findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Очистить"));
    // Both filters route Down, Up and Enter through eventFilter below.
    Edit1->installEventFilter(this);
    ListView1->installEventFilter(this);

    m_watcher = new QFileSystemWatcher(this);
    Bind(Edit1, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
    Bind(ListView1, &QAbstractItemView::doubleClicked, this, &TForm4::ListView1DblClick);
    Bind(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TForm4::DiaryChange);
    Bind(m_watcher, &QFileSystemWatcher::fileChanged, this, &TForm4::DiaryChange);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TForm4::FormShow()
{
    // refresh must come first: it creates the index the first time, and find uses that index
    // without checking it.
    refresh();
    find();
    Edit1->setFocus();
    Edit1->selectAll();
}

void TForm4::Edit1Change()
{
    refresh();
    find();
}

void TForm4::ListView1DblClick()
{
    openCurrent();
}

// A save, a delete, or another program: the results follow the diary while the window is open.
void TForm4::DiaryChange()
{
    // A hidden window ignores changes; the next opening refreshes anyway through FormShow.
    if (isVisible() && refresh())
        find();
}

void TForm4::watch(const QString &fileName)
{
    // A save puts a new file in place of the old one: its folder tells of that, the file of
    // changes made in place.
    const QStringList wanted = {QFileInfo(fileName).absolutePath(), fileName};
    QStringList watched = m_watcher->files() + m_watcher->directories();
    // Anything watched that does not include this diary's folder belongs to another diary, so all
    // of it is dropped.
    if (!watched.isEmpty() && !watched.contains(wanted.first())) {
        m_watcher->removePaths(watched); // another diary
        watched.clear();
    }
    // Adds whichever of the folder and file is missing and exists; since every refresh calls this,
    // a file that dropped out of the watcher is watched again.
    for (const QString &path : wanted) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
}

bool TForm4::refresh()
{
    const QString fileName = DiaryFile ? DiaryFile->FileName() : QString();
    bool fresh = false;
    // The index is rebuilt when there is none yet or another diary is open; fresh then counts as a
    // change even if Refresh reports none.
    if (!m_index || m_index->FileName() != fileName) {
        m_index = std::make_unique<search::DiaryIndex>(fileName);
        fresh = true;
    }
    if (!fileName.isEmpty())
        watch(fileName);
    // Said where the count goes rather than in a box at each key typed; the next look tries again.
    const bool wasUnreadable = std::exchange(m_unreadable, false);
    try {
        return m_index->Refresh() || fresh || wasUnreadable;
    } catch (const EIniFileException &) {
        // A failed read still returns true, so find runs and puts the unreadable message where the
        // count goes.
        m_unreadable = true;
        return true;
    }
}

void TForm4::find()
{
    const search::Query query = search::ParseQuery(Edit1->text());
    // m_index is set here because every caller runs refresh before find.
    m_found->SetFound(m_index.get(), m_index->Find(query));
    if (m_unreadable)
        Label2->setText(QStringLiteral("Не удалось прочитать дневник"));
    else if (query.isEmpty())
        Label2->setText(QStringLiteral("Введите слова, которые были в записи"));
    else
        Label2->setText(QStringLiteral("Найдено записей: %1").arg(m_found->rowCount()));
}

void TForm4::openCurrent()
{
    int row = ListView1->currentIndex().row();
    // With no current row, Enter from the line edit opens the first result.
    if (row < 0 && m_found->rowCount() > 0)
        row = 0;
    if (row < 0 || !Form1)
        return;
    const QString date = m_found->DateAt(row);
    // The diary may have changed since the results were shown: an entry deleted meanwhile is
    // not opened, and the list shows it gone.
    if (refresh()) {
        find();
        // After a refresh that changed something, the date is checked against the diary as it now
        // is before it is opened.
        if (m_unreadable || !DiaryFile->SectionExists(date))
            return;
    }
    Form1->PickDate(date);
}

void TForm4::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The main Return key and the keypad Enter are treated alike.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == Edit1 && key->key() == Qt::Key_Down && m_found->rowCount() > 0) {
        // From the words down into the results.
        ListView1->setFocus();
        // Down from the line edit into a list that has no current row selects the first row.
        if (!ListView1->currentIndex().isValid())
            ListView1->setCurrentIndex(m_found->index(0, 0));
        return true;
    }
    // A row of 0 or less covers both the first result and a list with no current row.
    if (watched == ListView1 && key->key() == Qt::Key_Up && ListView1->currentIndex().row() <= 0) {
        Edit1->setFocus(); // and back up to them from the first result
        return true;
    }
    if ((watched == Edit1 || watched == ListView1) && enter) {
        // The Enter is consumed, so neither the line edit nor the list also handles it.
        Guarded([this] { openCurrent(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
