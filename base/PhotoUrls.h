#pragma once

#include <QString>

// Where a day's photo files live in the working folder, and where the publisher serves them.
// A photo's file name is used unchanged in both folders and as the last segment of both URLs.
inline const QString NormalPhotoFolder = QStringLiteral("pod/pictures/normal/");
inline const QString LargePhotoFolder = QStringLiteral("pod/pictures/lg_wallpaper/");

inline QString NormalPhotoUrlBase(const QString& publisherHost)
{
    return QStringLiteral("http://") + publisherHost + QStringLiteral("/pod/pictures/normal/");
}

inline QString LargePhotoUrlBase(const QString& publisherHost)
{
    return QStringLiteral("http://") + publisherHost +
           QStringLiteral("/pod/pictures/lg_wallpaper/");
}

// The small wallpaper's address for a large wallpaper's: the folder "lg_wallpaper" just before
// the file name becomes "sm_wallpaper"; the file name and the rest stay as they are. An address
// without that folder comes back unchanged.
inline QString SmallWallpaperUrl(const QString& largeUrl)
{
    const QString folder = QStringLiteral("/lg_wallpaper/");
    const qsizetype nameStart = largeUrl.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype at = nameStart - folder.size();
    if (nameStart <= 0 || at < 0 || largeUrl.mid(at, folder.size()) != folder)
        return largeUrl;
    QString url = largeUrl;
    url.replace(at + 1, 2, QStringLiteral("sm"));
    return url;
}
