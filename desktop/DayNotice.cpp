#include "desktop/DayNotice.h"

#include "base/MessageIds.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "widgets/UiContext.h"

#include <optional>

namespace {

QString recordedTitle(const QDate& day, const QString& dateText, const QString& storePath)
{
    try {
        if (const std::optional<DayTexts> row = ReadRecordedDay(day, storePath))
            return DecodeFieldText(row->Title);
    } catch (const std::exception&) {
    }
    return dateText;
}

} // namespace

void NotifyNewDay(UiContext& context, const QDate& day, const QString& dateText)
{
    context.Notify(context.MessageText(Msg::NewDayNotice),
                   recordedTitle(day, dateText, context.paths.store()), day);
}

void NotifyDaysCollected(UiContext& context, int count, const QDate& newest,
                         const QString& dateText)
{
    if (count <= 1) {
        NotifyNewDay(context, newest, dateText);
        return;
    }
    context.Notify(context.MessageText(Msg::DaysCollectedCaption),
                   context.MessageText(Msg::DaysCollectedNotice)
                       .arg(count)
                       .arg(recordedTitle(newest, dateText, context.paths.store())),
                   newest);
}
