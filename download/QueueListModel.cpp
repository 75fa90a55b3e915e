/*
 * Mirrors the download queue as display rows. Sync() walks the rows and the queue's entries side
 * by side and reports each removal, state change and append to attached views. The texts, the
 * paused flag and the clock only change how rows are shown, so those paths emit dataChanged alone.
 */
#include "download/QueueListModel.h"

#include <QDateTime>

QueueListModel::QueueListModel(QObject* parent) : QAbstractListModel(parent) {}

void QueueListModel::SetTexts(const DownloadTexts& texts)
{
    m_texts = texts;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void QueueListModel::Sync(const QList<TDownloadInfo>& entries)
{
    // The queue only ever loses entries (keeping the order of the rest), gains entries at its
    // end and changes states, so one walk over both lists finds the differences. A row that
    // does not match the next entry is gone; whatever is left of the queue is new.
    QList<qsizetype> removed;
    // Example: rows 1,2,3 and entries 1,3 with entry 3 changed: row 2 is removed, and row 3 is
    // recorded as changed at index 2 - 1 = 1.
    QList<qsizetype> changed; // in the numbering after the removals
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_rows.size()) {
        const Row& row = m_rows.at(i);
        // Both the id and the URL must match, so an entry whose URL was changed reads as a removed
        // row plus a new one at the end.
        if (j < entries.size() && row.id == entries.at(j).Id && row.url == entries.at(j).Url) {
            if (row.state != entries.at(j).State || row.failure != entries.at(j).Failure ||
                row.retryAtMs != entries.at(j).RetryAtMs) {
                m_rows[i].state = entries.at(j).State;
                m_rows[i].failure = entries.at(j).Failure;
                m_rows[i].retryAtMs = entries.at(j).RetryAtMs;
                changed.append(i - removed.size());
            }
            ++j;
        } else {
            removed.append(i);
        }
        ++i;
    }

    // Removals from the end, one contiguous range at a time.
    qsizetype k = removed.size() - 1;
    // Going from the last index keeps the earlier indexes valid; removed 1,2,4 becomes two calls,
    // rows 4 to 4 and then rows 1 to 2.
    while (k >= 0) {
        const qsizetype last = removed.at(k);
        qsizetype first = last;
        while (k > 0 && removed.at(k - 1) == first - 1) {
            --k;
            --first;
        }
        --k;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }

    // Emitted after the removals, in their numbering, as one range from the first to the last
    // changed row that also covers the unchanged rows between them.
    if (!changed.isEmpty())
        emit dataChanged(index(int(changed.constFirst())), index(int(changed.constLast())),
                         {Qt::DisplayRole});

    if (j < entries.size()) {
        // With 2 rows left and 5 entries, j is 2 and rows 2 to 4 are announced.
        beginInsertRows(QModelIndex(), int(m_rows.size()),
                        int(entries.size() - 1 - j + m_rows.size()));
        m_rows.reserve(m_rows.size() + entries.size() - j);
        for (; j < entries.size(); ++j) {
            const TDownloadInfo& e = entries.at(j);
            m_rows.append(Row{e.Id, e.State, e.Url, e.Failure, e.RetryAtMs});
        }
        endInsertRows();
    }
}

int QueueListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    qint64 retryIn = -1;
    if (row.retryAtMs > 0) {
        const qint64 left = row.retryAtMs - QDateTime::currentMSecsSinceEpoch();
        // Rounded up to whole seconds: 1500 ms left shows 2, and a time already past shows 0; -1
        // means the row has no retry time.
        retryIn = qMax<qint64>(0, (left + 999) / 1000);
    }
    return QueueLineText(m_texts, row.state, row.url, row.failure, retryIn, m_paused);
}

void QueueListModel::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::DisplayRole});
}

bool QueueListModel::TickRetrying()
{
    bool any = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Only fetching rows that hold a retry time show a countdown, so only those are refreshed.
        if (m_rows.at(i).retryAtMs > 0 && m_rows.at(i).state == TDownloadState::dsFetching) {
            emit dataChanged(index(int(i)), index(int(i)), {Qt::DisplayRole});
            any = true;
        }
    }
    return any;
}
