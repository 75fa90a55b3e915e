#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

class Thumbnailer;

// Every recorded day, newest first, with a heading item before each month's days. A day's
// thumbnail is asked for only when a view asks for its picture (what is on screen); until it
// comes the picture is empty, and a photo that is missing or not an image gets the
// placeholder state. Thumbnails are kept in a bounded cache and asked for again when dropped.
class GalleryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        DayRole = Qt::UserRole + 1, // QDate: the day, or the month's first day for a heading
        IsHeadingRole,              // bool
        PhotoPathRole,              // QString: the photo the thumbnail is made from
        StateRole,                  // int: a ThumbState
    };
    enum class ThumbState { Waiting, Shown, Missing };

    struct Day
    {
        QDate day;
        QString title; // plain text
        QString photo; // the photo file name as recorded
    };

    explicit GalleryModel(Thumbnailer& thumbnailer, QObject* parent = nullptr);

    // Reads the recorded days from the store (the working folder's, unless given).
    // Reads the recorded days from `storePath`; their thumbnails come from the normal photos
    // in `photoFolder`. Empty paths mean the working folder's names in the current folder.
    void reload(const QString& storePath = QString(), const QString& photoFolder = QString());
    // Shows these days (in any order); the rows are sorted newest first.
    void setDays(QList<Day> days, const QString& photoFolder = QString());

    // The row of a day, -1 when it is not shown.
    int rowOfDay(const QDate& day) const;
    // Asks for the thumbnails of these rows (those just beyond the screen) ahead of need.
    void prefetch(int firstRow, int lastRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry
    {
        bool heading = false;
        QDate day;
        QString text;
        QString photoPath;
    };
    void thumbnailReady(const QString& photoPath, const QImage& image);
    void ask(const Entry& entry) const;

    Thumbnailer& m_thumbnailer;
    QList<Entry> m_entries;
    QHash<QString, QList<int>> m_rowsOfPhoto;
    // Thumbnails on hand, weighed in kilobytes.
    mutable QCache<QString, QImage> m_thumbnails;
    QSet<QString> m_missing;
};
