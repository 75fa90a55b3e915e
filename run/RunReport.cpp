/*
 * Builds the texts a harvest shows about itself from the context's message texts: ProgressText
 * gives the one-line progress (using ProgressPace when the run's last day is not known), and
 * RunSummaryText the two-line report at the end of a run.
 */
#include "run/RunReport.h"

#include "base/MessageIds.h"
#include "base/PodContext.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString ProgressPace(const PodContext& context, qint64 msPerDay)
{
    if (msPerDay < 0)
        return QString();
    // Days a minute, with a tenth while they are few.
    const double perMinute = 60000.0 / double(qMax<qint64>(1, msPerDay));
    return context.MessageText(Msg::ProgressPace)
        .arg(QLocale().toString(perMinute, 'f', perMinute < 10 ? 1 : 0));
}

QString ProgressText(const PodContext& context, const HarvestProgress& progress,
                     const PhotoTally& photos)
{
    QString text =
        progress.endKnown()
            ? context.MessageText(Msg::ProgressDays).arg(progress.daysDone).arg(progress.daysToGo)
            : context.MessageText(Msg::ProgressDaysSoFar).arg(progress.daysDone);
    // Photos done are those fetched plus those substituted, set against those queued.
    text += u" · "_s + context.MessageText(Msg::ProgressPhotos)
                           .arg(photos.fetched + photos.substituted)
                           .arg(photos.queued);
    // The time left needs the end; without it the pace says how fast the run goes.
    if (progress.endKnown() && progress.msLeft >= 0)
        text +=
            u" · "_s +
            context.MessageText(Msg::ProgressTimeLeft).arg(DurationText(context, progress.msLeft));
    else if (!progress.endKnown() && progress.msPerDay >= 0)
        text += u" · "_s + ProgressPace(context, progress.msPerDay);
    return text;
}

QString RunSummaryText(const PodContext& context, const HarvestTally& days,
                       const PhotoTally& photos)
{
    // The two lines are joined with "\r\n".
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
