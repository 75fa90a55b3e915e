#include "gallery/GalleryModel.h"

#include "base/DateText.h"
#include "base/PhotoUrls.h"

#include "base/PlainCellText.h"
#include "gallery/Thumbnailer.h"
#include "store/DateForms.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// About 48 MB of thumbnails: several screens of them, whatever the size of the collection.
constexpr int ThumbnailCacheKilobytes = 48 * 1024;

} // namespace

GalleryModel::GalleryModel(Thumbnailer& thumbnailer, QObject* parent)
    : QAbstractListModel(parent), m_thumbnailer(thumbnailer)
{
    m_thumbnails.setMaxCost(ThumbnailCacheKilobytes);
    connect(&m_thumbnailer, &Thumbnailer::ready, this, &GalleryModel::thumbnailReady);
}

void GalleryModel::reload(const QString& storePath, const QString& photoFolder)
{
    StoreConnection connection(storePath.isEmpty() ? DefaultStorePath : storePath);
    connection.open();
    QList<Day> days;
    {
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        if (!query.exec(u"select Pod_Date, Pod_Title, Pod_Photo from POD"_s))
            ThrowStoreError(query.lastError());
        while (query.next()) {
            const QDate day = DateFromStoreText(query.value(0).toString());
            if (!day.isValid())
                continue;
            QString title;
            try {
                title = PlainCellText(DecodeFieldText(query.value(1).toString()));
            } catch (const std::exception&) {
                // A title that does not read back leaves the day without one.
            }
            days.append({day, title, query.value(2).toString()});
        }
    }
    setDays(std::move(days), photoFolder);
}

void GalleryModel::setDays(QList<Day> days, const QString& photoFolder)
{
    std::sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.day > b.day; });
    beginResetModel();
    m_entries.clear();
    m_rowsOfPhoto.clear();
    m_missing.clear();
    const QLocale locale;
    const QDir normal(
        QDir::current().filePath(photoFolder.isEmpty() ? NormalPhotoFolder : photoFolder));
    QDate month;
    for (const Day& day : std::as_const(days)) {
        const QDate first(day.day.year(), day.day.month(), 1);
        if (first != month) {
            month = first;
            m_entries.append({true, first, MonthHeadingText(locale, first), {}});
        }
        const QString path = day.photo.isEmpty() ? QString() : normal.filePath(day.photo);
        m_rowsOfPhoto[path].append(int(m_entries.size()));
        m_entries.append({false, day.day, day.title, path});
    }
    endResetModel();
}

int GalleryModel::rowOfDay(const QDate& day) const
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (!m_entries.at(row).heading && m_entries.at(row).day == day)
            return row;
    }
    return -1;
}

void GalleryModel::prefetch(int firstRow, int lastRow)
{
    for (int row = qMax(0, firstRow); row <= lastRow && row < m_entries.size(); ++row) {
        const Entry& entry = m_entries.at(row);
        if (!entry.heading && !m_thumbnails.contains(entry.photoPath) &&
            !m_missing.contains(entry.photoPath))
            ask(entry);
    }
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

void GalleryModel::ask(const Entry& entry) const
{
    if (entry.photoPath.isEmpty())
        return;
    m_thumbnailer.request(entry.photoPath);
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
        ask(entry);
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags GalleryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_entries.at(index.row()).heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GalleryModel::thumbnailReady(const QString& photoPath, const QImage& image)
{
    const QList<int> rows = m_rowsOfPhoto.value(photoPath);
    if (rows.isEmpty())
        return;
    if (image.isNull())
        m_missing.insert(photoPath);
    else
        m_thumbnails.insert(photoPath, new QImage(image),
                            qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    // The rows of one photo are in ascending order; days may share a photo file.
    emit dataChanged(index(rows.constFirst()), index(rows.constLast()),
                     {Qt::DecorationRole, StateRole});
}
