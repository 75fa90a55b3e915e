/*
 * Builds every working-folder path by joining a fixed name to the folder path, which is cleaned
 * once when the object is made; each accessor goes through file().
 */
#include "base/WorkingPaths.h"

#include "base/PhotoUrls.h"
#include "store/RecordStore.h"

#include <QDir>

using namespace Qt::StringLiterals;

WorkingPaths::WorkingPaths(const QString& folder)
    : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString WorkingPaths::file(const QString& relative) const
{
    // With folder "/w", "pod.log" gives "/w/pod.log". With no folder it stays "pod.log".
    return m_folder.isEmpty() ? relative : m_folder + u'/' + relative;
}

QString WorkingPaths::store() const
{
    return file(DefaultStorePath);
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
    return file(NormalPhotoFolder);
}

QString WorkingPaths::largePhotos() const
{
    return file(LargePhotoFolder);
}

QString WorkingPaths::queueFile() const
{
    return file(QueueFileName);
}

QString WorkingPaths::rejectedQueueFile() const
{
    return file(RejectedQueueFileName);
}

QString WorkingPaths::runMarkerFile() const
{
    return file(RunMarkerFileName);
}
