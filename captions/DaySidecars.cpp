#include "captions/DaySidecars.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "captions/SidecarFile.h"
#include "captions/SidecarName.h"
#include "captions/SidecarXmp.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QFile>
#include <QLocale>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The largest sidecar read back to see which day it belongs to.
constexpr qint64 MaxSidecarBytes = 8 << 20;

QString text(int number)
{
    return MessageText(LanguageCodeForLocale(QLocale::system()), number);
}

QStringList photoFolders(const WorkingPaths& paths)
{
    return {paths.normalPhotos(), paths.largePhotos()};
}

// The caption in the sidecar at `path`, when a regular file there holds one.
std::optional<DayCaption> captionAt(const QString& path, bool* captionOnly = nullptr)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(path, MaxSidecarBytes);
    return bytes ? ReadSidecarXmp(*bytes, captionOnly) : std::nullopt;
}

QDate captionDay(const DayCaption& caption)
{
    return QDate::fromString(caption.date, Qt::ISODate);
}

// Takes away the sidecars of `photoName` under the names it no longer has in `folder`: only
// one that holds nothing but this program's caption of a day of that photo (nothing another
// program added is lost). A name that is a recorded photo's is left to that photo, whose
// download takes its place: a photo is never touched here.
void removeOldNames(const QString& folder, const QString& photoName, const QString& kept,
                    const RecordedPhotos& photos)
{
    for (const QString& name : {ShortSidecarName(photoName), LongSidecarName(photoName)}) {
        if (name == kept || name == photoName || photos.IsRecorded(name))
            continue;
        const QString path = folder + name;
        bool captionOnly = false;
        const std::optional<DayCaption> caption = captionAt(path, &captionOnly);
        if (caption && captionOnly && photos.PhotoOf(captionDay(*caption)) == photoName)
            ::unlink(QFile::encodeName(path).constData());
    }
}

// Writes the sidecars of one day's photo (see WriteDaySidecars) into `tally`.
void writeSidecars(const WorkingPaths& paths, const QDate& day, const DayTexts& row,
                   const QString& publisherHost, bool firstDayOfPhoto, const RecordedPhotos& photos,
                   CaptionTally& tally)
{
    if (!IsPlainPhotoFileName(row.Photo))
        return;
    const QString name = photos.SidecarName(row.Photo);
    if (name.isEmpty()) {
        // Both names are other days' photos: the photos keep them.
        for (const QString& folder : photoFolders(paths))
            tally.CountFailure(folder + ShortSidecarName(row.Photo), text(Msg::SidecarNameTaken));
        return;
    }
    const DayCaption caption = CaptionOfDay(row, day, publisherHost);
    QByteArray bytes;
    try {
        bytes = SidecarXmp(caption);
    } catch (const std::exception& e) {
        for (const QString& folder : photoFolders(paths))
            tally.CountFailure(folder + name, QString::fromLocal8Bit(e.what()));
        return;
    }
    for (const QString& folder : photoFolders(paths)) {
        const QString file = folder + name;
        switch (KindOfFile(file)) {
        case FileKind::Folder:
            tally.CountFailure(file, QString::fromLocal8Bit(std::strerror(EISDIR)));
            continue;
        case FileKind::Special:
            tally.CountFailure(file, text(Msg::NotRegularFile));
            continue;
        case FileKind::Regular: {
            if (ReadRegularFile(file, bytes.size()) == bytes) {
                removeOldNames(folder, row.Photo, name, photos);
                continue;
            }
            const std::optional<DayCaption> held = captionAt(file);
            if (!held) {
                // A photo or another file of its own stands there: it keeps its place.
                tally.CountFailure(file, text(Msg::SidecarPlaceHeld));
                continue;
            }
            if (*held == caption) {
                // It says the day's caption, with what another program added to it.
                removeOldNames(folder, row.Photo, name, photos);
                continue;
            }
            const QDate heldDay = captionDay(*held);
            if (!firstDayOfPhoto && heldDay.isValid() && heldDay != day &&
                photos.PhotoOf(heldDay) == row.Photo)
                continue; // the first recorded day of the shared photo keeps it
            break;
        }
        case FileKind::Missing:
        case FileKind::Link:
            break;
        }
        const QString error = ReplaceFile(file, bytes);
        if (!error.isEmpty()) {
            tally.CountFailure(file, error);
            continue;
        }
        ++tally.written;
        removeOldNames(folder, row.Photo, name, photos);
    }
}

} // namespace

QStringList SidecarPaths(const WorkingPaths& paths, const QString& photoName,
                         const RecordedPhotos& photos)
{
    if (!IsPlainPhotoFileName(photoName))
        return {};
    const QString name = photos.SidecarName(photoName);
    if (name.isEmpty())
        return {};
    return {paths.normalPhotos() + name, paths.largePhotos() + name};
}

CaptionTally WriteDaySidecars(const WorkingPaths& paths, const QDate& day, const DayTexts& row,
                              const QString& publisherHost, bool firstDayOfPhoto,
                              RecordedPhotos* recorded)
{
    CaptionTally tally;
    if (!IsPlainPhotoFileName(row.Photo))
        return tally;
    RecordedPhotos read;
    if (!recorded) {
        try {
            read = RecordedPhotos::Read(paths.store());
        } catch (const std::exception& e) {
            // Without the other days' photos no name is known to be free: nothing is written
            // now; a repair writes it.
            for (const QString& folder : photoFolders(paths))
                tally.CountFailure(folder + ShortSidecarName(row.Photo), ErrorText(e));
            return tally;
        }
    }
    RecordedPhotos& photos = recorded ? *recorded : read;
    photos.Add(day, row.Photo);
    writeSidecars(paths, day, row, publisherHost, firstDayOfPhoto, photos, tally);
    // Photos whose sidecar this day's photo moves to its other name ("x.jpg" when "x.png"
    // comes, "fox.jpg" when "fox.xmp" does).
    for (const QString& other : photos.Neighbours(row.Photo)) {
        const QDate otherDay = photos.FirstDayOf(other);
        std::optional<DayTexts> otherRow;
        try {
            otherRow = ReadRecordedDay(otherDay, paths.store());
        } catch (const std::exception&) {
            continue; // a repair settles it
        }
        if (otherRow)
            writeSidecars(paths, otherDay, *otherRow, publisherHost, false, photos, tally);
    }
    return tally;
}

CaptionTally RepairSidecars(const WorkingPaths& paths, const QString& publisherHost,
                            const std::function<bool()>& stopRequested)
{
    CaptionTally tally;
    const RecordedPhotos photos = RecordedPhotos::Read(paths.store());
    QSet<QString> photosSeen;
    ForEachRecordedDay(
        [&](const QDate& day, const DayTexts& row) {
            if (stopRequested && stopRequested())
                return false;
            if (!photosSeen.contains(row.Photo)) {
                photosSeen.insert(row.Photo);
                writeSidecars(paths, day, row, publisherHost, true, photos, tally);
            }
            return true;
        },
        paths.store());
    return tally;
}
