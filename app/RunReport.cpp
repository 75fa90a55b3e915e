/*
 * Builds a harvest's one-line progress and its two-line summary from translated templates, filling
 * their placeholders in order.
 */
#include "app/RunReport.h"

#include "base/MessageIds.h"
#include "widgets/UiContext.h"

using namespace Qt::StringLiterals;

QString ProgressText(const UiContext& context, const HarvestProgress& progress,
                     const PhotoTally& photos)
{
    // Photos done are fetched plus substituted: 5 fetched and 2 substituted with 10 queued show 7
    // and 10.
    QString text =
        context.MessageText(Msg::ProgressDays).arg(progress.daysDone).arg(progress.daysToGo) +
        u" · "_s +
        context.MessageText(Msg::ProgressPhotos)
            .arg(photos.fetched + photos.substituted)
            .arg(photos.queued);
    // A negative msLeft means there is no estimate yet, and the time part is then left out.
    if (progress.msLeft >= 0)
        text +=
            u" · "_s +
            context.MessageText(Msg::ProgressTimeLeft).arg(DurationText(context, progress.msLeft));
    return text;
}

QString RunSummaryText(const UiContext& context, const HarvestTally& days, const PhotoTally& photos)
{
    return context.MessageText(Msg::SummaryDays)
               .arg(days.recorded)
               .arg(days.already)
               .arg(days.failed) +
           u"\r\n"_s +
           context.MessageText(Msg::SummaryPhotos)
               .arg(photos.fetched)
               .arg(photos.substituted)
               .arg(photos.failed)
               .arg(photos.pending);
}
