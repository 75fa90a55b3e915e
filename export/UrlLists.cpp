#include "export/UrlLists.h"

#include "base/PhotoUrls.h"
#include "store/DateForms.h"
#include "store/PodError.h"

#include <QFileDevice>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

void writeLine(QIODevice& list, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (list.write(bytes) != bytes.size()) {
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

    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(
            u"Select Pod_Photo from POD Where Pod_Date >= ? AND Pod_Date <= ? order by Pod_Date"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(start));
    query.addBindValue(StoreDateText(end));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    while (query.next()) {
        const QString photo = query.value(0).toString();
        writeLine(normal, normalBase + photo);
        writeLine(large, largeBase + photo);
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
}
