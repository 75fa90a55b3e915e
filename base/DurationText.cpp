/*
 * Formats a millisecond span as localized seconds, minutes, or hours and minutes, each rounded
 * half up.
 */
#include "base/DurationText.h"

#include "base/MessageIds.h"
#include "base/PodContext.h"

QString DurationText(const PodContext& context, qint64 ms)
{
    const qint64 seconds = qMax<qint64>(0, (ms + 500) / 1000);
    if (seconds < 60)
        return context.MessageText(Msg::DurationSeconds).arg(seconds);
    // 3599 s gives (3599+30)/60 = 60 minutes, so the hours form: 1 h 0 min.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return context.MessageText(Msg::DurationMinutes).arg(minutes);
    return context.MessageText(Msg::DurationHoursMinutes).arg(minutes / 60).arg(minutes % 60);
}
