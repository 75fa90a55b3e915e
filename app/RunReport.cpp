#include "app/RunReport.h"

#include "base/MessageIds.h"
#include "base/PodContext.h"

using namespace Qt::StringLiterals;

QString DurationText(const PodContext& context, qint64 ms)
{
    const qint64 seconds = qMax<qint64>(0, (ms + 500) / 1000);
    if (seconds < 60)
        return context.MessageText(Msg::DurationSeconds).arg(seconds);
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return context.MessageText(Msg::DurationMinutes).arg(minutes);
    return context.MessageText(Msg::DurationHoursMinutes).arg(minutes / 60).arg(minutes % 60);
}

QString ProgressText(const PodContext& context, const HarvestProgress& progress,
                     const PhotoTally& photos)
{
    QString text =
        context.MessageText(Msg::ProgressDays).arg(progress.daysDone).arg(progress.daysToGo) +
        u" · "_s +
        context.MessageText(Msg::ProgressPhotos)
            .arg(photos.fetched + photos.substituted)
            .arg(photos.queued);
    if (progress.msLeft >= 0)
        text +=
            u" · "_s +
            context.MessageText(Msg::ProgressTimeLeft).arg(DurationText(context, progress.msLeft));
    return text;
}

QString RunSummaryText(const PodContext& context, const HarvestTally& days,
                       const PhotoTally& photos)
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
