/*
 * Produces the lines of both URL lists. For each photo the store yields between the two dates, one
 * line goes to each device with that list's URL base, so both lists keep the same order. Every
 * write goes through writeLine, which raises PodError naming the file when a device takes fewer
 * bytes than given.
 */
#include "export/UrlLists.h"

#include "base/PhotoUrls.h"
#include "store/DayPhotos.h"
#include "store/PodError.h"

#include <QFileDevice>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

void writeLine(QIODevice& list, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (list.write(bytes) != bytes.size()) {
        // A QBuffer is not a QFileDevice, so its error text names an empty file.
        const auto* file = qobject_cast<const QFileDevice*>(&list);
        const QString name = file ? file->fileName() : QString();
        throw PodError(u"\""_s + name + u"\": "_s + list.errorString());
    }
}

} // namespace

void WriteUrlListLines(QIODevice& normal, QIODevice& large, const QDate& start, const QDate& end,
                       const QString& publisherHost, const QString& storePath)
{
    const QString normalBase = NormalPhotoUrlBase(publisherHost);
    const QString largeBase = LargePhotoUrlBase(publisherHost);

    ForEachPhotoBetween(storePath, start, end, [&](const QString& photo) {
        writeLine(normal, normalBase + photo);
        writeLine(large, largeBase + photo);
    });
}
