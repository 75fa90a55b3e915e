#pragma once

#include <QDate>
#include <QString>

class UiContext;

// The one notice for a newly recorded day: "New photo of the day" with the day's recorded
// title (its date text when the row cannot be read); a click on it shows that day.
void NotifyNewDay(UiContext& context, const QDate& day, const QString& dateText);
