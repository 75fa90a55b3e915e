#pragma once

#include "download/DownloadStatus.h"
#include "download/TDownloadInfo.h"

#include <QAbstractListModel>
#include <QList>

// The queue list of the Get tab: one row per queue entry, its state's name and URL. Sync()
// brings it up to date with the queue by changing only the rows that differ, so a long queue
// is not rebuilt on every refresh.
class QueueListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit QueueListModel(QObject* parent = nullptr);

    void SetTexts(const DownloadTexts& texts);
    const DownloadTexts& Texts() const { return m_texts; }
    // Makes the rows equal to `entries` (called with the queue's lock held).
    void Sync(const QList<TDownloadInfo>& entries);
    // The downloads are paused (or go on again): waiting rows say so.
    void SetPaused(bool paused);
    // The seconds left of the retrying rows have moved on; true when there are such rows.
    bool TickRetrying();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        quint64 id;
        TDownloadState state;
        QString url;
        FetchFailure failure;
        qint64 retryAtMs;
    };
    QList<Row> m_rows;
    bool m_paused = false;
    DownloadTexts m_texts;
};
