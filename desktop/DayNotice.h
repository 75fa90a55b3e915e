#pragma once

#include "store/DayTexts.h"

#include <QDate>
#include <QString>

class UiContext;

// The one notice for a newly recorded day: "New photo of the day" with the day's recorded
// title, from `written` (the row as the run wrote it) or, when the run wrote none, from the
// store (its date text when the row cannot be read); a click on it shows that day.
void NotifyNewDay(UiContext& context, const QDate& day, const QString& dateText,
                  const DayTexts& written);
// The one notice of a run that recorded `count` new days, `newest` the newest of them: the new
// day's notice for one, else "N days collected, the newest: TITLE"; a click shows the newest.
void NotifyDaysCollected(UiContext& context, int count, const QDate& newest,
                         const QString& dateText, const DayTexts& written);
