#include "base/WorkingPaths.h"

#include <QDir>

using namespace Qt::StringLiterals;

WorkingPaths::WorkingPaths(const QString& folder)
    : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString WorkingPaths::file(const QString& relative) const
{
    return m_folder.isEmpty() ? relative : m_folder + u'/' + relative;
}

QString WorkingPaths::store() const
{
    return file(u"pod.mdb"_s);
}

QString WorkingPaths::log() const
{
    return file(u"pod.log"_s);
}

QString WorkingPaths::pageTemplate() const
{
    return file(u"pod.htt"_s);
}

QString WorkingPaths::normalPhotos() const
{
    return file(u"pod/pictures/normal/"_s);
}

QString WorkingPaths::largePhotos() const
{
    return file(u"pod/pictures/lg_wallpaper/"_s);
}

QString WorkingPaths::queueFile() const
{
    return file(u"photo.nqf"_s);
}

QString WorkingPaths::rejectedQueueFile() const
{
    return queueFile() + u".bad"_s;
}

QString WorkingPaths::runMarkerFile() const
{
    return queueFile() + u".run"_s;
}
