#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

struct DayPhoto;

// The two names a photo's sidecar may have: the short one, the photo's name without its
// extension and with ".xmp" ("20010421_fox.xmp", the name photo managers look for first), and
// the long one, the whole name with ".xmp" ("20010421_fox.jpg.xmp", the name of older archives).
QString ShortSidecarName(const QString& photoName);
QString LongSidecarName(const QString& photoName);

// The recorded days' photo names, for choosing sidecar names that never take another file's
// place: a photo's sidecar takes the short name unless another recorded photo would share it
// ("x.jpg" and "x.png") or is named so itself ("fox.xmp"), or the photo is named so; then the
// long name, unless that is a recorded photo's name; else none.
class RecordedPhotos
{
public:
    RecordedPhotos() = default;
    explicit RecordedPhotos(const QList<DayPhoto>& days);
    // Reads the store's days; raises the store's errors.
    static RecordedPhotos Read(const QString& storePath);
    // Counts one more recorded day.
    void Add(const QDate& day, const QString& photoName);

    // The sidecar name of `photoName` (taken as recorded whether or not it is), "" for none.
    QString SidecarName(const QString& photoName) const;
    // The recorded photo of `day`, "" for a day not recorded.
    QString PhotoOf(const QDate& day) const { return m_photoOfDay.value(day); }
    // Whether a recorded day names `name` as its photo.
    bool IsRecorded(const QString& name) const { return m_firstDay.contains(name); }
    // The first recorded day (in date order) that names `photoName`.
    QDate FirstDayOf(const QString& photoName) const { return m_firstDay.value(photoName); }
    // The other recorded photos whose sidecar name depends on `photoName` being recorded: those
    // sharing its short name, and those whose short or long name it is.
    QList<QString> Neighbours(const QString& photoName) const;

private:
    bool isPhoto(const QString& name, const QString& photoName) const;
    QHash<QDate, QString> m_photoOfDay;
    QHash<QString, QDate> m_firstDay;
    QHash<QString, QList<QString>> m_byShortName; // short sidecar name -> recorded photos
};
