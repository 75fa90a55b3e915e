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
