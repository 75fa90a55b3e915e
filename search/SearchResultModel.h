#pragma once

#include "search/DaySearch.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>

// The days a search found, as the result grid shows them: No. (the rank in the current order),
// the date in the user's date form with a four-digit year, the title, the description and the
// photo file name, each as plain text on one line (the full text is the cell's tool-tip). The
// texts are made once when the days are set, so sorting and painting only read them.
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
    void setHeadings(const QStringList& headings);

    // The recorded day of a row; invalid when its stored date cannot be read.
    QDate dayAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QList<Row> m_rows;
    QStringList m_headings;
};
