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
