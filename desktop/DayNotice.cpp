/*
 * Builds the new-day notices and hands them to UiContext::Notify with the day, so that a click can
 * show that day. The title comes from the row the run wrote, else from the store, else from the
 * date text.
 */
#include "desktop/DayNotice.h"

#include "base/MessageIds.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "widgets/UiContext.h"

#include <optional>

namespace {

QString recordedTitle(const QDate& day, const QString& dateText, const DayTexts& written,
                      const QString& storePath)
{
    // A non-empty Date marks a row the run wrote; an empty one sends the lookup to the store.
    if (!written.Date.isEmpty())
        return DecodeFieldText(written.Title);
    // A failing store read is swallowed, so the notice still goes out with the date text as its
    // title.
    try {
        if (const std::optional<DayTexts> row = ReadRecordedDay(day, storePath))
            return DecodeFieldText(row->Title);
    } catch (const std::exception&) {
    }
    return dateText;
}

} // namespace

void NotifyNewDay(UiContext& context, const QDate& day, const QString& dateText,
                  const DayTexts& written)
{
    context.Notify(context.MessageText(Msg::NewDayNotice),
                   recordedTitle(day, dateText, written, context.paths.store()), day);
}

void NotifyDaysCollected(UiContext& context, int count, const QDate& newest,
                         const QString& dateText, const DayTexts& written)
{
    // A count of 0 or 1 both give the single-day notice.
    if (count <= 1) {
        NotifyNewDay(context, newest, dateText, written);
        return;
    }
    // For count 3 the count fills the notice's first placeholder and the newest day's title its
    // second, giving "3 days collected, the newest: TITLE".
    context.Notify(context.MessageText(Msg::DaysCollectedCaption),
                   context.MessageText(Msg::DaysCollectedNotice)
                       .arg(count)
                       .arg(recordedTitle(newest, dateText, written, context.paths.store())),
                   newest);
}
