#pragma once

#include "store/DayTexts.h"
#include "store/TitledDays.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

class Thumbnailer;

// Every recorded day, newest first, with a heading item before each month's days. The days are
// read from the store on a worker thread with a connection of its own, and only once a view
// asks for rows (fetchMore); a day's thumbnail is asked for only when a view asks for its
// picture (what is on screen). Until it comes the picture is empty, and a photo that is
// missing or not an image gets the placeholder state. Thumbnails are kept in a bounded cache
// and asked for again when dropped.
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

    // A recorded day as the store gives it: the day, its title as stored, its photo's name.
    using Day = TitledDay;

    // One row: a month heading or a day.
    struct Entry
    {
        bool heading = false;
        QDate day;
        QString text; // a heading's text, or a day's title as shown (plain, at most a few lines)
        QString photoPath;

        bool operator==(const Entry&) const = default;
    };

    explicit GalleryModel(Thumbnailer& thumbnailer, QObject* parent = nullptr);
    // Stops a read under way and waits for it.
    ~GalleryModel() override;

    // Where the days come from: the store at `storePath`, thumbnails from the normal photos in
    // `photoFolder` (empty paths: the working folder's names in the current folder). Nothing
    // is read here; a view asks through fetchMore. A new source empties the model; the same
    // one again reads the days afresh in the background (refresh).
    void setSource(const QString& storePath, const QString& photoFolder);
    // Reads the days again in the background and applies only what changed: rows inserted,
    // removed or changed, the others left as they are. Does nothing before the first read.
    void refresh();
    // Reads the days from the source now, on this thread, and shows them.
    void reload(const QString& storePath = QString(), const QString& photoFolder = QString());
    // A day just recorded, with its row as written: put in its place (with its month's
    // heading when it is the month's first). Nothing happens before the first read, which
    // will find it anyway.
    void addDay(const QDate& day, const DayTexts& row);
    // The same for a day recorded elsewhere: its row is read from the store.
    void addDay(const QDate& day);

    // True once the days have been read and shown.
    bool isLoaded() const { return m_loaded; }

    // The row of a day, -1 when it is not shown.
    int rowOfDay(const QDate& day) const;
    // Asks for the thumbnails of these rows (those just beyond the screen) ahead of need.
    void prefetch(int firstRow, int lastRow);
    // The normal photo `fileName` has just come on disk: a placeholder shown for it becomes its
    // thumbnail (asked for as its tile is painted).
    void photoArrived(const QString& fileName);
    // Placeholders whose photo is on disk now, and not the file that failed before, are asked
    // for again.
    void retryMissing();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The rows for these days (in any order): newest first, a heading before each month.
    static QList<Entry> EntriesOf(QList<Day> days, const QString& photoFolder);

signals:
    // The days read in the background have been applied.
    void loaded();
    // Rows are about to be inserted, removed or replaced, and have been: a view keeps its
    // place across them.
    void rowsAboutToChange();
    void rowsChanged();
    // The days could not be read; what was shown stays.
    void readFailed(const QString& message);

private:
    // Reads from this store and photo folder from now on; reads of the former source in flight
    // are dropped when they come.
    void useSource(const QString& storePath, const QString& photoFolder);
    void startRead();
    void applyRead(quint64 generation, QList<Entry> entries, const QString& error, bool first);
    void mergeEntries(const QList<Entry>& entries);
    void insertEntry(int row, const Entry& entry);
    void removeEntry(int row);
    void resetEntries(QList<Entry> entries);
    void thumbnailReady(const QString& photoPath, const QImage& image);
    void ask(int row) const;
    QString storePath() const;
    QString photoFolderPath() const;

    Thumbnailer& m_thumbnailer;
    QString m_storePath;
    QString m_photoFolder;
    QList<Entry> m_entries;
    bool m_sourceSet = false;
    bool m_loaded = false;
    bool m_reading = false;
    bool m_readAgain = false;
    // A read whose generation is not the latest is dropped when it comes.
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_stopRead;
    QThreadPool m_reader;
    // The days waiting for a photo's thumbnail (those whose rows asked for it).
    mutable QHash<QString, QList<QDate>> m_waiting;
    // Thumbnails on hand, weighed in kilobytes.
    mutable QCache<QString, QImage> m_thumbnails;
    // Photos that gave no thumbnail: the days shown with the placeholder, and what the file
    // was then (its size and time, "" when there was none), so a file that changes is tried
    // again and one that stays unreadable is not.
    struct Missing
    {
        QList<QDate> days;
        QString file;
    };
    QHash<QString, Missing> m_missing;
    // Photos that came on disk while their thumbnail was being asked for: a placeholder from
    // that request would be stale, so they are asked for once more instead.
    QSet<QString> m_arrivedWhileAsked;
    void askAgain(const QString& photoPath, const QList<QDate>& days);
};
