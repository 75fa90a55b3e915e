#include "search/DaySearch.h"

#include "store/DateForms.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Only the columns the result shows are read back.
const QString PhotoNameStatement =
    u"Select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo from POD Where Pod_Photo like ?"_s;

const QString FullTextStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo from pod where pod_title like ? or pod_date "
    u"like ? or pod_where like ? "
    "or pod_when like ? or pod_who like ? or pod_disc like ? or pod_related like ? "
    "or pod_photo like ?"_s;

QString containsPattern(const QString& text)
{
    return u"%"_s + text + u"%"_s;
}

} // namespace

QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text)
{
    const QString plain = containsPattern(text);
    const QString stored = containsPattern(EncodeFieldText(text));

    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(kind == SearchKind::PhotoName ? PhotoNameStatement : FullTextStatement))
        ThrowStoreError(query.lastError());
    if (kind == SearchKind::PhotoName) {
        query.addBindValue(plain);
    } else {
        // Title, date, where, when, who, description, related, photo file name.
        const QString values[8] = {stored, plain, stored, stored, stored, stored, stored, plain};
        for (const QString& value : values)
            query.addBindValue(value);
    }
    if (!query.exec())
        ThrowStoreError(query.lastError());

    const QSqlRecord record = query.record();
    const int dateField = record.indexOf(u"Pod_Date"_s);
    const int titleField = record.indexOf(u"Pod_Title"_s);
    const int discField = record.indexOf(u"Pod_Disc"_s);
    const int photoField = record.indexOf(u"Pod_Photo"_s);

    QList<FoundDay> days;
    while (query.next()) {
        FoundDay day;
        day.DayText = DecodeFieldText(query.value(dateField).toString());
        day.Day = DateFromStoreText(day.DayText);
        day.Title = DecodeFieldText(query.value(titleField).toString());
        day.Disc = DecodeFieldText(query.value(discField).toString());
        // The photo file name is stored as the page gave it, never in stored form.
        day.Photo = query.value(photoField).toString();
        days.append(day);
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return days;
}
