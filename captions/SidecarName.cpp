/*
 * Derives a photo's two sidecar names by string rules and keeps an index of recorded photos so
 * that SidecarName can pick a name that clashes with no recorded photo and no shared short name.
 * Add fills three hashes together: day to photo, photo to its earliest day, and short name to the
 * distinct photos giving it. SidecarName and Neighbours only read these hashes, so every day must
 * be added before they are asked.
 */
#include "captions/SidecarName.h"

#include "store/DayPhotos.h"

using namespace Qt::StringLiterals;

namespace {

const QString Suffix = u".xmp"_s;

} // namespace

QString ShortSidecarName(const QString& photoName)
{
    // The extension starts at the last dot, unless that dot begins the name.
    const qsizetype dot = photoName.lastIndexOf(u'.');
    // "fox.jpg" gives "fox.xmp", while ".hidden" (its only dot at 0) and "README" keep their whole
    // names, giving ".hidden.xmp" and "README.xmp".
    return (dot > 0 ? photoName.left(dot) : photoName) + Suffix;
}

QString LongSidecarName(const QString& photoName)
{
    return photoName + Suffix;
}

RecordedPhotos::RecordedPhotos(const QList<DayPhoto>& days)
{
    for (const DayPhoto& day : days)
        Add(day.day, day.fileName);
}

void RecordedPhotos::Add(const QDate& day, const QString& photoName)
{
    // Invalid days and empty names never enter any of the hashes.
    if (!day.isValid() || photoName.isEmpty())
        return;
    m_photoOfDay.insert(day, photoName);
    const auto first = m_firstDay.find(photoName);
    // A photo already known only moves its first day earlier; returning here keeps each photo
    // listed once under its short name, however many days name it.
    if (first != m_firstDay.end()) {
        if (day < *first)
            *first = day;
        return;
    }
    m_firstDay.insert(photoName, day);
    m_byShortName[ShortSidecarName(photoName)].append(photoName);
}

RecordedPhotos RecordedPhotos::Read(const QString& storePath)
{
    return RecordedPhotos(ReadDayPhotos(storePath));
}

bool RecordedPhotos::isPhoto(const QString& name, const QString& photoName) const
{
    return name == photoName || m_firstDay.contains(name);
}

QString RecordedPhotos::SidecarName(const QString& photoName) const
{
    const QString shortName = ShortSidecarName(photoName);
    const QList<QString> sharing = m_byShortName.value(shortName);
    // "x.jpg" and "x.png" both give "x.xmp", so each counts as shared and falls to its long name.
    const bool shared = sharing.size() > 1 || (sharing.size() == 1 && sharing[0] != photoName);
    if (!shared && !isPhoto(shortName, photoName))
        return shortName;
    const QString longName = LongSidecarName(photoName);
    // A recorded photo named "fox.xmp" pushes "fox.jpg" to "fox.jpg.xmp"; were "fox.jpg.xmp"
    // recorded too, no name is left and "" comes back.
    return isPhoto(longName, photoName) ? QString() : longName;
}

QList<QString> RecordedPhotos::Neighbours(const QString& photoName) const
{
    QList<QString> found;
    auto add = [&](const QString& other) {
        if (other != photoName && !found.contains(other))
            found.append(other);
    };
    for (const QString& other : m_byShortName.value(ShortSidecarName(photoName)))
        add(other);
    // Photos whose short name is this photo's name ("fox.jpg" for "fox.xmp").
    for (const QString& other : m_byShortName.value(photoName))
        add(other);
    // The photo whose long name this is ("fox.jpg" for "fox.jpg.xmp").
    if (photoName.endsWith(Suffix)) {
        const QString other = photoName.chopped(Suffix.size());
        if (m_firstDay.contains(other))
            add(other);
    }
    return found;
}
