#pragma once

#include "search/DaySearch.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>

// The days a search found, as the result grid shows them: No. (the rank in the current order),
// the date in the user's date form with a four-digit year, the title, the description and the
// photo file name, each as plain text on one line (the full text is the cell's tool-tip). The
// texts are made once when a row is read, so sorting and painting only read them.
// A search's days may be given as rowids of table POD (setFound): the rows are then read from
// the store as the grid scrolls to them (fetchMore), a page at a time, and sorting on any order
// but the search's reads the rest first.
class SearchResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, DateColumn, TitleColumn, DiscColumn, PhotoColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    struct Row
    {
        int found = 0; // the place in the search's own order
        QDate day;
        QString texts[ColumnCount]; // the number column's entry stays empty
    };

    // The rows of these days with their texts made, in the order the search gave them; pure,
    // so a worker thread can make them.
    static QList<Row> RowsOf(const QList<FoundDay>& days);
    // Replaces the rows, in the order the search gave them (the order of No. ascending).
    void setDays(const QList<FoundDay>& days) { setRows(RowsOf(days)); }
    // Replaces the rows with rows made by RowsOf.
    void setRows(QList<Row> rows);
    void clear() { setDays({}); }
    // Replaces the rows with the days of these rowids of the store at `storePath`, in this
    // order; `first` holds the rows of the first of them, already made (RowsOf).
    void setFound(QList<qint64> rowIds, const QString& storePath, QList<Row> first);
    // How many days the search found, read or not.
    int foundCount() const { return int(qMax<qsizetype>(m_rows.size(), m_rowIds.size())); }
    // Rows read per page.
    static constexpr int PageRows = 200;
    void setHeadings(const QStringList& headings);

    // The recorded day of a row; invalid when its stored date cannot be read.
    QDate dayAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Reads rows of m_rowIds from m_rows' end on, up to `upTo`.
    void readRows(qsizetype upTo);

    QList<Row> m_rows;
    QList<qint64> m_rowIds; // every day found, when read as the grid scrolls
    QString m_storePath;
    QStringList m_headings;
};
