#include "SearchResults.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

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

void TFoundEntries::SetFound(const search::DiaryIndex *index, search::DiaryIndex::Found found)
{
    beginResetModel();
    m_index = index;
    m_found = std::move(found);
    m_snippets.clear();
    endResetModel();
}

QString TFoundEntries::DateAt(int row) const
{
    return row >= 0 && row < rowCount() ? entry(row).date : QString();
}

int TFoundEntries::rowCount(const QModelIndex &parent) const
{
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
    if (role == MarkedRole && index.column() == TextColumn)
        return MarkedHtml(snippet(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == LucidityColumn)
        return int(Qt::AlignCenter);
    return {};
}

const search::DiaryIndex::Entry &TFoundEntries::entry(int row) const
{
    return m_index->Entries()[size_t(m_found.entries[row])];
}

const search::Snippet &TFoundEntries::snippet(int row) const
{
    auto it = m_snippets.find(row);
    if (it == m_snippets.end())
        it = m_snippets.insert(row, m_index->SnippetOf(m_found.entries[row], m_found));
    return *it;
}

void TMarkedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = index.data(TFoundEntries::MarkedRole).toString();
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
    context.palette.setColor(QPalette::Text, opt.state & QStyle::State_Selected
                                                 ? opt.palette.color(QPalette::HighlightedText)
                                                 : opt.palette.color(QPalette::Text));
    painter->save();
    painter->setClipRect(rect);
    const int y = rect.top() + (rect.height() - int(doc.size().height())) / 2;
    painter->translate(rect.left() + 2, y);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}
