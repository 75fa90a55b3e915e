#include "gallery/GalleryModel.h"

#include "base/DateText.h"
#include "base/PhotoUrls.h"
#include "base/PlainCellText.h"
#include "gallery/Thumbnailer.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// About 48 MB of thumbnails: several screens of them, whatever the size of the collection.
constexpr int ThumbnailCacheKilobytes = 48 * 1024;

// More changes than this at once are shown as a new list rather than row by row.
constexpr int MostRowChanges = 1000;
// The days read first, ahead of the rest: more than a screen holds.
constexpr int FirstScreenDays = 300;

// What a photo file is now, to tell whether it changed: its size and time, "" when it is not a
// file.
QString fileState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return QString::number(info.size()) + u'@' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// The folder of the normal photos, as the rows name them.
QDir normalFolder(const QString& photoFolder)
{
    return QDir(QDir::current().filePath(photoFolder.isEmpty() ? NormalPhotoFolder : photoFolder));
}

// The text of a month's heading.
QString MonthHeading(const QDate& firstOfMonth)
{
    return MonthHeadingText(QLocale(), firstOfMonth);
}

// The place of a row in the order shown, larger first: months newest first, a month's heading
// before its days, the days newest first.
qint64 orderKey(const GalleryModel::Entry& entry)
{
    const qint64 month = qint64(entry.day.year()) * 12 + entry.day.month();
    return month * 64 + (entry.heading ? 63 : entry.day.day());
}

// The longest title a tile or its tool-tip shows: a tile shows a few words of it.
constexpr qsizetype LongestShownTitle = 500;

// The title as shown, read back from the stored form once for each day, when the days are read.
QString shownTitle(const QString& stored)
{
    try {
        return ShortPlainText(DecodeFieldText(stored), LongestShownTitle);
    } catch (const std::exception&) {
        // A title that does not read back leaves the day without one.
        return {};
    }
}

} // namespace

GalleryModel::GalleryModel(Thumbnailer& thumbnailer, QObject* parent)
    : QAbstractListModel(parent), m_thumbnailer(thumbnailer),
      m_stopRead(std::make_shared<std::atomic<bool>>(false))
{
    m_thumbnails.setMaxCost(ThumbnailCacheKilobytes);
    m_reader.setMaxThreadCount(1);
    connect(&m_thumbnailer, &Thumbnailer::ready, this, &GalleryModel::thumbnailReady);
}

GalleryModel::~GalleryModel()
{
    *m_stopRead = true;
    m_reader.waitForDone();
}

QList<GalleryModel::Entry> GalleryModel::EntriesOf(QList<Day> days, const QString& photoFolder)
{
    std::sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.day > b.day; });
    const QDir normal = normalFolder(photoFolder);
    QList<Entry> entries;
    entries.reserve(days.size() + days.size() / 28 + 1);
    QDate month;
    for (const Day& day : std::as_const(days)) {
        const QDate first(day.day.year(), day.day.month(), 1);
        if (first != month) {
            month = first;
            entries.append({true, first, MonthHeading(first), {}});
        }
        entries.append({false, day.day, shownTitle(day.title),
                        day.photo.isEmpty() ? QString() : normal.filePath(day.photo)});
    }
    return entries;
}

QString GalleryModel::storePath() const
{
    return m_storePath.isEmpty() ? DefaultStorePath : m_storePath;
}

QString GalleryModel::photoFolderPath() const
{
    return m_photoFolder;
}

void GalleryModel::setSource(const QString& storePath, const QString& photoFolder)
{
    if (m_sourceSet && storePath == m_storePath && photoFolder == m_photoFolder) {
        refresh();
        return;
    }
    useSource(storePath, photoFolder);
    m_loaded = false;
    resetEntries({});
}

void GalleryModel::useSource(const QString& storePath, const QString& photoFolder)
{
    m_sourceSet = true;
    m_storePath = storePath;
    m_photoFolder = photoFolder;
    ++m_generation;
    m_reading = false;
    m_readAgain = false;
}

void GalleryModel::refresh()
{
    if (!m_loaded)
        return;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    startRead();
}

bool GalleryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_sourceSet && !m_loaded && !m_reading;
}

void GalleryModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        startRead();
}

void GalleryModel::startRead()
{
    m_reading = true;
    const quint64 generation = ++m_generation;
    // The first read shows the newest days at once, then all of them.
    auto work = [this, generation, first = !m_loaded, store = storePath(),
                 photos = photoFolderPath(), stop = m_stopRead] {
        for (const int newest : {first ? FirstScreenDays : -1, 0}) {
            if (newest < 0)
                continue;
            QList<Entry> entries;
            QString error;
            try {
                entries = EntriesOf(ReadTitledDays(store, *stop, newest), photos);
            } catch (const std::exception& e) {
                error = ErrorText(e);
            }
            if (*stop)
                return;
            // Queued to the model: the model waits for this work before it goes.
            QMetaObject::invokeMethod(
                this,
                [this, generation, entries = std::move(entries), error, newest]() mutable {
                    applyRead(generation, std::move(entries), error, newest > 0);
                },
                Qt::QueuedConnection);
            if (!error.isEmpty())
                return;
        }
    };
    m_reader.start(QRunnable::create(std::move(work)));
}

void GalleryModel::applyRead(quint64 generation, QList<Entry> entries, const QString& error,
                             bool first)
{
    if (generation != m_generation)
        return;
    if (first && error.isEmpty()) {
        // The newest days, while the rest is being read.
        if (!m_loaded)
            resetEntries(std::move(entries));
        return;
    }
    m_reading = false;
    if (!error.isEmpty()) {
        // What is shown stays; the next showing of the tab tries again.
        m_loaded = true;
        emit readFailed(error);
    } else if (!m_loaded && m_entries.isEmpty()) {
        m_loaded = true;
        resetEntries(std::move(entries));
    } else {
        m_loaded = true;
        mergeEntries(entries);
    }
    emit loaded();
    if (m_readAgain) {
        m_readAgain = false;
        startRead();
    }
}

void GalleryModel::reload(const QString& storePath, const QString& photoFolder)
{
    useSource(storePath, photoFolder);
    const std::atomic<bool> never(false);
    resetEntries(EntriesOf(ReadTitledDays(this->storePath(), never), photoFolder));
    m_loaded = true;
}

void GalleryModel::addDay(const QDate& day)
{
    if (!m_loaded) {
        // The read under way may have missed it.
        if (m_reading)
            m_readAgain = true;
        return;
    }
    std::optional<DayTexts> texts;
    try {
        texts = ReadRecordedDay(day, storePath());
    } catch (const std::exception&) {
        // The next showing of the tab reads every day again.
        return;
    }
    if (texts)
        addDay(day, *texts);
}

void GalleryModel::addDay(const QDate& day, const DayTexts& row)
{
    if (!m_loaded) {
        // The read under way may have missed it.
        if (m_reading)
            m_readAgain = true;
        return;
    }
    const QList<Entry> fresh = EntriesOf({{day, row.Title, row.Photo}}, m_photoFolder);
    emit rowsAboutToChange();
    for (const Entry& entry : fresh) {
        const qint64 key = orderKey(entry);
        const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                         [](const Entry& e, qint64 k) { return orderKey(e) > k; });
        const int row = int(at - m_entries.cbegin());
        if (at != m_entries.cend() && orderKey(*at) == key) {
            if (*at != entry) {
                m_entries[row] = entry;
                emit dataChanged(index(row), index(row));
            }
        } else {
            insertEntry(row, entry);
        }
    }
    emit rowsChanged();
}

void GalleryModel::insertEntry(int row, const Entry& entry)
{
    beginInsertRows({}, row, row);
    m_entries.insert(row, entry);
    endInsertRows();
}

void GalleryModel::removeEntry(int row)
{
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

void GalleryModel::resetEntries(QList<Entry> entries)
{
    beginResetModel();
    m_entries.swap(entries);
    m_waiting.clear();
    m_missing.clear();
    m_arrivedWhileAsked.clear();
    endResetModel();
}

void GalleryModel::mergeEntries(const QList<Entry>& fresh)
{
    // Both lists are in the order shown, so one walk pairs the rows of the same key. Each
    // change is noted with the row of the current list it happens at.
    enum class Kind { Insert, Remove, Change };
    struct Step
    {
        Kind kind;
        int row;   // in the current list
        int fresh; // in the fresh list (insert, change)
    };
    QList<Step> steps;
    int row = 0;
    int next = 0;
    while ((row < m_entries.size() || next < fresh.size()) && steps.size() <= MostRowChanges) {
        const bool old = row < m_entries.size();
        const bool more = next < fresh.size();
        const qint64 key = old ? orderKey(m_entries.at(row)) : -1;
        const qint64 freshKey = more ? orderKey(fresh.at(next)) : -1;
        if (old && (!more || key > freshKey)) {
            steps.append({Kind::Remove, row++, -1});
        } else if (old && key == freshKey) {
            if (m_entries.at(row) != fresh.at(next))
                steps.append({Kind::Change, row, next});
            ++row;
            ++next;
        } else {
            steps.append({Kind::Insert, row, next++});
        }
    }
    if (steps.isEmpty())
        return;
    emit rowsAboutToChange();
    if (steps.size() > MostRowChanges) {
        resetEntries(fresh);
    } else {
        int shift = 0; // rows inserted less rows removed so far
        for (const Step& step : std::as_const(steps)) {
            const int at = step.row + shift;
            switch (step.kind) {
            case Kind::Insert:
                insertEntry(at, fresh.at(step.fresh));
                ++shift;
                break;
            case Kind::Remove:
                removeEntry(at);
                --shift;
                break;
            case Kind::Change:
                m_entries[at] = fresh.at(step.fresh);
                emit dataChanged(index(at), index(at));
                break;
            }
        }
    }
    emit rowsChanged();
}

int GalleryModel::rowOfDay(const QDate& day) const
{
    const Entry wanted{false, day, {}, {}};
    const qint64 key = orderKey(wanted);
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                     [](const Entry& e, qint64 k) { return orderKey(e) > k; });
    if (at == m_entries.cend() || at->heading || at->day != day)
        return -1;
    return int(at - m_entries.cbegin());
}

void GalleryModel::prefetch(int firstRow, int lastRow)
{
    for (int row = qMax(0, firstRow); row <= lastRow && row < m_entries.size(); ++row) {
        const Entry& entry = m_entries.at(row);
        if (!entry.heading && !m_thumbnails.contains(entry.photoPath) &&
            !m_missing.contains(entry.photoPath))
            ask(row);
    }
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

void GalleryModel::ask(int row) const
{
    const QString& path = m_entries.at(row).photoPath;
    if (path.isEmpty())
        return;
    // The day's row is found when the thumbnail comes, wherever rows inserted or removed
    // meanwhile have moved it.
    QList<QDate>& days = m_waiting[path];
    const QDate day = m_entries.at(row).day;
    if (!days.contains(day))
        days.append(day);
    m_thumbnailer.request(path);
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.text;
    case Qt::ToolTipRole:
        return entry.heading ? QVariant() : QVariant(entry.text);
    case DayRole:
        return entry.day;
    case IsHeadingRole:
        return entry.heading;
    case PhotoPathRole:
        return entry.photoPath;
    case StateRole:
        if (entry.heading)
            return {};
        if (entry.photoPath.isEmpty() || m_missing.contains(entry.photoPath))
            return int(ThumbState::Missing);
        return int(m_thumbnails.contains(entry.photoPath) ? ThumbState::Shown
                                                          : ThumbState::Waiting);
    case Qt::DecorationRole: {
        if (entry.heading || entry.photoPath.isEmpty() || m_missing.contains(entry.photoPath))
            return {};
        if (const QImage* image = m_thumbnails.object(entry.photoPath))
            return *image;
        // Asked for when shown: this is what keeps the loading to the screen.
        ask(index.row());
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags GalleryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return Qt::NoItemFlags;
    if (m_entries.at(index.row()).heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GalleryModel::thumbnailReady(const QString& photoPath, const QImage& image)
{
    const QList<QDate> days = m_waiting.take(photoPath);
    const bool arrivedMeanwhile = m_arrivedWhileAsked.remove(photoPath);
    if (image.isNull() && arrivedMeanwhile) {
        // Asked for before the photo came: the photo itself has not been tried yet.
        askAgain(photoPath, days);
        return;
    }
    if (image.isNull()) {
        Missing& missing = m_missing[photoPath];
        for (const QDate& day : days) {
            if (!missing.days.contains(day))
                missing.days.append(day);
        }
        missing.file = fileState(photoPath);
    } else {
        m_thumbnails.insert(photoPath, new QImage(image),
                            qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    for (const QDate& day : days) {
        const int row = rowOfDay(day);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole, StateRole});
    }
}

void GalleryModel::askAgain(const QString& photoPath, const QList<QDate>& days)
{
    // The tiles are painted again, and a tile painted asks for its thumbnail.
    for (const QDate& day : days) {
        const int row = rowOfDay(day);
        if (row >= 0 && m_entries.at(row).photoPath == photoPath)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole, StateRole});
    }
}

void GalleryModel::photoArrived(const QString& fileName)
{
    const QString photoPath = normalFolder(m_photoFolder).filePath(fileName);
    if (m_waiting.contains(photoPath))
        m_arrivedWhileAsked.insert(photoPath);
    const auto missing = m_missing.constFind(photoPath);
    if (missing == m_missing.cend())
        return;
    const QList<QDate> days = missing->days;
    m_missing.erase(missing);
    askAgain(photoPath, days);
}

void GalleryModel::retryMissing()
{
    QList<std::pair<QString, QList<QDate>>> again;
    for (auto it = m_missing.begin(); it != m_missing.end();) {
        const QString now = fileState(it.key());
        if (!now.isEmpty() && now != it->file) {
            again.append({it.key(), it->days});
            it = m_missing.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [photoPath, days] : std::as_const(again))
        askAgain(photoPath, days);
}
