/*
 * Shows search hits as a sortable table model and draws their text column with the found words in
 * bold. TFoundEntries keeps the found entries from SetFound in their found order ("places"), with
 * a row-to-place map, m_rows, that order() rebuilds for the sort column. Snippets are made lazily
 * per place and cached until the next SetFound. TMarkedTextDelegate paints the MarkedRole HTML,
 * cut to the cell's width by ElidedMarkedHtml.
 */
#include "SearchResults.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCollator>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <numeric>
#include <optional>

// Marks must come in ascending, non-overlapping order; each piece is escaped on its own, so "кот и
// кот" with marks {0,3} and {6,3} gives "<b>кот</b> и <b>кот</b>".
QString MarkedHtml(const search::Snippet &s)
{
    QString html;
    qsizetype at = 0;
    for (const words::Span &m : s.marks) {
        html += s.text.mid(at, m.begin - at).toHtmlEscaped();
        html += QStringLiteral("<b>") + s.text.mid(m.begin, m.length).toHtmlEscaped() +
                QStringLiteral("</b>");
        at = m.begin + m.length;
    }
    return html + s.text.mid(at).toHtmlEscaped();
}

QString ElidedMarkedHtml(const QString &html, const QFont &font, qreal width)
{
    const auto document = [&font](const QString &text, QTextDocument &doc) {
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setHtml(text);
    };
    QTextDocument whole;
    document(html, whole);
    if (whole.idealWidth() <= width)
        return html;
    const QString ellipsis = QStringLiteral("…");
    const qreal ellipsisWidth = QFontMetricsF(font).horizontalAdvance(ellipsis);
    // Where the room left for the text ends, then back a letter at a time while the cut text
    // with its "…" is still too wide (a letter or two, as the hit is found to the nearest one).
    int at = whole.documentLayout()->hitTest(QPointF(std::max(0.0, width - ellipsisWidth), 1),
                                             Qt::FuzzyHit);
    QTextDocument cut;
    // Each pass rebuilds the document, drops everything from `at` on and adds an unformatted "…",
    // so a bold cut ends with a plain ellipsis; at 0 only the "…" is left.
    for (at = std::max(at, 0);; --at) {
        document(html, cut);
        QTextCursor cursor(&cut);
        cursor.setPosition(at);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(ellipsis, QTextCharFormat());
        if (cut.idealWidth() <= width || at == 0)
            break;
    }
    // The cut document's full HTML, not the input's markup.
    return cut.toHtml();
}

void TFoundEntries::SetDateReader(std::function<QDate(const QString &)> readDate)
{
    m_readDate = std::move(readDate);
}

void TFoundEntries::SetFound(const search::DiaryIndex *index, search::DiaryIndex::Found found)
{
    beginResetModel();
    m_index = index;
    m_found = std::move(found);
    // Cached snippets are keyed by place in the old result, so they go.
    m_snippets.clear();
    m_rows.resize(size_t(m_found.entries.size()));
    // Rows start as places 0, 1, 2 … before order() sorts them.
    std::iota(m_rows.begin(), m_rows.end(), 0);
    order();
    endResetModel();
}

QString TFoundEntries::DateAt(int row) const
{
    return row >= 0 && row < rowCount() ? entry(row).date : QString();
}

search::Snippet TFoundEntries::SnippetAt(int row) const
{
    return row >= 0 && row < rowCount() ? snippet(row) : search::Snippet();
}

void TFoundEntries::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Column and order are kept even without an index, so the next SetFound sorts by them.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_index)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is remembered by its place and found again through rowOf, the inverse
    // of m_rows. With rows [2, 0, 1], row 0 holds place 2; after sorting to [0, 1, 2], rowOf[2] is
    // 2, so that index moves to row 2.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> places;
    places.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        places.push_back(m_rows[size_t(index.row())]);
    this->order();
    std::vector<int> rowOf(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOf[size_t(m_rows[row])] = int(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf[size_t(places[size_t(i)])], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFoundEntries::order()
{
    if (!m_index)
        return;
    const bool down = m_sortOrder == Qt::DescendingOrder;
    const std::vector<search::DiaryIndex::Entry> &entries = m_index->Entries();
    const auto entryAt = [&](int place) -> const search::DiaryIndex::Entry & {
        return entries[size_t(m_found.entries[place])];
    };
    // Keys are worked out once per entry, not once per comparison.
    const size_t n = m_rows.size();
    // Entries without a valid date or a whole-number degree keep no key.
    std::vector<std::optional<qint64>> numbers(n); // dates as days, degrees as numbers
    QStringList texts;
    if (m_sortColumn == DateColumn || m_sortColumn == LucidityColumn) {
        for (size_t place = 0; place < n; ++place) {
            const search::DiaryIndex::Entry &e = entryAt(int(place));
            if (m_sortColumn == DateColumn) {
                // Without a date reader no date has a key, so the date column keeps the found
                // order.
                const QDate date = m_readDate ? m_readDate(e.date) : QDate();
                if (date.isValid())
                    numbers[place] = date.toJulianDay();
            } else {
                bool ok = false;
                const int degree = e.degree.trimmed().toInt(&ok);
                if (ok)
                    numbers[place] = degree;
            }
        }
    } else {
        // Sorting by text reads every snippet, filling the cache for all found entries.
        for (size_t place = 0; place < n; ++place)
            texts << (m_sortColumn == WhenColumn ? entryAt(int(place)).when
                                                 : snippetOfPlace(int(place)).text);
    }
    // Russian collation, ignoring case, with digit runs compared as numbers, so "2" comes before
    // "10".
    QCollator collator{QLocale(QLocale::Russian)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // The diary's order for equal keys, reversed with the rest when sorting down.
    std::sort(m_rows.begin(), m_rows.end());
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
        if (m_sortColumn == DateColumn || m_sortColumn == LucidityColumn) {
            const auto &x = numbers[size_t(a)];
            const auto &y = numbers[size_t(b)];
            if (x.has_value() != y.has_value())
                return x.has_value(); // those without a key after the rest, either way
            if (!x.has_value())
                return false; // the diary's order
            if (*x != *y)
                return down ? *x > *y : *x < *y;
            // Ties going down put the later place first: places 3 and 5 on the same date come out
            // 5, 3; going up, the stable sort keeps 3, 5.
            return down && a > b;
        }
        const int c = collator.compare(texts[a], texts[b]);
        if (c != 0)
            return down ? c > 0 : c < 0;
        return down && a > b;
    });
}

int TFoundEntries::rowCount(const QModelIndex &parent) const
{
    // No rows until SetFound gives an index.
    return parent.isValid() || !m_index ? 0 : int(m_found.entries.size());
}

int TFoundEntries::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFoundEntries::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles = {QStringLiteral("Дата"), QStringLiteral("Сон был"),
                                       QStringLiteral("ОС"), QStringLiteral("Текст")};
    // titles.value gives an empty string for a section past the four.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles.value(section);
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == LucidityColumn)
        return QStringLiteral("Степень осознанности");
    return {};
}

QVariant TFoundEntries::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const search::DiaryIndex::Entry &e = entry(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case DateColumn:
            return e.date;
        case WhenColumn:
            return e.when;
        case LucidityColumn:
            return e.degree;
        default:
            return snippet(index.row()).text;
        }
    }
    // Only the text column has marked HTML, for the delegate.
    if (role == MarkedRole && index.column() == TextColumn)
        return MarkedHtml(snippet(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == LucidityColumn)
        return int(Qt::AlignCenter);
    return {};
}

const search::DiaryIndex::Entry &TFoundEntries::entry(int row) const
{
    // Row to place through m_rows, place to diary entry through m_found, then the entry from the
    // index.
    return m_index->Entries()[size_t(m_found.entries[m_rows[size_t(row)]])];
}

const search::Snippet &TFoundEntries::snippet(int row) const
{
    return snippetOfPlace(m_rows[size_t(row)]);
}

const search::Snippet &TFoundEntries::snippetOfPlace(int place) const
{
    auto it = m_snippets.find(place);
    if (it == m_snippets.end())
        it = m_snippets.insert(place, m_index->SnippetOf(m_found.entries[place], m_found));
    return *it;
}

void TMarkedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = index.data(TFoundEntries::MarkedRole).toString();
    // The style draws the item with its text cleared, so only the background, focus and selection
    // come from it.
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
    // Selected rows take the palette's highlighted text colour.
    context.palette.setColor(QPalette::Text, opt.state & QStyle::State_Selected
                                                 ? opt.palette.color(QPalette::HighlightedText)
                                                 : opt.palette.color(QPalette::Text));
    // Two pixels less than the text rect, matching the 2 px shift below.
    doc.setHtml(ElidedMarkedHtml(html, opt.font, rect.width() - 2));
    painter->save();
    painter->setClipRect(rect);
    // Centres the document's height in the cell.
    const int y = rect.top() + (rect.height() - int(doc.size().height())) / 2;
    painter->translate(rect.left() + 2, y);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}
