#pragma once

#include "search/DiaryIndex.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// The text of a result as rich text, the words found in bold and everything else escaped.
QString MarkedHtml(const search::Snippet &snippet);

// The marked text fitted to a width: as it is when it fits, else cut at a letter and ended with
// "…", the marks kept as far as they go.
QString ElidedMarkedHtml(const QString &html, const QFont &font, qreal width);

// The entries found: date, time of night, lucidity and the text around the words found. The
// texts are read from the diary only for the rows a view asks for.
class TFoundEntries : public QAbstractTableModel
{
public:
    enum Column { DateColumn, WhenColumn, LucidityColumn, TextColumn, ColumnCount };
    // The text column's words found, as MarkedHtml gives them.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // How an entry's name is read as a date, for sorting by date; without it, names sort as
    // names that are not dates.
    void SetDateReader(std::function<QDate(const QString &)> readDate);

    // Shows what a search of the index found, in the order last asked for by sort() (newest
    // first until then); the index must stay as it is until the next call.
    void SetFound(const search::DiaryIndex *index, search::DiaryIndex::Found found);

    // The date of the entry at that row, or an empty text where there is none.
    QString DateAt(int row) const;
    // The text around the words found at that row, with where the first of them stands.
    search::Snippet SnippetAt(int row) const;

    // Dates as dates, names that are not dates after the dated ones (in the diary's order)
    // whichever way; the time of night and the text by the Russian alphabet; the lucidity by
    // number. Equal keys keep the diary's order, reversed when sorting down, so that a second
    // dream of a night stands above the first among the newest.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const search::DiaryIndex::Entry &entry(int row) const;
    const search::Snippet &snippet(int row) const;
    const search::Snippet &snippetOfPlace(int place) const;
    void order(); // m_rows by m_sortColumn and m_sortOrder

    const search::DiaryIndex *m_index = nullptr;
    search::DiaryIndex::Found m_found;
    std::vector<int> m_rows; // for each row, its place in m_found.entries
    std::function<QDate(const QString &)> m_readDate;
    int m_sortColumn = DateColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    mutable QHash<int, search::Snippet> m_snippets; // by place in m_found.entries
};

// Paints a result's text with its found words in bold, on one line; where the column is too
// narrow for it, the text ends in "…".
class TMarkedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
