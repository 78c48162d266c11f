#pragma once

#include "search/DiaryIndex.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStyledItemDelegate>

// The text of a result as rich text, the words found in bold and everything else escaped.
QString MarkedHtml(const search::Snippet &snippet);

// The entries found: date, time of night, lucidity and the text around the words found. The
// texts are read from the diary only for the rows a view asks for.
class TFoundEntries : public QAbstractTableModel
{
public:
    enum Column { DateColumn, WhenColumn, LucidityColumn, TextColumn, ColumnCount };
    // The text column's words found, as MarkedHtml gives them.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows what a search of the index found; the index must stay as it is until the next call.
    void SetFound(const search::DiaryIndex *index, search::DiaryIndex::Found found);

    // The date of the entry at that row, or an empty text where there is none.
    QString DateAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const search::DiaryIndex::Entry &entry(int row) const;
    const search::Snippet &snippet(int row) const;

    const search::DiaryIndex *m_index = nullptr;
    search::DiaryIndex::Found m_found;
    mutable QHash<int, search::Snippet> m_snippets;
};

// Paints a result's text with its found words in bold, on one line, clipped to the column.
class TMarkedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
