#pragma once

#include "run/CollectionCheck.h"

#include <QString>
#include <QStringList>

class PodContext;

// The words of a check of the collection, in the user's language.

// The line of a day with a problem: its date, two blanks, then what is wrong with it
// ("2003-07-14  large photo changed since it was fetched"; several things joined by "; ").
QString CheckedDayLine(const PodContext& context, const CheckedDay& day);
// The summary: "9,370 days: 9,361 whole; 4 photos missing, 2 cut, 1 changed since fetched;
// 2 days without captions", with the files recorded for the first time and the days that name
// no photo after it where there are any.
QString CheckSummaryLine(const PodContext& context, const CollectionCheckReport& report);
// What is said once before the day lines: the record table made again, if it was.
QStringList CheckNotes(const PodContext& context, const CollectionCheckReport& report);
// The progress line: "checking: 1,024 of 18,740 photo files".
QString CheckProgressText(const PodContext& context, qint64 done, qint64 total);
// A count as the summary writes it (9,370).
QString GroupedNumber(qint64 value);
