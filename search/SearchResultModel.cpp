#include "search/SearchResultModel.h"

#include "base/PlainCellText.h"
#include "store/RecordStore.h"
#include "widgets/Resource.h"

#include <QCollator>
#include <QLocale>
#include <QThreadPool>
#include <algorithm>

namespace {

// The most of a text a cell shows: more than its widest column holds, a few lines of tool-tip.
constexpr qsizetype LongestCellText = 1000;

} // namespace

QList<SearchResultModel::Row> SearchResultModel::RowsOf(const QList<FoundDay>& days)
{
    QList<Row> rows;
    rows.reserve(days.size());
    // The date pickers' form: the user's locale, not the language of the texts.
    const QLocale locale = QLocale::system();
    const QString dateFormat = PickerDateFormat(locale);
    for (const FoundDay& found : days) {
        Row row;
        row.found = int(rows.size());
        row.day = found.Day;
        row.texts[DateColumn] =
            found.Day.isValid() ? locale.toString(found.Day, dateFormat) : found.DayText;
        // Read once here, and no longer than a cell or its tool-tip can show.
        row.texts[TitleColumn] = ShortPlainText(found.Title, LongestCellText);
        row.texts[DiscColumn] = ShortPlainText(found.Disc, LongestCellText);
        // The file name is shown as stored, on one line.
        row.texts[PhotoColumn] = PlainCellText(found.Photo.toHtmlEscaped());
        rows.append(std::move(row));
    }
    return rows;
}

void SearchResultModel::setRows(QList<Row> rows)
{
    setFound({}, {}, std::move(rows));
}

void SearchResultModel::setFound(QList<qint64> rowIds, const QString& storePath, QList<Row> rows)
{
    beginResetModel();
    m_rowIds.swap(rowIds);
    m_storePath = storePath;
    m_rows.swap(rows);
    endResetModel();
    // The rows of the last search go on a worker thread: freeing many thousand texts is
    // longer than a frame.
    if (rows.size() > 1000 || rowIds.size() > 10000)
        QThreadPool::globalInstance()->start(
            [old = std::move(rows), oldIds = std::move(rowIds)] {});
}

bool SearchResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_rows.size() < m_rowIds.size();
}

void SearchResultModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    readRows(qMin(m_rowIds.size(), m_rows.size() + PageRows));
}

void SearchResultModel::readRows(qsizetype upTo)
{
    const qsizetype from = m_rows.size();
    if (upTo <= from)
        return;
    QList<FoundDay> days;
    try {
        StoreConnection connection(m_storePath);
        connection.open();
        days = ReadFoundDays(connection, m_rowIds.mid(from, upTo - from));
    } catch (const std::exception& e) {
        // The store went away since the search: the rows read so far are all there is.
        qWarning("Could not read the days found: %s", e.what());
        beginResetModel();
        m_rowIds = m_rowIds.first(from);
        endResetModel();
        return;
    }
    QList<Row> rows = RowsOf(days);
    beginInsertRows({}, int(from), int(from + rows.size() - 1));
    for (Row& row : rows) {
        row.found += int(from);
        m_rows.append(std::move(row));
    }
    endInsertRows();
}

void SearchResultModel::setHeadings(const QStringList& headings)
{
    m_headings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QDate SearchResultModel::dayAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).day : QDate();
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == NumberColumn)
            return QString::number(index.row() + 1);
        return row.texts[index.column()];
    case Qt::ToolTipRole:
        if (index.column() == NumberColumn || row.texts[index.column()].isEmpty())
            return {};
        return row.texts[index.column()];
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headings.size())
        return m_headings.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SearchResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // The search's own order is how the rows are read; any other order needs every row.
    if (m_rows.size() < m_rowIds.size()) {
        if (column == NumberColumn && order == Qt::AscendingOrder)
            return;
        readRows(m_rowIds.size());
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> rowsBefore;
    for (const QModelIndex& index : before)
        rowsBefore.append(m_rows.at(index.row()).found);

    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&](const Row& a, const Row& b) {
        switch (column) {
        case NumberColumn:
            return a.found < b.found;
        case DateColumn:
            if (a.day.isValid() != b.day.isValid())
                return !a.day.isValid();
            if (a.day != b.day)
                return a.day < b.day;
            return a.texts[DateColumn] < b.texts[DateColumn];
        default:
            return collator.compare(a.texts[column], b.texts[column]) < 0;
        }
    };
    // Ties keep the search's order, whichever way the column is sorted.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        if (order == Qt::AscendingOrder)
            return less(a, b);
        return less(b, a);
    });

    QList<int> placeOf(m_rows.size());
    for (int k = 0; k < m_rows.size(); ++k)
        placeOf[m_rows.at(k).found] = k;
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k)
        after.append(index(placeOf.at(rowsBefore.at(k)), before.at(k).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
